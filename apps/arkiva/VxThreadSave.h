// TVxThreadSave: the backup engine. It holds the list of backup sets, loads
// and saves it as the settings XML, and runs the due sets one at a time on
// its worker thread: the set's before-actions, the collection of its files,
// the zip archive or the copies, the after-actions, the run's log and error
// files, and a line in the set's history. Every step is reported through
// events, raised on the worker thread; a handler that shows anything hands
// it to the user-interface thread (the events carry the running set, whose
// counters the handler copies at once).
//
// Files: the history is "<program>.Ini" beside the program (an INI file
// with one section per set and one "History" line per run, rewritten in
// one step); the program-wide log and error files are LogFilename and
// ErrorFilename; a run keeps its own ".Log" and ".Err" beside its archive
// when its output definition asks for them.
//
// Several runs at once, in one program or in several (two windows, a
// scheduled run beside one started by hand): the history, log and error
// files are changed only under the run files' lock, "<program>.Ini.lock"
// beside the history, a lock file held with flock; the history is read,
// given its line and written back inside it, and each log line is appended
// inside it, so that no run's line takes the place of another's. A set runs
// once at a time: its run holds the set's lock, "<program>-<SET NAME>.lock"
// beside the history, from before it reads the history until its line is
// written; a second start of the set waits for it (logging "- Waiting for
// the set's other run -" and raising OnWaitBackup once) and then runs, or
// ends "Stopped" when it is stopped while it waits. A start that cannot open
// the set's lock file does not run: it ends "Stopped" and says why. The lock
// files are open to every user of the folder, whatever the umask.
//
// Files a run saves are kept by their real paths on the disk (a name that
// code page 1250 cannot hold, or two names that differ only in letter case,
// still reach their own file); logs show them in code page 1250 with the
// characters it lacks written out (FileNameForDisplay). Everything a run
// writes (the archive, a copy, the duplicate, the history) goes to a work
// file first that takes the target's name only when complete, so that a
// failed or killed run leaves every earlier archive and copy whole; the next
// run of the set removes the work files that earlier runs left behind.
//
// A run writes only into the folders the user chose: an output, work or
// duplicate folder that the settings file names with letters code page 1250
// cannot hold (written out, "<U+0395>", or stored as "?" by a folder
// dialog) is refused, and the run ends "Stopped" before anything is written
// (TargetFolderRefusal).
//
// Outcomes: a run is recorded "Ok" only when it finished unstopped, this run
// wrote its archive (zip mode) or went through all its files (copy mode),
// and nothing it was asked to save was lost on the way: a source that names
// nothing, a folder that cannot be listed, a file that cannot be read or
// copied, a duplicate that cannot be written are errors, reported, and the
// run goes on but is recorded "Stopped". So is a zip run whose archive cannot
// be written (a full disk): it ends at once, and the archive stays as it was
// before. A stopped run removes only the archives it wrote itself. A restart
// or shutdown action is carried out after the history line is written, and
// not at all when the run was stopped; when it fails, it is logged as "A
// számítógép nem kapcsolható ki: " (or "… nem indítható újra: ") and the
// reason. Every after-action that fails is named to OnAfterBackup
// (AfterActionErrors of the running set), whatever the run's outcome.
//
// Threads: the user-interface thread owns the component, loads the sets,
// calls Resume, RunNow (on a set), Stop and Terminate. Stopping, the
// run-now flags and the terminated flag are the only values the two threads
// exchange while a run goes on, all atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arkiva/BackupFiles.h"
#include "arkiva/BackupSet.h"
#include "arkiva/VxCustomThread.h"
#include "rtl/Event.h"

namespace vx {

class TLockFileHolder;
class TStrings;
class TVxThreadProcess;
class TVxZip;

using TVxSaveComment = Event<void(TObject* Sender, const std::string& Comment)>;
using TVxSaveEvent = Event<void(TObject* Sender, TVxThreadActiveTask* Task)>;
using TVxSaveFuncEvent = Event<void(TObject* Sender, TVxThreadActiveTask* Task, TVxThreadSaveFunc* Func)>;

// The deliberate pauses of a run, in milliseconds: they keep the machine
// usable while a backup runs. Tests shorten them; the program never does.
struct TVxSavePauses {
  unsigned Poll = 3000;      // between polls while no set is due
  unsigned Folder = 200;     // before each folder scanned
  unsigned File = 100;       // around each file saved
  unsigned Progress = 100;   // in each compression or copy progress report
  unsigned Busy = 250;       // between tries of a set that runs elsewhere
};

class TVxThreadSave : public TVxCustomThread {
  VX_CLASS(TVxThreadSave, TVxCustomThread)

 public:
  explicit TVxThreadSave(TComponent* AOwner);
  // Ends the thread and waits for it before the sets go.
  ~TVxThreadSave() override;

