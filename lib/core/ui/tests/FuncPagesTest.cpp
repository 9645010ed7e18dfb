// Function pages of every kind open what they name: forms of registered
// classes (through the visual layer's opener) and form entries of the
// dictionary, SQL files and scripts through the BDE engine on the DOS
// suite's tables, documents through a stand-in xdg-open that records its
// arguments. Also the page's name, kind, caption and file values.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Bde.h"
#include "core/FuncPages.h"
#include "core/VxStringList.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/TextConv.h"
#include "testing/bde/BdeTestSupport.h"
#include "testing/core/DictionaryTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Forms.h"

namespace vx::testing {
namespace {

namespace fs = std::filesystem;

// Counts live TPageForm objects; the tests read it to prove that a page frees the windows it
// opened.
int GAliveForms = 0;
// Counts live TNotAForm objects, so a test can check that a class which is no form is freed before
// its error is raised.
int GAliveOthers = 0;

// A window the pages open by class name: frees itself on closing, records
// the parameters handed to it.
class TPageForm : public TForm {
  VX_CLASS(TPageForm, TForm)

 public:
  explicit TPageForm(TComponent* AOwner) : TForm(AOwner) {
    ++GAliveForms;
    // Log stays null until a test sets it after Execute, so this entry is recorded only for closes
    // that happen afterwards; caFree makes the window delete itself, which is what drops
    // GAliveForms back to zero.
    OnClose = [this](TObject*, TCloseAction& Action) {
      if (Log) Log->push_back("form's own close");
      Action = caFree;
    };
  }
  ~TPageForm() override { --GAliveForms; }
  TCollection* FormParameters() const { return FParameters; }
  void SetFormParameters(TCollection* Value) { FParameters = Value; }
  std::vector<std::string>* Log = nullptr;

 private:
  TCollection* FParameters = nullptr;
};

// The test checks that PassParameters hands the page's own Params collection to the form through
// this FormParameters property.
VX_CLASS_IMPL(TPageForm) { P.Prop("FormParameters", &TPageForm::FormParameters, &TPageForm::SetFormParameters); }

// A registered class that is no form.
class TNotAForm : public TComponent {
  VX_CLASS(TNotAForm, TComponent)

 public:
  explicit TNotAForm(TComponent* AOwner) : TComponent(AOwner) { ++GAliveOthers; }
  ~TNotAForm() override { --GAliveOthers; }
};

VX_CLASS_IMPL(TNotAForm) {}

class FuncPages : public DosSuiteTest {
 protected:
  // PATH puts Bin first, so the page's call to xdg-open runs the script written below rather than
  // any other opener. VX_TEST_OPENED tells that script where to write.
  FuncPages()
      : Path("PATH", (Bin.Path().string() + ":" + std::getenv("PATH"))),
        Opened("VX_TEST_OPENED", (Bin.Path() / "opened").string()) {
    RegisterClasses({TPageForm::StaticClass(), TNotAForm::StaticClass()});
    // The desktop's opener, standing in: it writes its arguments, one a line.
    WriteFileBytes(Bin.Path() / "xdg-open",
                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VX_TEST_OPENED.tmp\" && mv \"$VX_TEST_OPENED.tmp\" "
                   "\"$VX_TEST_OPENED\"\n");
    // Without the execute bit in owner_all, the PATH lookup could not run the script, and
    // OpenedWith would report "(not started)".
    fs::permissions(Bin.Path() / "xdg-open", fs::perms::owner_all);
    // LAPOK/ALT is the alternative page folder that FileNamesFromTheCurrentDatabase names; it must
    // exist before files are written into it.
    fs::create_directories(Dir.Path() / "LAPOK" / "ALT");
    StartSystemCtrl();
    // The book is built after the system control has started and is reset in the destructor before
    // it stops, so pages never outlive the system they read from.
    Book = std::make_unique<TVxFuncBook>(&Grid);
    Book->OnBeginProc = [this](TVxFuncPage* P) { Events.push_back("book begin " + P->Name()); };
    Book->OnEndProc = [this](TVxFuncPage* P) { Events.push_back("book end " + P->Name()); };
  }
  ~FuncPages() override {
    Book.reset();
    StopSystemCtrl();
  }

