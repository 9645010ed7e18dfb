// TVxGroupDataset shows the rows of another dataset (its Dataset) grouped:
// before each group a head row, after each group a footer row, with texts
// computed from expressions and with sums or carried values of chosen
// fields; head and footer rows can be hidden by switches, expressions or
// events. It is a read-only snapshot built when it opens; the grid
// recognises its head and footer rows (IsHeadRow, IsFooterRow) and paints
// them across the row.
//
// Fields, in order: "RecordState" ("Head", "Data", "Footer"), "GroupLevel"
// (the level number of a head or footer row, 0 for data), "GroupText" (the
// head or footer text), every field of the source, then the result field of
// every sum whose CalcField has a name.
//
// Expressions are the library core's, evaluated through the shared
// expression component of SystemCtrl (the library must be started); group,
// sum and line expressions read the source's fields, Hidden expressions the
// grouped row's. An expression that fails is shown once per build (its Cancel
// aborts); it then gives Null.
//
// Data rows reach their source rows by bookmark, with the source's controls
// disabled and its position restored, so that nothing showing the source
// scrolls; the values of the row read last are kept.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datasets/SnapDataSet.h"
#include "rtl/Collection.h"
#include "rtl/GraphicsTypes.h"
#include "rtl/StringList.h"

namespace vx {

class TDataSource;
class TVxGroupDataset;
class TVxGroupField;
class TVxMemoryDataSet;
class TVxSumField;

VX_ENUM(TGrSumAction, saSum, saCalculate);
VX_ENUM(TGrCtrlField, cfCalcFields, cfLevelField, cfStateField, cfTextField);
using TGrCtrlFields = Set<TGrCtrlField>;

// Every event's Sender is the grouping dataset.
using TGrGroupValueEvent = Event<void(TObject* Sender, Variant& Value, TVxGroupField* Group)>;
using TGrSumValueEvent = Event<void(TObject* Sender, Variant& Value, TVxSumField* Sum)>;
using TGrGroupTextValue = Event<void(TObject* Sender, std::string& Value, TVxGroupField* Group)>;
using TGrFieldHidden = Event<void(TObject* Sender, bool& Hidden, TField* Field)>;
using TGrGroupHidden = Event<void(TObject* Sender, bool& Hidden, TVxGroupField* Group)>;

// The result field a sum adds to the dataset. Its definition cannot change
// while the dataset is open (message 11); Visible applies at once.
class TVxCalcField : public TPersistent {
  VX_CLASS(TVxCalcField, TPersistent)
 public:
  explicit TVxCalcField(TVxSumField* AOwner) : FOwner(AOwner) {}
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value);
  // No field is added while it is empty.
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value);
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value);
  int Size() const { return FSize; }
  void SetSize(int Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TPersistent* GetOwner() override;

 private:
  void CheckClosed() const;
  TVxSumField* FOwner;
  TFieldType FDataType = ftFloat;
  std::string FFieldName;
  int FPrecision = 0;
  int FSize = 0;
  bool FVisible = false;
};

// A summed (saSum) or carried (saCalculate: the last row's) value.
class TVxSumField : public TCollectionItem {
  VX_CLASS(TVxSumField, TCollectionItem)
 public:
  explicit TVxSumField(TCollection* Collection);
  ~TVxSumField() override;
  TGrSumAction Action() const { return FAction; }
  void SetAction(TGrSumAction Value) { FAction = Value; }
  // The source field that gives the row value (without Expression), and the
  // field of a footer row that receives the result.
  const std::string& SumField() const { return FSumField; }
  void SetSumField(const std::string& Value) { FSumField = Value; }
  TVxCalcField* CalcField() const { return FCalcField.get(); }
  // When not empty, gives the row value instead of SumField.
  const std::string& Expression() const { return FExpression; }
  void SetExpression(const std::string& Value) { FExpression = Value; }
  // An expression of the grouped row: when True, this sum's fields read Null.
  const std::string& Hidden() const { return FHidden; }
  void SetHidden(const std::string& Value) { FHidden = Value; }
  // First word on the row value.
  TGrSumValueEvent OnValue;
  // Asked when Hidden did not hide.
  TGrFieldHidden OnHidden;
  TVxGroupDataset* DataSet() const;

 private:
  TGrSumAction FAction = saSum;
  std::string FSumField, FExpression, FHidden;
  std::unique_ptr<TVxCalcField> FCalcField;
};

class TVxSumFields : public TOwnedCollection {
  VX_CLASS(TVxSumFields, TOwnedCollection)
 public:
  explicit TVxSumFields(TVxGroupDataset* AOwner);
  TVxSumField* Items(int Index) const { return static_cast<TVxSumField*>(TCollection::Items(Index)); }
  TVxSumField* Add() { return static_cast<TVxSumField*>(TCollection::Add()); }
  TVxGroupDataset* DataSet() const { return FDataSet; }

 private:
  TVxGroupDataset* FDataSet;
};

