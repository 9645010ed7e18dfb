#include "rtl/DiskFileSets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
#include "rtl/OSErrors.h"
#include "rtl/SingleInstance.h"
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

// A folder of a set, and the folder at which the mount that held it was
// mounted when the set was recorded (MountFolderOf).
struct TSetFolder {
  std::string Path, Mount;
};

// Whether a folder of a set is away: nothing, or no folder, stands at its
// name (a stick's folder gone with it), or the folder there lies on another
// mount than the set's (a share not mounted now: the empty folder beneath
// it shows).
bool FolderAway(const TSetFolder& Folder) {
  struct stat St;
  if (::stat(Folder.Path.c_str(), &St) != 0) return errno == ENOENT || errno == ENOTDIR;
  return !S_ISDIR(St.st_mode) || MountFolderOf(Folder.Path) != Folder.Mount;
}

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

// Writes a new small file whole: under a temporary name of its own
// (WriterMarks.h), flushed, and then under its name, so that a record or
// reference under its name is always whole as its writer wrote it. Readable
// by every user who may put the set back, whatever the umask. Owner: the
// file's owner as the file system tells. False, with the reason in errno,
// when it cannot be written; nothing is left then. The folder is flushed by
// the caller.
bool WriteDurably(const std::string& DiskPath, const std::string& Text, uid_t* Owner = nullptr) {
  const std::string Temporary = DiskPath + std::string(TemporaryMark) + NewWriterMark();
  const int Handle = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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
  if (!Error && ::rename(Temporary.c_str(), DiskPath.c_str()) != 0) Error = errno;
  if (!Error) return true;
  ::unlink(Temporary.c_str());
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

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Opens what a dead writer's record or reference name holds, to read it:
// only a regular file that this user can read, never through a symbolic
// link, and never in a way that can wait (a FIFO or a device at the name is
// not opened at all). Handle -1 and true where the name holds nothing, or
// nothing that is a record: that is left as it stands. False, with the
// reason in errno, when it cannot be opened now.
bool OpenMarkedFile(const std::string& DiskPath, int& Handle) {
  Handle = -1;
  struct stat Named, Opened;
  if (::lstat(DiskPath.c_str(), &Named) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISREG(Named.st_mode)) return true;
  const int Opening = ::open(DiskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Opening < 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == EACCES || errno == EPERM;
  // Replaced since by something else, it is looked at again by the next tidying.
  if (::fstat(Opening, &Opened) == 0 && S_ISREG(Opened.st_mode) && SameFile(Named, Opened)) Handle = Opening;
  else ::close(Opening);
  return true;
}

// What a file is, as `ls -l` shows it.
char KindOf(mode_t Mode) {
  switch (Mode & S_IFMT) {
    case S_IFREG: return '-';
    case S_IFLNK: return 'l';
    case S_IFIFO: return 'p';
    case S_IFSOCK: return 's';
    case S_IFCHR: return 'c';
    case S_IFBLK: return 'b';
    case S_IFDIR: return 'd';
  }
  return '?';
}

// The checksum of what stands at a name, as lstat saw it (Seen): a regular
// file's bytes, read through a handle that follows no link and never
// waits, or the path a symbolic link holds. False, with the reason in
// errno, when it cannot be read, or holds something else by now (EAGAIN).
bool ChecksumAt(const std::string& DiskPath, const struct stat& Seen, std::uint64_t& Checksum) {
  if (S_ISLNK(Seen.st_mode)) {
    std::string Link(static_cast<std::size_t>(Seen.st_size) + 1, '\0');
    const ssize_t Got = ::readlink(DiskPath.c_str(), Link.data(), Link.size());
    if (Got < 0) return false;
    if (Got != Seen.st_size) {
      errno = EAGAIN;
      return false;
    }
    Checksum = Checksum64(std::string_view(Link.data(), static_cast<std::size_t>(Got)));
    return true;
  }
  const int Handle = ::open(DiskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) return false;
  struct stat Opened;
  int Error = 0;
  if (::fstat(Handle, &Opened) != 0) Error = errno;
  else if (!S_ISREG(Opened.st_mode) || !SameFile(Opened, Seen)) Error = EAGAIN;
  TChecksum64 Sum;
  char Buffer[65536];
  while (!Error) {
    const ssize_t Got = ::read(Handle, Buffer, sizeof Buffer);
    if (Got == 0) break;
    if (Got > 0) Sum.Add(std::string_view(Buffer, static_cast<std::size_t>(Got)));
    else if (errno != EINTR) Error = errno;
  }
  ::close(Handle);
  errno = Error;
  if (Error) return false;
  Checksum = Sum.Value();
  return true;
}

// What stands at a name, as a set keeps it (TKeptFileIdentity); Writer:
// the set's writer as the file system tells. None where nothing, or a
// folder, stands there (a file cannot take a folder's name).
std::optional<TKeptFileIdentity> Standing(const std::string& DiskPath, uid_t Writer) {
  struct stat St;
  if (::lstat(DiskPath.c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return std::nullopt;
  TKeptFileIdentity Standing{KindOf(St.st_mode), St.st_uid == Writer ? std::nullopt : std::optional(St.st_uid),
                             static_cast<unsigned long long>(St.st_size), {}};
  std::uint64_t Checksum;
  if ((S_ISREG(St.st_mode) || S_ISLNK(St.st_mode)) && ChecksumAt(DiskPath, St, Checksum)) Standing.Checksum = Checksum;
  return Standing;
}

enum class TMatch { Yes, No, Unknown };  // Unknown: it could not be read (errno says why)

// Whether what stands at a name, as lstat saw it (Seen), is File (Writer:
// the set's writer as the file system tells now): read only where its
// kind, owner and size are File's.
TMatch Holds(const std::string& DiskPath, const struct stat& Seen, const TKeptFileIdentity& File, uid_t Writer) {
  if (KindOf(Seen.st_mode) != File.Kind || Seen.st_uid != File.Owner.value_or(Writer) ||
      static_cast<unsigned long long>(Seen.st_size) != File.Size)
    return TMatch::No;
  if (!File.Checksum) return TMatch::Yes;
  std::uint64_t Checksum;
  if (!ChecksumAt(DiskPath, Seen, Checksum)) return TMatch::Unknown;
  return Checksum == *File.Checksum ? TMatch::Yes : TMatch::No;
}

// A line of the program's log (its error output).
void Log(const std::string& Line) { std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Line.c_str()); }

// --- The record and its references ----------------------------------------------------
//
// Text in lines ending in "\n"; a path is written with "\" as "\\" and a
// line end as "\n". A record:
//
//   vx file set 4
//   file <name>               for each file, in the order put in place:
//   temporary <name>            <name>.~<mark of this writer>
//   kept <name>                 <name>.~kept-<mark of this writer>~<what>,
//                                 what the earlier line tells (KeptWhat)
//   earlier none                nothing stood at the name before, or
//   earlier <kind> <owner> <size> <checksum>
//                               what stood there (TKeptFileIdentity): its
//                               owner "writer" where it is the set's
//                               writer, its checksum "-" where it has none
//   new <size> <checksum>       the new file's identity (TSetFileIdentity)
//   folder <name>             for each folder of the set, the record's first:
//   on <name>                   where the mount that holds it was mounted
//   reference <name>          for each reference: .~setref-<the set's mark>
//   check <checksum>          of the text before this line
//   end
//
// A reference:
//
//   vx file set reference 4
//   set <name>                the record: .~set-<the set's mark>
//   folder <name>             for each folder of the set, the record's first,
//   on <name>                   as in the record
//   check <checksum>          of the text before this line
//   end
//
// Names are full disk paths; sizes and owners in decimal, checksums
// (Checksum64) in 16 hex digits. Whatever does not read exactly so, with
// the names of the set's writer and the checksum of its text, is not acted
// on: a record or reference takes its name only whole (WriteDurably), so it
// is another version's form (version 3, before this one, knew files by
// their inode numbers and times) or was damaged from outside.

const char* const RecordTitle = "vx file set 4";
const char* const ReferenceTitle = "vx file set reference 4";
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
  std::vector<TSetFolder> Folders;
  std::vector<std::string> References;
};

std::string FolderText(const std::vector<TSetFolder>& Folders) {
  std::string Text;
  for (const TSetFolder& Folder : Folders)
    Text += "folder " + Escaped(Folder.Path) + "\non " + Escaped(Folder.Mount) + "\n";
  return Text;
}

std::string Hex(std::uint64_t Value) {
  char Text[17];
  std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Value));
  return Text;
}

