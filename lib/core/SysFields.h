// The field dictionary: how the programs show, edit and report a field of the
// DOS suite's tables. A field entry (TVxSysField) keeps its attributes in an
// attribute record (TVxSysFieldContainer) and answers each attribute in two
// ways: the stored value, and the evaluated value, in which the stored text (or,
// for the numbers and flags, a separate expression text) runs through the
// dictionary's macro language in the context of the field's table.
//
// An evaluation that comes back to the same attribute of the same field (its
// text refers to itself, directly or through other fields) is cut short: the
// inner request answers the field's Name for the two captions, '' for the other
// texts, 0 or False for the numbers and flags.
//
// Each system has a field list of its own and every table entry one more for
// its fields; the fields of a table entry never notify.
//
// Main thread only; the re-entry marks are plain fields.
#pragma once

#include <memory>
#include <string>

#include "core/ExprDictionary.h"
#include "core/SysCustomList.h"
#include "rtl/Variant.h"

namespace vx {

class TStringList;
class TStrings;
class TVxSysDataTable;

// The attribute record of one field. The ...Expr texts are expressions; for the
// widths, size, precision and the three flags a non-empty one replaces the
// stored value in the evaluated attribute.
class TVxSysFieldContainer : public TObject {
  VX_CLASS(TVxSysFieldContainer, TObject)

 public:
  TVxSysFieldContainer();
  ~TVxSysFieldContainer() override;

  int Code = 0;
  std::string Ident;
  std::string Name;
  std::string DataType;  // a field-type name such as "ftFloat"
  int CaptionCode = 0;   // the caption used when a caption text is empty
  std::string DisplayCaption;
  std::string DisplayMask;
  int DisplayWidth = 0;
  std::string DisplayWidthExpr;
  std::string ReportCaption;
  std::string ReportMask;
  int ReportWidth = 0;
  std::string ReportWidthExpr;
  std::string DefaultValue;
  std::string MinValue;
  std::string MaxValue;
  int Size = 0;
  std::string SizeExpr;
  int Precision = 0;
  std::string PrecisionExpr;
  bool ReadOnly = false;
  std::string ReadOnlyExpr;
  bool Hidden = false;
  std::string HiddenExpr;
  bool Disabled = false;
  std::string DisabledExpr;
  std::string JoinTable;  // the ident of the joined table
  std::string JoinNameField;
  std::string JoinKey;
  bool EnableSumma = false;
  std::string EnableSummaExpr;
  bool EnableFilter = true;
  std::string EnableFilterExpr;
  bool EnableSorting = true;
  std::string EnableSortingExpr;
  bool EnableGroup = true;
  std::string EnableGroupExpr;
  bool EnableColumn = true;
  std::string EnableColumnExpr;
  std::string Expression;
  std::string ReportExpression;
  std::string FilterExpression;
  std::string Head;
  std::string Footer;
  std::unique_ptr<TStringList> FilterStrings;
  std::string FilterStringsType;
};

// The records of a field list.
class TVxSysFieldContainerList : public TObjectList {
  VX_CLASS(TVxSysFieldContainerList, TObjectList)

 public:
  TVxSysFieldContainer* Add();
  TVxSysFieldContainer* Items(int Index) const {
    return static_cast<TVxSysFieldContainer*>(TObjectList::Items(Index));
  }
};

// The accessors of a field's attributes, over the record that a concrete field
// keeps (GetContainer).
//
// Setters of stored values store and notify (NotifyChange) only when the value
// differs; the expression-text setters store without comparing or notifying.
// The Enable... switches, Expression, ReportExpression, FilterExpression,
// Head, Footer and the filter strings are stored and handed out as they are.
class TVxSysCustomField : public TSysCustomItem {
  VX_CLASS(TVxSysCustomField, TSysCustomItem)
 public:
  using TSysCustomItem::TSysCustomItem;

#define VX_SYS_FIELD_VALUE(Type, Attr)                          \
  Type Attr() const { return GetContainer()->Attr; }            \
  void Set##Attr(const Type& Value) { Store(GetContainer()->Attr, Value); }
#define VX_SYS_FIELD_EXPR(Attr)                                             \
  const std::string& Attr() const { return GetContainer()->Attr; }          \
  void Set##Attr(const std::string& Value) { GetContainer()->Attr = Value; }

