// Path and folder helpers of the library: joining a folder and a name, making
// a path full against a base folder, creating every folder of a path, and
// testing names and folders.
//
// Paths keep the program's Windows form ("C:\DATA\X.DBF", "\BER\X.INI") and
// "\" and "/" are both separators, so a name joined onto the program's own
// Linux folder still works; the run-time maps a path when it touches the
// disk. A path that begins with a single "\" lies on the DOS suite's drive.
// None of these helpers raises: a path that does not exist gives empty names
// and False.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// Name when Folder is empty; Folder + Name when Folder ends with a separator;
// else Folder + "\" + Name.
std::string JoinPath(std::string_view Folder, std::string_view Name);
// Path without one trailing separator; unchanged when it is one byte or
// shorter, does not end with a separator, or is a drive root ("C:\").
std::string RemoveTrailingBackslash(std::string_view Path);
// True when S holds at least one byte of Chars (False for an empty Chars).
bool ContainsAnyChar(std::string_view S, std::string_view Chars);
// False for an empty name and for a name holding < > " [ ] or |; ":", "\",
// "*" and "?" are allowed.
bool IsValidFileName(std::string_view Name);

}  // namespace vx
