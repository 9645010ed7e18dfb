// The engine's errors about one file of a table (the table file, its memo
// file, an index file), when it opens or while it is open: the engine's own
// text, with the file as the program named it and what is wrong with it, so
// that a program can tell its user why a table cannot be used without
// looking at the files again.
#pragma once

#include <string>
#include <utility>

#include "rtl/Exceptions.h"

namespace vx {

enum TDbfFileFault {
  dffMissing,     // the file, or a folder on its way, does not exist
  dffHeld,        // another program holds it: its share mode or its lock keeps this open out (or, of an
                  // open index, the walk that finds out its keys' fold)
  dffUnreadable,  // the system refuses the open for another reason (permissions ...)
  dffDamaged,     // it opens but is not what it should be: not a table or an index, a damaged header or page
  // Refusals of a table already open, which holds until the table is opened again:
  dffReplaced,    // another file was moved over its name, or it was removed
  dffRebuilt,     // another program built another index under its name (key, FOR condition, size or flags)
};

class EDbfFileError : public Exception {
 public:
  EDbfFileError(TDbfFileFault Fault, std::string FileName, std::string Message)
      : Exception(std::move(Message)), FFault(Fault), FFileName(std::move(FileName)) {}
  TDbfFileFault Fault() const noexcept { return FFault; }
  const std::string& FileName() const noexcept { return FFileName; }

 private:
  TDbfFileFault FFault;
  std::string FFileName;
};

// The fault of an open that failed with the system's error number Error.
TDbfFileFault DbfOpenFault(int Error);

}  // namespace vx
