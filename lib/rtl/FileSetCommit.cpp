#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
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
//
// Of two saves of the same names, the one that finished last stands whole.
// A writer holds the lock of its set's record (THeldRecord) from the moment
// the record stands until its commit ends. Once its own record stands (a
// single file: right before it takes its name), a save looks for the sets
// of other writers of this machine, in its folders, that name any of its
// files (SetsNaming), and before it puts anything in place:
//  1. puts back the set of a writer that has ended (RestoreRecord), so that
//     a dead writer's set is never put back over a later save;
//  2. waits while such a set's record is locked (a set going in place, or
//     being put back), at most WriterWait, and looks again; of two sets
//     that would wait for each other, the one whose mark sorts later takes
//     its record away while it waits (Withdraw) and writes it anew, its
//     names looked at anew, once the other is done: one always goes on;
//  3. passes by a set whose writer runs but holds no lock: one its writer
//     could not put back (it does so at its next save), or one of a version
//     that takes no lock.
// So of two sets of the same names, the one whose record stood first goes
// in place whole, or is put back, before the other looks at the names.

// How long a save waits for another writer of the same names: putting a
// set in place takes a moment, even on a slow share.
std::chrono::milliseconds& WriterWait() {
  static std::chrono::milliseconds Wait = std::chrono::seconds(30);
  return Wait;
}

std::function<void()>& WaitHook() {
  static std::function<void()> Hook;
  return Hook;
}

std::mutex& WaitNoticeLock() {
  static std::mutex Lock;
  return Lock;
}

std::function<void(bool)>& WaitNotice() {
  static std::function<void(bool)> Notice;
  return Notice;
}

// Tells the program's notice that a save waits for another writer, and that
// the wait is over when it goes.
class TWaitTold {
 public:
  TWaitTold() { Tell(true); }
  ~TWaitTold() { Tell(false); }
  TWaitTold(const TWaitTold&) = delete;
  TWaitTold& operator=(const TWaitTold&) = delete;

 private:
  static void Tell(bool Waiting) {
    std::function<void(bool)> Notice;
    {
      std::lock_guard Guard(WaitNoticeLock());
      Notice = WaitNotice();
    }
    if (Notice) Notice(Waiting);
  }
};

// Another writer's set: its record, and its writer's mark.
struct TOtherSet {
  std::string Record, Mark;
};

// The sets of other writers of this machine than Own (a mark; empty: none)
// that a record or reference in one of Folders tells of, and that name any
// of Targets.
std::vector<TOtherSet> SetsNaming(const std::vector<std::string>& Targets, const std::vector<std::string>& Folders,
                                  const std::string& Own) {
  std::vector<TOtherSet> Found;
  for (const std::string& Folder : Folders) {
    std::vector<std::string> Names;
    if (!ListFolder(Folder, Names)) continue;
    for (const std::string& Name : Names) {
      for (const std::string_view Prefix : {SetRecordMark, SetReferenceMark}) {
        if (!WriterOfName(Name, Prefix)) continue;
        const std::string Mark = Name.substr(Prefix.size());
        if (Mark == Own) continue;
        std::string Record = JoinDiskPath(Folder, Name), Text;
        if (Prefix == SetReferenceMark) {
          TSetReference Reference;
          if (!ReadMarkedFile(Record, Text) || !ParseReference(Text, Mark, Reference)) continue;
          Record = Reference.Record;
        }
        auto Known = [&](const TOtherSet& Set) { return Set.Record == Record; };
        TSetRecord Set;
        if (std::any_of(Found.begin(), Found.end(), Known) || !ReadMarkedFile(Record, Text) ||
            !ParseRecord(Text, Mark, Set))
          continue;
        auto Named = [&](const TFileSetEntry& F) {
          return std::find(Targets.begin(), Targets.end(), F.Target) != Targets.end();
        };
        if (std::any_of(Set.Files.begin(), Set.Files.end(), Named)) Found.push_back({Record, Mark});
      }
    }
  }
  return Found;
}

// Waits, at most until Deadline, while the writer of the record at Path
// holds its lock: true once it lets go (or the record is gone, or its file
// system has no locks), false (EWOULDBLOCK) when it holds it still.
bool AwaitRecord(const std::string& Path, std::chrono::steady_clock::time_point Deadline) {
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) return true;
  const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
  const int Locked = LockWithin(Handle, std::max(Left, std::chrono::milliseconds::zero()), LOCK_SH);
  ::close(Handle);
  errno = Locked;
  return Locked != EWOULDBLOCK;
}

bool RecordHeld(const std::string& Path) { return !AwaitRecord(Path, std::chrono::steady_clock::now()); }

enum class TAwait { Go, Withdraw, Busy };

