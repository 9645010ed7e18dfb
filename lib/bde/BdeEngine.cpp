/*
 * Connects the dataset framework's driver calls to the two engines: TBdeEngine hands a TTable to
 * the DBF table functions, a TQuery to the SQL functions, and a filter text to a TDbfExprFilter.
 * That filter parses the text once when it is created and evaluates it again for each record the
 * dataset asks about. InstallBdeEngine registers one such driver for the process.
 */
#include "bde/BdeEngine.h"

#include <memory>

#include "bde/BdeDbf.h"
#include "bde/BdeSql.h"
#include "data/DBTables.h"
#include "dbf/DbfExprParser.h"

namespace vx {

namespace {

// A filter text in the DBF engine's language, evaluated on the dataset's
// fields; a Null result does not pass.
class TDbfExprFilter : public TBdeFilter {
 public:
  TDbfExprFilter(TDataSet* DataSet, const std::string& Text, TFilterOptions Options)
      : FParser(DataSet, poExtSyntax, Options, "", Text) {}
  bool Accepts() override {
    const Variant V = FParser.Evaluate();
    // Null and Empty results both reject the record, so a comparison with an empty field hides the
    // row instead of raising an error.
    return V.Type() != varNull && V.Type() != varEmpty && V.AsBoolean();
  }

 private:
  TVxDbfExprParser FParser;
};

class TBdeEngine : public TBdeDriver {
 public:
  std::unique_ptr<TBdeCursor> OpenTable(TTable* Table) override { return OpenDbfTableCursor(Table); }
  void CreateTable(TTable* Table) override { CreateDbfTable(Table); }
  std::unique_ptr<TBdeCursor> OpenQuery(TQuery* Query) override { return OpenSqlQuery(Query); }
  int ExecQuery(TQuery* Query) override { return ExecSqlQuery(Query); }
  std::unique_ptr<TBdeFilter> CreateFilter(TDataSet* DataSet, const std::string& Text,
                                           TFilterOptions Options) override {
    return std::make_unique<TDbfExprFilter>(DataSet, Text, Options);
  }
};

}  // namespace

void InstallBdeEngine() { SetBdeDriver(std::make_unique<TBdeEngine>()); }

}  // namespace vx