  VX_SYS_FIELD_VALUE(std::string, DataType)
  VX_SYS_FIELD_VALUE(std::string, DefaultValue)
  VX_SYS_FIELD_VALUE(bool, Disabled)
  VX_SYS_FIELD_VALUE(int, CaptionCode)
  VX_SYS_FIELD_VALUE(std::string, DisplayMask)
  VX_SYS_FIELD_VALUE(std::string, DisplayCaption)
  VX_SYS_FIELD_VALUE(int, DisplayWidth)
  VX_SYS_FIELD_VALUE(std::string, Expression)
  VX_SYS_FIELD_VALUE(bool, EnableFilter)
  VX_SYS_FIELD_VALUE(std::string, FilterStringsType)
  VX_SYS_FIELD_VALUE(std::string, Footer)
  VX_SYS_FIELD_VALUE(bool, EnableGroup)
  VX_SYS_FIELD_VALUE(std::string, Head)
  VX_SYS_FIELD_VALUE(bool, Hidden)
  VX_SYS_FIELD_VALUE(std::string, JoinKey)
  VX_SYS_FIELD_VALUE(std::string, JoinNameField)
  VX_SYS_FIELD_VALUE(std::string, JoinTable)
  VX_SYS_FIELD_VALUE(std::string, MaxValue)
  VX_SYS_FIELD_VALUE(std::string, MinValue)
  VX_SYS_FIELD_VALUE(bool, EnableSorting)
  VX_SYS_FIELD_VALUE(int, Precision)
  VX_SYS_FIELD_VALUE(bool, ReadOnly)
  VX_SYS_FIELD_VALUE(std::string, ReportExpression)
  VX_SYS_FIELD_VALUE(std::string, FilterExpression)
  VX_SYS_FIELD_VALUE(bool, EnableColumn)
  VX_SYS_FIELD_VALUE(std::string, ReportMask)
  VX_SYS_FIELD_VALUE(std::string, ReportCaption)
  VX_SYS_FIELD_VALUE(int, ReportWidth)
  VX_SYS_FIELD_VALUE(int, Size)
  VX_SYS_FIELD_VALUE(bool, EnableSumma)

  VX_SYS_FIELD_EXPR(EnableSummaExpr)
  VX_SYS_FIELD_EXPR(EnableFilterExpr)
  VX_SYS_FIELD_EXPR(EnableGroupExpr)
  VX_SYS_FIELD_EXPR(EnableSortingExpr)
  VX_SYS_FIELD_EXPR(EnableColumnExpr)
  VX_SYS_FIELD_EXPR(DisabledExpr)
  VX_SYS_FIELD_EXPR(DisplayWidthExpr)
  VX_SYS_FIELD_EXPR(HiddenExpr)
  VX_SYS_FIELD_EXPR(PrecisionExpr)
  VX_SYS_FIELD_EXPR(ReadOnlyExpr)
  VX_SYS_FIELD_EXPR(ReportWidthExpr)
  VX_SYS_FIELD_EXPR(SizeExpr)

#undef VX_SYS_FIELD_VALUE
#undef VX_SYS_FIELD_EXPR

  // The record's own list.
  TStringList* FilterStrings() const;
  // Nothing when given the record's own list; else the record's list becomes a
  // copy of List's lines, and the change is notified.
  void SetFilterStrings(TStrings* List);
  // Not Hidden.
  bool Visible() const { return !GetContainer()->Hidden; }
  void SetVisible(bool Value) { SetHidden(!Value); }

 protected:
  virtual TVxSysFieldContainer* GetContainer() const = 0;

 private:
  template <class T>
  void Store(T& Field, const T& Value) {
    if (Field == Value) return;
    Field = Value;
    NotifyChange();
  }
};

class TVxSysFields;

class TVxSysField : public TVxSysCustomField {
  VX_CLASS(TVxSysField, TVxSysCustomField)
 public:
  using TVxSysCustomField::TVxSysCustomField;

  // The attribute record; the field list owns it.
  virtual void SetContainer(TVxSysFieldContainer* Value) { FContainer = Value; }
  TVxSysFieldContainer* GetContainer() const override { return FContainer; }

  // Code, Ident and Name are stored in the entry (notifying as the base does)
  // and copied into the record.
  void SetCode(int Value) override;
  void SetIdent(const std::string& Value) override;
  void SetName(const std::string& Value) override;

