#include "rtl/DiskFileSets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
#include <utility>

#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
#include "rtl/WriterMarks.h"

namespace vx {

namespace {

// --- Steps, and the sets this process is putting in place ------------------------

std::function<void()>& StepHook() {
  static std::function<void()> Hook;
  return Hook;
}

void Step() {
  if (const auto& Hook = StepHook()) Hook();
}

std::mutex& CommittingLock() {
  static std::mutex Lock;
  return Lock;
}

std::set<std::string>& Committing() {
  static std::set<std::string> Marks;
  return Marks;
}

// The marks of the sets that this process's objects are committing now:
// any other set of this process is one left by a commit that could not
// put it back, or by an earlier process of the same id.
class TCommitting {
 public:
  explicit TCommitting(std::string Mark) : FMark(std::move(Mark)) {
    std::lock_guard Guard(CommittingLock());
    Committing().insert(FMark);
  }
  ~TCommitting() {
    std::lock_guard Guard(CommittingLock());
    Committing().erase(FMark);
  }
  TCommitting(const TCommitting&) = delete;
  TCommitting& operator=(const TCommitting&) = delete;

 private:
  std::string FMark;
};

// Whether the writer of a mark of this machine has ended (Writer from the
// mark).
bool WriterEnded(const TWriter& Writer, const std::string& Mark) {
  if (!WriterRuns(Writer)) return true;
  if (Writer.Pid != ::getpid()) return false;
  std::lock_guard Guard(CommittingLock());
  return !Committing().contains(Mark);
}

// --- Files and folders ---------------------------------------------------------------

std::string AbsoluteDiskPath(const std::string& DiskPath) {
  if (DiskPath.starts_with('/')) return DiskPath;
  char Here[4096];
  return ::getcwd(Here, sizeof Here) ? JoinDiskPath(Here, DiskPath) : DiskPath;
}

bool RemoveName(const std::string& DiskPath) { return ::unlink(DiskPath.c_str()) == 0 || errno == ENOENT; }

// Flushes a folder's names to the disk. A file system that cannot flush a
// folder (EINVAL) keeps its names as it keeps them.
bool SyncFolder(const std::string& DiskFolder) {
  const int Handle = ::open(DiskFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return false;
  const bool Synced = ::fsync(Handle) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int Error = errno;
  ::close(Handle);
  errno = Error;
  return Synced;
}

bool SyncFolders(const std::vector<std::string>& Paths, std::size_t* Failed = nullptr) {
  std::vector<std::string> Done;
  for (std::size_t i = 0; i < Paths.size(); ++i) {
    const std::string Folder = FolderOfDiskPath(Paths[i]);
    if (std::find(Done.begin(), Done.end(), Folder) != Done.end()) continue;
    if (!SyncFolder(Folder)) {
      if (Failed) *Failed = i;
      return false;
    }
    Done.push_back(Folder);
  }
  return true;
}

// SyncFolders of the targets of a set's files.
bool SyncTargetFolders(const std::vector<TFileSetEntry>& Files, std::size_t* Failed = nullptr) {
  std::vector<std::string> Targets;
  for (const TFileSetEntry& F : Files) Targets.push_back(F.Target);
  return SyncFolders(Targets, Failed);
}

// Writes a new small file and flushes it; readable by every user who may
// put the set back, whatever the umask. Owner: the file's owner as the file
// system tells. False, with the reason in errno, when it cannot be written;
// nothing is left then.
bool WriteDurably(const std::string& DiskPath, const std::string& Text, uid_t* Owner = nullptr) {
  const int Handle = ::open(DiskPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (Handle < 0) return false;
  ::fchmod(Handle, 0644);
  // Records are small (RecordLimit): their size fits FileWrite's count.
  int Error = FileWrite(Handle, Text.data(), static_cast<int>(Text.size())) < 0 ? errno : 0;
  if (!Error && ::fsync(Handle) != 0) Error = errno;
  struct stat St;
  if (!Error && Owner) {
    if (::fstat(Handle, &St) == 0) *Owner = St.st_uid;
    else Error = errno;
  }
  if (::close(Handle) != 0 && !Error) Error = errno;
  if (!Error) return true;
  ::unlink(DiskPath.c_str());
  errno = Error;
  return false;
}

// Reads a whole small file from an open handle; false beyond Limit bytes.
bool ReadHandle(int Handle, std::string& Text, std::size_t Limit) {
  Text.clear();
  char Buffer[8192];
  for (;;) {
    const ssize_t Got = ::read(Handle, Buffer, sizeof Buffer);
    if (Got == 0) return true;
    if (Got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Text.append(Buffer, static_cast<std::size_t>(Got));
    if (Text.size() > Limit) {
      errno = EFBIG;
      return false;
    }
  }
}

// --- The record and its references ----------------------------------------------------
//
// Text in lines ending in "\n"; a path is written with "\" as "\\" and a
// line end as "\n". A record:
//
//   vx file set 1
//   file <name>               for each file, in the order put in place:
//   temporary <name>            <name>.~<mark of this writer>
//   kept <name>                 <name>.~kept-<mark of this writer>
//   earlier 0|1                 whether a file stood at the name before
//   new <device> <inode>        the new file's identity, in decimal
//   reference <name>          for each reference: .~setref-<the set's mark>
//   end
//
// A reference:
//
//   vx file set reference 1
//   set <name>                the record: .~set-<the set's mark>
//   end
//
// Names are full disk paths. Whatever does not read exactly so, with the
// names of the set's writer, is no record: one cut short by a writer that
// died while writing it (nothing of the set was put in place then).

const char* const RecordTitle = "vx file set 1";
const char* const ReferenceTitle = "vx file set reference 1";
constexpr std::size_t RecordLimit = 16 << 20;

std::string Escaped(const std::string& Path) {
  std::string Text;
  for (const char C : Path) {
    if (C == '\\') Text += "\\\\";
    else if (C == '\n') Text += "\\n";
    else Text += C;
  }
  return Text;
}

bool Unescaped(std::string_view Text, std::string& Path) {
  Path.clear();
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\\') {
      Path += Text[i];
      continue;
    }
    if (++i == Text.size()) return false;
    if (Text[i] == '\\') Path += '\\';
    else if (Text[i] == 'n') Path += '\n';
    else return false;
  }
  return true;
}

struct TRecord {
  std::vector<TFileSetEntry> Files;
  std::vector<std::string> References;
};

std::string RecordText(const TRecord& Record) {
  std::string Text = std::string(RecordTitle) + "\n";
  for (const TFileSetEntry& F : Record.Files)
    Text += "file " + Escaped(F.Target) + "\ntemporary " + Escaped(F.Temporary) + "\nkept " + Escaped(F.Kept) +
            "\nearlier " + (F.Earlier ? "1" : "0") + "\nnew " + std::to_string(F.Device) + " " +
            std::to_string(F.Inode) + "\n";
  for (const std::string& R : Record.References) Text += "reference " + Escaped(R) + "\n";
  return Text + "end\n";
}

std::string ReferenceText(const std::string& Record) {
  return std::string(ReferenceTitle) + "\nset " + Escaped(Record) + "\nend\n";
}

// The lines of a text that ends in a line end; false when it does not.
bool SplitLines(std::string_view Text, std::vector<std::string_view>& Lines) {
  if (Text.empty() || Text.back() != '\n') return false;
  for (std::size_t Start = 0; Start < Text.size();) {
    const std::size_t End = Text.find('\n', Start);
    Lines.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return true;
}

// A line "<key> <value>"; the value unescaped.
bool PathLine(std::string_view Line, std::string_view Key, std::string& Path) {
  return Line.size() > Key.size() && Line.starts_with(Key) && Line[Key.size()] == ' ' &&
         Unescaped(Line.substr(Key.size() + 1), Path);
}

bool Number(std::string_view Text, unsigned long long& Value) {
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return !Text.empty() && Error == std::errc() && End == Text.data() + Text.size();
}

// Whether Path is a full path of a name in a folder, that name being Prefix
// followed by Mark.
bool NamedWith(const std::string& Path, const std::string& Prefix, const std::string& Mark) {
  if (!Path.starts_with('/')) return false;
  const std::string Name = NameOfDiskPath(Path);
  return Name == Prefix + Mark;
}

// Whether Path is a full path of a file's name (not a folder's mark).
bool IsFilePath(const std::string& Path) {
  if (!Path.starts_with('/')) return false;
  const std::string Name = NameOfDiskPath(Path);
  return !Name.empty() && Name != "." && Name != "..";
}

// Whether Derived is Target's name followed by Prefix and a mark of Writer.
bool WritersNameOf(const std::string& Derived, const std::string& Target, std::string_view Prefix,
                   const TWriter& Writer) {
  return Derived.starts_with(Target) && WriterOfName(std::string_view(Derived).substr(Target.size()), Prefix) == Writer;
}

bool ParseRecord(std::string_view Text, const std::string& Mark, TRecord& Record) {
  const TWriter Writer = WriterOfMark(Mark);
  std::vector<std::string_view> Lines;
  if (!Writer || !SplitLines(Text, Lines) || Lines.size() < 3 || Lines.front() != RecordTitle ||
      Lines.back() != "end")
    return false;
  std::size_t i = 1;
  while (i + 5 < Lines.size() && Lines[i].starts_with("file ")) {
    TFileSetEntry F;
    unsigned long long Device = 0, Inode = 0;
    const std::string_view New = Lines[i + 4];
    const std::size_t Blank = New.find(' ', 4);
    if (!PathLine(Lines[i], "file", F.Target) || !PathLine(Lines[i + 1], "temporary", F.Temporary) ||
        !PathLine(Lines[i + 2], "kept", F.Kept) || (Lines[i + 3] != "earlier 0" && Lines[i + 3] != "earlier 1") ||
        !New.starts_with("new ") || Blank == std::string_view::npos || !Number(New.substr(4, Blank - 4), Device) ||
        !Number(New.substr(Blank + 1), Inode))
      return false;
    F.Earlier = Lines[i + 3] == "earlier 1";
    F.Device = static_cast<dev_t>(Device);
    F.Inode = static_cast<ino_t>(Inode);
    if (!IsFilePath(F.Target) || !WritersNameOf(F.Temporary, F.Target, TemporaryMark, Writer) ||
        !WritersNameOf(F.Kept, F.Target, KeptMark, Writer))
      return false;
    Record.Files.push_back(std::move(F));
    i += 5;
  }
  for (; i + 1 < Lines.size(); ++i) {
    std::string Reference;
    if (!PathLine(Lines[i], "reference", Reference) ||
        !NamedWith(Reference, std::string(SetReferenceMark), Mark))
      return false;
    Record.References.push_back(std::move(Reference));
  }
  return !Record.Files.empty();
}

// The record that a reference names; false when the reference does not
// read as one of the set Mark.
bool ParseReference(std::string_view Text, const std::string& Mark, std::string& Record) {
  std::vector<std::string_view> Lines;
  return SplitLines(Text, Lines) && Lines.size() == 3 && Lines[0] == ReferenceTitle && Lines[2] == "end" &&
         PathLine(Lines[1], "set", Record) && NamedWith(Record, std::string(SetRecordMark), Mark);
}

// --- Putting a set back ------------------------------------------------------------------

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Puts back what the set's writer did, the last file first; the record at
// RecordPath, and then the references, go once it is all back. Each step
// looks at what stands there now, so that it can be done again after a
// kill. Owner: the writer as the file system tells (the record's owner).
bool PutBack(const TRecord& Record, const std::string& RecordPath, uid_t Owner) {
  for (std::size_t i = Record.Files.size(); i-- > 0;) {
    const TFileSetEntry& F = Record.Files[i];
    const char* Target = F.Target.c_str();
    struct stat Kept, Now;
    const bool Stands = ::lstat(Target, &Now) == 0;
    if (::lstat(F.Kept.c_str(), &Kept) == 0 && !S_ISDIR(Kept.st_mode)) {
      // The earlier file comes back over the set's own file or into an
      // empty name. Still under its name too (a second name not yet
      // followed by the new file), or replaced since by another user's
      // file or a folder, it needs its kept name no more.
      Step();
      if (!Stands || (!SameFile(Now, Kept) && !S_ISDIR(Now.st_mode) && Now.st_uid == Owner)) {
        if (::rename(F.Kept.c_str(), Target) != 0) return false;
      } else if (!RemoveName(F.Kept)) {
        return false;
      }
    } else if (!F.Earlier && Stands && S_ISREG(Now.st_mode) && Now.st_dev == F.Device && Now.st_ino == F.Inode &&
               Now.st_uid == Owner) {
      // The set's file where none stood before.
      Step();
      if (!RemoveName(F.Target)) return false;
    }
    struct stat Temporary;
    if (::lstat(F.Temporary.c_str(), &Temporary) == 0 && S_ISREG(Temporary.st_mode)) {
      Step();
      if (!RemoveName(F.Temporary)) return false;
    }
  }
  if (!SyncTargetFolders(Record.Files)) return false;
  Step();
  if (!RemoveName(RecordPath) || !SyncFolder(FolderOfDiskPath(RecordPath))) return false;
  // A reference left now names no record: whoever finds it removes it.
  for (const std::string& Reference : Record.References) {
    Step();
    RemoveName(Reference);
  }
  return true;
}

// What a record or reference file holds: ours, the form of another version
// (its title names the kind and another form; left as it is), or neither:
// cut short by a writer that died while writing it, before anything of its
// set was put in place, or damaged.
enum class TReading { Ours, OtherVersion, Neither };

TReading ReadingOf(std::string_view Text, std::string_view Title, bool Parsed) {
  if (Parsed) return TReading::Ours;
  const std::string_view Kind = Title.substr(0, Title.rfind(' ') + 1);  // "vx file set "
  const std::string_view First = Text.substr(0, Text.find('\n'));
  return First != Title && First.starts_with(Kind) && Text.ends_with("\n") ? TReading::OtherVersion
                                                                          : TReading::Neither;
}

// Puts back the set whose record is at RecordPath, its writer (Mark) having
// ended. One process at a time does (a lock on the record); the next finds
// it gone. A record cut short goes.
bool RestoreRecord(const std::string& RecordPath, const std::string& Mark) {
  const int Handle = ::open(RecordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (Handle < 0) return errno == ENOENT || errno == ENOTDIR;
  // Where the file system has no locks, it goes without.
  while (::flock(Handle, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat Opened, Named;
  bool Done = true;
  int Error = 0;
  std::string Text;
  TRecord Record;
  if (::fstat(Handle, &Opened) != 0) {
    Done = false;
    Error = errno;
  } else if (!S_ISREG(Opened.st_mode) || Opened.st_nlink == 0 || ::lstat(RecordPath.c_str(), &Named) != 0 ||
             !SameFile(Opened, Named)) {
    // Put back meanwhile by another process.
  } else if (!ReadHandle(Handle, Text, RecordLimit) && errno != EFBIG) {
    Done = false;
    Error = errno;
  } else if (const TReading Reading = ReadingOf(Text, RecordTitle, ParseRecord(Text, Mark, Record));
             Reading == TReading::Neither) {
    Done = RemoveName(RecordPath);
    Error = errno;
  } else if (Reading == TReading::Ours) {
    Done = PutBack(Record, RecordPath, Opened.st_uid);
    Error = errno;
  }
  ::close(Handle);
  errno = Error;
  return Done;
}

// The record that a reference names (Record empty: none to follow); false,
// with the reason in errno, when the reference cannot be read. A reference
// cut short goes.
bool FollowReference(const std::string& Path, const std::string& Mark, std::string& Record) {
  Record.clear();
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (Handle < 0) return errno == ENOENT;
  std::string Text;
  const bool Read = ReadHandle(Handle, Text, 1 << 16) || errno == EFBIG;
  const int Error = errno;
  ::close(Handle);
  errno = Error;
  if (!Read) return false;
  const bool Parsed = ParseReference(Text, Mark, Record);
  if (!Parsed) Record.clear();
  if (ReadingOf(Text, ReferenceTitle, Parsed) == TReading::Neither) RemoveName(Path);
  return true;
}

// The names in a folder that are Prefix and a mark of a writer that has
// ended, with the mark.
std::vector<std::pair<std::string, std::string>> DeadWritersNames(const std::string& DiskFolder,
                                                                   const std::vector<std::string>& Names,
                                                                   std::string_view Prefix) {
  std::vector<std::pair<std::string, std::string>> Found;
  for (const std::string& Name : Names) {
    const TWriter Writer = WriterOfName(Name, Prefix);
    const std::string Mark = Name.substr(std::min(Name.size(), Prefix.size()));
    if (Writer && WriterEnded(Writer, Mark)) Found.emplace_back(JoinDiskPath(DiskFolder, Name), Mark);
  }
  return Found;
}

bool ListFolder(const std::string& DiskFolder, std::vector<std::string>& Names) {
  DIR* Folder = ::opendir(DiskFolder.c_str());
  if (!Folder) return false;
  while (const dirent* Entry = ::readdir(Folder)) Names.emplace_back(Entry->d_name);
  ::closedir(Folder);
  return true;
}

}  // namespace

// --- TAtomicDiskFileSet ------------------------------------------------------------------

TAtomicDiskFileSet::~TAtomicDiskFileSet() { Clear(); }

void TAtomicDiskFileSet::Clear() {
  const int Error = errno;
  for (const TFileSetEntry& F : FFiles) ::unlink(F.Temporary.c_str());
  FFiles.clear();
  errno = Error;
}

bool TAtomicDiskFileSet::Add(const std::string& DiskPath, std::string_view Data) {
  TAtomicDiskFile File(AbsoluteDiskPath(DiskPath), FSharedMode);
  if (!File.Create() || !File.Write(Data)) return false;
  TFileSetEntry F;
  F.Target = File.DiskPath();
  F.Temporary = File.TakeTemporary();
  struct stat New;
  if (::lstat(F.Temporary.c_str(), &New) != 0) {
    const int Error = errno;
    ::unlink(F.Temporary.c_str());
    errno = Error;
    return false;
  }
  F.Device = New.st_dev;
  F.Inode = New.st_ino;
  FFiles.push_back(std::move(F));
  return true;
}

bool TAtomicDiskFileSet::Fail(std::size_t File, const std::string& Record, const std::vector<std::string>& References,
                              uid_t Owner) {
  const int Error = errno;
  FFailedFile = File;
  FPutBackError = PutBack(TRecord{FFiles, References}, Record, Owner) ? 0 : errno;
  Clear();
  errno = Error;
  return false;
}

bool TAtomicDiskFileSet::Commit() {
  FFailedFile = 0;
  FPutBackError = 0;
  if (FFiles.empty()) return true;
  const std::string Mark = NewWriterMark();
  const TCommitting Registered(Mark);
  // Each earlier file's kept name, free now; only this process makes names
  // of its marks.
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    TFileSetEntry& F = FFiles[i];
    struct stat St;
    do F.Kept = F.Target + std::string(KeptMark) + NewWriterMark();
    while (::lstat(F.Kept.c_str(), &St) == 0);
    F.Earlier = (::lstat(F.Target.c_str(), &St) == 0 && !S_ISDIR(St.st_mode)) ||
                std::any_of(FFiles.begin(), FFiles.begin() + static_cast<std::ptrdiff_t>(i),
                            [&](const TFileSetEntry& Before) { return Before.Target == F.Target; });
  }
  // The record beside the first file, a reference beside the first file of
  // each other folder, and one in the user's list where it can be made.
  const std::string Record = JoinDiskPath(FolderOfDiskPath(FFiles[0].Target), std::string(SetRecordMark) + Mark);
  std::vector<std::pair<std::string, std::size_t>> Beside;  // reference, its folder's first file
  std::vector<std::string> References;
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    const std::string Reference =
        JoinDiskPath(FolderOfDiskPath(FFiles[i].Target), std::string(SetReferenceMark) + Mark);
    if (FolderOfDiskPath(Reference) == FolderOfDiskPath(Record) ||
        std::find(References.begin(), References.end(), Reference) != References.end())
      continue;
    Beside.emplace_back(Reference, i);
    References.push_back(Reference);
  }
  const std::string List = FileSetListFolder();
  std::string Listed;
  if (MakePrivateDiskFolder(List)) Listed = JoinDiskPath(List, std::string(SetReferenceMark) + Mark);
  if (!Listed.empty()) References.push_back(Listed);

  uid_t Owner = ::geteuid();
  Step();
  if (!WriteDurably(Record, RecordText(TRecord{FFiles, References}), &Owner)) return Fail(0, Record, {}, Owner);
  const std::string Pointer = ReferenceText(Record);
  for (std::size_t r = 0; r < Beside.size(); ++r) {
    Step();
    if (!WriteDurably(Beside[r].first, Pointer)) return Fail(Beside[r].second, Record, References, Owner);
  }
  if (!Listed.empty()) {
    Step();
    if (!WriteDurably(Listed, Pointer) || !SyncFolder(List)) RemoveName(Listed);
  }
  std::vector<std::string> Written{Record};
  for (const auto& [Reference, First] : Beside) Written.push_back(Reference);
  std::size_t Unsynced = 0;
  if (!SyncFolders(Written, &Unsynced))
    return Fail(Unsynced == 0 ? 0 : Beside[Unsynced - 1].second, Record, References, Owner);

  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    const TFileSetEntry& F = FFiles[i];
    Step();
    if (::link(F.Target.c_str(), F.Kept.c_str()) != 0 && errno != ENOENT) {
      if (errno == EEXIST) return Fail(i, Record, References, Owner);
      // No hard links here (a FAT disk, a Windows share), or none to
      // another user's file (protected_hardlinks): the earlier file moves
      // aside. Where a folder stands, nothing is kept (the file cannot take
      // the name anyway).
      struct stat St;
      if (::lstat(F.Target.c_str(), &St) != 0) {
        if (errno != ENOENT) return Fail(i, Record, References, Owner);
      } else if (!S_ISDIR(St.st_mode)) {
        Step();
        if (::rename(F.Target.c_str(), F.Kept.c_str()) != 0) return Fail(i, Record, References, Owner);
      }
    }
    Step();
    if (::rename(F.Temporary.c_str(), F.Target.c_str()) != 0) return Fail(i, Record, References, Owner);
  }
  if (!SyncTargetFolders(FFiles, &Unsynced)) return Fail(Unsynced, Record, References, Owner);
  // The set is the new one once its record is gone.
  Step();
  if (!RemoveName(Record) || !SyncFolder(FolderOfDiskPath(Record))) return Fail(0, Record, References, Owner);
  for (const std::string& Reference : References) {
    Step();
    RemoveName(Reference);
  }
  for (const TFileSetEntry& F : FFiles) {
    struct stat St;
    if (::lstat(F.Kept.c_str(), &St) != 0) continue;
    Step();
    RemoveName(F.Kept);
  }
  FFiles.clear();
  return true;
}

// --- Tidying -------------------------------------------------------------------------------

bool RestoreDeadWritersFileSets(const std::string& DiskFolder, std::vector<std::string>* NamesAfter) {
  std::vector<std::string> Names;
  if (!ListFolder(DiskFolder, Names)) return true;  // nothing can be tidied here; a save meets the reason itself
  bool Restored = true;
  int Error = 0;
  auto Failed = [&] {
    Restored = false;
    Error = errno;
  };
  const auto Records = DeadWritersNames(DiskFolder, Names, SetRecordMark),
             References = DeadWritersNames(DiskFolder, Names, SetReferenceMark);
  for (const auto& [Record, Mark] : Records)
    if (!RestoreRecord(Record, Mark)) Failed();
  for (const auto& [Reference, Mark] : References) {
    std::string Record;
    if (!FollowReference(Reference, Mark, Record) || (!Record.empty() && !RestoreRecord(Record, Mark))) {
      Failed();
      continue;
    }
    // The record gone, its set is over; while its folder cannot be seen (a
    // disk not mounted now) the reference keeps the kept files here.
    struct stat St;
    if (!Record.empty() && ::lstat(Record.c_str(), &St) != 0 && errno == ENOENT &&
        ::stat(FolderOfDiskPath(Record).c_str(), &St) == 0)
      RemoveName(Reference);
  }
  // Kept files of ended writers whose sets here are over: they go when
  // their name holds a file.
  std::set<TWriter> Open;
  std::vector<std::string> Now;
  if (Records.empty() && References.empty()) Now = std::move(Names);
  else ListFolder(DiskFolder, Now);
  for (const std::string& Name : Now)
    for (const std::string_view Prefix : {SetRecordMark, SetReferenceMark})
      if (TWriter Writer = WriterOfName(Name, Prefix)) Open.insert(std::move(Writer));
  for (const std::string& Name : Now) {
    const std::size_t At = Name.rfind(KeptMark);
    if (At == std::string::npos || At == 0) continue;
    const TWriter Writer = WriterOfName(std::string_view(Name).substr(At), KeptMark);
    if (!Writer || Open.contains(Writer) || WriterRuns(Writer)) continue;
    struct stat St;
    if (::lstat(JoinDiskPath(DiskFolder, Name.substr(0, At)).c_str(), &St) == 0)
      RemoveName(JoinDiskPath(DiskFolder, Name));
  }
  if (NamesAfter) *NamesAfter = std::move(Now);
  errno = Error;
  return Restored;
}

bool RestoreFileSetsOfDeadWriters() {
  const std::string List = FileSetListFolder();
  std::vector<std::string> Names;
  if (!ListFolder(List, Names)) return true;  // no list: no set was listed
  bool Restored = true;
  int Error = 0;
  for (const auto& [Reference, Mark] : DeadWritersNames(List, Names, SetReferenceMark)) {
    // A record that cannot be reached now (its disk not mounted) is put
    // back by the next save in its folder.
    std::string Record;
    if (FollowReference(Reference, Mark, Record) && (Record.empty() || RestoreRecord(Record, Mark))) {
      if (!Record.empty()) RemoveName(Reference);
    } else {
      Restored = false;
      Error = errno;
    }
  }
  errno = Error;
  return Restored;
}

std::string FileSetListFolder() { return JoinDiskPath(UserStateFolder(), "Vornel/file-sets"); }

std::function<void()> SetFileSetStepHook(std::function<void()> Hook) {
  return std::exchange(StepHook(), std::move(Hook));
}

}  // namespace vx
