/*
 * Path helpers and the text and bookkeeping for file sets left half done. The path functions are
 * stateless string work over the run-time's file calls. They cover joining and trimming, expanding
 * against a base, creating folder chains one level at a time and listing names by mask.
 * FileSetLeftText builds the Hungarian report for a TSetLeft, showing each path in the program's
 * own form where a drive maps it. FileSetLeftUntold and ForgetToldSetsThatAreGone share one
 * settings key. The first adds a value per record and reason the first time it is met. The second
 * deletes values whose record file is gone, so the two together decide what is told once.
 */
#include "core/PathUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/OSErrors.h"
#include "rtl/FindFiles.h"
#include "rtl/NumConv.h"
#include "rtl/PathMapper.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"

namespace vx {
namespace {

inline bool IsSeparator(char C) { return C == '\\' || C == '/'; }
inline bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

}  // namespace

// The separator added follows Folder's first byte: JoinPath("/home/u", "x.ini") gives
// "/home/u/x.ini", JoinPath("C:\DATA", "X.DBF") gives "C:\DATA\X.DBF", and "C:\DATA\" takes no
// second separator.
std::string JoinPath(std::string_view Folder, std::string_view Name) {
  if (Folder.empty()) return std::string(Name);
  std::string out(Folder);
  if (!IsSeparator(out.back())) out += Folder.front() == '/' ? '/' : '\\';
  out.append(Name);
  return out;
}

std::string RemoveTrailingBackslash(std::string_view Path) {
  if (Path.size() <= 1 || !IsSeparator(Path.back())) return std::string(Path);
  // A drive root keeps its separator so it still names the root rather than the drive's current
  // folder; "C:\DATA\" becomes "C:\DATA" but "C:\" stays.
  if (Path.size() == 3 && IsLetter(Path[0]) && Path[1] == ':') return std::string(Path);
  return std::string(Path.substr(0, Path.size() - 1));
}

std::string ExpandPathFrom(std::string_view Base, std::string_view Path) {
  if (Path.find(':') != std::string_view::npos || (!Path.empty() && IsSeparator(Path[0])) || Base.empty())
    return ExpandFileName(Path);
  // Base loses all its trailing separators and exactly one "\" is added, so Base "C:\DATA\\" and
  // Path "..\X.INI" give "C:\DATA\..\X.INI", which ExpandFileName then resolves.
  std::string joined(Base);
  while (!joined.empty() && IsSeparator(joined.back())) joined.pop_back();
  joined += '\\';
  joined.append(Path);
  return ExpandFileName(joined);
}

bool FolderExists(const std::string& Path) { return DirectoryExists(Path); }

std::string LongFileNameOf(const std::string& Path) {
  // A wildcard could match several entries, so it names no single element and gives empty.
  if (Path.find_first_of("*?") != std::string::npos) return {};
  TSearchRec found;
  std::string name;
  // Only a successful FindFirst (0) supplies the name; otherwise the result stays empty.
  if (FindFirst(Path, faAnyFile, found) == 0) name = found.Name;
  FindClose(found);
  return name;
}

std::string ShortFileNameOf(const std::string& Path) { return LongFileNameOf(Path); }

std::string LongPathOf(const std::string& Path) {
  std::string text = Path, result;
  // Walks separators from the right. Each step prepends the separator and the disk spelling of the
  // whole prefix's last element, then cuts the text at that separator. "C:\a\b" becomes "\" + name
  // of "C:\a\b", then "\" + name of "C:\a", and finally "C:" is put in front unchanged.
  for (std::size_t sep = text.find_last_of("\\/"); sep != std::string::npos; sep = text.find_last_of("\\/")) {
    result.insert(0, text.substr(sep, 1) + LongFileNameOf(text));
    text.resize(sep);
  }
  return text + result;
}

std::string ShortPathOf(const std::string& Path) { return LongPathOf(Path); }

bool CreateFolderPath(const std::string& Path, bool SkipExisting) {
  bool result = true;
  // Each separator marks one level: the text before it is the folder to create, and the
  // SkipExisting test looks at the text through the separator.
  for (std::size_t i = 0; i < Path.size(); ++i) {
    if (!IsSeparator(Path[i])) continue;
    if (SkipExisting && DirectoryExists(Path.substr(0, i + 1))) continue;
    const std::string folder = Path.substr(0, i);
    try {
      // A leading separator gives an empty prefix, which counts as a failed creation but is passed
      // over below without checking any error.
      result = !folder.empty() && CreateDir(folder);
    } catch (const EPathMapError&) {
      result = false;  // a drive without a folder: this level failed
    }
    if (result || folder.empty()) continue;
    // A level that exists goes on to the next; one that could not be made
    // ends the climb, its error kept as the last one (a deeper level would
    // only fail for want of it, and hide the reason).
    const int error = GetLastOSError();
    // An existing level leaves result False yet the climb goes on, so a path whose folders all
    // exist returns False unless SkipExisting passed them.
    if (!DirectoryExists(folder)) {
      // Written back to errno after the check so the caller reads the creation's error.
      errno = error;
      return false;
    }
  }
  return result;
}

TStringList* ListFiles(const std::string& Mask, int Attr, TStringList* List) {
  if (List == nullptr) List = new TStringList();
  List->Clear();
  TSearchRec found;
  for (int rc = FindFirst(Mask, Attr, found); rc == 0; rc = FindNext(found))
    if (Attr != faDirectory || (found.Attr & faDirectory) != 0) List->Add(found.Name);
  FindClose(found);
  return List;
}

bool ContainsAnyChar(std::string_view S, std::string_view Chars) {
  return !Chars.empty() && S.find_first_of(Chars) != std::string_view::npos;
}

bool IsValidFileName(std::string_view Name) { return !Name.empty() && !ContainsAnyChar(Name, "<>\"[]|"); }

// Any number not listed gives the generic clause with the number in parentheses.
std::string FileErrorReason(int Error) {
  switch (Error) {
    case EACCES:
    case EPERM: return "nincs hozzá jogosultság";
    case EROFS: return "a lemez csak olvasható";
    case ENOSPC:
    case EDQUOT: return "nincs elég hely a lemezen";
    case EFBIG: return "a fájl túl nagy ehhez a lemezhez";
    case EIO: return "a lemez hibát jelzett (bemeneti/kimeneti hiba)";
    case ENOENT: return "nem található";
    case ENOTDIR: return "az útvonal egyik eleme fájl, nem mappa";
    case EISDIR: return "ezen a néven mappa áll ott";
    case ENAMETOOLONG: return "a név túl hosszú ehhez a lemezhez";
    case ERROR_SHARING_VIOLATION: return "egy másik program használja";
    case ERROR_FILES_BEING_SAVED:
      return "egy másik program éppen ugyanezeket a fájlokat menti; a korábbi fájlok a helyükön maradtak, a mentés "
             "később megismételhető";
    case ERROR_FILE_KEEPS_CHANGING:
      return "egy másik program folyamatosan módosítja a fájlt; a korábbi fájlok a helyükön maradtak, a mentés "
             "később megismételhető";
    default: return "a rendszer hibát jelzett (" + std::to_string(Error) + ")";
  }
}

namespace {

// A disk path as the programs show paths: in the program's own form where a
// drive maps it, else the Linux path; a name outside the code page as it
// reads (FileNameForDisplay).
std::string ShownPath(const std::string& DiskPath) {
  // When UnmapPath finds no program form (empty) or gives a Linux path, the whole disk path is
  // shown through FileNameForDisplay; otherwise the program-form folder is joined with the
  // displayed name.
  const std::string Folder = FolderOfDiskPath(DiskPath), Shown = UnmapPath(Folder);
  if (Shown.empty() || Shown.front() == '/') return FileNameForDisplay(DiskPath);
  return JoinPath(Shown, FileNameForDisplay(NameOfDiskPath(DiskPath)));
}

// A file of a set as the box names it: by name where it lies in Folder.
std::string ShownFile(const std::string& DiskPath, const std::string& Folder) {
  // Files in the set's own folder are named alone; a file elsewhere gets its full shown path.
  return FolderOfDiskPath(DiskPath) == Folder ? FileNameForDisplay(NameOfDiskPath(DiskPath)) : ShownPath(DiskPath);
}

// Settings key under which FileSetLeftUntold keeps one value per record and reason, and
// ForgetToldSetsThatAreGone prunes them.
const char* const ToldSetsKey = "\\Software\\Vornel\\FileSetsLeft";

}  // namespace

std::string FileSetLeftText(const TSetLeft& Left) {
  const std::string& Folder = Left.Folder;
  // One indented "file: kept" line for each file in the given state; empty when none has it.
  auto Listed = [&](TSetLeftFile::TState State) {
    std::string Lines;
    for (const TSetLeftFile& File : Left.Files)
      if (File.State == State) Lines += "\n  " + ShownFile(File.File, Folder) + ": " + ShownFile(File.Kept, Folder);
    return Lines;
  };
  // KeptBeside and Taken produce their own reports. Every other reason lists all files with their
  // state and ends with a reason clause.
  if (Left.Why == TSetLeft::KeptBeside) {
    std::string Text =
        "Egy korábbi, félbeszakadt mentést a program visszaállított ebben a mappában:\n" + ShownPath(Folder);
    // Each section appears only when at least one file is in that state.
    if (const std::string Saved = Listed(TSetLeftFile::SavedBeside); !Saved.empty())
      Text += "\nKözben egy másik program is mentett ide. Az így mentett fájl nem kerülhetett vissza a helyére, ezért "
              "mellette, más néven megmaradt:" + Saved;
    if (const std::string Other = Listed(TSetLeftFile::NotAsKept); !Other.empty())
      Text += "\nA mentés által félretett korábbi változat helyén más fájl áll; az megmaradt, és a fájl helyén is az "
              "maradt, ami ott állt:" + Other;
    return Text + "\nEllenőrizze ezeket a fájlokat, és tartsa meg közülük a megfelelőt.";
  }
  if (Left.Why == TSetLeft::Taken)
    return "Egy korábbi, félbeszakadt mentés fájljait egy későbbi mentés felülírta ebben a mappában:\n" +
           ShownPath(Folder) +
           "\nA félbeszakadt mentés ezeket a fájlokat már nem állítja vissza; korábbi változatuk más néven "
           "megmaradt:" + Listed(TSetLeftFile::Taken) +
           "\nEllenőrizze ezeket a fájlokat; amelyikre nincs szükség, az törölhető.";
  // An empty Folder means the record could not be read, so the record's own path is named instead
  // of a folder.
  std::string Text = Folder.empty()
                         ? "Egy korábbi, félbeszakadt mentés leírása nem olvasható, így nem derül ki, melyik mappába "
                           "mentett. A leírás:\n" + ShownPath(Left.Record) + "\n"
                         : "Egy korábbi, félbeszakadt mentés félkész maradt ebben a mappában:\n" + ShownPath(Folder) +
                               "\n";
  // Set once any earlier version is named beside a file, so the closing sentence can add that
  // those versions remain under the names shown.
  bool Kept = false;
  if (!Left.Files.empty()) {
    Text += "A mentés fájljai:";
    for (const TSetLeftFile& File : Left.Files) {
      Text += "\n  " + ShownFile(File.File, Folder);
      // Files with no kept copy get an empty Beside, which the states below either omit or show as
      // nothing.
      const std::string Beside = File.Kept.empty() ? std::string() : ShownFile(File.Kept, Folder);
      switch (File.State) {
        case TSetLeftFile::EarlierAtName: Text += ": a korábbi változata áll a helyén"; break;
        case TSetLeftFile::OtherAtName: Text += ": azóta egy másik mentés áll a helyén"; break;
        case TSetLeftFile::EarlierMissing:
          Text += ": az új változata áll a helyén; a korábbi változata hiányzik";
          break;
        case TSetLeftFile::EarlierChanged:
          Text += ": az új változata áll a helyén; a korábbi változata megváltozott: " + Beside;
          break;
        case TSetLeftFile::NewAtName:
          Text += ": az új változata áll a helyén" + (Beside.empty() ? "" : "; a korábbi: " + Beside);
          Kept = Kept || !Beside.empty();
          break;
        // Remaining states mention only the earlier version, in parentheses, and only when one was
        // kept.
        default:
          if (Beside.empty()) break;
          Text += " (korábbi változata: " + Beside + ")";
          Kept = true;
      }
    }
    Text += "\n";
  }
  switch (Left.Why) {
    case TSetLeft::OtherForm:
      Text += "A program egy másik változata kezdte, ezért ez a változat nem állítja helyre.";
      break;
    case TSetLeft::Damaged:
      Text += "A mentés leírása (" + FileNameForDisplay(NameOfDiskPath(Left.Record)) +
              ") sérült, ezért a program nem állítja helyre.";
      break;
    case TSetLeft::Held:
      Text += "Egy másik program éppen helyreállítja, vagy nyitva tartja a leírását.";
      break;
    case TSetLeft::EarlierLost:
      Text += "Egy fájljának korábbi változata hiányzik vagy megváltozott, ezért a mentés nem állítható vissza "
              "egészében; a program egyik fájlját sem állította vissza.";
      break;
    // Any other reason is explained by Left.Error through FileErrorReason.
    default:
      Text += "Nem állítható helyre, mert " + FileErrorReason(Left.Error) + ".";
      break;
  }
  return Text + "\nA fájlok egy része az új, más része a korábbi mentést tartalmazhatja" +
         (Kept ? "; a korábbi változatok a fent megadott neveken megmaradtak" : "") +
         ". Ellenőrizze a fájlokat, és szükség esetén mentse újra őket.";
}

bool FileSetLeftUntold(const TSetLeft& Left) {
  // A value for each record and reason, named by the record's checksum and
  // the reason (a disk path holds bytes a value's name need not take); it
  // holds the record's path, so that it can be forgotten once the record
  // is gone.
  const std::string Name = IntToHex(static_cast<int64_t>(Checksum64(Left.Record)), 16) + "-" +
                           std::to_string(static_cast<int>(Left.Why));
  try {
    TRegistry Registry;
    // An unopened key means the settings cannot be used, so the set is told (True). An open key
    // that already holds the value means it was told before (False).
    if (!Registry.OpenKey(ToldSetsKey, true) || Registry.ValueExists(Name)) return !Registry.KeyOpen();
    // The record's path is kept as the value's binary data for ForgetToldSetsThatAreGone to test
    // later.
    Registry.WriteBinaryData(Name, Left.Record.data(), static_cast<int>(Left.Record.size()));
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s: cannot keep what was told of a set left half done: %s\n",
                 program_invocation_short_name, E.Message().c_str());
  }
  return true;
}

