// The generation and delete dialog on the demo installation, offscreen,
// opened from the main window's buttons: the input panels of a kind, the
// start check, a generation through the stand-in generator, the question
// before a generation replaces an instance, a deletion, and a deletion of
// nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/VxDbComboBox.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "data/Field.h"
#include "datasets/MemoryDataSet.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "tabula/TabulaModel.h"
#include "tabula/TabulaTables.h"
#include "tabula/TulGeneralasEngine.h"
#include "tabula/ui/TabulaMain.h"
#include "tabula/ui/TulGeneralasUnit.h"
#include "testing/DialogScript.h"
#include "testing/tabula/DemoTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Buttons.h"
#include "ui/DBCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/ListBoxes.h"
#include "ui/Snapshot.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

class GenerationDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The system list is emptied and one ini-backed system added before the form is created, so
    // the form is built on that system alone.
    SystemCtrl()->Clear();
    SystemCtrl()->AddSystem(new TVxSystemIni());
    Form.reset(NewForm<TTabulaForm>(nullptr));
    Form->Show();
  }
  // A run makes the program's folder current (the demo's, which goes).
  void TearDown() override {
    // The form is destroyed before the current folder is restored, and both happen before the Demo
    // member is destroyed.
    Form.reset();
    SetCurrentDir(OldDir);
  }

  TTabulaModel& M() { return Form->Model(); }
  void ChooseCompany(int Index) {
    // CegComboChange is called after the index is set, so the model switches company as it would
    // on a user's choice.
    Form->CegCombo->SetItemIndex(Index);
    Form->CegComboChange(Form->CegCombo);
  }
  void ChooseKind(const std::string& Id) {
    // Nyomt_ID keys are padded on the right to 10 characters, so "2458" is looked up with six
    // trailing spaces. The ASSERT returns only from ChooseKind, not from the test.
    ASSERT_TRUE(LocateExact(*M().NyVany(), "Nyomt_ID", {PadRStr(Id, 10, " ")})) << Id;
    Form->NyVanyLookupCloseUp(Form->NyVanyLookup);
  }
  // Opens the dialog with Button (GenClick or DelClick) and runs Act on it
  // while it shows; the dialog is gone when this returns.
  void WithDialog(TSpeedButton* Button, const std::function<void(TTulGeneralas&)>& Act) {
    bool Shown = false;
    // The handler is set up before the click because GenClickClick does not return until the modal
    // dialog closes; it runs inside that loop. An ASSERT in it leaves only the lambda.
    test::WhenModalShows([&](QWidget*) {
      auto* D = dynamic_cast<TTulGeneralas*>(Screen()->ActiveForm());
      ASSERT_NE(D, nullptr);
      Shown = true;
      Act(*D);
      // When Act left the dialog open, Button2 closes it so that GenClickClick can return.
      if (D->ModalResult() == mrNone) D->Button2->Click();
    });
    Form->GenClickClick(Button);
    // Shown stays false when no modal dialog appeared at all.
    EXPECT_TRUE(Shown);
  }
  // What a user's choice in a lookup's list leaves.
  static void Choose(TTulGeneralas&, TDBLookupComboBox* Lookup, const std::string& Code) {
    Lookup->SetKeyValue(Code);
    // The close-up handler is called by hand after the key is set, as it is what runs the dialog's
    // reaction to a choice.
    Lookup->OnCloseUp(Lookup);
  }
  void Shot(TTulGeneralas& D, const std::string& Name) {
    SaveBitmapAsPng(SnapshotControl(&D, true).get(), ShotDir + "/" + Name);
  }
  // The instance's Comment field holds the generated key; its trailing padding is trimmed.
  std::string InstanceComment() { return RTrimStr(FieldText(*M().InstanceTable(), "Comment")); }

  const std::string OldDir = GetCurrentDir();
  // Made absolute at construction, before a run changes the current folder, so the pictures land
  // in one place.
  const std::string ShotDir = std::filesystem::absolute(test::ShotFile("")).string();
  demo::testing::TDemoFolder Demo;
  vx::testing::ScopedEnv Runner{"VX_DOS_RUNNER", VX_DOS_STANDIN};
  std::unique_ptr<TTabulaForm> Form;
};

