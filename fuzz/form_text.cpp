// A form file in text notation: converted to a binary stream, read into the
// tax form's stand-in components; the stream converts back to text, and that
// text gives the same stream again.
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
  std::string Binary;
  fuzz::Expect([&] { Binary = ObjectTextToBinary(std::string(fuzz::AsText(Data, Size))); });
  if (Binary.empty()) return 0;
  fuzz::Expect([&] {
    TStringStream In(Binary);
    std::unique_ptr<TComponent> Root(new standin::TPanel(nullptr));
    TReader Reader(&In);
    Reader.ReadRootComponent(Root.get());
  });
  // Whatever the parser makes is a stream its own text form holds.
  const std::string Back = ObjectTextToBinary(ObjectBinaryToText(Binary));
  if (Back != Binary) {
    std::fprintf(stderr, "fuzz: text -> binary -> text -> binary changed the stream\n");
    std::abort();
  }
  return 0;
}
