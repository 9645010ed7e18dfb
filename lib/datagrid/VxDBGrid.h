// The library's data grid TVxDBGrid: the class library's data grid with
// extended options, colour styles with alternating row colours, gradients
// and a background picture, bands above groups of columns, grouping rows,
// title-height rules, footers, check-box row marks, function pages with
// their refresh timer, and its column layout saved in the settings store.
//
// Raw columns count the indicator column (raw 0 with dgIndicator), data
// columns do not; raw row 0 is the title row with dgTitles, the rows after
// it the data link's buffer window (docs/base-grid.md).
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/FuncPages.h"
#include "core/ui/VclUtil.h"
#include "datagrid/VxDBColumns.h"
#include "ui/DBGrids.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"

namespace vx {

class TVxDBGrid;
class TVxGridDataLink;
class TFilterComboBox;
class TVxBlobEditorDlg;
class THintWindow;

// The colour schemes. Their first value shares its name with the base
// grid's state gsNormal, so the schemes live in a namespace of their own:
// the first is written TVxGridStyle::gsNormal, the others as they are.
namespace gridstyles {
VX_ENUM(TVxGridStyle, gsNormal, gsCustom, gsPriceList, gsMSMoney, gsBrick, gsDesert, gsEggplant, gsLilac, gsMaple,
        gsMarine, gsRose, gsSpruce, gsWheat, gsSoftWheat, gsSoftRose, gsAquaBlue, gsSoftMaple, gsSoftLilac,
        gsSoftDesert, gsSoftEggPlant, gsSoftBrick, gsSoftSpruce, gsSoftYellowGreen, gsSoftGray);
}  // namespace gridstyles
using gridstyles::TVxGridStyle;
using gridstyles::gsCustom;
using gridstyles::gsPriceList;
using gridstyles::gsMSMoney;
using gridstyles::gsBrick;
using gridstyles::gsDesert;
using gridstyles::gsEggplant;
using gridstyles::gsLilac;
using gridstyles::gsMaple;
using gridstyles::gsMarine;
using gridstyles::gsRose;
using gridstyles::gsSpruce;
using gridstyles::gsWheat;
using gridstyles::gsSoftWheat;
using gridstyles::gsSoftRose;
using gridstyles::gsAquaBlue;
using gridstyles::gsSoftMaple;
using gridstyles::gsSoftLilac;
using gridstyles::gsSoftDesert;
using gridstyles::gsSoftEggPlant;
using gridstyles::gsSoftBrick;
using gridstyles::gsSoftSpruce;
using gridstyles::gsSoftYellowGreen;
using gridstyles::gsSoftGray;
VX_ENUM(TVxDBGTitleHeightKind, hkAuto, hkLineCount, hkPixelCount);
VX_ENUM(TFilterMode, fmSearch, fmFilter, fmFilterKey);
VX_ENUM(TExOption, eoAutoWidth, eoBooleanAsCheckBox, eoCheckBoxSelect, eoCellHint, eoDisableDelete, eoDisableInsert,
        eoDrawGraphicField, eoENTERlikeTAB, eoENTERlikeExit, eoFixedLikeColumn, eoKeepSelection, eoLayout,
        eoRowNumber, eoRowSizing, eoSelectedTitle, eoShowFooter, eoShowGlyphs, eoShowLookup, eoShowRecNo,
        eoStandardPopup, eoTitleButtons, eoAutoSave, eoAutoLoad, eoDrawBands, eoHotTrack, eoBLOBEditor,
        eoBandsOverTitles, eoRowHeightAutofit, eoTitleWordWrap, eoShowFilterBar, eoAnyKeyFilter, eoFilterAutoApply);
using TExOptions = Set<TExOption>;

// The two row colours of each colour scheme (Windows colour values $00BBGGRR
// or system colours); gsNormal and gsCustom take none.
struct TVxGridStyleColors {
  TColor Odd;
  TColor Even;
};
// The scheme's colours; false for gsNormal and gsCustom.
bool GridStyleColors(TVxGridStyle Style, TVxGridStyleColors& Colors);

// One gradient setting of the grid's style; fdNone fills with the brush instead.
class TVxGradientDraw : public TPersistent {
  VX_CLASS(TVxGradientDraw, TPersistent)