  TVxFuncPage* AddPage(TVxFuncStyle Style, const std::string& Name) {
    // Add returns the collection's item type; every item of this book is a TVxFuncPage.
    auto* Page = static_cast<TVxFuncPage*>(Book->Add());
    Page->SetStyle(Style);
    Page->SetName(Name);
    Page->OnBeginProc = [this](TVxFuncPage* P) { Events.push_back("page begin " + P->Name()); };
    Page->OnEndProc = [this](TVxFuncPage* P) { Events.push_back("page end " + P->Name()); };
    return Page;
  }
  // A file of drive C: (Rest in the program's code page, "\" separated).
  void WriteDriveFile(const std::string& Rest, const std::string& Text) {
    // Rest is in the program's code page and is converted to UTF-8 for the disk. For example,
    // "LAPOK\\PARTNER.VNSql" becomes Dir/LAPOK/PARTNER.VNSql, the file the page knows as
    // C:\LAPOK\PARTNER.VNSql.
    std::string Disk = AnsiToUtf8(Rest);
    std::replace(Disk.begin(), Disk.end(), '\\', '/');
    WriteFileBytes(Dir.Path() / Disk, Text);
  }
  // The arguments the stand-in opener got, once it has run.
  std::vector<std::string> OpenedWith() {
    const fs::path File = Bin.Path() / "opened";
    // On a timeout the single line "(not started)" makes the caller's comparison fail and show
    // why.
    if (!vx::test::WaitUntil([&] { return fs::exists(File); })) return {"(not started)"};
    std::vector<std::string> Lines;
    std::string Text = ReadFileBytes(File), Line;
    // printf ends every argument with a newline, so each one becomes a line; text after the last
    // newline is dropped.
    for (char C : Text) {
      if (C != '\n') Line += C;
      else Lines.push_back(std::exchange(Line, {}));
    }
    // Removing the file lets the next case wait for a fresh run, and lets the last test check that
    // no run happened at all.
    fs::remove(File);
    return Lines;
  }
  std::string DiskPath(const std::string& Rest) {
    std::string Disk = AnsiToUtf8(Rest);
    std::replace(Disk.begin(), Disk.end(), '\\', '/');
    return (Dir.Path() / Disk).string();
  }
  // Adds a database to the current system. Index 0 selects it only because it is the first
  // database the fixture adds.
  void MakeCurrentDatabase(const std::string& QueryFolder, const std::string& AltFolder) {
    TSystemCtrlItem& System = *SystemCtrl()->CurrentSystem();
    TVxSysDatabase* Database = System.Databases()->Add();
    Database->SetQueryDatabaseName(QueryFolder);
    Database->SetAltPageDirectory(AltFolder);
    System.SetDatabaseIndex(0);
  }

