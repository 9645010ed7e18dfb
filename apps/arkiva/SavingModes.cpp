// The two saving modes of a run: into a zip archive (built in a work folder
// and copied out when one is set, and copied to a duplicate folder), or as a
// mirror copy of the files under the output folder. Both can run as an
// update run, saving only what is new or changed against the last complete run.
#include <cmath>
#include <memory>

#include "arkiva/FileOperations.h"
#include "arkiva/VxThreadProcess.h"
#include "arkiva/VxThreadSave.h"
#include "arkiva/VxZip.h"
#include "core/MessageTable.h"
#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "rtl/DateTime.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/TempFiles.h"
#include "rtl/Thread.h"
#include "rtl/Variant.h"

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

// C:\Docs\a.txt -> C\Docs\a.txt: the drive becomes the copy's first folder.
std::string RelativeCopyPath(const std::string& File) {
  return ReplaceAllStr(ReplaceAllStr(File, ":\\", "\\"), ":", "\\");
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

void TVxThreadSave::CopyArchiveOut(const std::string& Source, const std::string& Target, TVxThreadProcess& Progress) {
  CreateFolderPath(Target, true);
  const std::string work = GetTempFileName(ExtractFilePath(Target), "ARK");
  if (work.empty()) throw EFCreateError(FormatMessageText(394, {Target}));
  try {
    CopyFileTo(Source, work, &Progress);
    if (!ReplaceFile(work, Target)) throw EFCreateError(FormatMessageText(394, {Target}));
  } catch (...) {
    DeleteFile(work);
    throw;
  }
}

void TVxThreadSave::ZipFiles(const std::vector<std::string>& FileList, bool& UpdateRun,
                             const std::string& LastArchive) {
  TVxThreadActiveTask* task = FActiveTask.load();
  TVxThreadProcess progress(this, nullptr, nullptr);
  std::unique_ptr<TVxZip> reference;
  if (UpdateRun) {
    if (!FileExists(LastArchive) || (task->UsesTemp() && LastArchive == task->GetFinalArchivePath())) {
      UpdateRun = false;
    } else {
      try {
        reference = std::make_unique<TVxZip>(nullptr);
        // Names are compared as the archives store them: with the drive.
        reference->SetSaveDriveName(true);
        reference->SetFileName(LastArchive);
        reference->Open(LastArchive);
        if (!reference->IsZipFile()) UpdateRun = false;
      } catch (const Exception&) {
        UpdateRun = false;
      }
    }
    if (!UpdateRun) reference.reset();
  }

  TVxZip zip(nullptr);
  zip.OnCompressFile = [this](TObject*, int64_t Current, int64_t Total) { ZipProgress(Current, Total); };
  zip.SetSaveDriveName(true);
  try {
    task->Total.Name = ChangeFileExt(task->ArchiveName, ".Zip");
    task->Total.Position = 0;
    task->ArchiveName = task->Total.Name;
    // An archive of the same name is extended in an update run; in a work
    // folder such a file can only be one a broken run left, so it is rebuilt.
    if (UpdateRun && !task->UsesTemp() && FileExists(task->ArchiveName)) {
      DoLog("- Zip open by updated -");
      zip.Open(task->ArchiveName);
    } else {
      DoLog("- Zip Create -");
      zip.CreateArchive(task->ArchiveName);
      DoLog(UpdateRun ? "- Zip Created - (" + task->ArchiveName + ") From Update (" + LastArchive
                      : "- Zip Created -" + task->ArchiveName);
    }

    for (const std::string& file : FileList) {
      if (StopRequested()) break;
      try {
        task->DoneBefore = task->Total.Position;
        SetCurrentFile(file);
        if (!(UpdateRun && !reference->NeedsAdding(file))) {
          if (zip.IsModifiedFile(file))
            DoLog("- Zip Update -" + file);
          else if (UpdateRun)
            DoLog((reference->IsNewFile(file) ? "- Zip Add New File -" : "- Zip Add Modified File -") + file);
          else
            DoLog("- Zip Add -" + file);
          DoBeforeAddFile();
          zip.AddFile(file);
        }
        task->Total.Position = task->DoneBefore + task->Current.Max;
        DoAfterAddFile();
        Sleep(FPauses.File);
      } catch (const std::exception& E) {
        DoError(E.what());
      }
    }

    // A stopped run leaves the archive on disk as it was: a new one is never
    // written, an extended one keeps what it held.
    const bool written = !StopRequested();
    if (written) {
      zip.Close();
    } else {
      zip.Discard();
    }
    task->Total.Position = 0;
    zip.SetFileName("");

    // A work folder that is the output folder builds the archive in its
    // final place: there is nothing to copy out, and nothing to remove.
    const bool inTemp = task->UsesTemp() && !SameDiskPath(task->ArchiveName, task->GetFinalArchivePath());
    if (written && !inTemp) FWroteFinal = true;
    bool copiedOut = !inTemp;
    if (written && !StopRequested() && inTemp) {
      try {
        const std::string final = task->GetFinalArchivePath();
        SetCurrentFile(task->ArchiveName);
        task->Total.Name = final;
        task->Total.Max = task->Current.Max;
        DoLog("- Zip copy in temp -" + final);
        FPhase.store(4);
        progress.SetCallbacks(&TVxThreadSave::DoBeforeCopy, &TVxThreadSave::DoActionCopy);
        CopyArchiveOut(task->ArchiveName, final, progress);
        FWroteFinal = copiedOut = true;
        DoAfterCopy();
      } catch (const std::exception& E) {
        DoError(E.what());
      }
    }
    if (written && !StopRequested() && task->UsesDuplicate()) {
      try {
        const std::string duplicate = task->BuildDuplicatePath();
        SetCurrentFile(task->ArchiveName);
        task->Total.Name = duplicate;
        task->Total.Max = task->Current.Max;
        DoLog("- Duplicate -" + duplicate);
        FPhase.store(5);
        progress.SetCallbacks(&TVxThreadSave::DoBeforeDuplicate, &TVxThreadSave::DoActionDuplicate);
        CopyArchiveOut(task->ArchiveName, duplicate, progress);
        FWroteDuplicate = true;
        DoAfterDuplicate();
      } catch (const std::exception& E) {
        DoError(E.what());
      }
    }
    // The work archive goes once it is safe at its final place; when the
    // copy failed it stays, the only copy of this run's backup.
    if (inTemp && written && copiedOut) DeleteFile(task->ArchiveName);
    FRunOk = FWroteFinal;
    DoLog("- Zip Close -");
  } catch (const std::exception& E) {
    DoError(E.what());
  }
}

void TVxThreadSave::CopyFiles(const std::vector<std::string>& FileList, bool& UpdateRun,
                              const std::string& LastArchive) {
  TVxThreadActiveTask* task = FActiveTask.load();
  const std::string reference = ExtractFilePath(LastArchive);
  if (UpdateRun && !FolderExists(reference)) UpdateRun = false;
  TVxThreadProcess2 progress(this);
  DoLog("- Copy -");
  task->Total.Position = 0;
  try {
    for (const std::string& file : FileList) {
      if (StopRequested()) break;
      try {
        Sleep(FPauses.File);
        task->DoneBefore = task->Total.Position;
        SetCurrentFile(file);
        const std::string relative = RelativeCopyPath(file);
        const int age = FileAge(file);
        if (!(UpdateRun && SameFileTime(FileAge(JoinPath(reference, relative)), age))) {
          const std::string target = JoinPath(task->Folder, relative);
          if (FileExists(target) && !SameFileTime(FileAge(target), age)) {
            DoLog("- Overwrite-" + file);
          } else {
            DoLog("- Copy -" + file);
            CreateFolderPath(target, true);
          }
          CopyFileTo(file, target, &progress);
        }
        task->Total.Position = task->DoneBefore + task->Current.Max;
        DoAfterAddFile();
      } catch (const std::exception& E) {
        DoError(E.what());
      }
    }
    FRunOk = !StopRequested();
  } catch (const std::exception& E) {
    DoError(E.what());
  }
  DoLog("- Copy End -");
}

}  // namespace vx