  // --- Published properties
  TVxThreadSaveTasks* Saving() const { return FSaving.get(); }
  // Copies the list.
  void SetSaving(TVxThreadSaveTasks* Value);
  // The program-wide log and error files; empty for none.
  const std::string& LogFilename() const { return FLogFilename; }
  void SetLogFilename(const std::string& Value) { FLogFilename = Value; }
  const std::string& ErrorFilename() const { return FErrorFilename; }
  void SetErrorFilename(const std::string& Value) { FErrorFilename = Value; }

  TVxSaveComment OnLogEvent, OnErrorEvent;
  TVxSaveEvent OnActionAddFile, OnActionCopy, OnActionDuplicate, OnActionSaving /* never raised */, OnAfterAddFile,
      OnAfterBeginFunc, OnAfterCopy, OnAfterDuplicate, OnAfterEndFunc, OnAfterSave, OnAfterBackup, OnBeforeAddFile,
      OnBeforeBeginFunc, OnBeforeCopy, OnBeforeDuplicate, OnBeforeEndFunc, OnBeforeSave, OnBeforeBackup;
  // Raised once when a run's start waits for another run of the same set
  // (in this program or another); OnBeforeBackup follows when it may go on.
  TVxSaveEvent OnWaitBackup;
  TVxSaveFuncEvent OnActionBeginFunc, OnActionEndFunc;

  // --- State
  // The running copy of a set; nullptr between runs.
  TVxThreadActiveTask* ActiveTask() const { return FActiveTask.load(); }
  bool Stopping() const { return FStopping.load(); }
  // 0 idle, 1 before-actions, 2 saving, 3 after-actions, 4 copying the
  // archive out of the work folder, 5 writing the duplicate.
  int Phase() const { return FPhase.load(); }
  const TVxSavePauses& Pauses() const { return FPauses; }
  // Set before Resume.
  void SetPauses(const TVxSavePauses& Value) { FPauses = Value; }

  // --- Operations
  // Reads the settings XML; when its document element is "Saving" the sets
  // are replaced by its children. Every schedule is recomputed. Raises what
  // reading the file raises (EFOpenError, EXMLDocError).
  void LoadFromFile(const std::string& Path);
  // Writes the sets as the settings XML, replacing the file in one step, as
  // the sets file is written (WriteSetsFile: open to every user of the
  // folder; EVxSetError says why it cannot be written).
  void SaveToFile(const std::string& Path);
  // Stops the current run at its next check and recomputes every schedule;
  // the thread goes on polling. Safe from any thread.
  void Stop();
  // The history file: the program's path with the extension ".Ini".
  static std::string GetIniFileName();
  // Removes the lock file of a set that is gone from the sets file (deleted,
  // or renamed), unless a run of that name holds it now.
  static void RemoveSetLock(const std::string& Name);

  // --- Dispatchers (on the worker thread)
  // A log line to LogFilename, to the run's ".Log" and to OnLogEvent.
  virtual void DoLog(const std::string& Text);
  // An error line to ErrorFilename, to the run's ".Err" and to
  // OnErrorEvent, then DoLog.
  virtual void DoError(const std::string& Text);
  virtual void DoActionAddFile();
  virtual void DoActionBeginFunc(TVxThreadSaveFunc* Func);
  virtual void DoActionCopy();
  virtual void DoActionDuplicate();
  virtual void DoActionEndFunc(TVxThreadSaveFunc* Func);
  virtual void DoAfterAddFile();
  virtual void DoAfterBeginFunc();
  virtual void DoAfterCopy();
  virtual void DoAfterDuplicate();
  virtual void DoAfterEndFunc();
  virtual void DoAfterSave();
  // Takes the running set from ActiveTask, raises OnAfterBackup with it and frees it.
  virtual void DoAfterBackup();
  virtual void DoBeforeAddFile();
  virtual void DoBeforeBeginFunc();
  virtual void DoBeforeCopy();
  virtual void DoBeforeDuplicate();
  virtual void DoBeforeEndFunc();
  virtual void DoBeforeSave();
  virtual void DoBeforeBackup();
  virtual void DoWaitBackup();

  // Whether the current run is to end at its next check (stopped or terminated).
  bool StopRequested() const { return FStopping.load() || Terminated(); }

  // Appends "yyyy.mm.dd hh:pp:ss <Text>" and CR LF to File, creating it when
  // missing (open to every user of the folder, whatever the umask); a line
  // that cannot be written is dropped. Nothing for an empty name.
  static void WriteLogLine(const std::string& File, const std::string& Text);

 protected:
  void Execute() override;

