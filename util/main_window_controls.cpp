#include "util/main_window_controls.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/os/message_box_a.h"

TForm* Form_Main = nullptr;

namespace {

// The main window's components by name, the first in list order for a name held twice. Built
// again whenever the window changes or any component joins, leaves or is renamed, so it always
// answers as a walk through the list would.
class ComponentNameIndex {
 public:
  TComponent* Find(TForm* form, const std::string& name) {
    if (form != form_ || TComponent::RegistryChangeCount() != registry_change_count_) Build(form);
    const auto it = first_.find(name);
    return it == first_.end() ? nullptr : it->second;
  }

 private:
  void Build(TForm* form) {
    first_.clear();
    const int count = form->ComponentCount();
    first_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      TComponent* component = form->Components(i);
      first_.emplace(component->Name(), component);  // keeps an earlier holder of the name
    }
    form_ = form;
    registry_change_count_ = TComponent::RegistryChangeCount();
  }

  TForm* form_ = nullptr;
  uint64_t registry_change_count_ = 0;
  std::unordered_map<std::string, TComponent*> first_;
};

ComponentNameIndex NameIndex;

}  // namespace

TComponent* tcFind_Component_By_Name(const std::string& name) {
  return Form_Main ? NameIndex.Find(Form_Main, name) : nullptr;
}

TComponent* tcGet_Component_By_Name(const std::string& name) {
  if (Form_Main == nullptr) return nullptr;
  if (TComponent* component = NameIndex.Find(Form_Main, name)) return component;
  // After the window released its components nothing is looked up any more; stay silent then.
  if (Form_Main->ComponentCount() == 0) return nullptr;
  const std::string text = "Элемент интерфейса " + name + " не найден в Components[].";
  MessageBoxA(nullptr, text.c_str(), "Ошибка!", MB_OK | MB_ICONERROR);
  return nullptr;
}
