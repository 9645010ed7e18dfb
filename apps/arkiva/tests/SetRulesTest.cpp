// The output folder of a set may not lie among the files the set saves.
#include <gtest/gtest.h>

#include <filesystem>

#include "arkiva/SetRules.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

TEST(SetRules, AnOutputFolderAmongTheSourcesIsFound) {
  struct Case {
    const char* Output;
    TSourceEntry Source;
    bool Inside;
  } Cases[] = {
      {"C:\\Adat\\Mentes", {"C:\\Adat\\*.*", true}, true},
      {"c:/adat/mentes/", {"C:\\ADAT\\*.*", true}, true},     // case and separators
      {"C:\\Adat\\Mentes", {"C:\\Adat\\*.*", false}, false},  // the entry does not descend
      {"C:\\Adat", {"C:\\Adat\\*.dbf", false}, true},         // its own folder
      {"C:\\Adatok", {"C:\\Adat\\*.*", true}, false},         // a longer name is another folder
      {"D:\\Mentes", {"C:\\Adat\\*.*", true}, false},
      {"C:\\Adat\\Mentes", {"C:\\Adat\\", true}, true},       // a folder named with its separator
      {"", {"C:\\*.*", true}, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Output);
    EXPECT_EQ(SourceHoldingOutput(C.Output, {C.Source}), C.Inside ? C.Source.Name : "");
  }
}

// On the disk: an existing file's entry takes its folder, while a name that
// does not exist is a folder of its own (the run reports it missing), never
// its parent, however close the output folder lies to it.
TEST(SetRules, AMissingSourceIsAFolderOfItsOwn) {
  vx::testing::TempDir Dir;
  std::filesystem::create_directories(Dir.Path() / "adat" / "mentes");
  vx::testing::WriteFileBytes(Dir.Path() / "adat" / "level.txt", "x");
  const std::string Adat = Dir.File("adat"), Out = Dir.File("adat/mentes");
  struct Case {
    std::string Output, Source;
    bool Inside;
  } Cases[] = {
      {Out, Adat + "/level.txt", true},    // an existing file: its folder
      {Out, Adat + "/regi", false},        // missing beside the output folder
      {Out, Adat + "/regi.txt", false},    // a missing file
      {Adat + "/regi/ki", Adat + "/regi", true},  // the run would make it, output folder and all
      {Out, Adat, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Source + " / " + C.Output);
    EXPECT_EQ(SourceHoldingOutput(C.Output, {{C.Source, true}}), C.Inside ? C.Source : "");
  }
}

}  // namespace
}  // namespace vx
