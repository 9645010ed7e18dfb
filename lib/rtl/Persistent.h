// TPersistent: an object that can be copied from another (Assign) and whose
// published properties can be streamed. Classes that keep extra data in form
// files define it in DefineProperties.
#pragma once

#include <string>

#include "rtl/Object.h"

namespace vx {

class TFiler;

class TPersistent : public TObject {
  VX_CLASS(TPersistent, TObject)

 public:
  // Copies Source into this object. The base asks Source to AssignTo this
  // object; a class that knows how to copy from Source overrides Assign and
  // calls the inherited one for other sources. Raises EConvertError
  // "Cannot assign a <Source class> to a <class>" when neither side knows how
  // ("nil" for a null Source).
  virtual void Assign(TPersistent* Source);
  // The owner of the object for name paths (a collection's owner, an item's collection).
  virtual TPersistent* GetOwner() { return nullptr; }
  // The object's name as the designer and error texts show it
  // ("Form1.Grid1.Columns[2]"); the base gives its owner's path, ".", and the class name.
  virtual std::string GetNamePath();
  // Declares the properties the class writes and reads itself in form files.
  virtual void DefineProperties(TFiler* Filer);

 protected:
  // Copies this object into Dest; the base raises the assign error.
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(TPersistent* Source);
};

}  // namespace vx
