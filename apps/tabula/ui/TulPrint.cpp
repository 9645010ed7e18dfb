/*
 * Builds the print dialog in code and prints pages of the form file through TVxPrintCtrls. The
 * left list, CheckList2, holds FItemData's items by Comment once mode 2 is set; the right list,
 * CheckList, holds the form's pages and is refilled at each show, with counts for dynamic pages.
 * BitBtn3 prints the checked pages of each checked item, moving FItemData so the main window shows
 * that item. BitBtn9 prints the checked pages once with OnBlankValues switched on around it. Both
 * take colours, pages per sheet, margins and title from SetupPrinter, and the items' print
 * callbacks move the progress bar before and after each page.
 */
#include "tabula/ui/TulPrint.h"

#include "controls/VxCheckLst.h"
#include "controls/VxDorodadudud.h"
#include "controls/VxPrintCtrls.h"
#include "controls/VxStdCtrls.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/Strings.h"
#include "tabula/TabulaSetup.h"
#include "tabula/ui/DialogParts.h"
#include "ui/Buttons.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Printers.h"
#include "ui/Spin.h"
#include "ui/StdCtrls.h"

namespace vx {

VX_CLASS_IMPL(TTulPrintForm) {
  P.Method("FormShow", &TTulPrintForm::FormShow);
  P.Method("BitBtn3Click", &TTulPrintForm::BitBtn3Click);
  P.Method("BitBtn9Click", &TTulPrintForm::BitBtn9Click);
  P.Method("PrinterSetupClickClick", &TTulPrintForm::PrinterSetupClickClick);
}

void RegisterTulPrintClasses() { RegisterClasses({TTulPrintForm::StaticClass()}); }

namespace {

TBitBtn* NewBitBtn(TWinControl* Parent, TComponent* Owner, const char* Caption, int X, int Y, int W) {
  auto* B = new TBitBtn(Owner);
  B->SetParent(Parent);
  B->SetCaption(Caption);
  B->SetBounds(X, Y, W, 25);
  return B;
}

// A group of a check list with its "Mind", "Egy sem" and "Csere" buttons.
TVxChecklistBox* NewCheckGroup(TGroupBox* Group, TComponent* Owner, int Width, int Height, TBitBtn*& All,
                               TBitBtn*& None, TBitBtn*& Invert) {
  auto* List = new TVxChecklistBox(Owner);
  List->SetParent(Group);
  // Worked for GroupBox2, 217 by 231: the list is 201 by 172, and the buttons sit at Y 198, each
  // (217 - 24) / 3 = 64 wide with 4-pixel gaps.
  List->SetBounds(8, 18, Width - 16, Height - 18 - 41);
  const int Y = Height - 33, W = (Width - 16 - 8) / 3;
  All = NewBitBtn(Group, Owner, "Mind", 8, Y, W);
  None = NewBitBtn(Group, Owner, "Egy sem", 8 + W + 4, Y, W);
  None->SetCancel(true);
  Invert = NewBitBtn(Group, Owner, "Csere", 8 + 2 * (W + 4), Y, W);
  // The lambdas capture the list pointer, so each button acts on its own group's list.
  All->OnClick = [List](TObject*) { List->CheckAll(); };
  None->OnClick = [List](TObject*) { List->UnCheckAll(); };
  Invert->OnClick = [List](TObject*) { List->ChangeCheckAll(); };
  return List;
}

// Between the top and bottom panels the groups get 359 - 32 - 96 = 231 pixels.
constexpr int FormWidth = 434, FormHeight = 359, TopHeight = 32, BottomHeight = 96;

}  // namespace

TTulPrintForm::TTulPrintForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Nyomtatás");
  SetBorderStyle(bsDialog);
  SetClientWidth(FormWidth);
  SetClientHeight(FormHeight);
  SetPosition(poMainFormCenter);

  auto* Top = new TPanel(this);
  Top->SetParent(this);
  Top->SetBevelOuter(bvNone);
  Top->SetAlign(alTop);
  Top->SetHeight(TopHeight);
  Label1 = NewDialogLabel(Top, this, "Nyomtatvány :", 8, 9);
  Label2 = NewDialogLabel(Top, this, "", 88, 8);
  Label2->Font()->SetHeight(-13);
  Label2->Font()->SetStyle(TFontStyles{fsBold});

