// The backup-set model: what a set saves (source entries minus exclusions),
// where to (output folder, archive name, work folder, duplicate folder), how
// (zip archive or plain copy), when (schedule entries) and what it does
// before and after (actions). The sets are kept in the settings XML through
// their published properties (arkiva/VxTreeData.h maps them); the worker
// runs a copy of a set, TVxThreadActiveTask, which also builds the run's
// paths.
//
// Threads: the user-interface thread owns the sets. While the worker runs it
// reads them, and writes only a set's RunNowFlag and the fired schedule
// entry's Timer; both are atomic, and the run-now flag is set after the
// set's other fields (release) and read before the set is copied (acquire).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Collection.h"
#include "rtl/EnumType.h"
#include "rtl/Set.h"
#include "rtl/Types.h"

namespace vx {

class TStrings;
class TVxThreadSave;
class TVxThreadSaveTask;

VX_ENUM(TVxSaveMode, tmCopy, tmZip);
VX_ENUM(TVxSaveTimerType, ttDay, ttWeek, ttMonth, ttYear, ttTime, ttOne);
VX_ENUM(TVxSaveMonth, smJanuary, smFebruary, smMarch, smApril, smMay, smJune, smJuly, smAugust, smSeptember,
        smOctober, smNovember, smDecember);
using TVxSaveMonths = Set<TVxSaveMonth>;
VX_ENUM(TVxSaveDow, sdMonday, sdTuesday, sdWednesday, sdThursday, sdFriday, sdSaturday, sdSunday);
using TVxSaveDows = Set<TVxSaveDow>;
VX_ENUM(TVxSaveDay, sd01, sd02, sd03, sd04, sd05, sd06, sd07, sd08, sd09, sd10, sd11, sd12, sd13, sd14, sd15, sd16,
        sd17, sd18, sd19, sd20, sd21, sd22, sd23, sd24, sd25, sd26, sd27, sd28, sd29, sd30, sd31);
using TVxSaveDayList = Set<TVxSaveDay>;
VX_ENUM(TVxSaveFunc, seNone, sePause, seExeRun, seExeRunWait, seExeClose, seServiceStart, seServiceStop,
        seServicePause, seRestart, seShutDown);

// A plain read-write property: Name() and SetName(Value) over FName.
#define ARKIVA_PROPERTY(Type, Name)            \
 public:                                       \
  Type Name() const { return F##Name; }        \
  void Set##Name(Type Value) { F##Name = Value; } \
                                               \
 private:                                      \
  Type F##Name

// The output definition of a set, and of each schedule entry: 24 published
// properties. Assigning one to another copies them all.
class TVxThreadDefineOutput : public TPersistent {
  VX_CLASS(TVxThreadDefineOutput, TPersistent)

 public:
  // Owner: the set or schedule entry that holds the definition.
  explicit TVxThreadDefineOutput(TPersistent* Owner = nullptr) : FOwner(Owner) {}
  TPersistent* GetOwner() override { return FOwner; }

  // Folder of the archive (of the copies in copy mode); empty: "c:\mentes".
  ARKIVA_PROPERTY(std::string, OutputFolder);
  // Suffixes of the folder: " yyyy.mm.dd", " hhpp", " <weekday 1..7, Sunday 1>", " <day of month>".
  ARKIVA_PROPERTY(bool, OutputFolderDate) = false;
  ARKIVA_PROPERTY(bool, OutputFolderTime) = false;
  ARKIVA_PROPERTY(bool, OutputFolderWeekDay) = false;
  ARKIVA_PROPERTY(bool, OutputFolderMonthDay) = false;
  // Keep a ".Log" and an ".Err" file beside the archive.
  ARKIVA_PROPERTY(bool, CreateLogFile) = false;
  ARKIVA_PROPERTY(bool, CreateErrorFile) = false;
  ARKIVA_PROPERTY(TVxSaveMode, PackMode) = tmZip;
  // The archive's base name; empty: the set's name (and the schedule entry's).
  ARKIVA_PROPERTY(std::string, FileName);
  ARKIVA_PROPERTY(bool, FileNameDate) = false;
  ARKIVA_PROPERTY(bool, FileNameTime) = false;
  ARKIVA_PROPERTY(bool, FileNameWeekDay) = false;
  ARKIVA_PROPERTY(bool, FileNameMonthDay) = false;
  // Work folder: in zip mode the archive is built there and copied out.
  ARKIVA_PROPERTY(std::string, Temp);
  // When not empty the finished archive is also copied there.
  ARKIVA_PROPERTY(std::string, DuplicateFolder);
  ARKIVA_PROPERTY(bool, DuplicateFolderDate) = false;
  ARKIVA_PROPERTY(bool, DuplicateFolderTime) = false;
  ARKIVA_PROPERTY(bool, DuplicateFolderWeekDay) = false;
  ARKIVA_PROPERTY(bool, DuplicateFolderMonthDay) = false;
  ARKIVA_PROPERTY(std::string, DuplicateFileName);
  ARKIVA_PROPERTY(bool, DuplicateFileNameDate) = false;
  ARKIVA_PROPERTY(bool, DuplicateFileNameTime) = false;
  ARKIVA_PROPERTY(bool, DuplicateFileNameWeekDay) = false;
  ARKIVA_PROPERTY(bool, DuplicateFileNameMonthDay) = false;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  TPersistent* FOwner;
};

// One source entry (a folder, a file, or a folder with a file mask) or one
// exclusion entry (also a bare file mask).
class TVxThreadSaveFile : public TCollectionItem {
  VX_CLASS(TVxThreadSaveFile, TCollectionItem)

 public:
  explicit TVxThreadSaveFile(TCollection* Collection) : TCollectionItem(Collection) {}

  ARKIVA_PROPERTY(std::string, Name);
  // Descend into sub-folders; include hidden files; include system files.
  ARKIVA_PROPERTY(bool, SubDir) = true;
  ARKIVA_PROPERTY(bool, Hidden) = true;
  ARKIVA_PROPERTY(bool, System) = true;

 protected:
  void AssignTo(TPersistent* Dest) override;
  std::string GetDisplayName() override;
};

// One schedule entry. A change of TimerType, Date, Time, Interval, Months,
// Dows or Days to another value recomputes Timer at once.
class TVxThreadSaveTimering : public TCollectionItem {
  VX_CLASS(TVxThreadSaveTimering, TCollectionItem)

 public:
  explicit TVxThreadSaveTimering(TCollection* Collection);
  ~TVxThreadSaveTimering() override;

  ARKIVA_PROPERTY(std::string, Name);

 public:
  TVxSaveTimerType TimerType() const { return FTimerType; }
  void SetTimerType(TVxSaveTimerType Value);
  // The day of a one-off run (ttOne).
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime Value);
  // The time of day of the run.
  TDateTime Time() const { return FTime; }
  void SetTime(TDateTime Value);
  // The next run, as ComputeNextRun left it; the published setter ignores values.
  TDateTime Timer() const { return FTimer.load(); }
  // Minutes between runs (ttTime).
  int Interval() const { return FInterval; }
  void SetInterval(int Value);
  TVxSaveMonths Months() const { return FMonths; }
  void SetMonths(TVxSaveMonths Value);
  TVxSaveDows Dows() const { return FDows; }
  void SetDows(TVxSaveDows Value);
  TVxSaveDayList Days() const { return FDays; }
  void SetDays(TVxSaveDayList Value);
  // A run fired by this entry uses the entry's own DefineOutput.
  ARKIVA_PROPERTY(bool, ExtendedSaving) = false;
  // A run fired by this entry saves only what changed since the last complete run.
  ARKIVA_PROPERTY(bool, UpdateSaving) = false;
  // Kept and copied only.
  ARKIVA_PROPERTY(bool, ExtendUpdateSaving) = false;

 public:
  TVxThreadDefineOutput* DefineOutput() const { return FDefineOutput.get(); }
  // Copies the definition into the entry's own.
  void SetDefineOutput(TVxThreadDefineOutput* Value);

  // Sets Timer from the clock (local time): the next run of the schedule, or
  // today plus 200 years when it has none.
  void ComputeNextRun();

 protected:
  void AssignTo(TPersistent* Dest) override;
  std::string GetDisplayName() override;

 private:
  TVxSaveTimerType FTimerType = ttDay;
  TDateTime FDate = 0;
  TDateTime FTime = 0;
  std::atomic<TDateTime> FTimer{0};
  int FInterval = 180;
  TVxSaveMonths FMonths;
  TVxSaveDows FDows;
  TVxSaveDayList FDays;
  std::unique_ptr<TVxThreadDefineOutput> FDefineOutput;
};

// One action. Its Name is its text form ("Pause;5", "Stop_Service;Spooler"),
// built from FuncType and the parameters and parsed back into them when set.
// Assigning one action to another goes through the text form.
class TVxThreadSaveFunc : public TCollectionItem {
  VX_CLASS(TVxThreadSaveFunc, TCollectionItem)

