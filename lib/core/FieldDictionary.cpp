/*
 * Copies display attributes onto a dataset's fields from the current system's field dictionary.
 * The table name comes from a published string TableName property or, failing that, from the
 * InputTable value of the SQL lines. For each field a table-specific entry is used when one
 * exists, otherwise the generic entry of that field name, and fields in neither keep their
 * attributes. Bounds and masks are written through published properties found by name, so field
 * classes lacking them are skipped.
 */
#include "core/FieldDictionary.h"

#include "core/SqlParams.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "data/DataSet.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"

namespace vx {

void SetFieldPropText(TField* Field, const std::string& PropName, const std::string& Text) {
  // A field class without the property is left unchanged.
  const TPropInfo* Prop = GetPropInfo(Field, PropName);
  if (!Prop) return;
  switch (Prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    // Ordinal kinds take the text parsed by ValInt and floats the text parsed by ValFloat; strings
    // go in as they are, and other kinds are ignored.
    case tkInt64: SetOrdProp(Field, Prop, ValInt(Text)); break;
    case tkFloat: SetFloatProp(Field, Prop, ValFloat(Text)); break;
    case tkString: SetStrProp(Field, Prop, Text); break;
    default: break;
  }
}

namespace {

// The attributes of one field, from the table's entry or from the field list.
struct TFieldAttributes {
  std::string Caption, MinValue, MaxValue, Mask;
  bool ReadOnly, Visible;
  int Width;
};

void Apply(TField* F, const TFieldAttributes& A) {
  F->SetDisplayLabel(A.Caption);
  F->SetReadOnly(A.ReadOnly);
  F->SetVisible(A.Visible);
  SetFieldPropText(F, "MinValue", A.MinValue);
  SetFieldPropText(F, "MaxValue", A.MaxValue);
  for (const char* Mask : {"EditMask", "DisplayFormat", "EditFormat"})
    if (const TPropInfo* P = GetPropInfo(F, Mask); P && P->Kind == tkString) SetStrProp(F, P, A.Mask);
  // A width of 0 keeps the field's current display width.
  if (A.Width != 0) F->SetDisplayWidth(A.Width);
}

}  // namespace

void ApplyFieldDictionary(TDataSet* DataSet) {
  TSystemCtrl* Ctrl = SystemCtrl();
  // Without a control or a current system there is no dictionary, and nothing changes.
  if (!Ctrl || !Ctrl->CurrentSystem()) return;
  std::string Table;
  if (const TPropInfo* P = GetPropInfo(DataSet, "TableName"); P && P->Kind == tkString)
    Table = GetStrProp(DataSet, P);
  else if (IsPublishedProp(DataSet, "SQL"))
    Table = GetSqlLines(DataSet)->Values("InputTable");
  for (int i = 0; i < DataSet->FieldCount(); ++i) {
    TField* F = DataSet->Fields()->Fields(i);
    const std::string Name = F->FieldName();
    // With no table name only the generic dictionary is consulted.
    if (!Table.empty() && Ctrl->TableFieldExists(Table, Name)) {
      Apply(F, {Ctrl->GetTableFieldDisplayCaption(Table, Name), Ctrl->GetTableFieldMinValue(Table, Name),
                Ctrl->GetTableFieldMaxValue(Table, Name), Ctrl->GetTableFieldDisplayMask(Table, Name),
                Ctrl->GetTableFieldReadOnly(Table, Name), Ctrl->GetTableFieldVisible(Table, Name),
                Ctrl->GetTableFieldDisplayWidth(Table, Name)});
    } else if (Ctrl->FieldExists(Name)) {
      Apply(F, {Ctrl->GetFieldDisplayCaption(Name), Ctrl->GetFieldMinValue(Name), Ctrl->GetFieldMaxValue(Name),
                Ctrl->GetFieldDisplayMask(Name), Ctrl->GetFieldReadOnly(Name), Ctrl->GetFieldVisible(Name),
                Ctrl->GetFieldDisplayWidth(Name)});
    }
  }
}

}  // namespace vx
