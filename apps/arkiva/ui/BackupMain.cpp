/*
 * Builds the main window in code: an icon list of the sets that the sets dialog reads from the XML
 * file, plus a main menu and a pop-up menu whose items call the form's handlers. Each action goes
 * through TVxSetBackupDlg. FillSetList then rebuilds the list from the dialog's set names, and
 * UpdateMenus switches the items by how many sets are selected. FormCreate must run first: it
 * makes sure the XML file exists and hands it to the dialog before the list is filled. Running the
 * selected sets opens a TBackupRun window, which loads the same file itself.
 */
#include "arkiva/ui/BackupMain.h"

#include <algorithm>
#include <string>
#include <vector>

#include "arkiva/FileOperations.h"
#include "arkiva/IniConversion.h"
#include "arkiva/SetsFile.h"
#include "arkiva/VxService.h"
#include "arkiva/VxUtil.h"
#include "arkiva/ui/BackupRunUnit.h"
#include "arkiva/ui/JpgImg.h"
#include "arkiva/ui/VxSetBackupDlg.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/ProgramPath.h"
#include "rtl/StringList.h"
#include "rtl/Thread.h"
#include "ui/Clipbrd.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace vx {

// Registers each handler under its name, so the class can look them up by name besides the events
// the constructor wires.
VX_CLASS_IMPL(TBackupForm) {
  P.Method("FormCreate", &TBackupForm::FormCreate);
  P.Method("FormShow", &TBackupForm::FormShow);
  P.Method("AddMenuClick", &TBackupForm::AddMenuClick);
  P.Method("DelMenuClick", &TBackupForm::DelMenuClick);
  P.Method("RenMenuClick", &TBackupForm::RenMenuClick);
  P.Method("PropMenuClick", &TBackupForm::PropMenuClick);
  P.Method("RunMenuClick", &TBackupForm::RunMenuClick);
  P.Method("CopyMenuClick", &TBackupForm::CopyMenuClick);
  P.Method("PasteMenuClick", &TBackupForm::PasteMenuClick);
  P.Method("SelectAllMenuClick", &TBackupForm::SelectAllMenuClick);
  P.Method("MainKilepesClick", &TBackupForm::MainKilepesClick);
  P.Method("Nvjegy1Click", &TBackupForm::Nvjegy1Click);
  P.Method("PopupMenu1Popup", &TBackupForm::PopupMenu1Popup);
  P.Method("ListViewDblClick", &TBackupForm::ListViewDblClick);
}

namespace {

// The set icon: a 48 x 48 archive box.
void DrawSetIcon(TImageList* List) {
  // The list takes the 48 x 48 size before its only image is added; every list item uses that
  // image, index 0.
  List->SetWidth(48);
  List->SetHeight(48);
  TBitmap B;
  B.SetSize(48, 48);
  TCanvas* C = B.Canvas();
  // Fuchsia fills the ground and is passed to AddMasked as the mask colour, so the area around the
  // box is transparent.
  C->Brush()->SetColor(clFuchsia);
  C->FillRect(Rect(0, 0, 48, 48));
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(RGB(200, 160, 90));
  C->Rectangle(6, 16, 42, 44);
  C->Brush()->SetColor(RGB(230, 190, 120));
  // The lid: a trapezoid from the box's top corners at y 16 up to a narrower edge at y 6.
  C->Polygon({Point(6, 16), Point(14, 6), Point(34, 6), Point(42, 16)});
  C->Brush()->SetColor(clNavy);
  C->Rectangle(18, 24, 30, 30);
  C->Brush()->SetColor(clWhite);
  C->FillRect(Rect(20, 26, 28, 28));
  List->AddMasked(&B, clFuchsia);
}

// Creates an item owned by the menu and hangs it under Parent; without Click the item has no
// handler, as the "-" items have.
TMenuItem* NewItem(TMenu* Owner, TMenuItem* Parent, const char* Caption, TNotifyEvent Click = nullptr) {
  auto* I = new TMenuItem(Owner);
  I->SetCaption(Caption);
  if (Click) I->OnClick = std::move(Click);
  Parent->Add(I);
  return I;
}

}  // namespace

// The program path with its extension replaced, e.g. a program at C:\Arkiva\Backup.exe gives
// C:\Arkiva\Backup.Xml.
std::string TBackupForm::GetXmlFileName() { return ChangeFileExt(ParamStr(0), ".Xml"); }
std::string TBackupForm::GetIniFileName() { return ChangeFileExt(ParamStr(0), ".Ini"); }

