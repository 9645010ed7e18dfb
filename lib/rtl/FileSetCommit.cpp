// The writers' turns and the commit of a set of files (DiskFileSets.h):
// what a save meets of other sets in its folders before it puts anything
// in place, and the steps that put it in place.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileSetSteps.h"
#include "rtl/OSErrors.h"
#include "rtl/SingleInstance.h"

namespace vx {

using namespace filesets;

namespace {

std::string AbsoluteDiskPath(const std::string& DiskPath) {
  if (DiskPath.starts_with('/')) return DiskPath;
  char Here[4096];
  return ::getcwd(Here, sizeof Here) ? JoinDiskPath(Here, DiskPath) : DiskPath;
}

// --- Writers of the same names ------------------------------------------------------------

// A save as the others meet it: its files' names and folders, its mark
// (empty: a single file, which has no record and takes no turn), and when
// it began.
struct TSave {
  std::vector<std::string> Targets, Folders;
  std::string Mark;
  struct timespec Began {};
  TArrival Arrival() const { return {Began, Mark}; }
};

// Another writer's set that a save waits behind: its record, and when its
// save began.
struct TOtherSet {
  std::string Record;
  TArrival Arrival;
};

// Where a save's meeting of the other sets stands: how long it may wait,
// whether it is the first look (which tidies too), the earliest set it
// waits behind, and the names in the folder of the record it meets.
struct TMeeting {
  std::chrono::steady_clock::time_point Deadline;
  bool First = true;
  std::optional<TOtherSet> Behind;
  const std::vector<std::string>* FolderNames = nullptr;
  TWritersSeen Writers;          // what was learnt of writers (WriterEnded), on this look
  std::set<std::string> Met;     // the records met on this look
  TFolders Folders;              // the folders' facts, for putting sets back
};

// How a meeting with one set went.
enum class TMet {
  Passed,   // nothing of it stands in the save's way (or the save waits behind it: TMeeting::Behind)
  Changed,  // put back, or its claim on the save's names ended: the folder changed
  Again,    // waited for it, or it changed under the look: look at the folders anew
  Busy,     // its writer held the names past the wait's bound
};

// The names of a set that the save writes too.
std::vector<std::string> NamesInCommon(const TSetRecord& Record, const TSave& Save) {
  std::vector<std::string> Names;
  for (const TFileSetEntry& F : Record.Files)
    if (std::find(Save.Targets.begin(), Save.Targets.end(), F.Target) != Save.Targets.end() &&
        std::find(Names.begin(), Names.end(), F.Target) == Names.end())
      Names.push_back(F.Target);
  return Names;
}

std::chrono::milliseconds Left(std::chrono::steady_clock::time_point Deadline) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()),
                  std::chrono::milliseconds::zero());
}

