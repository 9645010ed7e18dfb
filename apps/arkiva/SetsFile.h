// TSetsFile: the sets file as several Arkiva programs share it. Each program
// works on a copy of the file's tree of its own and brings the copy and the
// file together by a protocol between programs:
//
// - a save takes the file's lock ("<file>.lock" beside it; waited for at
//   most the time given), reads the file anew, brings into the copy what
//   other programs changed in it since this program last read or wrote it
//   (MergeSetLists: this program's changes go over the others', and where
//   both changed one set the other's version stays), and writes the whole
//   copy over the file in one step (WriteSetsFile). Temporary files that
//   writers killed midway left beside the file go;
// - a refresh reads and merges the same way without the lock and without
//   writing: the file is replaced in one step, so a reader needs no lock;
// - a change whose save fails is undone in the copy, so that the copy holds
//   what the file holds and the next change starts from there;
// - a save that takes a set out of the file (deleted or renamed here)
//   removes that set's run lock file, unless a run holds it now
//   (TVxThreadSave::RemoveSetLock).
//
// The set list's rules live here too: a set is an element of the list with
// its name in the attribute "Name"; names are compared without regard to
// case, looked up from the last set to the first, and never blank (a set's
// name heads its history section and names its archive). The operations on
// the list change the copy only: Save writes it.
//
// Every user of Arkiva's folder shares the file and its lock file: both are
// made open to all of them (SharedFileMode), whatever the umask, and a save
// keeps the permissions of the file it replaces.
//
// Each synchronization answers what happened (TSetsFileSync) and raises
// nothing for the file's sake: the caller tells the user, once the lock is
// released. Paths are the program's (mapped to the disk).
//
// Not safe for concurrent use: one thread works with the object and its copy.
#pragma once

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "arkiva/VxTreeData.h"
#include "rtl/Exceptions.h"

namespace vx {

// Why the sets file, or a set, could not be had: the text in Hungarian, as
// the user is told it.
VX_DECLARE_EXCEPTION(EVxSetError, Exception);

// The error of a set that does not exist: "Nem létező mentés (<Name>)".
EVxSetError NoSuchSet(const std::string& Name);

// A set of this program's copy that another program removed or renamed.
struct TGoneSet {
  std::string Name;     // as the copy named it
  std::string NewName;  // the name the other program gave it; empty when removed (or changed beside the rename)
};

// What a synchronization with the file did to this program's copy.
struct TSetsFileSync {
  // Sets whose version in the copy changed: another program's change
  // brought in (added, changed or removed), or this program's change undone
  // after a save that failed. Named as MergeSetLists names them.
  std::vector<std::string> Taken;
  // Sets that both programs changed in different ways: the other program's
  // version stays (they are in Taken too), this program's change is gone.
  std::vector<std::string> Conflicts;
  // Sets of the copy that another program's change took away (in Taken too).
  std::vector<TGoneSet> Gone;
  // Why the file could not be read or written: EVxSetError with the reason
  // (after a failed save also that the change was undone), or the tree's
  // error for a damaged file; null when the synchronization worked.
  std::exception_ptr Failure;

  // Whether Taken names the set (without regard to case).
  bool Took(const std::string& Name) const;
};

// Tree as the sets file FileName, replacing it in one step; a new file is
// open to every user of the folder, a file replaced keeps its permissions.
// Raises EVxSetError with the reason when the file cannot be written (it
// then stays as it was), and the tree's error when the tree cannot be
// written as XML.
void WriteSetsFile(const std::string& FileName, TVxTreeData& Tree);

class TSetsFile {
 public:
  // The file FileName and this program's copy of it, Tree (the caller's; it
  // outlives this object). Nothing is read yet.
  TSetsFile(std::string FileName, TVxTreeData* Tree);
  TSetsFile(const TSetsFile&) = delete;
  TSetsFile& operator=(const TSetsFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  // Reads the file into the copy, as the version this program last read.
  // Raises EVxSetError with the reason when the file cannot be read, and the
  // tree's error for a damaged file (the copy is then empty).
  void Load();
  // Brings into the copy what other programs changed in the file (no lock,
  // no write). A file that is missing brings nothing.
  TSetsFileSync Refresh();
  // Writes the copy over the file's latest version under the file's lock,
  // waiting at most LockWait while another program holds it.
  TSetsFileSync Save(std::chrono::milliseconds LockWait);

  // The set list of the copy (the root's "Saving", added when missing).
  TVxTreeDataNode* SetList();

  // The set's index in the list; -1 when no set has the name.
  int IndexOfSet(const std::string& Name);
  // nullptr when no set has the name.
  TVxTreeDataNode* FindSet(const std::string& Name);
  // Raises NoSuchSet(Name) when no set has the name.
  TVxTreeDataNode* GetSet(const std::string& Name);
  // Every set's name, in the list's order.
  std::vector<std::string> SetNames();
  // Name when no set has it; else Name without a final " (<number>)",
  // followed by " (1)", " (2)" ...: the first that no set has.
  std::string UniqueSetName(const std::string& Name);
  // Raises EVxSetError "A mentés neve nem lehet üres" for an empty or blank name.
  static void CheckSetName(const std::string& Name);
  // Appends a set (the element "item") named Name and answers it. Raises
  // CheckSetName's error, and EVxSetError "Már létező mentés (<Name>)" when
  // a set has the name.
  TVxTreeDataNode* AddSet(const std::string& Name);
  // Names the set OldName NewName: the same set in other letters' case is
  // allowed. Raises CheckSetName's error, "Már létező mentés (<NewName>)"
  // when another set has it, and GetSet's error.
  void RenameSet(const std::string& OldName, const std::string& NewName);
  // Takes the set out of the list; raises GetSet's error.
  void DeleteSet(const std::string& Name);
  // Adds a copy of each set of Sets (an element holding sets, in another
  // tree), in order, each whole under UniqueSetName of its name. A set that
  // cannot be added raises; the sets added before it stay.
  void AddSetCopies(TVxTreeDataNode* Sets);

  // Writes an empty set list as the sets file FileName (a fresh
  // installation's); raises EVxSetError with the reason when it cannot.
  static void CreateEmpty(const std::string& FileName);

 private:
  TSetsFileSync Synchronize(bool Write, std::chrono::milliseconds LockWait);

  std::string FFileName;
  TVxTreeData* FTree;
  TVxTreeData FBase{nullptr};  // the file as this program last read or wrote it
};

}  // namespace vx
