// Several whole files put in place all or none (an export and its list),
// also across a kill, a crash or a power cut: once a writer that died
// midway has been tidied after (below), each name of the set holds the
// earlier file, all of them, or the new one, all of them; never a mix, and
// never a name without its file. Except where someone wrote at a name of
// the set since: that later file stays, whatever its owner, and the other
// names hold the earlier set, or the new one when it was whole. This holds
// on every file system that renames a file in one step: local Linux file
// systems, FAT and exFAT sticks, FUSE drivers and network shares, whose
// inode numbers may change at each mount: a set knows its files by their
// bytes. Across a power cut it holds where the file system writes what it
// was told to flush (fsync) before it answers. While a folder of the set
// is away (a stick not plugged in, a share not mounted: its name missing,
// or the empty folder beneath the mount standing there), the set waits as
// its writer left it, and is put back whole when the folder is there
// again.
// A record damaged from outside (it fails its checksum, or does not read
// as this version's) is never acted on: its set stays as its writer left
// it, with the earlier files kept beside their names.
//
// Every name the file system takes can be saved: what a set puts beside a
// file (temporaries, kept names, records) stays within the folder's name
// limit, in a short form where the file's name is long (FileSetForms.h). A
// set that cannot be put in place says why (ENAMETOOLONG) before anything
// is written.
//
// How: each new file is written whole under a temporary name beside its
// place (TAtomicDiskFile). Before the first of them takes its name, a small
// record of the set goes to the disk (whole, flushed, with its folder) in
// the folder of the set's first file, and a reference to it, with the
// set's folders, in every other folder of the set and in the user's list
// of sets: for each file its name, its temporary, the name under which the
// file it replaces is kept (a name that tells what it keeps), what stood
// there before the set (its kind, owner and bytes: TKeptFileIdentity, read
// as the set begins) and the new file's identity (the size and checksum of
// the bytes the set wrote: TSetFileIdentity); for each folder, where the
// disk that holds it was mounted (MountFolderOf); and a checksum of the
// record's own text. Then, file by file, the earlier file gets its kept
// name (a second name where hard links can be had; elsewhere, and for
// another user's file, it moves aside, and the name stands empty for a
// moment) and the new file takes the name; right before, the earlier file
// is looked at again, and where another program wrote it since, the set
// looks anew and writes its record again. When all are in place
// (flushed), the record goes (flushed): from then on the set is the new
// one. Then the kept files go, then the references. The names:
// WriterMarks.h.
//
// A writer holds a lock on its record from the moment the record stands
// until its commit ends (the kernel lets it go when the writer dies). Of
// two saves of the same names, the one that finished last stands whole,
// whatever bytes it holds: once its own record stands, a save looks for
// the sets of other writers in its folders that name any of its files,
// puts back such a set whose writer has ended, and waits while one is
// being put in place (at most 30 seconds: then it fails with
// ERROR_FILES_BEING_SAVED, and nothing of it is in place); of two saves
// that would wait for each other, one takes its record away while it waits
// and looks at its names anew afterwards. A save of a single file
// (TAtomicDiskFile) waits so too, right before it takes its name
// (AwaitFileSetsNaming). So a second writer of the same names meets the
// first one's set whole, new or put back, never half in place, and a kill
// of the first never undoes the second.
//
// A writer that dies before its record goes leaves the record. The next
// save in any folder of the set (TidyAfterDeadWriters, which every
// TAtomicDiskFile::Create runs), or the next start of the program
// (RestoreFileSetsOfDeadWriters), finds it and puts the set back, the last
// file first: each kept file returns to its name, a file that stood
// nowhere before the set goes, and the temporaries go; then the record
// goes. Putting back is the same steps whatever was done, so one killed
// midway is simply done again. Every file of the set is looked at before
// anything is done: where one cannot go back (its kept earlier file gone
// or changed while the set's own file stands at its name), none does, and
// the set is left whole as it stands, and told. Each step then looks at
// its name right before it acts, or exchanges the names where the file
// system can (renameat2), so that a file written at a name after that look
// is never replaced. It touches a name only while it holds the very file
// the writer put there, unchanged as the look saw it (a regular file of
// the writer with the new file's bytes), or the earlier file it kept (its
// kind, owner and bytes); a name that holds anything else keeps it, and
// the kept file of that name goes. What an exchange of names (or a move
// of the set's own file, where nothing stood before) takes out of a name
// is looked at after: a file saved there meanwhile, in any way (renamed
// over the name, written in place, deleted and made anew), goes back to
// its name, and where it cannot, stays beside at the kept name and is told
// (TSetLeft::KeptBeside); nothing but the set's own file is removed.
// Whatever else stands at a kept name is left where it stands, and told.
// What cannot be read to be told (a file, record or reference that this
// user may not read) leaves the set, told, for one who can. A kept name
// that is but a second name of the file at its name goes. A kept file
// whose set is over goes when its name holds a file, never while no file
// stands there, and only while its kept name holds what the name tells it
// keeps (a regular file, by its owner and bytes): whatever else stands at
// a kept name stays, also through later saves and starts. The next start
// of the program removes the kept files of a writer that died after its
// set was whole. A set whose writer runs is not touched (WriterRuns; in
// this process, while its object commits). A name that is not a regular
// file is no record: it is never opened in a way that can wait, never
// acted on, and never stops a save. One process at a time puts a set back
// (a lock on its record), and a save waits a few seconds for another that
// holds it, once in a process. A set that cannot be put back, for any
// reason (a record in another version's form, damaged, or unreadable; a
// lock held longer than a put-back takes; an earlier file gone; an error
// at one of its names), is left as it stands with its kept files, written
// to the log and told once (SetFileSetLeftHandler), with where each
// earlier file stands now, and never stops another save or a start.
//
// An object is used by one thread at a time; several threads and processes
// may put sets in place and tidy the same folders at once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// What tells the file that a set put at a name from anything that stands
// there later: a regular file of the set's writer (as the file system
// shows the set's record's owner) with its bytes, by their count and
// checksum (Checksum64), unchanged since the look that acts on it. Never
// its inode number or times alone: FAT and exFAT sticks, FUSE drivers and
// network shares hand inode numbers out anew at each mount, a freed inode
// number is handed out again, a save in place keeps it, and a rename may
// move the times. A file of the writer that holds the same bytes counts as
// the same file: a copy of the set's new file that the user puts at its
// name after the writer died is taken for the set's own, and putting the
// set back replaces it with the earlier file as it would the set's own;
// a save of another of our writers is never met so (it waits, above).
struct TSetFileIdentity {
  unsigned long long Size = 0;
  std::uint64_t Checksum = 0;
  bool operator==(const TSetFileIdentity&) const = default;
};

