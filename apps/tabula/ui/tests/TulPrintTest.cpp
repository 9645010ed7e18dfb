// The print dialog on the demo installation, offscreen, opened from the
// main window's printer button, printing on the recording printer: the
// lists of items and pages, items printed in one job or in one job each,
// the copies of a dynamic page, the number of copies, a blank print.
#include <gtest/gtest.h>

#include "TabulaUiTestSupport.h"
#include "controls/VxCheckLst.h"
#include "controls/VxDorodadudud.h"
#include "controls/VxStdCtrls.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "dbf/DbfNtx.h"
#include "rtl/Finally.h"
#include "rtl/Registry.h"
#include "tabula/TabulaModel.h"
#include "tabula/TabulaTables.h"
#include "tabula/ui/TabulaMain.h"
#include "tabula/ui/TulPrint.h"
#include "testing/DialogScript.h"
#include "testing/tabula/DemoTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Buttons.h"
#include "ui/DBCtrls.h"
#include "ui/ListBoxes.h"
#include "ui/Printers.h"
#include "ui/Snapshot.h"
#include "ui/Spin.h"

namespace vx {
namespace {

using TJob = TRecordingPrinter::TJob;

class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemCtrl()->Clear();
    SystemCtrl()->AddSystem(new TVxSystemIni());
    Rec = new TRecordingPrinter();
    Old = SetPrinter(Rec);
    Form.reset(NewForm<TTabulaForm>(nullptr));
    Form->Show();
  }
  void TearDown() override {
    Form.reset();
    delete SetPrinter(Old);
  }

  TTabulaModel& M() { return Form->Model(); }
  void ChooseKind(const std::string& Id) {
    ASSERT_TRUE(LocateExact(*M().NyVany(), "Nyomt_ID", {PadRStr(Id, 10, " ")})) << Id;
    Form->NyVanyLookupCloseUp(Form->NyVanyLookup);
  }
  // Opens the dialog with the printer button and runs Act on it while it
  // shows; it is closed (Mégsem) when Act left it open.
  void WithDialog(const std::function<void(TTulPrintForm&)>& Act) {
    bool Shown = false;
    test::WhenModalShows([&](QWidget*) {
      auto* D = dynamic_cast<TTulPrintForm*>(Screen()->ActiveForm());
      ASSERT_NE(D, nullptr);
      Shown = true;
      EXPECT_TRUE(M().Printing);
      Act(*D);
      if (D->ModalResult() == mrNone) D->BitBtn4->Click();
    });
    Form->PrinterClickClick(Form->PrinterClick);
    EXPECT_TRUE(Shown);
    EXPECT_FALSE(M().Printing);
  }
  static std::vector<std::string> Entries(TVxChecklistBox* List) {
    std::vector<std::string> E;
    for (int I = 0; I < List->Items()->Count(); ++I) E.push_back(List->Items()->Strings(I));
    return E;
  }
  static std::vector<int> CheckedEntries(TVxChecklistBox* List) {
    std::vector<int> E;
    for (int I = 0; I < List->Items()->Count(); ++I)
      if (List->Checked(I)) E.push_back(I);
    return E;
  }
  // The page pictures of a job, each as the sheet would come out (PNG
  // files named Name-job-page, to be looked at).
  std::vector<std::string> PageImages(size_t Job, const std::string& Name) {
    std::vector<std::string> Images;
    for (size_t P = 0; P < Rec->Jobs()[Job].Pages.size(); ++P) {
      const std::string File = test::ShotFile(Name + "-" + std::to_string(Job) + "-" + std::to_string(P) + ".png");
      SaveBitmapAsPng(Rec->PageBitmap(Job, P, 50).get(), File);
      Images.push_back(vx::testing::ReadFileBytes(File));
    }
    return Images;
  }
  std::string Field(const std::string& Ident) { return test::PageFieldText(Form->Box, Ident); }

  demo::testing::TDemoFolder Demo;
  TRecordingPrinter* Rec = nullptr;
  TPrinter* Old = nullptr;
  std::unique_ptr<TTabulaForm> Form;
};

constexpr const char* Name = "A0000101001A";  // the person's name on M30's first page

