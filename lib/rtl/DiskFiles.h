// Files at disk paths (UTF-8, not mapped): for the run-time layer's own files
// (the settings store, autostart entries, instance locks), whose folders come
// from the environment rather than from the program. The program's own files
// go through rtl/Files.h and the path mapper.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vx {

// A whole file on its way to DiskPath, in steps: Create makes a new
// temporary file beside DiskPath (with the old file's permissions, or, for
// a new file, SharedMode when given: GiveFileMode); Write puts the data
// into it, flushes them to the disk and closes it, Commit tidies what
// writers that ended midway left in its folder (as TidyAfterDeadWriters
// does), ends earlier sets' claims on DiskPath and renames it over
// DiskPath. A step that fails answers false with
// the system's reason in errno; the temporary file then goes, and so does
// one that was never committed when the object goes: the old file stays as
// it was until Commit.
//
// Commit is one rename: DiskPath holds the old file or the new one at
// every moment, also across a kill, a crash or a power cut (the data are on
// the disk before the rename). Right before it, Commit waits while another
// writer puts a set of files that names DiskPath in place or back, puts
// back such a set of a writer that has ended, and ends the claim on
// DiskPath of one that cannot be (AwaitFileSetsNaming, DiskFileSets.h): a
// save that cannot wait long enough fails with ERROR_FILES_BEING_SAVED,
// and the old file stays. A writer killed before
// its rename leaves its temporary beside DiskPath, which the next save of
// that file removes (one of a file whose name is long, which stands
// without the file's name: the next save in the folder). A name that the
// folder's file system does not take fails in Create (ENAMETOOLONG),
// before anything is written.
// Several files that go in place all or none: TAtomicDiskFileSet
// (DiskFileSets.h), which takes its temporaries from here.
class TAtomicDiskFile {
 public:
  // NameMax: the longest name the folder takes (FolderFacts,
  // FileSetForms.h), where the caller has asked it already; else Create
  // asks it.
  explicit TAtomicDiskFile(std::string DiskPath, std::optional<unsigned> SharedMode = std::nullopt,
                           std::optional<long> NameMax = std::nullopt)
      : FDiskPath(std::move(DiskPath)), FSharedMode(SharedMode), FNameMax(NameMax) {}
  ~TAtomicDiskFile();
  TAtomicDiskFile(const TAtomicDiskFile&) = delete;
  TAtomicDiskFile& operator=(const TAtomicDiskFile&) = delete;

  bool Create();
  bool Write(std::string_view Data);
  bool Commit();
  // After Write, in place of Commit: the temporary file's path, which the
  // caller now owns (puts in place or removes); the object forgets it.
  // Empty before Write.
  std::string TakeTemporary();
  const std::string& DiskPath() const { return FDiskPath; }

 private:
  void Discard();

  std::string FDiskPath, FTemp;
  std::optional<unsigned> FSharedMode;
  std::optional<long> FNameMax;
  int FHandle = -1;
};

// The permissions of a file that several users of the machine share (the
// files beside a program that all of them run, and their lock files).
constexpr unsigned SharedFileMode = 0666;

// Gives a new file, open as the descriptor Handle, the permissions it is to
// have in DiskPath's place: those of the file at DiskPath, so that a file
// written whole keeps them; where there is none, SharedMode whatever the
// umask; without SharedMode the umask's stay. A file system that keeps no
// permissions (a Windows share) refuses the change, and the file serves as
// it is: such a file system gives every user the same access anyway.
void GiveFileMode(int Handle, const std::string& DiskPath, std::optional<unsigned> SharedMode);

// Writes a whole file atomically (TAtomicDiskFile): the data go to a
// temporary file beside it, are flushed to the disk and renamed over
// DiskPath; the old file's permissions stay. Raises EFCreateError or
// EWriteError (naming the file and the system's reason) on failure, and
// then leaves the old file as it was.
void WriteDiskFileAtomically(const std::string& DiskPath, std::string_view Data);

// The tidying of DiskPath's folder alone, as a whole-file write's Commit
// tidies it with its first look at the folder (which also ends earlier
// claims on its name): puts back the sets of files that writers which
// ended midway were putting in place in DiskPath's folder
// (RestoreDeadWritersFileSets, DiskFileSets.h), then removes the
// temporary files of DiskPath that they left (killed
// before they could rename or remove them): those of writers that no
// longer run on this machine (WriterRuns, WriterMarks.h). Those of a writer
// that runs stay, as it may be writing them now, and so do those of
// another machine's writers (a folder on a shared drive). A set that cannot
// be put back is left, logged and told, and never stops the save.
void TidyAfterDeadWriters(const std::string& DiskPath);

// Reads a whole file; false when it cannot be opened or read.
bool ReadDiskFile(const std::string& DiskPath, std::string& Data);

// A name in a folder: Dir and Name joined by one "/" (Dir empty: Name alone).
std::string JoinDiskPath(const std::string& Dir, const std::string& Name);

// The folder at which the mount that holds DiskPath is mounted: the highest
// of DiskPath and the folders above it that lie on its mount. Empty when
// DiskPath cannot be looked at.
std::string MountFolderOf(const std::string& DiskPath);

// The folder of a path: what comes before its last "/" ("/" for a name in
// the root, "." for a name without a folder).
std::string FolderOfDiskPath(const std::string& DiskPath);
// The name of a path in its folder: what comes after its last "/".
std::string NameOfDiskPath(const std::string& DiskPath);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config.
std::string UserConfigFolder();

// Creates the folder and its missing parents with the permissions Mode
// (before the umask); true when it exists afterwards.
bool ForceDiskDirectories(const std::string& DiskPath, unsigned Mode = 0777);

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else
// ~/.cache.
std::string UserCacheFolder();

// The user's folder of state that outlives a program's run: $XDG_STATE_HOME
// when it is an absolute path, else ~/.local/state.
std::string UserStateFolder();

// Makes a folder private to this user: creates it (and missing parents)
// with mode 0700, and takes a folder that exists to mode 0700. False, with
// nothing changed, when it is not a folder of this user (another user's
// folder, a symbolic link, a file) or cannot be made.
bool MakePrivateDiskFolder(const std::string& DiskPath);

}  // namespace vx
