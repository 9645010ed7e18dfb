// The data grid's columns: TVxDBColumn (a TColumn with a sort state, a
// footer, a filter-bar state, an in-place editor kind that also decides how
// its cells are painted, a lookup list of its own, check-box values, images,
// a progress range, a password character and an optional expression that
// gives the cell text) and their collection TVxDBGridColumns.
//
// Most settings can be changed per call by events of the owning grid; the
// DoGet... operations give the effective values the grid, its editor and the
// painters use.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "rtl/Variant.h"
#include "ui/DBGrids.h"
#include "ui/ImgList.h"

namespace vx {

class TVxDBGrid;
class TVxDBColumn;
class TVxExpression;
class TDataSource;

VX_ENUM(TVxSortType, gtNone, gtAscending, gtDescending);
VX_ENUM(TVxInplaceEditorType, ieStandard, ieImageList, ieProgressbar, iePassword, ieHyperlink, ieButton, ieCheckbox,
        ieText, ieImage);
VX_ENUM(TVxFooterType, ftCustom, ftSum, ftCount, ftAverage, ftMin, ftMax);
VX_ENUM(TVxTextEllipsis, teNone, teEnd, teMiddle);
VX_ENUM(TFilterState, ftAll, ftEmpty, ftNotEmpty, ftNull, ftNotNull, ftPartialKey, ftKey, ftPartial, ftExtension,
        ftUser, ftSearch);

using TOnSortAcceptEvent = Event<void(TObject* Sender, TColumn* Column, bool& Accept)>;
using TColumnGetText = Event<void(TObject* Sender, TVxDBColumn* Column, std::string& Text)>;

class TVxDBColumn : public TColumn {
  VX_CLASS(TVxDBColumn, TColumn)

 public:
  explicit TVxDBColumn(TCollection* Collection);
  ~TVxDBColumn() override;
  void Assign(TPersistent* Source) override;
  // The inherited defaults; the filter list is dropped.
  void RestoreDefaults() override;

  // The grid of the column when its collection is a TVxDBGridColumns.
  TVxDBGrid* GetOwnerGrid() const;

  // --- Published -----------------------------------------------------------------------------
  TOnSortAcceptEvent OnSortAccept;
  // Expression, else ListField, else FieldName; writing it does nothing.
  std::string ColumnIdent() const;
  void SetColumnIdent(const std::string&) {}
  int BandIndex() const { return FBandIndex; }
  void SetBandIndex(int Value) { FBandIndex = Value; }
  std::string Expression() const;
  void SetExpression(const std::string& Value);
  const std::string& SortCaption() const { return FSortCaption; }
  void SetSortCaption(const std::string& Value);
  TVxSortType SortType() const { return FSortType; }
  void SetSortType(TVxSortType Value);
  TVxInplaceEditorType InplaceEditor() const { return FInplaceEditor; }
  void SetInplaceEditor(TVxInplaceEditorType Value);
  const Variant& FooterValue() const { return FFooterValue; }
  void SetFooterValue(const Variant& Value);
  TVxFooterType FooterType() const { return FFooterType; }
  void SetFooterType(TVxFooterType Value);
  const std::string& FooterText() const { return FFooterText; }
  void SetFooterText(const std::string& Value) { FFooterText = Value; }
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  TVxTextEllipsis TextEllipsis() const { return FTextEllipsis; }
  void SetTextEllipsis(TVxTextEllipsis Value) { FTextEllipsis = Value; }
  const std::string& FilterValue() const { return FFilterValue; }
  void SetFilterValue(const std::string& Value);
  TFilterState FilterState() const { return FFilterState; }
  void SetFilterState(TFilterState Value);
  // Made on first read; nullptr frees it.
  TStrings* FilterList() const;
  void SetFilterList(TStrings* Value);
  bool HasFilterList() const { return FFilterList != nullptr; }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  const std::string& ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const std::string& Value);
  const std::string& ValueUnChecked() const { return FValueUnChecked; }
  void SetValueUnChecked(const std::string& Value);
  TDataSource* ListSource() const { return FListSource; }
  void SetListSource(TDataSource* Value);
  const std::string& ListField() const { return FListField; }
  void SetListField(const std::string& Value);
  const std::string& KeyField() const { return FKeyField; }
  void SetKeyField(const std::string& Value);
  TColumnGetText OnGetText;
  TNotifyEvent OnCloseUp;

