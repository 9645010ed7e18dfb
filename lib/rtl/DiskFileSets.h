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
// record's own text (the forms: FileSetForms.cpp; the names:
// WriterMarks.h). Then, file by file, the earlier file gets its kept name
// (a second name where hard links can be had; elsewhere, and for another
// user's file, it moves aside, and the name stands empty for a moment) and
// the new file takes the name. When all are in place (flushed), the record
// goes (flushed): from then on the set is the new one. Then the kept files
// go, then the references. A writer that dies before its record goes
// leaves the record: the next save in a folder of the set, or the next
// start of the program (RestoreFileSetsOfDeadWriters), puts the set back.
//
// The rules, numbered once; every step keeps them:
//  R1. Whole or nothing: a set goes in place whole, is put back whole, or
//      is left whole as it stands, told. Before anything is put back,
//      every file of the set is looked at; where one cannot go back (its
//      kept earlier file gone or changed while the set's own file stands at
//      its name, or a name that cannot be read to be told), none does.
//  R2. The record stands, flushed, before the first file takes its name,
//      and goes only once all stand in place, flushed.
//  R3. A writer holds the lock of its record from the moment the record
//      stands until its commit ends (exclusive while it goes in place,
//      shared while it waits for its turn; the kernel lets it go when the
//      writer dies), and so does a put-back while it acts: a record held
//      exclusive is at work.
//  R4. Writers of the same names take turns in the order they came (when
//      each save began, which its record's time tells; between two of one
//      time, the order of their marks). A save that meets an earlier one at
//      work or waiting writes its record anew in the waiting form, nothing
//      of it in place, and waits behind it; one that meets a later one at
//      work waits until that one waits behind it. A save waits at most 30
//      seconds in all (SetFileSetWaitLimit), then fails with
//      ERROR_FILES_BEING_SAVED, nothing of it in place; the program is
//      told as each wait begins and ends (SetFileSetWaitNotice). A save of
//      a single file has no record and takes no turn: it waits while a set
//      that names its file is at work.
//  R5. A put-back is a writer like any other: a save of any of its names
//      waits for it as for a writer at work (R4), and never goes in place
//      beside a running put-back.
//  R6. A save that finishes on a name ends the claim of every earlier set
//      on that name, whatever bytes it holds: before it puts its first file
//      in place, a save puts back whole each earlier set that names any of
//      its files and whose writer has ended; where such a set cannot go
//      back, and where its writer is another machine's, or runs but is no
//      longer at work, the set's claim on the save's names ends. Its record
//      is written anew in the taken form, which versions before this one
//      take for another version's and leave; a record the save cannot read
//      or write gets a note beside it (known to this version only). A set
//      is never put back on a name whose claim has ended; the earlier files
//      it kept of such names stay beside them, told once where they are,
//      and its record stays while any of them stands.
//  R7. A file is the set's own (or its kept earlier file) only while it is
//      unchanged as the look saw it, asked one way (StillAsSeen) right
//      before every step that removes, replaces or takes a file, and of
//      what an exchange or a move took out of a name: at its name, the same
//      file, size and times, and its bytes where its times cannot vouch
//      for them (a save in place keeps the inode number, a freed inode
//      number is handed out again, times are coarse on FAT and come from
//      another clock on a share); moved by a rename of the set's, its
//      bytes. What cannot be told for sure is kept beside and told, never
//      removed.
//  R8. A file written at a name of the set since its writer put its file
//      there stays, whoever wrote it and whatever it holds, and the kept
//      earlier file of that name goes; one that an exchange or a move took
//      out of the name goes back to it, and where it cannot, stays beside
//      under the kept name, told (TSetLeft::KeptBeside).
//  R9. A set whose writer runs and is at work, or waits for its turn, is
//      not put back (WriterRuns; in this process, while its object
//      commits). A machine cannot judge another machine's writers: it puts
//      none of their sets back, and ends their claims on its names (R6).
//  R10. A record that is not a regular file this user can read, or that
//      does not read as this version's (another version's form, damaged),
//      is never acted on; its set stays with its kept earlier files, told.
//  R11. A kept file whose set is over goes when its name holds a file,
//      never while no file stands there, and only while its kept name holds
//      what the name tells it keeps (a regular file, by its owner and
//      bytes), or a second name of the file at its name.
//  R12. A set that cannot be put back, for any reason, is left as it
//      stands, written to the log and told once (SetFileSetLeftHandler),
//      with what stands at and beside each name, and never stops another
//      save or a start. A set with a folder away waits, recorded.
//
// What a save does with another set it meets before it puts anything in
// place (a set: once its own record stands; a single file: right before
// its rename), by what the other's record shows (FileSetCommit.cpp):
//
//   its record                                  the save
//   names none of the save's files              passes by (its writer ended: puts it back, R12)
//   held at work, began earlier                 waits behind it (R4, R5)
//   held at work, began later                   waits until it waits behind the save (R4)
//   waiting for its turn, began earlier         waits behind it (R4)
//   waiting for its turn, began later           passes by: it waits for the save
//   no one holds it, its writer has ended       puts it back; where it cannot go back, R6
//   no one holds it, its writer runs, or is     ends its claim on the save's names (R6)
//     another machine's
//   cannot be read                              leaves a note beside it (R6)
//   not this version's form                     passes by (R10)
//
// What a put-back does with each file of a set, the last first, by what
// its name and its kept name hold (FileSetPutBack.cpp):
//
//   at the name     at the kept name       step
//   the set's own   the earlier file       Exchange: the earlier back, the set's own goes (R7)
//   the set's own   nothing, and nothing   Clear: the set's own moves to the kept name, goes (R7)
//                   stood there before
//   nothing         the earlier file       Return: the earlier back
//   the earlier     a second name of it    DropSecondName
//   anything else   the earlier file, or   DropKept: a later save stays; an exchange or a
//                   the set's own          move cut short (R8)
//   the earlier,    anything else          ReturnSave: what an exchange or a move cut
//   or nothing                             short took out of the name goes back (R8)
//   anything else   anything else          KeepBeside: it stays there, told
//   the set's own   anything but the       cannot go back (R1)
//                   earlier file (or, where
//                   nothing stood before,
//                   anything)
//   anything else   nothing                nothing to do (a name the user emptied stays so)
//   a taken name    anything               nothing to do: its kept file stays (R6)
//
// A name that holds the earlier file where the set's own has the same bytes
// (the same data saved again) counts as holding the earlier file. Each
// step looks at its name again right before it acts, or exchanges the
// names where the file system can (renameat2), and asks R7 of what came
// out; where the name is not as the look saw it, the file is looked at
// anew, and names that keep changing are left to the next put-back.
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