TEST_F(GenerationDialog, APeriodRangeIsChosenTheChainRunsAndTheWindowShowsTheNewInstance) {
  ChooseCompany(2);  // Őszirózsa Zrt.: nothing generated yet
  ChooseKind("2458");
  ASSERT_TRUE(M().InstanceTable()->IsEmpty());
  WithDialog(Form->GenClick, [&](TTulGeneralas& D) {
    EXPECT_EQ(D.Caption(), "Nyomtatvány generálás");
    EXPECT_EQ(RTrimStr(D.Label1->Caption()), "2458");
    EXPECT_TRUE(D.PanelIdoszak_TolIg->Visible());
    for (TPanel* P : {D.PanelIdoszak, D.PanelTszam, D.PanelTszam_Tolig, D.PanelMuvisz}) EXPECT_FALSE(P->Visible());
    // The height is 97, plus 40 for each visible input panel, plus 2; with one panel that is 139.
    EXPECT_EQ(D.ClientHeight(), 97 + 40 + 2);
    // The start check: both periods must exist and the end not be before the start.
    EXPECT_FALSE(D.Button1->Enabled());
    Choose(D, D.KIdoszakRange, "2403");
    EXPECT_FALSE(D.Button1->Enabled());
    Choose(D, D.ZIdoszakRange, "2401");
    EXPECT_FALSE(D.Button1->Enabled()) << "the end before the start";
    Choose(D, D.ZIdoszakRange, "2499");
    EXPECT_FALSE(D.Button1->Enabled()) << "no such period";
    Choose(D, D.KIdoszakRange, "2401");
    Choose(D, D.ZIdoszakRange, "2403");
    EXPECT_TRUE(D.Button1->Enabled());
    // The two periods are joined with '-' and padded to 20 characters: "2401-2403" is 9 characters
    // plus 11 spaces.
    EXPECT_EQ(D.Engine().BuildKey(), "2401-2403           ");
    Shot(D, "tabula-generation.png");
    D.Button1->Click();
    EXPECT_NE(D.ModalResult(), mrNone) << "the dialog closes after the chain and the XML export";
  });
  ASSERT_FALSE(M().InstanceTable()->IsEmpty());
  EXPECT_EQ(InstanceComment(), "2401-2403");
}

TEST_F(GenerationDialog, AGenerationThatWouldReplaceAnInstanceAsksFirst) {
  ChooseCompany(2);
  ChooseKind("2458");
  WithDialog(Form->GenClick, [&](TTulGeneralas& D) {
    Choose(D, D.KIdoszakRange, "2401");
    Choose(D, D.ZIdoszakRange, "2402");
    D.Button1->Click();
  });
  ASSERT_EQ(InstanceComment(), "2401-2402");
  // While Dialogs lives, it takes the dialogs shown and answers mrNo; Requests records the text of
  // each one.
  vx::testing::TScriptedDialogs Dialogs;
  Dialogs.Answer(mrNo);
  WithDialog(Form->GenClick, [&](TTulGeneralas& D) {
    // Taken over from the instance shown.
    EXPECT_EQ(D.KIdoszakRange->KeyValue().AsString(), "2401");
    EXPECT_EQ(D.ZIdoszakRange->KeyValue().AsString(), "2402");
    D.Button1->Click();
    // With the answer No, ModalResult stays mrNone, so WithDialog closes the dialog with Button2.
    EXPECT_EQ(D.ModalResult(), mrNone) << "No: nothing ran";
  });
  ASSERT_EQ(Dialogs.Requests().size(), 1u);
  EXPECT_EQ(Dialogs.Requests()[0].Text, "Már generált ! Újra legyen generálva ?");
}

TEST_F(GenerationDialog, DeletionRemovesTheInstanceOfTheKeyAndRefusesWhenThereIsNone) {
  ChooseCompany(2);
  ChooseKind("2458");
  WithDialog(Form->GenClick, [&](TTulGeneralas& D) {
    Choose(D, D.KIdoszakRange, "2401");
    Choose(D, D.ZIdoszakRange, "2403");
    D.Button1->Click();
  });
  ASSERT_EQ(InstanceComment(), "2401-2403");
  {
    vx::testing::TScriptedDialogs Dialogs;
    Dialogs.Answer(mrAbort);
    WithDialog(Form->DelClick, [&](TTulGeneralas& D) {
      EXPECT_EQ(D.Caption(), "Törlés");
      // Only the end period changes, giving the key 2401-2402, for which no instance exists.
      Choose(D, D.ZIdoszakRange, "2402");  // no such instance
      D.Button1->Click();
      EXPECT_EQ(D.ModalResult(), mrNone);
    });
    ASSERT_EQ(Dialogs.Requests().size(), 1u);
    EXPECT_EQ(Dialogs.Requests()[0].Text, "Nincs törölhető tétel");
  }
  EXPECT_FALSE(M().InstanceTable()->IsEmpty());
  WithDialog(Form->DelClick, [&](TTulGeneralas& D) {
    // Reopened, the dialog takes over the shown instance's key 2401-2403.
    D.Button1->Click();
    EXPECT_NE(D.ModalResult(), mrNone);
  });
  EXPECT_TRUE(M().InstanceTable()->IsEmpty());
}

