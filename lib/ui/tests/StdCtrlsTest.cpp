// The standard controls with real keys and mouse: labels (size, layout,
// accelerators), edits (the class library's typing rules), memos (lines),
// buttons (default, cancel, modal result), check boxes, radio buttons and
// group boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWindow>

#include "rtl/Prompt.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Snapshot.h"
#include "ui/QtBridge.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

using namespace vx::test;

// A key with a text of its own (a letter of the Hungarian keyboard).
void TypeUnicode(TCustomForm* Form, const char16_t* Text) {
  // The letter goes in as text with Key_unknown, so the form gets the character the way a
  // Hungarian key gives it, with no key code of its own; QTest sends both the press and the
  // release.
  QString T = QString::fromUtf16(Text);
  QTest::sendKeyEvent(QTest::Click, Form->Widget()->windowHandle(), Qt::Key_unknown, T, Qt::NoModifier);
}

// Only the client size is set. The form stays hidden until Show is called, so tests place their
// controls first, and the label tests measure on a form that is never shown.
std::unique_ptr<TForm> NewShownForm(int W = 300, int H = 200) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetClientSize(W, H);
  return Form;
}

// AfterConstruction runs before Show, as it would once a form has been built; keyboard focus and
// key events in the tests below need the form shown.
void Show(TForm* Form) {
  Form->AfterConstruction();
  Form->Show();
}

// --- Labels ---

TEST(Label, AutoSizeFollowsTheTextAndARightAlignedLabelKeepsItsRightEdge) {
  auto Form = NewShownForm();
  auto* L = Place<TLabel>(Form.get(), 10, 10, 200, 50);
  L->SetCaption("Adóazonosító jel:");
  int W = L->Width(), H = L->Height();
  EXPECT_GT(W, 40);
  EXPECT_LT(W, 200);
  EXPECT_GE(H, 12);
  EXPECT_LE(H, 16);
  L->SetCaption("");  // an empty caption keeps one line's height
  EXPECT_EQ(L->Height(), H);
  L->SetCaption("Adóazonosító jel:");
  L->SetAlignment(taRightJustify);
  // The right edge is kept so the shorter caption below can be checked to move Left rather than
  // the right edge.
  int Right = L->Left() + L->Width();
  L->SetCaption("Adó:");
  EXPECT_EQ(L->Left() + L->Width(), Right);
  EXPECT_LT(L->Width(), W);
  // With WordWrap the width stays and the height grows.
  L->SetAlignment(taLeftJustify);
  // With the width fixed at 60 the long caption wraps; a height of at least three single-line
  // heights means at least three lines.
  L->SetWordWrap(true);
  L->SetWidth(60);
  L->SetCaption("Hosszabb felirat, amely tördelve fér ki");
  EXPECT_LE(L->Width(), 60);  // the widest line's
  EXPECT_GE(L->Height(), 3 * H);
  // Without AutoSize nothing moves.
  L->SetAutoSize(false);
  L->SetBounds(10, 10, 30, 30);
  L->SetCaption("Egészen más szöveg");
  // Rect takes left, top, right and bottom, so bounds at 10, 10 of 30 x 30 read back as (10, 10,
  // 40, 40).
  EXPECT_EQ(L->BoundsRect(), Rect(10, 10, 40, 40));
}

TEST(Label, AcceleratorsAreShownOnlyInCaptions) {
  auto Form = NewShownForm();
  auto* E = Place<TEdit>(Form.get(), 100, 10, 100, 21);
  auto* Other = Place<TEdit>(Form.get(), 100, 40, 100, 21);
  auto* L = Place<TLabel>(Form.get(), 10, 14, 80, 13);
  L->SetCaption("&Név");
  L->SetFocusControl(E);
  Show(Form.get());
  Other->SetFocus();
  // Alt+N matches the N marked by "&" in "&Név", so the focus goes to the label's FocusControl.
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(E->Focused());
  // A label that shows data draws "&" as it is and has no accelerator.
  int WithAccel = L->Width();
  // The "&" is now drawn as a character, so the auto-sized label grows, and Alt+N no longer moves
  // the focus.
  L->SetShowAccelChar(false);
  EXPECT_GT(L->Width(), WithAccel);
  Other->SetFocus();
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(Other->Focused());
  // The focus control going away is forgotten.
  delete E;
  EXPECT_EQ(L->FocusControl(), nullptr);
}