// What a save asks once of each folder's file system: the longest name it
// takes (0 where it does not tell), and whether it stamps a file's change
// time with the kernel's clock to a tick, so that a write a tick after a
// look shows in the times (local Linux file systems; not FAT, exFAT, FUSE
// drivers or network shares, whose times are coarse or come from another
// clock).
struct TFolderFacts {
  long NameMax = 0;
  bool FineTimes = false;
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
  // or by the next start of the program. Before anything is in place it
  // waits for other writers of its names (R4, R5); where they hold them
  // past the bound it fails with ERROR_FILES_BEING_SAVED, nothing of it in
  // place. The set is empty afterwards.
  bool Commit();
  std::size_t FailedFile() const { return FFailedFile; }
  int PutBackError() const { return FPutBackError; }

 private:
  void Clear();

  std::optional<unsigned> FSharedMode;
  std::vector<TFileSetEntry> FFiles;
  std::map<std::string, TFolderFacts> FFolders;  // each folder's facts (FolderFacts), asked once
  std::size_t FFailedFile = 0;
  int FPutBackError = 0;
};

// A file of a set told to the user (TSetLeft): its name, where a file that
// the user may want stands beside it under another name (Kept), and what
// the putting back found there, where it looked.
struct TSetLeftFile {
  enum TState {
    Named,           // only that the set names it; Kept: where the set kept its earlier file
    EarlierAtName,   // its earlier file stands at its name
    NewAtName,       // the set's new file stands at its name, its earlier file at Kept
    EarlierMissing,  // the set's new file stands at its name, and its earlier file is gone
    EarlierChanged,  // the set's new file stands at its name; Kept holds other bytes than its earlier file
    OtherAtName,     // a file saved at its name since stands there
    SavedBeside,     // a file saved at its name while the set was put back stands at Kept
    NotAsKept,       // Kept holds something else than what the set kept there; the name keeps its file
    Taken,           // a later save took its name; its earlier file, as the set kept it, stands at Kept
  };
  std::string File;  // a full disk path
  std::string Kept;  // a full disk path; empty: none stands beside it
  TState State = Named;
  bool operator==(const TSetLeftFile&) const = default;
};

// A set that the putting back leaves half done, as it stands, or puts back
// with a file kept beside, for the user to be told: its record (for a
// reference in the user's list that cannot be read, the reference), the
// set's folder (the record's; for such a reference, the folder it names,
// empty where even that cannot be read), its files as far as that can be
// read, and why.
struct TSetLeft {
  enum TWhy {
    OtherForm,    // its record is in another version's form (one that knew files by their inodes)
    Damaged,      // its record fails its checksum, is cut short, or is no record at all
    Held,         // another process holds its record longer than a putting back takes
    Failed,       // a name of it cannot be acted on or read now (Error: the system's reason)
    EarlierLost,  // the earlier file of one of its names is gone or changed: it cannot go back whole
    KeptBeside,   // put back, but a file stands beside a name of it (Kept)
    Taken,        // a later save took names of it: their earlier files stay beside them (Kept)
  };
  std::string Record;
  std::vector<TSetLeftFile> Files;
  TWhy Why = Failed;
  int Error = 0;
  std::string Folder;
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
// it takes its name, as a set's own commit does (above): tidies its folder
// after writers that have ended, waits while another writer puts a set
// that names DiskPath in place or back, and ends the claim on DiskPath of
// every earlier set that cannot be put back. False, with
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

// Tests: Hook runs right before the bytes of a file that a look saw at a
// name (Path) are read, so that a test can change the name between the
// look and the read. Gives the hook set before.
std::function<void(const std::string& Path)> SetFileSetReadHook(std::function<void(const std::string& Path)> Hook);

// Tests: Hook runs each time a save begins to wait for another writer of
// the same names; Limit is how long it waits at most (30 seconds). Each
// gives what was set before.
std::function<void()> SetFileSetWaitHook(std::function<void()> Hook);
std::chrono::milliseconds SetFileSetWaitLimit(std::chrono::milliseconds Limit);

}  // namespace vx
