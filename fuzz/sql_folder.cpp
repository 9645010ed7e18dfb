// A damaged table in a query's database folder: selected whole, sorted,
// counted with a bound parameter taken from the input (which must come
// back as the same value), and a record deleted through the DBF engine. The table has an
// empty memo file beside it, as the DOS programs leave one.
#include <string>

#include "FuzzSupport.h"
#include "bde/BdeEngine.h"
#include "data/DBTables.h"
#include "data/Field.h"

using namespace vx;

namespace {

void Run(const std::string& Sql, bool Select) {
  TQuery Q(nullptr);
  Q.SetDatabaseName(fuzz::ScratchDir().string());
  Q.SQL()->SetText(Sql);
  if (!Select) {
    Q.ExecSQL();
    return;
  }
  Q.Open();
  for (int Rows = 0; !Q.Eof() && Rows < 100; Q.Next(), ++Rows)
    for (int I = 0; I < Q.FieldCount(); ++I) Q.Fields()->Fields(I)->AsString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Installed = (InstallBdeEngine(), true);
  (void)Installed;
  std::string Memo(512, '\0');
  Memo[0] = 1;
  fuzz::ScratchFile("T.DBT", Memo);
  fuzz::ScratchFile("T.DBF", fuzz::AsText(Data, Size));
  // The parameter: the printable bytes of the input's tail (quotes and
  // semicolons included), so that it compares as the same text after SQL.
  std::string Param;
  for (size_t I = Size > 24 ? Size - 24 : 0; I < Size; ++I)
    if (Data[I] > ' ' && Data[I] < 0x7F) Param += static_cast<char>(Data[I]);
  fuzz::Expect([&] { Run("SELECT * FROM T", true); });
  fuzz::Expect([&] { Run("SELECT * FROM T ORDER BY 1 DESC", true); });
  fuzz::Expect([&] {
    TQuery Q(nullptr);
    Q.SetDatabaseName(fuzz::ScratchDir().string());
    Q.SQL()->SetText("SELECT COUNT(*) AS N, :P AS V FROM T");
    Q.ParamByName("P")->SetAsString(Param);
    Q.Open();
    if (Q.FieldByName("V")->AsString() != Param) fuzz::Finding("a bound value came back otherwise");
  });
  fuzz::Expect([&] { Run("DELETE FROM T WHERE rowid = 2", false); });
  return 0;
}
