// The class registry: classes that form files and other data name are
// registered once (usually at program start) and then found by name.
// Safe for concurrent use.
#pragma once

#include <initializer_list>
#include <string_view>

#include "rtl/Object.h"

namespace vx {

class TComponent;

// Registers the class and its ancestors. Registering the same class again
// does nothing; another class of the same name raises EFilerError
// "A class named <name> already exists".
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> Classes);
// Forgets the class (not its ancestors).
void UnRegisterClass(TClass AClass);
// The registered class of that name (compared without regard to case);
// GetClass answers nullptr, FindClass raises EClassNotFound "Class <name> not found".
TClass GetClass(std::string_view ClassName);
TClass FindClass(std::string_view ClassName);
// A new component of the registered class of that name: EClassNotFound when
// none is registered, EInvalidOperation when the class is no component class.
TComponent* CreateComponent(std::string_view ClassName, TComponent* Owner);

}  // namespace vx
