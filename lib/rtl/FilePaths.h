// Path texts: the class library's routines that take a file name apart, join
// and complete it. They work on the text only (code page 1250), with "\" and
// "/" both separators and ":" ending a drive, and never touch the disk, except
// ExpandFileName and the current folder, which read the current folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The folder part, up to and including the last separator or the drive's ":".
std::string ExtractFilePath(std::string_view FileName);
// The folder part without its trailing separator, unless that separator is a
// root ("C:\", "\", "/").
std::string ExtractFileDir(std::string_view FileName);
// The name after the last separator or drive.
std::string ExtractFileName(std::string_view FileName);
// The extension with its ".", from the last "." of the name part; empty when
// the name has none.
std::string ExtractFileExt(std::string_view FileName);
// "C:" for a drive path, "\\server\share" for a UNC path, else empty (a Linux
// path has no drive).
std::string ExtractFileDrive(std::string_view FileName);
// The name with its extension replaced by Extension (which carries its ".",
// or is empty to remove the extension).
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);

// The path with one separator at its end. The separator added is "/" for a
// Linux path (one that starts with "/"), else "\"; an empty path gives "\".
std::string IncludeTrailingPathDelimiter(std::string_view Path);
// The path without one trailing separator.
std::string ExcludeTrailingPathDelimiter(std::string_view Path);
// Whether the 1-based position Index of S holds a separator.
bool IsPathDelimiter(std::string_view S, int Index);

// The full form of a file name, "." and ".." resolved on the text:
// - "X:..." stays on its drive, written with "\" ("C:/a/../b" gives "C:\b");
// - a path that starts with a single "\" lies on the DOS suite's drive
//   (VX_DOS_DRIVE, default C): "\data\x" gives "C:\data\x";
// - a Linux path ("/...") and a relative one (taken from the current folder)
//   are written with "/".
// A trailing separator stays. UNC paths are only tidied.
std::string ExpandFileName(std::string_view FileName);

// The elements of a path's part after its root, with empty elements and "."
// dropped and ".." taking away the element before it. Above the root of an
// absolute path ".." is dropped; a relative path keeps its leading "..".
std::vector<std::string> SplitPathElements(std::string_view Rest, bool Absolute);

// The current folder (a Linux path, code page 1250), without a trailing
// separator.
std::string GetCurrentDir();
// Makes the folder current (through the path mapper). False when it fails;
// raises EPathMapError when the path cannot be mapped.
bool SetCurrentDir(const std::string& Dir);

}  // namespace vx