  TempDir Bin;
  ScopedEnv Path, Opened;
  TComponent Grid{nullptr};
  std::unique_ptr<TVxFuncBook> Book;
  std::vector<std::string> Events;
  TPromptRecorder Prompts;
};

// --- Names, kinds, captions ------------------------------------------------------------------------

TEST_F(FuncPages, NamesKindsAndCaptions) {
  // Folder keeps the trailing backslash and Name is only the last part; GetFileName joins them
  // back.
  TVxFuncPage* Page = AddPage(spFile, "C:\\LISTS\\PARTNER.VNRPT");
  EXPECT_EQ(Page->Folder(), "C:\\LISTS\\");
  EXPECT_EQ(Page->Name(), "PARTNER.VNRPT");
  EXPECT_EQ(Page->GetFileName(), "C:\\LISTS\\PARTNER.VNRPT");
  struct Case {
    const char* Name;
    int Kind;
  };
  // Extensions match case-blind, and ".sql" has the same kind as ".VNSql". Registered class names
  // give 7 in any case. Anything else, including an unknown class or a plain document, gives 8.
  const Case Kinds[] = {{"a.VNRpt", 2}, {"a.vnrpg", 1}, {"a.VNFORM", 4}, {"a.VNSql", 0}, {"a.vnscr", 6},
                        {"a.VNNy", 3},  {"a.sql", 0},   {"TPageForm", 7}, {"tnotaform", 7}, {"-", 8},
                        {"TNincsIlyen", 8}, {"Leiras.pdf", 8}};
  for (const Case& C : Kinds) {
    Page->SetName(C.Name);
    EXPECT_EQ(Page->GetPageKind(), C.Kind) << C.Name;
  }
  Page->SetName("-");
  EXPECT_EQ(Page->GetCaption(), "-");

  // The caption of an SQL file: its head's last Name line, commented or not.
  WriteDriveFile("LAPOK\\PARTNER.VNSql",
                 "Name=Első\r\n'Name=Partnerek\r\n[SQL]\r\nName=Nem ez\r\nSELECT 1\r\n");
  Page->SetName("C:\\LAPOK\\PARTNER.VNSql");
  EXPECT_EQ(Page->GetCaption(), "Partnerek");
  // A title overrides the file's caption. It is emptied again so the following captions come from
  // the files.
  Page->SetTitle("Saját cím");
  EXPECT_EQ(Page->GetCaption(), "Saját cím");
  Page->SetTitle("");
  // A report's caption comes from its section; a section on the last line gives ''.
  WriteDriveFile("LAPOK\\LISTA.VNRpt", "VxListaName=Fej\r\n[Report]\r\nVxListaName=Kimutatás\r\n[Vége]");
  Page->SetName("C:\\LAPOK\\LISTA.VNRpt");
  EXPECT_EQ(Page->GetCaption(), "Kimutatás");
  // The section name "vége" finds "[Vége]" case-blind, but nothing follows it on that last line,
  // so the value is empty; a missing section gives the same.
  EXPECT_EQ(Page->ReadFileValue("VxListaName", "vége"), "");
  EXPECT_EQ(Page->ReadFileValue("VxListaName", "Nincs"), "");
  // A file that cannot be read: its error with the path.
  Page->SetName("C:\\LAPOK\\NINCS.VNRpt");
  // The caption reads the file, so a missing file raises. The message must end with the page's DOS
  // path, not the disk path.
  try {
    Page->GetCaption();
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("Cannot open file"), std::string::npos) << E.Message();
    EXPECT_TRUE(E.Message().ends_with(" C:\\LAPOK\\NINCS.VNRpt")) << E.Message();
  }