// Meets the set whose record is at RecordPath (its writer's mark: Mark),
// by the rules of DiskFileSets.h: a set of a writer that has ended is put
// back (or left and told, where it cannot be: the tidying's part, on the
// first look only); a set that names none of the save's files is passed
// by. Of the others: one held at work is waited for, behind it where it
// began earlier, else until it is no longer at work (it takes its turn
// behind this save); one waiting for its turn is waited behind where it
// began earlier; one that no one holds, put back where its writer has
// ended and it can be, else its claim on the save's names ends, and its
// earlier files of those names stay beside them, told. A record that
// cannot be read can name the save's files: a note beside it takes them.
// Regular: the folder says the record's name holds a regular file.
TMet Meet(const std::string& RecordPath, const std::string& Mark, bool Regular, const TSave& Save, TMeeting& M) {
  const TWriter Writer = WriterOfMark(Mark);
  const bool Dead = Writer && WriterEnded(Writer, Mark, &M.Writers), Tidies = Dead && M.First;
  TOpenRecord Open;
  if (!OpenRecord(RecordPath, Open, Regular)) {
    const int Error = errno;
    if (Tidies) Leave(RecordPath, Error == EFBIG ? TSetLeft::Damaged : TSetLeft::Failed, Error, {});
    if (Error != EFBIG && !WriteTakenNote(RecordPath, Save.Targets))
      Log("Cannot end the claim on " + Save.Targets.front() + " of the set of files cut short " + RecordPath + ": " +
          SysErrorMessage(errno));
    return TMet::Passed;
  }
  if (Open.Handle < 0) return TMet::Passed;
  TSetRecord Record;
  if (!ParseRecord(Open.Text, Mark, Record)) {
    // Never acted on: a record another version can read is that version's.
    if (Tidies)
      Leave(RecordPath, WhyUnread(Open.Text) == TUnreadRecord::OtherForm ? TSetLeft::OtherForm : TSetLeft::Damaged, 0,
            FilesLeft(FilesNamed(Open.Text)));
    return TMet::Passed;
  }
  const std::vector<std::string> Names = NamesInCommon(Record, Save);
  if (Names.empty() && !Tidies) return TMet::Passed;
  const TArrival Arrival{Open.St.st_mtim, Mark};
  const bool Earlier = !Save.Mark.empty() && Arrival < Save.Arrival();
  auto WaitBehind = [&] {
    if (!M.Behind || Arrival < M.Behind->Arrival) M.Behind = TOtherSet{RecordPath, Arrival};
    return TMet::Passed;
  };
  switch (TakeRecord(RecordPath, Open)) {
    case THold::Gone: return TMet::Again;
    case THold::Waiting: return Names.empty() || !Earlier ? TMet::Passed : WaitBehind();
    case THold::AtWork:
      if (Names.empty()) {
        // Another process puts it back, or holds it: the tidying waits for
        // it a while, once.
        RestoreRecord(RecordPath, Mark, M.FolderNames);
        return TMet::Changed;
      }
      if (Earlier) return WaitBehind();
      {
        const TWaitTold Waiting;
        if (LockWithin(Open.Handle, Left(M.Deadline), LOCK_SH) == EWOULDBLOCK) return TMet::Busy;
      }
      return TMet::Again;
    case THold::Taken: break;
  }
  THeldRecord Held;
  if (Dead) {
    TakeNotedNames(RecordPath, Open, Record, Held, M.FolderNames);
    const TTell Tell = Names.empty() ? TTell::All : TTell::Nothing;
    if (PutBackRecord(RecordPath, Record, Open.St.st_uid, Tell, &M.Folders) == TPutBack::Done || Names.empty())
      return TMet::Changed;
  }
  if (Record.Waiting) return TMet::Passed;  // another machine's writer that waited: nothing of it in place
  // This save finishes on those names: the set's claim on them ends.
  if (!TakeNames(RecordPath, Open, Record, Names, Held) && !WriteTakenNote(RecordPath, Names)) {
    Leave(RecordPath, TSetLeft::Failed, errno, FilesLeft(Record));
    return TMet::Passed;
  }
  if (Dead) PutBackRecord(RecordPath, Record, Open.St.st_uid, TTell::All, &M.Folders);
  else if (const std::vector<TSetLeftFile> Taken = TakenBeside(Record); !Taken.empty())
    Leave(RecordPath, TSetLeft::Taken, 0, Taken);
  return TMet::Changed;
}

// Whether a name in a folder is a record or a reference of another
// writer (of whichever machine) than the save's: its mark.
std::optional<std::string> OthersMark(const std::string& Name, std::string_view Prefix, const TSave& Save) {
  if (!Name.starts_with(Prefix)) return std::nullopt;
  std::string Mark = Name.substr(Prefix.size());
  if (Mark == Save.Mark || !IsWritersMark(Mark)) return std::nullopt;
  return Mark;
}

enum class TAwait { Go, Wait, Busy };