TBackupForm::TBackupForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Backup");
  // Only the size matters here; poScreenCenter places the window when it is shown.
  SetBounds(Left(), Top(), 425, 344);
  SetPosition(poScreenCenter);
  ImageList1 = new TImageList(this);
  DrawSetIcon(ImageList1);
  SetBackupDlg = new TVxSetBackupDlg(this);
  SetBackupDlg->SetOptions(TBackupOptions{bdShowTiming, bdShowService, bdShowFiles});
  // Another program's sets brought in: the list shows them, with the same
  // sets selected, once the action that met them is over (a rename is still
  // editing its item).
  SetBackupDlg->OnFileChanged = [this](TObject*) {
    // Queued with this form as owner so the destructor can take it back. The selection is kept by
    // caption, since FillSetList deletes and re-creates every item.
    TThread::Queue(this, [this] {
      std::vector<std::string> Selected;
      for (int I = 0; I < ListView->Items()->Count(); ++I)
        if (ListView->Items()->Item(I)->Selected()) Selected.push_back(ListView->Items()->Item(I)->Caption());
      FillSetList();
      for (int I = 0; I < ListView->Items()->Count(); ++I) {
        TListItem* Item = ListView->Items()->Item(I);
        // A selected set that was removed finds no item and is dropped; one that was renamed loses
        // its selection.
        Item->SetSelected(std::find(Selected.begin(), Selected.end(), Item->Caption()) != Selected.end());
      }
      UpdateMenus();
    });
  };

  using M = TBackupForm;
  // Binds a member handler to this form as a notify event, shortening the menu wiring below.
  auto Do = [this](void (M::*Handler)(TObject*)) { return TNotifyEvent::Method(this, Handler); };
  MainMenu1 = new TMainMenu(this);
  TMenuItem* File = NewItem(MainMenu1, MainMenu1->Items(), "File");
  NewItem(MainMenu1, File, "Új létrehozás", Do(&M::AddMenuClick));
  MainDelete = NewItem(MainMenu1, File, "Kijelölt(ek) törlése", Do(&M::DelMenuClick));
  MainRename = NewItem(MainMenu1, File, "Átnevezés", Do(&M::RenMenuClick));
  MainProp = NewItem(MainMenu1, File, "Tulajdonságok", Do(&M::PropMenuClick));
  NewItem(MainMenu1, File, "-");
  MainRun = NewItem(MainMenu1, File, "Mentés indítás", Do(&M::RunMenuClick));
  NewItem(MainMenu1, File, "-");
  NewItem(MainMenu1, File, "Kilépés", Do(&M::MainKilepesClick));
  NewItem(MainMenu1, MainMenu1->Items(), "Névjegy", Do(&M::Nvjegy1Click));
  SetMenu(MainMenu1);

  PopupMenu1 = new TPopupMenu(this);
  TMenuItem* Root = PopupMenu1->Items();
  NewItem(PopupMenu1, Root, "Új létrehozás", Do(&M::AddMenuClick));
  PopRename = NewItem(PopupMenu1, Root, "Átnevezés", Do(&M::RenMenuClick));
  NewItem(PopupMenu1, Root, "-");
  PopCopy = NewItem(PopupMenu1, Root, "Másolás", Do(&M::CopyMenuClick));
  PopPaste = NewItem(PopupMenu1, Root, "Beillesztés", Do(&M::PasteMenuClick));
  PopDelete = NewItem(PopupMenu1, Root, "Törlés", Do(&M::DelMenuClick));
  PopSelectAll = NewItem(PopupMenu1, Root, "Összes kijelölés", Do(&M::SelectAllMenuClick));
  NewItem(PopupMenu1, Root, "-");
  PopRun = NewItem(PopupMenu1, Root, "Mentés elindítás", Do(&M::RunMenuClick));
  NewItem(PopupMenu1, Root, "-");
  PopProp = NewItem(PopupMenu1, Root, "Tulajdonságok", Do(&M::PropMenuClick));
  // The pop-up switches its own items each time it opens, since UpdateMenus covers only the main
  // menu's items.
  PopupMenu1->OnPopup = Do(&M::PopupMenu1Popup);

  ListView = new TListView(this);
  ListView->SetParent(this);
  ListView->SetAlign(alClient);
  ListView->SetViewStyle(vsIcon);
  ListView->SetLargeImages(ImageList1);
  ListView->SetMultiSelect(true);
  ListView->SetHideSelection(false);
  // Sorted by caption; FillSetList also sorts after each rebuild.
  ListView->SetSortType(stText);
  ListView->SetPopupMenu(PopupMenu1);
  // Every selection change switches the main menu's items again.
  ListView->OnChange = [this](TObject*, TListItem*, TItemChange) { UpdateMenus(); };
  ListView->OnDblClick = Do(&M::ListViewDblClick);
  // A rename typed in place is committed to the sets here, when the edit ends, not in
  // RenMenuClick.
  ListView->OnEdited = TLVEditedEvent::Method(this, &TBackupForm::ListViewEdited);

  // The sets file is read only through these events, after construction has finished.
  OnCreate = Do(&M::FormCreate);
  OnShow = Do(&M::FormShow);
}

