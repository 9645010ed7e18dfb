/*
 * Builds Tabula's main window in code. It has a toolbar with the kind lookup, the company combo
 * and the action buttons, a left panel with three grids over the model's data sources, and a
 * scroll box for the pages. The form owns a TTabulaModel that holds the tables and the logic. The
 * form routes the model's scroll callbacks to its own handlers and turns the model's flags into
 * enabled buttons and rebuilt menus. On show it restores the layout, loads the settings and opens
 * the system, kind and data tables in that order. Every later reopening goes through ReopenTables,
 * which either falls back to the no-data view and rethrows, or reloads the form file and shows the
 * current item.
 */
#include "tabula/ui/TabulaMain.h"

#include "controls/VxSpeedBtns.h"
#include "core/StrUtil.h"
#include "data/DataSource.h"
#include "datagrid/VxDBGrid.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/FilePaths.h"
#include "rtl/Registry.h"
#include "tabula/TabulaModel.h"
#include "tabula/TabulaSettings.h"
#include "tabula/TabulaSetup.h"
#include "tabula/TabulaTables.h"
#include "tabula/TulGeneralasEngine.h"
#include "tabula/ui/TulGeneralasUnit.h"
#include "tabula/ui/TulPrint.h"
#include "tabula/ui/TabulaSetupUnit.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/ListBoxes.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace vx {

// Registers these seven handlers by name with the class builder. The remaining handlers are bound
// directly as method events in the constructor and in RefreshButtons.
VX_CLASS_IMPL(TTabulaForm) {
  P.Method("FormShow", &TTabulaForm::FormShow);
  P.Method("NyVanyLookupCloseUp", &TTabulaForm::NyVanyLookupCloseUp);
  P.Method("CegComboChange", &TTabulaForm::CegComboChange);
  P.Method("GenClickClick", &TTabulaForm::GenClickClick);
  P.Method("SetupClickClick", &TTabulaForm::SetupClickClick);
  P.Method("VxDbGrid2Enter", &TTabulaForm::VxDbGrid2Enter);
  P.Method("VxDbGrid3Enter", &TTabulaForm::VxDbGrid3Enter);
}

void RegisterTabulaMainClasses() { RegisterClasses({TTabulaForm::StaticClass()}); }

void InstallTabulaUi() {
  // Every exception that reaches the application is shown as a new Exception carrying
  // ReportedErrorText's text, not its own message.
  Application()->OnException = [](TObject*, const Exception& E) {
    Application()->ShowException(Exception(ReportedErrorText(E)));
  };
}

namespace {

// The window layout's values and the controls' sides they keep.
struct TLayoutValue {
  // Name is the registry value. Get and Set are the TControl accessors for one side, called on the
  // form through member pointers.
  const char* Name;
  int (TControl::*Get)() const;
  void (TControl::*Set)(int);
};

TSpeedButton* NewButton(TToolBar* Bar, const char* Caption, int Width) {
  // The button is owned by the bar's owner rather than the bar. Its height of 21 matches the bar's
  // button height set in the constructor.
  auto* B = new TSpeedButton(Bar->Owner());
  B->SetFlat(true);
  B->SetCaption(Caption);
  B->SetBounds(0, 0, Width, 21);
  B->SetParent(Bar);
  return B;
}

// A flat button that drops its menu down from the arrow at its right.
TVxPopupButton* NewPopupButton(TToolBar* Bar, const char* Caption, int Width, TPopupMenu* Menu) {
  auto* B = new TVxPopupButton(Bar->Owner());
  B->SetStyle(sbsMenu);
  B->SetFlat(true);
  B->SetCaption(Caption);
  B->SetBounds(0, 0, Width, 21);
  B->SetDropDownMenu(Menu);
  B->SetParent(Bar);
  return B;
}

void NewSeparator(TToolBar* Bar) {
  // A separator-style tool button gives an 8-pixel gap between groups of controls.
  auto* S = new TToolButton(Bar->Owner());
  S->SetStyle(tbsSeparator);
  S->SetWidth(8);
  S->SetParent(Bar);
}

// A printer, 16 x 16, on a transparent (lower left pixel's) colour.
void DrawPrinterGlyph(TBitmap* B) {
  // The olive fill covers every pixel first. The shapes below reach no lower than row 14, so the
  // lower-left pixel (0, 15) keeps the olive that serves as the transparent colour.
  B->SetSize(16, 16);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clOlive);
  C->FillRect(Rect(0, 0, 16, 16));
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(4, 1, 12, 7);
  C->Brush()->SetColor(clSilver);
  C->Rectangle(1, 6, 15, 12);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(4, 10, 12, 15);
  C->Brush()->SetColor(clLime);
  C->FillRect(Rect(12, 8, 14, 10));
}