 public:
  explicit TVxThreadSaveFunc(TCollection* Collection) : TCollectionItem(Collection) {}

  std::string Name() const;
  void SetName(const std::string& Value);
  ARKIVA_PROPERTY(TVxSaveFunc, FuncType) = seNone;
  ARKIVA_PROPERTY(std::string, Param1);
  ARKIVA_PROPERTY(std::string, Param2);

 public:
  // Runs the action on the calling thread: waits, starts a program (and
  // waits for it), closes a program's window, starts, stops or pauses a local
  // service, restarts or shuts the machine down. The service and shutdown
  // actions raise their errors; a program that cannot be started and a
  // window that is not found are ignored.
  void Execute();

 protected:
  void AssignTo(TPersistent* Dest) override;
  std::string GetDisplayName() override;
};

#undef ARKIVA_PROPERTY

// Starts Program (its folder the working folder) with Parameters and waits
// for its end without limit; a program that cannot be started is ignored.
void RunAndWait(const std::string& Program, const std::string& Parameters);

class TVxThreadSaveFiles : public TOwnedCollection {
  VX_CLASS(TVxThreadSaveFiles, TOwnedCollection)

 public:
  explicit TVxThreadSaveFiles(TPersistent* AOwner) : TOwnedCollection(AOwner, TVxThreadSaveFile::StaticClass()) {}
  TVxThreadSaveFile* Items(int Index) const { return static_cast<TVxThreadSaveFile*>(TCollection::Items(Index)); }
  TVxThreadSaveFile* Add() { return static_cast<TVxThreadSaveFile*>(TCollection::Add()); }
};

class TVxThreadSaveTimerings : public TOwnedCollection {
  VX_CLASS(TVxThreadSaveTimerings, TOwnedCollection)