TEST(Label, LayoutAndTransparency) {
  auto Form = NewShownForm(200, 100);
  Form->SetColor(clAqua);
  struct {
    TTextLayout Layout;
    bool Transparent;
    int InkTop, InkBottom;  // rows of the label where ink is expected
  } Cases[] = {{tlTop, false, 0, 16}, {tlCenter, false, 12, 28}, {tlBottom, true, 24, 40}};
  for (const auto& C : Cases) {
    // Each case places a fresh label and frees it at the end, so only one label covers the form's
    // top-left corner in each snapshot.
    auto* L = Place<TLabel>(Form.get(), 0, 0, 60, 40);
    L->SetAutoSize(false);
    L->SetBounds(0, 0, 60, 40);
    L->SetCaption("Xy");
    L->SetLayout(C.Layout);
    L->SetTransparent(C.Transparent);
    L->SetColor(clYellow);
    L->SetParentColor(false);
    auto Shot = SnapshotControl(Form.get());
    TCanvas* Canvas = Shot->Canvas();
    int First = -1, Last = -1;
    // The left 20 columns hold the "X"; the first and last rows with black pixels give the ink's
    // extent for each layout.
    for (int Y = 0; Y < 40; ++Y)
      for (int X = 0; X < 20; ++X)
        if (Canvas->Pixels(X, Y) == clBlack) {
          if (First < 0) First = Y;
          Last = Y;
        }
    EXPECT_GE(First, C.InkTop) << C.Layout;
    EXPECT_LT(Last, C.InkBottom) << C.Layout;
    // Pixel (59, 1) is at the label's top-right, away from the text: the form's aqua shows through
    // a transparent label, otherwise the label's own yellow.
    EXPECT_EQ(Canvas->Pixels(59, 1), C.Transparent ? clAqua : clYellow) << C.Layout;
    delete L;
  }
}

// --- Edits ---

struct TEditForm {
  // Members start in declaration order, so Form exists before Edit and Next are placed on it.
  std::unique_ptr<TForm> Form = NewShownForm();
  TEdit* Edit = Place<TEdit>(Form.get(), 10, 10, 150, 21);
  TEdit* Next = Place<TEdit>(Form.get(), 10, 40, 150, 21);
  int Changes = 0;
  TEditForm() {
    Edit->OnChange = [this](TObject*) { ++Changes; };
    Show(Form.get());
    // The edit takes the focus only after the form is shown, so typed keys reach it.
    Edit->SetFocus();
  }
  void Type(const std::string& Text) { TypeText(Form.get(), Text); }
};

TEST(Edit, OnChangeFiresOnlyForRealChangesAndModifiedIsTheUsers) {
  TEditForm F;
  // Text set by code fires OnChange but leaves Modified false; the same text again fires nothing.
  F.Edit->SetText("abc");
  EXPECT_EQ(F.Changes, 1);
  EXPECT_FALSE(F.Edit->Modified());
  EXPECT_EQ(F.Edit->SelStart(), 0);
  F.Edit->SetText("abc");
  EXPECT_EQ(F.Changes, 1);
  F.Edit->SetSelStart(3);
  F.Type("d");
  EXPECT_EQ(F.Edit->Text(), "abcd");
  EXPECT_EQ(F.Changes, 2);
  EXPECT_TRUE(F.Edit->Modified());
  // Backspace removes the "d" at the caret and counts as a third change.
  PressKey(F.Form.get(), Qt::Key_Backspace);
  EXPECT_EQ(F.Edit->Text(), "abc");
  EXPECT_EQ(F.Changes, 3);
  F.Edit->SetText("x");
  EXPECT_FALSE(F.Edit->Modified());
  // A form file's text is no change.
  TForm Loaded(nullptr);
  int LoadedChanges = 0;
  Loaded.LoadFromText(
      "object Form1: TForm\n"
      "  object Edit1: TEdit\n"
      "    Text = 'kezdet'\n"
      "  end\n"
      "end\n");
  auto* E = dynamic_cast<TEdit*>(Loaded.FindComponent("Edit1"));
  ASSERT_NE(E, nullptr);
  E->OnChange = [&](TObject*) { ++LoadedChanges; };
  EXPECT_EQ(E->Text(), "kezdet");
  EXPECT_EQ(LoadedChanges, 0);
}

