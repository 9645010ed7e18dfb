#include "tabula/TabulaTables.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "data/DBTables.h"
#include "data/Field.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DiskFileSets.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/SaveRunner.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// Open for reading, shared with deny-none (the class library's fmOpenRead
// with fmShareDenyNone).
constexpr int ReadDenyNone = 0x40;

Variant KeyValues(const std::vector<std::string>& Values) {
  if (Values.size() == 1) return Values[0];
  std::vector<Variant> items(Values.begin(), Values.end());
  return VarArrayOf(items);
}

// Whether the current record holds the values (as stored: padding aside).
bool SameValues(TDataSet& Table, const std::string& Fields, const std::vector<std::string>& Values) {
  int n = 0;
  for (const std::string& Value : Values) {
    if (RTrimStr(FieldText(Table, ExtractToken(Fields, ";", ++n))) != RTrimStr(Value)) return false;
  }
  return true;
}

bool StartsWithValues(TDataSet& Table, const std::string& Fields, const std::vector<std::string>& Values) {
  int n = 0;
  for (const std::string& Value : Values) {
    if (FieldText(Table, ExtractToken(Fields, ";", ++n)).compare(0, Value.size(), Value) != 0) return false;
  }
  return true;
}

// A line of the program's log: its error output.
void Log(const std::string& Line) { std::fprintf(stderr, "Tabula: %s\n", AnsiToUtf8(Line).c_str()); }

// A table set up as Tabula opens every table, with these index files; not
// opened yet.
std::unique_ptr<TVxDbfNtx> NewTabulaTable(const std::string& File, const std::vector<std::string>& IndexFiles) {
  auto Table = std::make_unique<TVxDbfNtx>(nullptr);
  Table->SetDBFFileName(File);
  Table->SetOEM(true);
  Table->SetSetDeleted(true);
  Table->SetDosUpperFold(Session()->DosUpperAscii() ? ufAscii : ufLocale);
  Table->SetBufferSize(4096);
  Table->SetWaitBusyRes(3000);
  Table->AccessMode()->SetAccessMode(ReadDenyNone);
  for (const std::string& Name : IndexFiles) {
    auto* Index = static_cast<TVxNtxIndex*>(Table->Indexes()->Add());
    Index->SetNTXFileName(Name);
  }
  return Table;
}

// What is wrong with one of a table's files, as the engine's error tells,
// with the file as the subject of the sentence and as its object.
std::string FileFaultText(TDbfFileFault Fault, const std::string& Subject, const std::string& Object) {
  // A refusal of a table already open holds until the table opens again,
  // which Tabula does as it starts.
  const std::string OpenAgain = ", amíg a tábla nyitva volt. A táblát újra meg kell nyitni: zárja be a programot, "
                                "és indítsa el újra.";
  switch (Fault) {
    case dffMissing: return Subject + " nem található.";
    case dffHeld: return "Egy másik program használja " + Object + "; próbálja újra később.";
    case dffUnreadable: return Subject + " nem nyitható meg olvasásra.";
    case dffDamaged: break;
    case dffReplaced: return "Egy másik program kicserélte vagy törölte " + Object + OpenAgain;
    case dffRebuilt: return "Egy másik program más indexként építette újra " + Object + OpenAgain;
  }
  return Subject + " sérült.";
}

// Why the engine refused the table, as its error tells: which of the
// table's files stopped the open (the table, one of its indexes, its memo
// file) and what is wrong with it.
std::string WhyUnreadable(const EDbfFileError& E, const std::string& File, const std::vector<std::string>& Indexes) {
  const std::string& Name = E.FileName();
  if (SameText(Name, File) && E.Fault() == dffDamaged) return "A fájl sérült, vagy nem dBASE tábla.";
  if (SameText(Name, File)) return FileFaultText(E.Fault(), "A fájl", "a fájlt");
  const bool Index =
      std::any_of(Indexes.begin(), Indexes.end(), [&](const std::string& I) { return SameText(I, Name); });
  return FileFaultText(E.Fault(), (Index ? "Az indexfájlja (" : "A memófájlja (") + Name + ")",
                       (Index ? "az indexfájlját (" : "a memófájlját (") + Name + ")");
}

// Why a file or folder could not be made or written, from the system's
// error number, in Hungarian; Doing says what was not allowed ("fájlt írni").
std::string DiskErrorReason(int Error, const std::string& Doing) {
  switch (Error) {
    case EACCES:
    case EPERM: return "Nincs jog ott " + Doing + ".";
    case EEXIST: Error = ENOTDIR; break;  // a file stands where a folder is made
  }
  std::string Reason = FileErrorReason(Error);
  Reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Reason[0])));
  return Reason + ".";
}

// A file that cannot be written: the file and why.
[[noreturn]] void FileNotWritten(const std::string& Path, const std::string& DiskPath, int Error) {
  Log("Cannot write file \"" + FileNameFromDisk(DiskPath) + "\": " + SysErrorMessage(Error));
  throw EInOutError("A fájl nem írható: " + Path + "\n" + DiskErrorReason(Error, "fájlt írni"), Error);
}

}  // namespace

void NameTabulaIndexFiles() {
  static const std::pair<const char*, std::vector<std::string>> Tables[] = {
      {"TulDatF", {"TulDatFX"}}, {"TulDatL", {"TulDatL1"}}, {"TulDat", {"TulDatX"}}, {"TulDef", {"TulDefI1"}},
      {"NyVany", {}},           {"bIdoszak", {}},          {"Szemely", {}}};
  TSystemCtrl& Dictionary = RunningSystemCtrl();
  for (const auto& [Logical, Indexes] : Tables) {
    std::vector<std::string> Files;
    for (const std::string& Name : Indexes) Files.push_back(Dictionary.GetIndexFileName(Logical, Name));
    Session()->SetTableIndexFiles(Dictionary.GetTableFileName(Logical), Files);
  }
}

