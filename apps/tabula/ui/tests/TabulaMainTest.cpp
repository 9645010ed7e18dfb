// Tabula's main window on the demo installation, offscreen: the start, the
// pages with the shown item's values, kinds, instances, items and the
// joined kind's items, company changes, damaged form files, the layout in
// the settings, the buttons and menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "TabulaUiTestSupport.h"
#include "core/StrUtil.h"
#include "data/DataSource.h"
#include "rtl/AnsiStrings.h"
#include "testing/tabula/DemoTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"
#include "ui/ExtCtrls.h"
#include "ui/ListBoxes.h"
#include "ui/Buttons.h"
#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/ObjectText.h"
#include "rtl/Registry.h"
#include "rtl/TextConv.h"
#include "tabula/TabulaModel.h"
#include "tabula/TabulaSettings.h"
#include "tabula/TabulaTables.h"
#include "controls/VxSpeedBtns.h"
#include "controls/VxToolEdit.h"
#include "datagrid/VxDBGrid.h"
#include "ui/Spin.h"
#include "tabula/ui/TabulaMain.h"
#include "tabula/ui/TabulaSetupUnit.h"
#include "testing/DialogScript.h"
#include "ui/Menus.h"
#include "ui/Snapshot.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class TabulaWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemCtrl()->Clear();
    SystemCtrl()->AddSystem(new TVxSystemIni());
  }
  void TearDown() override { Form.reset(); }

  void Start() {
    Form.reset(NewForm<TTabulaForm>(nullptr));
    Form->Show();
  }
  TTabulaModel& M() { return Form->Model(); }

  // The kind chosen in the lookup, as its close-up leaves it.
  void ChooseKind(const std::string& Id) {
    ASSERT_TRUE(LocateExact(*M().NyVany(), "Nyomt_ID", {PadRStr(Id, 10, " ")})) << Id;
    Form->NyVanyLookupCloseUp(Form->NyVanyLookup);
  }
  void ChooseInstance(const std::string& Comment) {
    ASSERT_TRUE(LocateExact(*M().InstanceTable(), "Comment", {Comment})) << Comment;
  }

  // The text a field of the loaded pages shows; "-" when there is no such field.
  std::string Field(const std::string& Ident) { return test::PageFieldText(Form->Box, Ident); }
  std::string ItemText() { return RTrimStr(FieldText(*M().ItemTable(), "Comment")); }
  std::vector<std::string> SetupMenuCaptions() {
    std::vector<std::string> Captions;
    for (int I = 0; I < Form->SetupMenu->Items()->Count(); ++I)
      Captions.push_back(Form->SetupMenu->Items()->Items(I)->Caption());
    return Captions;
  }
  void Shot(const std::string& Name) {
    auto Image = SnapshotControl(Form.get(), true);
    SaveBitmapAsPng(Image.get(), test::ShotFile(Name));
  }

  demo::testing::TDemoFolder Demo;
  std::unique_ptr<TTabulaForm> Form;
};

// Names of the demo: the first company's first kind, its person fields.
constexpr const char* Name = "A0000101001A";
constexpr const char* Period = "B0000101001A";

TEST_F(TabulaWindow, StartShowsTheFirstCompanyAndKindWithTheFirstItemsValues) {
  Start();
  ASSERT_EQ(Form->CegCombo->Items()->Count(), 3);
  EXPECT_TRUE(Form->CegCombo->Enabled());
  EXPECT_EQ(Form->CegCombo->ItemIndex(), 0);
  EXPECT_EQ(Form->CegCombo->Items()->Strings(2), "Őszirózsa Zrt.");
  EXPECT_EQ(RTrimStr(Form->NyVanyLookup->Text()), "Igazolás a kifizetett jövedelemről (M30) 2024");
  EXPECT_EQ(M().FormFileName(), "M30.FRM");
  ASSERT_EQ(Form->PageControls().size(), 1u);
  EXPECT_EQ(ItemText(), "Kovács Éva");
  EXPECT_EQ(Field(Name), "Kovács Éva");
  EXPECT_EQ(Field("A0000101002A"), "8391234561");
  EXPECT_EQ(Form->FormFileError(), "");
  // The joined kind's group shows its name; its items are the joined instance's.
  EXPECT_TRUE(Form->GroupBox1->Visible());
  EXPECT_EQ(Form->GroupBox1->Caption(), "M30 igazolások összesítője 2024");
  EXPECT_FALSE(M().JoinedItemTable()->IsEmpty());
  // The kind's buttons and menus.
  EXPECT_TRUE(Form->GenClick->Enabled());
  EXPECT_TRUE(Form->DelClick->Enabled());
  EXPECT_TRUE(Form->SendClick->Enabled() && Form->SendClick2->Enabled());
  EXPECT_TRUE(Form->ExportClick->Enabled());
  EXPECT_EQ(Form->ExportMenu->Items()->Count(), 4);
  EXPECT_EQ(SetupMenuCaptions(),
            (std::vector<std::string>{"Elérések/megjelenés", "Összesítő újragenerálása", "Példány törlése"}));
  EXPECT_EQ(Form->SetupMenu->Items()->Items(2)->Tag(), 3);
  Form->SetBounds(0, 0, 1100, 760);
  Shot("tabula-main-start.png");
}