 public:
  explicit TVxGradientDraw(TVxDBGrid* Grid = nullptr) : FGrid(Grid) {}
  void Assign(TPersistent* Source) override;
  TFillDirection Direction() const { return FDirection; }
  void SetDirection(TFillDirection Value);
  TColor StartColor() const { return FStartColor; }
  void SetStartColor(TColor Value);
  TColor EndColor() const { return FEndColor; }
  void SetEndColor(TColor Value);
  bool Active() const { return FDirection != fdNone; }
  // FillGradient over Rect with 255 colours.
  void Fill(TCanvas* Canvas, const TRect& Rect) const;

 private:
  void Changed();
  TVxDBGrid* FGrid;
  TFillDirection FDirection = fdNone;
  TColor FStartColor = TColor(0xFFFFFF);
  TColor FEndColor = TColor(0xDDDDDD);
};

// The grid's colour style: a scheme of two alternating row colours, a
// background picture, five gradients and the filter-bar colour.
class TVxDBGridStyle : public TPersistent {
  VX_CLASS(TVxDBGridStyle, TPersistent)

 public:
  explicit TVxDBGridStyle(TVxDBGrid* Grid = nullptr);
  ~TVxDBGridStyle() override;
  void Assign(TPersistent* Source) override;

  TVxGridStyle Style() const { return FStyle; }
  void SetStyle(TVxGridStyle Value);
  TColor OddColor() const { return FOddColor; }
  void SetOddColor(TColor Value);
  TColor EvenColor() const { return FEvenColor; }
  void SetEvenColor(TColor Value);
  TBitmap* Background() const { return FBackground.get(); }
  void SetBackground(TBitmap* Value);
  // Bands 0, Title 1, Footer 2, Wallpaper 3, Grouping 4.
  TVxGradientDraw* Gradient(int Index) const { return FGradients[Index].get(); }
  void SetGradient(int Index, TVxGradientDraw* Value);
  TVxGradientDraw* Bands() const { return Gradient(0); }
  void SetBands(TVxGradientDraw* Value) { SetGradient(0, Value); }
  TVxGradientDraw* Title() const { return Gradient(1); }
  void SetTitle(TVxGradientDraw* Value) { SetGradient(1, Value); }
  TVxGradientDraw* Footer() const { return Gradient(2); }
  void SetFooter(TVxGradientDraw* Value) { SetGradient(2, Value); }
  TVxGradientDraw* Wallpaper() const { return Gradient(3); }
  void SetWallpaper(TVxGradientDraw* Value) { SetGradient(3, Value); }
  TVxGradientDraw* Grouping() const { return Gradient(4); }
  void SetGrouping(TVxGradientDraw* Value) { SetGradient(4, Value); }
  TColor FilterColor() const { return FFilterColor; }
  void SetFilterColor(TColor Value);

 private:
  void Changed();
  TVxDBGrid* FGrid;
  TVxGridStyle FStyle = gsCustom;
  TColor FOddColor = clWindow;
  TColor FEvenColor = clWindow;
  std::unique_ptr<TBitmap> FBackground;
  std::unique_ptr<TVxGradientDraw> FGradients[5];
  TColor FFilterColor = clInfoBk;
};

// A grouping-row rule: OnExpression of the grid decides for a cell whether
// its row is a grouping row of this rule.
class TVxGrouping : public TCollectionItem {
  VX_CLASS(TVxGrouping, TCollectionItem)

 public:
  explicit TVxGrouping(TCollection* Collection);
  ~TVxGrouping() override;
  void Assign(TPersistent* Source) override;
  const std::string& Expression() const { return FExpression; }
  void SetExpression(const std::string& Value) { FExpression = Value; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }

 private:
  std::string FExpression;
  std::unique_ptr<TFont> FFont;
  TColor FColor = clBtnFace;
};

class TVxGroupings : public TCollection {
  VX_CLASS(TVxGroupings, TCollection)