 public:
  explicit TVxThreadSaveTimerings(TPersistent* AOwner)
      : TOwnedCollection(AOwner, TVxThreadSaveTimering::StaticClass()) {}
  TVxThreadSaveTimering* Items(int Index) const {
    return static_cast<TVxThreadSaveTimering*>(TCollection::Items(Index));
  }
  TVxThreadSaveTimering* Add() { return static_cast<TVxThreadSaveTimering*>(TCollection::Add()); }
};

class TVxThreadSaveFuncs : public TOwnedCollection {
  VX_CLASS(TVxThreadSaveFuncs, TOwnedCollection)

 public:
  explicit TVxThreadSaveFuncs(TPersistent* AOwner) : TOwnedCollection(AOwner, TVxThreadSaveFunc::StaticClass()) {}
  TVxThreadSaveFunc* Items(int Index) const { return static_cast<TVxThreadSaveFunc*>(TCollection::Items(Index)); }
  TVxThreadSaveFunc* Add() { return static_cast<TVxThreadSaveFunc*>(TCollection::Add()); }
};

// One backup set. Assigning a set copies Name, Disable, RunNowFlag and the
// contents of its six owned objects.
class TVxThreadSaveTask : public TCollectionItem {
  VX_CLASS(TVxThreadSaveTask, TCollectionItem)

 public:
  explicit TVxThreadSaveTask(TCollection* Collection);
  ~TVxThreadSaveTask() override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  bool Disable() const { return FDisable; }
  void SetDisable(bool Value) { FDisable = Value; }
  // The owned objects; assigning copies their contents.
  TVxThreadDefineOutput* DefineOutput() const { return FDefineOutput.get(); }
  void SetDefineOutput(TVxThreadDefineOutput* Value);
  TVxThreadSaveFiles* AddFiles() const { return FAddFiles.get(); }
  void SetAddFiles(TVxThreadSaveFiles* Value);
  TVxThreadSaveFiles* ExtractFiles() const { return FExtractFiles.get(); }
  void SetExtractFiles(TVxThreadSaveFiles* Value);
  TVxThreadSaveTimerings* TimerList() const { return FTimerList.get(); }
  void SetTimerList(TVxThreadSaveTimerings* Value);
  TVxThreadSaveFuncs* BeginFuncList() const { return FBeginFuncList.get(); }
  void SetBeginFuncList(TVxThreadSaveFuncs* Value);
  TVxThreadSaveFuncs* EndFuncList() const { return FEndFuncList.get(); }
  void SetEndFuncList(TVxThreadSaveFuncs* Value);