// What a save does before it puts anything in place (a set: once its own
// record stands): meets every other set in its folders that a record or
// reference there tells of (Meet), and on its first look tidies the
// folders after writers that have ended (TidyFolder, and the temporaries
// of the save's own files: RemoveDeadTemporaries). Go: nothing stands
// in its way any more; Wait: it is to wait behind Other (a set only);
// Busy: another writer held its names past Deadline.
TAwait MeetOtherSets(const TSave& Save, std::chrono::steady_clock::time_point Deadline, TOtherSet& Other) {
  TMeeting M;
  M.Deadline = Deadline;
  for (;; M.First = false) {
    // Sets that keep changing under the look are waited for as long as a
    // writer is.
    if (!M.First && std::chrono::steady_clock::now() > Deadline) return TAwait::Busy;
    bool Again = false;
    M.Writers = {};
    M.Met.clear();
    for (const std::string& Folder : Save.Folders) {
      std::vector<std::string> Names;
      std::vector<bool> Regular;
      if (!ListFolder(Folder, Names, &Regular)) continue;
      M.FolderNames = &Names;
      bool Changed = false;
      for (std::size_t i = 0; i < Names.size(); ++i) {
        const std::string& Name = Names[i];
        std::optional<std::string> Mark = OthersMark(Name, SetRecordMark, Save);
        std::string Record = JoinDiskPath(Folder, Name);
        if (!Mark) {
          // A reference of a set whose record lies in another folder than
          // the save's (the tidying follows those of writers that ended).
          Mark = OthersMark(Name, SetReferenceMark, Save);
          TOpenRecord Open;
          TSetReference Reference;
          if (!Mark || !OpenRecord(Record, Open) || Open.Handle < 0 || !ParseReference(Open.Text, *Mark, Reference) ||
              std::find(Save.Folders.begin(), Save.Folders.end(), FolderOfDiskPath(Reference.Record)) !=
                  Save.Folders.end())
            continue;
          Record = Reference.Record;
          M.FolderNames = nullptr;
        }
        // One reached through references in two of the save's folders.
        if (!M.Met.insert(Record).second) {
          M.FolderNames = &Names;
          continue;
        }
        const TMet Met = Meet(Record, *Mark, M.FolderNames && Regular[i], Save, M);
        M.FolderNames = &Names;
        if (Met == TMet::Busy) return TAwait::Busy;
        Again = Again || Met == TMet::Again;
        Changed = Changed || Met == TMet::Changed;
      }
      if (!M.First) continue;
      TidyFolder(Folder, Names, false, Changed, &M.Met);
      for (const std::string& Target : Save.Targets)
        if (FolderOfDiskPath(Target) == Folder) RemoveDeadTemporaries(Target, Names);
    }
    if (M.Behind) {
      Other = *M.Behind;
      return TAwait::Wait;
    }
    if (!Again) return TAwait::Go;
  }
}

// --- Putting a set in place ---------------------------------------------------------------

// Where a set's record and its references go: the record beside the first
// file, a reference beside the first file of each other folder, and one in
// the user's list where that can be made; and what the set's look at each
// file's name saw there (Seen; nothing: nothing stood there, or the name
// is taken by an earlier file of the set).
struct TPlaces {
  explicit TPlaces(std::map<std::string, TFolderFacts>* Known) : Folders(Known) {}

  std::string Record;
  std::vector<std::pair<std::string, std::size_t>> Beside;  // a reference, and the first file of its folder
  std::string List, Listed;                                 // the user's list, and the reference there
  std::vector<std::string> References;                      // Beside's, then Listed
  std::vector<TSetFolder> SetFolders;                       // the set's, the record's first
  uid_t Owner = ::geteuid();                                // the record's, as the file system tells
  std::vector<TSeen> Seen;
  std::vector<bool> Looked;                                 // whether the set has looked at the name
  THeldRecord Held;                                         // the record's lock, once it stands
  TFolders Folders;                                         // each folder's facts, asked once
  struct timespec Began {};                                 // when the save began

  // The longest name derived from a file's name in Folder may have.
  std::size_t Limit(const std::string& Folder) { return DerivedNameLimit(Folders.Of(Folder).NameMax); }
};

// Whether a name fits the name limit of the folder of Path.
bool Fits(const std::string& Path, std::size_t Limit) { return NameOfDiskPath(Path).size() <= Limit; }

// Tells what stands at a file's name (the writer: as the file system of
// the name tells), and gives it the name under which that is kept (free
// now; only this process makes names of its marks). A name that an
// earlier file of the set takes keeps that file, as its temporary is now,
// until the set looks at it there (Looked).
void LookBeforeKeeping(std::vector<TFileSetEntry>& Files, std::size_t i, TPlaces& Places) {
  TFileSetEntry& F = Files[i];
  struct stat St;
  TSeen& Seen = Places.Seen[i];
  if (!Places.Looked[i]) {
    std::size_t Before = i;
    while (Files[Before - 1].Target != F.Target) --Before;
    const TFileSetEntry& Taken = Files[Before - 1];
    F.Earlier = TKeptFileIdentity{'-', {}, Taken.New.Size, Taken.New.Checksum};
  } else if (!LookAtName(F.Target, Places.Folders.FineTimesAt(F.Target), Seen) || !Seen ||
             S_ISDIR(Seen.St->st_mode)) {
    // A file cannot take a folder's name: nothing is kept there.
    F.Earlier.reset();
  } else {
    const uid_t Writer = ::lstat(F.Temporary.c_str(), &St) == 0 ? St.st_uid : ::geteuid();
    const struct stat& At = *Seen.St;
    F.Earlier = TKeptFileIdentity{KindOf(At.st_mode), At.st_uid == Writer ? std::nullopt : std::optional(At.st_uid),
                                  static_cast<unsigned long long>(At.st_size), {}};
    // No checksum where the writer cannot read it (another user's file).
    if (ReadSeen(F.Target, Seen)) F.Earlier->Checksum = Seen.Checksum;
  }
  const std::size_t Limit = Places.Limit(FolderOfDiskPath(F.Target));
  do F.Kept = KeptPath(F.Target, NewWriterMark(), F.Earlier, Limit);
  while (::lstat(F.Kept.c_str(), &St) == 0);
}

