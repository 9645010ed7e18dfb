// The file collection of a run: the running set's source entries expanded
// into files, minus its exclusions. The folders named in the set are found
// as the path mapper finds them; everything below is walked on the disk by
// the names the disk gives, so that each file is kept with its real path.
#include <cerrno>
#include <unordered_set>

#include "arkiva/VxThreadSave.h"
#include "core/PathUtil.h"
#include "rtl/DiskFiles.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/Format.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/TextConv.h"
#include "rtl/Thread.h"

namespace vx {

// What one collection carries through its folders.
struct TVxThreadSave::TScan {
  std::vector<std::string> ExcludedMasks;         // bare masks: in every folder
  std::unordered_set<std::string> ExcludedPaths;  // disk paths
  std::vector<TFileIdentity> Chain;               // the folders being walked, to see loops
  bool Report = false;  // what cannot be read is the run's error (the sources; exclusions only narrow them)
};

namespace {

bool HasWildcard(const std::string& Name) { return Name.find_first_of("*?") != std::string::npos; }

std::string NotFound(const std::string& Name) { return Format("A(z) %s nem található.", {Name}); }

// An entry of a folder that the walk has reached.
TVxBackupFile ChildOf(const TVxBackupFile& Folder, const TSearchRec& Found) {
  TVxBackupFile child;
  child.Name = JoinPath(Folder.Name, FileNameForDisplay(Found.DiskName));
  child.Base = Folder.Base;
  child.Relative = Folder.Relative.empty() ? Found.DiskName : Folder.Relative + "/" + Found.DiskName;
  child.DiskPath = JoinDiskPath(Folder.DiskPath, Found.DiskName);
  child.Size = Found.Size;
  child.Attr = Found.Attr;
  return child;
}

}  // namespace

int64_t TVxThreadSave::CollectFiles(std::vector<TVxBackupFile>& FileList) {
  TVxThreadActiveTask* task = FActiveTask.load();
  TScan scan;
  for (int i = 0; i < task->ExtractFiles()->Count() && !StopRequested(); ++i) {
    const TVxThreadSaveFile* entry = task->ExtractFiles()->Items(i);
    if (ExtractFilePath(entry->Name()).empty()) {
      scan.ExcludedMasks.push_back(entry->Name());
    } else {
      TScan plain;
      std::vector<TVxBackupFile> excluded;
      ScanFiles(plain, entry, excluded);
      for (const TVxBackupFile& file : excluded) scan.ExcludedPaths.insert(file.DiskPath);
    }
  }
  scan.Report = true;
  int64_t total = 0;
  for (int i = 0; i < task->AddFiles()->Count() && !StopRequested(); ++i)
    total += ScanFiles(scan, task->AddFiles()->Items(i), FileList);
  return total;
}

int64_t TVxThreadSave::ScanFiles(TScan& Scan, const TVxThreadSaveFile* Entry, std::vector<TVxBackupFile>& FileList) {
  try {
    const std::string pattern = FolderExists(Entry->Name()) ? JoinPath(Entry->Name(), "*.*") : Entry->Name();
    TVxBackupFile top;
    top.Name = top.Base = ExtractFilePath(pattern);
    const std::string mask = ExtractFileName(pattern);
    // An unmapped drive raises, naming its variable.
    top.DiskPath = top.Name.empty() ? std::string(".") : MapPath(top.Name);
    // A source that names nothing would otherwise save nothing without a word.
    if (Scan.Report && !top.Name.empty() && !FolderExists(top.Name)) {
      SaveError(NotFound(top.Name));
      return 0;
    }
    if (Scan.Report && !HasWildcard(mask) && !FileExists(pattern)) {
      SaveError(NotFound(pattern));
      return 0;
    }
    Scan.Chain.assign(1, DiskFileIdentity(top.DiskPath));
    return ScanFolder(Scan, Entry, mask, top, FileList);
  } catch (const std::exception& E) {
    // What was found before the failure stays; the failure is told.
    if (Scan.Report) SaveError(E.what());
    return 0;
  }
}

int64_t TVxThreadSave::ScanFolder(TScan& Scan, const TVxThreadSaveFile* Entry, const std::string& Mask,
                                  const TVxBackupFile& Folder, std::vector<TVxBackupFile>& FileList) {
  int64_t size = 0;
  Sleep(FPauses.Folder);

  // One listing for the files that match and, below a source that takes
  // its subfolders, for those folders too (after the files).
  TSearchRec found;
  std::vector<TVxBackupFile> folders;
  const int listed = FindFirstOnDisk(Folder.DiskPath, Entry->SubDir() ? "*.*" : Mask, faAnyFile, found);
  for (int rc = listed; rc == 0 && !StopRequested(); rc = FindNext(found)) {
    if (found.Attr & faDirectory) {
      if (Entry->SubDir()) folders.push_back(ChildOf(Folder, found));
      continue;
    }
    if (found.Attr & faVolumeID) continue;
    // The listing of a source without its subfolders matched the mask already.
    if (Entry->SubDir() && !MatchesWildcard(found.Name, Mask)) continue;
    if ((found.Attr & faHidden) && !Entry->Hidden()) continue;
    if ((found.Attr & faSysFile) && !Entry->System()) continue;
    TVxBackupFile file = ChildOf(Folder, found);
    if (Scan.ExcludedPaths.count(file.DiskPath)) continue;
    bool excluded = false;
    for (const std::string& excludedMask : Scan.ExcludedMasks)
      if (MatchesWildcard(found.Name, excludedMask)) excluded = true;
    if (excluded) continue;
    // A pipe or a device would block the copy or never end.
    if (DiskFileIdentity(file.DiskPath).Kind == fkSpecial) {
      DoLog("- Skip special file -" + file.Name);
      continue;
    }
    size += file.Size;
    FileList.push_back(std::move(file));
  }
  FindClose(found);
  // A folder that could not be read is no empty folder: what it holds is not saved.
  if (listed != 0 && listed != ENOENT) {
    if (Scan.Report && listed == ENOTDIR) SaveError(NotFound(Folder.Name));
    if (Scan.Report && listed != ENOTDIR)
      SaveError(Format("Cannot list the folder \"%s\". %s", {Folder.Name, SysErrorMessage(listed)}));
    return size;
  }

  for (const TVxBackupFile& sub : folders) {
    if (StopRequested()) break;
    const TFileIdentity identity = DiskFileIdentity(sub.DiskPath);
    bool loop = false;
    for (const TFileIdentity& above : Scan.Chain) loop = loop || identity.SameObject(above);
    if (loop) {
      DoLog("- Skip link loop -" + sub.Name);
      continue;
    }
    Scan.Chain.push_back(identity);
    size += ScanFolder(Scan, Entry, Mask, sub, FileList);
    Scan.Chain.pop_back();
  }
  return size;
}

}  // namespace vx