// The font of a head or footer line, stored for those who draw it.
class TVxGroupFont : public TPersistent {
  VX_CLASS(TVxGroupFont, TPersistent)
 public:
  TVxGroupFont() = default;
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value) { FCharset = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  // Height in pixels (negative: the character height); Size in points at 96
  // dots per inch, the two kept in step.
  int Height() const { return FHeight; }
  void SetHeight(int Value) { FHeight = Value; }
  int Size() const;
  void SetSize(int Value);
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  bool IsNameStored() const;
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value) { FPitch = Value; }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value) { FStyle = Value; }

 private:
  TFontCharset FCharset = DEFAULT_CHARSET;
  TColor FColor = clWindowText;
  int FHeight = -11;
  std::string FName = "MS Sans Serif";
  TFontPitch FPitch = fpDefault;
  TFontStyles FStyle;
};

// A level's head or footer line: one expression per line of text.
class TVxGroupLine : public TPersistent {
  VX_CLASS(TVxGroupLine, TPersistent)
 public:
  explicit TVxGroupLine(TVxGroupField* AOwner);
  ~TVxGroupLine() override;
  // Stored for those who draw the line.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TVxGroupFont* Font() const { return FFont.get(); }
  TStringList* Expression() const { return FExpression.get(); }
  // Visible and Hidden change what the dataset shows at once.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // An expression of the grouped row: when True, the line is not shown.
  const std::string& Hidden() const { return FHidden; }
  void SetHidden(const std::string& Value);
  // Last word on the line's text (before the dataset's).
  TGrGroupTextValue OnValue;
  // Asked when Hidden did not hide. (Assigning it while open takes effect
  // with the next Refresh.)
  TGrGroupHidden OnHidden;
  TPersistent* GetOwner() override;

 private:
  TVxGroupField* FOwner;
  TColor FColor = clBtnFace;
  std::unique_ptr<TVxGroupFont> FFont;
  std::unique_ptr<TStringList> FExpression;
  bool FVisible = true;
  std::string FHidden;
};

class TVxGroupHead : public TVxGroupLine {
  VX_CLASS(TVxGroupHead, TVxGroupLine)
 public:
  using TVxGroupLine::TVxGroupLine;
};

class TVxGroupFooter : public TVxGroupLine {
  VX_CLASS(TVxGroupFooter, TVxGroupLine)
 public:
  using TVxGroupLine::TVxGroupLine;
};

// A group level; GroupFields item 0 is the innermost level.
class TVxGroupField : public TCollectionItem {
  VX_CLASS(TVxGroupField, TCollectionItem)
 public:
  explicit TVxGroupField(TCollection* Collection);
  ~TVxGroupField() override;
  // The source field whose value forms the group (without GroupExpression).
  const std::string& GroupField() const { return FGroupField; }
  void SetGroupField(const std::string& Value) { FGroupField = Value; }
  const std::string& GroupExpression() const { return FGroupExpression; }
  void SetGroupExpression(const std::string& Value) { FGroupExpression = Value; }
  // Stored only.
  bool NewPage() const { return FNewPage; }
  void SetNewPage(bool Value) { FNewPage = Value; }
  TVxGroupHead* Head() const { return FHead.get(); }
  TVxGroupFooter* Footer() const { return FFooter.get(); }
  // First word on the group value.
  TGrGroupValueEvent OnValue;
  // The OnValue and OnHidden of Head and Footer.
  TGrGroupTextValue& OnHeadValue() { return FHead->OnValue; }
  TGrGroupTextValue& OnFooterValue() { return FFooter->OnValue; }
  TGrGroupHidden& OnHeadHidden() { return FHead->OnHidden; }
  TGrGroupHidden& OnFooterHidden() { return FFooter->OnHidden; }
  // While the rows are built: the level's current group value and its sums
  // (one per sum field).
  const Variant& GroupValue() const { return FGroupValue; }
  const std::vector<Variant>& Sums() const { return FSums; }
  TVxGroupDataset* DataSet() const;

 private:
  friend class TVxGroupDataset;
  std::string FGroupField, FGroupExpression;
  bool FNewPage = false;
  std::unique_ptr<TVxGroupHead> FHead;
  std::unique_ptr<TVxGroupFooter> FFooter;
  Variant FGroupValue;
  std::vector<Variant> FSums;
};

class TVxGroupFields : public TOwnedCollection {
  VX_CLASS(TVxGroupFields, TOwnedCollection)
 public:
  explicit TVxGroupFields(TVxGroupDataset* AOwner);
  TVxGroupField* Items(int Index) const { return static_cast<TVxGroupField*>(TCollection::Items(Index)); }
  TVxGroupField* Add() { return static_cast<TVxGroupField*>(TCollection::Add()); }
  TVxGroupDataset* DataSet() const { return FDataSet; }

 private:
  TVxGroupDataset* FDataSet;
};

class TVxGroupDataset : public TVxSnapCustomIndexedDataset {
  VX_CLASS(TVxGroupDataset, TVxSnapCustomIndexedDataset)
 public:
  explicit TVxGroupDataset(TComponent* AOwner);
  ~TVxGroupDataset() override;