// The wait of a save of Targets, in Folders, for the other writers of the
// same names (above); Own: the save's mark (empty: a single file, which has
// no record to take away). Withdraw: this set's record is to go while it
// waits for Other. Busy: another writer held them past Deadline.
TAwait AwaitWriters(const std::vector<std::string>& Targets, const std::vector<std::string>& Folders,
                    const std::string& Own, std::chrono::steady_clock::time_point Deadline, TOtherSet& Other) {
  for (bool Again = true; Again;) {
    Again = false;
    for (const TOtherSet& Set : SetsNaming(Targets, Folders, Own)) {
      if (WriterEnded(WriterOfMark(Set.Mark), Set.Mark)) {
        // One that cannot be put back is left and told, and stops no save.
        RestoreRecord(Set.Record, Set.Mark);
        continue;
      }
      if (!RecordHeld(Set.Record)) continue;
      if (!Own.empty() && Set.Mark < Own) {
        Other = Set;
        return TAwait::Withdraw;
      }
      if (const auto& Hook = WaitHook()) Hook();
      const TWaitTold Told;
      if (!AwaitRecord(Set.Record, Deadline)) return TAwait::Busy;
      Again = true;
    }
  }
  return TAwait::Go;
}

// --- Putting a set in place ---------------------------------------------------------------

// Where a set's record and its references go: the record beside the first
// file, a reference beside the first file of each other folder, and one in
// the user's list where that can be made; and what the set's look at each
// file's name saw there (Seen; none: nothing stood there, or the name is
// taken by an earlier file of the set).
struct TPlaces {
  std::string Record;
  std::vector<std::pair<std::string, std::size_t>> Beside;  // a reference, and the first file of its folder
  std::string List, Listed;                                 // the user's list, and the reference there
  std::vector<std::string> References;                      // Beside's, then Listed
  std::vector<TSetFolder> Folders;                          // the set's, the record's first
  uid_t Owner = ::geteuid();                                // the record's, as the file system tells
  std::vector<std::optional<struct stat>> Seen;
  std::vector<bool> Looked;                                 // whether the set has looked at the name
  THeldRecord Held;                                         // the record's lock, once it stands
  std::map<std::string, long>* NameMax = nullptr;           // each folder's longest name, asked once

  // The longest name derived from a file's name in Folder may have.
  std::size_t Limit(const std::string& Folder) {
    const auto Known = NameMax->find(Folder);
    return DerivedNameLimit(Known != NameMax->end() ? Known->second
                                                     : NameMax->emplace(Folder, FolderNameMax(Folder)).first->second);
  }
};

// Whether a name fits the name limit of the folder of Path.
bool Fits(const std::string& Path, std::size_t Limit) { return NameOfDiskPath(Path).size() <= Limit; }

