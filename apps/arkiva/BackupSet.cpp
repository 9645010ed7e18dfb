/*
 * Registers the published properties of the backup-set classes, copies sets and their parts
 * through AssignTo, finds sets by name, checks their schedules and builds a run's archive, work
 * and duplicate paths. The path builders all read the effective output definition, which
 * TimerIndex chooses. They take the date, time, weekday and day-of-month suffixes from the run's
 * StartDate and StartTime, so those are set before any path is asked for.
 */
#include "arkiva/BackupSet.h"

#include "core/PathUtil.h"
#include "core/Picture.h"
#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/NumConv.h"

namespace vx {

// --- Output definition -------------------------------------------------------

VX_CLASS_IMPL(TVxThreadDefineOutput) {
  using D = TVxThreadDefineOutput;
  // Each property is registered with its getter and setter. The Default values repeat the field
  // initialisers in BackupSet.h (false, tmZip), so a change to one is made to the other as well.
  P.Prop("OutputFolder", &D::OutputFolder, &D::SetOutputFolder);
  P.Prop("OutputFolderDate", &D::OutputFolderDate, &D::SetOutputFolderDate).Default(false);
  P.Prop("OutputFolderTime", &D::OutputFolderTime, &D::SetOutputFolderTime).Default(false);
  P.Prop("OutputFolderWeekDay", &D::OutputFolderWeekDay, &D::SetOutputFolderWeekDay).Default(false);
  P.Prop("OutputFolderMonthDay", &D::OutputFolderMonthDay, &D::SetOutputFolderMonthDay).Default(false);
  P.Prop("CreateLogFile", &D::CreateLogFile, &D::SetCreateLogFile).Default(false);
  P.Prop("CreateErrorFile", &D::CreateErrorFile, &D::SetCreateErrorFile).Default(false);
  P.Prop("PackMode", &D::PackMode, &D::SetPackMode).Default(tmZip);
  P.Prop("FileName", &D::FileName, &D::SetFileName);
  P.Prop("FileNameDate", &D::FileNameDate, &D::SetFileNameDate).Default(false);
  P.Prop("FileNameTime", &D::FileNameTime, &D::SetFileNameTime).Default(false);
  P.Prop("FileNameWeekDay", &D::FileNameWeekDay, &D::SetFileNameWeekDay).Default(false);
  P.Prop("FileNameMonthDay", &D::FileNameMonthDay, &D::SetFileNameMonthDay).Default(false);
  P.Prop("Temp", &D::Temp, &D::SetTemp);
  P.Prop("DuplicateFolder", &D::DuplicateFolder, &D::SetDuplicateFolder);
  P.Prop("DuplicateFolderDate", &D::DuplicateFolderDate, &D::SetDuplicateFolderDate).Default(false);
  P.Prop("DuplicateFolderTime", &D::DuplicateFolderTime, &D::SetDuplicateFolderTime).Default(false);
  P.Prop("DuplicateFolderWeekDay", &D::DuplicateFolderWeekDay, &D::SetDuplicateFolderWeekDay).Default(false);
  P.Prop("DuplicateFolderMonthDay", &D::DuplicateFolderMonthDay, &D::SetDuplicateFolderMonthDay).Default(false);
  P.Prop("DuplicateFileName", &D::DuplicateFileName, &D::SetDuplicateFileName);
  P.Prop("DuplicateFileNameDate", &D::DuplicateFileNameDate, &D::SetDuplicateFileNameDate).Default(false);
  P.Prop("DuplicateFileNameTime", &D::DuplicateFileNameTime, &D::SetDuplicateFileNameTime).Default(false);
  P.Prop("DuplicateFileNameWeekDay", &D::DuplicateFileNameWeekDay, &D::SetDuplicateFileNameWeekDay).Default(false);
  P.Prop("DuplicateFileNameMonthDay", &D::DuplicateFileNameMonthDay, &D::SetDuplicateFileNameMonthDay)
      .Default(false);
}

void TVxThreadDefineOutput::AssignTo(TPersistent* Dest) {
  auto* d = dynamic_cast<TVxThreadDefineOutput*>(Dest);
  // Only another output definition is copied field by field; any other destination is left to the
  // inherited AssignTo.
  if (!d) return inherited::AssignTo(Dest);
  // The owner is read before the copy and written back after it, so the destination stays attached
  // to its own set or schedule entry.
  TPersistent* owner = d->FOwner;
  // Every field but the owner: a plain member-wise copy of the 24 values.
  d->FOutputFolder = FOutputFolder;
  d->FOutputFolderDate = FOutputFolderDate;
  d->FOutputFolderTime = FOutputFolderTime;
  d->FOutputFolderWeekDay = FOutputFolderWeekDay;
  d->FOutputFolderMonthDay = FOutputFolderMonthDay;
  d->FCreateLogFile = FCreateLogFile;
  d->FCreateErrorFile = FCreateErrorFile;
  d->FPackMode = FPackMode;
  d->FFileName = FFileName;
  d->FFileNameDate = FFileNameDate;
  d->FFileNameTime = FFileNameTime;
  d->FFileNameWeekDay = FFileNameWeekDay;
  d->FFileNameMonthDay = FFileNameMonthDay;
  d->FTemp = FTemp;
  d->FDuplicateFolder = FDuplicateFolder;
  d->FDuplicateFolderDate = FDuplicateFolderDate;
  d->FDuplicateFolderTime = FDuplicateFolderTime;
  d->FDuplicateFolderWeekDay = FDuplicateFolderWeekDay;
  d->FDuplicateFolderMonthDay = FDuplicateFolderMonthDay;
  d->FDuplicateFileName = FDuplicateFileName;
  d->FDuplicateFileNameDate = FDuplicateFileNameDate;
  d->FDuplicateFileNameTime = FDuplicateFileNameTime;
  d->FDuplicateFileNameWeekDay = FDuplicateFileNameWeekDay;
  d->FDuplicateFileNameMonthDay = FDuplicateFileNameMonthDay;
  d->FOwner = owner;
}

// --- Source and exclusion entries ----------------------------------------------

VX_CLASS_IMPL(TVxThreadSaveFile) {
  using F = TVxThreadSaveFile;
  P.Prop("Name", &F::Name, &F::SetName);
  P.Prop("SubDir", &F::SubDir, &F::SetSubDir).Default(true);
  P.Prop("Hidden", &F::Hidden, &F::SetHidden).Default(true);
  P.Prop("System", &F::System, &F::SetSystem).Default(true);
}

void TVxThreadSaveFile::AssignTo(TPersistent* Dest) {
  auto* d = dynamic_cast<TVxThreadSaveFile*>(Dest);
  if (!d) return inherited::AssignTo(Dest);
  // The item keeps its own collection and its place in it; only the four properties are copied.
  d->FName = FName;
  d->FSubDir = FSubDir;
  d->FHidden = FHidden;
  d->FSystem = FSystem;
}

// An entry with no name shows what the inherited item shows.
std::string TVxThreadSaveFile::GetDisplayName() { return FName.empty() ? inherited::GetDisplayName() : FName; }

// --- Collections ---------------------------------------------------------------------

VX_CLASS_IMPL(TVxThreadSaveFiles) {}
VX_CLASS_IMPL(TVxThreadSaveTimerings) {}
VX_CLASS_IMPL(TVxThreadSaveFuncs) {}
VX_CLASS_IMPL(TVxThreadSaveTasks) {}

TVxThreadSaveTask* TVxThreadSaveTasks::FindTask(const std::string& Name) const {
  const int index = IndexOfTask(Name);
  // A negative index from IndexOfTask becomes nullptr rather than an item lookup.
  return index < 0 ? nullptr : Items(index);
}

int TVxThreadSaveTasks::IndexOfTask(const std::string& Name) const {
  // The search runs from the last item: of sets named "Daily" and "daily" at 0 and 3, index 3 is
  // returned.
  for (int i = Count() - 1; i >= 0; --i)
    if (AnsiSameText(Items(i)->Name(), Name)) return i;
  return -1;
}

void TVxThreadSaveTasks::RecomputeTimers() {
  for (int i = 0; i < Count(); ++i) Items(i)->RecomputeTimers();
}

// --- Sets ----------------------------------------------------------------------------

VX_CLASS_IMPL(TVxThreadSaveTask) {
  using T = TVxThreadSaveTask;
  P.Prop("Name", &T::Name, &T::SetName);
  P.Prop("Disable", &T::Disable, &T::SetDisable).Default(false);
  P.Prop("DefineOutput", &T::DefineOutput, &T::SetDefineOutput);
  P.Prop("AddFiles", &T::AddFiles, &T::SetAddFiles);
  P.Prop("ExtractFiles", &T::ExtractFiles, &T::SetExtractFiles);
  P.Prop("TimerList", &T::TimerList, &T::SetTimerList);
  P.Prop("BeginFuncList", &T::BeginFuncList, &T::SetBeginFuncList);
  P.Prop("EndFuncList", &T::EndFuncList, &T::SetEndFuncList);
}

// Each owned object is created with this set as its owner, so all six exist for the set's whole
// life and report the set as their owner.
TVxThreadSaveTask::TVxThreadSaveTask(TCollection* Collection)
    : TCollectionItem(Collection),
      FDefineOutput(std::make_unique<TVxThreadDefineOutput>(this)),
      FAddFiles(std::make_unique<TVxThreadSaveFiles>(this)),
      FExtractFiles(std::make_unique<TVxThreadSaveFiles>(this)),
      FTimerList(std::make_unique<TVxThreadSaveTimerings>(this)),
      FBeginFuncList(std::make_unique<TVxThreadSaveFuncs>(this)),
      FEndFuncList(std::make_unique<TVxThreadSaveFuncs>(this)) {}

TVxThreadSaveTask::~TVxThreadSaveTask() = default;

// The setters copy Value's contents into the owned object. The pointer that the getters return
// stays the same, and Value remains the caller's.
void TVxThreadSaveTask::SetDefineOutput(TVxThreadDefineOutput* Value) { FDefineOutput->Assign(Value); }
void TVxThreadSaveTask::SetAddFiles(TVxThreadSaveFiles* Value) { FAddFiles->Assign(Value); }
void TVxThreadSaveTask::SetExtractFiles(TVxThreadSaveFiles* Value) { FExtractFiles->Assign(Value); }
void TVxThreadSaveTask::SetTimerList(TVxThreadSaveTimerings* Value) { FTimerList->Assign(Value); }
void TVxThreadSaveTask::SetBeginFuncList(TVxThreadSaveFuncs* Value) { FBeginFuncList->Assign(Value); }
void TVxThreadSaveTask::SetEndFuncList(TVxThreadSaveFuncs* Value) { FEndFuncList->Assign(Value); }

void TVxThreadSaveTask::RecomputeTimers() {
  for (int i = 0; i < FTimerList->Count(); ++i) FTimerList->Items(i)->ComputeNextRun();
}

int TVxThreadSaveTask::FiredTimerIndex() const {
  // The clock is read once, so every entry is compared with the same instant.
  const TDateTime now = Now();
  // The scan runs from the last entry down: when entries 0 and 2 have both fired, 2 is returned.
  for (int i = FTimerList->Count() - 1; i >= 0; --i)
    if (FTimerList->Items(i)->Timer() <= now) return i;
  return -1;
}

// Disable outweighs both triggers. A disabled set whose run-now flag is set is not due, and the
// flag is left as it is.
bool TVxThreadSaveTask::IsDue() const { return (FiredTimerIndex() >= 0 || RunNowFlag()) && !FDisable; }

void TVxThreadSaveTask::AssignTo(TPersistent* Dest) {
  auto* d = dynamic_cast<TVxThreadSaveTask*>(Dest);
  if (!d) return inherited::AssignTo(Dest);
  d->FName = FName;
  d->FDisable = FDisable;
  // The flag goes through the setter, so it is stored with release order like any other write of
  // it.
  d->SetRunNowFlag(RunNowFlag());
  // The destination's owned objects are filled from this set's; none of them is replaced.
  d->FDefineOutput->Assign(FDefineOutput.get());
  d->FAddFiles->Assign(FAddFiles.get());
  d->FExtractFiles->Assign(FExtractFiles.get());
  d->FTimerList->Assign(FTimerList.get());
  d->FBeginFuncList->Assign(FBeginFuncList.get());
  d->FEndFuncList->Assign(FEndFuncList.get());
}

std::string TVxThreadSaveTask::GetDisplayName() { return FName.empty() ? inherited::GetDisplayName() : FName; }

// --- The running copy and its paths -------------------------------------------------

VX_CLASS_IMPL(TVxThreadActiveTask) {}

namespace {

// The four suffixes of a folder or a base name, each after one blank.
struct TSuffixes {
  bool Date, Time, WeekDay, MonthDay;
};

std::string WithSuffixes(std::string Text, const TSuffixes& S, TDateTime StartDate, TDateTime StartTime) {
  int year, month, day;
  DecodeDate(StartDate, year, month, day);
  // Suffixes are appended in a fixed order (date, time, weekday, day of month), each after one
  // blank. The date comes from StartDate and the time from StartTime. On a Monday that is the 5th
  // of its month, WeekDay and MonthDay turn "Mentes" into "Mentes 2 5".
  if (S.Date) Text.append(" ").append(FormatDatePicture("yyyy.mm.dd", StartDate));
  if (S.Time) Text.append(" ").append(FormatDatePicture("hhpp", StartTime));
  if (S.WeekDay) Text.append(" ").append(IntToStr(DayOfWeek(StartDate)));
  if (S.MonthDay) Text.append(" ").append(IntToStr(day));
  return Text;
}

// A folder text trimmed (Default when that leaves nothing), with one
// trailing separator ("\" or a Linux folder's "/") dropped unless it closes
// a drive or is the root.
std::string TidyFolder(const std::string& FolderText, const char* Default = "") {
  std::string folder = AllTrimStr(FolderText);
  if (folder.empty()) folder = Default;
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') && folder[folder.size() - 2] != ':')
    folder.pop_back();
  return folder;
}

}  // namespace

std::string TVxThreadActiveTask::DefaultBaseName() const {
  // A TimerIndex out of range, including -1 for a run started by hand, leaves only the set's name.
  // Set "Napi" fired by entry "Este" gives "Napi Este".
  if (TimerIndex < 0 || TimerIndex >= TimerList()->Count()) return Name();
  return Name() + " " + TimerList()->Items(TimerIndex)->Name();
}

TVxThreadDefineOutput* TVxThreadActiveTask::GetEffectiveOutput() const {
  // The index is checked against the list before use, so a manual or out-of-range TimerIndex falls
  // back to the set's own definition.
  if (TimerIndex >= 0 && TimerIndex < TimerList()->Count() && TimerList()->Items(TimerIndex)->ExtendedSaving())
    return TimerList()->Items(TimerIndex)->DefineOutput();
  return DefineOutput();
}

std::string TVxThreadActiveTask::BuildArchivePath(const std::string& FolderText, bool WithDateTime) const {
  const TVxThreadDefineOutput* d = GetEffectiveOutput();
  // The folder's date and time suffixes depend on WithDateTime, but its weekday and day-of-month
  // suffixes do not, and the base name always gets the suffixes it asks for. Take OutputFolder
  // "d:\ment\" with only OutputFolderWeekDay on a Monday, and an unnamed set "Napi" started by
  // hand. This gives JoinPath("d:\ment 2", "Napi.Zip").
  std::string folder = TidyFolder(FolderText, "c:\\mentes");
  folder = WithSuffixes(folder,
                        {WithDateTime && d->OutputFolderDate(), WithDateTime && d->OutputFolderTime(),
                         d->OutputFolderWeekDay(), d->OutputFolderMonthDay()},
                        StartDate, StartTime);
  std::string base = d->FileName().empty() ? DefaultBaseName() : d->FileName();
  base = WithSuffixes(base, {d->FileNameDate(), d->FileNameTime(), d->FileNameWeekDay(), d->FileNameMonthDay()},
                      StartDate, StartTime);
  return JoinPath(folder, base + ".Zip");
}

std::string TVxThreadActiveTask::GetFinalArchivePath() const {
  return BuildArchivePath(GetEffectiveOutput()->OutputFolder(), true);
}

std::string TVxThreadActiveTask::GetWorkArchivePath() const {
  const TVxThreadDefineOutput* d = GetEffectiveOutput();
  // Temp is tested untrimmed, so a Temp of blanks still counts, and TidyFolder then gives
  // "c:\mentes". In copy mode Temp is ignored here. The work path never has the folder's date and
  // time suffixes.
  if (!d->Temp().empty() && d->PackMode() == tmZip) return BuildArchivePath(d->Temp(), false);
  return GetFinalArchivePath();
}

std::string TVxThreadActiveTask::BuildDuplicatePath() const {
  const TVxThreadDefineOutput* d = GetEffectiveOutput();
  // The folder is tested untrimmed, as in GetWorkArchivePath; here an all-blank folder becomes
  // empty, with no default.
  if (d->DuplicateFolder().empty()) return {};
  // Unlike the archive folder, the duplicate folder always gets every suffix it asks for, date and
  // time included.
  std::string folder = WithSuffixes(TidyFolder(d->DuplicateFolder()),
                                    {d->DuplicateFolderDate(), d->DuplicateFolderTime(), d->DuplicateFolderWeekDay(),
                                     d->DuplicateFolderMonthDay()},
                                    StartDate, StartTime);
  std::string base = d->DuplicateFileName().empty() ? DefaultBaseName() : d->DuplicateFileName();
  base = WithSuffixes(base,
                      {d->DuplicateFileNameDate(), d->DuplicateFileNameTime(), d->DuplicateFileNameWeekDay(),
                       d->DuplicateFileNameMonthDay()},
                      StartDate, StartTime);
  return JoinPath(folder, base + ".Zip");
}

// Only Temp is looked at, not PackMode: in copy mode with a work folder, UsesTemp is true while
// GetWorkArchivePath gives the final path.
bool TVxThreadActiveTask::UsesTemp() const { return !GetEffectiveOutput()->Temp().empty(); }
bool TVxThreadActiveTask::UsesDuplicate() const { return !GetEffectiveOutput()->DuplicateFolder().empty(); }

}  // namespace vx