TEST_F(GenerationDialog, APersonAndAnExaminationDateShowTheirPanels) {
  // No company is chosen, so the one the window starts with is used.
  ChooseKind("24IG");
  WithDialog(Form->GenClick, [&](TTulGeneralas& D) {
    EXPECT_TRUE(D.PanelTszam->Visible());
    EXPECT_TRUE(D.PanelMuvisz->Visible());
    EXPECT_FALSE(D.PanelIdoszak_TolIg->Visible());
    // Two panels are visible: 97 + 80 + 2 = 179.
    EXPECT_EQ(D.ClientHeight(), 97 + 40 + 40 + 2);
    EXPECT_TRUE(D.Button1->Enabled()) << "a kind with the examination date may always start";
    ASSERT_FALSE(D.Engine().Persons()->IsEmpty());
    const std::string Person = RTrimStr(FieldText(*D.Engine().Persons(), "Tszam"));
    Choose(D, D.KTszam, Person);
    EXPECT_EQ(D.Engine().Memory().FieldByName("kTszam")->AsString(), Person);
    D.Muviszkivul->SetChecked(true);
    EXPECT_TRUE(D.Engine().Memory().FieldByName("Muviszkivul")->AsBoolean());
    D.DBDateEdit1->SetText("2006.01.31");
    // UpdateRecord writes the edit's text into the engine's Memory record before ExpandParams
    // reads it.
    D.DBDateEdit1->DataLink()->UpdateRecord();
    EXPECT_EQ(D.Engine().ExpandParams("$MUVISZ1"), "2006.01.3111");
    // The key is the person's code, ';', and the date, padded to 20 characters.
    EXPECT_EQ(D.Engine().BuildKey(), PadRStr(Person + ";2006.01.31", 20, " "));
    Shot(D, "tabula-generation-person.png");
  });
}

TEST_F(GenerationDialog, AProgramThatCannotStartLeavesTheDialogOpenToTryAgain) {
  ChooseCompany(2);
  ChooseKind("2458");
  // This inner ScopedEnv overrides the fixture's runner for this test with a path that does not
  // exist.
  vx::testing::ScopedEnv NoRunner("VX_DOS_RUNNER", Demo.Root() + "/no-such-runner");
  WithDialog(Form->GenClick, [&](TTulGeneralas& D) {
    Choose(D, D.KIdoszakRange, "2401");
    Choose(D, D.ZIdoszakRange, "2403");
    // The exception comes out of Click; afterwards the dialog is still open and the start button
    // still enabled.
    EXPECT_THROW(D.Button1->Click(), Exception);
    EXPECT_EQ(D.ModalResult(), mrNone);
    EXPECT_TRUE(D.Button1->Enabled());
  });
  EXPECT_TRUE(M().InstanceTable()->IsEmpty());
}

TEST_F(GenerationDialog, TablesThatCannotOpenDisableTheStartAndSayWhy) {
  ChooseKind("2458");
  // The period table is removed after the kind is chosen but before the dialog opens; the one
  // message it causes is answered mrOk and must name that table.
  std::filesystem::remove(Demo.Drive() + "/BER/DATA/BIDOSZAK.DBF");
  vx::testing::TScriptedDialogs Dialogs;
  Dialogs.Answer(mrOk);
  WithDialog(Form->GenClick, [&](TTulGeneralas& D) { EXPECT_FALSE(D.Button1->Enabled()); });
  ASSERT_EQ(Dialogs.Requests().size(), 1u);
  EXPECT_NE(Dialogs.Requests()[0].Text.find("BIDOSZAK"), std::string::npos) << Dialogs.Requests()[0].Text;
}

}  // namespace
}  // namespace vx