 public:
  explicit TVxGroupings(TVxDBGrid* Grid);
  TVxGrouping* Items(int Index) const { return static_cast<TVxGrouping*>(TCollection::Items(Index)); }
  TVxGrouping* Add() { return static_cast<TVxGrouping*>(TCollection::Add()); }
  TVxDBGrid* Grid() const { return FGrid; }
  TPersistent* GetOwner() override;

 private:
  TVxDBGrid* FGrid;
};

// How the title row's height is found.
class TVxDBGTitleHeight : public TPersistent {
  VX_CLASS(TVxDBGTitleHeight, TPersistent)

 public:
  explicit TVxDBGTitleHeight(TVxDBGrid* Grid = nullptr);
  void Assign(TPersistent* Source) override;
  TVxDBGTitleHeightKind Kind() const { return FKind; }
  void SetKind(TVxDBGTitleHeightKind Value);
  int LineCount() const { return FLineCount; }
  void SetLineCount(int Value);
  int PixelCount() const { return FPixelCount; }
  void SetPixelCount(int Value);

 private:
  void Changed();
  TVxDBGrid* FGrid;
  TVxDBGTitleHeightKind FKind = hkAuto;
  int FLineCount = 1;
  int FPixelCount = 0;
};

// A saved grid position.
struct TGridBookmark {
  int RecNo = 0;
  TBookmarkStr BookmarkStr;
  int ActiveRecord = 0;
};

using TGetCellParamsEvent =
    Event<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background, bool Highlight)>;
using TGetEditorParamsEvent = Event<void(TObject* Sender, TVxDBColumn* Column, TFont* AFont, TColor& Background)>;
using TCheckTitleBtnEvent = Event<void(TObject* Sender, int ACol, TField* Field, bool& Enabled)>;
using TGetCellHint = Event<void(TObject* Sender, TColumn* Column, std::string& HintStr, THintInfo& HintInfo)>;
using TGetParsedExpression =
    Event<void(TObject* Sender, const std::string& Expression, std::string& Text, bool& Value)>;
using TDrawGroupingCellEvent = Event<void(TObject* Sender, TCanvas* ACanvas, const TRect& CellRect, TVxGrouping* Group,
                                          const std::string& Text, bool& DefaultDrawing)>;
using TGetRecordCountEvent = Event<void(TObject* Sender, int& RecordCount)>;
using TGetGlyphEvent = Event<void(TObject* Sender, TBitmap*& Bitmap)>;
using TDrawFooterCellEvent = Event<void(TObject* Sender, TCanvas* Canvas, const TRect& FooterCellRect, TField* Field,
                                        std::string& FooterText, bool& DefaultDrawing)>;
using TVxEventGridMask = Event<void(TObject* Sender, int ACol, int ARow, std::string& Mask)>;
using TAcceptBlobEditorEvent = Event<void(TObject* Sender, TVxDBColumn* Column, TField*& Field, bool& Accept)>;
template <typename T>
using TColumnValueEvent = Event<void(TObject* Sender, TVxDBColumn* Column, T& Value)>;

class TVxDBGrid : public TDBGrid {
  VX_CLASS(TVxDBGrid, TDBGrid)

 public:
  explicit TVxDBGrid(TComponent* AOwner);
  ~TVxDBGrid() override;

  TVxDBGridColumns* Columns() const { return static_cast<TVxDBGridColumns*>(TCustomDBGrid::Columns()); }
  TVxGridDataLink* DataLink() const;
  TDataSet* DataSet() const;