TTabulaGrid* NewGrid(TWinControl* Parent, TComponent* Owner, TDataSource* Source, bool ShowSelection) {
  auto* G = new TTabulaGrid(Owner);
  G->SetParent(Parent);
  TDBGridOptions Options{dgTitles,       dgIndicator,   dgColumnResize,  dgColLines,
                         dgRowLines,     dgTabs,        dgRowSelect,     dgConfirmDelete,
                         dgCancelOnExit};
  // Only grids given true keep their selected row shown while unfocused. VxDbGrid3 starts without
  // this option, and the two Enter handlers later move it between VxDbGrid2 and VxDbGrid3.
  if (ShowSelection) Options.Include(dgAlwaysShowSelection);
  G->SetOptions(Options);
  G->SetExOptions(TExOptions{eoAutoWidth, eoENTERlikeTAB, eoKeepSelection, eoStandardPopup, eoBLOBEditor,
                             eoTitleWordWrap, eoFilterAutoApply});
  G->GridStyle()->SetStyle(gsCustom);
  // Odd and even rows get the same colour, so the custom style draws no banding.
  G->GridStyle()->SetOddColor(clWindow);
  G->GridStyle()->SetEvenColor(clWindow);
  G->SetDefaultRowHeight(17);
  G->TitleHeight()->SetKind(hkPixelCount);
  G->TitleHeight()->SetPixelCount(24);
  // All three grids are given the same registry key and section.
  G->SetRegistryKey("Software\\Vornel");
  G->SetRegistrySection("VXDBGrid");
  G->SetScrollBars(ssHorizontal);
  G->SetDataSource(Source);
  return G;
}

void AddColumn(TTabulaGrid* Grid, const char* Field, const char* Title, int Width) {
  TColumn* C = Grid->Columns()->Add();
  C->SetFieldName(Field);
  // A null Title leaves the column's title caption untouched.
  if (Title) C->Title()->SetCaption(Title);
  C->SetWidth(Width);
}

TMenuItem* AddItem(TPopupMenu* Menu, const std::string& Caption, TNotifyEvent Click, int Tag = 0) {
  // The Tag carries the number that FuncMenuClick passes to RunFunc for function items; other
  // items keep 0.
  auto* I = new TMenuItem(Menu);
  I->SetCaption(Caption);
  I->SetTag(Tag);
  I->OnClick = std::move(Click);
  Menu->Items()->Add(I);
  return I;
}

// The key is created if it is missing, so the layout reads and writes always work on the same
// settings key.
void OpenSettings(TRegistry& Registry) { Registry.OpenKey(tabula::SettingsKey, true); }

}  // namespace

// --- Building the window ------------------------------------------------------------------------

