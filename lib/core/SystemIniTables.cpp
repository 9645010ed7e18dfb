// TVxSystemCustomIni: the table dictionary of the Omnix folder and the field
// definitions of the table folders and the "Mezoins" files.

#include "core/IniFile.h"
#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "core/SysTables.h"
#include "core/SystemIni.h"
#include "core/VxStringList.h"
#include "rtl/AnsiStrings.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/ProgramPath.h"

namespace vx {

namespace {

// A DOS suite's expression as a macro of the dictionary: "(&" Text "&)", or
// Default when the text is empty.
std::string Wrapped(const std::string& Text, const std::string& Default = {}) {
  // Example: Text "A+1" gives "(&A+1&)". An empty Text gives Default, which is itself empty unless
  // one is passed, so an absent key stays empty instead of becoming "(&&)".
  return Text.empty() ? Default : "(&" + Text + "&)";
}

// "Flag", "Visible" and the "Enable ..." keys hold a condition, .T. when absent.
std::string Condition(const std::string& Text) { return Wrapped(Text, "(&.T.&)"); }

// The list of the module's tables inside an Omnix folder.
std::string TableListOf(const std::string& Omnix, const std::string& Modul) {
  // Example: Omnix "C:\Data\Omnix" and Modul "KONYV" give "C:\Data\Omnix\Systems\KONYV.Ini". The
  // module ident passes through AllTrimStr first.
  return JoinPath(Omnix, "Systems\\" + AllTrimStr(Modul) + ".Ini");
}

}  // namespace

// Tries three folders in order and takes the first that holds the current module's table list.
// These are the main file's "Omnix" key (read before any section, and only when a main file is
// known), an "Omnix" folder beside the system file, and one beside the program. A folder named by
// the main file but lacking the list is passed over.
std::string TVxSystemCustomIni::FindOmnixFolder() {
  const std::string Modul = GetModulIdent();
  if (!FMainIni.empty()) {
    TVxIniFile Ini(nullptr);
    Ini.SetFileName(FMainIni);
    std::string Omnix = Ini.ReadPath("", "Omnix", "");
    if (!Omnix.empty() && FileExists(TableListOf(Omnix, Modul))) return Omnix;
  }
  for (const std::string& Omnix : {JoinPath(ExtractFilePath(FSystemIni), "Omnix"), JoinPath(ProgramDir(), "Omnix")})
    if (FileExists(TableListOf(Omnix, Modul))) return Omnix;
  return {};
}

// Without a current module or an Omnix folder, nothing is loaded and the table list is left as it
// was. Otherwise each ident of the list's "Files" key, in file order, becomes one table.
void TVxSystemCustomIni::LoadTables() {
  if (GetModulIndex() == -1) return;
  const std::string Omnix = FindOmnixFolder();
  if (Omnix.empty()) return;
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(TableListOf(Omnix, GetModulIdent()));
  TStringList Idents;
  Ini.ReadKeyValues("", "Files", &Idents);
  for (int i = 0; i < Idents.Count(); ++i) LoadTable(Omnix, Idents.Strings(i));
}

void TVxSystemCustomIni::LoadTable(const std::string& Omnix, const std::string& Ident) {
  const std::string Folder = JoinPath(Omnix, Ident);
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(JoinPath(Folder, Ident + ".Ini"));
  // Resolved first, so that a table without a file is not left half made in
  // the list (an unknown logical name raises and ends the loading).
  const std::string Attach = GetTableFileName(Ini.ReadEvaluated("", "Alias", ""));
  TVxSysDataTable* Table = Tables()->Add();
  Table->SetAttach(Attach);
  // The count after Add, so codes run from 1 in load order.
  Table->SetCode(Tables()->Count());
  Table->SetFilter(Ini.ReadEvaluated("", "Filter", ""));
  Table->SetIdent(Ident);
  Ini.ReadKeyValues("", "Index", Table->IndexKeys());
  Table->SetName(Ini.ReadEvaluated("", "Name", ""));
  Table->SetReporting(Ini.ReadBool("", "Reporting", true));
  // The table's own "Change" fields go to its first union; each "union <name>" section below
  // appends a further union.
  Ini.ReadKeyValues("", "Change", Table->Unions()->Items(0)->ChangeFields());

  TStringList UnionNames;
  Ini.ReadKeyValues("", "Union", &UnionNames);
  for (int i = 0; i < UnionNames.Count(); ++i) {
    const std::string Section = "union " + UnionNames.Strings(i);
    TVxSysTableUnion* Union = Table->Unions()->Add();
    Union->SetName(Table->Name());
    std::string Alias = Ini.ReadEvaluated(Section, "Alias", "");
    // A union section without its own "Alias" shares the table's file.
    Union->SetAttach(Alias.empty() ? Table->Attach() : GetTableFileName(Alias));
    Ini.ReadKeyValues(Section, "Change", Union->ChangeFields());
  }

  TStringList FieldFiles;
  // Every other "*.ini" in the table's folder is one field, and its base name is the section:
  // "Osszeg.ini" gives section "Osszeg". The table's own file is skipped by a case-insensitive
  // name test.
  ListFiles(JoinPath(Folder, "*.ini"), faAnyFile, &FieldFiles);
  for (int i = 0; i < FieldFiles.Count(); ++i) {
    const std::string Section = ChangeFileExt(FieldFiles.Strings(i), "");
    if (SameText(Section, Ident)) continue;
    TVxIniFile FieldIni(nullptr);
    FieldIni.SetFileName(JoinPath(Folder, FieldFiles.Strings(i)));
    LoadFieldFromIni(Table->Fields()->Add(), Section, FieldIni);
  }
}

// Goes straight to the field files and does not search the list, so each call that finds the
// section appends a new field.
TSysCustomItem* TVxSystemCustomIni::LookupField(TSysCustomList* List, const std::string& Ident) {
  return LoadFieldByIdent(List, Ident);
}

// List must be a TVxSysFields. Listed files that do not exist on the disk are skipped.
TSysCustomItem* TVxSystemCustomIni::LoadFieldByIdent(TSysCustomList* List, const std::string& Ident) {
  auto* Fields = static_cast<TVxSysFields*>(List);
  for (int i = 0; i < FFieldInis->Count(); ++i) {
    const std::string File = FFieldInis->Strings(i);
    if (!FileExists(File)) continue;
    TVxIniFile Ini(nullptr);
    Ini.SetFileName(File);
    if (Ini.SectionExists(Ident)) return LoadFieldFromIni(Fields->Add(), Ident, Ini);
  }
  return nullptr;
}

// Every key is read from Section alone. "Neve", "Picture", "Lst Nev" and "Inic" go through
// OemToAnsiStr; the others stay as read. Absent keys read as empty strings, which the fallbacks
// below rely on.
TVxSysField* TVxSystemCustomIni::LoadFieldFromIni(TVxSysField* Field, const std::string& Section, TVxIniFile& Ini) {
  auto Read = [&](const char* Key) { return Ini.ReadString(Section, Key, ""); };
  auto ReadOem = [&](const char* Key) { return OemToAnsiStr(Read(Key)); };
  const bool OfTable = Field->Table() != nullptr;

  // The field's position in its list: 1 for the first field, given that it was added just before
  // this call.
  Field->SetCode(Field->List()->Count());
  std::string Name = Read("Field");
  Field->SetName(Name.empty() ? Section : Name);
  Field->SetIdent(Section);
  Field->SetDataType("");
  std::string Caption = Wrapped(ReadOem("Neve"));
  // Example: "Neve" Összeg gives the caption "(&Összeg&)"; without "Neve" the plain "Name" value
  // is taken, unwrapped.
  Field->SetDisplayCaption(Caption.empty() ? Read("Name") : Caption);
  std::string Mask = ReadOem("Picture");
  // A table's field keeps its mask as text; any other field's mask becomes a macro.
  Field->SetDisplayMask(OfTable ? Mask : Wrapped(Mask));
  // One width serves display, report and size; an absent "Hossz" gives "(&0&)".
  const std::string Width = Wrapped(Read("Hossz"), "(&0&)");
  Field->SetDisplayWidthExpr(Width);
  std::string ReportCaption = Wrapped(ReadOem("Lst Nev"));
  if (ReportCaption.empty()) ReportCaption = Read("LstName");
  // The report caption falls back from "Lst Nev" (wrapped) to "LstName", then to the display
  // caption.
  Field->SetReportCaption(ReportCaption.empty() ? Field->DisplayCaption() : ReportCaption);
  Field->SetReportMask(Field->DisplayMask());
  Field->SetReportWidthExpr(Width);
  Field->SetDefaultValue(Wrapped(ReadOem("Inic")));
  Field->SetMinValue("");
  Field->SetMaxValue("");
  Field->SetSizeExpr(Width);
  Field->SetPrecision(0);
  Field->SetReadOnly(false);
  // Hidden is the negated condition, so with no "Flag" it is "(&!(&.T.&)&)", never hidden. A
  // "Visible" key replaces it when present, even with an empty value.
  Field->SetHiddenExpr("(&!" + Condition(Read("Flag")) + "&)");
  if (Ini.KeyExists(Section, "Visible")) Field->SetHiddenExpr("(&!" + Condition(Read("Visible")) + "&)");
  Field->SetDisabled(false);
  Field->SetJoinTable(Read("Join Table"));
  Field->SetJoinNameField("");
  Field->SetJoinKey(Read("Join Key"));
  // The switches keep their meaning: "Enable Summa" .T. enables sums.
  Field->SetEnableSummaExpr(Condition(Read("Enable Summa")));
  Field->SetEnableFilterExpr(Condition(Read("Enable Filter")));
  Field->SetEnableSortingExpr(Condition(Read("Enable Sorting")));
  Field->SetEnableGroupExpr(Condition(Read("Enable Group")));
  Field->SetEnableColumnExpr(Condition(Read("Enable Column")));
  Field->SetExpression(Read("Expression"));
  Field->SetReportExpression(Read("Report Expression"));
  Field->SetFilterExpression(Read("Filter Expression"));
  Field->SetHead(Read("Head"));
  Field->SetFooter(Read("Footer"));
  Field->SetFilterStringsType(Ini.ReadEvaluated(Section, "Filter Strings type", ""));
  TStringList FilterStrings;
  Ini.ReadKeyValues(Section, "Filter strings", &FilterStrings);
  Field->SetFilterStrings(&FilterStrings);
  // The data type stays empty unless "Numerikus" reads true.
  if (Ini.ReadBool(Section, "Numerikus", false)) Field->SetDataType("ftFloat");
  return Field;
}

}  // namespace vx
