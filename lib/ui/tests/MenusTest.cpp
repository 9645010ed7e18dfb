// Menus: items and their tree, short-cut keys, pop-up menus with real
// input, sub-menus that set themselves up as they open, a form's menu bar,
// menus read from form files, and a picture of the menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QWindow>

#include "rtl/ClassBuilder.h"
#include "rtl/MemoryStream.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/QtBridge.h"

namespace vx {
namespace {

using namespace vx::test;

// Creates an item owned by Owner, which may be nullptr, and adds it to Parent only when one is
// given. An item made without a parent stays loose, so a test can place it later with Insert.
TMenuItem* NewItem(TComponent* Owner, const std::string& Caption, TMenuItem* Parent = nullptr) {
  auto* Item = new TMenuItem(Owner);
  Item->SetCaption(Caption);
  if (Parent) Parent->Add(Item);
  return Item;
}

// The texts of a Qt menu's entries, in code page 1250 ("-" for a separator).
std::vector<std::string> ActionTexts(QWidget* Menu) {
  std::vector<std::string> Texts;
  // Qt's text for an item with a short cut has the key's name after a tab, as in "Adatok
  // frissítése\tF5". Escaped ampersands keep both characters, as in "R&&D Kft.".
  for (QAction* A : Menu->actions()) Texts.push_back(A->isSeparator() ? "-" : FromQString(A->text()));
  return Texts;
}

// Compares each entry's whole Qt text, so callers must pass the text exactly as Qt holds it, tab
// and short cut included. Returns the first match, or nullptr when nothing matches.
QAction* ActionWithText(QWidget* Menu, const std::string& Text) {
  for (QAction* A : Menu->actions())
    if (A->text() == ToQString(Text)) return A;
  return nullptr;
}

// The ASSERT leaves only this helper, but it fails the test when the widget is not a QMenu or has
// no such entry. Otherwise it left-clicks the centre of the entry's rectangle.
void ClickAction(QWidget* Popup, const std::string& Text) {
  auto* Menu = qobject_cast<QMenu*>(Popup);
  QAction* A = ActionWithText(Popup, Text);
  ASSERT_TRUE(Menu && A) << AnsiToUtf8(Text);
  QTest::mouseClick(Menu, Qt::LeftButton, Qt::NoModifier, Menu->actionGeometry(A).center());
}

// The cases show how a short cut is packed: the key code sits in the low byte, Ctrl adds 0x4000
// (0x402E is Ctrl+Del), Shift adds 0x2000 (0x6041 is 0x4000 + 0x2000 + 'A') and Alt adds 0x8000
// (32808 is 0x8028, Alt+Down).
TEST(ShortCuts, NumbersAndTexts) {
  const struct {
    uint16_t Key;
    TShiftState Shift;
    TShortCut Value;
    const char* Text;
  } Cases[] = {
      {VK_DOWN, {ssAlt}, 32808, "Alt+Down"},  // the combo edits' ClickKey
      {VK_F5, {}, 116, "F5"},
      {'A', {ssCtrl, ssShift}, 0x6041, "Shift+Ctrl+A"},
      {VK_DELETE, {ssCtrl}, 0x402E, "Ctrl+Del"},
      {VK_NEXT, {}, 0x22, "PgDn"},
      {VK_MULTIPLY, {}, 0x6A, ""},  // no name: no text
  };
  // Each case goes both ways: packing, naming, then unpacking back to the same key and shift
  // state. This holds even for VK_MULTIPLY, which gets no text.
  for (const auto& C : Cases) {
    EXPECT_EQ(ShortCut(C.Key, C.Shift), C.Value) << C.Text;
    EXPECT_EQ(ShortCutToText(C.Value), C.Text) << C.Value;
    uint16_t Key;
    TShiftState Shift;
    ShortCutToKey(C.Value, Key, Shift);
    EXPECT_EQ(Key, C.Key);
    EXPECT_EQ(Shift, C.Shift);
  }
  // Each "&" is doubled so that it shows as itself and does not mark the next letter as the
  // accelerator.
  EXPECT_EQ(EscapeHotkeys("R&D és & Társa"), "R&&D és && Társa");
}

TEST(MenuItems, TreeAddInsertRemoveAndFree) {
  auto Form = std::make_unique<TForm>(nullptr);
  auto* Menu = new TPopupMenu(Form.get());
  TMenuItem* Root = Menu->Items();
  TMenuItem* A = NewItem(Form.get(), "&Első", Root);
  TMenuItem* C = NewItem(Form.get(), "Harmadik", Root);
  TMenuItem* B = NewItem(Form.get(), "Második");
  // B was made without a parent, so inserting it at 1 gives the order A, B, C.
  Root->Insert(1, B);
  TMenuItem* Sub = NewItem(Form.get(), "Al", B);
  EXPECT_EQ(Root->Count(), 3);
  EXPECT_EQ(Root->Items(1), B);
  EXPECT_EQ(B->MenuIndex(), 1);
  // Find skips the "&" in "&Első" and matches the lower-case query.
  EXPECT_EQ(Root->Find("első"), A);  // accelerator and case ignored
  EXPECT_EQ(Sub->GetParentMenu(), Menu);
  // An item that already has a parent is refused, and so is adding B under Sub, which would put B
  // inside its own sub-tree.
  EXPECT_THROW(Root->Add(B), EMenuError);  // it has a parent already
  EXPECT_THROW(Sub->Add(B), EMenuError);   // nor under its own child
  // With three items the indices run from 0 to 2, so index 3 throws.
  EXPECT_THROW(Root->Items(3), EMenuError);
  // Moving C to the front gives C, A, B.
  C->SetMenuIndex(0);
  EXPECT_EQ(Root->IndexOf(C), 0);
  // Freeing an item takes it out and frees its sub-items; Remove keeps it.
  int Components = Form->ComponentCount();
  // B and Sub are both owned by the form, so freeing B (which frees Sub) lowers the component
  // count by 2 and leaves C, A under the root.
  delete B;
  EXPECT_EQ(Root->Count(), 2);
  EXPECT_EQ(Form->ComponentCount(), Components - 2);
  // Remove only detaches A. Adding it back appends it after C, and Delete(0) then takes C out,
  // leaving A alone.
  Root->Remove(A);
  EXPECT_EQ(A->Parent(), nullptr);
  Root->Add(A);
  Root->Delete(0);
  EXPECT_EQ(Root->Count(), 1);
  EXPECT_EQ(Root->Items(0), A);
  Root->Clear();
  EXPECT_EQ(Root->Count(), 0);
}

TEST(MenuItems, RadioGroupsAutoCheckAndDefault) {
  TPopupMenu Menu(nullptr);
  TMenuItem* Root = Menu.Items();
  std::vector<TMenuItem*> Items;
  // Items 0 and 1 share group 1 and item 2 is alone in group 2, so checking one radio item affects
  // only its own group.
  for (int G : {1, 1, 2}) {
    TMenuItem* I = NewItem(nullptr, "x", Root);
    I->SetRadioItem(true);
    I->SetGroupIndex(static_cast<uint8_t>(G));
    I->SetAutoCheck(true);
    Items.push_back(I);
  }
  Items[0]->SetChecked(true);
  Items[2]->SetChecked(true);
  Items[1]->Click();  // a radio item with AutoCheck becomes the group's checked one
  EXPECT_FALSE(Items[0]->Checked());
  EXPECT_TRUE(Items[1]->Checked());
  EXPECT_TRUE(Items[2]->Checked());  // another group
  // Clicking an already checked radio item leaves it checked; it does not toggle.
  Items[1]->Click();
  EXPECT_TRUE(Items[1]->Checked());
  TMenuItem* Switch = NewItem(nullptr, "Automatikus indítás", Root);
  Switch->SetAutoCheck(true);
  // An AutoCheck item that is not a radio item toggles on each click, so two clicks leave it
  // unchecked.
  Switch->Click();
  Switch->Click();
  EXPECT_FALSE(Switch->Checked());
  Items[0]->SetDefault(true);
  // Only one item of a menu can be the default: setting item 2 clears item 0.
  Items[2]->SetDefault(true);
  EXPECT_FALSE(Items[0]->Default());
}

// A form with a panel and an edit on it, shown.
struct TMenuForm {
  std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
  TTestPanel* Panel;
  TTestEdit* Edit;
  // Holds the captions of clicked items and the codes of keys that reached the edit, in the order
  // they happened.
  std::vector<std::string> Log;