// Drops the OnFileChanged updates still queued for this form, which would otherwise run on a freed
// window.
TBackupForm::~TBackupForm() { TThread::RemoveQueuedEvents(this); }

void TBackupForm::FormCreate(TObject*) {
  // An existing XML file wins; the INI list is converted only while no XML exists, so later starts
  // read the XML.
  std::string Xml = GetXmlFileName(), Ini = GetIniFileName();
  if (!FileExists(Xml)) {
    if (FileExists(Ini)) {
      ConvertIniSettings(Ini, Xml);
    } else {
      // A fresh installation starts with an empty list that can be filled.
      TSetsFile::CreateEmpty(Xml);
    }
  }
  // The dialog gets the file only if one of the steps above produced it; otherwise the list stays
  // empty.
  if (FileExists(Xml)) SetBackupDlg->SetFileName(Xml);
  FillSetList();
  // The /Group value names the set. A name the list lacks raises in SelectSetByName, and the
  // return below then also skips /start.
  if (HasCmdLineOption("/Group")) {
    try {
      SelectSetByName(GetCmdLineValue("/Group"));
    } catch (const Exception&) {
      // Shown by the application's handler; the window opens with nothing selected.
      Application()->HandleException(this);
      return;
    }
    // "/start" runs the chosen set once the window is up, without a click.
    if (FirstSelected() && HasCmdLineOption("/start"))
      TThread::Queue([this] { RunSelectedSets(true); });
  }
}

void TBackupForm::FormShow(TObject*) {
  // The version is appended only when the caption does not already hold it, so showing the window
  // again does not repeat it.
  std::string Version = GetFileVersionText(ParamStr(0));
  if (Caption().find(Version) == std::string::npos) SetCaption(Caption() + "  " + Version);
  UpdateMenus();
}

int TBackupForm::SelectedCount() const { return ListView->SelCount(); }

TListItem* TBackupForm::FirstSelected() const { return ListView->Selected(); }

// Rebuilds every item from the dialog's set names. BeginUpdate and EndUpdate keep the view from
// repainting per item, and AlphaSort orders by caption. The selection is lost, so callers that
// need it restore it themselves.
void TBackupForm::FillSetList() {
  TStringList Names;
  SetBackupDlg->GetSetNames(&Names);
  ListView->Items()->BeginUpdate();
  ListView->Items()->Clear();
  for (int I = 0; I < Names.Count(); ++I) {
    TListItem* Item = ListView->Items()->Add();
    Item->SetCaption(Names.Strings(I));
    Item->SetImageIndex(0);
  }
  ListView->Items()->EndUpdate();
  ListView->AlphaSort();
}

// Properties and rename need exactly one set, deletion and running at least one. For example, with
// 3 selected only delete and run are enabled.
void TBackupForm::UpdateMenus() {
  int N = SelectedCount();
  MainProp->SetEnabled(N == 1);
  MainRename->SetEnabled(N == 1);
  MainDelete->SetEnabled(N >= 1);
  MainRun->SetEnabled(N >= 1);
}

// Clears the selection first, so at most the first match ends up selected and focused. For
// example, /Group "mentés" selects a set captioned "Mentés".
void TBackupForm::SelectSetByName(const std::string& Name) {
  ListView->ClearSelection();
  for (int I = 0; I < ListView->Items()->Count(); ++I) {
    TListItem* Item = ListView->Items()->Item(I);
    if (AnsiSameText(Item->Caption(), Name)) {
      Item->SetSelected(true);
      ListView->SetItemFocused(Item);
      return;
    }
  }
  // Reached only when no caption matches; the selection stays cleared.
  throw Exception("Nincs " + Name + " nevű mentés");
}

void TBackupForm::AddMenuClick(TObject*) {
  // The new name must be free among the sets other programs added too.
  SetBackupDlg->Refresh();
  // UniqueSetName derives a name from "Mentés" that no set uses. The new set is added to the
  // dialog's sets, and the list is rebuilt to show it.
  SetBackupDlg->AddSet(SetBackupDlg->UniqueSetName("Mentés"));
  FillSetList();
  UpdateMenus();
}