// A record's or reference's text ended with its check line and "end".
std::string Checked(const std::string& Text) { return Text + "check " + Hex(Checksum64(Text)) + "\nend\n"; }

std::string EarlierText(const std::optional<TKeptFileIdentity>& Earlier) {
  if (!Earlier) return "earlier none\n";
  return "earlier " + std::string(1, Earlier->Kind) + " " +
         (Earlier->Owner ? std::to_string(*Earlier->Owner) : "writer") + " " +
         std::to_string(Earlier->Size) + " " + (Earlier->Checksum ? Hex(*Earlier->Checksum) : "-") + "\n";
}

// What the name that keeps Earlier tells of it, after its mark
// (WriterMarks.h).
std::string KeptWhat(const std::optional<TKeptFileIdentity>& Earlier) {
  std::string What(KeptWhatMark);
  if (!Earlier || Earlier->Kind != '-') return What + "none";
  What += (Earlier->Owner ? std::to_string(*Earlier->Owner) : "w") + "-" + std::to_string(Earlier->Size);
  return Earlier->Checksum ? What + "-" + Hex(*Earlier->Checksum) : What;
}

std::string RecordText(const TRecord& Record) {
  std::string Text = std::string(RecordTitle) + "\n";
  for (const TFileSetEntry& F : Record.Files)
    Text += "file " + Escaped(F.Target) + "\ntemporary " + Escaped(F.Temporary) + "\nkept " + Escaped(F.Kept) +
            "\n" + EarlierText(F.Earlier) + "new " + std::to_string(F.New.Size) + " " + Hex(F.New.Checksum) + "\n";
  Text += FolderText(Record.Folders);
  for (const std::string& R : Record.References) Text += "reference " + Escaped(R) + "\n";
  return Checked(Text);
}

