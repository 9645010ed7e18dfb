// Page controls, tab sheets and tab controls: pages read from form files,
// the user's tab choice with OnChanging/OnChange (and none from code),
// hidden tabs, keys, the display area, pages that are not showing painted
// for print, and the gallery picture of the group.
#include <gtest/gtest.h>

#include <QApplication>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// A sheet that records whether it belonged to a page control while its
// own properties were read (the tax-form sheets rely on not).
class TProbeSheet : public TTabSheet {
  VX_CLASS(TProbeSheet, TTabSheet)

 public:
  using TTabSheet::TTabSheet;
  std::string Mark() const { return FMark; }
  void SetMark(const std::string& Value) {
    FMark = Value;
    SawPageControl = PageControl() != nullptr;
  }
  bool SawPageControl = true;

 private:
  std::string FMark;
};

VX_CLASS_IMPL(TProbeSheet) { P.Prop("Mark", &TProbeSheet::Mark, &TProbeSheet::SetMark); }

constexpr const char* PagesText = R"(object Form1: TForm
  Left = 0
  Top = 0
  BorderStyle = bsNone
  ClientHeight = 200
  ClientWidth = 300
  object Pages: TPageControl
    Left = 0
    Top = 0
    Width = 300
    Height = 200
    ActivePage = Second
    Align = alClient
    TabOrder = 0
    object First: TProbeSheet
      Caption = 'Általános'
      Mark = 'a'
      object Panel1: TTestPanel
        Left = 0
        Top = 0
        Width = 100
        Height = 50
        Align = alClient
      end
    end
    object Hidden: TTabSheet
      Caption = 'Rejtett'
      TabVisible = False
    end
    object Second: TTabSheet
      Caption = 'Ütemezés'
    end
  end
end
)";

struct TPagesForm {
  std::unique_ptr<TForm> Form;
  TPageControl* Pages;
  TProbeSheet* First;
  TTabSheet* Hidden;
  TTabSheet* Second;
};

TPagesForm LoadPages() {
  RegisterUiClasses();
  RegisterComCtrlsClasses();
  RegisterTestControls();
  RegisterClasses({TProbeSheet::StaticClass()});
  TPagesForm F;
  F.Form = std::make_unique<TForm>(nullptr);
  F.Form->LoadFromText(PagesText);
  F.Form->AfterConstruction();
  F.Pages = dynamic_cast<TPageControl*>(F.Form->FindComponent("Pages"));
  F.First = dynamic_cast<TProbeSheet*>(F.Form->FindComponent("First"));
  F.Hidden = dynamic_cast<TTabSheet*>(F.Form->FindComponent("Hidden"));
  F.Second = dynamic_cast<TTabSheet*>(F.Form->FindComponent("Second"));
  return F;
}

TEST(PageControl, ReadsPagesFromAFormFile) {
  TPagesForm F = LoadPages();
  ASSERT_TRUE(F.Pages && F.First && F.Hidden && F.Second);
  EXPECT_FALSE(F.First->SawPageControl);  // joined after its properties
  ASSERT_EQ(F.Pages->PageCount(), 3);
  EXPECT_EQ(F.Pages->Pages(0), F.First);
  EXPECT_EQ(F.Pages->Pages(2), F.Second);
  EXPECT_EQ(F.Second->PageIndex(), 2);
  EXPECT_EQ(F.Pages->ActivePage(), F.Second);
  // Tab indexes count visible tabs only.
  EXPECT_EQ(F.Second->TabIndex(), 1);
  EXPECT_EQ(F.Hidden->TabIndex(), -1);
  EXPECT_EQ(F.Pages->TabIndex(), 1);
  EXPECT_TRUE(F.Second->Visible());
  EXPECT_FALSE(F.First->Visible());
  // Every page has the display area, shown or not (font of 13-pixel lines).
  EXPECT_EQ(F.Pages->DisplayRect(), Rect(4, 24, 296, 196));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(F.Pages->Pages(i)->BoundsRect(), Rect(4, 24, 296, 196)) << i;
  EXPECT_EQ(F.First->Controls(0)->BoundsRect(), Rect(0, 0, 292, 172));
  EXPECT_THROW(F.Pages->Pages(3), EListError);
}