TEST_F(TabulaWindow, MovingInTheListsShowsTheOtherItemsValues) {
  Start();
  M().ItemTable()->Next();
  EXPECT_EQ(ItemText(), "Szőke Ödön");
  EXPECT_EQ(Field(Name), "Szőke Ödön");
  // Another kind with the same form file keeps the pages and shows its own values.
  TNyPageControl* Pages = Form->PageControls()[0];
  ChooseKind("23M30");
  ASSERT_EQ(Form->PageControls().size(), 1u);
  EXPECT_EQ(Form->PageControls()[0], Pages);
  EXPECT_EQ(Field(Name), ItemText());
  EXPECT_FALSE(Form->GroupBox1->Visible());  // no joined kind
  EXPECT_FALSE(Form->ExportClick->Enabled());  // no templates named
  EXPECT_EQ(SetupMenuCaptions(), std::vector<std::string>{"Elérések/megjelenés"});
  // A kind with its own file: the pages are read again.
  ChooseKind("2458");
  EXPECT_EQ(M().FormFileName(), "58.FRM");
  ChooseInstance("2404-2406");
  EXPECT_EQ(Field("A0000101004A"), "2024. április - 2024. június");
  ChooseInstance("2401-2403");
  EXPECT_EQ(Field("A0000101004A"), "2024. január - 2024. március");
  Form->SetBounds(0, 0, 1100, 760);
  Shot("tabula-main-2458.png");  // right-aligned amounts clear of their fields' frames
}

TEST_F(TabulaWindow, EnteringTheJoinedItemsShowsTheJoinedKindsPages) {
  Start();
  Form->VxDbGrid3Enter(Form->VxDbGrid3);
  EXPECT_EQ(M().FormFileName(), "M30O.FRM");
  EXPECT_TRUE(Form->VxDbGrid3->Options().Contains(dgAlwaysShowSelection));
  EXPECT_FALSE(Form->VxDbGrid2->Options().Contains(dgAlwaysShowSelection));
  EXPECT_EQ(Field("C0000101001A"), "Alfa Kft.");
  M().ItemTable()->Next();  // the inactive grid: the pages stay
  EXPECT_EQ(Field("C0000101001A"), "Alfa Kft.");
  Form->VxDbGrid2Enter(Form->VxDbGrid2);
  EXPECT_EQ(M().FormFileName(), "M30.FRM");
  EXPECT_EQ(Field(Name), "Szőke Ödön");
  // A joined kind without a form file empties the box.
  ChooseKind("2458");
  Form->VxDbGrid3Enter(Form->VxDbGrid3);
  EXPECT_EQ(Form->Box->ControlCount(), 0);
  EXPECT_TRUE(Form->PageControls().empty());
  Form->VxDbGrid2Enter(Form->VxDbGrid2);
  EXPECT_EQ(M().FormFileName(), "58.FRM");
  EXPECT_EQ(Form->PageControls().size(), 1u);
}