TEST(Edit, MaxLengthCharCaseAndReadOnlyRuleTheUsersTyping) {
  TEditForm F;
  F.Edit->SetMaxLength(4);
  F.Type("abcdef");
  EXPECT_EQ(F.Edit->Text(), "abcd");
  F.Edit->SetText("hosszú szöveg");  // code is not limited
  EXPECT_EQ(F.Edit->Text(), "hosszú szöveg");
  F.Edit->SetMaxLength(0);
  F.Edit->SetText("");
  F.Edit->SetCharCase(ecUpperCase);
  // ő is sent through TypeUnicode; with ecUpperCase each typed letter is stored upper-cased,
  // giving "ŐRS".
  TypeUnicode(F.Form.get(), u"ő");
  F.Type("rs");
  EXPECT_EQ(F.Edit->Text(), "ŐRS");
  F.Edit->SetText("kis");
  EXPECT_EQ(F.Edit->Text(), "KIS");
  // Changing CharCase also converts the text already there.
  F.Edit->SetCharCase(ecLowerCase);
  EXPECT_EQ(F.Edit->Text(), "kis");
  F.Edit->SetReadOnly(true);
  F.Edit->SetSelStart(3);
  // Read-only: neither the typed "x" nor Backspace changes "kis", and Modified stays as the
  // SetText above left it.
  F.Type("x");
  PressKey(F.Form.get(), Qt::Key_Backspace);
  EXPECT_EQ(F.Edit->Text(), "kis");
  EXPECT_FALSE(F.Edit->Modified());
}

TEST(Edit, KeyPressSeesCodePage1250AndMayChangeOrSwallowTheCharacter) {
  TEditForm F;
  std::string Seen;
  // The handler sees each character as one byte of code page 1250, so ű arrives as the single byte
  // at the start of the expected strings.
  F.Edit->OnKeyPress = [&](TObject*, char& Key) {
    Seen += Key;
    // Writing to Key replaces the character inserted, and 0 swallows it: "1,5x" ends up as "1.5".
    if (Key == ',') Key = '.';
    if (Key == 'x') Key = 0;
  };
  TypeUnicode(F.Form.get(), u"ű");
  F.Type("1,5x");
  EXPECT_EQ(Seen, "\xFB" "1,5x");
  EXPECT_EQ(F.Edit->Text(), "\xFB" "1.5");
}