TEST(PageControl, UserChoiceAsksOnChangingAndFiresOnChangeButCodeDoesNot) {
  TPagesForm F = LoadPages();
  std::vector<std::string> Log;
  bool Allow = true;
  F.Pages->OnChanging = [&](TObject*, bool& AllowChange) {
    Log.push_back("changing from " + F.Pages->ActivePage()->Name());
    AllowChange = Allow;
  };
  F.Pages->OnChange = [&](TObject*) { Log.push_back("change to " + F.Pages->ActivePage()->Name()); };
  F.First->OnShow = [&](TObject*) { Log.push_back("show First"); };
  ShowForm(F.Form.get());

  TRect T0 = F.Pages->TabRect(0);
  Allow = false;
  Click(F.Pages, T0.Left + 5, T0.Top + 5);
  EXPECT_EQ(F.Pages->ActivePage(), F.Second);
  Allow = true;
  Click(F.Pages, T0.Left + 5, T0.Top + 5);
  EXPECT_EQ(F.Pages->ActivePage(), F.First);
  EXPECT_EQ(Log, (std::vector<std::string>{"changing from Second", "changing from Second", "show First",
                                           "change to First"}));
  EXPECT_TRUE(F.Pages->Focused());

  // The arrow keys go through the same steps; from code nothing fires.
  Log.clear();
  Key(F.Form.get(), Qt::Key_Right);
  EXPECT_EQ(F.Pages->ActivePage(), F.Second);
  F.Pages->SetActivePage(F.First);
  F.Pages->SetActivePageIndex(2);
  F.Pages->SetTabIndex(0);
  EXPECT_EQ(F.Pages->ActivePage(), F.First);
  EXPECT_EQ(Log, (std::vector<std::string>{"changing from First", "change to Second", "show First", "show First"}));

  // Ctrl+Tab from a control inside a page steps to the next visible tab.
  auto* Inner = new TTestEdit(F.Form.get());
  Inner->SetParent(F.First);
  Inner->SetFocus();
  Log.clear();
  Key(F.Form.get(), Qt::Key_Tab, TMods::Ctrl);
  EXPECT_EQ(F.Pages->ActivePage(), F.Second);
  EXPECT_EQ(Log, (std::vector<std::string>{"changing from First", "change to Second"}));
  EXPECT_TRUE(F.Pages->Focused());  // the focus left the page that went away
}

TEST(PageControl, HiddenTabsAndRemovedPages) {
  TPagesForm F = LoadPages();
  // The hidden tab is not hit; showing it puts it between the others.
  F.Hidden->SetTabVisible(true);
  EXPECT_EQ(F.Hidden->TabIndex(), 1);
  EXPECT_EQ(F.Second->TabIndex(), 2);
  EXPECT_EQ(F.Pages->TabIndex(), 2);
  // Hiding the active page's tab shows the next page with a visible tab.
  F.Second->SetTabVisible(false);
  EXPECT_EQ(F.Pages->ActivePage(), F.First);
  EXPECT_EQ(F.Pages->TabIndex(), 0);
  EXPECT_EQ(F.Pages->FindNextPage(F.First, false, true), F.Hidden);
  EXPECT_EQ(F.Pages->FindNextPage(F.First, false, false), F.Second);
  // Moving and freeing pages.
  F.Second->SetPageIndex(0);
  EXPECT_EQ(F.Pages->Pages(0), F.Second);
  delete F.First;
  EXPECT_EQ(F.Pages->PageCount(), 2);
  EXPECT_EQ(F.Pages->ActivePage(), F.Hidden);
  // A sheet of another page control cannot become the active page.
  TPageControl Other(nullptr);
  auto* Stray = new TTabSheet(&Other);
  Stray->SetPageControl(&Other);
  EXPECT_THROW(F.Pages->SetActivePage(Stray), EInvalidOperation);
  EXPECT_EQ(Other.ActivePage(), nullptr);
  Other.SetActivePage(Stray);
  EXPECT_TRUE(Stray->Visible());
}

TEST(PageControl, PageThatIsNotShowingPaintsForPrint) {
  TPagesForm F = LoadPages();
  auto* Panel = dynamic_cast<TTestPanel*>(F.Form->FindComponent("Panel1"));
  Panel->SetColor(clAqua);
  Panel->PrintColor = clYellow;
  ASSERT_FALSE(F.First->Visible());
  TBitmap B;
  B.SetSize(300, 200);
  F.First->PaintTo(B.Canvas(), 0, 0);
  EXPECT_EQ(B.Canvas()->Pixels(150, 100), clYellow);
  EXPECT_EQ(B.Canvas()->Pixels(290, 170), clYellow);  // the page's whole size
  EXPECT_FALSE(F.First->Visible());
}

