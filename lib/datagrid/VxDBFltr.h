// TVxDBFilterDialog: filter conditions on the fields of a dataset (field,
// operator, value, joined by "and" or "or") and one free expression of the
// library's expression language. It writes the conditions as filter text,
// tests a record against them in memory, keeps them as named templates in
// template files (*.smf) and lets the user edit them in the filter window.
//
// Values are data, never syntax: a value goes into the filter text as a
// quoted literal with its apostrophes doubled (each member of an IN list
// quoted on its own), numbers of numeric fields as numbers read with the
// decimal comma, and a field name must be a plain name of the dataset.
// The text and the in-memory test agree: AND binds before OR in both.
#pragma once

#include <memory>
#include <string>

#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"
#include "rtl/Set.h"

namespace vx {

class TDataSet;
class TStrings;
class TVxExpression;
class TVxDBFilterDialog;

VX_ENUM(TVxFilterOperator, foEqual, foNonEqual, foNonMore, foNonLess, foLessThan, foLargeThan, foNull, foNotNull, foIn,
        foBetween, foLike);
using TVxFilterOperators = Set<TVxFilterOperator>;
VX_ENUM(TVxCondition, foOr, foAnd);
VX_ENUM(TVxFilterMode, fmFilterDataset, fmExpression);
VX_ENUM(TVxFilterOption, foLoadFrom, foSaveAs, foSablon);
using TVxFilterOptions = Set<TVxFilterOption>;
VX_ENUM(TVxFilterStyle, fsEasy, fsExtend);

using TVxDBFExpression = Event<void(TObject* Sender, bool IsFirstRow, bool boolCondition, int intField,
                                    int intCondition, const std::string& Value, std::string& Expression)>;
using TVxDBFValue = Event<void(TObject* Sender, int intField, int intCondition, std::string& Value)>;

// The captions of the operators and conditions (read from the message table
// at each construction of a component) and the operators' filter texts.
std::string FilterOperatorCaption(TVxFilterOperator Op);
std::string FilterOperatorText(TVxFilterOperator Op);
std::string FilterConditionCaption(TVxCondition C);
std::string FilterConditionText(TVxCondition C);

class TVxDBFilterItem : public TCollectionItem {
  VX_CLASS(TVxDBFilterItem, TCollectionItem)

 public:
  explicit TVxDBFilterItem(TCollection* Collection = nullptr);

  TVxCondition Condition() const { return FCondition; }
  void SetCondition(TVxCondition Value) { FCondition = Value; }
  TVxFilterOperator Operator() const { return FOperator; }
  void SetOperator(TVxFilterOperator Value) { FOperator = Value; }
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value) { FFieldName = Value; }
  const std::string& Value() const { return FValue; }
  // Stores the text, its first two pieces split at "," and each of the three
  // as an integer and as a float (the leading number; "," is the decimal
  // comma of the whole text and of a piece).
  void SetValue(const std::string& Value);
  // The condition's filter text; raises when the field name is not one of
  // the dataset's (or not a plain name).
  std::string Expression() const;

  const std::string& Part1() const { return FPart1; }
  const std::string& Part2() const { return FPart2; }
  int64_t IntValue(int Part) const { return FInt[Part]; }
  long double FloatValue(int Part) const { return FFloat[Part]; }

  std::string ConditionText() const { return FilterConditionText(FCondition); }
  std::string ConditionCaption() const { return FilterConditionCaption(FCondition); }
  std::string OperatorText() const { return FilterOperatorText(FOperator); }
  std::string OperatorCaption() const { return FilterOperatorCaption(FOperator); }
  std::string FieldCaption() const;
  TVxDBFilterDialog* Filter() const;

  void Assign(TPersistent* Source) override;

 protected:
  std::string GetDisplayName() override;

 private:
  TVxCondition FCondition = foAnd;
  TVxFilterOperator FOperator = foEqual;
  std::string FFieldName;
  std::string FValue;
  std::string FPart1;
  std::string FPart2;
  int64_t FInt[3] = {0, 0, 0};
  long double FFloat[3] = {0, 0, 0};
};

class TVxDBFilterItems : public TOwnedCollection {
  VX_CLASS(TVxDBFilterItems, TOwnedCollection)

 public:
  explicit TVxDBFilterItems(TVxDBFilterDialog* Owner);
  TVxDBFilterItem* Items(int Index) const { return static_cast<TVxDBFilterItem*>(TCollection::Items(Index)); }
  TVxDBFilterItem* Add() { return static_cast<TVxDBFilterItem*>(TCollection::Add()); }
};