TEST_F(TabulaWindow, ChangingTheCompanyOpensItsTables) {
  Start();
  // The table of the company chosen before: a new table may take the freed
  // one's address, so the file tells them apart.
  const std::string Before = M().InstanceTable()->DBFFileName();
  Form->CegCombo->SetItemIndex(2);  // Őszirózsa Zrt.: nothing generated yet
  Form->CegComboChange(Form->CegCombo);
  EXPECT_NE(M().InstanceTable()->DBFFileName(), Before);
  EXPECT_TRUE(M().InstanceTable()->IsEmpty());
  EXPECT_EQ(Field(Name), "");
  EXPECT_FALSE(Form->SendClick->Enabled());
  EXPECT_FALSE(Form->ExportClick->Enabled());
  Form->CegCombo->SetItemIndex(1);  // Kék Madár Bt.
  Form->CegComboChange(Form->CegCombo);
  EXPECT_EQ(FieldText(*M().InstanceTable(), "Comment").substr(0, 9), "2401-2406");
  EXPECT_EQ(Field(Name), "Bíró Ágnes");
  EXPECT_TRUE(Form->SendClick->Enabled());
  // What the X test shows: the summary of the company's certificates.
  ChooseKind("24M30O");
  EXPECT_EQ(Field("C0000101001A"), "Kék Madár Bt.");
  EXPECT_EQ(Field("C0000101003A"), "7621 Pécs, Király utca 14.");
  EXPECT_EQ(Field("C0000101004A"), "2024. január - 2024. június");
  EXPECT_EQ(Field("C0000102001A"), "3");
}

TEST_F(TabulaWindow, LayoutIsKeptInTheSettings) {
  Start();
  Form->SetBounds(40, 30, 900, 600);
  Form->Panel1->SetWidth(260);
  Form->VxDbGrid1->SetHeight(90);
  Form->GroupBox1->SetHeight(120);
  Form.reset();  // closing writes the layout
  TRegistry Settings;
  ASSERT_TRUE(Settings.OpenKey(tabula::SettingsKey, false));
  const std::pair<const char*, int> Values[] = {{"ViewLeft", 40},        {"ViewTop", 30},          {"ViewWidth", 900},
                                                {"ViewHeight", 600},     {"ViewPanelWidth", 260}, {"ViewGrid1Height", 90},
                                                {"ViewGrid2Height", 120}};
  for (const auto& [Value, Expected] : Values) EXPECT_EQ(Settings.ReadInteger(Value), Expected) << Value;

  Start();
  EXPECT_EQ(Form->Left(), 40);
  EXPECT_EQ(Form->Width(), 900);
  EXPECT_EQ(Form->Panel1->Width(), 260);
  EXPECT_EQ(Form->VxDbGrid1->Height(), 90);
  EXPECT_EQ(Form->GroupBox1->Height(), 120);

  // Missing values leave the form's own sizes.
  Form.reset();
  Settings.DeleteValue("ViewPanelWidth");
  Settings.DeleteValue("ViewGrid1Height");
  Start();
  EXPECT_EQ(Form->Panel1->Width(), 200);
  EXPECT_EQ(Form->VxDbGrid1->Height(), 128);
  EXPECT_EQ(Form->Width(), 900);
}

// Damaged or hostile form files: an error in the box and a stream error for
// the message box; the window goes on working.
TEST_F(TabulaWindow, AFormFileThatCannotBeReadLeavesAnErrorAndTheWindowWorking) {
  const fs::path File = fs::path(Demo.Drive()) / "BER" / "DATA" / "58.FRM";
  ASSERT_TRUE(fs::exists(File)) << File;
  std::string Good = vx::testing::ReadFileBytes(File.string());
  struct Case {
    const char* What;
    std::string Data;
  } Cases[] = {
      {"cut short", Good.substr(0, Good.size() / 2)},
      {"not a form file", "PK\x03\x04 no form"},
      {"another class", ObjectTextToBinary("object P: TPanel\n  object E: TEdit\n  end\nend\n")},
  };
  Start();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    vx::testing::WriteFileBytes(File.string(), C.Data);
    ChooseKind("24M30");
    EXPECT_THROW(ChooseKind("2458"), Exception);
    EXPECT_NE(Form->FormFileError().find("58.FRM"), std::string::npos);
    EXPECT_TRUE(Form->PageControls().empty());
    ASSERT_EQ(Form->Box->ControlCount(), 1);  // the error's label
    // It wraps at the box's width, not after every word: this text is one line.
    const TControl* Label = Form->Box->Controls(0);
    EXPECT_LE(Label->Left() + Label->Width(), Form->Box->ClientWidth());
    EXPECT_LT(Label->Height(), 2 * Form->Canvas()->TextHeight("Mg"));
    if (std::string(C.What) == "another class") Shot("tabula-main-damaged-form.png");
    Form->CegCombo->SetItemIndex(1);
    Form->CegComboChange(Form->CegCombo);  // the same file is not read again
    Form->CegCombo->SetItemIndex(0);
    Form->CegComboChange(Form->CegCombo);
    ChooseKind("24M30");
    EXPECT_EQ(Field(Name), "Kovács Éva");
    EXPECT_EQ(Form->FormFileError(), "");
  }
}

