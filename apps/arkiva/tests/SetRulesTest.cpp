// The output folder of a set may not lie among the files the set saves.
#include <gtest/gtest.h>

#include "arkiva/SetRules.h"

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

}  // namespace
}  // namespace vx
