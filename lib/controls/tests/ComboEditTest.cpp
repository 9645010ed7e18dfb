// The combo edit: where its popup opens, how the popup opens, closes and
// hands its value back (real mouse and keys), the button's keys and switches,
// and the button's place and pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QImage>
#include <QPainter>

#include "ControlsTestSupport.h"
#include "controls/VxToolEdit.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// A popup that shows a text and hands it back; it keeps what it was given.
class TTextPopup : public TVxPopupWindow {
 public:
  // The 80-pixel height is what the placement test relies on: a popup opened above the edit has
  // its top 80 pixels above the edit's top.
  explicit TTextPopup(TComponent* AOwner) : TVxPopupWindow(AOwner) {
    SetBounds(0, 0, 150, 80);
    SetColor(clBtnFace);
  }
  // Returns whatever Value holds, so a test can set Value to "új" and check whether closing takes
  // it into the edit.
  Variant GetValue() override { return Variant(Value); }
  // Given keeps the variant exactly as the edit handed it over, so a test can see that an empty
  // text arrives as Null; Value turns that Null into an empty string.
  void SetValue(const Variant& V) override {
    Given = V;
    Value = VarIsNull(V) ? "" : VarToStr(V);
  }
  std::string Value;
  Variant Given;
};

class TTextComboEdit : public TVxCustomComboEdit {
 public:
  explicit TTextComboEdit(TComponent* AOwner) : TVxCustomComboEdit(AOwner) { SetPopup(new TTextPopup(this)); }
  // The static_cast holds only while the popup set in the constructor is still the edit's popup.
  TTextPopup* TextPopup() const { return static_cast<TTextPopup*>(Popup()); }
  bool Refuse = false;  // CanTakePopupValue's answer is no

 protected:
  // With Refuse set, Enter still closes the popup, but the edit keeps its old text.
  bool CanTakePopupValue(Variant&) override { return !Refuse; }
};

// A form with a combo edit, another edit, a default and a cancel button.
struct TComboForm {
  // Members are initialised in declaration order, so Form exists before the controls that take it
  // as owner.
  std::unique_ptr<TForm> Form = NewTestForm(320, 200);
  TTextComboEdit* Edit = new TTextComboEdit(Form.get());
  TTestEdit* Other = new TTestEdit(Form.get());
  TTestButton* Ok = new TTestButton(Form.get());
  TTestButton* Cancel = new TTestButton(Form.get());
  std::vector<std::string> Log;

  TComboForm() {
    Form->SetLeft(100);
    Form->SetTop(100);
    Edit->SetParent(Form.get());
    Edit->SetBounds(20, 20, 160, 21);
    Edit->SetText("régi");
    // OnChange logs the text at the moment it fires, so a taken popup value shows up as "change
    // új".
    Edit->OnChange = [this](TObject*) { Log.push_back("change " + Edit->Text()); };
    Edit->OnButtonClick = [this](TObject*) { Log.push_back("button"); };
    Other->SetParent(Form.get());
    Other->SetBounds(20, 120, 160, 21);
    // Both buttons stand at X 200; OK is at top 20 and Cancel at top 60.
    for (auto [B, Caption, X] : {std::tuple{Ok, "OK", 200}, std::tuple{Cancel, "Mégse", 200}}) {
      B->SetParent(Form.get());
      B->SetCaption(Caption);
      B->SetBounds(X, B == Ok ? 20 : 60, 75, 25);
      // The caption is logged, so Enter and Esc reaching these buttons show up in Log as "OK" and
      // "Mégse".
      B->OnClick = [this, Caption = std::string(Caption)](TObject*) { Log.push_back(Caption); };
    }
    // Default and Cancel let Return and Escape reach these buttons, but only when no popup shows.
    Ok->Default = true;
    Cancel->Cancel = true;
  }
  // The edit takes the focus and pending events are processed, so later keys sent to the window
  // reach the edit.
  void Show() {
    Form->Show();
    Edit->SetFocus();
    QApplication::processEvents();
  }
  void ClickButton() { ClickAt(Edit->Button(), 5, 5); }
  void Key(int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    // Keys go to the form's window rather than to the edit, so they travel through focus handling
    // as real keystrokes do.
    QTest::keyClick(Form->Widget()->windowHandle(), static_cast<Qt::Key>(QtKey), Mods);
  }
};