  // The table entry of the field's list; nullptr in a system's own field list.
  TVxSysDataTable* Table() const;

  // The evaluated attributes. The captions fall back to the current system's
  // caption CaptionCode (the display caption to its text, the report caption
  // to its short text) when their stored text is empty; every other text is
  // evaluated even when empty; the numbers and flags are the stored value
  // while their expression text is empty. Errors of the evaluation propagate,
  // and the attribute's re-entry mark is clear again afterwards.
  std::string EvalDisplayCaption();
  std::string EvalReportCaption();
  std::string EvalDisplayMask();
  std::string EvalReportMask();
  std::string EvalDataType();
  std::string EvalDefaultValue();
  std::string EvalMinValue();
  std::string EvalMaxValue();
  int EvalDisplayWidth();
  int EvalReportWidth();
  int EvalSize();
  int EvalPrecision();
  bool EvalReadOnly();
  bool EvalHidden();
  bool EvalDisabled();
  // Neither EvalHidden nor EvalDisabled (the second is not asked when the
  // first is True).
  bool EvalVisible();
  // Not the stored Disabled; DisabledExpr is not evaluated.
  bool IsEnabled() const { return !Disabled(); }
  bool IsJoined() const { return !JoinTable().empty(); }
  // '' without JoinTable; else JoinKey, or the field's Name when that is empty.
  std::string JoinKeyField() const;

  // The evaluated (or stored, for the join attributes) value of Attribute,
  // typed as the attribute is: a string, an integer or a Boolean.
  Variant Attribute(TExprFieldAttribute Attr);

 protected:
  int GetCode() const override { return FContainer->Code; }
  std::string GetIdent() const override { return FContainer->Ident; }
  std::string GetName() const override { return FContainer->Name; }
  // The system's field hook, then its change code 16; nothing for the fields
  // of a table entry.
  void Changed() override;

 private:
  enum TMark {
    emDisplayCaption, emReportCaption, emDisplayMask, emReportMask, emDataType, emDefaultValue,
    emMinValue, emMaxValue, emDisplayWidth, emReportWidth, emSize, emPrecision, emReadOnly,
    emHidden, emDisabled, emCount
  };
  std::string EvalText(TMark Mark, const std::string& Text, int CaptionKind);
  Variant EvalExpr(TMark Mark, const std::string& Expr, const Variant& Stored, const Variant& OnReentry);
  Variant EvaluateInContext(const std::string& Text);

  TVxSysFieldContainer* FContainer = nullptr;
  bool FEvalMarks[emCount] = {};
};

class TVxSysFields : public TSysCustomList {
  VX_CLASS(TVxSysFields, TSysCustomList)
 public:
  // ATable: the table entry whose fields these are; nullptr for a system's own list.
  explicit TVxSysFields(TVxSysDataTable* ATable = nullptr);
  ~TVxSysFields() override;

  TVxSysDataTable* Table() const { return FTable; }
  TVxSysFieldContainerList* Containers() const { return FContainers.get(); }

  // A new field entry with its new attribute record (the only way fields are added).
  TVxSysField* Add() override;
  TVxSysField* Items(int Index) const { return static_cast<TVxSysField*>(TSysCustomList::Items(Index)); }
  // The field of that ident (searched from the last, ASCII case ignored), else
  // the one the system loads on demand; raises message 211 otherwise.
  TVxSysField* FieldByIdent(const std::string& Field) { return static_cast<TVxSysField*>(ItemByIdent(Field)); }
  // The lookup of an attribute by field ident: FieldByIdent(Field)'s Attribute.
  Variant FieldAttribute(TExprFieldAttribute Attr, const std::string& Field);

 protected:
  std::string GetNotFoundText() const override;  // 211
  TSysCustomItem* CreateItem() override { return new TVxSysField(this); }
  TSysCustomItem* LoadItemByIdent(const std::string& Ident) override;
  TSysCustomItem* LoadItemByCode(int Code) override;
  void Load() override;
  // Drops the record of a field the list frees.
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  TVxSysDataTable* FTable;
  std::unique_ptr<TVxSysFieldContainerList> FContainers;
};

// The attribute for a field-attribute macro's name (upper case: "NAME",
// "PICT", "LEN" ...); false for a name that is none of them.
bool SysFieldAttributeByName(const std::string& UpperName, TExprFieldAttribute& Attr);

}  // namespace vx
