// A settings store file (the registry's stand-in): parsed, written and parsed
// again, which must give the same text; its keys listed and copied.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "rtl/SettingsStore.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::Expect([&] {
    TSettingsTree Tree = TSettingsTree::Parse(fuzz::AsText(Data, Size), "fuzz.reg");
    const std::string Text = Tree.Serialize();
    if (TSettingsTree::Parse(Text, "again.reg").Serialize() != Text) {
      std::fprintf(stderr, "fuzz: the written store reads back otherwise\n");
      std::abort();
    }
    for (const std::string& Name : Tree.SubKeyNames("")) {
      Tree.SubKeyNames(Name);
      Tree.CopyKey(Name, "Copy\\" + Name);
    }
  });
  return 0;
}
