// The main window as the subsystems reach it: by the global and by control names.
#pragma once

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