// What a window without data offers: nothing that needs the data.
void ExpectNoDataActions(TTabulaForm& Form) {
  EXPECT_FALSE(Form.GenClick->Enabled());
  EXPECT_FALSE(Form.DelClick->Enabled());
  EXPECT_FALSE(Form.SendClick->Enabled());
  EXPECT_FALSE(Form.SendClick2->Enabled());
  EXPECT_FALSE(Form.ExportClick->Enabled());
  EXPECT_EQ(Form.ExportMenu->Items()->Count(), 0);
  EXPECT_FALSE(Form.PrinterClick->Enabled());
}

// A company whose tables cannot be opened leaves nothing of the company
// before: the pages show no values and no action that needs the data is
// offered, until a company whose tables open is chosen.
TEST_F(TabulaWindow, ACompanyWhoseTablesCannotOpenShowsNoValuesAndOffersNoActions) {
  const fs::path Values = fs::path(Demo.Drive()) / "BER" / "CEGEK" / "KEKMADAR" / "TULDAT.DBF";
  ASSERT_TRUE(fs::exists(Values)) << Values;
  vx::testing::WriteFileBytes(Values, vx::testing::ReadFileBytes(Values).substr(0, 20));
  Start();
  ASSERT_EQ(Field(Name), "Kovács Éva");
  ASSERT_TRUE(Form->ExportClick->Enabled());
  Form->CegCombo->SetItemIndex(1);
  EXPECT_THROW(Form->CegComboChange(Form->CegCombo), Exception);
  EXPECT_FALSE(M().DataOpen());
  EXPECT_EQ(Field(Name), "");
  EXPECT_EQ(Field("A0000101002A"), "");
  ExpectNoDataActions(*Form);
  Form->SetBounds(0, 0, 1100, 760);
  Shot("tabula-main-company-without-data.png");
  // The handlers find nothing to do (and write nothing).
  Form->XmlExportClick(nullptr);
  Form->ImpExportClick(nullptr);
  Form->SendAbevClick(nullptr);
  Form->PrinterClickClick(nullptr);
  EXPECT_FALSE(fs::exists(Demo.TabulaFolder() + "/Export"));
  // Another company opens again.
  Form->CegCombo->SetItemIndex(0);
  Form->CegComboChange(Form->CegCombo);
  EXPECT_EQ(Field(Name), "Kovács Éva");
  EXPECT_TRUE(Form->ExportClick->Enabled());
  EXPECT_TRUE(Form->SendClick->Enabled());
  EXPECT_TRUE(Form->PrinterClick->Enabled());
}

