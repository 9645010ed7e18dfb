#include "arkiva/VxThreadSave.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "arkiva/FileOperations.h"
#include "arkiva/SetsFile.h"
#include "arkiva/SetRules.h"
#include "arkiva/VxShutDownWin.h"
#include "arkiva/VxTreeData.h"
#include "arkiva/WorkFiles.h"
#include "core/IniFile.h"
#include "core/PathUtil.h"
#include "core/Picture.h"
#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/ProgramPath.h"
#include "rtl/SingleInstance.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "rtl/Thread.h"

namespace vx {

namespace {

// The line that frames a run's beginning in the log.
const std::string Dashes(74, '-');

bool IsPowerAction(const TVxThreadSaveFunc* Func) {
  return Func->FuncType() == seRestart || Func->FuncType() == seShutDown;
}

// A set's lock, beside the history: the program's name and the set's name
// in capitals, since sets and history sections are named without regard to
// case; "/" and "\" as "_", as in the names of work files.
std::string SetLockPath(const std::string& SetName) {
  const std::string history = MapPath(TVxThreadSave::GetIniFileName());
  std::string name = FileNameToDisk(AnsiUpperCase(SetName));
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  const std::string program = history.substr(0, history.size() - ExtractFileExt(history).size());
  return program + "-" + name + ".lock";
}

// The run files' lock file, beside the history (given as its disk path).
std::string RunFilesLockPath(const std::string& HistoryDisk) { return HistoryDisk + ".lock"; }

}  // namespace

VX_CLASS_IMPL(TVxThreadSave) {
  using T = TVxThreadSave;
  P.Prop("Saving", &T::Saving, &T::SetSaving);
  P.Prop("LogFilename", &T::LogFilename, &T::SetLogFilename);
  P.Prop("ErrorFilename", &T::ErrorFilename, &T::SetErrorFilename);
  P.Prop("OnLogEvent", &T::OnLogEvent);
  P.Prop("OnErrorEvent", &T::OnErrorEvent);
  P.Prop("OnActionAddFile", &T::OnActionAddFile);
  P.Prop("OnActionBeginFunc", &T::OnActionBeginFunc);
  P.Prop("OnActionCopy", &T::OnActionCopy);
  P.Prop("OnActionDuplicate", &T::OnActionDuplicate);
  P.Prop("OnActionEndFunc", &T::OnActionEndFunc);
  P.Prop("OnActionSaving", &T::OnActionSaving);
  P.Prop("OnAfterAddFile", &T::OnAfterAddFile);
  P.Prop("OnAfterBeginFunc", &T::OnAfterBeginFunc);
  P.Prop("OnAfterCopy", &T::OnAfterCopy);
  P.Prop("OnAfterDuplicate", &T::OnAfterDuplicate);
  P.Prop("OnAfterEndFunc", &T::OnAfterEndFunc);
  P.Prop("OnAfterSave", &T::OnAfterSave);
  P.Prop("OnAfterBackup", &T::OnAfterBackup);
  P.Prop("OnBeforeAddFile", &T::OnBeforeAddFile);
  P.Prop("OnBeforeBeginFunc", &T::OnBeforeBeginFunc);
  P.Prop("OnBeforeCopy", &T::OnBeforeCopy);
  P.Prop("OnBeforeDuplicate", &T::OnBeforeDuplicate);
  P.Prop("OnBeforeEndFunc", &T::OnBeforeEndFunc);
  P.Prop("OnBeforeSave", &T::OnBeforeSave);
  P.Prop("OnBeforeBackup", &T::OnBeforeBackup);
  P.Prop("OnWaitBackup", &T::OnWaitBackup);
}

TVxThreadSave::TVxThreadSave(TComponent* AOwner)
    : TVxCustomThread(AOwner), FSaving(std::make_unique<TVxThreadSaveTasks>(this)) {}

TVxThreadSave::~TVxThreadSave() {
  EndThread();
  delete FActiveTask.exchange(nullptr);
}

void TVxThreadSave::SetSaving(TVxThreadSaveTasks* Value) { FSaving->Assign(Value); }

// --- The settings XML ----------------------------------------------------------

void TVxThreadSave::LoadFromFile(const std::string& Path) {
  TVxTreeData tree(nullptr);
  tree.LoadFromFile(Path);
  if (TVxTreeDataNode* saving = tree.Root()->FindNode("Saving")) {
    FSaving->BeginUpdate();
    try {
      FSaving->Clear();
      for (int i = 0; i < saving->Nodes()->Count(); ++i) FSaving->Add()->Assign(saving->Nodes()->Items(i));
    } catch (...) {
      FSaving->EndUpdate();
      throw;
    }
    FSaving->EndUpdate();
  }
  FSaving->RecomputeTimers();
}

void TVxThreadSave::SaveToFile(const std::string& Path) {
  TVxTreeData tree(nullptr);
  TVxTreeDataNode* saving = tree.Root()->AddNode("Saving");
  for (int i = 0; i < FSaving->Count(); ++i) saving->AddNode("")->Assign(FSaving->Items(i));
  WriteSetsFile(Path, tree);
}

std::string TVxThreadSave::GetIniFileName() { return ChangeFileExt(ParamStr(0), ".Ini"); }

void TVxThreadSave::Stop() {
  FStopping.store(true);
  FSaving->RecomputeTimers();
}

// --- Logs ---------------------------------------------------------------------------

void TVxThreadSave::WriteLogLine(const std::string& File, const std::string& Text) {
  if (File.empty()) return;
  const std::string line = FormatDatePicture("yyyy.mm.dd hh:pp:ss", Now()) + " " + Text + "\r\n";
  try {
    // Under the lock the end is where this line goes, and a missing file is
    // made once (a second make would replace it). Where no lock can be had
    // the line is written all the same.
    std::string history;
    std::optional<TLockFileHolder> lock;
    if (TryMapPath(GetIniFileName(), history)) lock.emplace(RunFilesLockPath(history), true, SharedFileMode);
    if (!FileExists(File)) {
      // Every user's runs write the log: a new one is open to all of them,
      // whatever the umask.
      TAtomicDiskFile made(MapPath(File), SharedFileMode);
      if (made.Create() && made.Write(line)) made.Commit();
      return;
    }
    int handle = FileOpen(File, fmOpenWrite | fmShareDenyNone);
    if (handle < 0) return;
    if (FileSeek(handle, 0, soFromEnd) >= 0) FileWrite(handle, line.data(), static_cast<int>(line.size()));
    FileClose(handle);
  } catch (const Exception&) {
    // A log that cannot be written loses its line; the run goes on.
  }
}

void TVxThreadSave::DoLog(const std::string& Text) {
  WriteLogLine(FLogFilename, Text);
  if (TVxThreadActiveTask* task = FActiveTask.load()) WriteLogLine(task->LogName, Text);
  if (OnLogEvent) OnLogEvent(this, Text);
}

void TVxThreadSave::DoError(const std::string& Text) {
  WriteLogLine(FErrorFilename, Text);
  if (TVxThreadActiveTask* task = FActiveTask.load()) WriteLogLine(task->ErrorName, Text);
  if (OnErrorEvent) OnErrorEvent(this, Text);
  DoLog(Text);
}

// --- Events ---------------------------------------------------------------------------

void TVxThreadSave::RaiseTaskEvent(const TVxSaveEvent& Event) {
  if (Event) Event(this, FActiveTask.load());
}

void TVxThreadSave::DoActionAddFile() { RaiseTaskEvent(OnActionAddFile); }
void TVxThreadSave::DoActionBeginFunc(TVxThreadSaveFunc* Func) {
  if (OnActionBeginFunc) OnActionBeginFunc(this, FActiveTask.load(), Func);
}
void TVxThreadSave::DoActionCopy() { RaiseTaskEvent(OnActionCopy); }
void TVxThreadSave::DoActionDuplicate() { RaiseTaskEvent(OnActionDuplicate); }
void TVxThreadSave::DoActionEndFunc(TVxThreadSaveFunc* Func) {
  if (OnActionEndFunc) OnActionEndFunc(this, FActiveTask.load(), Func);
}
void TVxThreadSave::DoAfterAddFile() { RaiseTaskEvent(OnAfterAddFile); }
void TVxThreadSave::DoAfterBeginFunc() { RaiseTaskEvent(OnAfterBeginFunc); }
void TVxThreadSave::DoAfterCopy() { RaiseTaskEvent(OnAfterCopy); }
void TVxThreadSave::DoAfterDuplicate() { RaiseTaskEvent(OnAfterDuplicate); }
void TVxThreadSave::DoAfterEndFunc() { RaiseTaskEvent(OnAfterEndFunc); }
void TVxThreadSave::DoAfterSave() { RaiseTaskEvent(OnAfterSave); }
void TVxThreadSave::DoBeforeAddFile() { RaiseTaskEvent(OnBeforeAddFile); }
void TVxThreadSave::DoBeforeBeginFunc() { RaiseTaskEvent(OnBeforeBeginFunc); }
void TVxThreadSave::DoBeforeCopy() { RaiseTaskEvent(OnBeforeCopy); }
void TVxThreadSave::DoBeforeDuplicate() { RaiseTaskEvent(OnBeforeDuplicate); }
void TVxThreadSave::DoBeforeEndFunc() { RaiseTaskEvent(OnBeforeEndFunc); }
void TVxThreadSave::DoBeforeSave() { RaiseTaskEvent(OnBeforeSave); }
void TVxThreadSave::DoBeforeBackup() { RaiseTaskEvent(OnBeforeBackup); }
void TVxThreadSave::DoWaitBackup() { RaiseTaskEvent(OnWaitBackup); }

void TVxThreadSave::DoAfterBackup() {
  std::unique_ptr<TVxThreadActiveTask> task(FActiveTask.exchange(nullptr));
  if (OnAfterBackup) OnAfterBackup(this, task.get());
}

// --- The worker --------------------------------------------------------------------------

void TVxThreadSave::Execute() {
  do {
    TVxThreadSaveTask* due = nullptr;
    for (int i = FSaving->Count() - 1; i >= 0 && !due; --i)
      if (FSaving->Items(i)->IsDue()) due = FSaving->Items(i);
    if (due)
      RunTask(due);
    else
      Pause(FPauses.Poll);
    FStopping.store(false);
  } while (!Terminated());
}

void TVxThreadSave::SetCurrentFile(const std::string& Name, int64_t Size) {
  TVxThreadActiveTask* task = FActiveTask.load();
  task->Current.Name = Name;
  task->Current.Position = 0;
  task->Current.Max = Size;
}

void TVxThreadSave::SaveError(const std::string& Text) {
  FSaveFailed = true;
  DoError(Text);
}

void TVxThreadSave::RemoveLeftovers() {
  TVxThreadActiveTask* task = FActiveTask.load();
  // In copy mode the copies, and so their work files, lie anywhere below
  // the output folder.
  const bool copies = task->GetEffectiveOutput()->PackMode() == tmCopy;
  std::vector<std::pair<std::string, bool>> folders = {{ExtractFilePath(task->ArchiveName), copies},
                                                       {ExtractFilePath(task->GetFinalArchivePath()), false},
                                                       {ExtractFilePath(GetIniFileName()), false}};
  if (task->UsesDuplicate()) folders.emplace_back(ExtractFilePath(task->BuildDuplicatePath()), false);
  std::vector<std::string> done;
  for (const auto& [folder, recursive] : folders) {
    std::string disk;
    if (!TryMapPath(folder.empty() ? "." : folder, disk)) continue;
    if (std::find(done.begin(), done.end(), disk) != done.end()) continue;
    done.push_back(disk);
    RemoveWorkFiles(disk, FWorkPrefix, recursive,
                    [this](const std::string& Path) { DoLog("- Remove leftover -" + FileNameForDisplay(Path)); });
  }
}

void TVxThreadSave::RunActions(TVxThreadSaveFuncs* List, bool Before) {
  TVxThreadActiveTask* task = FActiveTask.load();
  task->Current.Max = List->Count() - 1;
  task->Current.Position = 0;
  Before ? DoBeforeBeginFunc() : DoBeforeEndFunc();
  if (!Before) FPhase.store(3);
  for (; task->Current.Position <= task->Current.Max && !StopRequested(); ++task->Current.Position) {
    TVxThreadSaveFunc* func = List->Items(static_cast<int>(task->Current.Position));
    task->Current.Name = func->Name();
    if (Before) {
      DoLog("- Pre -" + task->Current.Name);
      DoActionBeginFunc(func);
    } else {
      DoActionEndFunc(func);
      DoLog("- Post -" + task->Current.Name);
    }
    // Ending the session now would cut the run short before its history is
    // written: the first restart or shutdown waits for the run's end.
    if (IsPowerAction(func)) {
      if (FDeferredPower == seNone) FDeferredPower = func->FuncType();
      continue;
    }
    // A failing action is reported once and the next one follows.
    try {
      func->Execute();
    } catch (const std::exception& E) {
      DoError(E.what());
      if (!Before) task->AfterActionErrors.push_back(E.what());
    }
  }
  Before ? DoAfterBeginFunc() : DoAfterEndFunc();
}

void TVxThreadSave::RunTask(TVxThreadSaveTask* Task) {
  auto* task = new TVxThreadActiveTask();
  task->Assign(Task);
  task->TimerIndex = Task->FiredTimerIndex();
  Task->SetRunNowFlag(false);
  if (task->TimerIndex >= 0) Task->TimerList()->Items(task->TimerIndex)->ComputeNextRun();
  delete FActiveTask.exchange(task);
  FWorkPrefix = WorkFilePrefix(task->Name());
  FWroteFinal = FWroteDuplicate = FRunOk = FSaveFailed = false;
  FDeferredPower = seNone;
  bool updateRun = false;
  // For the history line of a start that ends before it may begin;
  // PrepareRun takes the time again once it may (after a wait for the
  // set's other run).
  StampStart();

  std::unique_ptr<TLockFileHolder> setLock;
  try {
    setLock = LockSet(task->Name());
    TStringList history;
    ReadHistory(task->Name(), &history);
    PrepareRun();
    RunActions(task->BeginFuncList(), true);
    if (!StopRequested()) SaveFiles(history, updateRun);
    RunActions(task->EndFuncList(), false);
    if (FStopping.load()) DoLog("- Stop -");
    CopyRunFilesOut();
  } catch (const std::exception& E) {
    DoError(E.what());
  }

  // A stopped run takes away the archives it wrote, and only those.
  if (FStopping.load()) {
    if (FWroteFinal) DeleteFile(task->GetFinalArchivePath());
    if (FWroteDuplicate) DeleteFile(task->BuildDuplicatePath());
  }
  RecordRun(updateRun);
  // The next run of the set may read the history now.
  setLock.reset();
  RunDeferredPower();
  FPhase.store(0);
  DoAfterBackup();
}

void TVxThreadSave::StampStart() {
  TVxThreadActiveTask* task = FActiveTask.load();
  const TDateTime now = Now();
  task->StartDate = static_cast<int>(now);
  task->StartTime = now - task->StartDate;
}

void TVxThreadSave::PrepareRun() {
  TVxThreadActiveTask* task = FActiveTask.load();
  task->LogName.clear();
  task->ErrorName.clear();
  StampStart();
  task->ArchiveName = task->GetWorkArchivePath();
  const TVxThreadDefineOutput* output = task->GetEffectiveOutput();
  // A folder to write into that the settings file names with letters the
  // program cannot hold, written out or as "?": that name would be a new
  // folder, not the one chosen. The run writes nothing.
  for (const std::string& folder : {output->OutputFolder(), task->UsesTemp() ? output->Temp() : std::string(),
                                    task->UsesDuplicate() ? output->DuplicateFolder() : std::string()})
    if (const std::string refusal = TargetFolderRefusal(folder); !refusal.empty()) throw Exception(refusal);
  if (output->CreateLogFile()) task->LogName = ChangeFileExt(task->ArchiveName, ".Log");
  if (output->CreateErrorFile()) task->ErrorName = ChangeFileExt(task->ArchiveName, ".Err");
  task->Folder = ExtractFilePath(task->ArchiveName);
  task->Total.Name = task->ArchiveName;

  FPhase.store(1);
  DoBeforeBackup();
  const bool madeFolder = CreateFolderPath(task->ArchiveName, true);
  const int folderError = GetLastOSError();
  DoLog(Dashes);
  DoLog(task->Name());
  DoLog(Dashes);
  // The system's reason (a read-only file system, no permission), not the
  // "no such file" of the archive that cannot follow.
  if (!madeFolder)
    SaveError("Cannot create the folder \"" + ExtractFileDir(task->ArchiveName) + "\". " +
              SysErrorMessage(folderError));
  RemoveLeftovers();
}

void TVxThreadSave::SaveFiles(const TStrings& History, bool& UpdateRun) {
  TVxThreadActiveTask* task = FActiveTask.load();
  FPhase.store(2);
  task->Total.Position = 0;
  std::vector<TVxBackupFile> files;
  task->Total.Max = CollectFiles(files);
  task->Total.Name = task->ArchiveName;
  DoBeforeSave();

  // An update run saves what changed since the last complete run that ended
  // "Ok" (its archive path is the line's fifth field).
  std::string lastArchive;
  const TVxThreadSaveTimerings* timers = task->TimerList();
  if (task->TimerIndex >= 0 && timers->Items(task->TimerIndex)->UpdateSaving()) {
    for (int i = History.Count() - 1; i >= 0 && !UpdateRun; --i) {
      const std::string line = History[i];
      if (SameText(ExtractToken(line, ";", 1), "Ok") && SameText(ExtractToken(line, ";", 4), "Global")) {
        UpdateRun = true;
        lastArchive = ExtractToken(line, ";", 5);
      }
    }
  }
  if (task->GetEffectiveOutput()->PackMode() == tmZip)
    ZipFiles(files, UpdateRun, lastArchive);
  else
    CopyFiles(files, UpdateRun, lastArchive);
  DoAfterSave();
}

void TVxThreadSave::CopyRunFilesOut() {
  TVxThreadActiveTask* task = FActiveTask.load();
  // The run's own log and error files go beside the final archive (when
  // built in the work folder) and beside the duplicate.
  const bool worked = task->UsesTemp() && task->GetEffectiveOutput()->PackMode() == tmZip &&
                      !SameDiskPath(task->ArchiveName, task->GetFinalArchivePath());
  // As everything a run writes, through a work file.
  auto copyOut = [this](const std::string& From, const std::string& To) {
    TVxSourceStream source(MapPath(From), From);
    CopyToTarget(source, MapPath(To), To, FWorkPrefix, nullptr);
  };
  for (std::string* own : {&task->LogName, &task->ErrorName}) {
    if (own->empty() || !FileExists(*own)) continue;
    const std::string ext = ExtractFileExt(*own);
    try {
      if (worked) copyOut(*own, ChangeFileExt(task->GetFinalArchivePath(), ext));
      if (task->UsesDuplicate()) copyOut(*own, ChangeFileExt(task->BuildDuplicatePath(), ext));
      // Once out of the work folder, later lines must not bring it back.
      if (worked && DeleteFile(*own)) own->clear();
    } catch (const std::exception& E) {
      DoError(E.what());
    }
  }
}

void TVxThreadSave::RecordRun(bool UpdateRun) {
  TVxThreadActiveTask* task = FActiveTask.load();
  const bool ok = FRunOk && !FSaveFailed && !StopRequested();
  task->Status = ok ? "Ok" : "Stopped";
  try {
    WriteHistory(task->Name(), task->Status + ";" + FormatDatePicture("yyyy.mm.dd", task->StartDate) + ";" +
                                   FormatDatePicture("hh:pp", task->StartTime) + ";" +
                                   (UpdateRun ? "Update" : "Global") + ";" + task->GetFinalArchivePath());
  } catch (const std::exception& E) {
    DoError(E.what());
  }
}

void TVxThreadSave::RunDeferredPower() {
  if (FDeferredPower == seNone || StopRequested()) return;
  TVxThreadActiveTask* task = FActiveTask.load();
  TVxThreadSaveFuncs once(nullptr);
  TVxThreadSaveFunc* func = once.Add();
  func->SetFuncType(FDeferredPower);
  try {
    func->Execute();
  } catch (const std::exception& E) {
    const std::string text = ShutDownFailureText(FDeferredPower == seRestart ? sdtReboot : sdtShutDown, E.what());
    DoError(text);
    task->AfterActionErrors.push_back(text);
  }
}

std::unique_ptr<TLockFileHolder> TVxThreadSave::LockSet(const std::string& Name) {
  const std::string path = SetLockPath(Name);
  for (bool told = false;; told = true) {
    auto lock = std::make_unique<TLockFileHolder>(path, false, SharedFileMode);
    if (lock->Acquired()) return lock;
    // Without its lock the set could run twice at once: it does not run.
    if (lock->Error() != EWOULDBLOCK)
      throw EFOpenError("Cannot open the set's lock file \"" + FileNameForDisplay(path) + "\". " +
                        SysErrorMessage(lock->Error()));
    if (StopRequested()) return nullptr;
    if (!told) {
      DoLog("- Waiting for the set's other run -");
      DoWaitBackup();
    }
    Sleep(FPauses.Busy);
  }
}

void TVxThreadSave::RemoveSetLock(const std::string& Name) {
  std::string path;
  try {
    path = SetLockPath(Name);
  } catch (const Exception&) {
    return;  // no history beside a program whose folder is not mapped, and no lock
  }
  if (DiskFileIdentity(path).Kind == fkNone) return;
  // Only while no run holds it; the name goes while it is held here, so that
  // a start that comes meanwhile makes a lock file of its own.
  const TLockFileHolder lock(path, false, SharedFileMode);
  if (lock.Acquired()) DeleteFileOnDisk(path);
}

void TVxThreadSave::ReadHistory(const std::string& Section, TStrings* Lines) {
  // Nothing is made here: an empty history made beside a run that writes
  // its own could take that one's place.
  const std::string path = GetIniFileName();
  if (!FileExists(path)) return;
  TVxIniFile ini;
  ini.OpenFile(path, false);
  ini.ReadKeyValues(Section, "History", Lines);
}

void TVxThreadSave::WriteHistory(const std::string& Section, const std::string& Line) {
  // The lines are rewritten in a copy beside the history, which then takes
  // its place in one step: a failure leaves the old history whole. The
  // lock keeps other runs from writing between the copy and the rename.
  const std::string path = GetIniFileName();
  const std::string disk = MapPath(path);
  const TLockFileHolder lock(RunFilesLockPath(disk), true, SharedFileMode);
  if (!lock.Acquired()) throw EFCreateError("Cannot lock file \"" + path + "\". " + SysErrorMessage(lock.Error()));
  std::string workDisk;
  const int handle = CreateWorkFile(FolderOfDiskPath(disk), FWorkPrefix, workDisk);
  if (handle < 0) throw EFCreateError("Cannot create file \"" + path + "\". " + SysErrorMessage(GetLastOSError()));
  // Every user's runs write the history: it stays open to all of them.
  GiveFileMode(handle, disk, SharedFileMode);
  // The INI writer opens the copy by its name.
  FileClose(handle);
  const std::string work = JoinPath(ExtractFilePath(path), FileNameFromDisk(ExtractFileName(workDisk)));
  try {
    if (FileExists(path)) CopyFileTo(path, work, nullptr);
    TVxIniFile ini;
    ini.OpenFile(work, true);
    TStringList lines;
    ini.ReadKeyValues(Section, "History", &lines);
    lines.Add(Line);
    ini.WriteKeyValues(Section, "History", &lines);
    if (!ReplaceFile(work, path)) throw EFCreateError("Cannot replace " + path);
  } catch (...) {
    DeleteFile(work);
    throw;
  }
}

}  // namespace vx