TEST(ComboEditPopup, OpensBelowOrAboveAndStaysOnTheScreen) {
  const int SW = Screen()->Width(), SH = Screen()->Height();
  const struct {
    const char* Name;
    int EditX, EditY, PopupW;
    TPopupAlign Align;
    int X, Y;  // expected, relative to the edit's top-left corner on the screen (Y: below is 21)
    bool AbsoluteX = false;
  } Cases[] = {
      {"right edges aligned", 300, 100, 150, epaRight, 160 - 150, 21},
      {"left edges aligned", 300, 100, 150, epaLeft, 0, 21},
      {"too wide for the room left of the right edge: left-aligned", 10, 100, 250, epaRight, 0, 21},
      {"left-aligned would leave the screen: right-aligned", SW - 200, 100, 250, epaLeft, 160 - 250, 21},
      {"no room below: above the edit", 300, SH - 60, 150, epaRight, 10, -80},
      {"pushed back inside on the right", SW - 100, 100, 150, epaLeft, SW - 150, 21, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TComboForm F;
    F.Edit->TextPopup()->SetWidth(C.PopupW);
    F.Edit->SetPopupAlign(C.Align);
    F.Show();
    // The edit is first put at 0,0 to find the form's client origin on the screen, then moved so
    // that its top-left corner lands on EditX, EditY in screen coordinates. For the first case, a
    // 160-wide edit with a 150-wide right-aligned popup gives X = 160 - 150 = 10.
    F.Edit->SetLeft(0);
    F.Edit->SetTop(0);
    TPoint Origin = F.Form->ClientToScreen({0, 0});
    F.Edit->SetLeft(C.EditX - Origin.X);
    F.Edit->SetTop(C.EditY - Origin.Y);
    F.Edit->OpenPopup();
    ASSERT_TRUE(F.Edit->IsPopupShown());
    TVxPopupWindow* P = F.Edit->Popup();
    // In the AbsoluteX case the expected left is a screen position, SW - 150, which puts the
    // popup's right edge on the screen's right edge.
    EXPECT_EQ(P->Left(), C.AbsoluteX ? C.X : C.EditX + C.X);
    EXPECT_EQ(P->Top(), C.EditY + C.Y);
  }
}

TEST(ComboEditPopup, OpensWithTheTextAndKeepsTheFocusInTheEdit) {
  TComboForm F;
  F.Show();
  F.ClickButton();
  ASSERT_TRUE(F.Edit->IsPopupShown());
  EXPECT_EQ(F.Log, (std::vector<std::string>{"button"}));
  EXPECT_EQ(VarToStr(F.Edit->TextPopup()->Given), "régi");
  EXPECT_TRUE(F.Edit->Focused());
  // Typing cannot change the text while the popup shows.
  TypeText(F.Form.get(), "x");
  EXPECT_EQ(F.Edit->Text(), "régi");

  // An empty text is handed over as Null.
  TComboForm Empty;
  // An empty text is handed to SetValue as Null. Alt+Down opens the popup here without the button
  // being clicked.
  Empty.Edit->SetText("");
  Empty.Show();
  Empty.Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Empty.Edit->IsPopupShown());
  EXPECT_TRUE(VarIsNull(Empty.Edit->TextPopup()->Given));
}