// At start: a damaged table (the form kinds, or the first company's values),
// or a first form file that names a foreign class, is shown in a message
// box (a table by its path and the reason, in Hungarian), and the window
// shows, offering what its data allows.
TEST_F(TabulaWindow, AStartOnDamagedDataShowsTheErrorAndAWindowThatWorks) {
  const fs::path Data = fs::path(Demo.Drive()) / "BER" / "DATA";
  const fs::path Company = fs::path(Demo.Drive()) / "BER" / "CEGEK" / "ALFA";
  const std::string ForeignClass = ObjectTextToBinary("object P: TPanel\n  object B: TButton\n  end\nend\n");
  struct Case {
    const char* What;
    fs::path File;
    std::function<std::string(const std::string&)> Damage;
    const char* Error;
    bool HasKinds, HasData;
  } Cases[] = {
      {"the kinds' table cut short", Data / "NYVANY.DBF", [](const std::string& B) { return B.substr(0, 40); },
       "A tábla nem olvasható: C:\\BER\\DATA\\NYVANY.DBF\nA fájl sérült, vagy nem dBASE tábla.", false, false},
      {"the kinds' table with a wrong record length", Data / "NYVANY.DBF",
       [](std::string B) {
         B[10] = '\x05';  // the header's record length
         B[11] = '\0';
         return B;
       },
       "A tábla nem olvasható: C:\\BER\\DATA\\NYVANY.DBF\nA fájl sérült, vagy nem dBASE tábla.", false, false},
      {"the first company's values cut short", Company / "TULDAT.DBF",
       [](const std::string& B) { return B.substr(0, 20); },
       "A tábla nem olvasható: C:\\BER\\CEGEK\\ALFA\\TULDAT.DBF\nA fájl sérült, vagy nem dBASE tábla.", true, false},
      {"the first form file names a foreign class", Data / "M30.FRM",
       [&](const std::string&) { return ForeignClass; }, "TButton", true, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Good = vx::testing::ReadFileBytes(C.File);
    vx::testing::WriteFileBytes(C.File, C.Damage(Good));
    {
      vx::testing::TScriptedDialogs Dialogs;
      Dialogs.Answer(mrOk);
      EXPECT_NO_THROW(Start());
      ASSERT_EQ(Dialogs.Requests().size(), 1u);
      const std::string Text = Dialogs.Requests()[0].Text;
      if (C.HasData) EXPECT_NE(Text.find(C.Error), std::string::npos) << Text;
      else EXPECT_EQ(AnsiToUtf8(Text), AnsiToUtf8(C.Error));
    }
    EXPECT_TRUE(Form->Visible());
    EXPECT_EQ(M().NyVany() != nullptr, C.HasKinds);
    EXPECT_EQ(M().DataOpen(), C.HasData);
    if (!C.HasData) ExpectNoDataActions(*Form);
    if (C.HasData) {
      // The error stands in the box; the kind's buttons work.
      EXPECT_NE(Form->FormFileError().find("M30.FRM"), std::string::npos);
      EXPECT_TRUE(Form->PageControls().empty());
      EXPECT_TRUE(Form->ExportClick->Enabled());
      ChooseKind("2458");
      EXPECT_EQ(Form->PageControls().size(), 1u);
    }
    if (C.HasKinds && !C.HasData) {
      Form->CegCombo->SetItemIndex(1);
      Form->CegComboChange(Form->CegCombo);
      EXPECT_EQ(Field(Name), "Bíró Ágnes");
      EXPECT_TRUE(Form->ExportClick->Enabled());
    }
    Form.reset();
    vx::testing::WriteFileBytes(C.File, Good);
  }
}

// A restore moves another file over the values' index while the window
// shows them: the next item read through it ends in a box that names the
// file and says, in Hungarian, that the table must be opened again.
TEST_F(TabulaWindow, AnIndexReplacedWhileShownIsToldToNeedANewOpen) {
  InstallTabulaUi();
  TFinally Uninstall([] { Application()->OnException = nullptr; });
  Start();
  const fs::path Index = fs::path(Demo.Drive()) / "BER" / "CEGEK" / "ALFA" / "TULDATX.NTX";
  fs::copy_file(Index, Index.string() + ".new");
  fs::rename(Index.string() + ".new", Index);
  vx::testing::TScriptedDialogs Dialogs;
  Dialogs.Answer(mrOk);
  ::testing::internal::CaptureStderr();
  try {
    M().ItemTable()->Next();
    ADD_FAILURE() << "read through the replaced index";
  } catch (...) {
    Application()->HandleException(Form.get());
  }
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("was replaced or removed on disk"), std::string::npos);
  ASSERT_EQ(Dialogs.Requests().size(), 1u);
  EXPECT_EQ(AnsiToUtf8(Dialogs.Requests()[0].Text),
            AnsiToUtf8("Egy tábla fájlja nem használható:\nC:\\BER\\CEGEK\\ALFA\\TULDATX.NTX\n"
                       "Egy másik program kicserélte vagy törölte a fájlt, amíg a tábla nyitva volt. A táblát újra "
                       "meg kell nyitni: zárja be a programot, és indítsa el újra."));
}

