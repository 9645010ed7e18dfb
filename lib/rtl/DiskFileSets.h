// Several whole files put in place all or none (an export and its list),
// also across a kill, a crash or a power cut: once a writer that died
// midway has been tidied after (below), each name of the set holds the
// earlier file, all of them, or the new one, all of them; never a mix, and
// never a name without its file. Except where someone wrote at a name of
// the set since: that later file stays, whatever its owner, and the other
// names hold the earlier set, or the new one when it was whole. While a
// folder of the set is away (a stick not plugged in, a share not mounted:
// its name missing, or the empty folder beneath the mount standing there),
// the set waits as its writer left it, and is put back whole when the
// folder is there again.
// A record damaged from outside is never acted on: its set stays as its
// writer left it, with the earlier files kept beside their names.
//
// How: each new file is written whole under a temporary name beside its
// place (TAtomicDiskFile). Before the first of them takes its name, a small
// record of the set goes to the disk (whole, flushed, with its folder) in
// the folder of the set's first file, and a reference to it, with the
// set's folders, in every other folder of the set and in the user's list
// of sets: for each file its name, its temporary, the name under which the
// file it replaces is kept, whether one stood there before the set, and
// the new file's identity (TSetFileIdentity); for each folder, where the
// disk that holds it was mounted (MountFolderOf). Then, file by file, the
// earlier file gets its kept name (a second name where hard links can be
// had; elsewhere, and for another user's file, it moves aside, and the
// name stands empty for a moment) and the new file takes the name. When
// all are in place (flushed), the record goes (flushed): from then on the
// set is the new one. Then the kept files go, then the references. The
// names: WriterMarks.h.
//
// A writer that dies before its record goes leaves the record. The next
// save in any folder of the set (TidyAfterDeadWriters, which every
// TAtomicDiskFile::Create runs), or the next start of the program
// (RestoreFileSetsOfDeadWriters), finds it and puts the set back, the last
// file first: each kept file returns to its name, a file that stood
// nowhere before the set goes, and the temporaries go; then the record
// goes. Putting back is the same steps whatever was done, so one killed
// midway is simply done again. It touches a name only while it holds the
// very file the writer put there, or the earlier file it kept; a name that
// holds anything else keeps it, and the kept file of that name goes. A
// kept file whose set is over goes when its name holds a file, never while
// no file stands there; the next start of the program removes those of a
// writer that died after its set was whole. A set whose writer runs is not
// touched (WriterRuns; in this process, while its object commits). A name
// that is not a regular file this user can read is no record: it is never
// opened in a way that can wait, never acted on, and never stops a save.
//
// An object is used by one thread at a time; several threads and processes
// may put different sets in place and tidy the same folders at once. Two
// writers of one file at once are not kept apart.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// What tells the file that a set put at a name from any file that stands
// there later: its inode (which a file made later may get again), its size
// and last change of data as its writer left them (not its change time,
// which taking the name moves on), and when it was made, where the file
// system tells (0 where it does not). Times in nanoseconds since 1970. Not
// its device: a disk plugged in again, or a share mounted again, may show
// another device number for the same files.
struct TSetFileIdentity {
  ino_t Inode = 0;
  unsigned long long Size = 0, Modified = 0, Born = 0;
  bool operator==(const TSetFileIdentity&) const = default;
};

// One file of a set, as the set's record holds it.
struct TFileSetEntry {
  std::string Target;     // the file's name, a full disk path
  std::string Temporary;  // the new file until it takes its name
  std::string Kept;       // the earlier file's name while the set goes in place
  bool Earlier = false;   // a file stood at Target before the set (or an earlier file of the set took it)
  TSetFileIdentity New;   // the new file's identity
};

class TAtomicDiskFileSet {
 public:
  // SharedMode: the permissions of a file that is new (GiveFileMode).
  explicit TAtomicDiskFileSet(std::optional<unsigned> SharedMode = std::nullopt) : FSharedMode(SharedMode) {}
  // Removes the temporaries of files not put in place.
  ~TAtomicDiskFileSet();
  TAtomicDiskFileSet(const TAtomicDiskFileSet&) = delete;
  TAtomicDiskFileSet& operator=(const TAtomicDiskFileSet&) = delete;

  // Writes a file of the set under a temporary name beside DiskPath (its
  // folder must exist): TAtomicDiskFile's Create and Write. False, with the
  // system's reason in errno, when it cannot; the files added before stay
  // in the set. A later file of the same name replaces an earlier one.
  bool Add(const std::string& DiskPath, std::string_view Data);

  // Puts every file added in place, in the order added. False, with the
  // system's reason in errno, when one cannot take its name or the set
  // cannot be recorded or made durable (FailedFile says which file, by its
  // index in the order added): the files already put in place then take
  // their earlier versions back and the temporaries go, so every earlier
  // file stands as it was. Where even that fails (PutBackError: the
  // system's reason, 0 when all is back), the record stays, and the set is
  // put back by the next save in one of its folders (in this process too),
  // or by the next start of the program. The set is empty afterwards.
  bool Commit();
  std::size_t FailedFile() const { return FFailedFile; }
  int PutBackError() const { return FPutBackError; }

 private:
  void Clear();

  std::optional<unsigned> FSharedMode;
  std::vector<TFileSetEntry> FFiles;
  std::size_t FFailedFile = 0;
  int FPutBackError = 0;
};

// Puts back the sets that writers which ended midway were putting in place
// in the folder (a disk path): their records there, and those that a
// reference there names. False, with the system's reason in errno, when
// one cannot be put back (it stays recorded); a set with a folder away
// waits, recorded, and is no failure. Also removes the kept files of such
// writers whose set is over and whose name holds a file. Names,
// when given, receives the folder's names as they stand afterwards (none
// when it cannot be read), so that a caller tidying more need not read
// the folder again.
bool RestoreDeadWritersFileSets(const std::string& DiskFolder, std::vector<std::string>* Names = nullptr);

// The same for the sets of the user's list: what the program calls as it
// starts, for the sets of its runs that were killed (their folders may see
// no save for long). Also tidies the folders of such sets that were whole.
bool RestoreFileSetsOfDeadWriters();

// The user's list of sets that are being put in place: the folder of their
// references, below UserStateFolder. Where it cannot be made or written,
// sets go without a reference there, and only a save in one of their
// folders puts them back.
std::string FileSetListFolder();

// Tests: Hook runs before each step that changes the disk while a set goes
// in place or is put back, so that a test can stop a writer there and kill
// it. Gives the hook set before; an empty one runs nothing.
std::function<void()> SetFileSetStepHook(std::function<void()> Hook);

}  // namespace vx
