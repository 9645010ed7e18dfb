// The DBF engine's own expression language: a text parsed as a filter
// (evaluated on every record) and as a key (key strings of every record and
// of given values, numbers too wide for their field and NaN among them, and
// dates and logicals that are none).
#include <limits>

#include "FuzzTable.h"
#include "dbf/DbfExprParser.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TVxDbfNtx& T = fuzz::ExprTable();
  const std::string Text(fuzz::AsText(Data, Size));
  fuzz::Expect([&] {
    T.First();
    TVxDbfExprParser P(&T, poExtSyntax, {}, "", "");
    P.SetFilterExpr(Text, {foCaseInsensitive}, "", poExtSyntax);
    for (T.First(); !T.Eof(); T.Next()) fuzz::Expect([&] { P.Evaluate(); });
  });
  fuzz::Expect([&] {
    TVxDbfExprParser P(&T, poExtSyntax, {}, "", "");
    P.SetKeyMode(true);
    P.SetKeyExpr(Text, {}, "", poExtSyntax);
    for (T.First(); !T.Eof(); T.Next()) fuzz::Expect([&] { P.KeyString(); });
    std::string Key;
    for (const Variant& Qty : {Variant(5), Variant(int64_t{INT64_MIN}), Variant(1e300),
                               Variant(std::numeric_limits<double>::quiet_NaN())})
      fuzz::Expect([&] { P.KeyStringFromValues("NAME;QTY", VarArrayOf({Variant("NAGY"), Qty}), Key, ' '); });
    // Dates and logicals sought as numbers past any day, NaN, or the text.
    for (const Variant& Value : {Variant(1e300), Variant(std::numeric_limits<double>::infinity()),
                                 Variant(std::numeric_limits<double>::quiet_NaN()), Variant(Text)})
      fuzz::Expect([&] { P.KeyPrefixFromValues("BORN;FLAG", VarArrayOf({Value, Value}), Key); });
    P.KeyFieldNames();
  });
  return 0;
}