TEST(Edit, SelectionAndClipboard) {
  TEditForm F;
  F.Edit->SetText("hello");
  F.Edit->SetSelStart(1);
  F.Edit->SetSelLength(3);
  EXPECT_EQ(F.Edit->SelText(), "ell");
  // Typing replaces the selection "ell" with "X" and leaves the caret after it, at 2.
  F.Type("X");
  EXPECT_EQ(F.Edit->Text(), "hXo");
  EXPECT_EQ(F.Edit->SelStart(), 2);
  F.Edit->SelectAll();
  QTest::keyClick(F.Form->Widget()->windowHandle(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(FromQString(QApplication::clipboard()->text()), "hXo");
  // Pasting takes the first line, within MaxLength.
  QApplication::clipboard()->setText(ToQString("Árvíztűrő\r\nmásodik sor"));
  F.Edit->SetMaxLength(6);
  F.Edit->SetText("");
  // Only the first line of the clipboard is pasted, then cut to MaxLength: six characters,
  // "Árvízt".
  QTest::keyClick(F.Form->Widget()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(F.Edit->Text(), "Árvízt");
  // A password edit keeps its text off the clipboard.
  F.Edit->SetPasswordChar('*');
  F.Edit->SelectAll();
  F.Edit->CopyToClipboard();
  EXPECT_EQ(FromQString(QApplication::clipboard()->text()), "Árvíztűrő\r\nmásodik sor");
  EXPECT_EQ(F.Edit->Text(), "Árvízt");
}

TEST(Edit, AutoSelectOnKeyboardEntryAndTheClientAreaInsideTheBorder) {
  TEditForm F;
  F.Edit->SetText("abc");
  F.Next->SetText("def");
  // Entering Next by Tab selects all of its three characters.
  PressKey(F.Form.get(), Qt::Key_Tab);
  EXPECT_TRUE(F.Next->Focused());
  EXPECT_EQ(F.Next->SelLength(), 3);
  // A click places the caret (no select-all) and gives the focus.
  ClickAt(F.Edit, 100, 5);
  EXPECT_TRUE(F.Edit->Focused());
  EXPECT_EQ(F.Edit->SelLength(), 0);
  // Sunken border: two pixels; single: one; none. With a border the
  // height follows the font: its text height and 8 (sunken) or 6 pixels.
  int TextH = F.Form->Canvas()->TextHeight("Wg");
  struct {
    TBorderStyle Style;
    bool Ctl3D;
    int Border, Height;
  } Cases[] = {{bsSingle, true, 2, TextH + 8}, {bsSingle, false, 1, TextH + 6}, {bsNone, true, 0, TextH + 6}};
  for (const auto& C : Cases) {
    F.Edit->SetBorderStyle(C.Style);
    F.Edit->SetCtl3D(C.Ctl3D);
    EXPECT_EQ(F.Edit->Height(), C.Height);
    EXPECT_EQ(F.Edit->ClientWidth(), 150 - 2 * C.Border);
    EXPECT_EQ(F.Edit->ClientOrigin().X - F.Form->ClientOrigin().X, 10 + C.Border);
  }
}

TEST(Edit, EnterGoesToTheDefaultButtonAndAnEditRectKeepsTextClear) {
  TEditForm F;
  auto* Ok = Place<TButton>(F.Form.get(), 200, 10, 75, 25);
  Ok->SetDefault(true);
  int Clicks = 0;
  Ok->OnClick = [&](TObject*) { ++Clicks; };
  // Enter in a single-line edit clicks the form's default button.
  PressKey(F.Form.get(), Qt::Key_Return);
  EXPECT_EQ(Clicks, 1);
  // EM_SETRECT narrows where the text goes; EM_GETRECT gives it back.
  TRect R = Rect(0, 0, F.Edit->ClientWidth() - 33, F.Edit->ClientHeight());
  // The rectangle goes by address in the message's long parameter; EM_GETRECT fills Back the same
  // way.
  F.Edit->Perform(EM_SETRECT, 0, reinterpret_cast<intptr_t>(&R));
  TRect Back{};
  F.Edit->Perform(EM_GETRECT, 0, reinterpret_cast<intptr_t>(&Back));
  EXPECT_EQ(Back, R);
  // The window's read-only state is not the property.
  F.Edit->Perform(EM_SETREADONLY, 1);
  F.Type("q");
  EXPECT_EQ(F.Edit->Text(), "");
  EXPECT_FALSE(F.Edit->ReadOnly());
}

// --- Memo ---

TEST(Memo, LinesOverTheTextWithCrLf) {
  TForm Form(nullptr);
  Form.LoadFromText(
      "object Form1: TForm\n"
      "  object Memo1: TMemo\n"
      "    Lines.Strings = (\n"
      "      'Kitöltési útmutató'\n"
      "      'Második sor')\n"
      "  end\n"
      "end\n");
  auto* M = dynamic_cast<TMemo*>(Form.FindComponent("Memo1"));
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Text(), "Kitöltési útmutató\r\nMásodik sor");
  EXPECT_EQ(M->Lines()->Count(), 2);
  M->Lines()->Add("harmadik");
  M->Lines()->Delete(0);
  EXPECT_EQ(M->Text(), "Második sor\r\nharmadik");
  // Line feeds alone become CRLF; the text keeps its final break, but that break starts no fourth
  // line.
  M->Lines()->SetText("a\nb\r\nc\r\n");
  EXPECT_EQ(M->Text(), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(M->Lines()->Count(), 3);  // the last line break opens no line
  EXPECT_EQ(M->Lines()->Strings(2), "c");
  M->Lines()->Clear();
  EXPECT_EQ(M->Lines()->Count(), 0);
}

TEST(Memo, EnterIsANewLineUnlessWantReturnsIsOff) {
  auto Form = NewShownForm();
  auto* M = Place<TMemo>(Form.get(), 10, 10, 200, 80);
  auto* Ok = Place<TButton>(Form.get(), 220, 10, 75, 25);
  Ok->SetDefault(true);
  int Clicks = 0;
  Ok->OnClick = [&](TObject*) { ++Clicks; };
  Show(Form.get());
  M->SetFocus();
  TypeText(Form.get(), "ab");
  PressKey(Form.get(), Qt::Key_Return);
  TypeText(Form.get(), "c");
  EXPECT_EQ(M->Text(), "ab\r\nc");
  EXPECT_EQ(M->SelStart(), 5);  // a line break counts two
  EXPECT_EQ(M->CaretPos(), (TPoint{1, 1}));
  EXPECT_EQ(Clicks, 0);
  // With WantReturns off, Enter goes to the default button and the text is unchanged.
  M->SetWantReturns(false);
  PressKey(Form.get(), Qt::Key_Return);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(M->Text(), "ab\r\nc");
  M->SetSelStart(2);
  M->SetSelLength(3);
  // A selection of three from offset 2 takes both characters of the line break and the "c".
  EXPECT_EQ(M->SelText(), "\r\nc");
}

// --- Buttons ---

TEST(Button, DefaultCancelFocusedAndAcceleratorButtonsSetTheModalResult) {
  struct {
    const char* Name;
    std::function<void(TForm*, TButton*, TButton*)> Act;
    TModalResult Result;
  } Cases[] = {
      {"Enter presses the default", [](TForm* F, TButton*, TButton*) { PressKey(F, Qt::Key_Return); }, mrOk},
      {"Esc presses the cancel", [](TForm* F, TButton*, TButton*) { PressKey(F, Qt::Key_Escape); }, mrCancel},
      {"Enter presses the focused",
       [](TForm* F, TButton*, TButton* Cancel) {
         Cancel->SetFocus();
         PressKey(F, Qt::Key_Return);
       },
       mrCancel},
      {"Space presses the focused",
       [](TForm* F, TButton* Ok, TButton*) {
         Ok->SetFocus();
         PressKey(F, Qt::Key_Space);
       },
       mrOk},
      {"Alt+R", [](TForm* F, TButton*, TButton*) { QTest::keyClick(F->Widget()->windowHandle(), Qt::Key_R, Qt::AltModifier); }, mrOk},
      {"a click", [](TForm*, TButton*, TButton* Cancel) { ClickAt(Cancel, 10, 10); }, mrCancel},
  };
  for (const auto& C : Cases) {
    // Each case builds a fresh form, because ShowModal ends with the form closed.
    auto Form = NewShownForm();
    auto* E = Place<TEdit>(Form.get(), 10, 10, 100, 21);
    auto* Ok = Place<TButton>(Form.get(), 10, 100, 75, 25);
    Ok->SetCaption("&Rendben");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    auto* Cancel = Place<TButton>(Form.get(), 100, 100, 75, 25);
    Cancel->SetCaption("Mégsem");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    (void)E;
    Form->AfterConstruction();
    // The timer runs the case's action from inside ShowModal's loop; it disables itself first so
    // the action runs once.
    auto* Timer = new TTimer(Form.get());
    Timer->SetInterval(1);
    Timer->OnTimer = [&](TObject*) {
      Timer->SetEnabled(false);
      C.Act(Form.get(), Ok, Cancel);
    };
    // ShowModal returns the ModalResult of the button the action pressed.
    EXPECT_EQ(Form->ShowModal(), C.Result) << C.Name;
  }
}

TEST(Button, ADisabledOrHiddenDefaultButtonDoesNothing) {
  auto Form = NewShownForm();
  auto* E = Place<TEdit>(Form.get(), 10, 10, 100, 21);
  auto* Ok = Place<TButton>(Form.get(), 10, 100, 75, 25);
  Ok->SetDefault(true);
  int Clicks = 0;
  Ok->OnClick = [&](TObject*) { ++Clicks; };
  Show(Form.get());
  // The focus is on the edit, so Enter would go to the default button unless that button is
  // disabled or hidden.
  E->SetFocus();
  Ok->SetEnabled(false);
  PressKey(Form.get(), Qt::Key_Return);
  Ok->SetEnabled(true);
  Ok->SetVisible(false);
  PressKey(Form.get(), Qt::Key_Return);
  EXPECT_EQ(Clicks, 0);
}

// --- Check boxes and radio buttons ---

TEST(CheckBox, ClicksSpaceAndAcceleratorsStepTheStateAndCodeFiresOnClick) {
  auto Form = NewShownForm();
  auto* B = Place<TCheckBox>(Form.get(), 10, 10, 150, 17);
  B->SetCaption("&Fekete fehér nyomtatás");
  std::vector<TCheckBoxState> Seen;
  // State is recorded at each click, so both the order of the steps and the number of clicks are
  // checked.
  B->OnClick = [&](TObject*) { Seen.push_back(B->State()); };
  Show(Form.get());
  ClickAt(B, 5, 8);
  EXPECT_TRUE(B->Focused());
  EXPECT_TRUE(B->Checked());
  PressKey(Form.get(), Qt::Key_Space);
  EXPECT_FALSE(B->Checked());
  // With AllowGrayed, each Alt+F press steps unchecked to grayed to checked, as the expected list
  // shows.
  B->SetAllowGrayed(true);
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_F, Qt::AltModifier);
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(B->State(), cbChecked);
  // Unchecking by code fires OnClick with cbUnchecked; setting the same state again fires nothing.
  B->SetChecked(false);  // code fires OnClick too
  B->SetChecked(false);  // no change: no click
  EXPECT_EQ(Seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbGrayed, cbChecked, cbUnchecked}));
  // A release outside the box does not click.
  QWindow* W = Form->Widget()->windowHandle();
  // The press is inside the box; the release is 60 pixels lower, outside its 17 rows, so no click
  // happens.
  QPoint In = B->Widget()->mapTo(Form->Widget(), QPoint(5, 8));
  QTest::mousePress(W, Qt::LeftButton, Qt::NoModifier, In);
  QTest::mouseRelease(W, Qt::LeftButton, Qt::NoModifier, In + QPoint(0, 60));
  EXPECT_FALSE(B->Checked());
}

