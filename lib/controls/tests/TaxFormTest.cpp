// Tax-form pages: the reference form file read whole with the identifiers
// its fields ask for, values pulled by sheet with the copies of a dynamic
// sheet and the navigator, the field's sizes and boxes, identifiers painted
// on the screen and on paper, the page panels' list and look-up.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "ControlsTestSupport.h"
#include "controls/VxControls.h"
#include "controls/VxDorodadudud.h"
#include "core/StrUtil.h"
#include "rtl/Finally.h"
#include "rtl/Registry.h"
#include "rtl/Strings.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// The reference form read into a panel on a form of its size.
struct TTaxForm {
  std::unique_ptr<TForm> Form = NewTestForm(800, 1150);
  TPanel* Root = new TPanel(Form.get());
  std::vector<std::string> Unknown;

  TTaxForm() {
    Root->SetParent(Form.get());
    Unknown = LoadFormFile(Root, vx::testing::ReadFileBytes(vx::testing::FixturePath("forms/tax1.frm")));
  }
  template <class T>
  T* Find(const std::string& Name) {
    return dynamic_cast<T*>(Root->FindComponent(Name));
  }
  TNyPageControl* Pages() { return Find<TNyPageControl>("NyPageControl1"); }
};

// Every identifier asked, in order.
struct TAsked {
  std::vector<std::string> Idents;
  std::function<Variant(const std::string&)> Answer = [](const std::string& Ident) { return Variant(Ident); };
  TNyGetValueEvent Callback() {
    return [this](const std::string& Ident, Variant& Value) {
      Idents.push_back(Ident);
      Value = Answer(Ident);
    };
  }
};

TEST(TaxFormFile, ReadsWholeWithTheIdentifiersOfItsStoredCopies) {
  TTaxForm F;
  EXPECT_TRUE(F.Unknown.empty()) << F.Unknown.front();
  TNyPageControl* P = F.Pages();
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(P->PageCount(), 2);
  EXPECT_EQ(P->ActivePageIndex(), 0);
  auto* Sheet1 = F.Find<TNyTabSheet>("NyTabSheet1");
  auto* Sheet2 = F.Find<TNyTabSheet>("NyTabSheet2");
  EXPECT_EQ(Sheet1->Caption(), "Főlap");
  EXPECT_EQ(Sheet2->PageIdent(), "Q1");
  EXPECT_TRUE(Sheet2->DynamicPage());
  EXPECT_EQ(Sheet2->ActiveDynPage(), 2);
  EXPECT_EQ(F.Find<TNyPage>("NyPage2")->Width(), 1074);  // landscape
  EXPECT_EQ(F.Find<TNyPage>("NyPage1")->Height(), 1074);
  auto* Date = F.Find<TNyEdit>("NyEdit2");
  EXPECT_EQ(Date->Mask(), "!!!!.!!.!!");
  EXPECT_EQ(Date->TxtLength(), 10);
  EXPECT_EQ(F.Find<TNyEdit>("NyEdit3")->Alignment(), taRightJustify);
  EXPECT_EQ(F.Find<TNyMemo>("NyMemo1")->Lines()->Count(), 2);
  auto* Grid = F.Find<TNyGridEdit>("NyGridEdit1");
  EXPECT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Grid->ColCount(), 3);
  EXPECT_TRUE(Grid->Round());  // the blocks' defaults stand where the file stores nothing
  EXPECT_EQ(Grid->BorderWidth(), 20);

  // The fields ask at the stored copies; the table's cells have no value
  // style in this file (so they are not asked) and carry their identifiers.
  TAsked Asked;
  for (TNyTabSheet* S : {Sheet1, Sheet2}) FillFieldValues(S, Asked.Callback());
  EXPECT_EQ(Asked.Idents, (std::vector<std::string>{"A0000101001A", "A0000101002A", "A0000101003A",
                                                    "A0000101X12", "Q10002B1007A"}));
  std::vector<std::string> Cells;
  for (int Row = 1; Row <= 3; ++Row)
    for (int Col = 1; Col <= 2; ++Col) Cells.push_back(Grid->CellIdent(Col, Row));
  EXPECT_EQ(Cells, (std::vector<std::string>{"Q10002T0001BA", "Q10002T0001CA", "Q10002T0002BA", "Q10002T0002CA",
                                             "Q10002T0003BA", "Q10002T0003CA"}));
  // Given the value style, they are asked after the fields of the sheet.
  Grid->Cols()->Items(1)->SetEditStyle(csEdit);
  Grid->Cols()->Items(2)->SetEditStyle(csTextEdit);
  Grid->Rows()->Items(0)->SetEditStyle(csText);  // the title row keeps its texts
  Asked.Idents.clear();
  FillFieldValues(Sheet2, Asked.Callback());
  Cells.insert(Cells.begin(), "Q10002B1007A");
  EXPECT_EQ(Asked.Idents, Cells);
  EXPECT_EQ(F.Find<TNyEdit>("NyEdit4")->Caption(), "A0000101X12");
}