TEST(ComboEditPopup, ClosesKeepingOrDroppingItsValue) {
  const struct {
    const char* Name;
    std::function<void(TComboForm&)> Close;
    std::string Text;
    std::vector<std::string> Log;  // after the button's click that opened it
  } Cases[] = {
      {"Enter takes the value", [](TComboForm& F) { F.Key(Qt::Key_Return); }, "új", {"change új"}},
      {"Esc drops it", [](TComboForm& F) { F.Key(Qt::Key_Escape); }, "régi", {}},
      {"the button takes it, without opening again", [](TComboForm& F) { F.ClickButton(); }, "új",
       {"change új"}},
      {"Alt+Down takes it", [](TComboForm& F) { F.Key(Qt::Key_Down, Qt::AltModifier); }, "új",
       {"button", "change új"}},
      {"a click into the text drops it", [](TComboForm& F) { ClickAt(F.Edit, 10, 5); }, "régi", {}},
      {"a click on another control drops it", [](TComboForm& F) { ClickAt(F.Other, 10, 5); }, "régi", {}},
      {"a click on the popup takes it", [](TComboForm& F) { ClickAt(F.Edit->Popup(), 10, 10); }, "új",
       {"change új"}},
      {"cancel mode from another control drops it", [](TComboForm& F) { F.Form->SendCancelMode(F.Other); },
       "régi", {}},
      {"the focus going elsewhere drops it", [](TComboForm& F) { F.Other->SetFocus(); }, "régi", {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TComboForm F;
    F.Show();
    // OnButtonClick fires on this opening click. Log is cleared after it, so each case's Log holds
    // only what closing caused. Alt+Down logs "button" again, while a click on the button of an
    // open popup does not.
    F.ClickButton();
    ASSERT_TRUE(F.Edit->IsPopupShown());
    // "új" differs from the starting "régi", so every case can tell whether the value was taken.
    F.Edit->TextPopup()->Value = "új";
    F.Log.clear();
    C.Close(F);
    QApplication::processEvents();
    EXPECT_FALSE(F.Edit->IsPopupShown());
    EXPECT_EQ(F.Edit->Text(), C.Text);
    // Modified is expected to be set exactly when the value was taken.
    EXPECT_EQ(F.Edit->Modified(), C.Text == "új");
    EXPECT_EQ(F.Log, C.Log);
    // The window takes typing again.
    F.Edit->SetFocus();
    // The cursor goes to the start, so a typed "a" that reaches the edit becomes the first
    // character.
    F.Edit->SetSelStart(0);
    TypeText(F.Form.get(), "a");
    EXPECT_EQ(F.Edit->Text().substr(0, 1), "a");
  }
}

TEST(ComboEditPopup, ValuesItRefusesOrThatAreTheSameChangeNothing) {
  TComboForm F;
  F.Show();
  F.Edit->Refuse = true;
  F.ClickButton();
  F.Edit->TextPopup()->Value = "új";
  // The refused value is dropped, so the text stays "régi".
  F.Key(Qt::Key_Return);
  EXPECT_EQ(F.Edit->Text(), "régi");

  F.Edit->Refuse = false;
  F.Log.clear();
  F.ClickButton();
  // The popup was handed "régi" and hands the same text back. No OnChange fires, and Modified
  // stays false.
  F.Key(Qt::Key_Return);  // the popup shows the same text
  EXPECT_FALSE(F.Edit->IsPopupShown());
  EXPECT_EQ(F.Log, (std::vector<std::string>{"button"}));
  EXPECT_FALSE(F.Edit->Modified());

  // Text put in while the popup shows fires no OnChange.
  F.Log.clear();
  F.ClickButton();
  // The text set while the popup is open survives Esc and logs no change.
  F.Edit->SetText("közben");
  F.Key(Qt::Key_Escape);
  EXPECT_EQ(F.Edit->Text(), "közben");
  EXPECT_EQ(F.Log, (std::vector<std::string>{"button"}));
}

TEST(ComboEditKeys, EnterAndEscReachTheFormsButtonsWhenNoPopupShows) {
  TComboForm F;
  F.Show();
  // With no popup shown, Return clicks the default OK button and Escape clicks the Cancel button.
  // Neither touches the text.
  F.Key(Qt::Key_Return);
  F.Key(Qt::Key_Escape);
  EXPECT_EQ(F.Log, (std::vector<std::string>{"OK", "Mégse"}));
  EXPECT_EQ(F.Edit->Text(), "régi");
}

TEST(ComboEditKeys, ReadOnlyAndDirectInput) {
  const struct {
    const char* Name;
    bool ReadOnly, AlwaysEnable, DirectInput;
    bool Opens, Types;
  } Cases[] = {
      {"plain", false, false, true, true, true},
      {"read-only: the button does nothing", true, false, true, false, false},
      {"read-only with AlwaysEnable: the button fires, no popup opens", true, true, true, false, false},
      {"without DirectInput: only the button and popup change it", false, false, false, true, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TComboForm F;
    F.Edit->SetReadOnly(C.ReadOnly);
    F.Edit->SetAlwaysEnable(C.AlwaysEnable);
    F.Edit->SetDirectInput(C.DirectInput);
    F.Show();
    // Each step can change the text: paste over the whole text, cut its first character, type an
    // X. Types says whether any of them got through.
    F.Edit->SelectAll();
    QApplication::clipboard()->setText("beillesztve");
    F.Edit->PasteFromClipboard();
    F.Edit->SetSelStart(0);
    F.Edit->SetSelLength(1);
    F.Edit->CutToClipboard();
    TypeText(F.Form.get(), "X");
    EXPECT_EQ(F.Edit->Text() != "régi", C.Types) << F.Edit->Text();
    F.Edit->SetText("régi");
    F.Log.clear();
    F.ClickButton();
    EXPECT_EQ(F.Edit->IsPopupShown(), C.Opens);
    // OnButtonClick fires unless the edit is read-only without AlwaysEnable.
    EXPECT_EQ(F.Log.empty(), C.ReadOnly && !C.AlwaysEnable);
    // Read-only edits open no popup, so there is no value to take.
    if (!C.Opens) continue;
    F.Edit->TextPopup()->Value = "új";
    F.Key(Qt::Key_Return);
    EXPECT_EQ(F.Edit->Text(), "új");
  }
}

TEST(ComboEditButton, WidthHidesTheButtonOrIsRefused) {
  TComboForm F;
  F.Show();
  EXPECT_EQ(F.Edit->ButtonWidth(), 21);
  // A width of 1 hides the button's container.
  F.Edit->SetButtonWidth(1);
  EXPECT_FALSE(F.Edit->Button()->Parent()->Visible());
  F.Edit->SetButtonWidth(0);
  // With a width of 0, Alt+Down, which otherwise opens the popup, does nothing.
  F.Key(Qt::Key_Down, Qt::AltModifier);  // no button: Alt+Down does nothing
  EXPECT_FALSE(F.Edit->IsPopupShown());
  F.Edit->SetButtonWidth(30);
  EXPECT_TRUE(F.Edit->Button()->Parent()->Visible());
  // The container sits against the sunken border: its left is 160 - 30 - 4 = 126, and its height
  // is 21 - 4 = 17.
  EXPECT_EQ(F.Edit->Button()->Parent()->BoundsRect(), Bounds(160 - 30 - 4, 0, 30, 17));
  // A button as wide as the client area is refused, and the earlier 30 stays.
  F.Edit->SetButtonWidth(F.Edit->ClientWidth());
  EXPECT_EQ(F.Edit->ButtonWidth(), 30);
}

TEST(ComboEditButton, ItsContainerFollowsTheBorder) {
  const struct {
    const char* Name;
    TBorderStyle Border;
    bool Ctl3D;
    TRect Container;
  } Cases[] = {
      {"sunken", bsSingle, true, Bounds(200 - 21 - 4, 0, 21, 24 - 4)},
      {"flat", bsSingle, false, Bounds(200 - 21 - 2, 2, 21, 24 - 4)},
      {"no border", bsNone, true, Bounds(200 - 21, 0, 21, 24)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TComboForm F;
    F.Edit->SetBorderStyle(C.Border);
    F.Edit->SetCtl3D(C.Ctl3D);
    F.Show();
    F.Edit->SetBounds(10, 10, 200, 24);
    // A 3D single border takes 4 pixels off the width and height. A flat one starts 2 pixels down
    // and 2 pixels in from the right. With no border, the container spans the full 24-pixel height
    // at the right edge.
    EXPECT_EQ(F.Edit->Button()->Parent()->BoundsRect(), C.Container);
    EXPECT_EQ(F.Edit->Button()->Height(), C.Container.Height());
    // The text stops short of the button.
    TRect R;
    // In every border style, the text rectangle ends 21 + 2 pixels before the client's right edge.
    F.Edit->Perform(EM_GETRECT, 0, reinterpret_cast<intptr_t>(&R));
    EXPECT_EQ(R.Right, F.Edit->ClientWidth() - 21 - 2);
  }
  // Too low an edit is made as high as its text needs.
  TComboForm F;
  F.Show();
  F.Edit->SetHeight(5);
  // A height of 5 is raised to at least 15.
  EXPECT_GE(F.Edit->Height(), 15);
}

TEST(ComboEditButton, GlyphKinds) {
  TComboForm F;
  F.Edit->SetGlyphKind(gkDropDown);
  // The drop-down kind forces its own width and glyph, so neither is stored.
  EXPECT_EQ(F.Edit->ButtonWidth(), TVxCustomComboEdit::DropDownButtonWidth);
  EXPECT_FALSE(F.Edit->IsButtonWidthStored());
  EXPECT_FALSE(F.Edit->IsGlyphStored());
  F.Edit->SetNumGlyphs(3);
  // The drop-down kind keeps a single glyph, whatever is asked.
  EXPECT_EQ(F.Edit->NumGlyphs(), 1);

  // The ellipsis: three 2 x 2 dots on row 1, the gaps (width - 6) div 2 kept to 1..3.
  const struct {
    int ButtonWidth;
    std::vector<int> DotX;
  } Ellipses[] = {{21, {1, 6, 11}}, {12, {-1, 2, 5}}, {14, {0, 3, 6}}, {9, {-2, 1, 4}}};
  for (const auto& C : Ellipses) {
    SCOPED_TRACE(C.ButtonWidth);
    TComboForm E;
    E.Edit->SetGlyphKind(gkEllipsis);
    E.Edit->SetButtonWidth(C.ButtonWidth);
    TBitmap* G = E.Edit->Glyph();
    // The glyph is the button's width minus 6, but never narrower than 1.
    int W = std::max(1, C.ButtonWidth - 6);
    ASSERT_EQ(G->Width(), W);
    ASSERT_EQ(G->Height(), 4);
    std::string Row0, Row1, Row3;
    for (int X = 0; X < W; ++X) {
      Row0 += G->Canvas()->Pixels(X, 0) == clBlack ? '#' : '.';
      Row1 += G->Canvas()->Pixels(X, 1) == clBlack ? '#' : '.';
      Row3 += G->Canvas()->Pixels(X, 3) == clBlack ? '#' : '.';
    }
    std::string Expected(W, '.');
    for (int D : C.DotX)
      for (int X = D; X < D + 2; ++X)
        if (X >= 0 && X < W) Expected[X] = '#';
    EXPECT_EQ(Row1, Expected);
    EXPECT_EQ(Row0, std::string(W, '.'));
    EXPECT_EQ(Row3, std::string(W, '.'));
  }

  // A glyph of its own makes the kind custom, and is stored.
  TBitmap Own;
  Own.SetSize(10, 10);
  // F is still of the drop-down kind here. Setting a glyph switches it to gkCustom.
  F.Edit->SetGlyph(&Own);
  EXPECT_EQ(F.Edit->GlyphKind(), gkCustom);
  EXPECT_TRUE(F.Edit->IsGlyphStored());
}

// --- The gallery -------------------------------------------------------------------------------

TEST(ToolEditGallery, EveryEditInItsStates) {
  auto Form = NewTestForm(420, 384);
  Form->SetColor(clBtnFace);
  Form->SetLeft(100);
  Form->SetTop(100);
  int Y = 8;
  // Each row puts a label at the left and the edit at X 200, and moves 28 pixels down. It returns
  // the edit for further settings.
  auto Row = [&](const std::string& Caption, TVxCustomComboEdit* E, const std::string& Text) {
    auto* L = new TTestLabel(Form.get());
    L->SetParent(Form.get());
    L->SetBounds(8, Y + 4, 190, 13);
    L->SetCaption(Caption);
    E->SetParent(Form.get());
    E->SetBounds(200, Y, 200, 21);
    E->SetText(Text);
    Y += 28;
    return E;
  };
  auto* Focused = Row("combo edit, focused", new TTextComboEdit(Form.get()), "2026.12.14");
  Row("combo edit", new TTextComboEdit(Form.get()), "szöveg");
  Row("disabled", new TTextComboEdit(Form.get()), "letiltva")->SetEnabled(false);
  auto* Ellipsis = Row("ellipsis button", new TTextComboEdit(Form.get()), "...");
  Ellipsis->SetGlyphKind(gkEllipsis);
  auto* DropDown = Row("drop-down button", new TTextComboEdit(Form.get()), "lista");
  DropDown->SetGlyphKind(gkDropDown);
  auto* File = Row("file-name edit", new TVxFilenameEdit(Form.get()), "");
  // Row hands back the base type, so the file-name setter needs the cast.
  static_cast<TVxFilenameEdit*>(File)->SetFileName("C:\\Program Files\\Abev\\abev.exe");
  Row("folder edit", new TVxFolderEdit(Form.get()), "C:\\BER\\XML");
  auto* Flat = Row("folder edit, flat, read-only", new TVxFolderEdit(Form.get()), "C:\\BER\\IMP");
  Flat->SetCtl3D(false);
  Flat->SetReadOnly(true);
  auto* Date = Row("date edit", new TVxDateEdit(Form.get()), "");
  static_cast<TVxDateEdit*>(Date)->SetDate(45322);
  Row("date edit, empty", new TVxDateEdit(Form.get()), "");
  Row("date edit, disabled", new TVxDateEdit(Form.get()), "2024.02.29")->SetEnabled(false);
  auto* Open = Row("combo edit, popup open", new TTextComboEdit(Form.get()), "lenyitva");
  Form->Show();
  Focused->SetFocus();
  QApplication::processEvents();
  SaveBitmapAsPng(SnapshotControl(Form.get()).get(), ShotFile("tool-edits.png"));

  // The popup open under its edit, as the screen shows both.
  Open->OpenPopup();
  ASSERT_TRUE(Open->IsPopupShown());
  QApplication::processEvents();
  QWidget* Window = Form->Widget();
  QImage Picture(440, 500, QImage::Format_RGB32);
  Picture.fill(QColor(0, 128, 128));
  QPainter Painter(&Picture);
  Painter.drawImage(QPoint(10, 10), Window->grab().toImage());
  // The popup's picture is drawn over the window's at its screen offset from the window, shifted
  // by the same 10, 10 margin.
  QPoint At = QPoint(10, 10) + Open->Popup()->Widget()->mapToGlobal(QPoint()) - Window->mapToGlobal(QPoint());
  Painter.drawImage(At, Open->Popup()->Widget()->grab().toImage());
  Painter.end();
  Picture.save(QString::fromStdString(ShotFile("tool-edit-popup.png")));
  // The popup hangs from the edit's bottom edge, right edges aligned.
  EXPECT_EQ(Open->Popup()->Top(), Open->ClientToScreen({0, 0}).Y - Open->BorderSize() + 21);
  EXPECT_EQ(Open->Popup()->Left() + Open->Popup()->Width(), Open->ClientToScreen({0, 0}).X - Open->BorderSize() + 200);
}

}  // namespace
}  // namespace vx
