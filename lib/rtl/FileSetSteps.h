// Inside the file sets (DiskFileSets.h): what the three protocols share,
// the writers' turns and the commit (FileSetCommit.cpp), the putting back
// (FileSetPutBack.cpp) and the tidying (FileSetTidying.cpp), and how each
// reaches the others. Not for use outside them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rtl/DiskFileSets.h"
#include "rtl/FileSetForms.h"
#include "rtl/WriterMarks.h"

namespace vx::filesets {

// --- Steps, and the sets this process is putting in place ----------------------------

// Runs the tests' hook (SetFileSetStepHook) before a step that changes the
// disk.
void Step();

// The marks of the sets that this process's objects are committing now:
// any other set of this process is one left by a commit that could not
// put it back, or by an earlier process of the same id.
class TCommitting {
 public:
  explicit TCommitting(std::string Mark);
  ~TCommitting();
  TCommitting(const TCommitting&) = delete;
  TCommitting& operator=(const TCommitting&) = delete;

 private:
  std::string FMark;
};

// Whether the writer of a mark of this machine has ended (Writer from the
// mark).
bool WriterEnded(const TWriter& Writer, const std::string& Mark);

// --- Files and folders ---------------------------------------------------------------

// The longest record or reference read.
constexpr std::size_t RecordLimit = 16 << 20;

bool RemoveName(const std::string& DiskPath);

// The names in a folder; false when it cannot be read.
bool ListFolder(const std::string& DiskFolder, std::vector<std::string>& Names);

// Whether a folder of a set is away: nothing, or no folder, stands at its
// name (a stick's folder gone with it), or the folder there lies on another
// mount than the set's (a share not mounted now: the empty folder beneath
// it shows).
bool FolderAway(const TSetFolder& Folder);

// Flushes a folder's names to the disk. A file system that cannot flush a
// folder (EINVAL) keeps its names as it keeps them.
bool SyncFolder(const std::string& DiskFolder);
// SyncFolder of the folder of each path, once; Failed: the first path
// whose folder failed.
bool SyncFolders(const std::vector<std::string>& Paths, std::size_t* Failed = nullptr);
// SyncFolders of the targets of a set's files.
bool SyncTargetFolders(const std::vector<TFileSetEntry>& Files, std::size_t* Failed = nullptr);

// The lock that a writer holds on its set's record while it puts the set
// in place, from the moment the record takes its name until the commit
// ends, however it ends (the kernel lets it go when the writer dies): it
// tells a writer of the same names that this one is at work (AwaitWriters).
// A record written anew is locked before it takes its name, so that the
// name always holds a locked record.
class THeldRecord {
 public:
  THeldRecord() = default;
  ~THeldRecord() { Release(); }
  THeldRecord(const THeldRecord&) = delete;
  THeldRecord& operator=(const THeldRecord&) = delete;

  // Holds the lock of the open record Handle (-1: none), and lets go of
  // the one held before.
  void Take(int Handle);
  void Release();

