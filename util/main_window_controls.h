// The main window as the subsystems reach it: by the global and by control names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

// The main window, created at start; none before it exists.
extern TForm* Form_Main;

// The component of the main window with exactly this name (case-sensitive), or none.
// A name not found is reported in a message box while the window has components;
// once its components are released nothing is reported.
TComponent* tcGet_Component_By_Name(const std::string& name);

// The same lookup without any message: none when no component has the name.
TComponent* tcFind_Component_By_Name(const std::string& name);

// The same lookup, typed: none when the component is missing or of another kind.
template <class T>
T* tcGet_Control(const std::string& name) {
  return dynamic_cast<T*>(tcGet_Component_By_Name(name));
}

// One control of the main window by name, as tcGet_Control finds it, kept while the window's
// component list stays as it was; a name not found is looked up (and reported) again each time.
template <class T>
class TKept_Control {
 public:
  explicit TKept_Control(const char* name) : name_(name) {}

  T* Get() {
    if (control_ && form_ == Form_Main && registry_change_count_ == TComponent::RegistryChangeCount())
      return control_;
    control_ = tcGet_Control<T>(name_);
    form_ = Form_Main;
    registry_change_count_ = TComponent::RegistryChangeCount();
    return control_;
  }

 private:
  const char* name_;
  T* control_ = nullptr;
  TForm* form_ = nullptr;
  uint64_t registry_change_count_ = 0;
};