// Looks at what stood at each file's name before, and finds the places of
// the set Mark's record. False, with ENAMETOOLONG and Failed the file, when
// a name the set needs does not fit its folder: nothing is written then.
bool PlanSet(std::vector<TFileSetEntry>& Files, const std::string& Mark, TPlaces& Places, std::size_t& Failed) {
  Places.Beside.clear();
  Places.Listed.clear();
  Places.References.clear();
  Places.SetFolders.clear();
  Places.Seen.assign(Files.size(), TSeen());
  Places.Looked.assign(Files.size(), true);
  for (std::size_t i = 0; i < Files.size(); ++i) {
    for (std::size_t Before = 0; Before < i; ++Before)
      if (Files[Before].Target == Files[i].Target) Places.Looked[i] = false;
    LookBeforeKeeping(Files, i, Places);
  }
  Places.Record = JoinDiskPath(FolderOfDiskPath(Files[0].Target), std::string(SetRecordMark) + Mark);
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const std::string Folder = FolderOfDiskPath(Files[i].Target);
    auto Known = [&](const TSetFolder& F) { return F.Path == Folder; };
    if (std::any_of(Places.SetFolders.begin(), Places.SetFolders.end(), Known)) continue;
    Places.SetFolders.push_back({Folder, MountFolderOf(Folder)});
    if (i == 0) continue;
    Places.Beside.emplace_back(JoinDiskPath(Folder, std::string(SetReferenceMark) + Mark), i);
    Places.References.push_back(Places.Beside.back().first);
  }
  // A record or reference is written under a temporary of its own name.
  const std::size_t Longest = SetReferenceMark.size() + Mark.size() + TemporaryMark.size() + Mark.size();
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const std::size_t Limit = Places.Limit(FolderOfDiskPath(Files[i].Target));
    if (!Fits(Files[i].Kept, Limit) || Longest > Limit) {
      Failed = i;
      errno = ENAMETOOLONG;
      return false;
    }
  }
  Places.List = FileSetListFolder();
  if (MakePrivateDiskFolder(Places.List) && Longest <= Places.Limit(Places.List)) {
    Places.Listed = JoinDiskPath(Places.List, std::string(SetReferenceMark) + Mark);
    Places.References.push_back(Places.Listed);
  }
  return true;
}

// The set's record, as it goes in place.
TSetRecord RecordOf(const std::vector<TFileSetEntry>& Files, const TPlaces& Places) {
  TSetRecord Record;
  Record.Files = Files;
  Record.Folders = Places.SetFolders;
  Record.References = Places.References;
  return Record;
}

// Writes the set's record anew, flushed with its folder, locked as Kind
// says (LOCK_EX: it goes in place; LOCK_SH: it waits for its turn).
bool WriteSetsRecord(const std::vector<TFileSetEntry>& Files, TPlaces& Places, int Kind) {
  TSetRecord Record = RecordOf(Files, Places);
  Record.Waiting = Kind == LOCK_SH;
  return WriteDurably(Places.Record, RecordText(Record), {&Places.Owner, &Places.Held, Kind, Places.Began}) &&
         SyncFolder(FolderOfDiskPath(Places.Record));
}

// Puts the record and its references on the disk, flushed with their
// folders; a reference that cannot go into the user's list is left out.
// False, with the reason in errno and Failed the first file of the folder
// where it failed, when one cannot be.
bool WriteRecord(const std::vector<TFileSetEntry>& Files, TPlaces& Places, std::size_t& Failed) {
  Failed = 0;
  Step();
  // From here on the save knows its beginning as the others read it.
  if (!WriteDurably(Places.Record, RecordText(RecordOf(Files, Places)),
                    {&Places.Owner, &Places.Held, LOCK_EX, Places.Began, &Places.Began}))
    return false;
  const std::string Pointer = ReferenceText(TSetReference{Places.Record, Places.SetFolders});
  for (const auto& [Reference, First] : Places.Beside) {
    Step();
    Failed = First;
    if (!WriteDurably(Reference, Pointer)) return false;
  }
  if (!Places.Listed.empty()) {
    Step();
    if (!WriteDurably(Places.Listed, Pointer) || !SyncFolder(Places.List)) RemoveName(Places.Listed);
  }
  std::vector<std::string> Written{Places.Record};
  for (const auto& [Reference, First] : Places.Beside) Written.push_back(Reference);
  std::size_t Unsynced = 0;
  if (SyncFolders(Written, &Unsynced)) return true;
  Failed = Unsynced == 0 ? 0 : Places.Beside[Unsynced - 1].second;
  return false;
}

