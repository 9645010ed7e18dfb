// The text forms of a set of files put in place together (DiskFileSets.h)
// that other processes and other versions read: a set's record, its
// references, and the names of what a set leaves beside a file for a while
// (WriterMarks.h). Each form is written and read here, and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/DiskFileSets.h"
#include "rtl/WriterMarks.h"

namespace vx {

// --- Names ------------------------------------------------------------------------------
//
// What a set or a whole-file save puts beside a file stays within the
// folder's name limit, whatever name the file has. A name that tells its
// file (<file>.~<mark>, <file>.~kept-<mark>~<what>) is used while it fits;
// past that a short form stands in the folder without the file's name:
//
//   .~<mark>                     a temporary of a file whose name is long
//   .~kept-<mark>~<what>~<name>  a kept file of a file whose name is long:
//                                <name> is the Checksum64 of the file's name
//                                in 16 hex digits, so that a kept file whose
//                                set is over finds its file among the names
//                                of its folder
//
// A name that tells its file is used only up to TellingNameLimit bytes, so
// that a file is written and renamed under a short name where its own is
// long: some FAT drivers lose a file renamed to a long name, and the FUSE
// FAT driver cannot make a fourth long name beside three (ENOENT).

constexpr std::size_t TellingNameLimit = 143;

// What a save asks once of each folder's file system (TFolderFacts,
// DiskFileSets.h): all none where it cannot be asked.
TFolderFacts FolderFacts(const std::string& DiskFolder);

// The longest name that names derived from a file's name may have in a
// folder whose file system takes names of NameMax bytes (FolderFacts):
// at most 255 bytes, which every FAT and exFAT driver takes whatever the
// letters.
std::size_t DerivedNameLimit(long NameMax);

// The temporary of DiskPath (a full disk path) for the writer's Mark.
std::string TemporaryPath(const std::string& DiskPath, std::string_view Mark, std::size_t Limit);

// The name under which the writer of Mark keeps what stood at Target
// (Earlier; none: nothing, or nothing it can tell).
std::string KeptPath(const std::string& Target, std::string_view Mark,
                     const std::optional<TKeptFileIdentity>& Earlier, std::size_t Limit);

// What a name in a folder tells as a kept name (empty Writer: it is none of
// this machine's writer's).
struct TKeptName {
  TWriter Writer;
  std::string Mark;                          // its writer's mark, of whichever machine (empty: none)
  bool Tells = false;                        // false: a name of a version before names told what they keep
  std::optional<TKeptFileIdentity> Regular;  // the regular file it keeps; none: no regular file
  std::string Target;                        // the kept file's name, where the kept name tells it
  std::optional<std::uint64_t> TargetHash;   // in the short form: the checksum of that name
  // Whether Name (a name in a folder) is the name of the file this kept
  // name keeps.
  bool Keeps(const std::string& Name) const;
};
TKeptName ReadKeptName(std::string_view Name);

// The checksum of a file's name that a short kept name carries.
std::uint64_t NameChecksum(std::string_view Name);

// --- The record and its references ------------------------------------------------------

// A folder of a set, and the folder at which the mount that held it was
// mounted when the set was recorded (MountFolderOf).
struct TSetFolder {
  std::string Path, Mount;
  bool operator==(const TSetFolder&) const = default;
};

struct TSetRecord {
  std::vector<TFileSetEntry> Files;
  std::vector<TSetFolder> Folders;
  std::vector<std::string> References;
  bool Waiting = false;             // its writer waits for its turn: nothing of it is in place
  std::vector<std::string> Taken;   // names of it that a later save took: it never goes back on them
  std::optional<uid_t> Writer;      // in the taken form, where the record's owner is not its writer
};

struct TSetReference {
  std::string Record;
  std::vector<TSetFolder> Folders;
};

std::string RecordText(const TSetRecord& Record);
std::string ReferenceText(const TSetReference& Reference);

// A record or reference of the set of the writer Mark (of whichever
// machine); false when the text does not read exactly as this version
// writes it for that writer, with the checksum of its text.
bool ParseRecord(std::string_view Text, const std::string& Mark, TSetRecord& Record);
bool ParseReference(std::string_view Text, const std::string& Mark, TSetReference& Reference);

// Whether a text at a record's name is a record in the waiting form, as
// far as its title tells.
bool WaitingForm(std::string_view Text);

// A note that a later save leaves beside a record it cannot read or write
// (TakenNote, FileSetSteps.h): the names it took, full disk paths. False
// when the text does not read exactly so.
std::string TakenNoteText(const std::vector<std::string>& Names);
bool ParseTakenNote(std::string_view Text, std::vector<std::string>& Names);

// Why a text at a record's name is not acted on: another version's form, or
// damaged (cut short, changed, or no record at all).
enum class TUnreadRecord { OtherForm, Damaged };
TUnreadRecord WhyUnread(std::string_view Text);

// A file that a text at a record's name names, and the name under which it
// says the file's earlier file is kept (empty where it says none).
struct TNamedFile {
  std::string File, Kept;
  bool operator==(const TNamedFile&) const = default;
};

// The files that a text at a record's name names, as far as it can be read
// (for telling the user what a set that is not acted on left); none when
// it names none.
std::vector<TNamedFile> FilesNamed(std::string_view Text);

// The record that a text at a reference's name of the set Mark names, as
// far as it can be read (for following a reference that is not acted on,
// or telling of it): its record's full path; empty when it names none.
std::string RecordNamed(std::string_view Text, const std::string& Mark);

// The first folder of a set that a text at a record's or reference's name
// names, as far as it can be read (for telling of a set whose record or
// reference is damaged); empty when it names none.
std::string FolderNamed(std::string_view Text);

}  // namespace vx