TTabulaForm::TTabulaForm(TComponent* AOwner) : TForm(AOwner), FModel(std::make_unique<TTabulaModel>()) {
  using M = TTabulaForm;
  auto Do = [this](void (M::*Handler)(TObject*)) { return TNotifyEvent::Method(this, Handler); };
  auto OnScroll = [this](void (M::*Handler)(TDataSet*)) { return TDataSetNotifyEvent::Method(this, Handler); };
  SetName("TabulaForm");
  SetCaption("Tabula");
  SetBounds(292, 95, 827, 488);
  SetShowHint(true);

  // ExportMenu starts empty and RefreshButtons fills it. SetupMenu's first item opens the settings
  // dialog, and RefreshButtons keeps only that item before appending the function items.
  ExportMenu = new TPopupMenu(this);
  SetupMenu = new TPopupMenu(this);
  AddItem(SetupMenu, "Elérések/megjelenés", Do(&M::SetupClickClick));
  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetOptions(TOpenOptions{ofHideReadOnly, ofPathMustExist, ofEnableSizing});

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetFlat(true);
  ToolBar1->SetButtonHeight(21);
  ToolBar1->SetHeight(25);

  NyVanyLookup = new TDBLookupComboBox(this);
  NyVanyLookup->SetWidth(169);
  NyVanyLookup->SetDropDownRows(20);
  NyVanyLookup->SetParent(ToolBar1);
  // The lookup lists the model's kind source, with Nyomt_ID as the key and Nyomt_Neve as the shown
  // text.
  NyVanyLookup->SetListSource(FModel->NyVanySource());
  NyVanyLookup->SetKeyField("Nyomt_ID");
  NyVanyLookup->SetListField("Nyomt_Neve");
  NyVanyLookup->OnCloseUp = Do(&M::NyVanyLookupCloseUp);
  NewSeparator(ToolBar1);
  CegCombo = new TComboBox(this);
  CegCombo->SetStyle(csDropDownList);
  CegCombo->SetWidth(184);
  CegCombo->SetDropDownCount(20);
  CegCombo->SetParent(ToolBar1);
  CegCombo->OnChange = Do(&M::CegComboChange);
  NewSeparator(ToolBar1);
  GenClick = NewButton(ToolBar1, "Generálás", 64);
  GenClick->OnClick = Do(&M::GenClickClick);
  // The setup button drops down SetupMenu. The export button created below drops down ExportMenu,
  // which is rebuilt with every refresh.
  VxPopupButton1 = NewPopupButton(ToolBar1, "Beállítás", 72, SetupMenu);
  NewSeparator(ToolBar1);
  PrinterClick = NewButton(ToolBar1, "", 23);
  PrinterClick->SetHint("Nyomtatás");
  DrawPrinterGlyph(PrinterClick->Glyph());
  PrinterClick->OnClick = Do(&M::PrinterClickClick);
  // Both send buttons get their OnClick only in RefreshButtons, and only when sending is allowed.
  SendClick = NewButton(ToolBar1, "ABEV", 44);
  SendClick2 = NewButton(ToolBar1, "ABEVJava", 64);
  ExportClick = NewPopupButton(ToolBar1, "Export File", 80, ExportMenu);
  NewSeparator(ToolBar1);
  DelClick = NewButton(ToolBar1, "Törlés", 48);
  // Delete shares the generate handler, which tells the two apart by Sender and switches the run
  // to tmDelete.
  DelClick->OnClick = Do(&M::GenClickClick);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alLeft);
  Panel1->SetWidth(200);
  Panel1->SetBevelOuter(bvNone);
  Panel1->Constraints()->SetMinWidth(50);
  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(this);
  Splitter1->SetAlign(alLeft);
  // The splitter's Left is set to the panel's width so that left alignment places it after the
  // panel, not before it.
  Splitter1->SetLeft(Panel1->Width());

  VxDbGrid1 = NewGrid(Panel1, this, FModel->InstanceSource(), true);
  VxDbGrid1->SetAlign(alTop);
  VxDbGrid1->SetHeight(128);
  AddColumn(VxDbGrid1, "Comment", "Kezdő", 115);
  AddColumn(VxDbGrid1, "DATE", "Készítés", 65);
  Splitter2 = new TSplitter(this);
  Splitter2->SetParent(Panel1);
  Splitter2->SetAlign(alTop);
  Splitter2->SetHeight(3);
  // Placed at the grid's bottom edge so that top alignment stacks it below VxDbGrid1.
  Splitter2->SetTop(VxDbGrid1->Height());

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetParent(Panel1);
  GroupBox1->SetAlign(alBottom);
  GroupBox1->SetHeight(175);
  // The joined-item group starts hidden; InstanceAfterScroll shows it when the model's group is
  // visible.
  GroupBox1->SetVisible(false);
  VxDbGrid3 = NewGrid(GroupBox1, this, FModel->JoinedItemSource(), false);
  VxDbGrid3->SetAlign(alClient);
  AddColumn(VxDbGrid3, "Comment", nullptr, 177);
  VxDbGrid3->OnEnter = Do(&M::VxDbGrid3Enter);
  Splitter3 = new TSplitter(this);
  Splitter3->SetParent(Panel1);
  Splitter3->SetAlign(alBottom);
  Splitter3->SetHeight(3);
  Splitter3->SetVisible(false);

  VxDbGrid2 = NewGrid(Panel1, this, FModel->ItemSource(), true);
  // Client alignment gives this grid whatever panel height is left between VxDbGrid1 and Splitter2
  // at the top and, when shown, Splitter3 and GroupBox1 at the bottom.
  VxDbGrid2->SetAlign(alClient);
  AddColumn(VxDbGrid2, "Comment", nullptr, 181);
  VxDbGrid2->OnEnter = Do(&M::VxDbGrid2Enter);

  Box = new TScrollBox(this);
  Box->SetParent(this);
  Box->SetAlign(alClient);
  Box->SetColor(clBtnFace);

  // Instance scrolls drive the joined group, item scrolls call RefreshTulDat and joined-item
  // scrolls call ItemAfterScroll.
  FModel->OnInstanceScroll = OnScroll(&M::InstanceAfterScroll);
  FModel->OnItemScroll = OnScroll(&M::RefreshTulDat);
  FModel->OnJoinedItemScroll = OnScroll(&M::ItemAfterScroll);
  OnShow = Do(&M::FormShow);
  OnDestroy = Do(&M::FormDestroy);
}