// Takes the set's record and references away, before anything of it is in
// place: a save that is not to be made.
void Withdraw(TPlaces& Places) {
  for (const std::string& Reference : Places.References) {
    Step();
    RemoveName(Reference);
  }
  Step();
  RemoveName(Places.Record);
  Places.Held.Release();
}

// Waits behind an earlier writer of the same names (Other) for its turn:
// the set's record stands in the waiting form meanwhile, so that writers
// that came later wait behind it, and a kill leaves nothing to put back.
// False, with the reason in errno, when the record cannot be written or
// the other holds the names past Deadline (EWOULDBLOCK).
bool WaitBehind(const std::vector<TFileSetEntry>& Files, TPlaces& Places, const TOtherSet& Other,
                std::chrono::steady_clock::time_point Deadline) {
  Step();
  if (!WriteSetsRecord(Files, Places, LOCK_SH)) return false;
  TOpenRecord Open;
  if (!OpenRecord(Other.Record, Open) || Open.Handle < 0) return true;
  const TWaitTold Waiting;
  const int Locked = LockWithin(Open.Handle, Left(Deadline));
  errno = Locked;
  return Locked != EWOULDBLOCK;
}

// Gives the earlier file at a file's name its kept name: a second name
// where hard links can be had; elsewhere, and for another user's file, it
// moves aside. Where a folder stands, nothing is kept (the file cannot
// take the name anyway). Right before, the name is looked at again
// (StillAsSeen): where another program has written there since the set
// looked, the set looks again and its record is written anew, so that
// what is kept is always what the record tells, and a kill leaves nothing
// hidden.
bool KeepEarlier(std::vector<TFileSetEntry>& Files, std::size_t i, TPlaces& Places) {
  TFileSetEntry& F = Files[i];
  for (int Looks = 0;; ++Looks) {
    const TMatch Still = StillAsSeen(F.Target, Places.Seen[i], false);
    if (Still == TMatch::Unknown) return false;
    if (Still == TMatch::No) {
      if (Looks == 3) {
        errno = ERROR_FILE_KEEPS_CHANGING;
        return false;
      }
      LookBeforeKeeping(Files, i, Places);
      Step();
      if (!WriteSetsRecord(Files, Places, LOCK_EX)) return false;
      continue;
    }
    if (::link(F.Target.c_str(), F.Kept.c_str()) == 0 || errno == ENOENT) return true;
    if (errno == EEXIST) return false;
    struct stat St;
    if (::lstat(F.Target.c_str(), &St) != 0) return errno == ENOENT;
    if (S_ISDIR(St.st_mode)) return true;
    if (StillAsSeen(F.Target, Places.Seen[i], false) != TMatch::Yes) continue;
    return ::rename(F.Target.c_str(), F.Kept.c_str()) == 0;
  }
}

// Puts each file in place, in order: its earlier file gets its kept name
// first. False, with the reason in errno and Failed the file, when one
// cannot take its name or its folder cannot be flushed.
bool PutInPlace(std::vector<TFileSetEntry>& Files, TPlaces& Places, std::size_t& Failed) {
  for (std::size_t i = 0; i < Files.size(); ++i) {
    Failed = i;
    Step();
    if (!KeepEarlier(Files, i, Places)) return false;
    Step();
    if (::rename(Files[i].Temporary.c_str(), Files[i].Target.c_str()) != 0) return false;
    // A later file of the same name keeps this one: as it stands now.
    for (std::size_t Later = i + 1; Later < Files.size(); ++Later) {
      if (Files[Later].Target != Files[i].Target) continue;
      LookAtName(Files[i].Target, Places.Folders.FineTimesAt(Files[i].Target), Places.Seen[Later]);
      Places.Seen[Later].Checksum = Files[i].New.Checksum;
      Places.Looked[Later] = true;
      break;
    }
  }
  return SyncTargetFolders(Files, &Failed);
}

