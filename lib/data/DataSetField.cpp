#include "data/DataSetField.h"

#include "data/DataSet.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TDataSetField) {}

TDataSetField::TDataSetField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDataSet); }

TDataSetField::~TDataSetField() {
  if (FNestedDataSet) {
    try {
      FNestedDataSet->Close();
      FNestedDataSet->SetDataSetField(nullptr);
    } catch (...) {
      // Destruction goes on; the nested dataset is left closed and detached below.
      FNestedDataSet = nullptr;
    }
  }
}

TDataSet* TDataSetField::NestedDataSet() {
  if (!FNestedDataSet && DataSet()) DataSet()->CreateNestedDataSet(this);
  return FNestedDataSet;
}

}  // namespace vx