TEST_F(PrintDialog, ListsTheItemsWithTheShownOneCheckedAndEveryPageWithTheCopiesOfADynamicOne) {
  ChooseKind("2458");
  WithDialog([&](TTulPrintForm& D) {
    EXPECT_EQ(D.Caption(), "Nyomtatás");
    EXPECT_EQ(D.Title(), "Járulékbevallás (2458) Alfa Kft. " + RTrimStr(FieldText(*M().InstanceTable(), "Comment")));
    const std::vector<std::string> Items = Entries(D.CheckList2);
    const std::vector<int> Checked = CheckedEntries(D.CheckList2);
    ASSERT_EQ(Checked.size(), 1u);
    EXPECT_EQ(Items[Checked[0]], FieldText(*M().ItemTable(), "Comment"));
    const std::vector<std::string> Pages = Entries(D.CheckList);
    ASSERT_EQ(Pages.size(), 2u);
    EXPECT_EQ(Pages[0], "Főlap");
    Variant Copies;
    M().GetDynPageCount("M0", Copies);
    EXPECT_EQ(Pages[1], "M lap  [" + Copies.AsString() + "]");
    EXPECT_EQ(CheckedEntries(D.CheckList), (std::vector<int>{0, 1}));
    SaveBitmapAsPng(SnapshotControl(&D, true).get(), test::ShotFile("tabula-print.png"));
    // Egy sem, Csere and Mind on the pages.
    D.BitBtn2->Click();
    EXPECT_EQ(CheckedEntries(D.CheckList), std::vector<int>{});
    D.CheckList->SetChecked(0, true);
    D.BitBtn8->Click();
    EXPECT_EQ(CheckedEntries(D.CheckList), std::vector<int>{1});
    D.BitBtn1->Click();
    EXPECT_EQ(CheckedEntries(D.CheckList), (std::vector<int>{0, 1}));
  });
  EXPECT_TRUE(Rec->Jobs().empty()) << "Mégsem prints nothing";
}

// M30's items are persons with two pages each: items 2 and 3 of the first
// company's instance.
TEST_F(PrintDialog, ChosenItemsPrintInOneJobOrOneJobEachWithTheirOwnValuesAndTheCopies) {
  struct TCase {
    bool OneJob;
    size_t Jobs;
  };
  for (const TCase& C : {TCase{true, 1}, TCase{false, 2}}) {
    SCOPED_TRACE(C.OneJob);
    Rec->Clear();
    const int Shown = M().ItemTable()->RecNo();
    std::string Title;
    WithDialog([&](TTulPrintForm& D) {
      ASSERT_GE(D.CheckList2->Items()->Count(), 3);
      D.BitBtn6->Click();
      D.CheckList2->SetChecked(1, true);
      D.CheckList2->SetChecked(2, true);
      D.Lapdobas->SetChecked(C.OneJob);
      D.SpinEdit1->SetValue(3);
      Title = D.Title();
      D.BitBtn3->Click();
    });
    ASSERT_EQ(Rec->Jobs().size(), C.Jobs);
    std::vector<std::string> Sheets;
    for (size_t J = 0; J < C.Jobs; ++J) {
      const TJob& Job = Rec->Jobs()[J];
      EXPECT_EQ(Job.Title, Title);
      EXPECT_TRUE(Job.Ended);
      EXPECT_EQ(Job.Copies, 3) << "the copies chosen reach the printer";
      for (const std::string& S : PageImages(J, C.OneJob ? "tabula-print-onejob" : "tabula-print-jobs")) Sheets.push_back(S);
    }
    // Two pages per person, no empty sheet; the persons' first pages differ.
    ASSERT_EQ(Sheets.size(), 4u);
    EXPECT_NE(Sheets[0], Sheets[2]);
    EXPECT_EQ(M().ItemTable()->RecNo(), Shown) << "back on the shown item";
  }
}