  // --- Published properties -----------------------------------------------------------------
  bool AutoSorted() const { return FAutoSorted; }
  void SetAutoSorted(bool Value) { FAutoSorted = Value; }
  const std::string& SortFields() const { return FSortFields; }
  // Stores the text, marks the columns after it, repaints the titles and
  // tells OnSortChange.
  void SetSortFields(const std::string& Value);
  TStrings* FilterSablon() const { return FFilterSablon.get(); }
  void SetFilterSablon(TStrings* Value);
  TFilterMode FilterMode() const { return FFilterMode; }
  void SetFilterMode(TFilterMode Value);
  TPopupMenu* PopUpMenuAdd() const { return FPopUpMenuAdd; }
  void SetPopUpMenuAdd(TPopupMenu* Value);
  int FuncRefresh() const { return FFuncRefresh; }
  void SetFuncRefresh(int Value);
  TVxFuncBook* FuncBook() const { return FFuncBook.get(); }
  void SetFuncBook(TVxFuncBook* Value) { FFuncBook->Assign(Value); }
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TStrings* Bands() const { return FBands.get(); }
  void SetBands(TStrings* Value);
  TFont* BandsFont() const { return FBandsFont.get(); }
  void SetBandsFont(TFont* Value);
  TVxGroupings* Groupings() const { return FGroupings.get(); }
  void SetGroupings(TVxGroupings* Value) { FGroupings->Assign(Value); }
  TVxDBGridStyle* GridStyle() const { return FGridStyle.get(); }
  void SetGridStyle(TVxDBGridStyle* Value) { FGridStyle->Assign(Value); }
  TVxDBGTitleHeight* TitleHeight() const { return FTitleHeight.get(); }
  void SetTitleHeight(TVxDBGTitleHeight* Value) { FTitleHeight->Assign(Value); }
  TColor FooterColor() const { return FFooterColor; }
  void SetFooterColor(TColor Value);
  int FooterHeight() const { return FFooterHeight; }
  void SetFooterHeight(int Value);
  TExOptions ExOptions() const { return FExOptions; }
  void SetExOptions(TExOptions Value);
  const std::string& HintField() const { return FHintField; }
  void SetHintField(const std::string& Value) { FHintField = Value; }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  // dgMultiSelect is the grid's own: the base grid never sees it.
  TDBGridOptions Options() const override;
  void SetOptions(TDBGridOptions Value) override;
  // Data columns fixed at the left, the indicator not counted.
  int FixedCols() const;
  void SetFixedCols(int Value);
  const std::string& RegistryKey() const { return FRegistryKey; }
  void SetRegistryKey(const std::string& Value) { FRegistryKey = Value; }
  const std::string& RegistrySection() const { return FRegistrySection; }
  void SetRegistrySection(const std::string& Value) { FRegistrySection = Value; }
  bool AutoColumnSize() const { return FExOptions.Contains(eoAutoWidth); }
  void SetAutoColumnSize(bool Value);
  bool ShowFilterBar() const { return FExOptions.Contains(eoShowFilterBar); }
  void SetShowFilterBar(bool Value);
  int WidthOfIndicator() const { return FWidthOfIndicator; }
  void SetWidthOfIndicator(int Value);
  bool IsWidthOfIndicatorStored() const { return !FDefaultIndicatorWidth; }
  // Keeps the title row's height.
  void SetDefaultRowHeight(int Value) override;
  void SetScrollBars(TScrollStyle Value) override;
  TGridBookmark Bookmark();
  void SetBookmark(const TGridBookmark& Value);
  TColor EditorColor() const { return FEditorColor; }
  void SetEditorColor(TColor Value) { FEditorColor = Value; }
  bool SkipReadonlyCell() const { return FSkipReadonlyCell; }
  void SetSkipReadonlyCell(bool Value) { FSkipReadonlyCell = Value; }