void ForgetToldSetsThatAreGone() {
  try {
    TRegistry Registry;
    // The key is not created here; with no key there is nothing to forget.
    if (!Registry.OpenKey(ToldSetsKey, false)) return;
    for (const std::string& Name : Registry.GetValueNames()) {
      std::string Record;
      if (Registry.GetDataType(Name) == rdBinary) {
        // A negative size is taken as zero, then the buffer shrinks to the bytes actually read. A
        // value that is not binary leaves Record empty and is deleted.
        Record.resize(static_cast<std::size_t>(std::max(Registry.GetDataSize(Name), 0)));
        Record.resize(static_cast<std::size_t>(
            Registry.ReadBinaryData(Name, Record.data(), static_cast<int>(Record.size()))));
      }
      struct stat St;
      // A record counts as gone only when lstat finds no entry (ENOENT) while its folder still
      // stats. A missing folder or any other lstat error keeps the value.
      const bool Gone = Record.empty() || (::lstat(Record.c_str(), &St) != 0 && errno == ENOENT &&
                                           ::stat(FolderOfDiskPath(Record).c_str(), &St) == 0);
      if (Gone) Registry.DeleteValue(Name);
    }
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s: cannot forget what was told of sets left half done: %s\n",
                 program_invocation_short_name, E.Message().c_str());
  }
}

}  // namespace vx