TTabulaForm::~TTabulaForm() {
  // The layout is written while the window is whole.
  try {
    BeforeDestruction();
  } catch (...) {
    // An error while saving is reported through the application, so it never escapes the
    // destructor.
    Application()->HandleException(this);
  }
  // The pages and the lists let go of the engine's tables before they go.
  FPageControls.clear();
  while (Box->ControlCount() > 0) delete Box->Controls(0);
  // Each grid is detached from its source before the model that owns those sources is released.
  for (TTabulaGrid* G : {VxDbGrid1, VxDbGrid2, VxDbGrid3}) G->SetDataSource(nullptr);
  NyVanyLookup->SetListSource(nullptr);
  // The model is released here, only after every control that used its sources or tables has let
  // go of them.
  FModel.reset();
}

// --- Start and layout ----------------------------------------------------------------------------

namespace {
// RestoreLayout and SaveLayout walk this same table, so each value name stays paired with one side
// of the window.
const TLayoutValue WindowLayout[] = {{"ViewLeft", &TControl::Left, &TControl::SetLeft},
                                     {"ViewTop", &TControl::Top, &TControl::SetTop},
                                     {"ViewWidth", &TControl::Width, &TControl::SetWidth},
                                     {"ViewHeight", &TControl::Height, &TControl::SetHeight}};
}  // namespace

void TTabulaForm::RestoreLayout() {
  TRegistry Registry;
  OpenSettings(Registry);
  // A value is applied only if it exists, so the first start keeps the constructor's bounds of
  // 292, 95, 827 by 488.
  for (const TLayoutValue& V : WindowLayout)
    if (Registry.ValueExists(V.Name)) (this->*V.Set)(Registry.ReadInteger(V.Name));
  if (Registry.ValueExists("ViewPanelWidth")) Panel1->SetWidth(Registry.ReadInteger("ViewPanelWidth"));
  if (Registry.ValueExists("ViewGrid1Height")) VxDbGrid1->SetHeight(Registry.ReadInteger("ViewGrid1Height"));
  // ViewGrid2Height sizes GroupBox1, not VxDbGrid2; VxDbGrid2 fills whatever space remains.
  if (Registry.ValueExists("ViewGrid2Height")) GroupBox1->SetHeight(Registry.ReadInteger("ViewGrid2Height"));
}