TEST(TaxFormFile, EveryPageRendered) {
  TTaxForm F;
  TNyPageControl* P = F.Pages();
  TAsked Asked;
  Asked.Answer = [](const std::string& Ident) -> Variant {
    if (Ident == "A0000101001A") return Variant("8312345678");
    if (Ident == "A0000101002A") return Variant("19830415");
    if (Ident == "A0000101003A") return Variant("Kovács & Társa Kft.");
    if (Ident.find("T0002C") != std::string::npos) return Variant(1234567);
    if (Ident.find("T000") != std::string::npos) return Variant(Ident.substr(6));
    return Variant(Ident);
  };
  P->OnGetValue = Asked.Callback();
  P->OnGetPageCount = [](const std::string& PageIdent, Variant& Count) { Count = PageIdent == "Q1" ? 3 : 1; };
  P->ReloadValues(true);
  F.Form->Show();
  SetShowIdentFlag(true);
  TFinally Off([] { SetShowIdentFlag(false); });
  for (int I = 0; I < P->PageCount(); ++I) {
    P->SetActivePageIndex(I);
    P->UpdateNavigator();
    QImage Shot = F.Form->Widget()->grab().toImage();
    Shot.save(QString::fromStdString(ShotFile("tax1-page" + std::to_string(I + 1) + ".png")));
  }
  EXPECT_EQ(F.Find<TNyEdit>("NyEdit3")->Caption(), "Kovács & Társa Kft.");
}