 private:
  int FHandle = -1;
};

// Writes a new small file whole: under a temporary name of its own
// (WriterMarks.h), flushed, and then under its name, so that a record or
// reference under its name is always whole as its writer wrote it. Readable
// by every user who may put the set back, whatever the umask. Owner: the
// file's owner as the file system tells. Held, when given, takes the file
// locked (THeldRecord); where the file system has no locks, it goes
// without. False, with the reason in errno, when it cannot be written;
// nothing is left then. The folder is flushed by the caller.
bool WriteDurably(const std::string& DiskPath, const std::string& Text, uid_t* Owner = nullptr,
                  THeldRecord* Held = nullptr);

// Reads a whole small file from an open handle; false beyond Limit bytes.
bool ReadHandle(int Handle, std::string& Text, std::size_t Limit);

bool SameFile(const struct stat& A, const struct stat& B);

// Opens what a dead writer's record or reference name holds, to read it:
// only a regular file, never through a symbolic link, and never in a way
// that can wait (a FIFO or a device at the name is not opened at all).
// Handle -1 and true where the name holds nothing, or nothing that is a
// record: that is left as it stands. False, with the reason in errno, when
// it cannot be opened now, or this user may not read it (EACCES): that is
// left as it stands too, and told.
bool OpenMarkedFile(const std::string& DiskPath, int& Handle);

// Reads what a record's or reference's name holds (OpenMarkedFile): false
// where it holds nothing that can be read as one.
bool ReadMarkedFile(const std::string& Path, std::string& Text);

// What stands at a name, as a set keeps it (TKeptFileIdentity); Writer:
// the set's writer as the file system tells. None where nothing, or a
// folder, stands there (a file cannot take a folder's name). Seen receives
// what the look saw (none: nothing stood there).
std::optional<TKeptFileIdentity> Standing(const std::string& DiskPath, uid_t Writer,
                                          std::optional<struct stat>& Seen);

enum class TMatch { Yes, No, Unknown };  // Unknown: it could not be read (errno says why)

// Whether what stands at a name, as lstat saw it (Seen), is File (Writer:
// the set's writer as the file system tells now): read only where its
// kind, owner and size are File's.
TMatch Holds(const std::string& DiskPath, const struct stat& Seen, const TKeptFileIdentity& File, uid_t Writer);

// Whether what stands at a name is still what a look saw (Seen; none:
// nothing stood there): the same file, not written since. Looked at right
// before the step that acts on it, so that a file written at the name
// meanwhile is never taken for it.
bool Unchanged(const std::string& DiskPath, const std::optional<struct stat>& Seen);

// Renames From to To only while nothing stands at To: a file that came
// there meanwhile stays (EEXIST). Where the file system cannot tell the
// rename so, nothing stood at To at a look right before.
bool RenameNoReplace(const std::string& From, const std::string& To);

// A line of the program's log (its error output).
void Log(const std::string& Line);

// --- Sets left half done ------------------------------------------------------------------

// Whether this process has told that a set was left for that reason: a
// record held is waited for once.
bool Told(const std::string& Record, TSetLeft::TWhy Why);

// Leaves a set half done as it stands: the log says so, and the user is
// told (SetFileSetLeftHandler), once in this process for each record and
// reason. Keeps errno.
void Leave(const std::string& Record, TSetLeft::TWhy Why, int Error, std::vector<TSetLeftFile> Files);

// Each file that a set names, once, with where its earlier file stands
// now: at the kept name of the first entry of its name, where anything
// stands there.
std::vector<TSetLeftFile> FilesLeft(const std::vector<TNamedFile>& Named);
std::vector<TSetLeftFile> FilesLeft(const TSetRecord& Record);

// --- Putting a set back (FileSetPutBack.cpp) ------------------------------------------

// Puts back the set whose record is at RecordPath, its writer (Mark) having
// ended. One process at a time does (a lock on the record); the next finds
// it gone. A record that does not read as its writer's is left as it
// stands, and with it its writer's kept files (RestoreDeadWritersFileSets):
// what it would put back cannot be known, and the earlier files are not
// lost. A record that cannot be read, one whose lock another holds longer
// than a put-back takes (one stopped, or anyone who may read the record),
// and a set that cannot be put back now, are left as they stand and told
// (Leave). False, with the reason in errno, when the set is left so.
bool RestoreRecord(const std::string& RecordPath, const std::string& Mark);

// Reads the reference at Path of the set Mark, whose writer has ended, and
// puts back the set whose record it names (RestoreRecord). Reference
// receives the record and the set's folders (Record empty: none to
// follow). A reference that cannot be read as one (another version's form,
// damaged, or one this user may not read) is told, unless the record it
// names, as far as that can be read, can be followed: that is put back as
// it reads (or told), and the reference goes once it has. False, with the
// reason in errno, when the reference cannot be read or the set is left.
bool RestoreReferencedSet(const std::string& Path, const std::string& Mark, TSetReference& Reference);

// Puts back a set that could not go in place whole: 0 once it is all back,
// else why it waits or failed (ENOENT while a folder of it is away).
int PutBackUnfinished(const TSetRecord& Record, const std::string& RecordPath, uid_t Owner);

}  // namespace vx::filesets
