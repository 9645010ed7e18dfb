// Arkiva's file routines beside the library's path helpers: a one-file copy
// that reports its progress into any component with published Max, Min and
// Position properties (the worker's copies of files and archives), creation
// of a folder with its parents, the size and attribute tests of a file, and
// the strings of a file's version (the program's own version).
//
// Paths are program paths (code page 1250) and go through the path mapper.
// No routine keeps state between calls: the worker calls them on its own
// thread.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

class TObject;

// The block that CopyFileProgress reads and writes at a time.
constexpr int CopyBlockSize = 32768;

// Copies one file. With ShellDialog the copy goes through ShellCopyMoveFile
// (asking before it overwrites unless OverwriteReadOnly) and ProgressControl
// is not used. Otherwise: onto an existing folder the file keeps its name
// there; the destination's folders are created; Max := size, Min := 0,
// Position := 0 and then the bytes copied after each block are set on
// ProgressControl; the copy gets the source's last-write time. A read-only
// destination is replaced only with OverwriteReadOnly.
// Raises EFOpenError "Megnyitási hiba (<source>)", EFCreateError
// "Létrehozási hiba (<destination>)", EReadError "Olvasási hiba" and
// EWriteError "Írási hiba (<destination>)" (the message table's texts), and
// whatever the progress component's setters raise; the destination may then
// be left partly written.
void CopyFileProgress(const std::string& FileName, const std::string& DestName, bool OverwriteReadOnly,
                      bool ShellDialog, TObject* ProgressControl);
// CopyFileProgress(FileName, DestName, False, False, ProgressControl).
void CopyFileTo(const std::string& FileName, const std::string& DestName, TObject* ProgressControl);

// Sets a published integer property of ProgressControl by name (a 32-bit one
// takes the value cut to its range); nothing when there is no such property.
void SetProgressProp(TObject* ProgressControl, const std::string& PropName, int64_t Value);

// True when both program paths map to the same place on the disk (the
// letter case of existing elements settled by the disk); False when either
// cannot be mapped.
bool SameDiskPath(const std::string& A, const std::string& B);

// Creates the folder and every missing parent; a drive ("C:"), an empty name
// or an existing folder does nothing, and failures are ignored (the next
// file creation reports them).
void ForceDirs(const std::string& Dir);
// "" stays ""; a name ending in ":" or "\" stays; a single letter gets ":\";
// anything else gets "\".
std::string AddTrailingBackslash(const std::string& Dir);
// The size of a file; -1 for a folder or a missing file.
int64_t GetFileSize64(const std::string& FileName);
// True when every bit of Attr is set in the file's attributes; False when
// they cannot be read.
bool FileHasAttr(const std::string& FileName, int Attr);

// A string of a file's version: FileName empty (or the program's own file)
// means the program, whose "FileVersion" and "ProductVersion" are the version
// it was built as; other files and other keys answer empty.
std::string GetVersionInfoValue(const std::string& Key, const std::string& FileName);
std::string GetFileVersionText(const std::string& FileName);

}  // namespace vx