TEST(TabControl, TabsAtTheBottomAndScrollingRow) {
  auto Form = ShownForm(300, 150);
  auto* Tabs = new TTabControl(Form.get());
  Tabs->SetParent(Form.get());
  Tabs->SetBounds(0, 0, 300, 150);
  Tabs->SetTabPosition(tpBottom);
  for (int i = 1; i <= 3; ++i) Tabs->Tabs()->Add(std::to_string(i) + ".nyomtató");
  Tabs->SetTabIndex(0);
  EXPECT_EQ(Tabs->DisplayRect(), Rect(4, 4, 296, 126));
  // A child aligned to the client fills the display area.
  auto* Panel = new TTestPanel(Form.get());
  Panel->SetParent(Tabs);
  Panel->SetAlign(alClient);
  EXPECT_EQ(Panel->BoundsRect(), Rect(4, 4, 296, 126));
  int Changes = 0;
  Tabs->OnChange = [&](TObject*) { ++Changes; };
  ShowForm(Form.get());
  TRect T2 = Tabs->TabRect(2);
  EXPECT_GT(T2.Top, 126);
  Click(Tabs, T2.Left + 4, T2.Top + 4);
  EXPECT_EQ(Tabs->TabIndex(), 2);
  EXPECT_EQ(Changes, 1);
  // Deleting the selected tab leaves none selected; out of range selects none.
  Tabs->Tabs()->Delete(2);
  EXPECT_EQ(Tabs->TabIndex(), -1);
  Tabs->SetTabIndex(7);
  EXPECT_EQ(Tabs->TabIndex(), -1);

  // More tabs than fit: arrows at the end of the row scroll it, and a
  // selected tab is scrolled into view.
  for (int i = 3; i <= 12; ++i) Tabs->Tabs()->Add(std::to_string(i) + ".nyomtató");
  EXPECT_TRUE(IsRectEmpty(Tabs->TabRect(11)));
  Tabs->SetTabIndex(11);
  EXPECT_FALSE(IsRectEmpty(Tabs->TabRect(11)));
  EXPECT_GT(Tabs->FirstVisibleTab(), 0);
  EXPECT_TRUE(IsRectEmpty(Tabs->TabRect(0)));
  int First = Tabs->FirstVisibleTab();
  Click(Tabs, 300 - 32 + 4, 150 - 10);  // the left arrow
  EXPECT_EQ(Tabs->FirstVisibleTab(), First - 1);
  EXPECT_EQ(Tabs->IndexOfTabAt(300 - 32 + 4, 150 - 10), -1);
}

TEST(TabControl, Gallery) {
  RegisterTestControls();
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 620, 230);
  Form->SetColor(clBtnFace);
  auto* Pages = new TPageControl(Form.get());
  Pages->SetParent(Form.get());
  Pages->SetBounds(8, 8, 290, 210);
  const char* Captions[] = {"Általános", "fájlok", "Ütemezés", "Események"};
  for (const char* C : Captions) {
    auto* S = new TTabSheet(Form.get());
    S->SetPageControl(Pages);
    S->SetCaption(C);
  }
  Pages->Pages(3)->SetTabVisible(false);
  Pages->SetActivePageIndex(1);
  auto* Inner = new TTestPanel(Form.get());
  Inner->SetParent(Pages->Pages(1));
  Inner->SetBounds(8, 8, 150, 41);
  Inner->SetCaption("Forrás");
  auto* Tabs = new TTabControl(Form.get());
  Tabs->SetParent(Form.get());
  Tabs->SetBounds(310, 8, 300, 100);
  Tabs->SetTabPosition(tpBottom);
  for (int i = 1; i <= 3; ++i) Tabs->Tabs()->Add(std::to_string(i) + ".nyomtató");
  Tabs->SetTabIndex(1);
  auto* Many = new TTabControl(Form.get());
  Many->SetParent(Form.get());
  Many->SetBounds(310, 118, 300, 100);
  for (int i = 1; i <= 9; ++i) Many->Tabs()->Add("Lap " + std::to_string(i));
  Many->SetTabIndex(8);
  Tabs->SetEnabled(false);
  Form->AfterConstruction();
  auto Shot = SnapshotControl(Form.get());
  SaveBitmapAsPng(Shot.get(), ShotFile("gallery-tabs.png"));
  // The frame of the page area and the face colour inside it, exact.
  TCanvas* C = Shot->Canvas();
  EXPECT_EQ(C->Pixels(8 + 100, 8 + 209), clBlack);
  EXPECT_EQ(C->Pixels(8 + 200, 8 + 150), clSilver);
  // The scroll arrows point outwards: inside the left button (its frame
  // left out) the first dark column is the point, the last the base.
  auto DarkIn = [&](int X) {
    int N = 0;
    for (int Y = 118 + 4; Y < 118 + 16; ++Y) N += C->Pixels(X, Y) == clBlack;
    return N;
  };
  int First = 310 + 270, Last = 310 + 281;
  while (First < Last && DarkIn(First) == 0) ++First;
  while (Last > First && DarkIn(Last) == 0) --Last;
  EXPECT_EQ(DarkIn(First), 1);
  EXPECT_EQ(DarkIn(Last), 7);
}

}  // namespace
}  // namespace vx
