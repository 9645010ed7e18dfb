/*
 * The model behind the form-kind view: it keeps the kind table open for good and the current
 * company's instance, item and value tables, each instance and item table twice, and answers the
 * view. OpenDataTables closes and reopens all data tables, links items to the current instance and
 * limits instances to the current kind. The view asks TakeFormFile and TakeCurrentItem whether the
 * form or item changed, then reads the remembered item through GetFieldValue and GetDynPageCount.
 * Buttons tells what is enabled, and export and send go through a generation engine prepared from
 * the current kind and instance.
 */
#include "tabula/TabulaModel.h"

#include "core/DosCommand.h"
#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/ProgramPath.h"
#include "rtl/StringList.h"
#include "tabula/AbevHandOver.h"
#include "tabula/TabulaSetup.h"
#include "tabula/TabulaTables.h"
#include "tabula/TulGeneralasEngine.h"

namespace vx {

namespace {

// Moves to the first value of the item whose identifier begins with Prefix
// (through the value index); false when the item has none.
bool LocateValuePrefix(TVxDbfNtx& Values, const std::string& Sorsz, const std::string& Tetel,
                       const std::string& Prefix) {
  // With no item shown there is nothing to search.
  if (IsBlank(Sorsz)) return false;
  std::vector<Variant> Key{Sorsz, Tetel, Prefix};
  // A partial-key locate can land on another item or identifier, so each key field is checked
  // again, compared without trailing blanks.
  return Values.Locate("Tuld_Sorsz;Tuld_Tetel;EAZON", VarArrayOf(Key), {loPartialKey}) &&
         RTrimStr(FieldText(Values, "Tuld_Sorsz")) == RTrimStr(Sorsz) &&
         RTrimStr(FieldText(Values, "Tuld_Tetel")) == RTrimStr(Tetel) &&
         FieldText(Values, "EAZON").compare(0, Prefix.size(), Prefix) == 0;
}

}  // namespace

TTabulaModel::TTabulaModel()
    : FNyVanySource(std::make_unique<TDataSource>(nullptr)),
      FInstanceSource(std::make_unique<TDataSource>(nullptr)),
      FItemSource(std::make_unique<TDataSource>(nullptr)),
      FJoinedItemSource(std::make_unique<TDataSource>(nullptr)),
      FDos(std::make_unique<TVxDosCommand>(nullptr)) {
  FDos->SetWaitingRun(true);
  FDos->SetWindowState(DDW_Normal);
  FDos->Environment()->Add("Set Clipper=f80");
}

TTabulaModel::~TTabulaModel() {
  // The sources let go of the tables before the tables go.
  for (TDataSource* Source : {FNyVanySource.get(), FInstanceSource.get(), FItemSource.get(), FJoinedItemSource.get()})
    Source->SetDataSet(nullptr);
  // The item table reads its master through FInstanceSource; it is freed here rather than left to
  // the members' order of destruction.
  FItemTable.reset();
}

// --- Start ----------------------------------------------------------------------------------

void TTabulaModel::LoadSettings() { TTabulaSettings::LoadSettings(ProgramDir(), FAbevPath, FJavaPath); }

void TTabulaModel::OpenSystem() {
  TSystemCtrl& Dictionary = RunningSystemCtrl();
  Dictionary.SetSystemFile(JoinPath(ProgramDir(), "Ber.Ini"));
  Dictionary.OpenSystem();
  // With a company list the first company is chosen, so the data tables have a company to open.
  if (Dictionary.HasCompanyList()) CurrentSystemOrError().SetCompanyIndex(0);
}

std::vector<std::string> TTabulaModel::CompanyNames() const {
  std::vector<std::string> Names;
  if (!RunningSystemCtrl().HasCompanyList()) return Names;
  TStringList List;
  CurrentSystemOrError().Companies()->GetNames(&List);
  for (int i = 0; i < List.Count(); ++i) Names.push_back(List.Strings(i));
  return Names;
}

void TTabulaModel::SetCompanyIndex(int Index) {
  CurrentSystemOrError().SetCompanyIndex(Index);
  // A new company reopens every data table and forgets the shown item.
  OpenDataTables();
}

void TTabulaModel::OpenTables() {
  OpenKindTable();
  OpenDataTables();
}

void TTabulaModel::OpenKindTable() {
  // Opened once; later calls keep the table and its current kind.
  if (FNyVany) return;
  FNyVany = OpenTabulaTable("NyVany", {}, false);
  FNyVanySource->SetDataSet(FNyVany.get());
}

void TTabulaModel::CloseDataTables() {
  // The sources let go first, so no view reads a table while it is freed.
  FJoinedItemSource->SetDataSet(nullptr);
  FItemSource->SetDataSet(nullptr);
  FInstanceSource->SetDataSet(nullptr);
  FJoinedInstanceTable.reset();
  FJoinedItemTable.reset();
  FItemTable.reset();
  FInstanceTable.reset();
  FValueTable.reset();
  // Nothing is shown until the tables open again.
  FShownRecNo = 0;
  FShownSorsz.clear();
  FShownTetel.clear();
}

void TTabulaModel::OpenDataTables() {
  CloseDataTables();
  try {
    NameTabulaIndexFiles();
    // The same files open twice: the joined cursors serve the joined kind's group, the plain ones
    // the current kind, and neither moves the other.
    FJoinedInstanceTable = OpenTabulaTable("TulDatF", {"TulDatFX"}, true);
    FJoinedItemTable = OpenTabulaTable("TulDatL", {"TulDatL1"}, true);
    FJoinedItemSource->SetDataSet(FJoinedItemTable.get());
    FJoinedItemTable->AfterScroll = OnJoinedItemScroll;
    FValueTable = OpenTabulaTable("TulDat", {"TulDatX"}, true);
    FInstanceTable = OpenTabulaTable("TulDatF", {"TulDatFX"}, true);
    FInstanceTable->SetFilterOptions({foNoPartialCompare});
    FInstanceSource->SetDataSet(FInstanceTable.get());
    FItemTable = OpenTabulaTable("TulDatL", {"TulDatL1"}, true);
    // Items follow the current instance through Tuld_Sorsz.
    FItemTable->SetDataSource(FInstanceSource.get());
    FItemTable->SetMasterFields("Tuld_Sorsz");
    FItemSource->SetDataSet(FItemTable.get());
  } catch (...) {
    // A company whose tables cannot open shows nothing of another's.
    CloseDataTables();
    // Rethrown after closing, so the caller sees the error and no half-open set remains.
    throw;
  }
  // The handlers come last: the tables are whole when they first run.
  FInstanceTable->AfterScroll = OnInstanceScroll;
  FItemTable->AfterScroll = OnItemScroll;
  // Applies the current kind's range to the new instance table.
  KindChosen();
}

// --- The current kind and instance -------------------------------------------------------------

std::string TTabulaModel::KindText(const std::string& Field) const {
  return FNyVany ? FieldText(*FNyVany, Field) : std::string();
}

std::string TTabulaModel::InstanceComment() const {
  return FInstanceTable ? FieldText(*FInstanceTable, "Comment") : std::string();
}

bool TTabulaModel::SelectKind(const std::string& KindId) {
  // The key is padded to 10 characters: "ABC" is looked up as "ABC" followed by seven blanks.
  if (!FNyVany || !LocateExact(*FNyVany, "Nyomt_ID", {PadRStr(KindId, 10, " ")})) return false;
  KindChosen();
  return true;
}

void TTabulaModel::KindChosen() {
  FJoinedFormName.clear();
  if (!FNyVany || FNyVany->IsEmpty()) return;
  const std::string Join = KindText("Join");
  if (!IsBlank(Join)) {
    // The join kind is found on the same table, so the current record is put back to keep the
    // chosen kind.
    const int RecNo = FNyVany->RecNo();
    if (LocateExact(*FNyVany, "Nyomt_ID", {Join})) FJoinedFormName = FieldText(*FNyVany, "FormName");
    FNyVany->SetRecNo(RecNo);
  }
  // Only instances of the current kind remain visible.
  if (FInstanceTable) FInstanceTable->SetRangeConst("Nyomt_ID", {KindText("Nyomt_ID")});
}

TJoinedGroup TTabulaModel::InstanceScrolled() {
  TJoinedGroup Group;
  if (!FInstanceTable || !FJoinedInstanceTable) return Group;
  const std::string Join = KindText("Join");
  Group.Visible = !IsBlank(Join);
  // Without a joined kind only the item grid can be active.
  if (!Group.Visible) FActiveGrid = igItems;
  Group.Sorsz = "XXXXX";
  // The joined instance is the one of the join kind with the same comment as the current instance.
  if (!IsBlank(FieldText(*FJoinedInstanceTable, "Tuld_Sorsz")) &&
      LocateExact(*FJoinedInstanceTable, "Nyomt_ID;Comment", {Join, InstanceComment()}))
    Group.Sorsz = FieldText(*FJoinedInstanceTable, "Tuld_Sorsz");
  // A join kind that is not found gives a non-string value and so an empty caption.
  const Variant Name = FNyVany->Lookup("Nyomt_ID", Join, "Nyomt_Neve");
  Group.Caption = VarIsStr(Name) ? RTrimStr(Name.AsString()) : std::string();
  FJoinedItemTable->SetRange("Tuld_Sorsz", Group.Sorsz);
  return Group;
}

TTabulaButtons TTabulaModel::Buttons() {
  TTabulaButtons B;
  if (!FItemTable || !FNyVany || FNyVany->IsEmpty()) return B;
  auto Flag = [&](const char* Field) { return FNyVany->FieldByName(Field)->AsBoolean(); };
  const bool HasItems = !FItemTable->IsEmpty();
  B.Generate = !IsBlank(KindText("RUN")) && Flag("RunEnable");
  B.Delete = !IsBlank(KindText("DEL")) && Flag("DelEnable");
  // Send needs SEND to hold "ABEV" (any case, blanks trimmed) and at least one item.
  B.Send = Flag("SendEnable") && SameText(AllTrimStr(KindText("SEND")), "ABEV") && HasItems;
  B.XmlExport = !IsBlank(KindText("XmlExport")) && Flag("XmlEnable") && HasItems;
  B.ImpExport = !IsBlank(KindText("ImpExport")) && Flag("ImpEnable") && HasItems;
  for (int n = 1; n <= 5; ++n) {
    const std::string Func = KindText("Func" + std::to_string(n));
    // The menu text is the first ";" token and the tag is n from 1 to 5; FuncCommandLine reads the
    // program from the second token and the template from the third.
    if (!IsBlank(Func)) B.FuncItems.push_back({ExtractToken(Func, ";", 1), n});
  }
  return B;
}

void TTabulaModel::AfterGeneration(const std::string& Key) {
  OpenDataTables();
  FInstanceTable->DisableControls();
  FInstanceTable->First();
  while (!FInstanceTable->Eof() && RTrimStr(InstanceComment()) != RTrimStr(Key)) FInstanceTable->Next();
  FInstanceTable->EnableControls();
  // 0 makes the next TakeCurrentItem read the item again.
  FShownRecNo = 0;
}

// --- Function menu ------------------------------------------------------------------------------

TParamPieces TTabulaModel::ExpandFuncParamPieces(const std::string& Template) {
  return ExpandTemplate(Template, [this](const std::string& Token) -> std::string {
    const std::string T = UpperCase(Token);
    // Tokens are matched in upper case, so "$comment" and "$Comment" both give the instance
    // comment.
    if (T == "$NYOMT_ID") return KindText("Nyomt_Id");
    if (T == "$JOIN_ID") return Copy(KindText("Join"), 1, 10);
    if (T == "$COMMENT") return InstanceComment();
    if (T == "$CEG_ID") return RunningSystemCtrl().GetCompanyIdent();
    return {};
  });
}

std::string TTabulaModel::ExpandFuncParams(const std::string& Template) {
  return PiecesText(ExpandFuncParamPieces(Template));
}

std::string TTabulaModel::FuncCommandLine(int Tag) {
  const std::string Func = KindText("Func" + std::to_string(Tag));
  return BuildCommandLine(AllTrimStr(ExtractToken(Func, ";", 2)), ExpandFuncParamPieces(ExtractToken(Func, ";", 3)));
}

void TTabulaModel::RunFunc(int Tag) {
  FDos->SetCommandLine(FuncCommandLine(Tag));
  FDos->Execute();
}

// --- Pages and values ------------------------------------------------------------------------------

bool TTabulaModel::TakeFormFile(std::string& Path) {
  // The form comes from the current kind or the joined kind, by the active grid.
  const std::string Name = RTrimStr(FActiveGrid == igItems ? KindText("FormName") : FJoinedFormName);
  // An unchanged name leaves Path untouched and reports no change.
  if (Name == FFormFileName) return false;
  FFormFileName = Name;
  const std::string File = JoinPath(ExtractFilePath(FNyVany->DBFFileName()), Name);
  // A blank name or a missing file still reports a change, with an empty Path.
  Path = !Name.empty() && FileExists(File) ? File : std::string();
  FShownRecNo = 0;
  return true;
}

bool TTabulaModel::TakeCurrentItem() {
  if (BlankValues) {
    // -1 never equals a later shown value (a record number or -2), so the first item after blank
    // mode is always taken.
    FShownRecNo = -1;
    return true;
  }
  TVxDbfNtx* Items = FActiveGrid == igItems ? FItemTable.get() : FJoinedItemTable.get();
  if (!Items || !Items->Active()) return false;
  // Shown record number 0 always takes the item, so an empty table (whose
  // record number is 0 too) is remembered as -2.
  const int Shown = Items->RecNo() == 0 ? -2 : Items->RecNo();
  // With record 5 shown, a second call on record 5 returns false; after FShownRecNo is reset to 0
  // it returns true.
  if (FShownRecNo != 0 && Shown == FShownRecNo) return false;
  FShownSorsz = FieldText(*Items, "Tuld_Sorsz");
  FShownTetel = FieldText(*Items, "Tuld_Tetel");
  FShownRecNo = Shown;
  return true;
}

void TTabulaModel::GetFieldValue(const std::string& Ident, Variant& Value) {
  Value = std::string();
  // Blank mode, no value table or no shown item leaves the value as "".
  if (BlankValues || !FValueTable || IsBlank(FShownSorsz)) return;
  if (LocateExact(*FValueTable, "Tuld_Sorsz;Tuld_Tetel;Eazon", {FShownSorsz, FShownTetel, Ident}))
    Value = TypedValue(FieldText(*FValueTable, "Tul_Adat"));
}

void TTabulaModel::GetDynPageCount(const std::string& PageIdent, Variant& Count) {
  int n = 1;
  if (!BlankValues && FValueTable) {
    while (LocateValuePrefix(*FValueTable, FShownSorsz, FShownTetel, PageIdent + ZeroPadInt(n + 1, 4))) ++n;
  }
  Count = n;
}

// --- Operations of the buttons ----------------------------------------------------------------------

std::unique_ptr<TTulGeneralasEngine> TTabulaModel::NewGeneration() {
  SetCurrentDir(ProgramDir());
  // The working directory changes even when no engine follows.
  if (!FNyVany || FNyVany->IsEmpty()) return nullptr;
  auto Engine = std::make_unique<TTulGeneralasEngine>();
  Engine->Prepare(*FNyVany, InstanceComment());
  return Engine;
}

std::unique_ptr<TTulGeneralasEngine> TTabulaModel::NewExport(const std::string& Folder) {
  auto Engine = NewGeneration();
  if (!Engine) return nullptr;
  Engine->OpenTables();
  // An empty Folder keeps the engine's own export folders.
  if (!Folder.empty()) Engine->SetExportFolders(Folder, Folder);
  return Engine;
}

std::string TTabulaModel::XmlExport(const std::string& Folder) {
  auto Engine = NewExport(Folder);
  // No kind gives "", as does an empty or failed export.
  return Engine ? Engine->XmlExport() : std::string();
}

std::string TTabulaModel::ImpExport(const std::string& Folder) {
  auto Engine = NewExport(Folder);
  return Engine ? Engine->ImpExport() : std::string();
}

void TTabulaModel::SendAbev() {
  const std::string List = ImpExport();
  // ABEV starts only when the export gave a list file that exists; otherwise nothing happens and
  // nothing is raised.
  if (!List.empty() && FileExists(List)) StartAbev(FAbevPath, List);
}

void TTabulaModel::SendAbevJava() {
  const std::string List = XmlExport();
  if (!List.empty() && FileExists(List)) StartAbevJava(FJavaPath, List);
}

}  // namespace vx
