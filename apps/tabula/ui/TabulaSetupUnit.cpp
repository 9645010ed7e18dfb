/*
 * Builds the settings dialog in code and moves values between its controls and a TTabulaSettings
 * record. The constructor lays out the path edits in the left column, the print switches and the
 * pages-per-sheet spin in the right column, and the margin spins in a group box, then hooks
 * OnCreate, OnClose and the OK button. FormCreate copies the stored settings and the two
 * identifier flags into the controls. BitBtn1Click fills a new record from every control and
 * writes it. FormClose frees the dialog and hands the identifier check boxes to the process flags,
 * however the dialog was closed.
 */
#include "tabula/ui/TabulaSetupUnit.h"

#include "controls/VxDorodadudud.h"
#include "controls/VxStdCtrls.h"
#include "controls/VxToolEdit.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "tabula/TabulaSetup.h"
#include "ui/Buttons.h"
#include "ui/Spin.h"
#include "ui/StdCtrls.h"

namespace vx {

// Publishes FormCreate and BitBtn1Click under their names; FormClose is not published and is
// reached only through the OnClose set in the constructor.
VX_CLASS_IMPL(TTabulaSetup) {
  P.Method("FormCreate", &TTabulaSetup::FormCreate);
  P.Method("BitBtn1Click", &TTabulaSetup::BitBtn1Click);
}

void RegisterTabulaSetupClasses() { RegisterClasses({TTabulaSetup::StaticClass()}); }

namespace {

void NewLabel(TWinControl* Parent, const char* Caption, int X, int Y) {
  // The label is owned by the parent's owner when the parent has one (the form for labels in
  // GroupBox1), else by the parent itself.
  auto* L = new TVxLabel(Parent->Owner() ? Parent->Owner() : Parent);
  L->SetParent(Parent);
  L->SetCaption(Caption);
  // Keeps the label's own width and height and only moves it to (X, Y).
  L->SetBounds(X, Y, L->Width(), L->Height());
}

template <class TEditClass>
TEditClass* NewPathEdit(TForm* Form, const char* Caption, int Y) {
  NewLabel(Form, Caption, 8, Y);
  auto* E = new TEditClass(Form);
  E->SetParent(Form);
  // The edit sits 16 pixels under its label and is 21 high; callers step Y by 38 (8, 46, 84, 122),
  // so 16 + 21 = 37 leaves one pixel before the next label.
  E->SetBounds(8, Y + 16, 250, 21);
  return E;
}

TCheckBox* NewCheckBox(TForm* Form, const char* Caption, int Y) {
  auto* C = new TCheckBox(Form);
  C->SetParent(Form);
  C->SetAlignment(taLeftJustify);
  C->SetCaption(Caption);
  // Every check box shares the right column at X 280, 225 wide, ending at 505 inside the 522-wide
  // form.
  C->SetBounds(280, Y, 225, 17);
  return C;
}

TSpinEdit* NewSpinEdit(TWinControl* Parent, TComponent* Owner, int Min, int Max, int X, int Y) {
  auto* S = new TSpinEdit(Owner);
  S->SetParent(Parent);
  S->SetMinValue(Min);
  S->SetMaxValue(Max);
  S->SetBounds(X, Y, 50, 21);
  return S;
}

}  // namespace

TTabulaSetup::TTabulaSetup(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Tabula paraméterek");
  SetBorderStyle(bsDialog);
  SetBounds(Left(), Top(), 522, 277);
  SetPosition(poMainFormCenter);

  XmlEdit = NewPathEdit<TVxFolderEdit>(this, "XML file készítés útvonala", 8);
  ImpEdit = NewPathEdit<TVxFolderEdit>(this, "Importálható állományok útvonala", 46);
  AbevEdit = NewPathEdit<TVxFilenameEdit>(this, "Abev program", 84);
  AbevEdit->SetFilter("Abev program|Abev*.exe|Exe állomány|*.exe|Minden állomány|*.*");
  JavaEdit = NewPathEdit<TVxFilenameEdit>(this, "AbevJava program", 122);
  JavaEdit->SetFilter("Abev program|abevjava_start.bat|Exe állomány|*.exe|Bat állomány|*.bat|Minden állomány|*.*");
  for (TVxFilenameEdit* E : {AbevEdit, JavaEdit}) {
    E->SetDefaultExt("*.exe");
    E->SetInitialDir("c:\\program files");
    E->SetDialogOptions(TOpenOptions{ofHideReadOnly, ofFileMustExist});
  }

  CheckBox2 = NewCheckBox(this, "Fekete fehér nyomtatás", 8);
  CheckBox1 = NewCheckBox(this, "Blokkok háttérszín nyomtatás", 28);
  NewLabel(this, "Oldalak száma egy lapon", 280, 52);
  // Pages per sheet is limited to 1 to 4.
  SpinEdit1 = NewSpinEdit(this, this, 1, 4, 455, 48);
  CheckBox3 = NewCheckBox(this, "Azonosítók megjelenítése", 74);
  CheckBox4 = NewCheckBox(this, "Azonosítók nyomtatása", 94);

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetParent(this);
  GroupBox1->SetCaption("Margó szélessége nyomtatáskor");
  GroupBox1->SetBounds(8, 166, 320, 78);
  struct TMarginEdit {
    const char* Caption;
    const char* Hint;
    // A pointer to member names which of the form's spin fields the row fills, so one loop creates
    // all four margins and stores each in its field.
    TSpinEdit* TTabulaSetup::*Edit;
  };
  const TMarginEdit Margins[] = {{"Bal szélső", "Leftmargo", &TTabulaSetup::SpinEdit2},
                                 {"Jobb szélső", "Rightmargo", &TTabulaSetup::SpinEdit3},
                                 {"Lap tetején", "TopMargo", &TTabulaSetup::SpinEdit4},
                                 {"Lap alján", "BottomMargo", &TTabulaSetup::SpinEdit5}};
  // Two a row: left and right, then top and bottom.
  for (int I = 0; I < 4; ++I) {
    const TMarginEdit& M = Margins[I];
    // Worked: I=0 gives (8,20), I=1 gives (164,20), I=2 gives (8,48), I=3 gives (164,48); the spin
    // is 64 right of its label and "mm" 118 right, so the last one starts at 282 inside the
    // 320-wide group.
    const int X = 8 + (I % 2) * 156, Y = 20 + (I / 2) * 28;
    NewLabel(GroupBox1, M.Caption, X, Y + 3);
    // Margins range 0 to 1000; the spins are owned by the form but parented in the group box.
    TSpinEdit* S = NewSpinEdit(GroupBox1, this, 0, 1000, X + 64, Y);
    S->SetHint(M.Hint);
    NewLabel(GroupBox1, "mm", X + 118, Y + 3);
    this->*M.Edit = S;
  }

  BitBtn1 = new TBitBtn(this);
  BitBtn1->SetParent(this);
  BitBtn1->SetKind(bkOK);
  BitBtn1->SetBounds(336, 219, 80, 25);
  BitBtn1->OnClick = TNotifyEvent::Method(this, &TTabulaSetup::BitBtn1Click);
  BitBtn2 = new TBitBtn(this);
  BitBtn2->SetParent(this);
  BitBtn2->SetKind(bkCancel);
  BitBtn2->SetBounds(424, 219, 80, 25);

  // The events are set last, once every field that FormCreate and FormClose write to exists.
  OnCreate = TNotifyEvent::Method(this, &TTabulaSetup::FormCreate);
  OnClose = TCloseEvent::Method(this, &TTabulaSetup::FormClose);
}

void TTabulaSetup::FormCreate(TObject*) {
  TTabulaSettings S;
  S.Read();
  XmlEdit->SetText(S.XmlPath);
  ImpEdit->SetText(S.ImpPath);
  AbevEdit->SetText(S.AbevPath);
  JavaEdit->SetText(S.JavaPath);
  CheckBox2->SetChecked(S.BlackWhitePrint);
  CheckBox1->SetChecked(S.BlockColorPrint);
  SpinEdit1->SetValue(S.PagePer);
  // These two come from the process flags rather than from S, so they show the state of this run.
  CheckBox3->SetChecked(IsShowIdent());
  CheckBox4->SetChecked(IsPrintIdent());
  // An unset margin shows as 0 here; since BitBtn1Click then stores every margin, an OK turns an
  // unset margin into an explicit 0, which SetupPrinter in the print dialog then passes on.
  SpinEdit2->SetValue(S.LeftMargo.value_or(0));
  SpinEdit3->SetValue(S.RightMargo.value_or(0));
  SpinEdit4->SetValue(S.TopMargo.value_or(0));
  SpinEdit5->SetValue(S.BottomMargo.value_or(0));
}

void TTabulaSetup::BitBtn1Click(TObject*) {
  // The record is filled from the controls alone, without a Read first.
  TTabulaSettings S;
  S.XmlPath = XmlEdit->Text();
  S.ImpPath = ImpEdit->Text();
  S.AbevPath = AbevEdit->Text();
  S.JavaPath = JavaEdit->Text();
  S.BlackWhitePrint = CheckBox2->Checked();
  S.BlockColorPrint = CheckBox1->Checked();
  S.PagePer = SpinEdit1->Value();
  S.LeftMargo = SpinEdit2->Value();
  S.RightMargo = SpinEdit3->Value();
  S.TopMargo = SpinEdit4->Value();
  S.BottomMargo = SpinEdit5->Value();
  S.Write();
}

void TTabulaSetup::FormClose(TObject*, TCloseAction& Action) {
  // caFree has the dialog freed once it has closed. The identifier flags are set here rather than
  // in BitBtn1Click, so Cancel applies them too.
  Action = caFree;
  SetShowIdentFlag(CheckBox3->Checked());
  SetPrintIdentFlag(CheckBox4->Checked());
}

}  // namespace vx