  auto* Bottom = new TPanel(this);
  Bottom->SetParent(this);
  Bottom->SetBevelOuter(bvNone);
  Bottom->SetAlign(alBottom);
  Bottom->SetHeight(BottomHeight);
  SpeedButton1 = new TSpeedButton(this);
  SpeedButton1->SetParent(Bottom);
  SpeedButton1->SetCaption("...");
  SpeedButton1->SetBounds(8, 6, 25, 25);
  SpeedButton1->SetHint("Nyomtató beállítás");
  SpeedButton1->SetShowHint(true);
  SpeedButton1->OnClick = TNotifyEvent::Method(this, &TTulPrintForm::PrinterSetupClickClick);
  NewDialogLabel(Bottom, this, "Példány:", 44, 11);
  SpinEdit1 = new TSpinEdit(this);
  SpinEdit1->SetParent(Bottom);
  SpinEdit1->SetMinValue(1);
  SpinEdit1->SetMaxValue(5);
  SpinEdit1->SetValue(1);
  SpinEdit1->SetBounds(96, 8, 45, 21);
  Lapdobas = new TVxCheckBox(this);
  Lapdobas->SetParent(Bottom);
  Lapdobas->SetCaption("Egy csomagban nyomtat");
  Lapdobas->SetBounds(160, 10, 180, 17);
  Progress = new TProgressBar(this);
  Progress->SetParent(Bottom);
  Progress->SetBounds(8, 38, FormWidth - 16, 16);
  BitBtn9 = NewBitBtn(Bottom, this, "Üres nyomtatás", 8, 62, 110);
  BitBtn9->OnClick = TNotifyEvent::Method(this, &TTulPrintForm::BitBtn9Click);
  // Worked: Nyomtatás starts at 434 - 8 - 170 - 6 = 250 and ends at 335; Mégsem starts at 434 - 8
  // - 85 = 341, which leaves a 6-pixel gap.
  BitBtn3 = NewBitBtn(Bottom, this, "Nyomtatás", FormWidth - 8 - 2 * 85 - 6, 62, 85);
  BitBtn3->SetDefault(true);
  BitBtn3->OnClick = TNotifyEvent::Method(this, &TTulPrintForm::BitBtn3Click);
  BitBtn4 = NewBitBtn(Bottom, this, "Mégsem", FormWidth - 8 - 85, 62, 85);
  // Mégsem has no handler; its modal result closes the dialog.
  BitBtn4->SetModalResult(mrCancel);

  const int GroupHeight = FormHeight - TopHeight - BottomHeight;
  GroupBox2 = new TGroupBox(this);
  GroupBox2->SetParent(this);
  GroupBox2->SetCaption(" Nyomtatványok ");
  GroupBox2->SetAlign(alLeft);
  GroupBox2->SetWidth(217);
  // Both widths are passed in as numbers: 217 for the left group and 434 - 217 = 217 for the
  // client-aligned right one.
  CheckList2 = NewCheckGroup(GroupBox2, this, 217, GroupHeight, BitBtn5, BitBtn6, BitBtn7);
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetParent(this);
  GroupBox1->SetCaption(" Lapok ");
  GroupBox1->SetAlign(alClient);
  CheckList = NewCheckGroup(GroupBox1, this, FormWidth - 217, GroupHeight, BitBtn1, BitBtn2, BitBtn8);

  OnShow = TNotifyEvent::Method(this, &TTulPrintForm::FormShow);
}

TTulPrintForm::~TTulPrintForm() = default;

void TTulPrintForm::SetTitle(const std::string& Text) {
  FTitle = Text;
  Label2->SetCaption(Text);
}

void TTulPrintForm::SetMode(int Mode) {
  FMode = Mode;
  // Only mode 2 fills the item list; otherwise CheckList2 stays as it was, and if it is empty
  // PrintForms skips every row.
  if (FMode == 2) ListItems();
}