 private:
  // One run of a set (steps 2 to 13 of a pass), in the steps below.
  void RunTask(TVxThreadSaveTask* Task);
  // The running set's start date and time := now.
  void StampStart();
  // The run's start: its times, paths and own log files, its folder, and
  // what killed runs of the set left; raises when a folder to write into
  // is refused.
  void PrepareRun();
  // The saving: the files collected, the update decision from the set's
  // History lines (oldest first), the zip archive or the copies.
  void SaveFiles(const TStrings& History, bool& UpdateRun);
  // The run's ".Log" and ".Err" beside the final archive and the duplicate.
  void CopyRunFilesOut();
  // The run's outcome, and its line in the history.
  void RecordRun(bool UpdateRun);
  // The restart or shutdown that the after-actions reached, once the run is
  // recorded, unless it was stopped.
  void RunDeferredPower();
  // The set's actions, from Position to the end unless stopped; a failing
  // action is reported and the next one follows.
  void RunActions(TVxThreadSaveFuncs* List, bool Before);
  // Current := the file's name, position 0 and its size.
  void SetCurrentFile(const std::string& Name, int64_t Size);
  // Reports an error that loses something the run was to save: the run
  // goes on, but is not recorded "Ok".
  void SaveError(const std::string& Text);
  // Removes the work files that killed runs of the running set left in the
  // folders this run writes to, and logs each one.
  void RemoveLeftovers();
  // The files of the running set's source entries minus its exclusions;
  // their total size.
  int64_t CollectFiles(std::vector<TVxBackupFile>& FileList);
  struct TScan;
  int64_t ScanFiles(TScan& Scan, const TVxThreadSaveFile* Entry, std::vector<TVxBackupFile>& FileList);
  int64_t ScanFolder(TScan& Scan, const TVxThreadSaveFile* Entry, const std::string& Mask,
                     const TVxBackupFile& Folder, std::vector<TVxBackupFile>& FileList);
  void ZipFiles(const std::vector<TVxBackupFile>& FileList, bool& UpdateRun, const std::string& LastArchive);
  // ZipFiles' steps. The last complete run's archive that an update run
  // compares with; nullptr, with UpdateRun cleared, when there is none to
  // compare with.
  std::unique_ptr<TVxZip> OpenReference(bool& UpdateRun, const std::string& LastArchive);
  // The run's archive: an update run's existing one opened, else a new one.
  void OpenArchive(TVxZip& Zip, bool UpdateRun, const std::string& LastArchive);
  // Every file added that is new or changed against Reference (all of them
  // without one), until a stop; raises what ends the archive (a full disk).
  void AddToArchive(TVxZip& Zip, const std::vector<TVxBackupFile>& FileList, const TVxZip* Reference);
  // The archive closed (or, when stopped, left as it was), copied out of the
  // work folder and to the duplicate folder.
  void FinishArchive(TVxZip& Zip);
  void CopyFiles(const std::vector<TVxBackupFile>& FileList, bool& UpdateRun, const std::string& LastArchive);
  // The archive's OnCompressFile: progress, and "Stopped In compression" when stopped.
  void ZipProgress(int64_t Current, int64_t Total);
  // Copies the finished archive (ArchiveName) to Target, logged with
  // LogText, in Phase (4 the copy out of the work folder, 5 the duplicate)
  // with Progress's callbacks Before and Action, then After. A failure is a
  // SaveError; the answer says whether Target was written.
  using TDispatcher = void (TVxThreadSave::*)();
  bool CopyArchiveOut(const std::string& Target, const std::string& LogText, int Phase, TVxThreadProcess& Progress,
                      TDispatcher Before, TDispatcher Action, TDispatcher After);
  void RaiseTaskEvent(const TVxSaveEvent& Event);
  // The set's "History" lines, oldest first.
  static void ReadHistory(const std::string& Section, TStrings* Lines);
  // Adds Line to the set's "History" lines, as the file holds them now, and
  // writes the file back in one step, keeping its permissions (a new
  // history is open to every user of the folder, whatever the umask).
  void WriteHistory(const std::string& Section, const std::string& Line);
  // Takes the set's lock, waiting while another run holds it; nullptr when
  // the run was stopped meanwhile. Raises EFOpenError when the lock file
  // cannot be made or opened: the run does not run.
  std::unique_ptr<TLockFileHolder> LockSet(const std::string& Name);

  std::unique_ptr<TVxThreadSaveTasks> FSaving;
  std::string FLogFilename;
  std::string FErrorFilename;
  TVxSavePauses FPauses;
  std::atomic<TVxThreadActiveTask*> FActiveTask{nullptr};
  std::atomic<bool> FStopping{false};
  std::atomic<int> FPhase{0};

  // What the current run has done, for its outcome and for a stop.
  std::string FWorkPrefix;       // the prefix of the run's work files
  bool FWroteFinal = false;      // this run put the archive at its final path
  bool FWroteDuplicate = false;  // and the duplicate at its path
  bool FRunOk = false;           // the saving finished with its archive or its copies
  bool FSaveFailed = false;      // something that was to be saved was lost (SaveError)
  TVxSaveFunc FDeferredPower = seNone;  // a restart or shutdown reached by the actions
};

}  // namespace vx