void TBackupForm::DelMenuClick(TObject*) {
  std::vector<std::string> Names;
  // Names, not items, are kept: the items are rebuilt after the deletions.
  for (int I = ListView->Items()->Count() - 1; I >= 0; --I)
    if (ListView->Items()->Item(I)->Selected()) Names.push_back(ListView->Items()->Item(I)->Caption());
  if (Names.empty()) return;
  // A single set is named in the question; several are only counted, e.g. "3 mentést" for three
  // selected.
  std::string Question = Names.size() == 1 ? "Törli a(z) " + Names[0] + " mentést?"
                                           : "Törli a kijelölt " + std::to_string(Names.size()) + " mentést?";
  // Any answer but Yes leaves every set untouched.
  if (MessageDlg(Question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes) return;
  for (const std::string& Name : Names) SetBackupDlg->DeleteSet(Name);
  FillSetList();
  UpdateMenus();
}

void TBackupForm::RenMenuClick(TObject*) {
  // Only starts the in-place edit of the first selected item; the rename itself happens in
  // ListViewEdited when the edit ends.
  if (TListItem* Item = FirstSelected()) Item->EditCaption();
  UpdateMenus();
}

void TBackupForm::ListViewEdited(TObject*, TListItem* Item, std::string& S) {
  try {
    // RenameSet is given the old caption, which the item still holds while the edited text is
    // being committed.
    SetBackupDlg->RenameSet(Item->Caption(), S);
  } catch (const Exception&) {
    S = Item->Caption();  // the caption stays
    // Rethrown so the application's handler shows why the rename was refused.
    throw;
  }
}

void TBackupForm::PropMenuClick(TObject*) {
  TListItem* Item = FirstSelected();
  if (!Item) return;
  // Points the dialog at the chosen set before it opens.
  SetBackupDlg->SetSelect(Item->Caption());
  SetBackupDlg->Execute();
  UpdateMenus();
}

void TBackupForm::ListViewDblClick(TObject*) {
  // A double click that leaves nothing selected runs nothing.
  if (FirstSelected()) RunSelectedSets();
}

void TBackupForm::RunMenuClick(TObject*) {
  RunSelectedSets();
  UpdateMenus();
}

void TBackupForm::PopupMenu1Popup(TObject*) {
  int N = SelectedCount();
  PopProp->SetEnabled(N == 1);
  PopRename->SetEnabled(N == 1);
  PopDelete->SetEnabled(N >= 1);
  PopRun->SetEnabled(N >= 1);
  PopCopy->SetEnabled(N >= 1);
  // Paste needs an empty selection and text on the clipboard; Select all is never switched off.
  PopPaste->SetEnabled(N == 0 && Clipboard()->HasFormat(CF_TEXT));
}

void TBackupForm::SelectAllMenuClick(TObject*) { ListView->SelectAll(); }

void TBackupForm::CopyMenuClick(TObject*) {
  TStringList Names;
  // Collected from the last item to the first; that is the order handed to CopySetsToClipboard.
  for (int I = ListView->Items()->Count() - 1; I >= 0; --I)
    if (ListView->Items()->Item(I)->Selected()) Names.Add(ListView->Items()->Item(I)->Caption());
  SetBackupDlg->CopySetsToClipboard(&Names);
}

void TBackupForm::PasteMenuClick(TObject*) {
  // The pasted sets appear only after the list is rebuilt.
  SetBackupDlg->PasteSetsFromClipboard();
  FillSetList();
  UpdateMenus();
}

void TBackupForm::MainKilepesClick(TObject*) { Close(); }

void TBackupForm::Nvjegy1Click(TObject*) {
  // The unique_ptr frees the about box once ShowModal returns.
  std::unique_ptr<TNEvjegyForm> About(NewForm<TNEvjegyForm>(this));
  About->ShowModal();
}

void TBackupForm::RunSelectedSets(bool AutoStart) {
  std::vector<std::string> Names;
  // Gathered from the last item to the first, so the run window's rows come in that order.
  for (int I = ListView->Items()->Count() - 1; I >= 0; --I)
    if (ListView->Items()->Item(I)->Selected()) Names.push_back(ListView->Items()->Item(I)->Caption());
  // A set that another program removed from the file does not run: the
  // list shows the file's sets again, and the message says why.
  SetBackupDlg->Refresh();
  // Every name is checked before the run window opens, so a single missing set stops the whole
  // run.
  for (const std::string& Name : Names)
    if (SetBackupDlg->IndexOfSet(Name) < 0) {
      FillSetList();
      UpdateMenus();
      // Raised after the rebuild, so the message appears over a list that no longer shows that
      // set.
      throw Exception(SetNotInFileMessage(Name));
    }
  std::unique_ptr<TBackupRun> Run(NewForm<TBackupRun>(this));
  // The run window reads the sets file itself rather than using the dialog's sets.
  Run->LoadSets(GetXmlFileName());
  // AddRow raises for a set that its own loaded file lacks; the unique_ptr then frees the window
  // without showing it.
  for (const std::string& Name : Names) Run->AddRow(Name);
  Run->AutoStart = AutoStart;
  if (OnRunWindow) OnRunWindow(Run.get());
  // Returns only after the run window closes, whether the run finished, was aborted or never
  // started.
  Run->ShowModal();
  // Mégsem and a confirmed abort both clear the shutdown checkbox, so neither leads to a shutdown
  // here.
  if (Run->ShutDownRequested()) Run->ShutDownAfterRun();
}

// --- The about box ---------------------------------------------------------------------------

VX_CLASS_IMPL(TNEvjegyForm) {}

TNEvjegyForm::TNEvjegyForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Névjegy");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetBounds(Left(), Top(), 345, 218);
  SetPosition(poOwnerFormCenter);
  Picture = new TVxJpegImage(this);
  Picture->SetParent(this);
  Picture->SetBounds(0, 0, 161, 161);
  // The picture is the form's own (no file): an archive box on a light ground.
  TBitmap* B = Picture->Picture()->Bitmap();
  B->SetSize(161, 161);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(RGB(230, 236, 245));
  C->FillRect(Rect(0, 0, 161, 161));
  C->Pen()->SetColor(clNavy);
  C->Brush()->SetColor(RGB(200, 160, 90));
  C->Rectangle(30, 60, 130, 140);
  C->Brush()->SetColor(RGB(230, 190, 120));
  C->Polygon({Point(30, 60), Point(50, 25), Point(110, 25), Point(130, 60)});
  C->Brush()->SetColor(clNavy);
  C->Rectangle(65, 80, 95, 98);
  // Each label sits in the column to the right of the 161-pixel picture, at x 172 and 160 pixels
  // wide; only top, size and boldness vary.
  auto Label = [this](const std::string& Text, int Top, int Size, bool Bold) {
    auto* L = new TLabel(this);
    L->SetParent(this);
    L->SetBounds(172, Top, 160, 20);
    L->SetCaption(Text);
    L->Font()->SetSize(Size);
    if (Bold) L->Font()->SetStyle(TFontStyles{fsBold});
    return L;
  };
  Label("Backup", 12, 20, true);
  VersionLabel = Label("Verzió : " + GetFileVersionText(ParamStr(0)), 56, 8, false);
  Label("Vornel Kft.", 96, 8, true);
  Label("Irodai programok DOS-os", 116, 8, false);
  Label("nyilvántartásokhoz", 132, 8, false);
  Label("info@vornel.example", 156, 8, false);
  // Closing only hides the box; the owner's unique_ptr frees it.
  OnClose = [](TObject*, TCloseAction& Action) { Action = caHide; };
}

