// The BDE helpers' free routines: the session's folders, the wait cursor and
// the table copy. The dataset classes are in BdeDataSets.cpp.
#include "core/Bde.h"

#include "core/IniFile.h"
#include "core/PathUtil.h"
#include "data/DBTables.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DiskFiles.h"
#include "rtl/Environment.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"
#include "rtl/PathMapper.h"
#include "rtl/ProgramPath.h"
#include "rtl/TextConv.h"
#include "rtl/TypInfo.h"

namespace vx {

// --- Session ------------------------------------------------------------------------------

namespace {

// A function-local static, so the folder exists on first use whatever the order of static
// initialisation; it stays empty until SetDefaultDatabaseFolder assigns it.
std::string& DefaultFolder() {
  static std::string Folder;
  return Folder;
}

// The tries of SetupBdeSession: the folder itself and the suffixes 1 to 99.
constexpr int PrivateFolderTries = 100;

// The folder that holds the user's private BDE folders.
std::string PrivateFolderBase() {
  // The runtime folder is taken only when it is an absolute path; an empty or relative value such
  // as "run/user" falls back to the user's cache folder.
  std::string Runtime = GetEnvironmentVariable("XDG_RUNTIME_DIR");
  std::string Base = !Runtime.empty() && Runtime[0] == '/' ? Runtime : FileNameFromDisk(UserCacheFolder());
  return IncludeTrailingPathDelimiter(Base) + "Vornel/";
}

}  // namespace

const std::string& DefaultDatabaseFolder() { return DefaultFolder(); }
void SetDefaultDatabaseFolder(const std::string& Value) { DefaultFolder() = Value; }

void SetupBdeSession(const std::string& Name) {
  // The variable is checked before the session is touched: empty, "ascii" or "locale" in any case
  // pass, and anything else throws; only "ascii" turns the ASCII fold on.
  const std::string Fold = Trim(GetEnvironmentVariable("VX_DOS_UPPER"));
  if (!Fold.empty() && !SameText(Fold, "ascii") && !SameText(Fold, "locale"))
    throw Exception("VX_DOS_UPPER is \"" + Fold + "\": it names the DOS suite's fold of UPPER(), ascii or locale");
  Session()->SetDosUpperAscii(SameText(Fold, "ascii"));
  // With no name given, the program's file name without its extension names both the private
  // folder and the ini section.
  const std::string Program = Name.empty() ? ChangeFileExt(ExtractFileName(ProgramFileName()), "") : Name;
  std::string PrivateDir = PrivateFolderBase() + Program;
  std::string NetFileDir;
  const std::string IniFile = ProgramDir() + "Paradox.ini";
  if (FileExists(IniFile)) {
    TVxIniFile Ini;
    Ini.SetFileName(IniFile);
    // Paradox.ini beside the program is read from the section named after the program when that
    // section exists, otherwise from the empty section name; its values override the computed
    // private folder.
    const std::string Section = Ini.SectionExists(Program) ? Program : std::string();
    PrivateDir = Ini.ReadString(Section, "PrivateDir", PrivateDir);
    NetFileDir = Ini.ReadString(Section, "NetFileDir", "");
  }
  std::string Reason;
  bool Taken = false;
  // Tries PrivateDir, then PrivateDir1 up to PrivateDir99, and stops at the first folder that can
  // be mapped, made private and accepted by the session. For example, if ".../Vornel/app" is
  // refused, ".../Vornel/app1" is tried next. Reason keeps only the last failure.
  for (int Try = 0; Try < PrivateFolderTries && !Taken; ++Try) {
    const std::string Folder = Try == 0 ? PrivateDir : PrivateDir + std::to_string(Try);
    std::string Disk;
    if (!TryMapPath(Folder, Disk) || !MakePrivateDiskFolder(Disk)) {
      Reason = "it cannot be made private to the user";
      continue;
    }
    try {
      Session()->SetPrivateDir(Folder);
      Taken = true;
    } catch (const EDatabaseError& E) {
      Reason = E.Message();
    }
  }
  if (!Taken)
    throw Exception(Format("No private folder for %s: %s and its numbered variants up to %d are refused (%s)",
                           {Program, PrivateDir, PrivateFolderTries - 1, Reason}));
  // The net file folder is set only when the ini names one, and its folder path is created before
  // the session gets it.
  if (!NetFileDir.empty()) {
    CreateFolderPath(JoinPath(NetFileDir, "a"), true);
    Session()->SetNetFileDir(NetFileDir);
  }
}

// --- Wait cursor ----------------------------------------------------------------------------

namespace {

struct TSqlWaitState {
  TScreenCursorHooks Hooks;
  int Count = 0;
  int Saved = 0;
};

TSqlWaitState& SqlWait() {
  static TSqlWaitState State;
  return State;
}

}  // namespace

void SetScreenCursorHooks(TScreenCursorHooks Hooks) { SqlWait().Hooks = std::move(Hooks); }

void BeginSqlWait() {
  TSqlWaitState& W = SqlWait();
  // Nested waits: only the outermost begin saves and replaces the cursor, and only when both hooks
  // are set; the count always rises. Begin, Begin, End, End sets the cursor once and restores it
  // once.
  if (W.Count == 0 && W.Hooks.GetCursor && W.Hooks.SetCursor) {
    W.Saved = W.Hooks.GetCursor();
    W.Hooks.SetCursor(SqlWaitCursor);
  }
  ++W.Count;
}

void EndSqlWait() {
  TSqlWaitState& W = SqlWait();
  // An end with no open wait is ignored, so the count never goes below zero.
  if (W.Count == 0) return;
  if (--W.Count == 0 && W.Hooks.SetCursor) W.Hooks.SetCursor(W.Saved);
}

int SqlWaitCount() { return SqlWait().Count; }

// --- Copying a table ---------------------------------------------------------------------

namespace {

// The progress bar of a copy: a TProgressBar (of the visual layer, which
// this layer does not link: known by its class name), set through its
// published properties.
TComponent* ProgressBarOf(TComponent* Progress) {
  if (!Progress) return nullptr;
  // The class chain is walked, so a subclass of TProgressBar is accepted too; a null progress
  // means no bar.
  for (TClass C = Progress->ClassType(); C; C = C->ClassParent())
    if (C->ClassName() == "TProgressBar") return Progress;
  throw EInvalidCast("Invalid class typecast");
}

}  // namespace

void CopyTableToType(TTable* Source, const std::string& DestPath, TTableType TableType,
                     const TCopyRecordEvent& OnRecord, TComponent* Progress, bool Replace) {
  TComponent* Bar = ProgressBarOf(Progress);
  auto Dest = std::make_unique<TTable>(nullptr);
  Dest->SetTableType(TableType);
  Dest->SetDatabaseName(ExtractFilePath(DestPath));
  Dest->SetTableName(ExtractFileName(DestPath));
  Dest->CheckedTableType();
  // The destination is checked before any state of the source is changed.
  if (!Replace && Dest->Exists())
    DatabaseErrorFmt("Table %s exists already and is not replaced", {Dest->TableFileName()});

  const TBookmark Position = Source->GetBookmark();
  const bool WasFiltered = Source->Filtered();
  Source->DisableControls();
  // Runs on every exit, including a throw: the filter and the place are put back only while the
  // source is still open, and the controls are always re-enabled.
  TFinally Restore([&] {
    if (Source->Active()) {
      Source->SetFiltered(WasFiltered);
      if (!Position.empty() && Source->BookmarkValid(Position)) Source->GotoBookmark(Position);
    }
    Source->EnableControls();
  });
  // The filter is turned off so that every record is copied; RecordCount below is read after this,
  // so it counts all of them.
  Source->SetFiltered(false);

  Dest->FieldDefs()->Assign(Source->FieldDefs());
  Dest->CreateTable();
  Dest->SetExclusive(true);
  Dest->Open();
  const int Count = Source->RecordCount();
  if (Bar && Count > 0) {
    // The bar runs from 1 to the record count and advances after each record visited, whether it
    // was copied or skipped.
    SetOrdProp(Bar, "Min", 1);
    SetOrdProp(Bar, "Max", Count);
    SetOrdProp(Bar, "Position", 1);
  }
  if (Source->FindFirst()) {
    while (!Source->Eof()) {
      bool Stop = false, Copy = true;
      // The callback can skip the current record (Copy) or end the copy before it (Stop).
      if (OnRecord) OnRecord(Stop, Copy);
      if (Stop) break;
      if (Copy) {
        Dest->Append();
        for (int i = 0; i < Dest->FieldCount(); ++i) {
          TField* To = Dest->Fields()->Fields(i);
          TField* From = Source->FindField(To->FieldName());
          // Fields are matched by name: destination fields with no source field stay unset, and
          // auto-increment values are left to the table.
          if (From && To->DataType() != ftAutoInc) To->SetValue(From->Value());
        }
        Dest->Post();
      }
      Source->Next();
      if (Bar) SetOrdProp(Bar, "Position", GetOrdProp(Bar, "Position") + 1);
    }
  }
  Dest->FlushBuffers();
  Dest->Close();
}

void CopyTableTo(TTable* Source, const std::string& DestPath, TComponent* Progress,
                 const TCopyRecordEvent& OnRecord, bool Replace) {
  // Keeps the source's table type; note that Progress and OnRecord change places between the two
  // signatures.
  CopyTableToType(Source, DestPath, Source->TableType(), OnRecord, Progress, Replace);
}

}  // namespace vx