void TTabulaForm::SaveLayout() {
  TRegistry Registry;
  OpenSettings(Registry);
  // All seven values are written unconditionally, so the next RestoreLayout finds every one of
  // them.
  for (const TLayoutValue& V : WindowLayout) Registry.WriteInteger(V.Name, (this->*V.Get)());
  Registry.WriteInteger("ViewPanelWidth", Panel1->Width());
  Registry.WriteInteger("ViewGrid1Height", VxDbGrid1->Height());
  Registry.WriteInteger("ViewGrid2Height", GroupBox1->Height());
}

void TTabulaForm::FormShow(TObject*) {
  RestoreLayout();
  FModel->LoadSettings();
  RegisterPageClasses();
  // Until the tables are open the window offers nothing that needs them.
  ShowWithoutData();
  FModel->OpenSystem();
  // The company list is refilled only after the system tables are open. With no companies the
  // combo is disabled; otherwise the first company is selected.
  const std::vector<std::string> Companies = FModel->CompanyNames();
  CegCombo->Items()->Clear();
  for (const std::string& Name : Companies) CegCombo->Items()->Add(Name);
  CegCombo->SetEnabled(!Companies.empty());
  if (!Companies.empty()) CegCombo->SetItemIndex(0);
  FModel->OpenKindTable();
  // AfterScroll is hooked only once the kind table is open, so from then on every move in the kind
  // table refreshes the buttons.
  FModel->NyVany()->AfterScroll = TDataSetNotifyEvent::Method(this, &TTabulaForm::NyVanyAfterScroll);
  // The lookup is set to the current kind row's key so that it shows that kind.
  NyVanyLookup->SetKeyValue(FieldText(*FModel->NyVany(), "Nyomt_ID"));
  // The data tables open last and go through ReopenTables like every later reopening.
  OpenDataTables();
}

void TTabulaForm::FormDestroy(TObject*) {
  FPageControls.clear();
  // The pages are cleared first, and then the layout is written.
  SaveLayout();
}

// --- Tables, kinds and companies -----------------------------------------------------------------

bool TTabulaForm::HasKinds() const { return FModel->NyVany() && !FModel->NyVany()->IsEmpty(); }
// Each export, send and print handler returns without doing anything unless this holds: there are
// kinds and the data tables are open.
bool TTabulaForm::HasData() const { return HasKinds() && FModel->DataOpen(); }

void TTabulaForm::OpenDataTables() {
  ReopenTables([this] { FModel->OpenDataTables(); });
}

void TTabulaForm::ReopenTables(const std::function<void()>& Open) {
  try {
    // If Open throws, the window falls back to the no-data view and the same exception is
    // rethrown. AfterTablesOpened runs only when Open returns normally.
    Open();
  } catch (...) {
    ShowWithoutData();
    throw;
  }
  AfterTablesOpened();
}

void TTabulaForm::AfterTablesOpened() {
  // The engine has taken the current kind on the new tables; the pages
  // follow it and show the current item of the new tables.
  FModel->ForgetShownItem();
  LoadFormFile();
  ShowCurrentItem();
}

void TTabulaForm::NyVanyLookupCloseUp(TObject*) {
  // Choosing a kind only tells the model and reloads the form file; the tables are not reopened.
  FModel->KindChosen();
  LoadFormFile();
}

void TTabulaForm::CegComboChange(TObject*) {
  // The model receives the combo's index inside ReopenTables, so a failure leaves the no-data view
  // and success reloads the form file and the current item.
  ReopenTables([this] { FModel->SetCompanyIndex(CegCombo->ItemIndex()); });
}

void TTabulaForm::NyVanyAfterScroll(TDataSet*) { RefreshButtons(); }

void TTabulaForm::InstanceAfterScroll(TDataSet*) {
  const TJoinedGroup Group = FModel->InstanceScrolled();
  // The group is shown or hidden only when its visibility actually changes. When it hides,
  // VxDbGrid2Enter makes the items grid the active one, because the joined grid is no longer
  // reachable.
  if (!Group.Visible && GroupBox1->Visible()) {
    GroupBox1->SetVisible(false);
    Splitter3->SetVisible(false);
    VxDbGrid2Enter(VxDbGrid2);
  } else if (Group.Visible && !GroupBox1->Visible()) {
    GroupBox1->SetVisible(true);
    Splitter3->SetVisible(true);
    // The splitter is placed just above the group box so that bottom alignment stacks it above the
    // box, not below it.
    Splitter3->SetTop(GroupBox1->Top() - Splitter3->Height());
  }
  // Hotkeys are escaped so an "&" in the caption shows as it stands.
  GroupBox1->SetCaption(EscapeHotkeys(Group.Caption));
}

