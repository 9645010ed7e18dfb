// Putting back a set whose writer ended midway: the steps of the table in
// DiskFileSets.h, file by file, the last first.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileSetSteps.h"
#include "rtl/OSErrors.h"
#include "rtl/SingleInstance.h"

namespace vx::filesets {

namespace {

// What stands at a file's name or its kept name (SecondName: at the kept
// name, a second name of the file at the name).
enum class TStands { Nothing, SecondName, Earlier, SetsOwn, Other };
enum class TPutBackStep { None, Exchange, Clear, Return, DropSecondName, DropKept, ReturnSave, KeepBeside, Cannot };

// The step of the table (DiskFileSets.h) for what a name and its kept name
// hold; StoodBefore: whether anything stood at the name before the set.
TPutBackStep StepFor(TStands Name, TStands Kept, bool StoodBefore) {
  if (Kept == TStands::SecondName) return TPutBackStep::DropSecondName;
  switch (Name) {
    case TStands::SetsOwn:
      if (StoodBefore) return Kept == TStands::Earlier ? TPutBackStep::Exchange : TPutBackStep::Cannot;
      return Kept == TStands::Nothing ? TPutBackStep::Clear : TPutBackStep::Cannot;
    case TStands::Nothing:
      switch (Kept) {
        case TStands::Earlier: return TPutBackStep::Return;
        case TStands::SetsOwn: return TPutBackStep::DropKept;
        case TStands::Other: return TPutBackStep::ReturnSave;
        default: return TPutBackStep::None;
      }
    case TStands::Earlier:
    case TStands::Other:
      switch (Kept) {
        case TStands::Earlier:
        case TStands::SetsOwn: return TPutBackStep::DropKept;
        case TStands::Other: return Name == TStands::Earlier ? TPutBackStep::ReturnSave : TPutBackStep::KeepBeside;
        default: return TPutBackStep::None;
      }
    case TStands::SecondName: break;  // stands at a kept name only
  }
  return TPutBackStep::Cannot;
}

// The set's own file of F, as a set keeps what stood at a name.
TKeptFileIdentity SetsOwnFile(const TFileSetEntry& F) { return {'-', {}, F.New.Size, F.New.Checksum}; }

// A put-back of one set as it goes: its writer as the file system tells,
// its folders' facts, and the files it keeps beside their names, to tell.
struct TPutting {
  explicit TPutting(TFolders& Known) : Folders(Known) {}
  uid_t Owner = 0;
  TFolders& Folders;
  std::vector<TSetLeftFile> Beside;
};

// What a look saw at a file's name and at its kept name.
struct TLook {
  TSeen Name, Kept;
  TStands AtName = TStands::Nothing, AtKept = TStands::Nothing;
};

// How a step went: done; or a name was not as the look saw it, and the
// file is looked at anew; or failed (errno says why).
enum class TDone { Yes, Again, Failed };

// Looks at what stands at Path, a name of F: the earlier file first (a
// file saved again with the same bytes counts as such), then the set's
// own; SecondOf: what the look at F's name saw, where Path is the kept
// name. False, with the reason in errno, when it cannot be looked at or
// read to be told (EAGAIN: it changed under the look).
bool WhatStands(const std::string& Path, const TFileSetEntry& F, TPutting& P, const TSeen* SecondOf, TSeen& Seen,
                TStands& Stands) {
  Stands = TStands::Nothing;
  if (!LookAtName(Path, P.Folders.FineTimesAt(Path), Seen)) return false;
  if (!Seen) return true;
  if (SecondOf && *SecondOf && SameFile(*SecondOf->St, *Seen.St)) {
    Stands = TStands::SecondName;
    return true;
  }
  TMatch Match = F.Earlier ? Matches(Path, Seen, *F.Earlier, P.Owner) : TMatch::No;
  if (Match == TMatch::Yes) {
    Stands = TStands::Earlier;
    return true;
  }
  if (Match == TMatch::No) Match = Matches(Path, Seen, SetsOwnFile(F), P.Owner);
  if (Match == TMatch::Unknown) {
    const int Error = errno;
    if (Error != EAGAIN)
      Log("Cannot read " + Path + " to tell whether a set of files cut short put it there: " +
          SysErrorMessage(Error));
    errno = Error;
    return false;
  }
  Stands = Match == TMatch::Yes ? TStands::SetsOwn : TStands::Other;
  return true;
}

// Looks at F's name (unless Known: CanPutBack tells what it holds) and its
// kept name.
bool LookAtNames(const TFileSetEntry& F, TPutting& P, bool Known, TLook& Look) {
  return (Known || WhatStands(F.Target, F, P, nullptr, Look.Name, Look.AtName)) &&
         WhatStands(F.Kept, F, P, &Look.Name, Look.Kept, Look.AtKept);
}

bool IsTaken(const TSetRecord& Record, const std::string& Name) {
  return std::find(Record.Taken.begin(), Record.Taken.end(), Name) != Record.Taken.end();
}

// What a name holds once the later files of the set have gone back, as far
// as the look at every file before anything is done can tell it: the
// earlier file of a later file of the same name, nothing, or a save.
struct TNameAfter {
  std::optional<TKeptFileIdentity> File;  // none: nothing
  bool Save = false;                      // a save that went back to its name
  TStands For(const TFileSetEntry& F) const {
    if (Save) return TStands::Other;
    if (!File) return TStands::Nothing;
    if (F.Earlier && *File == *F.Earlier) return TStands::Earlier;
    return *File == SetsOwnFile(F) ? TStands::SetsOwn : TStands::Other;
  }
};

// What the telling says of a file of a set that cannot go back whole, by
// what the look at it saw (Cannot: the file that cannot go back).
TSetLeftFile LostFile(const TFileSetEntry& F, const TLook& Look, bool Cannot) {
  if (Cannot)
    return Look.AtKept == TStands::Nothing ? TSetLeftFile{F.Target, "", TSetLeftFile::EarlierMissing}
                                           : TSetLeftFile{F.Target, F.Kept, TSetLeftFile::EarlierChanged};
  const std::string Kept = Look.Kept ? F.Kept : std::string();
  switch (Look.AtName) {
    case TStands::Earlier: return {F.Target, Kept, TSetLeftFile::EarlierAtName};
    case TStands::SetsOwn: return {F.Target, Kept, TSetLeftFile::NewAtName};
    case TStands::Other: return {F.Target, Kept, TSetLeftFile::OtherAtName};
    default: return {F.Target, Kept, TSetLeftFile::Named};
  }
}

// Looks at every file of the set but those of names taken before anything
// is put back: Left where one cannot go back, with what the look saw of
// each of its names (Lost); Failed (errno) where a name cannot be read to
// be told; Waits where one changed under the look.
TPutBack CanPutBack(const TSetRecord& Record, TPutting& P, std::vector<TSetLeftFile>& Lost) {
  std::map<std::string, TNameAfter> After;
  std::map<std::string, TSetLeftFile> Seen;
  bool Cannot = false;
  for (std::size_t i = Record.Files.size(); i-- > 0;) {
    const TFileSetEntry& F = Record.Files[i];
    if (IsTaken(Record, F.Target)) continue;
    const auto Known = After.find(F.Target);
    TLook Look;
    if (!LookAtNames(F, P, Known != After.end(), Look)) return errno == EAGAIN ? TPutBack::Waits : TPutBack::Failed;
    if (Known != After.end()) Look.AtName = Known->second.For(F);
    const TPutBackStep What = StepFor(Look.AtName, Look.AtKept, F.Earlier.has_value());
    // The first entry of a name tells of it, unless a later one cannot go back.
    const auto Told = Seen.find(F.Target);
    if (Told == Seen.end() || (Told->second.State != TSetLeftFile::EarlierMissing &&
                               Told->second.State != TSetLeftFile::EarlierChanged))
      Seen[F.Target] = LostFile(F, Look, What == TPutBackStep::Cannot);
    switch (What) {
      case TPutBackStep::Cannot: Cannot = true; break;
      case TPutBackStep::Exchange:
      case TPutBackStep::Return: After[F.Target] = {F.Earlier, false}; break;
      case TPutBackStep::Clear: After[F.Target] = {}; break;
      case TPutBackStep::ReturnSave: After[F.Target] = {std::nullopt, true}; break;
      default:
        // The name keeps what it holds: a later file of the same name
        // looks at it there.
        break;
    }
  }
  if (!Cannot) return TPutBack::Done;
  Lost.clear();
  for (const TFileSetEntry& F : Record.Files)
    if (const auto Told = Seen.find(F.Target); Told != Seen.end()) {
      Lost.push_back(Told->second);
      Seen.erase(Told);
    }
  return TPutBack::Left;
}

// Tells that what stands at F's kept name stays there beside its name.
TDone KeepBeside(const TFileSetEntry& F, TPutting& P, TSetLeftFile::TState Why) {
  Log(F.Kept + (Why == TSetLeftFile::SavedBeside
                    ? " holds a file saved at " + F.Target + " while a set of files cut short was put back: it stays"
                    : " is not the file that a set of files cut short kept there: it stays as it stands, and " +
                          F.Target + " keeps what it holds"));
  P.Beside.push_back({F.Target, F.Kept, Why});
  return TDone::Yes;
}

// ReturnSave: what an exchange or a move took out of F's name, now at its
// kept name, goes back to the name (R8): by an exchange where the name
// holds the earlier file (Earlier: the look at it; what comes out must be
// it, unchanged, to go), else only into an empty name. Where it cannot go
// back, it stays beside at the kept name, and is told.
TDone ReturnSave(const TFileSetEntry& F, const TSeen* Earlier, TPutting& P) {
  Step();
  if (!Earlier || !*Earlier) {
    if (RenameNoReplace(F.Kept, F.Target)) return TDone::Yes;
    if (errno == EEXIST) return KeepBeside(F, P, TSetLeftFile::SavedBeside);
    return errno == ENOENT ? TDone::Again : TDone::Failed;
  }
  if (::renameat2(AT_FDCWD, F.Kept.c_str(), AT_FDCWD, F.Target.c_str(), RENAME_EXCHANGE) == 0) {
    switch (StillAsSeen(F.Kept, *Earlier, true)) {
      case TMatch::Yes: return RemoveName(F.Kept) ? TDone::Yes : TDone::Failed;
      // Another save came between: the one taken out stays beside.
      case TMatch::No: return KeepBeside(F, P, TSetLeftFile::SavedBeside);
      case TMatch::Unknown: return KeepBeside(F, P, TSetLeftFile::NotAsKept);
    }
  }
  if (errno == ENOENT) return TDone::Again;
  if (!NoRenameFlags(errno)) return TDone::Failed;
  // Without an exchange, the earlier file is replaced only while it stands
  // as the look saw it; a save at the name since stays.
  switch (StillAsSeen(F.Target, *Earlier, false)) {
    case TMatch::Yes: return ::rename(F.Kept.c_str(), F.Target.c_str()) == 0 ? TDone::Yes : TDone::Failed;
    case TMatch::No: return KeepBeside(F, P, TSetLeftFile::SavedBeside);
    case TMatch::Unknown: break;
  }
  return TDone::Failed;
}

// Exchange: the earlier file, at F's kept name, comes back over the set's
// own file at its name; the names are exchanged where the file system can,
// and what came out goes when it is the set's own as the look saw it, else
// back to its name (R7, R8). Where names cannot be exchanged, the name is
// looked at again right before the rename.
TDone ExchangeSetsOwn(const TFileSetEntry& F, const TLook& Look, TPutting& P) {
  Step();
  if (::renameat2(AT_FDCWD, F.Kept.c_str(), AT_FDCWD, F.Target.c_str(), RENAME_EXCHANGE) == 0) {
    switch (StillAsSeen(F.Kept, Look.Name, true)) {
      case TMatch::Yes: return RemoveName(F.Kept) ? TDone::Yes : TDone::Failed;
      case TMatch::No: return ReturnSave(F, &Look.Kept, P);
      // Not read: the earlier file stays back at its name, the other
      // beside it.
      case TMatch::Unknown: return KeepBeside(F, P, TSetLeftFile::NotAsKept);
    }
  }
  if (errno == ENOENT) return TDone::Again;
  if (!NoRenameFlags(errno)) return TDone::Failed;
  switch (StillAsSeen(F.Target, Look.Name, false)) {
    case TMatch::Yes: return ::rename(F.Kept.c_str(), F.Target.c_str()) == 0 ? TDone::Yes : TDone::Failed;
    case TMatch::No: return TDone::Again;  // a save since stays; the earlier file then goes
    case TMatch::Unknown: break;
  }
  return TDone::Failed;
}

// Clear: the set's own file at F's name, where nothing stood before the
// set, moves to the kept name and goes there when it is the set's own as
// the look saw it, else it goes back to its name (R7, R8).
TDone ClearSetsOwn(const TFileSetEntry& F, const TLook& Look, TPutting& P) {
  Step();
  if (!RenameNoReplace(F.Target, F.Kept)) return errno == ENOENT || errno == EEXIST ? TDone::Again : TDone::Failed;
  if (StillAsSeen(F.Kept, Look.Name, true) == TMatch::Yes) return RemoveName(F.Kept) ? TDone::Yes : TDone::Failed;
  return ReturnSave(F, nullptr, P);
}

// Return: the earlier file comes back into F's empty name; a file that
// came into the name meanwhile stays (looked at anew: the earlier goes).
TDone ReturnEarlier(const TFileSetEntry& F) {
  Step();
  if (RenameNoReplace(F.Kept, F.Target)) return TDone::Yes;
  return errno == EEXIST || errno == ENOENT ? TDone::Again : TDone::Failed;
}

// DropKept and DropSecondName: what stands at F's kept name goes, while it
// is what the look saw there.
TDone DropKept(const TFileSetEntry& F, const TLook& Look) {
  Step();
  switch (StillAsSeen(F.Kept, Look.Kept, false)) {
    case TMatch::Yes: return RemoveName(F.Kept) ? TDone::Yes : TDone::Failed;
    case TMatch::No: return TDone::Again;
    case TMatch::Unknown: break;
  }
  return TDone::Failed;
}

TDone TakeStep(TPutBackStep What, const TFileSetEntry& F, const TLook& Look, TPutting& P) {
  switch (What) {
    case TPutBackStep::Exchange: return ExchangeSetsOwn(F, Look, P);
    case TPutBackStep::Clear: return ClearSetsOwn(F, Look, P);
    case TPutBackStep::Return: return ReturnEarlier(F);
    case TPutBackStep::DropSecondName:
    case TPutBackStep::DropKept: return DropKept(F, Look);
    case TPutBackStep::ReturnSave:
      return ReturnSave(F, Look.AtName == TStands::Earlier ? &Look.Name : nullptr, P);
    case TPutBackStep::KeepBeside: return KeepBeside(F, P, TSetLeftFile::NotAsKept);
    default: return TDone::Yes;
  }
}

// How often a file's names are looked at anew when a step finds them
// changed since its look: names that keep changing are left to the next
// put-back.
constexpr int LooksAtAFile = 3;

// Removes a temporary of a set's file that stands.
bool RemoveTemporary(const TFileSetEntry& F) {
  struct stat Temporary;
  if (::lstat(F.Temporary.c_str(), &Temporary) != 0 || !S_ISREG(Temporary.st_mode)) return true;
  Step();
  return RemoveName(F.Temporary);
}

// Puts back one file of a set by what its names hold now (StepFor), and
// then its temporary goes. It looks at what stands there now, so that it
// can be done again after a kill.
TPutBack PutBackFile(const TFileSetEntry& F, TPutting& P) {
  for (int Looks = 1;; ++Looks) {
    TLook Look;
    if (!LookAtNames(F, P, false, Look)) return errno == EAGAIN ? TPutBack::Waits : TPutBack::Failed;
    const TPutBackStep What = StepFor(Look.AtName, Look.AtKept, F.Earlier.has_value());
    if (What == TPutBackStep::Cannot) return TPutBack::Left;
    const TDone Done = TakeStep(What, F, Look, P);
    if (Done == TDone::Failed) return TPutBack::Failed;
    if (Done == TDone::Yes) break;
    if (Looks == LooksAtAFile) {
      errno = EAGAIN;
      return TPutBack::Waits;
    }
  }
  return RemoveTemporary(F) ? TPutBack::Done : TPutBack::Failed;
}

// How long a put-back waits for another process that holds the record:
// putting back takes a moment, even on a slow share.
constexpr std::chrono::seconds PutBackLockWait(5);

}  // namespace

TPutBack PutBackRecord(const std::string& RecordPath, const TSetRecord& Record, uid_t Owner, TTell Tell,
                       TFolders* Folders) {
  TFolders Own;
  TPutting P(Folders ? *Folders : Own);
  P.Owner = Record.Writer.value_or(Owner);
  // Tells of the files kept beside their names, and of a put-back that
  // ends so (Why: why it is left, where it is); gives its end, keeps errno.
  auto TellBeside = [&] {
    if (Tell != TTell::Nothing && !P.Beside.empty()) Leave(RecordPath, TSetLeft::KeptBeside, 0, P.Beside);
  };
  auto Ends = [&](TPutBack Put, TSetLeft::TWhy Why, std::vector<TSetLeftFile> Files) {
    TellBeside();
    if (Put == TPutBack::Left ? Tell != TTell::Nothing : Put == TPutBack::Failed && Tell == TTell::All)
      Leave(RecordPath, Why, Put == TPutBack::Failed ? errno : 0, std::move(Files));
    return Put;
  };
  if (!Record.Waiting) {
    for (const TSetFolder& Folder : Record.Folders)
      if (FolderAway(Folder, &P.Folders)) {
        errno = ENOENT;
        return TPutBack::Waits;
      }
    std::vector<TSetLeftFile> Lost;
    if (const TPutBack Can = CanPutBack(Record, P, Lost); Can != TPutBack::Done)
      return Ends(Can, Can == TPutBack::Left ? TSetLeft::EarlierLost : TSetLeft::Failed,
                  Can == TPutBack::Left ? Lost : FilesLeft(Record));
    for (std::size_t i = Record.Files.size(); i-- > 0;) {
      const TFileSetEntry& F = Record.Files[i];
      TPutBack Put;
      if (IsTaken(Record, F.Target)) Put = RemoveTemporary(F) ? TPutBack::Done : TPutBack::Failed;
      else Put = PutBackFile(F, P);
      if (Put != TPutBack::Done)
        return Ends(Put, Put == TPutBack::Left ? TSetLeft::EarlierLost : TSetLeft::Failed, FilesLeft(Record));
    }
    if (!SyncTargetFolders(Record.Files)) return Ends(TPutBack::Failed, TSetLeft::Failed, FilesLeft(Record));
    TellBeside();
    // While the earlier file of a taken name stands beside it, the record
    // keeps it there.
    if (const std::vector<TSetLeftFile> Taken = TakenBeside(Record); !Taken.empty()) {
      if (Tell != TTell::Nothing) Leave(RecordPath, TSetLeft::Taken, 0, Taken);
      return TPutBack::Done;
    }
  }
  Step();
  if (!RemoveName(RecordPath) || !SyncFolder(FolderOfDiskPath(RecordPath)))
    return Ends(TPutBack::Failed, TSetLeft::Failed, FilesLeft(Record));
  // A reference left now names no record: whoever finds it removes it.
  for (const std::string& Reference : Record.References) {
    Step();
    RemoveName(Reference);
  }
  return TPutBack::Done;
}

bool RestoreRecord(const std::string& RecordPath, const std::string& Mark,
                   const std::vector<std::string>* FolderNames) {
  TOpenRecord Open;
  if (!OpenRecord(RecordPath, Open)) {
    const int Error = errno;
    Leave(RecordPath, Error == EFBIG ? TSetLeft::Damaged : TSetLeft::Failed, Error, {});
    errno = Error;
    return false;
  }
  if (Open.Handle < 0) return true;
  TSetRecord Record;
  if (!ParseRecord(Open.Text, Mark, Record)) {
    Leave(RecordPath, WhyUnread(Open.Text) == TUnreadRecord::OtherForm ? TSetLeft::OtherForm : TSetLeft::Damaged, 0,
          FilesLeft(FilesNamed(Open.Text)));
    errno = EBADMSG;
    return false;
  }
  THold Hold = TakeRecord(RecordPath, Open);
  if (Hold == THold::AtWork || Hold == THold::Waiting) {
    // Another process puts it back, or holds it: waited for once.
    if (!Told(RecordPath, TSetLeft::Held)) {
      const TWaitTold Waiting;
      LockWithin(Open.Handle, PutBackLockWait);
    }
    Hold = TakeRecord(RecordPath, Open);
  }
  if (Hold == THold::Gone) return true;  // put back meanwhile, or written anew: the next look
  if (Hold != THold::Taken) {
    Leave(RecordPath, TSetLeft::Held, EWOULDBLOCK, FilesLeft(Record));
    errno = EWOULDBLOCK;
    return false;
  }
  THeldRecord Held;
  TakeNotedNames(RecordPath, Open, Record, Held, FolderNames);
  const TPutBack Put = PutBackRecord(RecordPath, Record, Open.St.st_uid, TTell::All);
  // Left whole, and told: the record is not the set's to put back now.
  if (Put == TPutBack::Left) errno = EBADMSG;
  return Put == TPutBack::Done || Put == TPutBack::Waits;
}

bool RestoreReferencedSet(const std::string& Path, const std::string& Mark, TSetReference& Reference,
                          const std::set<std::string>* Met) {
  Reference = {};
  TOpenRecord Open;
  // One too long to be a reference is read no further.
  const bool Read = OpenRecord(Path, Open);
  if (!Read && errno != EFBIG) {
    const int Error = errno;
    Leave(Path, TSetLeft::Failed, Error, {}, std::string());
    errno = Error;
    return false;
  }
  if (Read && Open.Handle < 0) return true;
  if (Read && ParseReference(Open.Text, Mark, Reference))
    return (Met && Met->contains(Reference.Record)) || RestoreRecord(Reference.Record, Mark);
  Reference = {};
  const std::string Record = Read ? RecordNamed(Open.Text, Mark) : std::string();
  struct stat St;
  if (Record.empty() || ::lstat(Record.c_str(), &St) != 0) {
    Leave(Path, WhyUnread(Open.Text) == TUnreadRecord::OtherForm ? TSetLeft::OtherForm : TSetLeft::Damaged, 0, {},
          FolderNamed(Open.Text));
    errno = EBADMSG;
    return false;
  }
  if (!RestoreRecord(Record, Mark)) return false;
  if (::lstat(Record.c_str(), &St) != 0 && errno == ENOENT) RemoveName(Path);
  return true;
}

std::vector<TSetLeftFile> TakenBeside(const TSetRecord& Record) {
  std::vector<TSetLeftFile> Files;
  for (const TSetLeftFile& File : FilesLeft(Record))
    if (IsTaken(Record, File.File) && !File.Kept.empty()) Files.push_back({File.File, File.Kept, TSetLeftFile::Taken});
  return Files;
}

int PutBackUnfinished(const TSetRecord& Record, const std::string& RecordPath, uid_t Owner) {
  const TPutBack Put = PutBackRecord(RecordPath, Record, Owner, TTell::AllButFailure);
  if (Put == TPutBack::Done) return 0;
  return Put == TPutBack::Left ? ENOENT : errno;
}

bool TakeNames(const std::string& RecordPath, const TOpenRecord& Open, TSetRecord& Record,
               const std::vector<std::string>& Names, THeldRecord& Held) {
  bool Adding = false;
  for (const std::string& Name : Names) {
    auto Named = [&](const TFileSetEntry& F) { return F.Target == Name; };
    if (IsTaken(Record, Name) || std::none_of(Record.Files.begin(), Record.Files.end(), Named)) continue;
    Record.Taken.push_back(Name);
    Adding = true;
  }
  if (!Adding) return true;
  if (!Record.Writer && Open.St.st_uid != ::geteuid()) Record.Writer = Open.St.st_uid;
  Step();
  return WriteDurably(RecordPath, RecordText(Record), {nullptr, &Held, LOCK_EX, Open.St.st_mtim}) &&
         SyncFolder(FolderOfDiskPath(RecordPath));
}

std::string TakenNote(const std::string& RecordPath, const std::vector<std::string>& Names) {
  std::vector<std::string> Sorted = Names;
  std::sort(Sorted.begin(), Sorted.end());
  std::string All;
  for (const std::string& Name : Sorted) All += Name + '\0';
  char Sum[17];
  std::snprintf(Sum, sizeof Sum, "%016llx", static_cast<unsigned long long>(Checksum64(All)));
  return RecordPath + std::string(TakenNoteMark) + Sum;
}

bool WriteTakenNote(const std::string& RecordPath, const std::vector<std::string>& Names) {
  const std::string Note = TakenNote(RecordPath, Names);
  struct stat St;
  if (::lstat(Note.c_str(), &St) == 0 && S_ISREG(St.st_mode)) return true;  // the same names, taken before
  Step();
  return WriteDurably(Note, TakenNoteText(Names)) && SyncFolder(FolderOfDiskPath(Note));
}

void TakeNotedNames(const std::string& RecordPath, const TOpenRecord& Open, TSetRecord& Record, THeldRecord& Held,
                    const std::vector<std::string>* FolderNames) {
  std::vector<std::string> Listed;
  if (!FolderNames && ListFolder(FolderOfDiskPath(RecordPath), Listed)) FolderNames = &Listed;
  if (!FolderNames) return;
  const std::string Prefix = NameOfDiskPath(RecordPath) + std::string(TakenNoteMark);
  std::vector<std::string> Notes, Names;
  for (const std::string& Name : *FolderNames) {
    if (!Name.starts_with(Prefix)) continue;
    const std::string Note = JoinDiskPath(FolderOfDiskPath(RecordPath), Name);
    TOpenRecord Text;
    std::vector<std::string> Taken;
    if (!OpenRecord(Note, Text) || Text.Handle < 0 || !ParseTakenNote(Text.Text, Taken)) continue;
    Names.insert(Names.end(), Taken.begin(), Taken.end());
    Notes.push_back(Note);
  }
  if (Notes.empty()) return;
  // The set's own names of them are taken in Record, written or not; where
  // the record cannot be written anew, the notes go on telling.
  if (TakeNames(RecordPath, Open, Record, Names, Held))
    for (const std::string& Note : Notes) RemoveName(Note);
}

}  // namespace vx::filesets
