// The path mapper: where a path of the program lies on the Linux disk.
//
// Inside the program paths keep their Windows form (code page 1250, "\" and
// drive letters); "\" and "/" are both separators. When a path touches the
// disk it is mapped here:
// - a path that starts with "/" is a Linux path;
// - "X:" takes the folder named by the environment variable VX_DRIVE_X;
// - a path that starts with a single "\" lies on the DOS suite's drive, whose
//   letter VX_DOS_DRIVE names (default C);
// - anything else is relative to the current folder;
// - "." and ".." are resolved on the text, as Windows does;
// - each element is looked up on the disk without regard to letter case
//   (ASCII and the Hungarian letters): the exact spelling wins, else the first
//   matching name in byte order; an element that does not exist is kept as
//   written (so that files and folders can be created under it).
// UNC paths ("\\server\share") are not supported. A Linux name that holds
// "\" cannot be reached.
//
// Every function is safe for concurrent use by several threads.
#pragma once

#include <string>
#include <string_view>

#include "rtl/Exceptions.h"

namespace vx {

// A path that cannot be mapped: a drive letter without its VX_DRIVE_ variable,
// a UNC path. The message names the variable to set.
class EPathMapError : public EInOutError {
 public:
  explicit EPathMapError(std::string Message) : EInOutError(std::move(Message)) {}
};

// The disk path (UTF-8) of a program path. Raises EPathMapError when the path
// cannot be mapped. An empty path gives an empty result.
std::string MapPath(std::string_view Path);

// As MapPath, but answers false (DiskPath empty) where MapPath would raise:
// the form for functions that only test.
bool TryMapPath(std::string_view Path, std::string& DiskPath);

// The program path of a disk path (UTF-8, absolute; what a file dialog of the
// desktop gives back): inside the folder of a mapped drive (VX_DRIVE_A to
// VX_DRIVE_Z) it is the drive letter, ":\" and the rest with "\" as the
// separator; the drive with the deepest folder wins, then the DOS suite's
// drive, then the first letter. Any other path stays a Linux path ("/...").
// In code page 1250; a character the code page lacks becomes "?".
std::string UnmapPath(std::string_view DiskPath);

// The letter of the DOS suite's drive: VX_DOS_DRIVE, default C.
char DosDriveLetter();

// Whether the character is one of the two path separators.
inline bool IsPathSeparator(char C) { return C == '\\' || C == '/'; }

}  // namespace vx
