// The buffer-window model test (DataSetModel.h) over the framework's own test
// dataset, with a grid of 1, 3 and 20 rows.
#include <gtest/gtest.h>

#include <random>
#include "testing/data/DataSetModel.h"
#include "testing/data/TestDataSet.h"

namespace vx::testing {
namespace {

class DataSetModel : public ::testing::TestWithParam<int> {};

TEST_P(DataSetModel, AgreesWithAPlainListOfRows) {
  const int N = GetParam();
  TTestDataSet D;
  D.SetName("Model");
  D.FieldDefs()->Add("ID", ftInteger);
  D.FieldDefs()->Add("V", ftInteger);
  D.Predicate = [](TTestDataSet* S) { return S->FieldByName("V")->AsInteger() % 3 != 0; };
  D.Open();
  TModelSubject S;
  S.DataSet = &D;
  std::mt19937 Rng(20240507u + N);
  for (int Id = 1; Id <= 12; ++Id) {
    int V = std::uniform_int_distribution<int>(0, 99)(Rng);
    D.AppendRecord({Id, V});
    S.Rows.push_back({Id, V});
  }
  S.CurrentId = [&] { return D.FieldByName("ID")->AsInteger(); };
  RunDataSetModel(S, N, Rng());
}

INSTANTIATE_TEST_SUITE_P(Buffers, DataSetModel, ::testing::Values(1, 3, 20));

}  // namespace
}  // namespace vx::testing
