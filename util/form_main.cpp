#include "util/form_main.h"

#include "platform/os/message_box_a.h"

TForm* Form_Main = nullptr;

TComponent* tcGet_Component_By_Name(const std::string& name) {
  if (Form_Main == nullptr) return nullptr;
  const int count = Form_Main->ComponentCount();
  for (int i = 0; i < count; ++i) {
    TComponent* component = Form_Main->Components(i);
    if (component->Name() == name) return component;
  }
  // After the window released its components nothing is looked up any more; stay silent then.
  if (count == 0) return nullptr;
  const std::string text = "Элемент интерфейса " + name + " не найден в Components[].";
  MessageBoxA(nullptr, text.c_str(), "Ошибка!", MB_OK | MB_ICONERROR);
  return nullptr;
}