  // A text page reads nothing and shows its title, else its name.
  TVxFuncPage* Text = AddPage(spText, "Szöveg");
  // A text page has kind 8 and reads no file, so it shows its name until it is given a title.
  EXPECT_EQ(Text->GetPageKind(), 8);
  EXPECT_EQ(Text->ReadFileValue("Name", ""), "");
  EXPECT_EQ(Text->GetCaption(), "Szöveg");
  // A form entry's caption; a missing entry falls back to the name, while
  // its kind is the list's not-found error.
  auto* Entry = static_cast<TVxSysForm*>(SystemCtrl()->CurrentSystem()->Forms()->Add());
  Entry->SetIdent("PARTNEREK");
  Entry->SetCaption("Partnerek listája");
  Entry->Values()->Add("Type=FORM");
  Entry->Values()->Add("CLASS=TPageForm");
  TVxFuncPage* Form = AddPage(spForm, "partnerek");
  EXPECT_EQ(Form->GetCaption(), "Partnerek listája");
  EXPECT_EQ(Form->GetPageKind(), 7);
  EXPECT_EQ(Form->ReadFileValue("CLASS", ""), "TPageForm");
  Form->SetName("HIANYZO");
  EXPECT_EQ(Form->GetCaption(), "HIANYZO");
  // GetCaption falls back to the name, but GetPageKind raises the form list's own not-found error.
  EXPECT_EQ(RaisedMessage([&] { Form->GetPageKind(); }), "A HIANYZO form nincs az installációban");
}

TEST_F(FuncPages, FileNamesFromTheCurrentDatabase) {
  // Without a file anywhere, the name is joined to the query folder. With the file only in the
  // alternative folder, that folder is used. Once the file exists in both, the query folder wins.
  MakeCurrentDatabase("C:\\BER\\2024", "C:\\LAPOK\\ALT");
  TVxFuncPage* Page = AddPage(spFile, "LISTA.VNRpt");
  EXPECT_EQ(Page->GetFileName(), "C:\\BER\\2024\\LISTA.VNRpt");
  WriteDriveFile("LAPOK\\ALT\\LISTA.VNRpt", "");
  EXPECT_EQ(Page->GetFileName(), "C:\\LAPOK\\ALT\\LISTA.VNRpt");  // only there
  WriteDriveFile("BER\\2024\\LISTA.VNRpt", "");
  EXPECT_EQ(Page->GetFileName(), "C:\\BER\\2024\\LISTA.VNRpt");
}

TEST_F(FuncPages, AParametersValueGoesThroughOnGetValue) {
  TVxFuncPage* Page = AddPage(spText, "x");
  auto* Param = static_cast<TVxFuncParam*>(Page->Params()->Add());
  Param->SetName("TSZAM");
  // A new parameter's source mode is vmDataField.
  EXPECT_EQ(Param->SourceMode(), vmDataField);
  // The handler adds one, so SetValue(41) reads back as 42; parameters with other names keep their
  // value.
  Page->OnGetValue = [](TVxFuncPage*, TVxFuncParam* P, Variant& Value) {
    if (P->Name() == "TSZAM") Value = Value.AsInteger() + 1;
  };
  Param->SetValue(41);
  EXPECT_EQ(Param->Value().AsInteger(), 42);
  EXPECT_EQ(Param->DisplayName(), "TSZAM");
}

// --- Forms -------------------------------------------------------------------------------------

TEST_F(FuncPages, AFormClassPageOpensShowsAndHooksItsWindow) {
  TVxFuncPage* Page = AddPage(spFile, "TPageForm");
  Page->OnShow = [this](TVxFuncPage*) { Events.push_back("page show"); };
  Page->OnClose = [this](TVxFuncPage*) { Events.push_back("page close"); };
  auto* Param = static_cast<TVxFuncParam*>(Page->Params()->Add());
  Param->SetName("TSZAM");

  // Execute returns the window it opened; the dynamic_cast is null if it is anything else.
  auto* Form = dynamic_cast<TPageForm*>(Page->Execute(&Grid));
  ASSERT_NE(Form, nullptr);
  // Log is set only after Execute, so the expected events begin with the book and page begin
  // handlers and "page show".
  Form->Log = &Events;
  EXPECT_EQ(Page->Proc(), Form);
  EXPECT_EQ(Form->Owner(), &Grid);
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(Events, (std::vector<std::string>{"book begin TPageForm", "page begin TPageForm", "page show"}));
  Page->PassParameters();
  EXPECT_EQ(Form->FormParameters(), Page->Params());

  // Executing again frees the open window first; its end comes before the new begin.
  Events.clear();
  Form = dynamic_cast<TPageForm*>(Page->Execute(&Grid));
  Form->Log = &Events;
  // One live form proves that the first window was freed, not merely hidden, before the second
  // opened.
  EXPECT_EQ(GAliveForms, 1);
  EXPECT_EQ(Events, (std::vector<std::string>{"book end TPageForm", "page end TPageForm", "book begin TPageForm",
                                              "page begin TPageForm", "page show"}));

  // Closing: the page hears it first, then the form's own handler frees it.
  Events.clear();
  Form->Close();
  // Polls until the page no longer sees an open window.
  ASSERT_TRUE(vx::test::WaitUntil([&] { return !Page->IsOpen(); }));
  EXPECT_EQ(GAliveForms, 0);
  EXPECT_EQ(Events, (std::vector<std::string>{"page close", "form's own close", "book end TPageForm",
                                              "page end TPageForm"}));

  // CloseAll frees what is open.
  Page->Execute(nullptr);
  EXPECT_EQ(GAliveForms, 1);
  Book->CloseAll();
  EXPECT_EQ(GAliveForms, 0);
  EXPECT_FALSE(Page->IsOpen());
}

TEST_F(FuncPages, AClassThatIsNoFormIsFreedBeforeTheError) {
  TVxFuncPage* Page = AddPage(spFile, "TNotAForm");
  // The object is created, found not to be a form, and freed before EInvalidCast propagates; the
  // begin and end events still pair up.
  EXPECT_THROW(Page->Execute(&Grid), EInvalidCast);
  EXPECT_EQ(GAliveOthers, 0);
  EXPECT_FALSE(Page->IsOpen());
  EXPECT_EQ(Events, (std::vector<std::string>{"book begin TNotAForm", "page begin TNotAForm", "book end TNotAForm",
                                              "page end TNotAForm"}));
}

TEST_F(FuncPages, FormEntryAndTextPagesOpenTheDictionarysForm) {
  auto* Entry = static_cast<TVxSysForm*>(SystemCtrl()->CurrentSystem()->Forms()->Add());
  Entry->SetIdent("PARTNEREK");
  Entry->Values()->Add("Type=FORM");
  Entry->Values()->Add("CLASS=TPageForm");
  // Both a form page and a text page find the dictionary entry by name and create the class its
  // CLASS value names.
  for (TVxFuncStyle Style : {spForm, spText}) {
    TVxFuncPage* Page = AddPage(Style, "Partnerek");
    TComponent* Form = Page->Execute(&Grid);
    ASSERT_NE(dynamic_cast<TPageForm*>(Form), nullptr);
    EXPECT_EQ(Page->Proc(), Form);
    delete Form;  // the notifier ends the page
    EXPECT_FALSE(Page->IsOpen());
  }
  // An entry of another type opens nothing.
  Entry->Values()->SetValues("Type", "REPORT");
  TVxFuncPage* Page = AddPage(spForm, "PARTNEREK");
  EXPECT_EQ(Page->Execute(&Grid), nullptr);
  EXPECT_EQ(GAliveForms, 0);
  EXPECT_EQ(Events.back(), "page end PARTNEREK");
}

// --- SQL -----------------------------------------------------------------------------------------

TEST_F(FuncPages, AnSqlPageOpensItsQueryWithTheParametersAndRunsItAgainOnRefresh) {
  // The empty alternative folder means the relative name TETELEK.VNSql resolves to the query
  // folder only.
  MakeCurrentDatabase("C:\\BER\\2024", "");
  // Only the lines under [SQL] form the statement; the [Megjegyzés] section after it is not sent.
  WriteDriveFile("BER\\2024\\TETELEK.VNSql",
                 "'Name=Tételek\r\n[SQL]\r\nSELECT EAZON FROM TULDAT\r\n WHERE TSZAM = :TSZAM ORDER BY EAZON\r\n"
                 "[Megjegyzés]\r\nnem SQL\r\n");
  TVxFuncPage* Page = AddPage(spFile, "TETELEK.VNSql");
  auto* Param = static_cast<TVxFuncParam*>(Page->Params()->Add());
  Param->SetName("TSZAM");
  Param->SetValue(1);
  EXPECT_EQ(Page->GetCaption(), "Tételek");
  // An SQL page opens a query instead of a form, so Execute returns null and Proc holds the query.
  EXPECT_EQ(Page->Execute(&Grid), nullptr);  // no form
  auto* Query = dynamic_cast<TVxBdeQuery*>(Page->Proc());
  ASSERT_NE(Query, nullptr);
  // With TSZAM = 1, the suite's TULDAT rows give A01 and A02.
  EXPECT_EQ(Rows(*Query), "A01\nA02\n");
  // The grid hands the next record's values.
  Param->SetValue(2);
  // PassParameters hands the new value to the query, and Refresh runs it again. First rewinds so
  // that Rows reads from the start.
  Page->PassParameters();
  Page->Refresh();
  Query->First();
  EXPECT_EQ(Rows(*Query), "A01\nB01\n");
  Page->CloseForm();
  EXPECT_FALSE(Page->IsOpen());
  EXPECT_EQ(Events.back(), "page end TETELEK.VNSql");
}

TEST_F(FuncPages, AnSqlScriptRunsEachStatementWithTheParametersBound) {
  // Runs before the script so that the updates keep the TULDAT index file in step, which
  // IndexProblems checks at the end.
  NameIndexFiles();
  // The script splits on semicolons outside quotes and skips comment lines. The second UPDATE
  // keeps the semicolon inside its quoted literal.
  WriteDriveFile("LAPOK\\JAVIT.VNScr",
                 "Name=Javítás\r\n[SQL]\r\n"
                 "UPDATE \"C:\\BER\\2024\\TULDAT.DBF\" SET ERTEK = :ERTEK WHERE TSZAM = :TSZAM AND EAZON = 'A01';\r\n"
                 "-- a comment; not a statement\r\n"
                 "UPDATE \"C:\\BER\\2024\\TULDAT.DBF\" SET ERTEK = 'pont;vessző' WHERE TSZAM = :TSZAM AND EAZON = 'A02';\r\n");
  TVxFuncPage* Page = AddPage(spFile, "C:\\LAPOK\\JAVIT.VNScr");
  auto* Value = static_cast<TVxFuncParam*>(Page->Params()->Add());
  Value->SetName("ERTEK");
  // The value holds a quote, a semicolon and a DELETE. Bound as a parameter, it must arrive as
  // plain text in ERTEK and leave the other rows in place.
  Value->SetValue("x'; DELETE FROM TULDAT; --");
  auto* Key = static_cast<TVxFuncParam*>(Page->Params()->Add());
  Key->SetName("TSZAM");
  Key->SetValue(1);
  // A script runs to its end inside Execute, so nothing stays open afterwards.
  EXPECT_EQ(Page->Execute(&Grid), nullptr);
  EXPECT_FALSE(Page->IsOpen());
  TQuery Check(nullptr);
  Check.SetDatabaseName("C:\\BER\\2024");
  Check.SQL()->SetText("SELECT TSZAM, EAZON, ERTEK FROM TULDAT WHERE TSZAM = 1 ORDER BY EAZON");
  Check.Open();
  // Both rows hold their new values, and the bound value is stored verbatim.
  EXPECT_EQ(Rows(Check), "1|A01|x'; DELETE FROM TULDAT; --\n1|A02|pont;vessző\n");
  EXPECT_EQ(IndexProblems("C:\\BER\\2024\\TULDATX.NTX", "C:\\BER\\2024\\TULDAT.DBF"), "");
}

// --- Documents -----------------------------------------------------------------------------------

TEST_F(FuncPages, DocumentPagesGoToTheDesktopAsOneArgument) {
  WriteDriveFile("LAPOK\\Éves lista.VNRpt", "[Report]\r\nVxListaName=Éves\r\n");
  // The name has spaces, quotes and accented letters; the opener must still get it as one
  // argument.
  WriteDriveFile("LAPOK\\Kézikönyv 'A' \"2\".pdf", "%PDF-1.4\n");
  struct Case {
    const char* Name;
    const char* Disk;
  };
  const Case Cases[] = {
      {"C:\\lapok\\ÉVES LISTA.vnrpt", "LAPOK\\Éves lista.VNRpt"},         // a report, found case-blind
      {"C:\\LAPOK\\Kézikönyv 'A' \"2\".pdf", "LAPOK\\Kézikönyv 'A' \"2\".pdf"},  // any other document
  };
  for (const Case& C : Cases) {
    TVxFuncPage* Page = AddPage(spFile, C.Name);
    EXPECT_EQ(Page->Execute(&Grid), nullptr);
    EXPECT_FALSE(Page->IsOpen());
    EXPECT_EQ(OpenedWith(), std::vector<std::string>{DiskPath(C.Disk)}) << C.Name;
  }
  // A report that is missing is an error; another name that is no file opens nothing.
  TVxFuncPage* Missing = AddPage(spFile, "C:\\LAPOK\\NINCS.VNRpt");
  // A missing report raises EFOpenError, and the page still ends, as the last event shows.
  EXPECT_THROW(Missing->Execute(&Grid), EFOpenError);
  EXPECT_EQ(Events.back(), "page end NINCS.VNRpt");
  // A missing non-report file opens nothing and raises nothing.
  TVxFuncPage* Nothing = AddPage(spFile, "C:\\LAPOK\\nincs.txt");
  EXPECT_EQ(Nothing->Execute(&Grid), nullptr);
  EXPECT_EQ(Events.back(), "page end nincs.txt");
  TVxFuncPage* Line = AddPage(spFile, "-");
  EXPECT_EQ(Line->Execute(&Grid), nullptr);
  // Neither nincs.txt nor "-" ran the opener.
  EXPECT_FALSE(fs::exists(Bin.Path() / "opened"));
}

}  // namespace
}  // namespace vx::testing