TEST(RadioButton, CheckingOneUnchecksItsSiblingsAndTheArrowsMoveTheCheck) {
  auto Form = NewShownForm();
  auto* Group = Place<TGroupBox>(Form.get(), 10, 10, 200, 100);
  Group->SetCaption("Irány");
  TRadioButton* R[3];
  int Clicks = 0;
  for (int I = 0; I < 3; ++I) {
    R[I] = Place<TRadioButton>(Group, 10, 20 + 20 * I, 150, 17);
    R[I]->SetCaption(I == 0 ? "&Első" : I == 1 ? "&Második" : "&Harmadik");
    R[I]->OnClick = [&](TObject*) { ++Clicks; };
  }
  // Other sits on the form, not in the group box, so checking the group's buttons leaves it
  // checked.
  auto* Other = Place<TRadioButton>(Form.get(), 10, 150, 150, 17);  // another parent, another group
  Other->SetChecked(true);
  // The count restarts here, so R[0]->SetChecked below counts as the first click.
  Clicks = 0;
  Show(Form.get());
  R[0]->SetChecked(true);
  // In a group, only the checked radio button is a tab stop.
  EXPECT_TRUE(R[0]->TabStop());
  EXPECT_FALSE(R[1]->TabStop());
  ClickAt(R[2], 5, 8);
  EXPECT_TRUE(R[2]->Checked());
  EXPECT_FALSE(R[0]->Checked());
  EXPECT_TRUE(Other->Checked());
  ClickAt(R[2], 5, 8);  // already checked: no click
  // Two clicks: R[0]'s SetChecked and the first click on R[2]; clicking R[2] again while it is
  // checked adds none.
  EXPECT_EQ(Clicks, 2);
  // Down from the last button wraps to the first, moving the focus and the check together.
  PressKey(Form.get(), Qt::Key_Down);  // round to the first
  EXPECT_TRUE(R[0]->Focused());
  EXPECT_TRUE(R[0]->Checked());
  PressKey(Form.get(), Qt::Key_Up);
  EXPECT_TRUE(R[2]->Checked());
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_M, Qt::AltModifier);
  EXPECT_TRUE(R[1]->Checked());
  // Five in all: the two above, Down, Up and Alt+M.
  EXPECT_EQ(Clicks, 5);
}

TEST(GroupBox, ChildrenAlignInsideTheFrameBelowTheCaption) {
  auto Form = NewShownForm();
  auto* G = Place<TGroupBox>(Form.get(), 10, 10, 200, 100);
  G->SetCaption(" Lapok ");
  auto* P = Place<TPanel>(G, 0, 0, 10, 10);
  P->SetAlign(alClient);
  // An alClient child of a 200 x 100 group box fills its frame: from 2 to 198 across and down to
  // 98, with its top below the caption's text.
  EXPECT_EQ(P->Left(), 2);
  EXPECT_GT(P->Top(), 10);
  EXPECT_LT(P->Top(), 18);
  EXPECT_EQ(P->Left() + P->Width(), 198);
  EXPECT_EQ(P->Top() + P->Height(), 98);
}

}  // namespace
}  // namespace vx