TEST_F(PrintDialog, APrintErrorEndsThePrintWithTheItemsBackOnTheShownOne) {
  // A printer whose jobs cannot start: its folder does not exist.
  delete SetPrinter(new TPdfPrinter(Demo.Root() + "/no-such-folder"));
  Rec = nullptr;
  const int Shown = M().ItemTable()->RecNo();
  WithDialog([&](TTulPrintForm& D) {
    D.BitBtn6->Click();
    D.CheckList2->SetChecked(1, true);
    D.CheckList2->SetChecked(2, true);
    EXPECT_THROW(D.BitBtn3->Click(), EPrinter);
    EXPECT_EQ(D.ModalResult(), mrNone);
  });
  EXPECT_EQ(M().ItemTable()->RecNo(), Shown);
  EXPECT_FALSE(M().ItemTable()->ControlsDisabled());
  EXPECT_FALSE(Printer()->Printing());
}

TEST_F(PrintDialog, ADynamicPagePrintsEachCopyWithItsValues) {
  ChooseKind("2458");
  Variant Copies;
  M().GetDynPageCount("M0", Copies);
  ASSERT_GE(Copies.AsInteger(), 2);
  WithDialog([&](TTulPrintForm& D) {
    D.CheckList->SetChecked(0, false);  // M lap alone
    D.BitBtn3->Click();
  });
  ASSERT_EQ(Rec->Jobs().size(), 1u);
  const std::vector<std::string> Sheets = PageImages(0, "tabula-print-dynamic");
  ASSERT_EQ(static_cast<int>(Sheets.size()), Copies.AsInteger());
  EXPECT_NE(Sheets[0], Sheets[1]);
}

TEST_F(PrintDialog, ABlankPrintPrintsTheCheckedPagesWithoutValuesAndTheValuesComeBack) {
  const std::string Value = Field(Name);
  ASSERT_FALSE(Value.empty());
  WithDialog([&](TTulPrintForm& D) {
    D.SpinEdit1->SetValue(2);
    D.BitBtn3->Click();
  });
  WithDialog([&](TTulPrintForm& D) {
    D.SpinEdit1->SetValue(2);
    D.BitBtn9->Click();
  });
  ASSERT_EQ(Rec->Jobs().size(), 2u);
  EXPECT_EQ(Rec->Jobs()[1].Copies, 2);
  const std::vector<std::string> Filled = PageImages(0, "tabula-print-filled"), Blank = PageImages(1, "tabula-print-blank");
  ASSERT_EQ(Blank.size(), Filled.size());
  EXPECT_NE(Blank[0], Filled[0]);
  EXPECT_EQ(Field(Name), Value) << "the item's values shown again";
  EXPECT_FALSE(M().BlankValues);
}

TEST_F(PrintDialog, OfTwoSheetsWithTheSameCaptionTheOneChosenPrints) {
  // Beside the form file's pages, another page control whose sheet has
  // the caption of the first page, and an empty page panel.
  auto* Other = new TNyPageControl(Form.get());
  Other->SetParent(Form->Box);
  Other->SetBounds(0, 1200, 800, 1100);
  auto* Sheet = new TNyTabSheet(Form.get());
  Sheet->SetPageControl(Other);
  Sheet->SetCaption("Magánszemély");  // M30's first page
  (new TNyPage(Form.get()))->SetParent(Sheet);
  std::vector<std::string> Images;
  for (int Chosen : {0, 1}) {
    WithDialog([&](TTulPrintForm& D) {
      const std::vector<std::string> Pages = Entries(D.CheckList);
      ASSERT_GE(Pages.size(), 3u);
      ASSERT_EQ(Pages.front(), Pages.back());
      D.BitBtn2->Click();
      // The first entry, or the other sheet's (the last).
      D.CheckList->SetChecked(Chosen == 0 ? 0 : D.CheckList->Items()->Count() - 1, true);
      D.BitBtn3->Click();
    });
  }
  ASSERT_EQ(Rec->Jobs().size(), 2u);
  const std::vector<std::string> First = PageImages(0, "tabula-print-same-caption"),
                                 Second = PageImages(1, "tabula-print-same-caption");
  ASSERT_EQ(First.size(), 1u);
  ASSERT_EQ(Second.size(), 1u);
  EXPECT_NE(First[0], Second[0]) << "each entry prints its own page panel";
}

}  // namespace
}  // namespace vx
