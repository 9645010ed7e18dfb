// The tidying after writers that ended midway (DiskFileSets.h): the sets
// of their records and references in a folder put back, and what they left
// that serves no one removed (temporaries, kept files of sets that are
// over, notes of names taken whose record is gone); and the same for the
// sets of the user's list, as the program starts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rtl/DiskFiles.h"
#include "rtl/FileSetSteps.h"
#include "rtl/WriterMarks.h"

namespace vx {

using namespace filesets;

namespace {

// Whether the set that a reference names is over: its record gone from its
// folder, which is there. False where the reference names no record.
bool SetOver(const TSetReference& Reference) {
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

// Removes what writers which have ended left among a folder's names that
// serves no one once they have: the temporaries of records and references
// (WriteDurably), and the temporaries of files whose names are long
// (TemporaryPath), whichever file they were for. True when there were any.
bool RemoveDeadTemporariesInFolder(const std::string& DiskFolder, const std::vector<std::string>& Names) {
  bool Found = false;
  for (const std::string& Name : Names) {
    TWriter Writer = WriterOfName(Name, TemporaryMark);
    if (!Writer && (Name.starts_with(SetRecordMark) || Name.starts_with(SetReferenceMark)))
      if (const std::size_t At = Name.find(TemporaryMark, TemporaryMark.size()); At != std::string::npos)
        Writer = WriterOfName(std::string_view(Name).substr(At), TemporaryMark);
    const std::string Path = JoinDiskPath(DiskFolder, Name);
    struct stat St;
    if (!Writer || WriterRuns(Writer) || ::lstat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
    RemoveName(Path);
    Found = true;
  }
  return Found;
}

// Whether a kept file (Kept) whose set is over goes: while a file stands
// at its name (Target: none where the folder holds no name that it tells),
// never before, and only while the kept name holds a regular file that is
// what the name tells it keeps (its owner, the writer's being as the disk
// shows the file at Target, the set's new file unless someone wrote there
// since; its size and its bytes), or is but a second name of the file at
// Target (PutBackFile), and still so right before it goes (StillAsSeen).
// Anything else there stays: a putting back left it as not the set's, or
// someone put it there since; and so does what cannot be read to be told.
// A name of a version before kept names told what they keep goes as such
// versions remove it: as a regular file. No putting back of this version
// leaves anything at such a name, as it acts on none of those versions'
// records.
bool KeptFileOver(const std::string& Kept, const std::optional<std::string>& Target, const TKeptName& Name,
                  TFolders& Folders) {
  TSeen K, T;
  const bool Fine = Folders.FineTimesAt(Kept);
  if (!Target || !LookAtName(*Target, Fine, T) || !T || !LookAtName(Kept, Fine, K) || !K || !S_ISREG(K.St->st_mode))
    return false;
  const bool Over = !Name.Tells || SameFile(*K.St, *T.St) ||
                    (Name.Regular && Matches(Kept, K, *Name.Regular, T.St->st_uid) == TMatch::Yes);
  return Over && StillAsSeen(Kept, K, false) == TMatch::Yes;
}

// The file that a kept name keeps, among a folder's names: none where no
// name there is the one it tells.
std::optional<std::string> KeptFor(const std::string& DiskFolder, const std::vector<std::string>& Names,
                                   const TKeptName& Kept) {
  if (!Kept.TargetHash) return JoinDiskPath(DiskFolder, Kept.Target);
  for (const std::string& Name : Names)
    if (Kept.Keeps(Name)) return JoinDiskPath(DiskFolder, Name);
  return std::nullopt;
}

}  // namespace

void filesets::RemoveDeadTemporaries(const std::string& DiskPath, const std::vector<std::string>& Names) {
  const std::string Folder = FolderOfDiskPath(DiskPath);
  const std::string Prefix = NameOfDiskPath(DiskPath) + std::string(TemporaryMark);
  for (const std::string& Name : Names) {
    const TWriter Writer = WriterOfName(Name, Prefix, true);
    if (!Writer || WriterRuns(Writer)) continue;
    const std::string Path = JoinDiskPath(Folder, Name);
    struct stat St;
    if (::lstat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode)) ::unlink(Path.c_str());
  }
}

bool filesets::TidyFolder(const std::string& DiskFolder, std::vector<std::string>& Names, bool Records,
                          bool Changed, const std::set<std::string>* Met) {
  bool Restored = true;
  int Error = 0;
  auto Failed = [&] {
    Restored = false;
    Error = errno;
  };
  const auto DeadRecords = Records ? DeadWritersNames(DiskFolder, Names, SetRecordMark)
                                   : std::vector<std::pair<std::string, std::string>>();
  const auto References = DeadWritersNames(DiskFolder, Names, SetReferenceMark);
  for (const auto& [Record, Mark] : DeadRecords)
    if (!RestoreRecord(Record, Mark, &Names)) Failed();
  for (const auto& [Path, Mark] : References) {
    TSetReference Reference;
    if (!RestoreReferencedSet(Path, Mark, Reference, Met)) {
      Failed();
      continue;
    }
    // The record gone, its set is over; while its folder cannot be seen (a
    // disk not mounted now) the reference keeps the kept files here.
    if (SetOver(Reference)) RemoveName(Path);
  }
  if (RemoveDeadTemporariesInFolder(DiskFolder, Names)) Changed = true;
  // Notes of names taken whose record is gone serve no one.
  for (const std::string& Name : Names) {
    const std::size_t Note = Name.find(TakenNoteMark);
    if (!Name.starts_with(SetRecordMark) || Note == std::string::npos ||
        std::find(Names.begin(), Names.end(), Name.substr(0, Note)) != Names.end())
      continue;
    Changed = RemoveName(JoinDiskPath(DiskFolder, Name)) || Changed;
  }
  // Kept files of ended writers without a record or reference here: their
  // sets are over, and they go when their name holds a file (KeptFileOver).
  if (!DeadRecords.empty() || !References.empty() || Changed) {
    Names.clear();
    ListFolder(DiskFolder, Names);
  }
  std::set<TWriter> Open;
  for (const std::string& Name : Names)
    for (const std::string_view Prefix : {SetRecordMark, SetReferenceMark})
      if (TWriter Writer = WriterOfName(Name, Prefix)) Open.insert(std::move(Writer));
  TFolders Folders;
  for (const std::string& Name : Names) {
    if (Name.find(KeptMark) == std::string::npos) continue;
    const TKeptName Kept = ReadKeptName(Name);
    if (!Kept.Writer || Open.contains(Kept.Writer) || WriterRuns(Kept.Writer)) continue;
    const std::string Path = JoinDiskPath(DiskFolder, Name);
    if (KeptFileOver(Path, KeptFor(DiskFolder, Names, Kept), Kept, Folders)) RemoveName(Path);
  }
  errno = Error;
  return Restored;
}

bool RestoreDeadWritersFileSets(const std::string& DiskFolder, std::vector<std::string>* NamesAfter) {
  std::vector<std::string> Names;
  if (!ListFolder(DiskFolder, Names)) return true;  // nothing can be tidied here; a save meets the reason itself
  const bool Restored = TidyFolder(DiskFolder, Names, true, false);
  const int Error = errno;
  if (NamesAfter) *NamesAfter = std::move(Names);
  errno = Error;
  return Restored;
}

void TidyAfterDeadWriters(const std::string& DiskPath) {
  // One reading of the folder serves both; a set left is told, and the
  // save goes on.
  std::vector<std::string> Names;
  RestoreDeadWritersFileSets(FolderOfDiskPath(DiskPath), &Names);
  RemoveDeadTemporaries(DiskPath, Names);
}

bool RestoreFileSetsOfDeadWriters() {
  const std::string List = FileSetListFolder();
  std::vector<std::string> Names;
  if (!ListFolder(List, Names)) return true;  // no list: no set was listed
  RemoveDeadTemporariesInFolder(List, Names);
  bool Restored = true;
  int Error = 0;
  auto Failed = [&] {
    Restored = false;
    Error = errno;
  };
  for (const auto& [Path, Mark] : DeadWritersNames(List, Names, SetReferenceMark)) {
    // A record that cannot be reached now (its disk not mounted) waits with
    // its reference here.
    TSetReference Reference;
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

}  // namespace vx