  // The filter bar's condition dialog of the column (made by the filter bar), freed with the column.
  std::unique_ptr<TObject> PerColumnFilter;

  // --- Effective values: the column's own, then the grid's event ------------------------------
  TVxInplaceEditorType DoGetInplaceType();
  TDataSource* DoGetListSource();
  std::string DoGetKeyField();
  std::string DoGetListField();
  TAlignment DoGetAlignment();
  bool DoGetReadOnly();
  std::string DoGetValueChecked();
  std::string DoGetValueUnChecked();
  TColumnButtonStyle DoGetButtonStyle();
  int DoGetMax();
  int DoGetMin();
  TCustomImageList* DoGetImages();
  TStrings* DoGetPickList();

  // The text of the column's cell in the current record.
  std::string GetDisplayText();
  // What DrawCellValue gets: the expression's text, else the field's value, else Null.
  Variant GetCellValue();
  // Paints the cell when the effective editor kind asks for it (Handled
  // set); Handled left false: the grid paints it the normal way.
  virtual void DrawCellValue(TCanvas* Canvas, const TRect& Rect, bool& Handled, TGridDrawState State,
                             TColor Background, const Variant& Value);

  // The expression component (nullptr before the first Expression).
  TVxExpression* ExpressionComponent() const { return FExpression.get(); }

 private:
  friend class TVxDBGrid;
  friend void LoadColumnLayout(TVxDBGrid* Grid, const std::string& Key, const std::string& Section);
  void FilterChanged();
  std::string ExpressionText();
  void PaintProgress(TCanvas* Canvas, const TRect& Rect, TColor Background, const Variant& Value);
  void PaintButton(TCanvas* Canvas, const TRect& Rect, const Variant& Value);
  void PaintCheckBox(TCanvas* Canvas, const TRect& Rect, const Variant& Value);
  void WriteText(TCanvas* Canvas, const TRect& Rect, const std::string& Text);

  int FBandIndex = -1;
  std::unique_ptr<TVxExpression> FExpression;
  std::string FSortCaption;
  TVxSortType FSortType = gtNone;
  TVxInplaceEditorType FInplaceEditor = ieStandard;
  Variant FFooterValue;
  TVxFooterType FFooterType = ftCustom;
  std::string FFooterText;
  int FTag = 0;
  TVxTextEllipsis FTextEllipsis = teNone;
  std::string FFilterValue;
  TFilterState FFilterState = ftAll;
  mutable std::unique_ptr<TStrings> FFilterList;
  TCustomImageList* FImages = nullptr;
  int FMin = 0;
  int FMax = 100;
  char FPasswordChar = '*';
  std::string FValueChecked;
  std::string FValueUnChecked;
  TDataSource* FListSource = nullptr;
  std::string FListField;
  std::string FKeyField;
};

// The grid's column collection (items TVxDBColumn).
class TVxDBGridColumns : public TDBGridColumns {
  VX_CLASS(TVxDBGridColumns, TDBGridColumns)

 public:
  TVxDBGridColumns(TCustomDBGrid* Grid, TClass ColumnClass);
  TVxDBColumn* Items(int Index) const { return static_cast<TVxDBColumn*>(TDBGridColumns::Items(Index)); }
  TVxDBColumn* Add() { return static_cast<TVxDBColumn*>(TDBGridColumns::Add()); }

 protected:
  void Update(TCollectionItem* Item) override;
};

// The entry of FieldName among the ","-separated entries of a sort text,
// searched from the last down by the entry's first word (case-blind); -1
// when none. Descending tells whether its second word is "Desc".
int IndexOfSortField(const std::string& SortFields, const std::string& FieldName, bool* Descending = nullptr);

// The column's TextEllipsis when it is a TVxDBColumn, else teNone.
TVxTextEllipsis GetColumnEllipsis(TColumn* Column);

}  // namespace vx
