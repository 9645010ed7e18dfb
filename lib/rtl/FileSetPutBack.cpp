#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
#include "rtl/FileSetSteps.h"
#include "rtl/OSErrors.h"
#include "rtl/SingleInstance.h"

namespace vx::filesets {

namespace {

// --- Putting a set back ------------------------------------------------------------------
//
// A set whose writer ended midway is put back file by file, the last first,
// by what its names hold (TLook) and these rules:
//  P1. A set goes back whole or not at all: every file of it is looked at
//      before anything is done (CanPutBack), and where one cannot go back
//      (its earlier file gone or changed, or a name that cannot be read to
//      be told), the set is left as it stands, and told.
//  P2. A name is acted on only while it holds what the look saw there:
//      looked at again right before the step, or exchanged with the kept
//      name and what came out looked at after. A file written at a name
//      since the set's writer put its file there stays, and the kept
//      earlier file of that name goes.
//  P3. A file is the set's own only while it is unchanged as the look saw
//      it: the same file, size and times where it stayed at its name, and
//      its bytes the set's wherever it is (a save in place keeps the inode
//      number, a freed inode number is handed out again, and a rename on a
//      FAT stick moves the times). What an exchange or a move takes out of
//      a name that is not the set's own goes back to its name; where it
//      cannot, it stays beside at the kept name, and the user is told.
//
//   at the name     at the kept name       step (TPutBackStep)
//   the set's own   the earlier file       Exchange: the earlier back, the set's own goes
//   the set's own   nothing, and nothing   Clear: the set's own moves to the kept name, goes
//                   stood there before
//   nothing         the earlier file       Return: the earlier back
//   the earlier     a second name of it    DropSecondName
//   anything else   the earlier file, or   DropKept: a later save stays; an exchange or a
//                   the set's own          move cut short
//   the earlier,    anything else          ReturnSave: what an exchange or a move cut
//   or nothing                             short took out of the name goes back
//   anything else   anything else          KeepBeside: it stays there, told
//   the set's own   anything but the       cannot go back (P1)
//                   earlier file (or, where
//                   nothing stood before,
//                   anything)
//   anything else   nothing                nothing to do (a name the user emptied stays so)
//
// A name that holds the earlier file where the set's own has the same bytes
// (the same data saved again) counts as holding the earlier file.

enum class TPutBack { Done, Waits, Failed, Left };  // Left: an earlier file cannot come back (P1)

// What stands at a file's name or its kept name (SecondName: at the kept
// name, a second name of the file at the name).
enum class TStands { Nothing, SecondName, Earlier, SetsOwn, Other };
enum class TPutBackStep { None, Exchange, Clear, Return, DropSecondName, DropKept, ReturnSave, KeepBeside, Cannot };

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

// What a look saw at a file's name and at its kept name.
struct TLook {
  std::optional<struct stat> Name, Kept;  // none: nothing stands there
  TStands AtName = TStands::Nothing, AtKept = TStands::Nothing;
};

// Reads a match that needs telling: false, with the reason in errno and
// logged, where what stands at Path cannot be read to be told.
bool ReadToTell(TMatch Match, const std::string& Path, bool& Yes) {
  if (Match == TMatch::Unknown) {
    const int Error = errno;
    Log("Cannot read " + Path + " to tell whether a set of files cut short put it there: " +
        SysErrorMessage(Error));
    errno = Error;
    return false;
  }
  Yes = Match == TMatch::Yes;
  return true;
}

// Looks at what stands at Path, a name of F (Owner: the set's writer): the
// earlier file first (a file saved again with the same bytes counts as
// such), then the set's own; SecondOf: what a look at F's name saw, where
// Path is the kept name. False, with the reason in errno, when it cannot
// be looked at or read to be told.
bool LookAt(const std::string& Path, const TFileSetEntry& F, uid_t Owner, const std::optional<struct stat>& SecondOf,
            std::optional<struct stat>& Seen, TStands& Stands) {
  struct stat St;
  Seen.reset();
  Stands = TStands::Nothing;
  if (::lstat(Path.c_str(), &St) != 0) return errno == ENOENT || errno == ENOTDIR;
  Seen = St;
  if (SecondOf && SameFile(*SecondOf, St)) {
    Stands = TStands::SecondName;
    return true;
  }
  bool Yes = false;
  if (F.Earlier && !ReadToTell(Holds(Path, St, *F.Earlier, Owner), Path, Yes)) return false;
  if (Yes) {
    Stands = TStands::Earlier;
    return true;
  }
  if (!ReadToTell(Holds(Path, St, SetsOwnFile(F), Owner), Path, Yes)) return false;
  Stands = Yes ? TStands::SetsOwn : TStands::Other;
  return true;
}

// Looks at F's name (unless Known: CanPutBack tells what it holds) and its
// kept name.
bool LookAtNames(const TFileSetEntry& F, uid_t Owner, bool Known, TLook& Look) {
  return (Known || LookAt(F.Target, F, Owner, std::nullopt, Look.Name, Look.AtName)) &&
         LookAt(F.Kept, F, Owner, Look.Name, Look.Kept, Look.AtKept);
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

// Looks at every file of the set before anything is put back (P1): false
// where one cannot go back, with Why: EarlierLost, or Failed where a name
// cannot be read to be told (the reason in errno).
bool CanPutBack(const TSetRecord& Record, uid_t Owner, TSetLeft::TWhy& Why) {
  std::map<std::string, TNameAfter> After;
  for (std::size_t i = Record.Files.size(); i-- > 0;) {
    const TFileSetEntry& F = Record.Files[i];
    const auto Known = After.find(F.Target);
    TLook Look;
    if (!LookAtNames(F, Owner, Known != After.end(), Look)) {
      Why = TSetLeft::Failed;
      return false;
    }
    if (Known != After.end()) Look.AtName = Known->second.For(F);
    switch (StepFor(Look.AtName, Look.AtKept, F.Earlier.has_value())) {
      case TPutBackStep::Cannot: Why = TSetLeft::EarlierLost; return false;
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
  return true;
}

// Takes what an exchange or a move took out of F's name, now at its kept
// name, back to the name (P3): by an exchange where the name holds the
// earlier file again (Earlier: the look at it, which then goes), else only
// into an empty name. Where it cannot go back, it stays beside at the kept
// name, for the user to be told (Beside).
bool ReturnSave(const TFileSetEntry& F, const std::optional<struct stat>& Earlier,
                std::vector<TSetLeftFile>& Beside) {
  auto KeptBeside = [&] {
    Log(F.Kept + " holds a file saved at " + F.Target + " while a set of files cut short was put back: it stays");
    Beside.push_back({F.Target, F.Kept});
    return true;
  };
  if (!Earlier) {
    if (RenameNoReplace(F.Kept, F.Target)) return true;
    return errno == EEXIST ? KeptBeside() : false;
  }
  if (::renameat2(AT_FDCWD, F.Kept.c_str(), AT_FDCWD, F.Target.c_str(), RENAME_EXCHANGE) == 0) {
    struct stat Now;
    if (::lstat(F.Kept.c_str(), &Now) == 0 && SameFile(Now, *Earlier)) return RemoveName(F.Kept);
    return KeptBeside();  // another save came between: the one taken out stays beside
  }
  if (errno == ENOENT) return ReturnSave(F, std::nullopt, Beside);
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // Where names cannot be exchanged, the earlier file is replaced only while
  // it stands as the look saw it; a save at the name since stays.
  if (!Unchanged(F.Target, Earlier)) return KeptBeside();
  return ::rename(F.Kept.c_str(), F.Target.c_str()) == 0;
}

// Whether what an exchange or a move took out of F's name, now at its kept
// name, is the set's own file (P3): its bytes the set's. What cannot be
// read is none of the set's (its writer could read it).
bool TakenOutIsSetsOwn(const TFileSetEntry& F, uid_t Owner) {
  struct stat St;
  return ::lstat(F.Kept.c_str(), &St) == 0 && Holds(F.Kept, St, SetsOwnFile(F), Owner) == TMatch::Yes;
}

// Exchange: the earlier file, at F's kept name, comes back over the set's
// own file at its name; the names are exchanged where the file system can,
// and what came out goes when it is the set's own, else back to its name
// (P3). Where names cannot be exchanged, the name is looked at again right
// before the rename: unchanged, and its bytes the set's.
bool ExchangeSetsOwn(const TFileSetEntry& F, const TLook& Look, uid_t Owner, std::vector<TSetLeftFile>& Beside) {
  if (::renameat2(AT_FDCWD, F.Kept.c_str(), AT_FDCWD, F.Target.c_str(), RENAME_EXCHANGE) == 0) {
    if (TakenOutIsSetsOwn(F, Owner)) return RemoveName(F.Kept);
    return ReturnSave(F, Look.Kept, Beside);
  }
  if (errno == ENOENT) {
    // The name went meanwhile (a save by delete and create): the earlier
    // file comes back into it, unless a file came there since.
    if (RenameNoReplace(F.Kept, F.Target)) return true;
    return errno == EEXIST && RemoveName(F.Kept);
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  struct stat St;
  if (Unchanged(F.Target, Look.Name) && ::lstat(F.Target.c_str(), &St) == 0 &&
      Holds(F.Target, St, SetsOwnFile(F), Owner) == TMatch::Yes && Unchanged(F.Target, Look.Name))
    return ::rename(F.Kept.c_str(), F.Target.c_str()) == 0;
  return RemoveName(F.Kept);  // a save since stays; the earlier file goes
}

// Clear: the set's own file at F's name, where nothing stood before the
// set, moves to the kept name and goes there when it is the set's own,
// else it goes back to its name (P3).
bool ClearSetsOwn(const TFileSetEntry& F, uid_t Owner, std::vector<TSetLeftFile>& Beside) {
  if (!RenameNoReplace(F.Target, F.Kept)) return errno == ENOENT;
  if (TakenOutIsSetsOwn(F, Owner)) return RemoveName(F.Kept);
  return ReturnSave(F, std::nullopt, Beside);
}

// Puts back one file of a set (Owner: the set's writer) by what its names
// hold now (StepFor), and then its temporary goes. It looks at what stands
// there now, so that it can be done again after a kill. Left where the
// file cannot go back now (its names changed since CanPutBack); Failed,
// with the reason in errno, where a name cannot be acted on or read to be
// told. A file kept beside (P3) is added to Beside.
TPutBack PutBackFile(const TFileSetEntry& F, uid_t Owner, std::vector<TSetLeftFile>& Beside) {
  TLook Look;
  if (!LookAtNames(F, Owner, false, Look)) return TPutBack::Failed;
  const TPutBackStep What = StepFor(Look.AtName, Look.AtKept, F.Earlier.has_value());
  if (What == TPutBackStep::Cannot) return TPutBack::Left;
  if (What != TPutBackStep::None) Step();
  bool Done = true;
  switch (What) {
    case TPutBackStep::Exchange: Done = ExchangeSetsOwn(F, Look, Owner, Beside); break;
    case TPutBackStep::Clear: Done = ClearSetsOwn(F, Owner, Beside); break;
    case TPutBackStep::Return:
      // A file that came into the name meanwhile stays; the earlier goes.
      Done = RenameNoReplace(F.Kept, F.Target) || (errno == EEXIST && RemoveName(F.Kept));
      break;
    case TPutBackStep::DropSecondName:
    case TPutBackStep::DropKept: Done = RemoveName(F.Kept); break;
    case TPutBackStep::ReturnSave:
      Done = ReturnSave(F, Look.AtName == TStands::Earlier ? Look.Name : std::nullopt, Beside);
      break;
    case TPutBackStep::KeepBeside:
      Log(F.Kept + " is not the file that a set of files cut short kept there: it stays as it stands, and " +
          F.Target + " keeps what it holds");
      Beside.push_back({F.Target, F.Kept});
      break;
    default: break;
  }
  if (!Done) return TPutBack::Failed;
  struct stat Temporary;
  if (::lstat(F.Temporary.c_str(), &Temporary) == 0 && S_ISREG(Temporary.st_mode)) {
    Step();
    if (!RemoveName(F.Temporary)) return TPutBack::Failed;
  }
  return TPutBack::Done;
}

// Puts back what the set's writer did, the last file first, once every
// file of it has been looked at (P1); the record at RecordPath, and then
// the references, go once it is all back. Owner: the writer as the file
// system tells (the record's owner). While a folder of the set is away
// (ENOENT), the set waits, recorded, to be put back whole (Waits). Failed:
// with the reason in errno; Left: Why says why it cannot go back. Files
// kept beside their names (P3) are added to Beside.
TPutBack PutBack(const TSetRecord& Record, const std::string& RecordPath, uid_t Owner, TSetLeft::TWhy& Why,
                 std::vector<TSetLeftFile>& Beside) {
  for (const TSetFolder& Folder : Record.Folders)
    if (FolderAway(Folder)) {
      errno = ENOENT;
      return TPutBack::Waits;
    }
  if (!CanPutBack(Record, Owner, Why)) return Why == TSetLeft::Failed ? TPutBack::Failed : TPutBack::Left;
  for (std::size_t i = Record.Files.size(); i-- > 0;) {
    const TPutBack Put = PutBackFile(Record.Files[i], Owner, Beside);
    if (Put == TPutBack::Done) continue;
    Why = Put == TPutBack::Left ? TSetLeft::EarlierLost : TSetLeft::Failed;
    return Put;
  }
  if (!SyncTargetFolders(Record.Files)) {
    Why = TSetLeft::Failed;
    return TPutBack::Failed;
  }
  Step();
  if (!RemoveName(RecordPath) || !SyncFolder(FolderOfDiskPath(RecordPath))) {
    Why = TSetLeft::Failed;
    return TPutBack::Failed;
  }
  // A reference left now names no record: whoever finds it removes it.
  for (const std::string& Reference : Record.References) {
    Step();
    RemoveName(Reference);
  }
  return TPutBack::Done;
}

// How long a save waits for another process putting a set back in its
// folder: putting back takes a moment, even on a slow share.
constexpr std::chrono::seconds PutBackLockWait(5);

}  // namespace

bool RestoreRecord(const std::string& RecordPath, const std::string& Mark) {
  int Handle = -1;
  if (!OpenMarkedFile(RecordPath, Handle)) {
    Leave(RecordPath, TSetLeft::Failed, errno, {});
    return false;
  }
  if (Handle < 0) return true;
  struct stat Opened, Named;
  std::string Text;
  TSetRecord Record;
  std::optional<TSetLeft::TWhy> Left;
  TSetLeft::TWhy Why = TSetLeft::Failed;
  std::vector<TSetLeftFile> Beside;
  int Error = 0;
  if (!ReadHandle(Handle, Text, RecordLimit)) {
    Left = errno == EFBIG ? TSetLeft::Damaged : TSetLeft::Failed;
    Error = errno;
  } else if (!ParseRecord(Text, Mark, Record)) {
    Left = WhyUnread(Text) == TUnreadRecord::OtherForm ? TSetLeft::OtherForm : TSetLeft::Damaged;
  } else if (LockWithin(Handle, Told(RecordPath, TSetLeft::Held) ? std::chrono::seconds(0) : PutBackLockWait) ==
             EWOULDBLOCK) {
    // Where the file system has no locks, it goes without.
    Left = TSetLeft::Held;
    Error = EWOULDBLOCK;
  } else if (::fstat(Handle, &Opened) != 0) {
    Left = TSetLeft::Failed;
    Error = errno;
  } else if (Opened.st_nlink == 0 || ::lstat(RecordPath.c_str(), &Named) != 0 || !SameFile(Opened, Named)) {
    // Put back meanwhile by another process.
  } else if (const TPutBack Put = PutBack(Record, RecordPath, Opened.st_uid, Why, Beside);
             Put == TPutBack::Failed || Put == TPutBack::Left) {
    Left = Why;
    Error = Put == TPutBack::Failed ? errno : 0;
  }
  ::close(Handle);
  if (!Beside.empty()) Leave(RecordPath, TSetLeft::KeptBeside, 0, Beside);
  if (!Left) return true;
  Leave(RecordPath, *Left, Error, Record.Files.empty() ? FilesLeft(FilesNamed(Text)) : FilesLeft(Record));
  errno = Error ? Error : EBADMSG;
  return false;
}

bool RestoreReferencedSet(const std::string& Path, const std::string& Mark, TSetReference& Reference) {
  Reference = {};
  int Handle = -1;
  if (!OpenMarkedFile(Path, Handle)) {
    Leave(Path, TSetLeft::Failed, errno, {});
    return false;
  }
  if (Handle < 0) return true;
  std::string Text;
  const bool Read = ReadHandle(Handle, Text, RecordLimit);
  const int Error = errno;
  ::close(Handle);
  if (!Read && Error != EFBIG) {
    Leave(Path, TSetLeft::Failed, Error, {});
    errno = Error;
    return false;
  }
  if (Read && ParseReference(Text, Mark, Reference)) return RestoreRecord(Reference.Record, Mark);
  Reference = {};
  const std::string Record = Read ? RecordNamed(Text, Mark) : std::string();
  struct stat St;
  if (Record.empty() || ::lstat(Record.c_str(), &St) != 0) {
    Leave(Path, WhyUnread(Text) == TUnreadRecord::OtherForm ? TSetLeft::OtherForm : TSetLeft::Damaged, 0, {});
    errno = EBADMSG;
    return false;
  }
  if (!RestoreRecord(Record, Mark)) return false;
  if (::lstat(Record.c_str(), &St) != 0 && errno == ENOENT) RemoveName(Path);
  return true;
}

int PutBackUnfinished(const TSetRecord& Record, const std::string& RecordPath, uid_t Owner) {
  TSetLeft::TWhy Why = TSetLeft::Failed;
  std::vector<TSetLeftFile> Beside;
  const TPutBack Put = PutBack(Record, RecordPath, Owner, Why, Beside);
  const int Error = Put == TPutBack::Left ? ENOENT : errno;
  if (!Beside.empty()) Leave(RecordPath, TSetLeft::KeptBeside, 0, Beside);
  if (Put == TPutBack::Left) Leave(RecordPath, TSetLeft::EarlierLost, 0, FilesLeft(Record));
  return Put == TPutBack::Done ? 0 : Error;
}

}  // namespace vx::filesets