namespace {

// Shows the hourglass on the main thread while a service routine waits.
void ShowServiceWait(bool Busy) {
  // Kept across calls: the cursor shown when the wait began is the one restored when it ends.
  static TCursor Before = crDefault;
  if (Busy) {
    Before = Screen()->Cursor();
    Screen()->SetCursor(crHourGlass);
  } else {
    Screen()->SetCursor(Before);
  }
}

}  // namespace

void InstallArkivaUi() {
  // Hands the hourglass routine to the service code as its wait hook.
  SetServiceWaitCursor(&ShowServiceWait);
  Application()->OnException = [](TObject*, const Exception& E) {
    std::string Text = E.Message();
    // Adds a full stop when the last byte is above '.'. For example, "Nincs X nevű mentés" gains
    // one, while a text ending in '.' or '!' is left as it is; UTF-8 bytes count as above because
    // of the unsigned cast.
    if (!Text.empty() && static_cast<unsigned char>(Text.back()) > '.') Text += '.';
    MessageDlg(Text, mtError, TMsgDlgButtons{mbOK}, 0);
  };
}

void RegisterBackupMainClasses() {
  // Registers both forms so they can be created by class.
  RegisterClasses({TBackupForm::StaticClass(), TNEvjegyForm::StaticClass()});
}

}  // namespace vx
