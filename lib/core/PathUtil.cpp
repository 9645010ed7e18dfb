#include "core/PathUtil.h"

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

std::string JoinPath(std::string_view Folder, std::string_view Name) {
  if (Folder.empty()) return std::string(Name);
  std::string out(Folder);
  if (!IsSeparator(out.back())) out += Folder.front() == '/' ? '/' : '\\';
  out.append(Name);
  return out;
}

std::string RemoveTrailingBackslash(std::string_view Path) {
  if (Path.size() <= 1 || !IsSeparator(Path.back())) return std::string(Path);
  if (Path.size() == 3 && IsLetter(Path[0]) && Path[1] == ':') return std::string(Path);
  return std::string(Path.substr(0, Path.size() - 1));
}

std::string ExpandPathFrom(std::string_view Base, std::string_view Path) {
  if (Path.find(':') != std::string_view::npos || (!Path.empty() && IsSeparator(Path[0])) || Base.empty())
    return ExpandFileName(Path);
  std::string joined(Base);
  while (!joined.empty() && IsSeparator(joined.back())) joined.pop_back();
  joined += '\\';
  joined.append(Path);
  return ExpandFileName(joined);
}

bool FolderExists(const std::string& Path) { return DirectoryExists(Path); }

std::string LongFileNameOf(const std::string& Path) {
  if (Path.find_first_of("*?") != std::string::npos) return {};
  TSearchRec found;
  std::string name;
  if (FindFirst(Path, faAnyFile, found) == 0) name = found.Name;
  FindClose(found);
  return name;
}

std::string ShortFileNameOf(const std::string& Path) { return LongFileNameOf(Path); }

std::string LongPathOf(const std::string& Path) {
  std::string text = Path, result;
  for (std::size_t sep = text.find_last_of("\\/"); sep != std::string::npos; sep = text.find_last_of("\\/")) {
    result.insert(0, text.substr(sep, 1) + LongFileNameOf(text));
    text.resize(sep);
  }
  return text + result;
}

std::string ShortPathOf(const std::string& Path) { return LongPathOf(Path); }

bool CreateFolderPath(const std::string& Path, bool SkipExisting) {
  bool result = true;
  for (std::size_t i = 0; i < Path.size(); ++i) {
    if (!IsSeparator(Path[i])) continue;
    if (SkipExisting && DirectoryExists(Path.substr(0, i + 1))) continue;
    const std::string folder = Path.substr(0, i);
    try {
      result = !folder.empty() && CreateDir(folder);
    } catch (const EPathMapError&) {
      result = false;  // a drive without a folder: this level failed
    }
    if (result || folder.empty()) continue;
    // A level that exists goes on to the next; one that could not be made
    // ends the climb, its error kept as the last one (a deeper level would
    // only fail for want of it, and hide the reason).
    const int error = GetLastOSError();
    if (!DirectoryExists(folder)) {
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
    case ERROR_PUT_BACK_HELD:
      return "egy másik program éppen helyreállít a mappájában egy korábbi, félbeszakadt mentést";
    default: return "a rendszer hibát jelzett (" + std::to_string(Error) + ")";
  }
}

std::string FileSetLeftText(const TSetLeft& Left) {
  const std::string Folder = FolderOfDiskPath(Left.Record);
  std::string Text = "Egy korábbi, félbeszakadt mentés félkész maradt ebben a mappában:\n" +
                     FileNameForDisplay(Folder) + "\n";
  if (!Left.Files.empty()) {
    Text += "A mentés fájljai:";
    for (const std::string& File : Left.Files)
      Text += "\n  " + FileNameForDisplay(FolderOfDiskPath(File) == Folder ? NameOfDiskPath(File) : File);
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
    case TSetLeft::Failed:
      Text += "Nem állítható helyre, mert " + FileErrorReason(Left.Error) + ".";
      break;
  }
  return Text +
         "\nA fájlok egy része az új, más része a korábbi mentést tartalmazhatja; a korábbi fájlok a mappában "
         "\".~kept-\" jelű néven megmaradtak. Ellenőrizze a fájlokat, és szükség esetén mentse újra őket.";
}

bool FileSetLeftUntold(const TSetLeft& Left) {
  // A value for each record and reason, named by the record's checksum and
  // the reason: a disk path holds bytes a value's name need not take.
  const std::string Name = IntToHex(static_cast<int64_t>(Checksum64(Left.Record)), 16) + "-" +
                           std::to_string(static_cast<int>(Left.Why));
  try {
    TRegistry Registry;
    if (!Registry.OpenKey("\\Software\\Vornel\\FileSetsLeft", true) || Registry.ValueExists(Name)) {
      return !Registry.KeyOpen();
    }
    Registry.WriteInteger(Name, 1);
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s: cannot keep what was told of a set left half done: %s\n",
                 program_invocation_short_name, E.Message().c_str());
  }
  return true;
}

}  // namespace vx
