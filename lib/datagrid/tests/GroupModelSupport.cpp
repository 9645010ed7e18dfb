/*
 * Builds the grouping model. MakeGroupModel starts the system control layer and fills a memory
 * dataset with IDs 1..Rows, a random V and a group number G. It then opens a TVxGroupDataset
 * grouped on G over that dataset, and the returned TGroupModel owns both. The destructor undoes
 * this in reverse order. GroupRowId gives every grouped row, including head and footer rows, its
 * own id.
 */
#include "GroupModelSupport.h"

#include <random>

#include "core/SystemCtrl.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datasets/GroupDataSet.h"
#include "datasets/MemoryDataSet.h"
#include "rtl/AnsiStrings.h"
#include "rtl/NumConv.h"

namespace vx::test {

TGroupModel::TGroupModel() = default;

TGroupModel::~TGroupModel() {
  // The grouped dataset is detached and freed before Source, and the system control layer is
  // stopped last, mirroring the start in MakeGroupModel.
  if (auto* G = dynamic_cast<TVxGroupDataset*>(Grouped.get())) G->SetDataset(nullptr);
  Grouped.reset();
  Source.reset();
  StopSystemCtrl();
}

std::unique_ptr<TGroupModel> MakeGroupModel(unsigned Seed, int Rows) {
  StartSystemCtrl();
  auto M = std::make_unique<TGroupModel>();
  auto* S = new TVxMemoryDataSet(nullptr);
  M->Source.reset(S);
  S->FieldDefs()->Add("ID", ftInteger);
  S->FieldDefs()->Add("V", ftInteger);
  S->FieldDefs()->Add("G", ftInteger);
  S->Open();
  std::mt19937 Rng(Seed);
  int Group = 1;
  for (int Id = 1; Id <= Rows; ++Id) {
    // From the second record on, a one-in-four draw starts the next group, so groups are
    // consecutive runs of IDs. For example, draws 2, 0, 1 for IDs 2..4 give groups 1, 2, 2.
    if (Id > 1 && std::uniform_int_distribution<int>(0, 3)(Rng) == 0) ++Group;
    S->AppendRecord({Id, std::uniform_int_distribution<int>(0, 99)(Rng), Group});
  }
  auto* G = new TVxGroupDataset(nullptr);
  M->Grouped.reset(G);
  TVxGroupField* L = G->GroupFields()->Add();
  L->SetGroupField("G");
  L->Head()->Expression()->Add("G");
  L->Footer()->Expression()->Add("G");
  G->SetDataset(S);
  return M;
}

int GroupRowId(TDataSet* D) {
  std::string State = D->FieldByName("RecordState")->AsString();
  if (State == "Data") return D->FieldByName("ID")->AsInteger();
  // For Rows below 1000, data ids fall in 1..999, heads in 1001..1999 and footers in 2001..2999,
  // so no two kinds of row share an id.
  return (State == "Head" ? 1000 : 2000) + StrToInt(Trim(D->FieldByName("GroupText")->AsString()));
}

}  // namespace vx::test
