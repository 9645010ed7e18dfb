// A binary form file (component stream): read into the tax form's stand-in
// components, and converted to text, which must give the same stream back.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "rtl/ObjectText.h"
#include "rtl/Reader.h"
#include "rtl/StringStream.h"
#include "testing/rtl/TaxFormStandIns.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Registered = (standin::RegisterTaxFormStandIns(), true);
  (void)Registered;
  const std::string Binary(fuzz::AsText(Data, Size));
  fuzz::Expect([&] {
    TStringStream In(Binary);
    std::unique_ptr<TComponent> Root(new standin::TPanel(nullptr));
    TReader Reader(&In);
    Reader.ReadRootComponent(Root.get());
  });
  std::string Text;
  fuzz::Expect([&] { Text = ObjectBinaryToText(Binary); });
  if (!Text.empty()) {
    // The converter promises this; a broken promise is a finding.
    const std::string Back = ObjectTextToBinary(Text);
    if (Binary.compare(0, Back.size(), Back) != 0) {
      std::fprintf(stderr, "fuzz: the text form gives another stream back\n");
      std::abort();
    }
  }
  return 0;
}
