/*
 * Copies files with progress shown through published properties of a control, and supplies small
 * path, attribute and version helpers. CopyFileProgress either hands the copy to ShellCopyMoveFile
 * or copies the file itself in CopyBlockSize blocks. During the copy it sets the control's Max,
 * Min and Position properties by name through run-time type info. Both handles are closed by
 * THandleGuard on every exit, including exceptions.
 */
#include "arkiva/FileOperations.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "arkiva/FileOperator.h"
#include "core/MessageTable.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/PathMapper.h"
#include "rtl/ProgramPath.h"
#include "rtl/TypInfo.h"

namespace vx {

namespace {

// Closes a handle when the copy leaves, also by an exception.
class THandleGuard {
 public:
  explicit THandleGuard(int Handle) : FHandle(Handle) {}
  // Copying is deleted, so each handle is closed exactly once.
  ~THandleGuard() { FileClose(FHandle); }
  THandleGuard(const THandleGuard&) = delete;
  THandleGuard& operator=(const THandleGuard&) = delete;

 private:
  int FHandle;
};

}  // namespace

// A missing control, a missing or read-only property, or a property of another kind is ignored. An
// Int64 property takes the value as it is, while an Integer property gets it clamped to the
// property's range, so a 5 GiB size shows as MaxValue.
void SetProgressProp(TObject* ProgressControl, const std::string& PropName, int64_t Value) {
  if (!ProgressControl) return;
  const TPropInfo* prop = GetPropInfo(ProgressControl, PropName);
  if (!prop || prop->ReadOnly) return;
  if (prop->Kind == tkInt64)
    SetInt64Prop(ProgressControl, prop, Value);
  else if (prop->Kind == tkInteger)
    SetOrdProp(ProgressControl, prop, std::clamp(Value, prop->MinValue, prop->MaxValue));
}

void CopyFileProgress(const std::string& FileName, const std::string& DestName, bool OverwriteReadOnly,
                      bool ShellDialog, TObject* ProgressControl) {
  if (ShellDialog) {
    // The shell path returns at once, skipping all the checks below.
    ShellCopyMoveFile(FileName, DestName, !OverwriteReadOnly, false, false);
    return;
  }
  std::string dest = DestName;
  // Copying "a\b.txt" to an existing folder "D:\out" writes "D:\out\b.txt".
  if (DirectoryExists(DestName)) dest = AddTrailingBackslash(DestName) + ExtractFileName(FileName);

  const int64_t size = GetFileSize64(FileName);
  const int source = FileOpen(FileName, fmOpenRead | fmShareDenyNone);
  if (source < 0) throw EFOpenError(FormatMessageText(393, {FileName}));
  THandleGuard sourceGuard(source);
  SetProgressProp(ProgressControl, "Max", size);
  SetProgressProp(ProgressControl, "Min", 0);
  SetProgressProp(ProgressControl, "Position", 0);
  // Mapping errors are swallowed here, so the FileCreate below reports the failure.
  ForceDirs(ExtractFileDir(dest));

  // The read-only attribute protects a file on Windows even from its owner's
  // program; here only the attribute test does (the owner or root could
  // write over it).
  if (FileExists(dest) && FileHasAttr(dest, faReadOnly)) {
    // A read-only target is refused unless OverwriteReadOnly is set; if it is set, the attribute
    // is cleared first.
    if (!OverwriteReadOnly) throw EFCreateError(FormatMessageText(394, {dest}));
    FileSetAttr(dest, FileGetAttr(dest) & ~faReadOnly);
  }
  const int target = FileCreate(dest);
  if (target < 0) throw EFCreateError(FormatMessageText(394, {dest}));
  THandleGuard targetGuard(target);

  std::vector<char> buffer(CopyBlockSize);
  int64_t total = 0;
  for (;;) {
    const int n = FileRead(source, buffer.data(), CopyBlockSize);
    if (n < 0) throw EReadError(GetMessageText(395));
    total += n;
    if (n > 0 && FileWrite(target, buffer.data(), n) != n) throw EWriteError(FormatMessageText(396, {dest}));
    SetProgressProp(ProgressControl, "Position", total);
    // A short read ends the loop. A file whose size is an exact multiple of the block size ends
    // with a zero-byte read that writes nothing.
    if (n < CopyBlockSize) break;
  }
  // Both guards close their handles after this line, so the date is copied while both handles are
  // still open.
  FileSetDate(target, FileGetDate(source));
}

void CopyFileTo(const std::string& FileName, const std::string& DestName, TObject* ProgressControl) {
  CopyFileProgress(FileName, DestName, false, false, ProgressControl);
}

bool SameDiskPath(const std::string& A, const std::string& B) {
  std::string diskA, diskB;
  // Both paths must map, so two paths that cannot be mapped compare unequal even when their text
  // is the same.
  return TryMapPath(A, diskA) && TryMapPath(B, diskB) && diskA == diskB;
}

void ForceDirs(const std::string& Dir) {
  std::string dir = Dir;
  if (!dir.empty() && IsPathSeparator(dir.back())) dir.pop_back();
  // After one trailing separator is dropped, two characters or fewer, such as "C:" or "C:\", are
  // taken as a drive alone.
  if (dir.size() <= 2) return;  // a drive alone
  try {
    ForceDirectories(dir);
  } catch (const EInOutError&) {
    // A path that cannot be mapped: the file creation that follows says so.
  }
}

std::string AddTrailingBackslash(const std::string& Dir) {
  if (Dir.empty() || Dir.back() == ':' || Dir.back() == '\\') return Dir;
  // "C" becomes "C:\", "D:\out" becomes "D:\out\", and "C:" stays as it is.
  if (Dir.size() == 1 && ((Dir[0] >= 'A' && Dir[0] <= 'Z') || (Dir[0] >= 'a' && Dir[0] <= 'z'))) return Dir + ":\\";
  return Dir + "\\";
}

int64_t GetFileSize64(const std::string& FileName) { return FileSizeOf(FileName); }

bool FileHasAttr(const std::string& FileName, int Attr) {
  const int attr = FileGetAttr(FileName);
  // Every bit in Attr must be set. A negative result from FileGetAttr means failure and gives
  // false.
  return attr >= 0 && (attr & Attr) == Attr;
}

std::string GetVersionInfoValue(const std::string& Key, const std::string& FileName) {
  const bool own = FileName.empty() || ExpandFileName(FileName) == ExpandFileName(ProgramFileName()) ||
                   ExpandFileName(FileName) == ExpandFileName(ParamStr(0));
  // Only this program's own file answers; any other file gives an empty string.
  if (!own) return {};
  if (SameText(Key, "FileVersion") || SameText(Key, "ProductVersion")) {
    // Windows writes four parts.
    std::string version = VX_PROGRAM_VERSION;
    while (std::count(version.begin(), version.end(), '.') < 3) version += ".0";
    return version;
  }
  return {};
}

std::string GetFileVersionText(const std::string& FileName) { return GetVersionInfoValue("FileVersion", FileName); }

}  // namespace vx