// What stood at a name before the set, which the set keeps under another
// name while it goes in place: what it is ('-' a regular file, 'l' a
// symbolic link, 'p' a FIFO, 's' a socket, 'c' and 'b' devices, as
// `ls -l` shows them), its owner as the file system tells, its size, and
// the checksum of its bytes (a link's: the path it holds). The owner is
// none where it is the set's writer: a stick or share mounted again, by
// another user or with other options, may show another owner for the
// writer's files, and shows it for the set's record too. No checksum
// where the writer could not read it (another user's file) and where it
// has no bytes (a FIFO, a socket, a device).
struct TKeptFileIdentity {
  char Kind = '-';
  std::optional<uid_t> Owner;
  unsigned long long Size = 0;
  std::optional<std::uint64_t> Checksum;
  bool operator==(const TKeptFileIdentity&) const = default;
};

// One file of a set, as the set's record holds it.
struct TFileSetEntry {
  std::string Target;                        // the file's name, a full disk path
  std::string Temporary;                     // the new file until it takes its name
  std::string Kept;                          // the earlier file's name while the set goes in place
  std::optional<TKeptFileIdentity> Earlier;  // what stood at Target before the set, or what an
                                             // earlier file of the set put there; none: nothing
  TSetFileIdentity New;                      // the new file's identity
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
  std::map<std::string, long> FNameMax;  // each folder's longest name (FolderNameMax), asked once
  std::size_t FFailedFile = 0;
  int FPutBackError = 0;
};

