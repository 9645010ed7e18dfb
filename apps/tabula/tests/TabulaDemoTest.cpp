// Tabula's engine end to end on the demo installation: the dictionary, a
// company without instances, a generation run through the stand-in
// generator, the pages' values, the exports, the hand-over, the deletion.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "core/StrUtil.h"
#include "data/Field.h"
#include "datasets/MemoryDataSet.h"
#include "dbf/DbfNtx.h"
#include "rtl/Environment.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/PathMapper.h"
#include "rtl/Process.h"
#include "rtl/Registry.h"
#include "tabula/TabulaModel.h"
#include "tabula/TabulaSettings.h"
#include "tabula/TabulaTables.h"
#include "tabula/TulGeneralasEngine.h"
#include "testing/tabula/DemoTestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Program paths go through MapPath to their place on disk.
std::string ReadDisk(const std::string& ProgramPath) { return vx::testing::ReadFileBytes(MapPath(ProgramPath)); }

TEST(TabulaOnTheDemo, GenerateShowExportHandOverAndDelete) {
  demo::testing::TDemoFolder Demo;
  vx::testing::ScopedEnv Runner("VX_DOS_RUNNER", VX_DOS_STANDIN);
  vx::testing::ScopedEnv Record("VX_ARG_RECORD", Demo.Root() + "/java.txt");
  fs::create_symlink(VX_ARG_RECORDER, Demo.Root() + "/java");
  vx::testing::ScopedEnv Path("PATH", Demo.Root() + ":" + GetEnvironmentVariable("PATH"));
  // Put back after the deletion run.
  const std::string OldCwd = GetCurrentDir();

  // Tabula's start: one INI system, the dictionary from Ber.Ini beside the program.
  SystemCtrl()->Clear();
  SystemCtrl()->AddSystem(new TVxSystemIni());
  fs::create_directories(Demo.Root() + "/abevjava");
  // Only its presence is needed for the JavaPath setting to name a real file.
  std::ofstream(Demo.Root() + "/abevjava/abevjava.jar") << "jar";
  {
    TRegistry Settings;
    Settings.OpenKey(tabula::SettingsKey, false);
    Settings.WriteString("JavaPath", "\"" + Demo.Root() + "/abevjava/abevjava.jar\"");
  }
  TTabulaModel M;
  M.LoadSettings();
  M.OpenSystem();
  const std::vector<std::string> Companies = M.CompanyNames();
  ASSERT_EQ(Companies.size(), 3u);
  EXPECT_EQ(Companies[2], "Őszirózsa Zrt.");
  M.OpenTables();
  ASSERT_TRUE(M.SelectKind("2458"));
  EXPECT_FALSE(M.InstanceTable()->IsEmpty());  // the first company's
  // The third company.
  M.SetCompanyIndex(2);  // the tables open again on this company's files: no instances yet
  ASSERT_TRUE(M.SelectKind("2458"));
  EXPECT_TRUE(M.InstanceTable()->IsEmpty());
  EXPECT_TRUE(M.Buttons().Generate);
  EXPECT_FALSE(M.Buttons().Send);

  auto Run = M.NewGeneration();
  ASSERT_TRUE(Run);
  Run->SetMode(tmGenerate);
  Run->OpenTables();
  Run->Memory().FieldByName("kIdoszak")->SetAsString("2401");
  Run->Memory().FieldByName("zIdoszak")->SetAsString("2403");
  ASSERT_TRUE(Run->ValidateData());
  ASSERT_TRUE(Run->Start()) << "no question: nothing generated yet";
  const std::string Key = Run->BuildKey();
  // "2401-2403" is padded to 20 characters with 11 spaces.
  EXPECT_EQ(Key, "2401-2403           ");
  Run.reset();
  M.AfterGeneration(Key);
  ASSERT_FALSE(M.InstanceTable()->Eof());
  EXPECT_EQ(RTrimStr(FieldText(*M.InstanceTable(), "Comment")), "2401-2403");
  ASSERT_TRUE(M.TakeCurrentItem());
  Variant Name;
  // A value of the instance taken over by TakeCurrentItem.
  M.GetFieldValue("A0000101001A", Name);
  EXPECT_EQ(Name.AsString(), "Őszirózsa Zrt.");
  Variant Copies;
  M.GetDynPageCount("M0", Copies);
  EXPECT_GE(Copies.AsInteger(), 1);
  const TTabulaButtons B = M.Buttons();
  EXPECT_TRUE(B.Send && B.XmlExport && B.ImpExport);

  // The run ended with the XML export into XmlPath; a copy goes elsewhere.
  const std::string XmlList = M.XmlExport(Demo.Root() + "/copy");
  ASSERT_FALSE(XmlList.empty());
  std::ifstream ListFile(MapPath(XmlList));
  std::string XmlFile;
  std::getline(ListFile, XmlFile);
  // getline keeps a CR when a list line ends in CR LF.
  if (!XmlFile.empty() && XmlFile.back() == '\r') XmlFile.pop_back();
  TProcess Lint;
  // xmllint exits with 0 only when the document is well-formed.
  Lint.SetCommandLine("xmllint --noout " + QuoteArgument(XmlFile));
  Lint.Start();
  Lint.WaitFor(-1);
  EXPECT_EQ(Lint.ExitCode(), 0) << XmlFile;
  const std::string ImpList = M.ImpExport();
  ASSERT_FALSE(ImpList.empty());
  EXPECT_NE(ReadDisk(ImpList).find(".imp"), std::string::npos);

  M.SendAbevJava();
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The hand-over starts java without waiting for it, so the record file is polled for up to 20
  // seconds.
  while (!fs::exists(Demo.Root() + "/java.txt") && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(vx::testing::ReadFileBytes(Demo.Root() + "/java.txt").find("arg=cmd:file.import /"), std::string::npos);

  auto Delete = M.NewGeneration();
  Delete->SetMode(tmDelete);
  Delete->OpenTables();
  // Delete mode reads the key from the current instance instead of from the period fields.
  EXPECT_EQ(Delete->BuildKey(), Key);  // taken over from the current instance
  ASSERT_TRUE(Delete->Start());
  Delete.reset();
  M.AfterGeneration(Key);
  EXPECT_TRUE(M.InstanceTable()->IsEmpty());
  SetCurrentDir(OldCwd);
}

}  // namespace
}  // namespace vx