std::unique_ptr<TVxDbfNtx> OpenTabulaTable(const std::string& Logical, const std::vector<std::string>& Indexes,
                                           bool ActivateFirst) {
  TSystemCtrl& Dictionary = RunningSystemCtrl();
  const std::string File = Dictionary.GetTableFileName(Logical);
  std::vector<std::string> IndexFiles;
  for (const std::string& Name : Indexes) IndexFiles.push_back(Dictionary.GetIndexFileName(Logical, Name));
  auto Table = NewTabulaTable(File, IndexFiles);
  try {
    Table->Open();
    if (ActivateFirst && !IndexFiles.empty()) Table->Indexes()->GetItem(0)->SetActive(true);
  } catch (const EDbfFileError& E) {
    Log(E.Message());
    throw ETabulaTableError("A tábla nem olvasható: " + File + "\n" + WhyUnreadable(E, File, IndexFiles));
  }
  return Table;
}

std::string ReportedErrorText(const Exception& E) {
  const auto* File = dynamic_cast<const EDbfFileError*>(&E);
  if (!File) return E.Message();
  Log(E.Message());
  return "Egy tábla fájlja nem használható:\n" + File->FileName() + "\n" +
         FileFaultText(File->Fault(), "A fájl", "a fájlt");
}

std::string FieldText(TDataSet& Table, const std::string& Field) {
  if (!Table.Active() || Table.IsEmpty()) return {};
  return Table.FieldByName(Field)->AsString();
}

bool LocateExact(TDataSet& Table, const std::string& Fields, const std::vector<std::string>& Values) {
  if (!Table.Active()) return false;
  std::vector<std::string> Trimmed;
  for (const std::string& Value : Values) Trimmed.push_back(RTrimStr(Value));
  const Variant Key = KeyValues(Trimmed);
  if (Table.Locate(Fields, Key, {})) return true;
  // Fields that lead a longer index key: the engine's exact search misses
  // them, so the index's run of records that begin with the values is
  // searched for one that holds them.
  const TBookmark Start = Table.GetBookmark();
  if (Table.Locate(Fields, Key, {loPartialKey})) {
    for (; !Table.Eof() && StartsWithValues(Table, Fields, Trimmed); Table.Next())
      if (SameValues(Table, Fields, Trimmed)) return true;
  }
  if (!Start.empty()) Table.GotoBookmark(Start);
  return false;
}

bool LocateFirstOf(TDataSet& Table, const std::string& Fields, const std::vector<std::string>& Values) {
  if (!LocateExact(Table, Fields, Values)) return false;
  while (!Table.Bof()) {
    const TBookmark Here = Table.GetBookmark();
    Table.Prior();
    if (Table.Bof() && Table.GetBookmark() == Here) break;
    if (!SameValues(Table, Fields, Values)) {
      Table.GotoBookmark(Here);
      break;
    }
  }
  return true;
}

Variant TypedValue(const std::string& TulAdat) {
  const std::string Value = TulAdat.size() > 2 ? TulAdat.substr(2) : std::string();
  switch (TulAdat.empty() ? '\0' : TulAdat[0]) {
    case 'C':
    case 'D':
      return AllTrimStr(Value);
    case 'L':
      return Variant(!Value.empty() && Value[0] == '1');
    case 'N':
      return Variant(ValInt(Value));
    default:
      return std::string();
  }
}

std::string SafeFileComponent(const std::string& Text) {
  std::string Result;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    const auto b = static_cast<unsigned char>(c);
    if (c == '.' && i + 1 < Text.size() && Text[i + 1] == '.') {
      Result += '_';
      ++i;
    } else {
      Result += (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) ? '_' : c;
    }
  }
  return Result;
}

void CreateFoldersOf(const std::string& Path) {
  if (CreateFolderPath(Path, true)) return;
  const int Error = GetLastOSError();
  const std::string Folder = ExtractFileDir(Path);
  Log("Cannot create folder \"" + DiskPathText(Folder) + "\": " + SysErrorMessage(Error));
  throw EInOutError("A mappa nem hozható létre: " + Folder + "\n" + DiskErrorReason(Error, "mappát létrehozni"),
                    Error);
}

void TExportFiles::Add(const std::string& Path, std::string_view Bytes) {
  CreateFoldersOf(Path);
  FFiles.push_back({Path, MapPath(Path), std::string(Bytes)});
}

void TExportFiles::Commit() {
  const std::vector<TFile> Files = std::exchange(FFiles, {});
  // The save's own thread touches the disk and nothing else.
  bool Saved = false;
  std::size_t Failed = 0;
  int Error = 0, PutBackError = 0;
  RunSave([&] {
    TAtomicDiskFileSet Set;
    for (; Failed < Files.size(); ++Failed)
      if (!Set.Add(Files[Failed].DiskPath, Files[Failed].Bytes)) {
        Error = errno;
        return;
      }
    Saved = Set.Commit();
    if (Saved) return;
    Error = errno;
    Failed = Set.FailedFile();
    PutBackError = Set.PutBackError();
  });
  if (Saved) return;
  if (PutBackError != 0)
    Log("Cannot put back the earlier files of the export: " + SysErrorMessage(PutBackError) +
        "; the next save in their folders or the next start of Tabula puts them back");
  FileNotWritten(Files.at(Failed).Path, Files.at(Failed).DiskPath, Error);
}

void RestoreExportsCutShort() {
  // An export left half done is logged and told where it is found.
  RestoreFileSetsOfDeadWriters();
}

std::string DiskPathText(const std::string& Path) { return FileNameFromDisk(MapPath(Path)); }

}  // namespace vx