  TMenuForm() {
    Form->SetBounds(100, 100, 300, 200);
    Panel = new TTestPanel(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(0, 0, 300, 100);
    Edit = new TTestEdit(Form.get());
    Edit->SetParent(Panel);
    Edit->SetBounds(10, 10, 100, 21);
    // Alt and Ctrl presses are left out, so the log shows only the keys no short cut took. F6
    // arrives as 117 because F5 is 116.
    Edit->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
      if (Key != VK_MENU && Key != VK_CONTROL) Log.push_back("key " + std::to_string(Key));
    };
  }
  TMenuItem* Item(TMenuItem* Parent, const std::string& Caption) {
    TMenuItem* I = NewItem(Form.get(), Caption, Parent);
    // Caption is captured by value, so the handler still has its own copy after this call returns.
    I->OnClick = [this, Caption](TObject*) { Log.push_back(Caption); };
    return I;
  }
  void Show() {
    Form->Show();
    // The edit is focused only after the form is shown, so the keys the tests send reach the edit.
    Edit->SetFocus();
  }
};

TEST(PopupMenus, RightClickShowsTheItemsAndTheChoiceRunsAfterTheMenuClosed) {
  TMenuForm F;
  auto* Menu = new TPopupMenu(F.Form.get());
  F.Panel->SetPopupMenu(Menu);
  TMenuItem* New = F.Item(Menu->Items(), "Új létrehozás");
  F.Item(Menu->Items(), "-");
  F.Item(Menu->Items(), "Másolás")->SetEnabled(false);
  F.Item(Menu->Items(), "Beillesztés")->SetVisible(false);
  TMenuItem* Refresh = F.Item(Menu->Items(), "Adatok frissítése");
  Refresh->SetShortCut(VK_F5);
  Refresh->SetChecked(true);
  New->SetDefault(true);
  F.Item(Menu->Items(), EscapeHotkeys("R&D Kft."));
  Menu->OnPopup = [&](TObject*) { F.Log.push_back("popup"); };
  F.Show();

  std::vector<std::string> Texts;
  bool RefreshChecked = false, CopyEnabled = true, NewBold = false;
  // The handler runs while the pop-up is open. It records the entries' state, then clicks one,
  // which closes the menu.
  WhenPopupShows([&](QWidget* Popup) {
    Texts = ActionTexts(Popup);
    RefreshChecked = ActionWithText(Popup, "Adatok frissítése\tF5")->isChecked();
    CopyEnabled = ActionWithText(Popup, "Másolás")->isEnabled();
    NewBold = qobject_cast<QMenu*>(Popup)->defaultAction() == ActionWithText(Popup, "Új létrehozás");
    ClickAction(Popup, "R&&D Kft.");
  });
  // The click goes to the window, so the point on the panel is mapped into the window's
  // coordinates.
  QPoint Pos = F.Panel->Widget()->mapTo(F.Form->Widget()->window(), QPoint(150, 80));
  QTest::mouseClick(F.Form->Widget()->windowHandle(), Qt::RightButton, Qt::NoModifier, Pos);
  // The hidden "Beillesztés" has no entry, while the disabled "Másolás" stays in the list, greyed.
  EXPECT_EQ(Texts, (std::vector<std::string>{"Új létrehozás", "-", "Másolás", "Adatok frissítése\tF5", "R&&D Kft."}));
  EXPECT_TRUE(RefreshChecked);
  EXPECT_FALSE(CopyEnabled);
  EXPECT_TRUE(NewBold);
  EXPECT_EQ(Menu->PopupComponent(), F.Panel);
  // The chosen item's click runs only after the menu has closed, so the test waits for it.
  ASSERT_TRUE(WaitUntil([&] { return F.Log.size() == 2; }));
  EXPECT_EQ(F.Log, (std::vector<std::string>{"popup", "R&&D Kft."}));

  // Popup returns before the chosen item's click; an item freed meanwhile is not clicked.
  F.Log.clear();
  WhenPopupShows([&](QWidget* Popup) { ClickAction(Popup, "Új létrehozás"); });
  Menu->Popup(150, 150);
  // "returned" comes before the item's caption in the log, which shows that Popup returns before
  // the click runs.
  F.Log.push_back("returned");
  ASSERT_TRUE(WaitUntil([&] { return F.Log.size() == 3; }));
  EXPECT_EQ(F.Log, (std::vector<std::string>{"popup", "returned", "Új létrehozás"}));
  WhenPopupShows([&](QWidget* Popup) { ClickAction(Popup, "Új létrehozás"); });
  Menu->Popup(150, 150);
  // The item is freed before pending events are processed, so its queued click must be dropped.
  // The log gains only the second "popup", giving 4 entries.
  delete New;
  QApplication::processEvents();
  EXPECT_EQ(F.Log.size(), 4u);  // only "popup"
}

// A menu that a press drops down (a tool button's menu) takes that press's
// release; once it has closed, the next press goes where it is aimed.
TEST(PopupMenus, ThePressAfterAMenuDroppedByAPressReachesItsControl) {
  TMenuForm F;
  auto* Menu = new TPopupMenu(F.Form.get());
  F.Item(Menu->Items(), "Első");
  F.Panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    F.Log.push_back("panel");
    // Only the first press opens the menu; any later press is just logged.
    if (F.Log.size() == 1) Menu->Popup(150, 150);
  };
  F.Edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { F.Log.push_back("edit"); };
  F.Show();
  QWindow* Window = F.Form->Widget()->windowHandle();
  const QPoint OnPanel = F.Panel->Widget()->mapTo(F.Form->Widget()->window(), QPoint(150, 80));
  const QPoint OnEdit = F.Edit->Widget()->mapTo(F.Form->Widget()->window(), QPoint(5, 5));
  // The menu holds the mouse: the release comes to its window.
  WhenPopupShows([&](QWidget* Popup) {
    // The release is sent to the pop-up's own window, at the same screen point as the press on the
    // panel.
    const QPoint Release = Popup->mapFromGlobal(F.Form->Widget()->window()->mapToGlobal(OnPanel));
    QTest::mouseRelease(Popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, Release);
    QTest::keyClick(Popup, Qt::Key_Escape);
  });
  QTest::mousePress(Window, Qt::LeftButton, Qt::NoModifier, OnPanel);
  // Escape closes the menu. The wait makes sure no pop-up is still active before the next click.
  ASSERT_TRUE(WaitUntil([] { return !QApplication::activePopupWidget(); }));
  QTest::mouseClick(Window, Qt::LeftButton, Qt::NoModifier, OnEdit);
  EXPECT_EQ(F.Log, (std::vector<std::string>{"panel", "edit"}));
  // After the menu has gone, no control keeps the mouse captured, so the click on the edit reaches
  // it.
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST(PopupMenus, ASubMenuClicksItsItemFirstWhichMaySetItUp) {
  TMenuForm F;
  TPopupMenu Menu(nullptr);
  TMenuItem* Marks = F.Item(Menu.Items(), "Rekordok kijelölése");
  F.Item(Marks, "Rekord kijelölés");
  Marks->OnClick = [&](TObject*) {
    F.Log.push_back("open");
    // The second item is added only while there is one, so opening the sub-menu again does not add
    // it twice.
    if (Marks->Count() == 1) F.Item(Marks, "Összes kijelölése");
  };
  std::vector<std::string> SubTexts;
  WhenPopupShows([&](QWidget* Popup) {
    QWidget* Top = Popup;
    // Registered while the top menu is open and before the click that opens the sub-menu, so it
    // handles the sub-menu that this click shows.
    WhenPopupShows(
        [&](QWidget* Sub) {
          SubTexts = ActionTexts(Sub);
          ClickAction(Sub, "Összes kijelölése");
        },
        Top);
    ClickAction(Popup, "Rekordok kijelölése");
  });
  Menu.Popup(100, 100);
  // The sub-menu already lists the item added in OnClick, so the item was clicked before its
  // sub-menu was built.
  EXPECT_EQ(SubTexts, (std::vector<std::string>{"Rekord kijelölés", "Összes kijelölése"}));
  ASSERT_TRUE(WaitUntil([&] { return F.Log.size() == 2; }));
  EXPECT_EQ(F.Log, (std::vector<std::string>{"open", "Összes kijelölése"}));
}

// A list of 16 x 16 pictures: a red and a blue square with a clear frame of 2 pixels.
TImageList* NewImages(TComponent* Owner) {
  auto* List = new TImageList(Owner);
  TBitmap Strip;
  Strip.SetSize(32, 16);
  Strip.Canvas()->Brush()->SetColor(clFuchsia);
  Strip.Canvas()->FillRect(Rect(0, 0, 32, 16));
  Strip.Canvas()->Brush()->SetColor(clRed);
  Strip.Canvas()->FillRect(Rect(2, 2, 14, 14));
  Strip.Canvas()->Brush()->SetColor(clBlue);
  Strip.Canvas()->FillRect(Rect(18, 2, 30, 14));
  List->AddMasked(&Strip, clFuchsia);
  return List;
}

TEST(PopupMenus, ItemsShowTheirPicturesEmbossedWhenDisabled) {
  TMenuForm F;
  TPopupMenu Menu(nullptr);
  TImageList* Images = NewImages(F.Form.get());
  Menu.SetImages(Images);
  F.Item(Menu.Items(), "Piros")->SetImageIndex(0);
  TMenuItem* Off = F.Item(Menu.Items(), "Kék, tiltva");
  Off->SetImageIndex(1);
  Off->SetEnabled(false);
  F.Item(Menu.Items(), "Nincs kép");
  // The list holds two pictures, indices 0 and 1, so index 2 gets no icon at all.
  F.Item(Menu.Items(), "Túl nagy index")->SetImageIndex(2);
  std::vector<bool> HasIcon;
  QImage Red, BlueOff;
  WhenPopupShows([&](QWidget* Popup) {
    for (QAction* A : Popup->actions()) HasIcon.push_back(!A->icon().isNull());
    // Pixel (8, 8) lies inside the square that spans 2 to 14, so it must be pure red.
    Red = Popup->actions()[0]->icon().pixmap(16, 16).toImage();
    BlueOff = Popup->actions()[1]->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    Popup->close();
  });
  Menu.Popup(100, 100);
  EXPECT_EQ(HasIcon, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(Red.pixelColor(8, 8), QColor(Qt::red));
  EXPECT_EQ(Red.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(BlueOff.pixelColor(8, 8), ToQColor(clBtnShadow));  // embossed: the shape in shadow
  EXPECT_EQ(BlueOff.pixelColor(0, 0).alpha(), 0);

  // Freeing the list clears the menu's Images property. The next pop-up then shows no icon on any
  // entry.
  delete Images;  // the menu forgets a list that goes
  EXPECT_EQ(Menu.Images(), nullptr);
  HasIcon.clear();
  WhenPopupShows([&](QWidget* Popup) {
    for (QAction* A : Popup->actions()) HasIcon.push_back(!A->icon().isNull());
    Popup->close();
  });
  Menu.Popup(100, 100);
  EXPECT_EQ(HasIcon, (std::vector<bool>(4, false)));
}

TEST(ShortCutKeys, ClickTheItemBeforeTheControlSeesTheKey) {
  TMenuForm F;
  auto* Bar = new TMainMenu(F.Form.get());
  TMenuItem* File = F.Item(Bar->Items(), "&File");
  F.Item(File, "Frissítés")->SetShortCut(VK_F5);
  TMenuItem* Off = F.Item(File, "Tiltott");
  Off->SetShortCut(VK_F6);
  Off->SetEnabled(false);
  TMenuItem* Hidden = F.Item(File, "Rejtett");
  Hidden->SetShortCut(VK_F7);
  Hidden->SetVisible(false);
  auto* Popup = new TPopupMenu(F.Form.get());
  // The pop-up belongs to the panel, which is the edit's parent, so its short cut works while the
  // edit has the focus.
  F.Item(Popup->Items(), "Törlés")->SetShortCut(ShortCut('D', {ssCtrl}));
  F.Panel->SetPopupMenu(Popup);  // the edit's parent
  F.Form->SetMenu(Bar);
  F.Show();
  PressKey(F.Form.get(), Qt::Key_F5);
  QTest::keyClick(F.Form->Widget()->windowHandle(), Qt::Key_D, Qt::ControlModifier);
  // The disabled and the hidden items do not take their keys, so F6 and F7 reach the edit as 117
  // and 118. Ctrl+D never reaches it because the pop-up's item took it.
  PressKey(F.Form.get(), Qt::Key_F6);
  PressKey(F.Form.get(), Qt::Key_F7);
  EXPECT_EQ(F.Log, (std::vector<std::string>{"Frissítés", "Törlés", "key 117", "key 118"}));
}

TEST(MainMenus, TheBarStandsAboveTheClientAreaWhichKeepsItsSize) {
  TMenuForm F;
  F.Form->SetClientSize(300, 200);
  auto* Bar = new TMainMenu(F.Form.get());
  TMenuItem* File = F.Item(Bar->Items(), "&File");
  F.Item(File, "Új létrehozás");
  F.Item(File, "-");
  F.Item(File, "Kilépés");
  F.Item(Bar->Items(), "&Névjegy");
  F.Form->SetMenu(Bar);
  EXPECT_EQ(F.Form->ClientRect(), Rect(0, 0, 300, 200));
  // The client area stays 300 x 200. The form's Height adds the bar's 19 pixels plus the frame, 2
  // * 4 + 19, as the sum shows.
  EXPECT_EQ(F.Form->Height(), 200 + 2 * 4 + 19 + 19);
  F.Show();
  QWidget* Window = F.Form->Widget();
  auto* MenuBar = Window->findChild<QMenuBar*>();
  ASSERT_TRUE(MenuBar);
  EXPECT_EQ(ActionTexts(MenuBar), (std::vector<std::string>{"&File", "&Névjegy"}));
  EXPECT_EQ(MenuBar->geometry(), QRect(0, 0, 300, 19));
  // The Qt window holds the bar and the client area, so it is 19 pixels taller than the client
  // height.
  EXPECT_EQ(Window->size(), QSize(300, 219));
  // The controls lie below the bar, at their client coordinates.
  EXPECT_EQ(F.Panel->Widget()->mapTo(Window, QPoint(0, 0)), QPoint(0, 19));
  TPoint Origin = F.Form->ClientOrigin();
  EXPECT_EQ(Origin.Y, F.Form->Top() + 4 + 19 + 19);

  // Alt+F opens "File" (its item is clicked first); a click on an item runs it.
  WhenPopupShows([&](QWidget* Popup) {
    EXPECT_EQ(ActionTexts(Popup), (std::vector<std::string>{"Új létrehozás", "-", "Kilépés"}));
    ClickAction(Popup, "Kilépés");
  });
  // Alt+F first clicks "&File" and then opens it, so the log holds "&File" before "Kilépés".
  QTest::keyClick(Window->windowHandle(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([&] { return F.Log.size() == 2; }));
  EXPECT_EQ(F.Log, (std::vector<std::string>{"&File", "Kilépés"}));

  // Items changed at run time show in the bar; a top-level item without
  // sub-items is a command of the bar.
  F.Log.clear();
  File->SetVisible(false);
  F.Item(Bar->Items(), "Bezárás");
  const std::vector<std::string> Changed{"&Névjegy", "Bezárás"};
  // The bar's entries are polled until they match, because the test does not count on the bar
  // changing at once.
  EXPECT_TRUE(WaitUntil([&] { return ActionTexts(MenuBar) == Changed; }));
  QAction* Close = ActionWithText(MenuBar, "Bezárás");
  ASSERT_TRUE(Close);
  // "Bezárás" has no sub-items, so clicking it on the bar runs its OnClick directly.
  QTest::mouseClick(MenuBar, Qt::LeftButton, Qt::NoModifier, MenuBar->actionGeometry(Close).center());
  ASSERT_TRUE(WaitUntil([&] { return F.Log.size() == 1; }));
  EXPECT_EQ(F.Log[0], "Bezárás");

  // Without the menu the window gives the bar's room back.
  F.Form->SetMenu(nullptr);
  EXPECT_EQ(F.Form->ClientRect(), Rect(0, 0, 300, 200));
  EXPECT_EQ(F.Form->Widget()->findChild<QMenuBar*>(), nullptr);
  EXPECT_EQ(F.Panel->Widget()->mapTo(F.Form->Widget(), QPoint(0, 0)), QPoint(0, 0));
}

constexpr const char* MenuFormText = R"(object MenuForm: TMenuFormClass
  Left = 10
  Top = 10
  Caption = 'Vornel backup'
  ClientHeight = 150
  ClientWidth = 250
  Menu = MainMenu1
  object Panel1: TTestPanel
    Left = 0
    Top = 0
    Width = 250
    Height = 41
    PopupMenu = PopupMenu1
  end
  object MainMenu1: TMainMenu
    Left = 8
    Top = 8
    object File1: TMenuItem
      Caption = 'File'
      object Uj1: TMenuItem
        Caption = 'Új létrehozás'
        ShortCut = 16462
        OnClick = NewClick
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object Kilepes1: TMenuItem
        Caption = 'Kilépés'
      end
    end
    object Nevjegy1: TMenuItem
      Caption = 'Névjegy'
    end
  end
  object PopupMenu1: TPopupMenu
    Alignment = paRight
    Images = ImageList1
    Left = 40
    Top = 8
    object Auto1: TMenuItem
      Caption = 'Automatikus indítás'
      Checked = True
      GroupIndex = 2
      ImageIndex = 3
      RadioItem = True
    end
  end
  object ImageList1: TImageList
    Left = 72
    Top = 8
  end
end
)";

// VX_CLASS_IMPL publishes NewClick under that name, so reading the form text can bind Uj1's
// OnClick to it. NewClicks counts the calls.
class TMenuFormClass : public TForm {
  VX_CLASS(TMenuFormClass, TForm)

 public:
  using TForm::TForm;
  int NewClicks = 0;
  void NewClick(TObject*) { ++NewClicks; }
};

VX_CLASS_IMPL(TMenuFormClass) { P.Method("NewClick", &TMenuFormClass::NewClick); }

// Runs the same checks on a form read from text and on one read back from a stream. Clicks refers
// to that form's own counter.
void CheckMenuForm(TForm* Form, int& Clicks) {
  auto* Bar = dynamic_cast<TMainMenu*>(Form->FindComponent("MainMenu1"));
  auto* Popup = dynamic_cast<TPopupMenu*>(Form->FindComponent("PopupMenu1"));
  ASSERT_TRUE(Bar && Popup);
  EXPECT_EQ(Form->Menu(), Bar);
  EXPECT_EQ(Popup->Images(), Form->FindComponent("ImageList1"));
  // The client size from the file holds even though the menu bar is added above it.
  EXPECT_EQ(Form->ClientRect(), Rect(0, 0, 250, 150));  // the file's client size holds under the bar
  EXPECT_EQ(dynamic_cast<TControl*>(Form->FindComponent("Panel1"))->PopupMenu(), Popup);
  ASSERT_EQ(Bar->Items()->Count(), 2);
  TMenuItem* File = Bar->Items()->Items(0);
  EXPECT_EQ(File->Name(), "File1");
  ASSERT_EQ(File->Count(), 3);
  // An item whose caption is "-" is a separator line.
  EXPECT_TRUE(File->Items(1)->IsLine());
  EXPECT_EQ(File->Items(0)->ShortCut(), ShortCut('N', {ssCtrl}));
  EXPECT_EQ(Popup->Alignment(), paRight);
  TMenuItem* Auto = Popup->Items()->Items(0);
  EXPECT_TRUE(Auto->Checked() && Auto->RadioItem());
  EXPECT_EQ(Auto->GroupIndex(), 2);
  EXPECT_EQ(Auto->ImageIndex(), 3);
  // Clicking Uj1 must run the NewClick method bound from the text, which raises that form's
  // counter to 1.
  File->Items(0)->Click();
  EXPECT_EQ(Clicks, 1);
}

TEST(MenuFormFiles, ItemsReadUnderTheirMenuAndWrittenBack) {
  // Called before reading the form text, which names the test class TTestPanel.
  RegisterTestControls();
  auto Form = std::make_unique<TMenuFormClass>(nullptr);
  Form->LoadFromText(MenuFormText);
  CheckMenuForm(Form.get(), Form->NewClicks);
  // Written out and read into a new form: the same menus.
  TMemoryStream Stream;
  Stream.WriteComponent(Form.get());
  // The stream is rewound after writing so that the second form reads it from the start.
  Stream.SetPosition(0);
  auto Again = std::make_unique<TMenuFormClass>(nullptr);
  Again->LoadFromStream(&Stream);
  CheckMenuForm(Again.get(), Again->NewClicks);
}

// --- A picture of the menus -------------------------------------------------------------------------

TEST(MenuPictures, BarWithAnOpenSubMenuAndAPopupMenu) {
  TMenuForm F;
  F.Form->SetCaption("Vornel backup");
  F.Form->SetClientSize(320, 170);
  F.Panel->SetCaption("");
  auto* Bar = new TMainMenu(F.Form.get());
  TMenuItem* File = F.Item(Bar->Items(), "&File");
  for (const char* C : {"Új &létrehozás", "Kijelölt(ek) &törlése", "Á&tnevezés", "T&ulajdonságok", "-",
                        "Mentés &indítás", "-", "&Kilépés"})
    F.Item(File, C);
  File->Items(0)->SetShortCut(ShortCut('N', {ssCtrl}));
  File->Items(2)->SetEnabled(false);
  File->Items(5)->SetDefault(true);
  F.Item(Bar->Items(), "&Névjegy");
  F.Form->SetMenu(Bar);
  TPopupMenu Popup(nullptr);
  TMenuItem* Auto = F.Item(Popup.Items(), "Automatikus indítás");
  Auto->SetChecked(true);
  F.Item(Popup.Items(), "-");
  TMenuItem* Zoom = F.Item(Popup.Items(), "Nagyítás");
  for (const char* C : {"50 %", "100 %", "200 %"}) {
    TMenuItem* Z = F.Item(Zoom, C);
    Z->SetRadioItem(true);
  }
  Zoom->Items(1)->SetChecked(true);
  F.Item(Popup.Items(), EscapeHotkeys("Kovács & Társa"))->SetImageIndex(0);
  TMenuItem* Off = F.Item(Popup.Items(), "Tiltott képpel");
  Off->SetImageIndex(1);
  Off->SetEnabled(false);
  Popup.SetImages(NewImages(F.Form.get()));
  F.Show();

  QWidget* Window = F.Form->Widget();
  // The menus are pasted onto a teal background, so any part the grabs do not cover keeps that
  // colour.
  QImage Picture(560, 260, QImage::Format_RGB32);
  Picture.fill(QColor(0, 128, 128));
  QPainter Painter(&Picture);
  auto Paste = [&](QWidget* W, QPoint At) { Painter.drawImage(At, W->grab().toImage()); };
  bool BarPasted = false;
  WhenPopupShows([&](QWidget* Menu) {
    Paste(Window, {10, 10});
    // The menu's screen offset from the window is added to the window's place in the picture (10,
    // 10), so the menu lands where it dropped down.
    Paste(Menu, QPoint(10, 10) + Menu->mapToGlobal(QPoint()) - Window->mapToGlobal(QPoint()));
    Menu->close();
    // Set last, after both grabs, so the wait below lasts until the bar's picture is complete.
    BarPasted = true;
  });
  QTest::keyClick(Window->windowHandle(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([&] { return BarPasted; }));
  WhenPopupShows([&](QWidget* Menu) {
    Paste(Menu, {350, 10});
    Menu->close();
  });
  // The pop-up's grab is placed at (350, 10) whatever its position on screen.
  Popup.Popup(0, 0);
  // The painter is ended before the picture is saved, so all the drawing is written to it first.
  Painter.end();
  Picture.save(QString::fromStdString(ShotFile("menus.png")));
  // Only "&File" was clicked, as it opened. Both menus were closed without any of their items
  // being chosen.
  EXPECT_EQ(F.Log.size(), 1u);  // "File", clicked as it opened
}

}  // namespace
}  // namespace vx