// The set is the new one once its record is gone. Then the kept files go,
// and the references, the one in the user's list last: while anything of
// the set is left, the program's start finds it there.
bool Finish(const std::vector<TFileSetEntry>& Files, const TPlaces& Places, std::size_t& Failed) {
  Failed = 0;
  Step();
  if (!RemoveName(Places.Record) || !SyncFolder(FolderOfDiskPath(Places.Record))) return false;
  for (const TFileSetEntry& F : Files) {
    struct stat St;
    if (::lstat(F.Kept.c_str(), &St) != 0) continue;
    Step();
    RemoveName(F.Kept);
  }
  for (const std::string& Reference : Places.References) {
    Step();
    RemoveName(Reference);
  }
  return true;
}

}  // namespace

// --- TAtomicDiskFileSet ------------------------------------------------------------------

TAtomicDiskFileSet::~TAtomicDiskFileSet() { Clear(); }

void TAtomicDiskFileSet::Clear() {
  const int Error = errno;
  for (const TFileSetEntry& F : FFiles) ::unlink(F.Temporary.c_str());
  FFiles.clear();
  FFolders.clear();
  errno = Error;
}

bool TAtomicDiskFileSet::Add(const std::string& DiskPath, std::string_view Data) {
  const std::string Path = AbsoluteDiskPath(DiskPath), Folder = FolderOfDiskPath(Path);
  TFolders Folders(&FFolders);
  TAtomicDiskFile File(Path, FSharedMode, Folders.Of(Folder).NameMax);
  if (!File.Create() || !File.Write(Data)) return false;
  TFileSetEntry F;
  F.Target = File.DiskPath();
  F.Temporary = File.TakeTemporary();
  F.New = {Data.size(), Checksum64(Data)};
  FFiles.push_back(std::move(F));
  return true;
}

bool TAtomicDiskFileSet::Commit() {
  FFailedFile = 0;
  FPutBackError = 0;
  if (FFiles.empty()) return true;
  const std::string Mark = NewWriterMark();
  const TCommitting Registered(Mark);
  const auto Deadline = std::chrono::steady_clock::now() + WriterWait();
  TPlaces Places(&FFolders);
  ::clock_gettime(CLOCK_REALTIME, &Places.Began);
  std::size_t Failed = 0;
  bool Written = false;
  for (;;) {
    if (!PlanSet(FFiles, Mark, Places, Failed)) {
      const int Error = errno;
      FFailedFile = Failed;
      Clear();
      errno = Error;
      return false;
    }
    if (!WriteRecord(FFiles, Places, Failed)) break;
    TSave Save{{}, {}, Mark, Places.Began};
    for (const TFileSetEntry& F : FFiles) Save.Targets.push_back(F.Target);
    for (const TSetFolder& Folder : Places.SetFolders) Save.Folders.push_back(Folder.Path);
    TOtherSet Other;
    const TAwait Await = MeetOtherSets(Save, Deadline, Other);
    if (Await == TAwait::Go) {
      Written = PutInPlace(FFiles, Places, Failed) && Finish(FFiles, Places, Failed);
      break;
    }
    // Nothing of the set is in place yet: where it cannot wait, its record
    // goes, and nothing needs putting back.
    if (Await == TAwait::Wait && WaitBehind(FFiles, Places, Other, Deadline)) continue;
    const int Error = Await == TAwait::Wait && errno != EWOULDBLOCK ? errno : ERROR_FILES_BEING_SAVED;
    Withdraw(Places);
    Clear();
    errno = Error;
    return false;
  }
  if (Written) {
    FFiles.clear();
    FFolders.clear();
    return true;
  }
  const int Error = errno;
  FFailedFile = Failed;
  FPutBackError = PutBackUnfinished(RecordOf(FFiles, Places), Places.Record, Places.Owner);
  Clear();
  errno = Error;
  return false;
}

bool AwaitFileSetsNaming(const std::string& DiskPath) {
  const std::string Path = AbsoluteDiskPath(DiskPath);
  TSave Save{{Path}, {FolderOfDiskPath(Path)}, {}, {}};
  TOtherSet Unused;
  if (MeetOtherSets(Save, std::chrono::steady_clock::now() + WriterWait(), Unused) == TAwait::Go) return true;
  errno = ERROR_FILES_BEING_SAVED;
  return false;
}

}  // namespace vx