TEST(TaxFormPages, TheUsersTabLoadsASheetOnceAtItsFirstCopy) {
  TTaxForm F;
  TNyPageControl* P = F.Pages();
  auto* Sheet = F.Find<TNyTabSheet>("NyTabSheet2");
  TAsked Asked;
  P->OnGetValue = Asked.Callback();
  P->OnGetPageCount = [](const std::string&, Variant& V) { V = 4; };
  F.Form->Show();
  P->ReloadValues(false);  // the active (first) sheet only
  EXPECT_FALSE(Sheet->ValuesLoaded());
  Asked.Idents.clear();
  Sheet->SetActiveDynPage(3);  // another copy shown before: asks again, stays not loaded
  EXPECT_EQ(Asked.Idents, (std::vector<std::string>{"Q10003B1007A"}));
  EXPECT_FALSE(Sheet->ValuesLoaded());
  Asked.Idents.clear();
  TRect Tab = P->TabRect(1);
  ClickAt(P, (Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2);
  ASSERT_EQ(P->ActivePage(), Sheet);
  EXPECT_TRUE(Sheet->ValuesLoaded());
  EXPECT_EQ(Sheet->ActiveDynPage(), 1);
  EXPECT_EQ(Asked.Idents, (std::vector<std::string>{"Q10001B1007A"}));
  EXPECT_EQ(Sheet->DynPageCount(), 4);
  EXPECT_EQ(P->Navigator()->Label1->Caption(), "1 / 4");
  // Back and forth again: loaded once per item.
  Asked.Idents.clear();
  Tab = P->TabRect(0);
  ClickAt(P, (Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2);
  Tab = P->TabRect(1);
  ClickAt(P, (Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2);
  EXPECT_TRUE(Asked.Idents.empty());
}

TEST(TaxFormPages, ADynamicSheetPagesThroughItsCopiesWithTheNavigator) {
  TTaxForm F;
  TNyPageControl* P = F.Pages();
  auto* Sheet = F.Find<TNyTabSheet>("NyTabSheet2");
  TAsked Asked;
  int Count = 5;
  P->OnGetValue = Asked.Callback();
  P->OnGetPageCount = [&](const std::string& PageIdent, Variant& V) {
    EXPECT_EQ(PageIdent, "Q1");  // the page part, not the sheet identifier
    V = Count;
  };
  F.Form->Show();
  P->SetActivePage(Sheet);  // from code: no change event, nothing loaded
  EXPECT_TRUE(Asked.Idents.empty());
  P->ReloadValues(false);
  EXPECT_TRUE(Sheet->ValuesLoaded());
  EXPECT_EQ(Sheet->ActiveDynPage(), 1);  // each load starts at the first copy
  EXPECT_EQ(Asked.Idents.front(), "Q10001B1007A");
  TNyBtnForm* Nav = P->Navigator();
  EXPECT_EQ(Nav->Parent(), Sheet);
  EXPECT_TRUE(Nav->Visible());
  EXPECT_EQ(Nav->Label1->Caption(), "1 / 5");

  struct {
    TNyNavButton* Button;
    int Copy;
    bool Back, Forward;
  } Steps[] = {
      {Nav->SpeedButton2, 2, true, true}, {Nav->SpeedButton2, 3, true, true}, {Nav->SpeedButton2, 4, true, true},
      {Nav->SpeedButton1, 5, true, false}, {Nav->SpeedButton3, 4, true, true}, {Nav->SpeedButton4, 1, false, true},
  };
  for (auto& S : Steps) {
    Asked.Idents.clear();
    ClickAt(S.Button, 10, 8);
    EXPECT_EQ(Sheet->ActiveDynPage(), S.Copy);
    ASSERT_FALSE(Asked.Idents.empty());
    EXPECT_EQ(Asked.Idents.front(), "Q1" + ZeroPadInt(S.Copy, 4) + "B1007A");
    EXPECT_EQ(Nav->Label1->Caption(), std::to_string(S.Copy) + " / 5");
    EXPECT_EQ(Nav->SpeedButton4->Enabled(), S.Back);
    EXPECT_EQ(Nav->SpeedButton3->Enabled(), S.Back);
    EXPECT_EQ(Nav->SpeedButton2->Enabled(), S.Forward);
    EXPECT_EQ(Nav->SpeedButton1->Enabled(), S.Forward);
  }
  // A single copy disables every arrow; a static sheet never shows the navigator.
  Count = 1;
  P->ReloadValues(false);
  EXPECT_EQ(Nav->Label1->Caption(), "1 / 1");
  for (auto* B : {Nav->SpeedButton1, Nav->SpeedButton2, Nav->SpeedButton3, Nav->SpeedButton4})
    EXPECT_FALSE(B->Enabled());
  P->SetActivePageIndex(0);
  P->UpdateNavigator();
  EXPECT_FALSE(Nav->Visible());
  // The padding never cuts.
  Sheet->SetActiveDynPage(12345);
  EXPECT_EQ(Sheet->GetSheetIdent(), "Q112345");
  // A count that is no number leaves the sheet not loaded.
  P->OnGetPageCount = [](const std::string&, Variant& V) { V = Variant("sok"); };
  EXPECT_ANY_THROW(P->ReloadValues(false));
  EXPECT_FALSE(P->ActiveNySheet()->ValuesLoaded());
}

}  // namespace
}  // namespace vx
