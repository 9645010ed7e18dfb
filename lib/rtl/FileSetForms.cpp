#include "rtl/FileSetForms.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"

namespace vx {

namespace {

// --- The record and its references ----------------------------------------------------
//
// Text in lines ending in "\n"; a path is written with "\" as "\\" and a
// line end as "\n". A record:
//
//   vx file set 4             the title: as below where the set goes in place
//                               (or was cut short); "vx file set 4 waiting"
//                               while its writer waits for its turn, nothing
//                               of it in place; "vx file set 4 taken" once a
//                               later save took names of it (below)
//   file <name>               for each file, in the order put in place:
//   temporary <name>            the file's temporary (TemporaryPath)
//   kept <name>                 its kept name (KeptPath), of this writer,
//                                 telling what the earlier line tells
//   earlier none                nothing stood at the name before, or
//   earlier <kind> <owner> <size> <checksum>
//                               what stood there (TKeptFileIdentity): its
//                               owner "writer" where it is the set's
//                               writer, its checksum "-" where it has none
//   new <size> <checksum>       the new file's identity (TSetFileIdentity)
//   folder <name>             for each folder of the set, the record's first:
//   on <name>                   where the mount that holds it was mounted
//   reference <name>          for each reference: .~setref-<the set's mark>
//   taken <name>              in the taken form, for each name of the set
//                               that a later save took (DiskFileSets.h)
//   writer <owner>            in the taken form, where the later save is not
//                               the set's writer: the writer's user id, as
//                               the record's owner told it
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
// their inode numbers and times) or was damaged from outside. Version 4
// as the version before wrote it (names that tell their file) reads as
// this version's. The waiting and taken forms are new with this version:
// versions before read them as another version's form, and leave them
// alone, so that none of them puts a set back on a name a later save took.
// The names in a record are its writer's, on whichever machine: a machine
// reads another's records to end their claims.

const char* const RecordTitle = "vx file set 4";
const char* const WaitingTitle = "vx file set 4 waiting";
const char* const TakenTitle = "vx file set 4 taken";
const char* const ReferenceTitle = "vx file set reference 4";
const char* const NoteTitle = "vx file set taken 4";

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

}  // namespace

std::string RecordText(const TSetRecord& Record) {
  std::string Text = std::string(Record.Waiting           ? WaitingTitle
                                 : Record.Taken.empty() ? RecordTitle
                                                        : TakenTitle) +
                     "\n";
  for (const TFileSetEntry& F : Record.Files)
    Text += "file " + Escaped(F.Target) + "\ntemporary " + Escaped(F.Temporary) + "\nkept " + Escaped(F.Kept) +
            "\n" + EarlierText(F.Earlier) + "new " + std::to_string(F.New.Size) + " " + Hex(F.New.Checksum) + "\n";
  Text += FolderText(Record.Folders);
  for (const std::string& R : Record.References) Text += "reference " + Escaped(R) + "\n";
  if (!Record.Waiting && !Record.Taken.empty()) {
    for (const std::string& Name : Record.Taken) Text += "taken " + Escaped(Name) + "\n";
    if (Record.Writer) Text += "writer " + std::to_string(*Record.Writer) + "\n";
  }
  return Checked(Text);
}

std::string ReferenceText(const TSetReference& Reference) {
  return Checked(std::string(ReferenceTitle) + "\nset " + Escaped(Reference.Record) + "\n" +
                 FolderText(Reference.Folders));
}

namespace {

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
// line, and its title; false when the text does not read so, or the check
// line does not give the checksum of the text before it.
bool CheckedLines(std::string_view Text, std::vector<std::string_view>& Lines, std::string_view& Title) {
  std::vector<std::string_view> All;
  if (!SplitLines(Text, All) || All.size() < 3 || All.back() != "end") return false;
  Title = All.front();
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

// Whether a name is Prefix and a mark of the writer Writer (WriterKey).
bool WritersName(std::string_view Name, std::string_view Prefix, const std::string& Writer) {
  return Name.starts_with(Prefix) && WriterKey(Name.substr(Prefix.size())) == Writer;
}

// Whether Temporary is the writer's temporary of Target (TemporaryPath):
// beside it, its name Target's and ".~<mark>", or ".~<mark>" alone.
bool WritersTemporary(const std::string& Temporary, const std::string& Target, const std::string& Writer) {
  if (!Temporary.starts_with('/') || FolderOfDiskPath(Temporary) != FolderOfDiskPath(Target)) return false;
  const std::string Name = NameOfDiskPath(Temporary), Of = NameOfDiskPath(Target);
  return WritersName(Name, TemporaryMark, Writer) ||
         (Name.starts_with(Of) && WritersName(std::string_view(Name).substr(Of.size()), TemporaryMark, Writer));
}

// Whether Kept is the writer's kept name for F (KeptPath): beside its file,
// telling that file and what stood there before the set.
bool WritersKeptName(const std::string& Kept, const TFileSetEntry& F, const std::string& Writer) {
  if (!Kept.starts_with('/') || FolderOfDiskPath(Kept) != FolderOfDiskPath(F.Target)) return false;
  const TKeptName Name = ReadKeptName(NameOfDiskPath(Kept));
  const bool Regular = F.Earlier && F.Earlier->Kind == '-';
  return WriterKey(Name.Mark) == Writer && Name.Tells && Name.Keeps(NameOfDiskPath(F.Target)) &&
         Name.Regular.has_value() == Regular && (!Regular || *Name.Regular == *F.Earlier);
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

}  // namespace

bool ParseRecord(std::string_view Text, const std::string& Mark, TSetRecord& Record) {
  Record = {};
  const std::string Writer = WriterKey(Mark);
  std::vector<std::string_view> Lines;
  std::string_view Title;
  if (Writer.empty() || !CheckedLines(Text, Lines, Title) ||
      (Title != RecordTitle && Title != WaitingTitle && Title != TakenTitle))
    return false;
  Record.Waiting = Title == WaitingTitle;
  std::size_t i = 0;
  while (i + 4 < Lines.size() && Lines[i].starts_with("file ")) {
    TFileSetEntry F;
    if (!PathLine(Lines[i], "file", F.Target) || !PathLine(Lines[i + 1], "temporary", F.Temporary) ||
        !PathLine(Lines[i + 2], "kept", F.Kept) || !EarlierLine(Lines[i + 3], F.Earlier) ||
        !NewLine(Lines[i + 4], F.New))
      return false;
    if (!IsFilePath(F.Target) || !WritersTemporary(F.Temporary, F.Target, Writer) ||
        !WritersKeptName(F.Kept, F, Writer))
      return false;
    Record.Files.push_back(std::move(F));
    i += 5;
  }
  if (Record.Files.empty() || !FolderLines(Lines, i, Record.Folders)) return false;
  for (const TFileSetEntry& F : Record.Files)
    if (std::none_of(Record.Folders.begin(), Record.Folders.end(),
                     [&](const TSetFolder& Folder) { return Folder.Path == FolderOfDiskPath(F.Target); }))
      return false;
  for (; i < Lines.size() && Lines[i].starts_with("reference "); ++i) {
    std::string Reference;
    if (!PathLine(Lines[i], "reference", Reference) || !NamedWith(Reference, std::string(SetReferenceMark), Mark))
      return false;
    Record.References.push_back(std::move(Reference));
  }
  // The taken form names at least one name of the set, each once.
  for (; i < Lines.size() && Title == TakenTitle && Lines[i].starts_with("taken "); ++i) {
    std::string Name;
    auto OfTheSet = [&](const TFileSetEntry& F) { return F.Target == Name; };
    if (!PathLine(Lines[i], "taken", Name) || std::none_of(Record.Files.begin(), Record.Files.end(), OfTheSet) ||
        std::find(Record.Taken.begin(), Record.Taken.end(), Name) != Record.Taken.end())
      return false;
    Record.Taken.push_back(std::move(Name));
  }
  std::vector<std::string_view> W;
  if (!Record.Taken.empty() && i + 1 == Lines.size() && Words(Lines[i], "writer", 1, W)) {
    if (!OwnerWord(W[0], "", Record.Writer) || !Record.Writer) return false;
    ++i;
  }
  return i == Lines.size() && (Title != TakenTitle || !Record.Taken.empty());
}

// The record that a reference names, and the set's folders, the record's
// first; false when the reference does not read as one of the set Mark.
bool ParseReference(std::string_view Text, const std::string& Mark, TSetReference& Reference) {
  std::vector<std::string_view> Lines;
  std::string_view Title;
  std::size_t i = 1;
  return CheckedLines(Text, Lines, Title) && Title == ReferenceTitle && !Lines.empty() &&
         PathLine(Lines[0], "set", Reference.Record) &&
         NamedWith(Reference.Record, std::string(SetRecordMark), Mark) && FolderLines(Lines, i, Reference.Folders) &&
         i == Lines.size() && Reference.Folders.front().Path == FolderOfDiskPath(Reference.Record);
}

// --- Names ------------------------------------------------------------------------------

TFolderFacts FolderFacts(const std::string& DiskFolder) {
  struct statfs Disk;
  if (::statfs(DiskFolder.c_str(), &Disk) != 0) return {};
  // File systems that stamp a change with the kernel's clock, to a tick.
  const std::uint64_t Fine[] = {EXT4_SUPER_MAGIC,     XFS_SUPER_MAGIC,  BTRFS_SUPER_MAGIC,
                                TMPFS_MAGIC,          F2FS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC,
                                0x2fc12fc1 /* ZFS */, 0xca451a4e /* bcachefs */};
  const auto Type = static_cast<std::uint64_t>(Disk.f_type);
  return {std::max(static_cast<long>(Disk.f_namelen), 0L),
          std::find(std::begin(Fine), std::end(Fine), Type) != std::end(Fine)};
}

std::size_t DerivedNameLimit(long NameMax) {
  return NameMax > 0 && NameMax < 255 ? static_cast<std::size_t>(NameMax) : 255;
}

std::uint64_t NameChecksum(std::string_view Name) { return Checksum64(Name); }

std::string TemporaryPath(const std::string& DiskPath, std::string_view Mark, std::size_t Limit) {
  const std::string Name = NameOfDiskPath(DiskPath);
  if (Name.size() + TemporaryMark.size() + Mark.size() <= std::min(Limit, TellingNameLimit))
    return DiskPath + std::string(TemporaryMark) + std::string(Mark);
  return JoinDiskPath(FolderOfDiskPath(DiskPath), std::string(TemporaryMark) + std::string(Mark));
}

std::string KeptPath(const std::string& Target, std::string_view Mark,
                     const std::optional<TKeptFileIdentity>& Earlier, std::size_t Limit) {
  const std::string Name = NameOfDiskPath(Target), Kept = std::string(KeptMark) + std::string(Mark) + KeptWhat(Earlier);
  if (Name.size() + Kept.size() <= std::min(Limit, TellingNameLimit)) return Target + Kept;
  return JoinDiskPath(FolderOfDiskPath(Target), Kept + std::string(KeptWhatMark) + Hex(NameChecksum(Name)));
}

// A kept name tells what it keeps (WriterMarks.h): "~<owner>-<size>" and
// "-<checksum>" where the writer read it, or "~none" for anything but a
// regular file; in the short form the checksum of its file's name follows.
// Once no record tells of it (its set over), that is what tells its
// writer's kept file from what anyone put at the name since.
TKeptName ReadKeptName(std::string_view Name) {
  const std::size_t At = Name.rfind(KeptMark);
  if (At == std::string_view::npos) return {};
  TKeptName Kept;
  std::vector<std::string_view> Words = Parts(Name.substr(At + KeptMark.size()), KeptWhatMark.front());
  if (At > 0) {
    Kept.Target = Name.substr(0, At);
    if (Words.size() > 2) return {};
  } else {
    std::uint64_t Hash;
    if (Words.size() != 3 || !Checksum(Words[2], Hash)) return {};
    Kept.TargetHash = Hash;
  }
  Kept.Writer = WriterOfMark(Words[0]);
  if (IsWritersMark(Words[0])) Kept.Mark = Words[0];
  Kept.Tells = Words.size() > 1;
  if (!Kept.Tells || Words[1] == "none") return Kept;
  const std::vector<std::string_view> W = Parts(Words[1], '-');
  TKeptFileIdentity File;
  if ((W.size() != 2 && W.size() != 3) || !OwnerWord(W[0], "w", File.Owner) || !Number(W[1], File.Size) ||
      (W.size() == 3 && !OptionalChecksum(W[2], File.Checksum)))
    return {};
  Kept.Regular = File;
  return Kept;
}

bool TKeptName::Keeps(const std::string& Name) const {
  return TargetHash ? *TargetHash == NameChecksum(Name) && !Name.empty() : Name == Target;
}

// --- Texts that are not acted on ----------------------------------------------------------

bool WaitingForm(std::string_view Text) { return Text.starts_with(std::string(WaitingTitle) + "\n"); }

// A note of names taken:
//
//   vx file set taken 4
//   taken <name>              for each name, a full disk path
//   check <checksum>          of the text before this line
//   end

std::string TakenNoteText(const std::vector<std::string>& Names) {
  std::string Text = std::string(NoteTitle) + "\n";
  for (const std::string& Name : Names) Text += "taken " + Escaped(Name) + "\n";
  return Checked(Text);
}

bool ParseTakenNote(std::string_view Text, std::vector<std::string>& Names) {
  Names.clear();
  std::vector<std::string_view> Lines;
  std::string_view Title;
  if (!CheckedLines(Text, Lines, Title) || Title != NoteTitle || Lines.empty()) return false;
  for (const std::string_view Line : Lines) {
    std::string Name;
    if (!PathLine(Line, "taken", Name) || !IsFilePath(Name)) return false;
    Names.push_back(std::move(Name));
  }
  return true;
}

TUnreadRecord WhyUnread(std::string_view Text) {
  const std::string_view Title = Text.substr(0, Text.find('\n'));
  for (const char* Ours : {RecordTitle, WaitingTitle, TakenTitle, ReferenceTitle})
    if (Title == Ours) return TUnreadRecord::Damaged;
  return Title.starts_with("vx file set ") ? TUnreadRecord::OtherForm : TUnreadRecord::Damaged;
}

std::vector<TNamedFile> FilesNamed(std::string_view Text) {
  std::vector<TNamedFile> Files;
  std::string Path;
  // Whole lines only: a text cut short may end inside a name.
  for (std::size_t Start = 0, End; (End = Text.find('\n', Start)) != std::string_view::npos; Start = End + 1) {
    const std::string_view Line = Text.substr(Start, End - Start);
    if (PathLine(Line, "file", Path) && IsFilePath(Path)) Files.push_back({Path, {}});
    else if (!Files.empty() && Files.back().Kept.empty() && PathLine(Line, "kept", Path) && IsFilePath(Path))
      Files.back().Kept = Path;
  }
  return Files;
}

std::string FolderNamed(std::string_view Text) {
  std::string Path;
  for (std::size_t Start = 0, End; (End = Text.find('\n', Start)) != std::string_view::npos; Start = End + 1) {
    const std::string_view Line = Text.substr(Start, End - Start);
    if (PathLine(Line, "folder", Path) && Path.starts_with('/')) return Path;
    if (PathLine(Line, "set", Path) && IsFilePath(Path)) return FolderOfDiskPath(Path);
  }
  return {};
}

std::string RecordNamed(std::string_view Text, const std::string& Mark) {
  std::string Path;
  for (std::size_t Start = 0, End; (End = Text.find('\n', Start)) != std::string_view::npos; Start = End + 1)
    if (PathLine(Text.substr(Start, End - Start), "set", Path) && NamedWith(Path, std::string(SetRecordMark), Mark))
      return Path;
  return {};
}

}  // namespace vx