// --- Buttons and menus ----------------------------------------------------------------------------

void TTabulaForm::RefreshButtons() {
  using M = TTabulaForm;
  // Enabling follows the model's flags, except the printer, which depends only on open data. When
  // Send is false the send buttons are just disabled and keep any earlier handler.
  auto Do = [this](void (M::*Handler)(TObject*)) { return TNotifyEvent::Method(this, Handler); };
  const TTabulaButtons B = FModel->Buttons();
  GenClick->SetEnabled(B.Generate);
  DelClick->SetEnabled(B.Delete);
  PrinterClick->SetEnabled(FModel->DataOpen());
  SendClick->SetEnabled(B.Send);
  SendClick2->SetEnabled(B.Send);
  if (B.Send) {
    SendClick->OnClick = Do(&M::SendAbevClick);
    SendClick2->OnClick = Do(&M::SendAbevJavaClick);
  }
  // The export menu is rebuilt on every refresh. If neither XML nor IMP export is allowed it stays
  // empty, and the export button is disabled.
  ExportMenu->Items()->Clear();
  if (B.XmlExport) {
    AddItem(ExportMenu, "XML export file létrehozás", Do(&M::XmlExportClick));
    AddItem(ExportMenu, "XML export file másolás", Do(&M::XmlExportCopyClick));
  }
  if (B.ImpExport) {
    AddItem(ExportMenu, "IMP export file létrehozás", Do(&M::ImpExportClick));
    AddItem(ExportMenu, "IMP export file másolás", Do(&M::ImpExportCopyClick));
  }
  ExportClick->SetEnabled(ExportMenu->Items()->Count() > 0);
  while (SetupMenu->Items()->Count() > 1) delete SetupMenu->Items()->Items(1);
  // Everything after the settings item was removed above, so each refresh leaves exactly one menu
  // item per function item, each tagged and with its hotkeys escaped.
  for (const TFuncMenuItem& F : B.FuncItems) AddItem(SetupMenu, EscapeHotkeys(F.Caption), Do(&M::FuncMenuClick), F.Tag);
}

// The clicked item's Tag selects which function the model runs.
void TTabulaForm::FuncMenuClick(TObject* Sender) { FModel->RunFunc(As<TMenuItem>(Sender)->Tag()); }

void TTabulaForm::GenClickClick(TObject* Sender) {
  // The program's folder becomes the current one (NewGeneration).
  std::unique_ptr<TTulGeneralasEngine> Run = FModel->NewGeneration();
  // A null run from the model means nothing is generated and the tables are not reopened.
  if (!Run) return;
  Run->SetMode(Sender == DelClick ? tmDelete : tmGenerate);
  {
    // The dialog is freed at the end of this block, before the tables are reopened, while Run
    // stays alive for BuildKey.
    std::unique_ptr<TTulGeneralas> Dialog(NewForm<TTulGeneralas>(this));
    Dialog->Prepare(*Run);
    Dialog->ShowModal();
  }
  // Whatever ran, the DOS programs may have changed the tables: they are
  // opened again, on the instance of the dialog's key.
  ReopenTables([&] { FModel->AfterGeneration(Run->BuildKey()); });
}

void TTabulaForm::SetupClickClick(TObject*) {
  auto* Setup = NewForm<TTabulaSetup>(this);
  Setup->ShowModal();
  // After the dialog closes, however it was closed, the settings are reloaded and both the window
  // and the pages are repainted.
  FModel->LoadSettings();
  Invalidate();
  InvalidatePages();
}