  TNotifyEvent OnSortChange;
  TNotifyEvent OnAppendRecord, OnInsertRecord, OnEditRecord, OnDeleteRecord, OnPostData, OnCancelData,
      OnRefreshData;
  TGetCellParamsEvent OnGetCellParams;
  TGetEditorParamsEvent OnGetEditorParams;
  TCheckTitleBtnEvent OnCheckButton;
  TGetCellHint OnCellHint;
  TGetParsedExpression OnExpression;
  TDrawGroupingCellEvent OnDrawGroupingCell;
  TGetRecordCountEvent OnGetRecordCount;
  TNotifyEvent OnEditChange;
  TNotifyEvent OnTopLeftChanged;
  TNotifyEvent OnChangeSelection;
  TDrawColumnCellEvent OnDrawColumnTitle;
  TGetGlyphEvent OnGetGlyph;
  TDrawFooterCellEvent OnDrawFooterCell;
  TNotifyEvent OnUpdateFooter;
  TNotifyEvent OnFilterChanged;
  TVxEventGridMask OnMask;
  TNotifyEvent OnColWidthsChanged;
  TNotifyEvent OnDrawBackground;
  TColumnValueEvent<TVxInplaceEditorType> OnGetInplaceType;
  TColumnValueEvent<TDataSource*> OnGetListSource;
  TColumnValueEvent<std::string> OnGetKeyField;
  TColumnValueEvent<std::string> OnGetListField;
  TColumnValueEvent<TAlignment> OnGetAlignment;
  TColumnValueEvent<bool> OnGetReadOnly;
  TColumnValueEvent<std::string> OnGetValueChecked;
  TColumnValueEvent<std::string> OnGetValueUnChecked;
  TColumnValueEvent<TColumnButtonStyle> OnGetButtonStyle;
  TColumnValueEvent<int> OnGetMax;
  TColumnValueEvent<int> OnGetMin;
  TColumnValueEvent<TStrings*> OnGetPickList;
  TColumnValueEvent<TCustomImageList*> OnGetImages;
  TAcceptBlobEditorEvent OnBlobEditor;

