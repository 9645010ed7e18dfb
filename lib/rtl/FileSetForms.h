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

// The longest name the file system of a folder takes (pathconf); 0 where
// it does not tell. A save asks it once for each folder.
long FolderNameMax(const std::string& DiskFolder);

// The longest name that names derived from a file's name may have in a
// folder whose file system takes names of NameMax bytes (FolderNameMax):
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
};

struct TSetReference {
  std::string Record;
  std::vector<TSetFolder> Folders;
};

std::string RecordText(const TSetRecord& Record);
std::string ReferenceText(const TSetReference& Reference);

// A record or reference of the set of the writer Mark; false when the text
// does not read exactly as this version writes it for that writer, with
// the checksum of its text.
bool ParseRecord(std::string_view Text, const std::string& Mark, TSetRecord& Record);
bool ParseReference(std::string_view Text, const std::string& Mark, TSetReference& Reference);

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

}  // namespace vx