// Tells what stands at a file's name (the writer: as the file system of
// the name tells), and gives it the name under which that is kept (free
// now; only this process makes names of its marks). A name that an
// earlier file of the set takes keeps that file, as its temporary is now,
// until the set looks at it there (Looked).
void LookAt(std::vector<TFileSetEntry>& Files, std::size_t i, TPlaces& Places) {
  TFileSetEntry& F = Files[i];
  struct stat St;
  if (Places.Looked[i]) {
    F.Earlier = Standing(F.Target, ::lstat(F.Temporary.c_str(), &St) == 0 ? St.st_uid : ::geteuid(), Places.Seen[i]);
  } else {
    std::size_t Before = i;
    while (Files[Before - 1].Target != F.Target) --Before;
    const TFileSetEntry& Taken = Files[Before - 1];
    F.Earlier = TKeptFileIdentity{'-', {}, Taken.New.Size, Taken.New.Checksum};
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
  Places.Folders.clear();
  Places.Seen.assign(Files.size(), std::nullopt);
  Places.Looked.assign(Files.size(), true);
  for (std::size_t i = 0; i < Files.size(); ++i) {
    for (std::size_t Before = 0; Before < i; ++Before)
      if (Files[Before].Target == Files[i].Target) Places.Looked[i] = false;
    LookAt(Files, i, Places);
  }
  Places.Record = JoinDiskPath(FolderOfDiskPath(Files[0].Target), std::string(SetRecordMark) + Mark);
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const std::string Folder = FolderOfDiskPath(Files[i].Target);
    auto Known = [&](const TSetFolder& F) { return F.Path == Folder; };
    if (std::any_of(Places.Folders.begin(), Places.Folders.end(), Known)) continue;
    Places.Folders.push_back({Folder, MountFolderOf(Folder)});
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

std::string RecordOf(const std::vector<TFileSetEntry>& Files, const TPlaces& Places) {
  return RecordText(TSetRecord{Files, Places.Folders, Places.References});
}

// Puts the record and its references on the disk, flushed with their
// folders; a reference that cannot go into the user's list is left out.
// False, with the reason in errno and Failed the first file of the folder
// where it failed, when one cannot be.
bool WriteRecord(const std::vector<TFileSetEntry>& Files, TPlaces& Places, std::size_t& Failed) {
  Failed = 0;
  Step();
  if (!WriteDurably(Places.Record, RecordOf(Files, Places), &Places.Owner, &Places.Held)) return false;
  const std::string Pointer = ReferenceText(TSetReference{Places.Record, Places.Folders});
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

// Takes the set's record and references away while it waits for another
// writer of the same names (AwaitWriters), before anything of it is in
// place: a kill meanwhile leaves a record that nothing needs putting back.
void Withdraw(TPlaces& Places) {
  for (const std::string& Reference : Places.References) {
    Step();
    RemoveName(Reference);
  }
  Step();
  RemoveName(Places.Record);
  Places.Held.Release();
}

// Gives the earlier file at a file's name its kept name: a second name
// where hard links can be had; elsewhere, and for another user's file, it
// moves aside. Where a folder stands, nothing is kept (the file cannot
// take the name anyway). Right before, the name is looked at again: where
// another program has written there since the set looked (Seen), the set
// looks again and its record is written anew, so that what is kept is
// always what the record tells, and a kill leaves nothing hidden.
bool KeepEarlier(std::vector<TFileSetEntry>& Files, std::size_t i, TPlaces& Places) {
  TFileSetEntry& F = Files[i];
  for (int Looks = 0;; ++Looks) {
    if (!Unchanged(F.Target, Places.Seen[i])) {
      if (Looks == 3) {
        errno = ERROR_FILE_KEEPS_CHANGING;
        return false;
      }
      LookAt(Files, i, Places);
      Step();
      if (!WriteDurably(Places.Record, RecordOf(Files, Places), nullptr, &Places.Held) ||
          !SyncFolder(FolderOfDiskPath(Places.Record)))
        return false;
      continue;
    }
    if (::link(F.Target.c_str(), F.Kept.c_str()) == 0 || errno == ENOENT) return true;
    if (errno == EEXIST) return false;
    struct stat St;
    if (::lstat(F.Target.c_str(), &St) != 0) return errno == ENOENT;
    if (S_ISDIR(St.st_mode)) return true;
    if (!Unchanged(F.Target, Places.Seen[i])) continue;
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
      struct stat St;
      if (::lstat(Files[i].Target.c_str(), &St) == 0) Places.Seen[Later] = St;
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
  FNameMax.clear();
  errno = Error;
}

bool TAtomicDiskFileSet::Add(const std::string& DiskPath, std::string_view Data) {
  const std::string Path = AbsoluteDiskPath(DiskPath), Folder = FolderOfDiskPath(Path);
  const auto Known = FNameMax.find(Folder);
  TAtomicDiskFile File(Path, FSharedMode, Known != FNameMax.end() ? std::optional(Known->second) : std::nullopt);
  const bool Created = File.Create();
  if (File.NameMax()) FNameMax.emplace(Folder, *File.NameMax());
  if (!Created || !File.Write(Data)) return false;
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
  TPlaces Places;
  Places.NameMax = &FNameMax;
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
    std::vector<std::string> Targets, Folders;
    for (const TFileSetEntry& F : FFiles) Targets.push_back(F.Target);
    for (const TSetFolder& Folder : Places.Folders) Folders.push_back(Folder.Path);
    TOtherSet Other;
    const TAwait Await = AwaitWriters(Targets, Folders, Mark, Deadline, Other);
    if (Await == TAwait::Go) {
      Written = PutInPlace(FFiles, Places, Failed) && Finish(FFiles, Places, Failed);
      break;
    }
    // Nothing of the set is in place yet: its record goes, and nothing
    // needs putting back.
    Withdraw(Places);
    if (Await == TAwait::Withdraw)
      if (const auto& Hook = WaitHook()) Hook();
    bool Waited = false;
    if (Await == TAwait::Withdraw) {
      const TWaitTold Told;
      Waited = AwaitRecord(Other.Record, Deadline);
    }
    if (!Waited) {
      Clear();
      errno = ERROR_FILES_BEING_SAVED;
      return false;
    }
  }
  if (Written) {
    FFiles.clear();
    FNameMax.clear();
    return true;
  }
  const int Error = errno;
  FFailedFile = Failed;
  FPutBackError = PutBackUnfinished(TSetRecord{FFiles, Places.Folders, Places.References}, Places.Record, Places.Owner);
  Clear();
  errno = Error;
  return false;
}

bool AwaitFileSetsNaming(const std::string& DiskPath) {
  const std::string Path = AbsoluteDiskPath(DiskPath);
  TOtherSet Unused;
  if (AwaitWriters({Path}, {FolderOfDiskPath(Path)}, {}, std::chrono::steady_clock::now() + WriterWait(),
                   Unused) == TAwait::Go)
    return true;
  errno = ERROR_FILES_BEING_SAVED;
  return false;
}

std::function<void(bool)> SetFileSetWaitNotice(std::function<void(bool)> Notice) {
  std::lock_guard Guard(WaitNoticeLock());
  return std::exchange(WaitNotice(), std::move(Notice));
}

std::function<void()> SetFileSetWaitHook(std::function<void()> Hook) {
  return std::exchange(WaitHook(), std::move(Hook));
}

std::chrono::milliseconds SetFileSetWaitLimit(std::chrono::milliseconds Limit) {
  return std::exchange(WriterWait(), Limit);
}

}  // namespace vx