struct TReference {
  std::string Record;
  std::vector<TSetFolder> Folders;
};

std::string ReferenceText(const TReference& Reference) {
  return Checked(std::string(ReferenceTitle) + "\nset " + Escaped(Reference.Record) + "\n" +
                 FolderText(Reference.Folders));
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

// The lines of a record or reference between its title and its check
// line; false when the text does not read so, or the check line does not
// give the checksum of the text before it.
bool CheckedLines(std::string_view Text, std::string_view Title, std::vector<std::string_view>& Lines) {
  std::vector<std::string_view> All;
  if (!SplitLines(Text, All) || All.size() < 3 || All.front() != Title || All.back() != "end") return false;
  const std::string_view Check = All[All.size() - 2];
  const std::string_view Before = Text.substr(0, static_cast<std::size_t>(Check.data() - Text.data()));
  if (Check != "check " + Hex(Checksum64(Before))) return false;
  Lines.assign(All.begin() + 1, All.end() - 2);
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

bool Checksum(std::string_view Text, std::uint64_t& Value) {
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, 16);
  return Text.size() == 16 && Error == std::errc() && End == Text.data() + Text.size();
}

// The parts of Text between its Separators (one, empty, for an empty Text).
std::vector<std::string_view> Parts(std::string_view Text, char Separator) {
  std::vector<std::string_view> Found;
  for (std::size_t Start = 0;;) {
    const std::size_t End = Text.find(Separator, Start);
    Found.push_back(Text.substr(Start, End - Start));
    if (End == std::string_view::npos) return Found;
    Start = End + 1;
  }
}

// The words of a line "<key> <word> ..." after its key, when there are Count.
bool Words(std::string_view Line, std::string_view Key, std::size_t Count, std::vector<std::string_view>& Found) {
  Found.clear();
  if (!Line.starts_with(Key)) return false;
  const std::string_view Rest = Line.substr(Key.size());
  if (Rest.empty()) return Count == 0;
  if (Rest.front() != ' ') return false;
  Found = Parts(Rest.substr(1), ' ');
  return Found.size() == Count;
}

// A line "new <size> <checksum>".
bool NewLine(std::string_view Line, TSetFileIdentity& New) {
  std::vector<std::string_view> W;
  return Words(Line, "new", 2, W) && Number(W[0], New.Size) && Checksum(W[1], New.Checksum);
}

// An owner as a record or kept name gives it: a user id, or Writer (the
// word for the set's writer: none).
bool OwnerWord(std::string_view Word, std::string_view Writer, std::optional<uid_t>& Owner) {
  unsigned long long Id;
  Owner.reset();
  if (Word == Writer) return true;
  if (!Number(Word, Id) || Id != static_cast<uid_t>(Id)) return false;
  Owner = static_cast<uid_t>(Id);
  return true;
}

// Checksum, for one that may be missing.
bool OptionalChecksum(std::string_view Text, std::optional<std::uint64_t>& Value) {
  std::uint64_t Sum;
  if (!Checksum(Text, Sum)) return false;
  Value = Sum;
  return true;
}

// A line "earlier none" or "earlier <kind> <owner> <size> <checksum>".
bool EarlierLine(std::string_view Line, std::optional<TKeptFileIdentity>& Earlier) {
  Earlier.reset();
  if (Line == "earlier none") return true;
  std::vector<std::string_view> W;
  TKeptFileIdentity File;
  if (!Words(Line, "earlier", 4, W) || W[0].size() != 1 ||
      std::string_view("-lpscb").find(W[0][0]) == std::string_view::npos || !OwnerWord(W[1], "writer", File.Owner) ||
      !Number(W[2], File.Size) || (W[3] != "-" && !OptionalChecksum(W[3], File.Checksum)))
    return false;
  File.Kind = W[0][0];
  Earlier = File;
  return true;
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

// The lines "folder <name>" and "on <name>" of each folder of a set, from
// Lines[i] on (i then stands after them); false when they name no folder or
// do not read so.
bool FolderLines(const std::vector<std::string_view>& Lines, std::size_t& i, std::vector<TSetFolder>& Folders) {
  while (i + 1 < Lines.size() && Lines[i].starts_with("folder ")) {
    TSetFolder Folder;
    if (!PathLine(Lines[i], "folder", Folder.Path) || !PathLine(Lines[i + 1], "on", Folder.Mount) ||
        !Folder.Path.starts_with('/') || !Folder.Mount.starts_with('/'))
      return false;
    Folders.push_back(std::move(Folder));
    i += 2;
  }
  return !Folders.empty();
}

bool ParseRecord(std::string_view Text, const std::string& Mark, TRecord& Record) {
  const TWriter Writer = WriterOfMark(Mark);
  std::vector<std::string_view> Lines;
  if (!Writer || !CheckedLines(Text, RecordTitle, Lines)) return false;
  std::size_t i = 0;
  while (i + 4 < Lines.size() && Lines[i].starts_with("file ")) {
    TFileSetEntry F;
    if (!PathLine(Lines[i], "file", F.Target) || !PathLine(Lines[i + 1], "temporary", F.Temporary) ||
        !PathLine(Lines[i + 2], "kept", F.Kept) || !EarlierLine(Lines[i + 3], F.Earlier) ||
        !NewLine(Lines[i + 4], F.New))
      return false;
    const std::string What = KeptWhat(F.Earlier);
    if (!IsFilePath(F.Target) || !WritersNameOf(F.Temporary, F.Target, TemporaryMark, Writer) ||
        !F.Kept.ends_with(What) ||
        !WritersNameOf(F.Kept.substr(0, F.Kept.size() - What.size()), F.Target, KeptMark, Writer))
      return false;
    Record.Files.push_back(std::move(F));
    i += 5;
  }
  if (Record.Files.empty() || !FolderLines(Lines, i, Record.Folders)) return false;
  for (const TFileSetEntry& F : Record.Files)
    if (std::none_of(Record.Folders.begin(), Record.Folders.end(),
                     [&](const TSetFolder& Folder) { return Folder.Path == FolderOfDiskPath(F.Target); }))
      return false;
  for (; i < Lines.size(); ++i) {
    std::string Reference;
    if (!PathLine(Lines[i], "reference", Reference) || !NamedWith(Reference, std::string(SetReferenceMark), Mark))
      return false;
    Record.References.push_back(std::move(Reference));
  }
  return true;
}

// The record that a reference names, and the set's folders, the record's
// first; false when the reference does not read as one of the set Mark.
bool ParseReference(std::string_view Text, const std::string& Mark, TReference& Reference) {
  std::vector<std::string_view> Lines;
  std::size_t i = 1;
  return CheckedLines(Text, ReferenceTitle, Lines) && !Lines.empty() && PathLine(Lines[0], "set", Reference.Record) &&
         NamedWith(Reference.Record, std::string(SetRecordMark), Mark) && FolderLines(Lines, i, Reference.Folders) &&
         i == Lines.size() && Reference.Folders.front().Path == FolderOfDiskPath(Reference.Record);
}

// --- Kept names --------------------------------------------------------------------------
//
// A kept name ends with what it keeps (WriterMarks.h): "~<owner>-<size>"
// and "-<checksum>" where the writer read it, or "~none" for anything but
// a regular file. Once no record tells of it (its set over), that is what
// tells its writer's kept file from what anyone put at the name since.

// What a kept name tells: its writer, and what it keeps.
struct TKeptName {
  TWriter Writer;                            // none: not a kept name of this machine's writer
  bool Tells = false;                        // false: a name of a version before names told this
  std::optional<TKeptFileIdentity> Regular;  // the regular file it keeps; none: no regular file
};

// What the part of a kept name from its KeptMark on tells.
TKeptName ReadKeptName(std::string_view Name) {
  if (!Name.starts_with(KeptMark)) return {};
  Name.remove_prefix(KeptMark.size());
  const std::size_t At = Name.find(KeptWhatMark);
  if (At == std::string_view::npos) return {WriterOfMark(Name), false, {}};
  const std::string_view What = Name.substr(At + KeptWhatMark.size());
  TKeptName Kept{WriterOfMark(Name.substr(0, At)), true, {}};
  if (What == "none") return Kept;
  const std::vector<std::string_view> W = Parts(What, '-');
  TKeptFileIdentity File;
  if ((W.size() != 2 && W.size() != 3) || !OwnerWord(W[0], "w", File.Owner) || !Number(W[1], File.Size) ||
      (W.size() == 3 && !OptionalChecksum(W[2], File.Checksum)))
    return {};
  Kept.Regular = File;
  return Kept;
}

// Whether a kept file (Kept, named Name) whose set is over goes: while a
// file stands at its name (Target), never before, and only while the kept
// name holds a regular file that is what the name tells it keeps (its
// owner, the writer's being as the disk shows the file at Target, the set's
// new file unless someone wrote there since; its size and its bytes), or
// is but a second name of the file at Target (PutBackFile). Anything else
// there stays: a putting back left it as not the set's, or someone put it
// there since; and so does what cannot be read to be told. A name of a
// version before kept names told what they keep goes as such versions
// remove it: as a regular file. No putting back of this version leaves
// anything at such a name, as it acts on none of those versions' records.
bool KeptFileOver(const std::string& Kept, const std::string& Target, const TKeptName& Name) {
  struct stat K, T;
  if (::lstat(Target.c_str(), &T) != 0 || ::lstat(Kept.c_str(), &K) != 0 || !S_ISREG(K.st_mode)) return false;
  if (!Name.Tells || SameFile(K, T)) return true;
  return Name.Regular && Holds(Kept, K, *Name.Regular, T.st_uid) == TMatch::Yes;
}

// --- Putting a set back ------------------------------------------------------------------

enum class TPutBack { Done, Waits, Failed };

// Puts back one file of a set (Owner: the set's writer). A kept name that
// is but a second name of what stands at the file's name (the earlier
// file, linked, not yet followed by the new file, and perhaps written in
// place since) goes. The earlier file, kept, comes back into an empty name
// or over the set's own file; where the name holds anything else, it needs
// its kept name no more: a file put at the name since, by anyone, stays.
// Whatever else stands at the kept name (not the earlier file, by its
// kind, owner and bytes) is left as it stands, and so is the file's name,
// as the log says. A file that stood nowhere before the set goes while the
// name holds the set's own file. Then the temporary goes. Looks at what
// stands there now, so that it can be done again after a kill. Waits, with
// the reason in errno, where what stands at a name cannot be read to be
// told (another user's file that this user may not read): one who can puts
// the set back.
TPutBack PutBackFile(const TFileSetEntry& F, uid_t Owner) {
  auto CannotTell = [](const std::string& Path) {
    const int Error = errno;
    Log("Cannot read " + Path + " to tell whether a set of files cut short put it there (" +
        SysErrorMessage(Error) + "); the set waits to be put back");
    errno = Error;
    return TPutBack::Waits;
  };
  struct stat Target, Kept;
  const bool Stands = ::lstat(F.Target.c_str(), &Target) == 0;
  if (!Stands && errno != ENOENT && errno != ENOTDIR) return TPutBack::Failed;
  const TMatch SetsOwn =
      Stands ? Holds(F.Target, Target, {'-', {}, F.New.Size, F.New.Checksum}, Owner) : TMatch::No;
  if (SetsOwn == TMatch::Unknown) return CannotTell(F.Target);
  TMatch KeptHere = TMatch::No;
  if (::lstat(F.Kept.c_str(), &Kept) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return TPutBack::Failed;
  } else if (Stands && SameFile(Target, Kept)) {
    Step();
    if (!RemoveName(F.Kept)) return TPutBack::Failed;
  } else {
    KeptHere = F.Earlier ? Holds(F.Kept, Kept, *F.Earlier, Owner) : TMatch::No;
    if (KeptHere == TMatch::Unknown) return CannotTell(F.Kept);
    if (KeptHere == TMatch::No)
      Log(F.Kept + " is not the file that a set of files cut short kept there: it stays as it stands" +
          (F.Earlier ? ", and " + F.Target + " keeps what it holds" : std::string()));
  }
  if (KeptHere == TMatch::Yes) {
    Step();
    if (!Stands || SetsOwn == TMatch::Yes) {
      if (::rename(F.Kept.c_str(), F.Target.c_str()) != 0) return TPutBack::Failed;
    } else if (!RemoveName(F.Kept)) {
      return TPutBack::Failed;
    }
  } else if (!F.Earlier && SetsOwn == TMatch::Yes) {
    Step();
    if (!RemoveName(F.Target)) return TPutBack::Failed;
  }
  struct stat Temporary;
  if (::lstat(F.Temporary.c_str(), &Temporary) == 0 && S_ISREG(Temporary.st_mode)) {
    Step();
    if (!RemoveName(F.Temporary)) return TPutBack::Failed;
  }
  return TPutBack::Done;
}

// Puts back what the set's writer did, the last file first; the record at
// RecordPath, and then the references, go once it is all back. Owner: the
// writer as the file system tells (the record's owner). While a folder of
// the set is away (ENOENT), or a file of it cannot be told (PutBackFile),
// the set waits, recorded, to be put back whole (Waits and Failed: with
// the reason in errno).
TPutBack PutBack(const TRecord& Record, const std::string& RecordPath, uid_t Owner) {
  for (const TSetFolder& Folder : Record.Folders)
    if (FolderAway(Folder)) {
      errno = ENOENT;
      return TPutBack::Waits;
    }
  for (std::size_t i = Record.Files.size(); i-- > 0;)
    if (const TPutBack Put = PutBackFile(Record.Files[i], Owner); Put != TPutBack::Done) return Put;
  if (!SyncTargetFolders(Record.Files)) return TPutBack::Failed;
  Step();
  if (!RemoveName(RecordPath) || !SyncFolder(FolderOfDiskPath(RecordPath))) return TPutBack::Failed;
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

// Puts back the set whose record is at RecordPath, its writer (Mark) having
// ended. One process at a time does (a lock on the record); the next finds
// it gone. A record that does not read as its writer's is left as it
// stands, and with it its writer's kept files (RestoreDeadWritersFileSets):
// what it would put back cannot be known, and the earlier files are not
// lost. False, with the reason in errno, when the set cannot be put back
// now (ERROR_PUT_BACK_HELD: another holds the lock).
bool RestoreRecord(const std::string& RecordPath, const std::string& Mark) {
  int Handle = -1;
  if (!OpenMarkedFile(RecordPath, Handle)) return false;
  if (Handle < 0) return true;
  struct stat Opened, Named;
  bool Done = true;
  std::string Text;
  TRecord Record;
  // Where the file system has no locks, it goes without. A holder that
  // keeps the lock longer than putting back takes (one stopped, or anyone
  // who may read the record) is waited for only so long.
  if (LockWithin(Handle, PutBackLockWait) == EWOULDBLOCK) {
    Done = false;
    errno = ERROR_PUT_BACK_HELD;
  } else if (::fstat(Handle, &Opened) != 0) {
    Done = false;
  } else if (Opened.st_nlink == 0 || ::lstat(RecordPath.c_str(), &Named) != 0 || !SameFile(Opened, Named)) {
    // Put back meanwhile by another process.
  } else if (!ReadHandle(Handle, Text, RecordLimit)) {
    Done = errno == EFBIG;
  } else if (ParseRecord(Text, Mark, Record)) {
    Done = PutBack(Record, RecordPath, Opened.st_uid) != TPutBack::Failed;
  }
  const int Error = Done ? 0 : errno;
  ::close(Handle);
  errno = Error;
  return Done;
}

// Reads the reference at Path of the set Mark, whose writer has ended, and
// puts back the set whose record it names (RestoreRecord). Reference
// receives the record and the set's folders (Record empty: none to follow,
// and the reference is left as it stands). False, with the reason in
// errno, when the reference cannot be read or the set cannot be put back
// now.
bool RestoreReferencedSet(const std::string& Path, const std::string& Mark, TReference& Reference) {
  Reference = {};
  int Handle = -1;
  if (!OpenMarkedFile(Path, Handle)) return false;
  if (Handle < 0) return true;
  std::string Text;
  const bool Read = ReadHandle(Handle, Text, RecordLimit) || errno == EFBIG;
  const int Error = errno;
  ::close(Handle);
  errno = Error;
  if (!Read) return false;
  if (!ParseReference(Text, Mark, Reference)) Reference = {};
  return Reference.Record.empty() || RestoreRecord(Reference.Record, Mark);
}

// Whether the set that a reference names is over: its record gone from its
// folder, which is there. False where the reference names no record.
bool SetOver(const TReference& Reference) {
  struct stat St;
  return !Reference.Record.empty() && ::lstat(Reference.Record.c_str(), &St) != 0 && errno == ENOENT &&
         !FolderAway(Reference.Folders.front());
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

// Removes the temporaries of records and references (WriteDurably) that
// writers which have ended left among a folder's names; true when there
// were any.
bool RemoveDeadRecordTemporaries(const std::string& DiskFolder, const std::vector<std::string>& Names) {
  bool Found = false;
  for (const std::string& Name : Names) {
    if (!Name.starts_with(SetRecordMark) && !Name.starts_with(SetReferenceMark)) continue;
    const std::size_t At = Name.find(TemporaryMark, TemporaryMark.size());
    if (At == std::string::npos) continue;
    const TWriter Writer = WriterOfName(std::string_view(Name).substr(At), TemporaryMark);
    const std::string Path = JoinDiskPath(DiskFolder, Name);
    struct stat St;
    if (!Writer || WriterRuns(Writer) || ::lstat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
    RemoveName(Path);
    Found = true;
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

// --- Putting a set in place ---------------------------------------------------------------

// Where a set's record and its references go: the record beside the first
// file, a reference beside the first file of each other folder, and one in
// the user's list where that can be made.
struct TPlaces {
  std::string Record;
  std::vector<std::pair<std::string, std::size_t>> Beside;  // a reference, and the first file of its folder
  std::string List, Listed;                                 // the user's list, and the reference there
  std::vector<std::string> References;                      // Beside's, then Listed
  std::vector<TSetFolder> Folders;                          // the set's, the record's first
  uid_t Owner = ::geteuid();                                // the record's, as the file system tells
};

// Tells what stood at each file's name before, gives each the name under
// which that is kept (free now; only this process makes names of its
// marks), and finds the places of the set Mark's record.
TPlaces PlanSet(std::vector<TFileSetEntry>& Files, const std::string& Mark) {
  for (std::size_t i = 0; i < Files.size(); ++i) {
    TFileSetEntry& F = Files[i];
    struct stat St;
    // A name that an earlier file of the set takes keeps that file, as its
    // temporary is now. The writer: as the file system of the name tells.
    std::size_t Before = i;
    while (Before > 0 && Files[Before - 1].Target != F.Target) --Before;
    if (Before == 0) {
      F.Earlier = Standing(F.Target, ::lstat(F.Temporary.c_str(), &St) == 0 ? St.st_uid : ::geteuid());
    } else {
      const TFileSetEntry& Taken = Files[Before - 1];
      F.Earlier = TKeptFileIdentity{'-', {}, Taken.New.Size, Taken.New.Checksum};
    }
    do F.Kept = F.Target + std::string(KeptMark) + NewWriterMark() + KeptWhat(F.Earlier);
    while (::lstat(F.Kept.c_str(), &St) == 0);
  }
  TPlaces Places;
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
  Places.List = FileSetListFolder();
  if (MakePrivateDiskFolder(Places.List)) {
    Places.Listed = JoinDiskPath(Places.List, std::string(SetReferenceMark) + Mark);
    Places.References.push_back(Places.Listed);
  }
  return Places;
}

// Puts the record and its references on the disk, flushed with their
// folders; a reference that cannot go into the user's list is left out.
// False, with the reason in errno and Failed the first file of the folder
// where it failed, when one cannot be.
bool WriteRecord(const std::vector<TFileSetEntry>& Files, TPlaces& Places, std::size_t& Failed) {
  Failed = 0;
  Step();
  if (!WriteDurably(Places.Record, RecordText(TRecord{Files, Places.Folders, Places.References}), &Places.Owner))
    return false;
  const std::string Pointer = ReferenceText(TReference{Places.Record, Places.Folders});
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

// Puts each file in place, in order: its earlier file gets its kept name
// first. False, with the reason in errno and Failed the file, when one
// cannot take its name or its folder cannot be flushed.
bool PutInPlace(const std::vector<TFileSetEntry>& Files, std::size_t& Failed) {
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const TFileSetEntry& F = Files[i];
    Failed = i;
    Step();
    if (::link(F.Target.c_str(), F.Kept.c_str()) != 0 && errno != ENOENT) {
      if (errno == EEXIST) return false;
      // No hard links here (a FAT disk, a Windows share), or none to
      // another user's file (protected_hardlinks): the earlier file moves
      // aside. Where a folder stands, nothing is kept (the file cannot take
      // the name anyway).
      struct stat St;
      if (::lstat(F.Target.c_str(), &St) != 0) {
        if (errno != ENOENT) return false;
      } else if (!S_ISDIR(St.st_mode)) {
        Step();
        if (::rename(F.Target.c_str(), F.Kept.c_str()) != 0) return false;
      }
    }
    Step();
    if (::rename(F.Temporary.c_str(), F.Target.c_str()) != 0) return false;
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

// Puts back a set that could not go in place whole: 0 once it is all back,
// else why it waits or failed (ENOENT while a folder of it is away).
int PutBackUnfinished(const TRecord& Record, const std::string& RecordPath, uid_t Owner) {
  return PutBack(Record, RecordPath, Owner) == TPutBack::Done ? 0 : errno;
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
  TPlaces Places = PlanSet(FFiles, Mark);
  std::size_t Failed = 0;
  if (WriteRecord(FFiles, Places, Failed) && PutInPlace(FFiles, Failed) && Finish(FFiles, Places, Failed)) {
    FFiles.clear();
    return true;
  }
  const int Error = errno;
  FFailedFile = Failed;
  FPutBackError = PutBackUnfinished(TRecord{FFiles, Places.Folders, Places.References}, Places.Record, Places.Owner);
  Clear();
  errno = Error;
  return false;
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
  for (const auto& [Path, Mark] : References) {
    TReference Reference;
    if (!RestoreReferencedSet(Path, Mark, Reference)) {
      Failed();
      continue;
    }
    // The record gone, its set is over; while its folder cannot be seen (a
    // disk not mounted now) the reference keeps the kept files here.
    if (SetOver(Reference)) RemoveName(Path);
  }
  const bool Temporaries = RemoveDeadRecordTemporaries(DiskFolder, Names);
  // Kept files of ended writers without a record or reference here: their
  // sets are over, and they go when their name holds a file (KeptFileOver).
  std::vector<std::string> Now;
  if (Records.empty() && References.empty() && !Temporaries) Now = std::move(Names);
  else ListFolder(DiskFolder, Now);
  std::set<TWriter> Open;
  for (const std::string& Name : Now)
    for (const std::string_view Prefix : {SetRecordMark, SetReferenceMark})
      if (TWriter Writer = WriterOfName(Name, Prefix)) Open.insert(std::move(Writer));
  for (const std::string& Name : Now) {
    const std::size_t At = Name.rfind(KeptMark);
    if (At == std::string::npos || At == 0) continue;
    const TKeptName Kept = ReadKeptName(std::string_view(Name).substr(At));
    if (!Kept.Writer || Open.contains(Kept.Writer) || WriterRuns(Kept.Writer)) continue;
    const std::string Path = JoinDiskPath(DiskFolder, Name);
    if (KeptFileOver(Path, JoinDiskPath(DiskFolder, Name.substr(0, At)), Kept)) RemoveName(Path);
  }
  if (NamesAfter) *NamesAfter = std::move(Now);
  errno = Error;
  return Restored;
}

bool RestoreFileSetsOfDeadWriters() {
  const std::string List = FileSetListFolder();
  std::vector<std::string> Names;
  if (!ListFolder(List, Names)) return true;  // no list: no set was listed
  RemoveDeadRecordTemporaries(List, Names);
  bool Restored = true;
  int Error = 0;
  auto Failed = [&] {
    Restored = false;
    Error = errno;
  };
  for (const auto& [Path, Mark] : DeadWritersNames(List, Names, SetReferenceMark)) {
    // A record that cannot be reached now (its disk not mounted) waits with
    // its reference here.
    TReference Reference;
    if (!RestoreReferencedSet(Path, Mark, Reference)) {
      Failed();
      continue;
    }
    if (!SetOver(Reference)) continue;
    // What the set's writer left beside its files goes with the next save
    // in their folders; a past period's folder may see none for long, so
    // the start tidies them now. A folder away keeps the reference.
    bool Tidied = true;
    for (const TSetFolder& Folder : Reference.Folders) {
      if (FolderAway(Folder)) {
        Tidied = false;
      } else if (!RestoreDeadWritersFileSets(Folder.Path)) {
        Tidied = false;
        Failed();
      }
    }
    if (Tidied) RemoveName(Path);
  }
  errno = Error;
  return Restored;
}

std::string FileSetListFolder() { return JoinDiskPath(UserStateFolder(), "Vornel/file-sets"); }

std::function<void()> SetFileSetStepHook(std::function<void()> Hook) {
  return std::exchange(StepHook(), std::move(Hook));
}

}  // namespace vx
