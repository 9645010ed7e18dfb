// A filter template file (*.smf) as another user may have left it: its
// templates listed against a table's fields, each loaded, its filter text
// built and tested on the table's records, then saved into a file of its own
// and loaded again, which must give the same conditions and expression.
#include "FuzzSupport.h"
#include "FuzzTable.h"
#include "FuzzUi.h"
#include "datagrid/VxDBFltr.h"
#include "rtl/StringList.h"

using namespace vx;

namespace {

std::string Conditions(const TVxDBFilterDialog& F) {
  std::string Text;
  for (int I = 0; I < F.Filters()->Count(); ++I) {
    const TVxDBFilterItem* Item = F.Filters()->Items(I);
    Text += std::to_string(Item->Condition()) + "|" + std::to_string(Item->Operator()) + "|" + Item->FieldName() + "|" +
            Item->Value() + "\n";
  }
  return Text + F.ExtendedExpression();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::StartUi();
  TVxDbfNtx& Table = fuzz::ExprTable();
  const std::string File = fuzz::ScratchFile("fuzz.smf", fuzz::AsText(Data, Size));
  const std::string Copy = (fuzz::ScratchDir() / "copy.smf").string();
  TVxDBFilterDialog Filter;
  Filter.SetDataset(&Table);
  Filter.SetFileName(File);
  TStringList Names;
  fuzz::Expect([&] { Filter.ListTemplates(&Names); });
  for (int I = 0; I < Names.Count() && I < 10; ++I) {
    const std::string Name = Names.Strings(I);
    fuzz::Expect([&] {
      Filter.LoadTemplate(Name);
      Filter.Expression();
      for (Table.First(); !Table.Eof(); Table.Next()) {
        bool Accept = true;
        Filter.RecordMatches(Accept);
      }
    });
    fuzz::Expect([&] {
      std::filesystem::remove(Copy);
      Filter.SetFileName(Copy);
      Filter.SaveTemplate(Name);
      TVxDBFilterDialog Again;
      Again.SetDataset(&Table);
      Again.SetFileName(Copy);
      Again.LoadTemplate(Name);
      if (Conditions(Again) != Conditions(Filter)) fuzz::Finding("the template saved loads back otherwise");
    });
    Filter.SetFileName(File);
  }
  const std::string Text(fuzz::AsText(Data, Size));
  if (UnescapeTemplateText(EscapeTemplateText(Text)) != Text)
    fuzz::Finding("an escaped template text reads back otherwise");
  return 0;
}