TEST_F(TabulaWindow, FunctionItemsTakeTheirCaptionsAsTheyStand) {
  Start();
  ChooseKind("2458");
  const std::vector<std::string> Captions = SetupMenuCaptions();
  ASSERT_EQ(Captions.size(), 2u);
  // "&" from the data shows as "&": the menu escapes it.
  EXPECT_EQ(Captions[1], "Ellenőrző lista újrakészítése && frissítés");
}

TEST_F(TabulaWindow, AFunctionItemRunsItsProgramWithTheExpandedParametersAndWaits) {
  const std::string Record = Demo.Root() + "/func.txt";
  vx::testing::ScopedEnv Recorder("VX_ARG_RECORD", Record);
  vx::testing::ScopedEnv Runner("VX_DOS_RUNNER", VX_ARG_RECORDER);
  Start();
  ChooseKind("2458");
  ChooseInstance("2404-2406");
  Form->SetupMenu->Items()->Items(1)->Click();
  // The DOS program through the runner: its name as the item names it, the
  // tail as one argument, "Set Clipper=f80" in its environment; the call
  // returned when it had ended.
  const std::string Got = vx::testing::ReadFileBytes(Record);
  const std::string Comment = FieldText(*M().InstanceTable(), "Comment");
  EXPECT_EQ(Got, "arg=C:\\BER\\NYGEN.EXE\n"
                 "arg=2458E      /K:\"" + Comment + "\" /C:\"Alfa Kft.\"\n"
                 "cwd=" + fs::current_path().string() + "\nCLIPPER=f80\nend\n");
}

TEST_F(TabulaWindow, SettingsDialogShowsAndWritesTheSettings) {
  Start();
  bool Seen = false;
  // OK after changes: the settings are written.
  test::WhenModalShows([&](QWidget*) {
    auto* Setup = dynamic_cast<TTabulaSetup*>(Screen()->ActiveForm());
    ASSERT_NE(Setup, nullptr);
    Seen = true;
    EXPECT_EQ(Setup->ImpEdit->Text(), "C:\\TABULA\\Bev");
    EXPECT_EQ(Setup->SpinEdit1->Value(), 1);
    EXPECT_TRUE(Setup->CheckBox1->Checked());
    SaveBitmapAsPng(SnapshotControl(Setup, true).get(), test::ShotFile("tabula-setup.png"));
    Setup->JavaEdit->SetText("\"/opt/abevjava/abevjava.jar\"");
    Setup->SpinEdit1->SetText("9");  // out of range: the nearest bound
    Setup->SpinEdit2->SetValue(15);
    Setup->CheckBox3->SetChecked(true);
    Setup->BitBtn1->Click();
  });
  Form->SetupClickClick(Form.get());
  ASSERT_TRUE(Seen);
  EXPECT_TRUE(test::ScreenIdentsShown());
  EXPECT_EQ(M().JavaPath(), "/opt/abevjava/abevjava.jar");  // without its quotes
  TRegistry Settings;
  ASSERT_TRUE(Settings.OpenKey(tabula::SettingsKey, false));
  EXPECT_EQ(Settings.ReadInteger("PagePer"), 4);
  EXPECT_EQ(Settings.ReadInteger("leftmargo"), 15);
  EXPECT_EQ(Settings.ReadInteger("BottomMargo"), 0);

  // Cancel: the identifier switch follows the box, the settings stay.
  Seen = false;
  test::WhenModalShows([&](QWidget*) {
    auto* Setup = dynamic_cast<TTabulaSetup*>(Screen()->ActiveForm());
    ASSERT_NE(Setup, nullptr);
    Seen = true;
    EXPECT_EQ(Setup->SpinEdit2->Value(), 15);
    Setup->CheckBox3->SetChecked(false);
    Setup->SpinEdit2->SetValue(30);
    Setup->BitBtn2->Click();
  });
  Form->SetupClickClick(Form.get());
  ASSERT_TRUE(Seen);
  EXPECT_FALSE(test::ScreenIdentsShown());
  EXPECT_EQ(Settings.ReadInteger("LeftMargo"), 15);
}

}  // namespace
}  // namespace vx