void TTabulaForm::XmlExportClick(TObject*) {
  // These calls pass no folder, unlike the copy variants, which pass the folder chosen in the save
  // dialog.
  if (HasData()) FModel->XmlExport();
}
void TTabulaForm::ImpExportClick(TObject*) {
  if (HasData()) FModel->ImpExport();
}
void TTabulaForm::XmlExportCopyClick(TObject*) { ExportCopy("XmlExportAs", true); }
void TTabulaForm::ImpExportCopyClick(TObject*) { ExportCopy("ImpExportAs", false); }

void TTabulaForm::ExportCopy(const char* ValueName, bool Xml) {
  if (!HasData()) return;
  // The dialog starts in the folder last stored under this value name; "Export" only fills the
  // name box.
  SaveDialog->SetInitialDir(TTabulaSettings::ExportAsFolder(ValueName));
  SaveDialog->SetFileName("Export");
  if (!SaveDialog->Execute()) return;
  // Only the folder of the chosen file is used. For example, choosing C:\Out\a.xml gives C:\Out\,
  // because ExtractFilePath keeps the trailing delimiter.
  const std::string Folder = ExtractFilePath(SaveDialog->FileName());
  if (Xml) FModel->XmlExport(Folder);
  else FModel->ImpExport(Folder);
  // The folder is stored only after the export returned normally, so an export that throws leaves
  // the previous folder in place.
  TTabulaSettings::SetExportAsFolder(ValueName, Folder);
}

void TTabulaForm::SendAbevClick(TObject*) {
  if (HasData()) FModel->SendAbev();
}
void TTabulaForm::SendAbevJavaClick(TObject*) {
  if (HasData()) FModel->SendAbevJava();
}

void TTabulaForm::PrinterClickClick(TObject*) {
  if (!HasData()) return;
  // Every item shown while the dialog is up has all its sheets loaded.
  FModel->Printing = true;
  // TFinally clears the flag when the method leaves, whether the dialog closes normally or an
  // exception is thrown.
  TFinally Clear([this] { FModel->Printing = false; });
  std::unique_ptr<TTulPrintForm> Dialog(NewForm<TTulPrintForm>(this));
  // The title joins the kind name, the company and the instance comment, each right-trimmed and
  // separated by single spaces.
  Dialog->SetTitle(RTrimStr(FieldText(*FModel->NyVany(), "Nyomt_Neve")) + " " + RTrimStr(CegCombo->Text()) + " " +
                   RTrimStr(FieldText(*FModel->InstanceTable(), "Comment")));
  // The dialog prints from the table of whichever item grid is currently active.
  Dialog->SetItemData(FModel->ActiveGrid() == igItems ? FModel->ItemTable() : FModel->JoinedItemTable());
  // Switching blank values forces a fresh display, because the shown item is forgotten before
  // ShowCurrentItem.
  Dialog->OnBlankValues = [this](bool Blank) {
    FModel->BlankValues = Blank;
    FModel->ForgetShownItem();
    ShowCurrentItem();
  };
  Dialog->SetMode(2);
  Dialog->ShowModal();
}

// --- Pages -------------------------------------------------------------------------------------------

void TTabulaForm::VxDbGrid2Enter(TObject*) {
  // Both Enter handlers start from VxDbGrid2's options, add the selection flag to the entered grid
  // and remove it from the other. As a result only the entered grid keeps its selection visible,
  // and its table then becomes the model's active grid.
  TDBGridOptions Options = VxDbGrid2->Options();
  VxDbGrid2->SetOptions(Options + TDBGridOptions{dgAlwaysShowSelection});
  VxDbGrid3->SetOptions(Options - TDBGridOptions{dgAlwaysShowSelection});
  FModel->SetActiveGrid(igItems);
  LoadFormFile();
}

void TTabulaForm::VxDbGrid3Enter(TObject*) {
  TDBGridOptions Options = VxDbGrid2->Options();
  VxDbGrid3->SetOptions(Options + TDBGridOptions{dgAlwaysShowSelection});
  VxDbGrid2->SetOptions(Options - TDBGridOptions{dgAlwaysShowSelection});
  // The form file is reloaded so that the pages follow the newly active joined-item grid.
  FModel->SetActiveGrid(igJoinedItems);
  LoadFormFile();
}

}  // namespace vx