void TTulPrintForm::ListItems() {
  CheckList2->Items()->Clear();
  // With no data, or data that is not active, the list stays empty.
  if (!FItemData || !FItemData->Active()) return;
  TDataSet& D = *FItemData;
  // The current item's comment is remembered so it can be checked after listing; IndexOf finds the
  // first match, so with two equal comments only the first is checked.
  const std::string Current = D.FieldByName("Comment")->AsString();
  const TBookmark Mark = D.GetBookmark();
  D.DisableControls();
  {
    // Whether listing ends or throws, the data returns to its bookmark and its controls are
    // enabled again; disabling them keeps the main window from following each move.
    TFinally Back([&] {
      D.GotoBookmark(Mark);
      D.EnableControls();
    });
    for (D.First(); !D.Eof(); D.Next()) CheckList2->Items()->Add(D.FieldByName("Comment")->AsString());
  }
  const int Index = CheckList2->Items()->IndexOf(Current);
  if (Index >= 0) CheckList2->SetChecked(Index, true);
}

void TTulPrintForm::FormShow(TObject*) {
  TStringList Pages;
  ListFormPages(&Pages, nullptr);
  FPages.clear();
  CheckList->Items()->Clear();
  for (int I = 0; I < Pages.Count(); ++I) {
    FPages.push_back(Pages.Objects(I));
    std::string Text = Pages.Strings(I);
    if (TNyPage* Page = FindFormPage(Pages.Objects(I)))
      if (TNyTabSheet* Sheet = GetPageSheet(Page)) {
        // The sheet's values are loaded before its dynamic page count is read; for example, three
        // dynamic pages show as the text followed by "  [3]".
        Sheet->LoadValues();
        if (Sheet->DynamicPage()) Text += "  [" + std::to_string(Sheet->DynPageCount()) + "]";
      }
    CheckList->Items()->Add(Text);
  }
  // Every page is checked again at each show.
  CheckList->CheckAll();
}

void TTulPrintForm::BitBtn3Click(TObject*) {
  PrintForms();
  Close();
}

void TTulPrintForm::SetCopies() {
  // The copies go to the printer before its job; a printer that refuses
  // them prints its own number (the job then says what else is wrong).
  try {
    Printer()->SetCopies(SpinEdit1->Value());
  } catch (const EPrinter&) {
  }
}

void TTulPrintForm::PrintForms() {
  TVxPrintCtrls Ctrls(nullptr);
  SetupPrinter(Ctrls);
  const bool OneJob = Lapdobas->Checked();
  TDataSet& D = *FItemData;
  if (OneJob) {
    SetCopies();
    // In one job the copies and the job's start happen once, before the loop; otherwise they
    // happen for each item.
    Ctrls.BeginPrint();
  }
  D.DisableControls();
  const TBookmark Mark = D.GetBookmark();
  TFinally Finish([&] {
    // A job that an error left open is closed; the first error goes on.
    if (Printer()->Printing()) try {
        Ctrls.EndPrint();
      } catch (const Exception&) {
      }
    D.EnableControls();
    // Controls are enabled before the move back, so the main window follows the return to the item
    // shown before printing.
    D.GotoBookmark(Mark);
  });
  bool First = true;
  int I = 0;
  for (D.First(); !D.Eof(); D.Next(), ++I) {
    if (I >= CheckList2->Items()->Count() || !CheckList2->Checked(I)) continue;
    if (!OneJob) {
      SetCopies();
      Ctrls.BeginPrint();
    } else if (!First) {
      // Within one job, each item after the first starts on a new page.
      Ctrls.NewPage();
    }
    First = false;
    // The main window shows the item (its AfterScroll ran at the move),
    // all its sheets loaded while the dialog is up.
    D.EnableControls();
    AddPageItems(Ctrls);
    D.DisableControls();
    Ctrls.PrintItems();
    // The added pages are cleared so the next item does not print them again.
    Ctrls.Items()->Clear();
    if (!OneJob) Ctrls.EndPrint();
  }
  // The single job is ended even when no item was checked, which closes a job with nothing in it.
  if (OneJob) Ctrls.EndPrint();
}

void TTulPrintForm::PrintPages() {
  TVxPrintCtrls Ctrls(nullptr);
  SetupPrinter(Ctrls);
  AddPageItems(Ctrls);
  // Print runs the whole job itself, unlike the Begin, NewPage and End steps of PrintForms.
  Ctrls.Print();
}