  // --- Operations ------------------------------------------------------------------------------
  // The dataset's RecordCount, then OnGetRecordCount.
  int GetRecordCountEx();
  // Fires OnUpdateFooter (the grid computes no footer values).
  virtual void UpdateFooter();
  // The picture of OnGetGlyph (nullptr when unassigned); the grid frees it after drawing.
  virtual TBitmap* GetGlyph();
  // Widths from the texts, scaled to the grid's width (only with eoAutoWidth).
  virtual void BestFitColumns();
  // All column widths scaled to the client width (only with eoAutoWidth).
  virtual void FitColumnsToWidth();
  void UpdateTitleHeight();
  void AutofitRowHeights();
  int MinIndicatorWidth();
  // The footer strip (client coordinates; below the client rectangle the base grid uses).
  virtual TRect GetFooterRect();
  void RepaintFooter();
  // Runs a function page for the grid and hands it the current record's values.
  void RunFuncPage(TVxFuncPage* Page);
  // Takes the page's parameters from the current record; true when any changed.
  bool UpdatePageParams(TVxFuncPage* Page);
  // The band's rectangle of a column: the run of adjacent columns sharing its band.
  TRect BandRect(int ColumnIndex);
  // The larger width of the two sort-mark glyphs.
  int SortMarkWidth();
  // Whether the rows are marked in the current record (dgMultiSelect or eoCheckBoxSelect).
  bool IsRowMarked();
  bool IsCheckBoxColumn(TColumn* Column);
  // The multi-select flag the grid keeps itself.
  bool MultiSelect() const { return FMultiSelect; }
  bool Destroying() const { return FDestroying; }
  TFilterComboBox* FilterEditor() const { return FFilterEditor; }
  // The function pages' refresh timer.
  TTimer* FuncTimer() const { return FFuncTimer; }
  // The hot cell (raw column and row, -1 when none), its rectangle, and whether a themed element drew it hot.
  TGridCoord HotCell() const { return FHotCell; }
  const TRect& HotRect() const { return FHotRect; }
  bool DrawnHot() const { return FDrawnHot; }
  void SetDrawnHot(bool Value) { FDrawnHot = Value; }
  // Themed drawing: never on this platform (the classic look is fixed), so
  // every element takes its classic form.
  static bool ThemesActive() { return false; }
  // The check box in State (0 unchecked, 1 checked, 2 grayed) placed by Alignment (0 left, 1 right, 2 centre).
  virtual void DrawCheckBox(const TRect& Rect, int State, int Alignment);
  virtual void DrawGraphicField(const TRect& Rect, TField* Field);
  // The in-place editor's change handler: fires OnEditChange.
  virtual void EditChange();
  // Whether the title button of a raw column may go down (OnCheckButton).
  virtual void CheckTitleButton(int ACol, bool& Enabled);
  // The alternating row colours and OnGetCellParams.
  virtual void GetCellParams(int ACol, TField* Field, bool Highlight, TColor& Background, TFont* Font);
  // The filter bar's conditions go to the dataset (its own OnFilterRecord,
  // stacked over the dataset's), or in search mode the first record that
  // meets them becomes current; then OnFilterChanged.
  virtual void ApplyFilterBar();
  // The filter bar's record test (the saved handler of the dataset first).
  void FilterRecord(TDataSet* DataSet, bool& Accept);
  // A column's text for the filter bar's tests (trailing blanks dropped).
  std::string FilterText(TVxDBColumn* Column);
  // The filter bar's fold of a text: capitals without accents; with
  // ClassicFilterFold only a to z and the acute vowels (and ń), as of old.
  std::string FoldFilterText(const std::string& Text) const;
  bool ClassicFilterFold = false;
  // The filter editor opened on a column's strip (the title cell's rectangle).
  void OpenFilterEditor(TVxDBColumn* Column, const TRect& TitleCell);
  void FilterEditorKeyUp();
  void FilterEditorKeyDown(uint16_t& Key);
  void FilterEditorExit();
  void FilterEditorCloseUp();
  // A line chosen in the filter edit's list for the cell (ACol, ARow): the filter editor's column takes it.
  virtual void SetFilterEditText(int ACol, int ARow, const std::string& Value);
  // The sort order changed: OnSortChange (the grid's sorting builds on this).
  virtual void SortChanged();
  // Sorts by the column's field: ascending, or descending when it was
  // ascending; without Shift the other columns lose their sort.
  void SortByColumn(TColumn* Column);
  void SortByColumn(TColumn* Column, bool KeepOthers);
  // The ORDER BY list of a dataset's published Sql text becomes SortFields.
  void ApplySortToSql();
  // --- Record actions (keys and the popup menu): the grid's event when
  // assigned, else the dataset's own action.
  void AppendAction();
  void InsertAction();
  void EditAction();
  void DeleteAction();
  void PostAction();
  void CancelAction();
  // Deletes the current record, or the marked ones (asked first with dgConfirmDelete).
  void DeleteRecords();
  // --- Row marks and cell moves of the keyboard.
  void ClearMarks();
  void ToggleRowMark();
  void FirstColumn();
  void LastColumn();
  void NextCell(int N);
  void PriorCell(int N);
  void MoveRow(bool Select, int Delta, TShiftState Shift);
  void NextRow(bool Select, TShiftState Shift, uint16_t& Key);
  void TabColumn(bool Forward, TShiftState Shift);
  // The record menu (made on first use), its items enabled for the current
  // state, and its opening at a screen position.
  TPopupMenu* RecordMenu();
  void UpdateRecordMenu();
  void PopupRecordMenu(int ScreenX, int ScreenY);
  // The built-in items, by their number (0..17, separators included).
  TMenuItem* RecordMenuItem(int Index) { return RecordMenu() ? FMenuItems[Index] : nullptr; }
  // " # <record number> / <record count>" of the scroll hint (empty without a record number).
  std::string ScrollHintText();
  // One wheel notch (Delta +1 down, -1 up); true when handled.
  bool WheelStep(int Delta, TShiftState Shift, const TPoint& MousePos);
  void MarkRow();
  void MarkAll();
  void UnmarkRow();
  void UnmarkAll();
  void RefreshAction();
  // Posts a pending change, reopens the dataset and goes back to the record.
  void RefreshData();
  void SaveLayoutAction();
  void LoadLayoutAction();
  // The popup menu is built again (after the function pages or the added menu changed).
  virtual void RebuildPopupMenu();
  using TCustomDBGrid::EditButtonClick;
  using TCustomDBGrid::InvalidateEditor;
  using TCustomDBGrid::InplaceEditor;
  using TCustomDBGrid::Col;
  using TCustomDBGrid::ShowEditor;
  using TCustomDBGrid::HideEditor;
  using TCustomDBGrid::SetSelectedIndex;
  // The editor's kind for a cell (sets the editor's lookup-list flag).
  TEditStyle GetEditStyle(int ACol, int ARow) override;
  using TCustomDBGrid::Row;
  // The title button of a column that the mouse holds down (none: -1), and whether the mouse is inside it.
  int PressedTitleColumn() const { return FPressedCol; }
  bool TitlePressedInside() const { return FPressedInside; }
  // Whether the width-fitting guard holds.
  bool FittingGuard() const { return FFitGuard; }
  void SetFittingGuard(bool Value) { FFitGuard = Value; }
  // Makes the grid find how many rows fit again (after heights changed).
  void RowCountChanged() { UpdateRowCountHook(); }
  using TCustomDBGrid::Canvas;
  using TCustomDBGrid::CellRect;
  using TCustomDBGrid::ColWidths;
  using TCustomDBGrid::RowHeights;
  using TCustomDBGrid::RowCount;
  using TCustomDBGrid::ColCount;
  using TCustomDBGrid::TopRow;
  using TCustomDBGrid::InvalidateCell;
  using TCustomDBGrid::InvalidateRow;
  using TCustomDBGrid::SetColWidths;
  using TCustomDBGrid::SetRowHeights;
  using TCustomDBGrid::SelectedIndex;

