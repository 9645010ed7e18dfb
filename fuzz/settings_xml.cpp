// Arkiva's settings tree from an XML document (any encoding declaration),
// written back and read again.
#include "FuzzSupport.h"
#include "arkiva/VxTreeData.h"
#include "rtl/StringStream.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TVxTreeData Tree(nullptr);
  TStringStream In{std::string(fuzz::AsText(Data, Size))};
  fuzz::Expect([&] {
    Tree.LoadFromStream(&In);
    TStringStream Out;
    Tree.SaveToStream(&Out);
    TVxTreeData Again(nullptr);
    Out.SetPosition(0);
    Again.LoadFromStream(&Out);
  });
  return 0;
}