class TVxDBFilterDialog : public TComponent {
  VX_CLASS(TVxDBFilterDialog, TComponent)

 public:
  explicit TVxDBFilterDialog(TComponent* AOwner = nullptr);
  ~TVxDBFilterDialog() override;

  // --- Published properties
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  TDataSet* Dataset() const { return FDataset; }
  void SetDataset(TDataSet* Value);
  TStrings* AllowedFields() const { return FAllowedFields.get(); }
  TStrings* CaptionsFields() const { return FCaptionsFields.get(); }
  TVxDBFilterItems* Filters() const { return FFilters.get(); }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  const std::string& SablonName() const { return FSablonName; }
  void SetSablonName(const std::string& Value) { FSablonName = Value; }
  TVxFilterMode FilterMode() const { return FFilterMode; }
  void SetFilterMode(TVxFilterMode Value) { FFilterMode = Value; }
  // All conditions as filter text (AND before OR, no joiner in front).
  std::string Expression() const;
  const std::string& ExtendedExpression() const;
  // Stores the text and compiles it when it is not empty.
  void SetExtendedExpression(const std::string& Value);
  TVxExpression* ExtendedExpr() const { return FExpr.get(); }
  TVxFilterOperators FilterExprOp() const { return FFilterExprOp; }
  void SetFilterExprOp(TVxFilterOperators Value) { FFilterExprOp = Value; }
  // The conditions whose operator is in FilterExprOp, as filter text.
  std::string FilterExpression() const;
  TVxFilterOptions Options() const { return FOptions; }
  void SetOptions(TVxFilterOptions Value) { FOptions = Value; }
  const std::string& WildCard() const { return FWildCard; }
  void SetWildCard(const std::string& Value) { FWildCard = Value; }
  bool IsSQLBased() const { return FIsSQLBased; }
  // Also sets the process-wide text of the like operator ("LIKE" or "=").
  void SetIsSQLBased(bool Value);
  TVxFilterStyle Style() const { return FStyle; }
  void SetStyle(TVxFilterStyle Value) { FStyle = Value; }
  TStrings* ValueList() const { return FValueList.get(); }

  TNotifyEvent OnBeforeExecute;
  TNotifyEvent OnAfterExecute;
  TNotifyEvent OnShow;
  TNotifyEvent OnLoadFilter;
  TNotifyEvent OnSaveFilter;
  TVxDBFExpression OnExpression;
  TVxDBFValue OnValue;

  // Shows the filter window; True when the user confirmed. Cancelling leaves
  // the conditions and the expression as they were.
  bool Execute();
  // Tests the dataset's current record: the extended expression, then each
  // condition whose operator is not in FilterExprOp (AND before OR).
  void RecordMatches(bool& Accept);
  std::string FieldCaption(const std::string& FieldName) const;
  // Raises unless Name is a plain field name (letters, digits, "_") and,
  // with a dataset, one of its fields.
  void CheckFieldName(const std::string& Name) const;

  // --- Templates in the file FileName (an INI file)
  void SaveTemplate(const std::string& Name);
  void LoadTemplate(const std::string& Name);
  void ListTemplates(TStrings* Strings);
  void DeleteTemplate(const std::string& Name);
  bool IsTemplateCompatible(const std::string& Name);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::string JoinedText(bool OnlyExprOps) const;
  bool FieldUsable(const std::string& Name) const;

  std::string FCaption;
  TDataSet* FDataset = nullptr;
  std::unique_ptr<TStrings> FAllowedFields;
  std::unique_ptr<TStrings> FCaptionsFields;
  std::unique_ptr<TVxDBFilterItems> FFilters;
  std::string FFileName;
  std::string FSablonName;
  TVxFilterMode FFilterMode = fmExpression;
  std::unique_ptr<TVxExpression> FExpr;
  TVxFilterOperators FFilterExprOp;
  TVxFilterOptions FOptions;
  std::string FWildCard = "%";
  bool FIsSQLBased = true;
  TVxFilterStyle FStyle = fsEasy;
  std::unique_ptr<TStrings> FValueList;
};

// Shows the filter window of a component modally (VxDBFltrDlg.cpp); True
// when OK closed it.
bool ShowFilterWindow(TVxDBFilterDialog* Filter);

// Escaping of the template files' values and section names: "\" "\\",
// CR "\r", LF "\n", "[" "\(" and "]" "\)", a trailing blank "\s".
std::string EscapeTemplateText(const std::string& Text);
std::string UnescapeTemplateText(const std::string& Text);

}  // namespace vx
