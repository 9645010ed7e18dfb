// The file collection of a run: the running set's source entries expanded
// into files, minus its exclusions.
#include <unordered_set>

#include "arkiva/VxThreadSave.h"
#include "core/PathUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/Format.h"
#include "rtl/PathMapper.h"
#include "rtl/Thread.h"

namespace vx {

// What one collection carries through its folders.
struct TVxThreadSave::TScan {
  std::vector<std::string> ExcludedMasks;         // bare masks: in every folder
  std::unordered_set<std::string> ExcludedPaths;  // full paths, upper-cased
  std::vector<TFileIdentity> Chain;               // the folders being walked, to see loops
  bool ReportMissing = false;                     // a source that names nothing is an error
};

namespace {

bool HasWildcard(const std::string& Name) { return Name.find_first_of("*?") != std::string::npos; }

}  // namespace

int64_t TVxThreadSave::CollectFiles(std::vector<std::string>& FileList) {
  TVxThreadActiveTask* task = FActiveTask.load();
  TScan scan;
  for (int i = 0; i < task->ExtractFiles()->Count() && !StopRequested(); ++i) {
    const TVxThreadSaveFile* entry = task->ExtractFiles()->Items(i);
    if (ExtractFilePath(entry->Name()).empty()) {
      scan.ExcludedMasks.push_back(entry->Name());
    } else {
      TScan plain;
      std::vector<std::string> excluded;
      ScanFiles(plain, entry, excluded, {});
      for (const std::string& path : excluded) scan.ExcludedPaths.insert(AnsiUpperCase(path));
    }
  }
  scan.ReportMissing = true;
  int64_t total = 0;
  for (int i = 0; i < task->AddFiles()->Count() && !StopRequested(); ++i)
    total += ScanFiles(scan, task->AddFiles()->Items(i), FileList, {});
  return total;
}

int64_t TVxThreadSave::ScanFiles(TScan& Scan, const TVxThreadSaveFile* Entry, std::vector<std::string>& FileList,
                                 std::string Folder) {
  int64_t size = 0;
  try {
    const std::string pattern = FolderExists(Entry->Name()) ? JoinPath(Entry->Name(), "*.*") : Entry->Name();
    const bool top = Folder.empty();
    if (top) Folder = ExtractFilePath(pattern);
    const std::string mask = ExtractFileName(pattern);
    if (top) {
      // A source that names nothing would otherwise save nothing without a
      // word: say so (an unmapped drive names its variable).
      if (Scan.ReportMissing) {
        if (!Folder.empty()) MapPath(Folder);
        if (!Folder.empty() && !FolderExists(Folder))
          DoError(Format("A(z) %s nem található.", {Folder}));
        else if (!HasWildcard(mask) && !FileExists(pattern))
          DoError(Format("A(z) %s nem található.", {pattern}));
      }
      Scan.Chain.assign(1, FileIdentityOf(Folder.empty() ? "." : Folder));
    }
    Sleep(FPauses.Folder);

    TSearchRec found;
    for (int rc = FindFirst(JoinPath(Folder, mask), faAnyFile, found); rc == 0 && !StopRequested();
         rc = FindNext(found)) {
      if (found.Attr & (faDirectory | faVolumeID)) continue;
      if ((found.Attr & faHidden) && !Entry->Hidden()) continue;
      if ((found.Attr & faSysFile) && !Entry->System()) continue;
      const std::string path = JoinPath(Folder, found.Name);
      if (Scan.ExcludedPaths.count(AnsiUpperCase(path))) continue;
      bool excluded = false;
      for (const std::string& excludedMask : Scan.ExcludedMasks)
        if (MatchesWildcard(found.Name, excludedMask)) excluded = true;
      if (excluded) continue;
      // A pipe or a device would block the copy or never end.
      if (FileIdentityOf(path).Kind == fkSpecial) {
        DoLog("- Skip special file -" + path);
        continue;
      }
      FileList.push_back(path);
      size += found.Size;
    }
    FindClose(found);

    if (Entry->SubDir()) {
      for (int rc = FindFirst(JoinPath(Folder, "*.*"), faAnyFile, found); rc == 0 && !StopRequested();
           rc = FindNext(found)) {
        if (!(found.Attr & faDirectory)) continue;
        const std::string sub = JoinPath(Folder, found.Name);
        const TFileIdentity identity = FileIdentityOf(sub);
        bool loop = false;
        for (const TFileIdentity& above : Scan.Chain) loop = loop || identity.SameObject(above);
        if (loop) {
          DoLog("- Skip link loop -" + sub);
          continue;
        }
        Scan.Chain.push_back(identity);
        size += ScanFiles(Scan, Entry, FileList, sub);
        Scan.Chain.pop_back();
      }
      FindClose(found);
    }
  } catch (const std::exception& E) {
    // What was found before the failure stays; the failure is told.
    DoError(E.what());
  }
  return size;
}

}  // namespace vx
