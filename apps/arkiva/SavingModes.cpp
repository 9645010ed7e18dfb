// The two saving modes of a run: into a zip archive (built in a work folder
// and copied out when one is set, and copied to a duplicate folder), or as a
// mirror copy of the files under the output folder. Both can run as an
// update run, saving only what is new or changed against the last complete run.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "arkiva/BackupFiles.h"
#include "arkiva/FileOperations.h"
#include "arkiva/VxThreadProcess.h"
#include "arkiva/VxThreadSave.h"
#include "arkiva/VxZip.h"
#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "rtl/DateTime.h"
#include "rtl/DiskFiles.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/PathMapper.h"
#include "rtl/Thread.h"

namespace vx {

namespace {

// Two DOS last-write times that name the same moment: FAT and the zip format
// keep times in 2-second steps, so a copy may differ by one step.
bool SameFileTime(int A, int B) {
  if (A == -1 || B == -1) return A == B;
  try {
    return std::fabs(FileDateToDateTime(A) - FileDateToDateTime(B)) * SecsPerDay <= 2.0 + 1e-6;
  } catch (const Exception&) {
    return A == B;
  }
}

// The DOS last-write time of a path on the disk; -1 when nothing is there.
int DiskFileAge(const std::string& DiskPath) {
  int attr, time;
  int64_t size;
  return DiskFileInfo(DiskPath, attr, size, time) ? time : -1;
}

// C:\Docs\a.txt -> C\Docs\a.txt: the drive becomes the copy's first folder.
std::string RelativeCopyPath(const std::string& File) {
  return ReplaceAllStr(ReplaceAllStr(File, ":\\", "\\"), ":", "\\");
}

// Where the copy of a file lies below Folder: the source entry's folder as
// the set names it (found as the path mapper finds names), then the file's
// path below it exactly as the disk spells it.
std::string CopyPathIn(const std::string& Folder, const TVxBackupFile& File) {
  return JoinDiskPath(MapPath(JoinPath(Folder, RelativeCopyPath(File.Base))), File.Relative);
}

// The name of a file in the archive: its source entry's folder with the
// drive as the first folder, then its path below as the disk spells it.
std::string ZipNameOf(const TVxBackupFile& File) {
  std::string name = TVxZip::ZipStoredNameUtf8(File.Base, true);
  if (!name.empty() && name.back() != '/') name += '/';
  return name + File.Relative;
}

// Saves a file with Save; when the file changed while it was read it is
// read again, once: a second change, like any other failure, is Save's.
void ReadAgainOnce(TVxThreadSave& Engine, const TVxBackupFile& File, const std::function<void()>& Save) {
  try {
    Save();
  } catch (const EVxFileChanged&) {
    if (Engine.StopRequested()) throw;
    Engine.DoLog("- Changed, read again -" + File.Name);
    Save();
  }
}

}  // namespace

void TVxThreadSave::ZipProgress(int64_t Current, int64_t Total) {
  (void)Total;
  TVxThreadActiveTask* task = FActiveTask.load();
  Sleep(FPauses.Progress);
  task->Current.Position = Current;
  task->Total.Position = Current + task->DoneBefore;
  DoActionAddFile();
  if (StopRequested()) throw Exception("Stopped In compression");
}

bool TVxThreadSave::CopyArchiveOut(const std::string& Target, const std::string& LogText, int Phase,
                                   TVxThreadProcess& Progress, TDispatcher Before, TDispatcher Action,
                                   TDispatcher After) {
  TVxThreadActiveTask* task = FActiveTask.load();
  try {
    TVxSourceStream source(MapPath(task->ArchiveName), task->ArchiveName);
    SetCurrentFile(task->ArchiveName, source.Size());
    task->Total.Name = Target;
    task->Total.Max = task->Current.Max;
    DoLog(LogText + Target);
    FPhase.store(Phase);
    Progress.SetCallbacks(Before, Action);
    CopyToTarget(source, MapPath(Target), Target, FWorkPrefix, &Progress);
    (this->*After)();
    return true;
  } catch (const std::exception& E) {
    SaveError(E.what());
    return false;
  }
}

void TVxThreadSave::ZipFiles(const std::vector<TVxBackupFile>& FileList, bool& UpdateRun,
                             const std::string& LastArchive) {
  const std::unique_ptr<TVxZip> reference = OpenReference(UpdateRun, LastArchive);
  TVxZip zip(nullptr);
  zip.OnCompressFile = [this](TObject*, int64_t Current, int64_t Total) { ZipProgress(Current, Total); };
  zip.SetSaveDriveName(true);
  zip.SetWorkFilePrefix(FWorkPrefix);
  try {
    OpenArchive(zip, UpdateRun, LastArchive);
    AddToArchive(zip, FileList, reference.get());
    FinishArchive(zip);
  } catch (const std::exception& E) {
    // The archive could not be written: the one on disk stays as it was.
    zip.Discard();
    SaveError(E.what());
  }
}

std::unique_ptr<TVxZip> TVxThreadSave::OpenReference(bool& UpdateRun, const std::string& LastArchive) {
  TVxThreadActiveTask* task = FActiveTask.load();
  if (!UpdateRun) return nullptr;
  if (!FileExists(LastArchive) || (task->UsesTemp() && LastArchive == task->GetFinalArchivePath())) {
    UpdateRun = false;
    return nullptr;
  }
  try {
    auto reference = std::make_unique<TVxZip>(nullptr);
    // Names are compared as the archives store them: with the drive.
    reference->SetSaveDriveName(true);
    reference->SetFileName(LastArchive);
    reference->Open(LastArchive);
    if (reference->IsZipFile()) return reference;
  } catch (const Exception&) {
  }
  UpdateRun = false;
  return nullptr;
}

void TVxThreadSave::OpenArchive(TVxZip& Zip, bool UpdateRun, const std::string& LastArchive) {
  TVxThreadActiveTask* task = FActiveTask.load();
  task->Total.Name = ChangeFileExt(task->ArchiveName, ".Zip");
  task->Total.Position = 0;
  task->ArchiveName = task->Total.Name;
  // An archive of the same name is extended in an update run; in a work
  // folder such a file can only be one a broken run left, so it is rebuilt.
  if (UpdateRun && !task->UsesTemp() && FileExists(task->ArchiveName)) {
    DoLog("- Zip open by updated -");
    Zip.Open(task->ArchiveName);
  } else {
    DoLog("- Zip Create -");
    Zip.CreateArchive(task->ArchiveName);
    DoLog(UpdateRun ? "- Zip Created - (" + task->ArchiveName + ") From Update (" + LastArchive
                    : "- Zip Created -" + task->ArchiveName);
  }
}

void TVxThreadSave::AddToArchive(TVxZip& Zip, const std::vector<TVxBackupFile>& FileList, const TVxZip* Reference) {
  TVxThreadActiveTask* task = FActiveTask.load();
  const bool updateRun = Reference != nullptr;
  // What the run does with each file, decided once, when the run first
  // looks at the file (ahead of its add): an update run passes
  // over a file whose last write is the one its copy in the reference
  // archive has; a file to add may be opened, read and deflated ahead, on
  // the other cores, while the files before it are added. Its add then
  // takes the stream so opened: the file is opened and looked at once.
  struct TPlan {
    bool Decided = false;
    bool Skip = false;
    const TVxZipEntriesEntry* Before = nullptr;  // its copy in the reference archive
    TZipReadAhead Ahead;
  };
  std::vector<TPlan> plans(FileList.size());
  auto planOf = [&](size_t I) -> TPlan& {
    TPlan& plan = plans[I];
    if (!plan.Decided) {
      plan.Decided = true;
      plan.Before = updateRun ? Reference->FindEntry(ZipNameOf(FileList[I])) : nullptr;
      plan.Skip = plan.Before && plan.Before->DosDateTime() == DiskFileAge(FileList[I].DiskPath);
    }
    return plan;
  };

  // One file into the archive, from the stream its read-ahead opened when
  // Ahead is given. A failed add leaves the archive as it was.
  auto addFile = [&](const TVxBackupFile& File, const TPlan& Plan, const TZipReadAhead& Ahead,
                     std::shared_ptr<TVxSourceStream>& Source) {
    task->DoneBefore = task->Total.Position;
    // The stream that its read-ahead opened (the read-ahead's Open below
    // makes a TVxSourceStream), else one opened here.
    Source = std::static_pointer_cast<TVxSourceStream>(Zip.TakeSource(Ahead));
    if (!Source) Source = std::make_shared<TVxSourceStream>(File.DiskPath, File.Name);
    SetCurrentFile(File.Name, Source->Size());
    if (Plan.Skip) return;
    const std::string name = ZipNameOf(File);
    const TVxZipEntriesEntry* held = Zip.FindEntry(name);
    if (held && held->DosDateTime() != Source->Time())
      DoLog("- Zip Update -" + File.Name);
    else if (updateRun)
      DoLog((Plan.Before ? "- Zip Add Modified File -" : "- Zip Add New File -") + File.Name);
    else
      DoLog("- Zip Add -" + File.Name);
    DoBeforeAddFile();
    // A look by the handle cannot see a symbolic link; the listing saw it.
    Zip.AddItemUtf8(name, Source->Attributes() | (File.Attr & faSymLink), Source.get(),
                    Source->Time() == -1 ? Now() : FileDateToDateTime(Source->Time()), Ahead);
  };
  size_t ahead = 0;
  for (size_t i = 0; i < FileList.size(); ++i) {
    const TVxBackupFile& file = FileList[i];
    if (StopRequested()) break;
    for (ahead = std::max(ahead, i); ahead < FileList.size(); ++ahead) {
      TPlan& plan = planOf(ahead);
      const TVxBackupFile& next = FileList[ahead];
      if (plan.Skip) continue;
      auto open = [DiskPath = next.DiskPath, Name = next.Name] {
        return std::make_shared<TVxSourceStream>(DiskPath, Name);
      };
      if (!Zip.ReadAhead(open, next.Size, plan.Ahead)) break;
    }
    TPlan& plan = plans[i];
    // For this file's first add only: one that is read again opens it anew.
    TZipReadAhead readAhead = std::move(plan.Ahead);
    std::shared_ptr<TVxSourceStream> source;
    try {
      ReadAgainOnce(*this, file, [&] { addFile(file, plan, std::exchange(readAhead, {}), source); });
      task->Total.Position = task->DoneBefore + task->Current.Max;
      DoAfterAddFile();
      Sleep(FPauses.File);
    } catch (const std::exception& E) {
      // A file that cannot be opened or read, or that changed again while
      // it was read again, is this file's loss, and a stop ends the file it
      // meets; the run goes on to its next check. Any other failure is the
      // archive's own (a full disk): the run ends.
      if (source && !source->Failed() && !StopRequested()) throw;
      SaveError(E.what());
    }
  }
}

void TVxThreadSave::FinishArchive(TVxZip& Zip) {
  TVxThreadActiveTask* task = FActiveTask.load();
  // A stopped run leaves the archive on disk as it was: a new one is never
  // written, an extended one keeps what it held.
  const bool written = !StopRequested();
  if (written) {
    Zip.Close();
  } else {
    Zip.Discard();
  }
  task->Total.Position = 0;
  Zip.SetFileName("");

  // A work folder that is the output folder builds the archive in its
  // final place: there is nothing to copy out, and nothing to remove.
  const bool inTemp = task->UsesTemp() && !SameDiskPath(task->ArchiveName, task->GetFinalArchivePath());
  if (written && !inTemp) FWroteFinal = true;
  bool copiedOut = !inTemp;
  TVxThreadProcess progress(this, nullptr, nullptr);
  if (written && !StopRequested() && inTemp) {
    copiedOut = CopyArchiveOut(task->GetFinalArchivePath(), "- Zip copy in temp -", 4, progress,
                               &TVxThreadSave::DoBeforeCopy, &TVxThreadSave::DoActionCopy,
                               &TVxThreadSave::DoAfterCopy);
    FWroteFinal = copiedOut;
  }
  if (written && !StopRequested() && task->UsesDuplicate())
    FWroteDuplicate = CopyArchiveOut(task->BuildDuplicatePath(), "- Duplicate -", 5, progress,
                                     &TVxThreadSave::DoBeforeDuplicate, &TVxThreadSave::DoActionDuplicate,
                                     &TVxThreadSave::DoAfterDuplicate);
  // The work archive goes once it is safe at its final place; when the
  // copy failed it stays, the only copy of this run's backup.
  if (inTemp && written && copiedOut) DeleteFile(task->ArchiveName);
  FRunOk = FWroteFinal;
  DoLog("- Zip Close -");
}

void TVxThreadSave::CopyFiles(const std::vector<TVxBackupFile>& FileList, bool& UpdateRun,
                              const std::string& LastArchive) {
  TVxThreadActiveTask* task = FActiveTask.load();
  const std::string reference = ExtractFilePath(LastArchive);
  if (UpdateRun && !FolderExists(reference)) UpdateRun = false;
  TVxThreadProcess2 progress(this);
  DoLog("- Copy -");
  task->Total.Position = 0;
  try {
    // One file copied. A failed copy leaves the target as it was.
    auto copyFile = [&](const TVxBackupFile& File) {
      task->DoneBefore = task->Total.Position;
      TVxSourceStream source(File.DiskPath, File.Name);
      SetCurrentFile(File.Name, source.Size());
      if (UpdateRun && SameFileTime(DiskFileAge(CopyPathIn(reference, File)), source.Time())) return;
      const std::string target = CopyPathIn(task->Folder, File);
      const int age = DiskFileAge(target);
      DoLog((age != -1 && !SameFileTime(age, source.Time()) ? "- Overwrite-" : "- Copy -") + File.Name);
      CopyToTarget(source, target, JoinPath(task->Folder, RelativeCopyPath(File.Name)), FWorkPrefix, &progress);
    };
    for (const TVxBackupFile& file : FileList) {
      if (StopRequested()) break;
      try {
        Sleep(FPauses.File);
        ReadAgainOnce(*this, file, [&] { copyFile(file); });
        task->Total.Position = task->DoneBefore + task->Current.Max;
        DoAfterAddFile();
      } catch (const std::exception& E) {
        SaveError(E.what());
      }
    }
    FRunOk = !StopRequested();
  } catch (const std::exception& E) {
    SaveError(E.what());
  }
  DoLog("- Copy End -");
}

}  // namespace vx