 protected:
  TDBGridColumns* CreateColumns() override;
  TGridDataLink* CreateDataLink() override;
  TInplaceEdit* CreateEditor() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  TRect GetClientRect() const override;
  void Paint() override;
  virtual void DrawBackground();
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  void DrawColumnCell(const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State) override;
  bool HighlightCell(int DataCol, int DataRow, const std::string& Value, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  bool CanEditShow() override;
  bool CanEditModify() override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
  std::string GetEditMask(int ACol, int ARow) override;
  void LayoutChanged() override;
  void LinkActive(bool Value) override;
  void Scroll(int Distance) override;
  void SetColumnAttributes() override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void SizeChanged(int OldColCount, int OldRowCount) override;
  void TopLeftChanged() override;
  void WMNCCalcSize(TMessage& Message) override;
  void WMNCPaint(TMessage& Message) override;
  void WMHScroll(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  // A title click sorts by the column (AutoSorted, no OnTitleClick).
  void TitleClick(TColumn* Column) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void CellClick(TColumn* Column) override;
  // Presses: the record menu, title buttons, the filter strip, fixed
  // columns and the indicator, row marks; releases: Shift ranges, title
  // buttons, check-box marks; moves: hot tracking.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void UpdatePressed(int X, int Y);
  void ReleaseTitleButton();
  // A double click edits a BLOB (or long text) field in the BLOB editor (eoBLOBEditor).
  void DblClick() override;
  // The wheel moves the filter list's choice while it is dropped down, else the record.
  bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) override;
  // The thumb is followed while it moves; eoShowRecNo shows the record number beside it.
  void WMVScroll(TMessage& Message) override;
  // The cell hint (eoCellHint or HintField).
  void CMHintShow(TMessage& Message) override;

 private:
  friend class TVxGridDataLink;
  friend class TVxDBGridInplaceEdit;
  friend class TVxDBColumn;
  // Drops the grid's notice of Old's end unless the grid or one of its
  // columns still names Old: one notice serves all of them.
  void ReleaseNotice(TComponent* Old);
  void DrawTitleCell(int ACol, int ARow, TColumn* Column, TRect R, TGridDrawState State);
  void DrawDefaultCell(int ACol, int ARow, TGridDrawState State, const TRect& Rect);
  void DrawCellText(const TRect& Rect, TVxDBColumn* Column);
  void DrawComboButton(const TRect& Rect);
  void DrawIndicatorCell(const TRect& Cell, int DataRow, int CurrentRow);
  void DrawFixedFrame(int ACol, int ARow, TColumn* Column, TRect& R);
  void DrawTitleButton(int ACol, int ARow, TColumn* Column, const TRect& ARect);
  void DrawFilterStrip(TColumn* Column, const TRect& ARect);
  bool DrawGroupingRow(TVxDBColumn* Column, const TRect& Rect, bool Fixed);
  bool DrawGroupDataSetRow(TColumn* Column, const TRect& Rect);
  void PaintFooter(TCanvas* Canvas);
  void DrawFooterCell(TCanvas* Canvas, int ACol, const TRect& Footer);
  int GraphicGlyphIndex(TField* Field);
  bool NeedsWholeRepaint();
  TRect GroupRowRect(const TRect& Cell);
  TRect AdjustTitleRect(const TRect& R, int ColumnIndex);
  void ApplyColWidths(const std::vector<int>& Widths);
  bool CanFitWidths();
  void UpdateRowCountHook();
  int FooterSpace() const;

  bool FDestroying = false;
  bool FAutoSorted = false;
  std::string FSortFields;
  std::unique_ptr<TStrings> FFilterSablon;
  TFilterMode FFilterMode = fmFilter;
  TPopupMenu* FPopUpMenuAdd = nullptr;
  int FFuncRefresh = 800;
  TTimer* FFuncTimer = nullptr;
  std::unique_ptr<TVxFuncBook> FFuncBook;
  bool FFlat = false;
  std::unique_ptr<TStrings> FBands;
  std::unique_ptr<TFont> FBandsFont;
  std::unique_ptr<TVxGroupings> FGroupings;
  std::unique_ptr<TVxDBGridStyle> FGridStyle;
  std::unique_ptr<TVxDBGTitleHeight> FTitleHeight;
  TColor FFooterColor = clBtnFace;
  int FFooterHeight = 0;
  TExOptions FExOptions{eoENTERlikeTAB, eoKeepSelection, eoStandardPopup, eoBLOBEditor, eoTitleWordWrap,
                        eoFilterAutoApply};
  std::string FHintField;
  TCustomImageList* FImages = nullptr;
  bool FMultiSelect = false;
  bool FHeldAlwaysShowEditor = false;
  int FFixedCols = 0;
  std::string FRegistryKey = "Software\\Vornel";
  std::string FRegistrySection = "VXDBGrid";
  int FWidthOfIndicator = 11;
  bool FDefaultIndicatorWidth = true;
  TColor FEditorColor = clWindow;
  bool FSkipReadonlyCell = false;
  bool FFitGuard = false;
  std::unique_ptr<TCustomImageList> FIndicators;
  TFilterComboBox* FFilterEditor = nullptr;
  TGridCoord FHotCell{-1, -1};
  TRect FHotRect;
  bool FDrawnHot = false;
  int FPressedCol = -1;
  bool FPressedInside = false;
  bool FColMoveCapture = false;  // a right press on a title moves the column as a left drag

 private:
  struct TFilterLink;
  void InstallFilterHandler(TDataSet* D);
  void PutBackFilterSettings(TDataSet* D);
  void SetColumnFilter(TVxDBColumn* C, TFilterState State, const std::string& Value);
  // Whether appending from the keyboard is allowed: editing, inserting, a modifiable dataset.
  bool CanAppendHere();
  bool ColumnReadOnly(int Index);
  TPopupMenu* FRecordMenu = nullptr;
  TVxBlobEditorDlg* FBlobEditor = nullptr;
  THintWindow* FScrollHint = nullptr;
  TMenuItem* FMenuItems[18] = {};
  // The current record at the last press (dgMultiSelect), for Shift + click.
  std::string FAnchorBookmark;
  // Where a Shift + arrow range started.
  std::string FKeyAnchor;
  bool FKeyAnchorValid = false;
  // The dataset's filter settings before the filter bar took it over.
  bool FSavedFilter = false;
  bool FSavedFiltered = false;
  std::string FSavedFilterText;
  std::shared_ptr<TFilterLink> FFilterLink;

 protected:
  // The dataset's OnFilterRecord is the grid's own (set by its filter bar);
  // only then does destruction take the filter off the dataset.
  bool FFilterHandlerInstalled = false;
};

}  // namespace vx