  // Set by RunNow (release); the worker reads it (acquire) and clears it
  // when it takes the set.
  bool RunNowFlag() const { return FRunNowFlag.load(std::memory_order_acquire); }
  void SetRunNowFlag(bool Value) { FRunNowFlag.store(Value, std::memory_order_release); }

  // ComputeNextRun on every schedule entry.
  void RecomputeTimers();
  // The highest index of an entry whose Timer is not later than now; -1 when none.
  int FiredTimerIndex() const;
  // (FiredTimerIndex >= 0 or RunNowFlag) and not Disable.
  bool IsDue() const;
  // Marks the set to run at the worker's next poll, whatever its schedule says.
  void RunNow() { SetRunNowFlag(true); }

 protected:
  void AssignTo(TPersistent* Dest) override;
  std::string GetDisplayName() override;

 private:
  std::string FName;
  bool FDisable = false;
  std::atomic<bool> FRunNowFlag{false};
  std::unique_ptr<TVxThreadDefineOutput> FDefineOutput;
  std::unique_ptr<TVxThreadSaveFiles> FAddFiles;
  std::unique_ptr<TVxThreadSaveFiles> FExtractFiles;
  std::unique_ptr<TVxThreadSaveTimerings> FTimerList;
  std::unique_ptr<TVxThreadSaveFuncs> FBeginFuncList;
  std::unique_ptr<TVxThreadSaveFuncs> FEndFuncList;
};

class TVxThreadSaveTasks : public TOwnedCollection {
  VX_CLASS(TVxThreadSaveTasks, TOwnedCollection)

 public:
  explicit TVxThreadSaveTasks(TPersistent* AOwner) : TOwnedCollection(AOwner, TVxThreadSaveTask::StaticClass()) {}
  TVxThreadSaveTask* Items(int Index) const { return static_cast<TVxThreadSaveTask*>(TCollection::Items(Index)); }
  TVxThreadSaveTask* Add() { return static_cast<TVxThreadSaveTask*>(TCollection::Add()); }
  // The set of that name without regard to case, searching from the last
  // (the last of equal names wins); nullptr, or -1, when none.
  TVxThreadSaveTask* FindTask(const std::string& Name) const;
  int IndexOfTask(const std::string& Name) const;
  void RecomputeTimers();
};

// Where a file or the run stands: the name, the size (for the action lists
// the last index) and the position.
struct TVx_FileProgress {
  std::string Name;
  int64_t Max = 0;
  int64_t Position = 0;
};

// The copy of a set that the worker runs, with the run's state and the
// paths built from the effective output definition and the run's start.
class TVxThreadActiveTask : public TVxThreadSaveTask {
  VX_CLASS(TVxThreadActiveTask, TVxThreadSaveTask)

 public:
  explicit TVxThreadActiveTask(TCollection* Collection = nullptr) : TVxThreadSaveTask(Collection) {}

  std::string Folder;        // the folder part of ArchiveName
  std::string ArchiveName;   // the archive being written (the work path)
  TDateTime StartTime = 0;   // time of day at which the run began
  TDateTime StartDate = 0;   // its date
  int64_t DoneBefore = 0;    // Total.Position before the current file
  std::string LogName;       // the run's ".Log" and ".Err"; empty when not kept
  std::string ErrorName;
  int TimerIndex = -1;       // the schedule entry that fired; -1: started by hand
  TVx_FileProgress Current;  // the current action or file
  TVx_FileProgress Total;    // the target, the size of all files and the bytes done
  std::string Status;        // "Ok" or "Stopped" as the history records the run, once it is written
  // What each after-action that failed reported, as logged (the restart or
  // shutdown among them), in order; the run's outcome does not depend on them.
  std::vector<std::string> AfterActionErrors;

  // The fired entry's DefineOutput when it has ExtendedSaving, else the set's.
  TVxThreadDefineOutput* GetEffectiveOutput() const;
  // Folder (trimmed, "c:\mentes" when empty, one trailing "\" dropped unless
  // after ":") with its suffixes (date and time only WithDateTime), joined
  // with the base name, its suffixes and ".Zip".
  std::string BuildArchivePath(const std::string& FolderText, bool WithDateTime) const;
  std::string GetFinalArchivePath() const;
  // In zip mode with a work folder the archive in it, else the final one.
  std::string GetWorkArchivePath() const;
  // Empty without a duplicate folder.
  std::string BuildDuplicatePath() const;
  bool UsesTemp() const;
  bool UsesDuplicate() const;

 private:
  // The set's name, with the fired entry's name after a blank.
  std::string DefaultBaseName() const;
};

}  // namespace vx