  // The source. Setting another one closes this dataset first; it opens
  // when the new source is open. It then follows the source: a source that
  // closes closes it, a source that comes to browse state opens it.
  TDataSet* Dataset() const;
  void SetDataset(TDataSet* Value);
  TVxSumFields* SumFields() const { return FSumFields.get(); }
  // Copies the items (which refuse to be copied: collections are edited item by item).
  void SetSumFields(TVxSumFields* Value) { FSumFields->Assign(Value); }
  TVxGroupFields* GroupFields() const { return FGroupFields.get(); }
  void SetGroupFields(TVxGroupFields* Value) { FGroupFields->Assign(Value); }
  // Which of RecordState, GroupLevel, GroupText and the result fields are visible.
  TGrCtrlFields ControlFields() const { return FControlFields; }
  void SetControlFields(TGrCtrlFields Value);
  // Showing footer and head rows; a change applies at once (RecordCount
  // still counts hidden rows).
  bool VisibleFooters() const { return FVisibleFooters; }
  void SetVisibleFooters(bool Value);
  bool VisibleHeaders() const { return FVisibleHeaders; }
  void SetVisibleHeaders(bool Value);
  // Whether the current row is a head or footer row (false when closed).
  bool IsHeadRow();
  bool IsFooterRow();

  // Last word on a level's group value, a sum's row value, a footer's and a head's text.
  TGrGroupValueEvent OnGroupValue;
  TGrSumValueEvent OnSumValue;
  TGrGroupTextValue OnFooterValue;
  TGrGroupTextValue OnHeadValue;

 protected:
  friend class TVxCalcField;
  friend class TVxGroupLine;

  int GetRecordCount() override;
  void InternalOpen() override;
  bool GetFilterActive() override;
  bool DoFilterRecord() override;
  bool OpenSource() override;
  void CloseSource() override;
  // The control fields, the source's fields, the result fields.
  void CreateFieldDefs() override;
  void GetFieldValue(TField* Field, Variant& Value) override;
  void GetBlobValue(TField* Field, TStream* Stream) override;
  void Loaded() override;

 private:
  // Where a data row's value of a field comes from (GroupText: none, empty).
  enum TFieldRole { frState, frLevel, frSource, frResult, frNone };
  // What a grouped row gives for each field, by field index.
  struct TRowValues {
    int Row = -1;
    std::vector<Variant> Values;
    std::vector<std::string> Blobs;
  };

  void SourceStateChanged();
  void OpenStores();
  void ApplyControlFields();
  void BuildRows();
  void AddLine(TVxGroupField* Group, int Level, bool Head);
  void AddRowMapRow(int Kind, int Ref, const std::vector<Variant>* Sums);
  // At the source's current row: Expression evaluated, else the field's
  // value (Null without such a field).
  Variant SourceValue(const std::string& Expression, const std::string& FieldName);
  Variant LevelValue(TVxGroupField* Group);
  std::string LineText(TVxGroupField* Group, TVxGroupLine* Line, bool Head);
  Variant SumRowValue(TVxSumField* Sum);
  void Accumulate(std::vector<Variant>& Sums);
  bool OwnFilterSwitch();
  bool LineShown(TVxGroupField* Group, TVxGroupLine* Line);
  const TRowValues& RowValues(int Row);
  void ReadSourceRow(const TBookmark& Bookmark, TRowValues& R);
  TVxSumField* SumOfField(TField* Field) const;
  bool ValueHidden(TVxSumField* Sum, TField* Field);
  // Compiles and runs Text with Default as the expression language's default
  // dataset (restored afterwards); Run gets the component. An error is shown
  // once per build; the result is then Null / empty.
  template <typename R>
  bool RunExpression(const std::string& Text, TDataSet* Default, R&& Run);
  Variant EvaluateValue(const std::string& Text, TDataSet* Default);
  std::string EvaluateText(const std::string& Text, TDataSet* Default);
  // Changes what the filter shows and brings the view along.
  void ChangeView(const std::function<void()>& Change);

  std::unique_ptr<TDataSource> FSource;
  std::unique_ptr<TVxSumFields> FSumFields;
  std::unique_ptr<TVxGroupFields> FGroupFields;
  TGrCtrlFields FControlFields;
  bool FVisibleFooters = true;
  bool FVisibleHeaders = true;
  // The line store (one row per head or footer row) and the row map (one
  // row per grouped row: its kind, and the line's number or the index of
  // the data row's source bookmark).
  std::unique_ptr<TVxMemoryDataSet> FLines;
  std::unique_ptr<TVxMemoryDataSet> FRowMap;
  std::vector<TBookmark> FBookmarks;
  std::vector<TFieldRole> FRoles;
  TRowValues FRowValues;
  std::set<std::string> FReportedExpressions;
  bool FOpening = false;
  bool FReadingSource = false;
};

}  // namespace vx