// A file of a set told to the user (TSetLeft): its name, and where a file
// that the user may want stands beside it under another name: the earlier
// file that the set kept (a set left half done), or a file saved at the
// name while the set was put back that could not go back to it
// (KeptBeside).
struct TSetLeftFile {
  std::string File;  // a full disk path
  std::string Kept;  // a full disk path; empty: none stands beside it
  bool operator==(const TSetLeftFile&) const = default;
};

// A set that the putting back leaves half done, as it stands, or puts back
// with a file kept beside, for the user to be told: its record (its folder
// is the folder to name; for a reference in the user's list that cannot
// be read, the reference), its files as far as that can be read, and why.
struct TSetLeft {
  enum TWhy {
    OtherForm,    // its record is in another version's form (one that knew files by their inodes)
    Damaged,      // its record fails its checksum, is cut short, or is no record at all
    Held,         // another process holds its record longer than a putting back takes
    Failed,       // a name of it cannot be acted on or read now (Error: the system's reason)
    EarlierLost,  // the earlier file of one of its names is gone or changed: it cannot go back whole
    KeptBeside,   // put back, but a file saved meanwhile at a name stands beside it (Kept)
  };
  std::string Record;
  std::vector<TSetLeftFile> Files;
  TWhy Why = Failed;
  int Error = 0;
};

// Puts back the sets that writers which ended midway were putting in place
// in the folder (a disk path): their records there, and those that a
// reference there names. A set that cannot be put back, for any reason, is
// left as it stands, written to the log and told (SetFileSetLeftHandler),
// and stops nothing else: false then, with the system's reason in errno
// (EWOULDBLOCK: another process holds its record; EBADMSG: its
// record cannot be read as one), once every other set is done. A set with
// a folder away waits, recorded, and is no failure. Also removes the kept
// files of such writers whose set is over, whose name holds a file, and
// that still hold what their kept name tells, and what such writers left
// that serves no one (temporaries of records, and of files whose names
// are long). Names, when given, receives the folder's names as they stand
// afterwards (none when it cannot be read), so that a caller tidying more
// need not read the folder again.
bool RestoreDeadWritersFileSets(const std::string& DiskFolder, std::vector<std::string>* Names = nullptr);

// The same for the sets of the user's list: what the program calls as it
// starts, for the sets of its runs that were killed (their folders may see
// no save for long). Also tidies the folders of such sets that were whole.
bool RestoreFileSetsOfDeadWriters();

// What a save of a single file (TAtomicDiskFile::Commit) does right before
// it takes its name: waits while another writer's set that names DiskPath
// is being put in place, and puts back such a set of a writer that has
// ended, as a set's own commit does (above). False, with
// ERROR_FILES_BEING_SAVED, when another writer holds it longer than a save
// waits: the save is then not to be made.
bool AwaitFileSetsNaming(const std::string& DiskPath);

// Receives each set left half done (TSetLeft), once in this process for
// each record and reason, on the thread that tidied; the program tells the
// user. Gives the handler set before; an empty one tells no one (the log
// still says it).
std::function<void(const TSetLeft&)> SetFileSetLeftHandler(std::function<void(const TSetLeft&)> Handler);

// The user's list of sets that are being put in place: the folder of their
// references, below UserStateFolder. Where it cannot be made or written,
// sets go without a reference there, and only a save in one of their
// folders puts them back.
std::string FileSetListFolder();

// Receives, on the saving thread, true as a save begins to wait for
// another program saving or putting back the same names, and false as that
// wait ends (however it ends); the program shows the user that it waits.
// Gives the notice set before; an empty one tells no one.
std::function<void(bool Waiting)> SetFileSetWaitNotice(std::function<void(bool Waiting)> Notice);

// Tests: Hook runs before each step that changes the disk while a set goes
// in place or is put back, so that a test can stop a writer there and kill
// it. Gives the hook set before; an empty one runs nothing.
std::function<void()> SetFileSetStepHook(std::function<void()> Hook);

// Tests: Hook runs each time a save begins to wait for another writer of
// the same names; Limit is how long it waits at most (30 seconds). Each
// gives what was set before.
std::function<void()> SetFileSetWaitHook(std::function<void()> Hook);
std::chrono::milliseconds SetFileSetWaitLimit(std::chrono::milliseconds Limit);

}  // namespace vx
