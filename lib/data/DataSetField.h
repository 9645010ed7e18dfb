// TDataSetField, a field whose value is a whole nested table (the DBF
// engine's nested tables). Its nested dataset, a separate dataset whose
// DataSetField is this field, shows those records; the parent dataset tells
// it with deParentScroll whenever the parent moves.
#pragma once

#include "data/FieldTypes.h"

namespace vx {

class TDataSetField : public TField {
  VX_CLASS(TDataSetField, TField)
 public:
  explicit TDataSetField(TComponent* AOwner);
  // Detaches the nested dataset. Never throws.
  ~TDataSetField() override;
  // The dataset showing the nested records; created through the parent's
  // CreateNestedDataSet on first use when none is attached.
  TDataSet* NestedDataSet();

 protected:
  // "(DataSet)".
  std::string GetAsString() const override { return "(DataSet)"; }

 private:
  friend class TDataSet;
  TDataSet* FNestedDataSet = nullptr;
};

}  // namespace vx