void TTulPrintForm::BitBtn9Click(TObject*) {
  if (OnBlankValues) OnBlankValues(true);
  {
    // The blank mode is switched off again even when printing throws.
    TFinally Values([&] {
      if (OnBlankValues) OnBlankValues(false);
    });
    PrintPages();
  }
  Close();
}

void TTulPrintForm::SetupPrinter(TVxPrintCtrls& P) {
  TTabulaSettings S;
  S.Read();
  // Worked: with block colour off, the background is black and white, and so is the foreground if
  // black-and-white is set; with block colour on and black-and-white set, both are gray; with
  // block colour on and black-and-white off, nothing is changed.
  if (!S.BlockColorPrint) {
    P.SetBackGroundColor(csBlackWhite);
    if (S.BlackWhitePrint) P.SetFrontColor(csBlackWhite);
  } else if (S.BlackWhitePrint) {
    P.SetFrontColor(csGray);
    P.SetBackGroundColor(csGray);
  }
  P.SetCtrlPerPage(S.PagePer);
  // An unset margin leaves Ctrls' own value.
  if (S.LeftMargo) P.SetLeftMargo(*S.LeftMargo);
  if (S.RightMargo) P.SetRightMargo(*S.RightMargo);
  if (S.TopMargo) P.SetTopMargo(*S.TopMargo);
  if (S.BottomMargo) P.SetBottomMargo(*S.BottomMargo);
  P.SetTitle(FTitle);
}

void TTulPrintForm::AddPageItems(TVxPrintCtrls& P) {
  // Outside a job the copies are set here; inside one, PrintForms has already set them before
  // BeginPrint.
  if (!Printer()->Printing()) SetCopies();
  int Checked = 0;
  for (int I = 0; I < CheckList->Items()->Count(); ++I)
    if (CheckList->Checked(I)) ++Checked;
  Progress->SetPosition(0);
  // The range counts two steps for each checked page, one before and one after printing.
  Progress->SetMax(2 * Checked);
  // The loop stops at the shorter of CheckList and FPages.
  for (int I = 0; I < CheckList->Items()->Count() && I < static_cast<int>(FPages.size()); ++I) {
    if (!CheckList->Checked(I)) continue;
    TNyPage* Page = FindFormPage(FPages[I]);
    TNyTabSheet* Sheet = Page ? GetPageSheet(Page) : nullptr;
    if (!Sheet) continue;
    // Worked: a dynamic sheet with 3 pages adds three items tagged 1, 2 and 3; a static sheet adds
    // one item tagged 0.
    const int Copies = Sheet->DynamicPage() ? Sheet->DynPageCount() : 1;
    for (int N = 1; N <= Copies; ++N) {
      TPCtrlItem* Item = P.Add();
      Item->SetControl(Page);
      Item->SetTag(Sheet->DynamicPage() ? N : 0);
      Item->SetOrientation(Page->Orientation() == nyLandscape ? poLandscape : poPortrait);
      Item->SetPrintScale(poProportional);
      Item->SetAlignment(taCenter);
      Item->SetLayout(plTop);
      Item->OnBeforePrint = TNotifyEvent::Method(this, &TTulPrintForm::ItemBeforePrint);
      Item->OnAfterPrint = TNotifyEvent::Method(this, &TTulPrintForm::ItemAfterPrint);
    }
  }
}

void TTulPrintForm::ItemBeforePrint(TObject* Sender) {
  auto* Item = static_cast<TPCtrlItem*>(Sender);
  if (Item->Tag() > 0)
    if (TNyTabSheet* Sheet = GetPageSheet(Item->Control())) Sheet->SetActiveDynPage(Item->Tag());
  Progress->SetPosition(Progress->Position() + 1);
}

void TTulPrintForm::ItemAfterPrint(TObject*) { Progress->SetPosition(Progress->Position() + 1); }

void TTulPrintForm::PrinterSetupClickClick(TObject*) {
  TPrinterSetupDialog Dialog(nullptr);
  Dialog.Execute();
  // The copies chosen in the printer setup are read back into the spin.
  SpinEdit1->SetValue(Printer()->Copies());
}

}  // namespace vx
