/*
 * Supplies the grid's colour schemes, its gradient fills, its style, grouping and title-height
 * objects, and the TVxDBGrid control that owns them all. Each helper object keeps a pointer back
 * to its grid and reports every change to it: most cause a repaint, and title-height changes cause
 * a recomputation. The constructor builds these helpers, a function-page timer, the row-indicator
 * images and, at run time only, the filter-bar editor. The destructor tears them down in a fixed
 * order that ends with the data link's GridGone. Multi-select lives in the grid's own flag rather
 * than in the base grid's options.
 */
#include "datagrid/VxDBGrid.h"

#include <algorithm>
#include <utility>

#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/FieldTypes.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDBGridUtils.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "ui/Forms.h"

namespace vx {

// --- Colour schemes --------------------------------------------------------------------------

bool GridStyleColors(TVxGridStyle Style, TVxGridStyleColors& Colors) {
  // Named schemes fill both colours and return true. gsNormal and gsCustom return false and leave
  // Colors untouched, which SetStyle relies on to keep custom colours.
  switch (Style) {
    case TVxGridStyle::gsNormal:
    case gsCustom: return false;
    case gsPriceList: Colors = {cl3DLight, clWindow}; return true;
    case gsMSMoney: Colors = {MakeColor(0xFFFBF0), clWindow}; return true;
    case gsBrick: Colors = {MakeColor(0xCFDFDF), MakeColor(0xA0BFBF)}; return true;
    case gsDesert: Colors = {MakeColor(0xB8CCD8), MakeColor(0x688CA0)}; return true;
    case gsEggplant: Colors = {MakeColor(0xA8B090), MakeColor(0x788058)}; return true;
    case gsLilac: Colors = {MakeColor(0xD8A8B0), MakeColor(0xB05058)}; return true;
    case gsMaple: Colors = {MakeColor(0xA8D8EB), MakeColor(0x48A8C8)}; return true;
    case gsMarine: Colors = {MakeColor(0xB8C088), MakeColor(0x889048)}; return true;
    case gsRose: Colors = {MakeColor(0xB8B0D0), MakeColor(0x7060A0)}; return true;
    case gsSpruce: Colors = {MakeColor(0xA8C8A0), MakeColor(0x689858)}; return true;
    case gsWheat: Colors = {MakeColor(0xA0E0E0), MakeColor(0x40BCC0)}; return true;
    case gsSoftWheat: Colors = {MakeColor(0xACE3E3), MakeColor(0xC5EAEB)}; return true;
    case gsSoftRose: Colors = {MakeColor(0xDCD7EA), MakeColor(0xE3E0ED)}; return true;
    case gsAquaBlue: Colors = {MakeColor(0xFFF4D9), MakeColor(0xFFDFBF)}; return true;
    case gsSoftMaple: Colors = {MakeColor(0xC6E6F2), MakeColor(0x9BD0E1)}; return true;
    case gsSoftLilac: Colors = {MakeColor(0xE7CBD0), MakeColor(0xECD5D7)}; return true;
    case gsSoftDesert: Colors = {MakeColor(0xDFE9EE), MakeColor(0xBCCDD6)}; return true;
    case gsSoftEggPlant: Colors = {MakeColor(0xD7DACB), MakeColor(0xC2C7AD)}; return true;
    case gsSoftBrick: Colors = {MakeColor(0xDFEEEE), MakeColor(0xCDE4E4)}; return true;
    case gsSoftSpruce: Colors = {MakeColor(0xD3E3CE), MakeColor(0xBAD1B1)}; return true;
    case gsSoftYellowGreen: Colors = {MakeColor(0xE6FFFF), MakeColor(0xDCE9D8)}; return true;
    case gsSoftGray: Colors = {MakeColor(0xE4E4E4), MakeColor(0xF5F5F5)}; return true;
  }
  // Reached only for a style value that none of the cases above lists.
  return false;
}

// --- TVxGradientDraw -----------------------------------------------------------------------------

VX_CLASS_IMPL(TVxGradientDraw) {
  P.Prop("Direction", &TVxGradientDraw::Direction, &TVxGradientDraw::SetDirection).Default(fdNone);
  P.Prop("StartColor", &TVxGradientDraw::StartColor, &TVxGradientDraw::SetStartColor).Default(MakeColor(0xFFFFFF));
  P.Prop("EndColor", &TVxGradientDraw::EndColor, &TVxGradientDraw::SetEndColor).Default(MakeColor(0xDDDDDD));
}

// Copies the three fields directly instead of through the setters, so the grid is invalidated once
// rather than up to three times. Any other source falls back to the inherited Assign.
void TVxGradientDraw::Assign(TPersistent* Source) {
  auto* G = dynamic_cast<TVxGradientDraw*>(Source);
  if (!G) return inherited::Assign(Source);
  FDirection = G->FDirection;
  FStartColor = G->FStartColor;
  FEndColor = G->FEndColor;
  Changed();
}

// With no grid, a change is only stored and nothing is repainted.
void TVxGradientDraw::Changed() {
  if (FGrid) FGrid->Invalidate();
}

// Each setter ignores an unchanged value, so assigning the same direction or colour again never
// repaints.
void TVxGradientDraw::SetDirection(TFillDirection Value) {
  if (Value == FDirection) return;
  FDirection = Value;
  Changed();
}

void TVxGradientDraw::SetStartColor(TColor Value) {
  if (Value == FStartColor) return;
  FStartColor = Value;
  Changed();
}

void TVxGradientDraw::SetEndColor(TColor Value) {
  if (Value == FEndColor) return;
  FEndColor = Value;
  Changed();
}

// Only reads the stored settings, so drawing never triggers Changed.
void TVxGradientDraw::Fill(TCanvas* Canvas, const TRect& Rect) const {
  FillGradient(Canvas, Rect, FStartColor, FEndColor, FDirection, 255);
}

// --- TVxDBGridStyle -----------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxDBGridStyle) {
  P.Prop("Style", &TVxDBGridStyle::Style, &TVxDBGridStyle::SetStyle).Default(gsCustom);
  P.Prop("OddColor", &TVxDBGridStyle::OddColor, &TVxDBGridStyle::SetOddColor);
  P.Prop("EvenColor", &TVxDBGridStyle::EvenColor, &TVxDBGridStyle::SetEvenColor);
  P.Prop("Background", &TVxDBGridStyle::Background, &TVxDBGridStyle::SetBackground);
  P.Prop("Bands", &TVxDBGridStyle::Bands, &TVxDBGridStyle::SetBands);
  P.Prop("Title", &TVxDBGridStyle::Title, &TVxDBGridStyle::SetTitle);
  P.Prop("Footer", &TVxDBGridStyle::Footer, &TVxDBGridStyle::SetFooter);
  P.Prop("Wallpaper", &TVxDBGridStyle::Wallpaper, &TVxDBGridStyle::SetWallpaper);
  P.Prop("Grouping", &TVxDBGridStyle::Grouping, &TVxDBGridStyle::SetGrouping);
  P.Prop("FilterColor", &TVxDBGridStyle::FilterColor, &TVxDBGridStyle::SetFilterColor).Default(clInfoBk);
}

// Each gradient is given the grid too, so a change to a gradient invalidates the grid directly
// without going through the style's Changed.
TVxDBGridStyle::TVxDBGridStyle(TVxDBGrid* Grid) : FGrid(Grid), FBackground(std::make_unique<TBitmap>()) {
  for (auto& G : FGradients) G = std::make_unique<TVxGradientDraw>(Grid);
}

TVxDBGridStyle::~TVxDBGridStyle() = default;

void TVxDBGridStyle::Changed() {
  if (FGrid) FGrid->Invalidate();
}

// Copies the bitmap and the five gradients into this style's own objects, so the two styles never
// share them. The loop bound must match the size of FGradients.
void TVxDBGridStyle::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TVxDBGridStyle*>(Source);
  if (!S) return inherited::Assign(Source);
  FStyle = S->FStyle;
  FOddColor = S->FOddColor;
  FEvenColor = S->FEvenColor;
  FBackground->Assign(S->FBackground.get());
  for (int I = 0; I < 5; ++I) FGradients[I]->Assign(S->FGradients[I].get());
  FFilterColor = S->FFilterColor;
  Changed();
}

// A named scheme overwrites both colours. gsNormal sets both to the grid's colour, or clWindow
// without a grid. gsCustom keeps whatever colours are set. The fields are written directly because
// SetOddColor and SetEvenColor would switch the style back to gsCustom.
void TVxDBGridStyle::SetStyle(TVxGridStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  TVxGridStyleColors C;
  if (GridStyleColors(Value, C)) {
    FOddColor = C.Odd;
    FEvenColor = C.Even;
  } else if (Value == TVxGridStyle::gsNormal) {
    FOddColor = FEvenColor = FGrid ? FGrid->Color() : clWindow;
  }
  Changed();
}

// Any direct colour change marks the style custom. For example, SetStyle(gsBrick) followed by
// SetOddColor(clRed) leaves Style at gsCustom, with the even colour still gsBrick's.
void TVxDBGridStyle::SetOddColor(TColor Value) {
  if (Value == FOddColor) return;
  FOddColor = Value;
  FStyle = gsCustom;
  Changed();
}

void TVxDBGridStyle::SetEvenColor(TColor Value) {
  if (Value == FEvenColor) return;
  FEvenColor = Value;
  FStyle = gsCustom;
  Changed();
}

// Copies the picture into the owned bitmap, so the caller keeps its own. The grid is invalidated
// even when the picture is unchanged.
void TVxDBGridStyle::SetBackground(TBitmap* Value) {
  FBackground->Assign(Value);
  Changed();
}

// Index must lie within FGradients and is not checked here. No Changed call is needed: the
// gradient's Assign invalidates the grid through its own grid pointer.
void TVxDBGridStyle::SetGradient(int Index, TVxGradientDraw* Value) { FGradients[Index]->Assign(Value); }

void TVxDBGridStyle::SetFilterColor(TColor Value) {
  if (Value == FFilterColor) return;
  FFilterColor = Value;
  Changed();
}

// --- Groupings ------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxGrouping) {
  P.Prop("Expression", &TVxGrouping::Expression, &TVxGrouping::SetExpression);
  P.Prop("Font", &TVxGrouping::Font, &TVxGrouping::SetFont);
  P.Prop("Color", &TVxGrouping::Color, &TVxGrouping::SetColor).Default(clBtnFace);
}

// A new grouping's font starts as a copy of the grid's font, but only when the collection is a
// TVxGroupings with a grid. Bold is then added and the colour set to clBtnText, so its default
// always differs from the grid font.
TVxGrouping::TVxGrouping(TCollection* Collection)
    : TCollectionItem(Collection), FFont(std::make_unique<TFont>()) {
  auto* G = dynamic_cast<TVxGroupings*>(Collection);
  if (G && G->Grid()) FFont->Assign(G->Grid()->Font());
  FFont->SetStyle(FFont->Style() + TFontStyles{fsBold});
  FFont->SetColor(clBtnText);
}

TVxGrouping::~TVxGrouping() = default;

// Brackets the copy in BeginUpdate and EndUpdate on the owning collection. TFinally guarantees
// EndUpdate even when copying the font raises.
void TVxGrouping::Assign(TPersistent* Source) {
  auto* G = dynamic_cast<TVxGrouping*>(Source);
  if (!G) return inherited::Assign(Source);
  if (Collection()) Collection()->BeginUpdate();
  TFinally Done([this] {
    if (Collection()) Collection()->EndUpdate();
  });
  FExpression = G->FExpression;
  FFont->Assign(G->FFont.get());
  FColor = G->FColor;
}

VX_CLASS_IMPL(TVxGroupings) {}

// The item class is TVxGrouping, so every item the collection creates is a grouping. GetOwner
// reports the grid as the collection's owner.
TVxGroupings::TVxGroupings(TVxDBGrid* Grid) : TCollection(TVxGrouping::StaticClass()), FGrid(Grid) {}

TPersistent* TVxGroupings::GetOwner() { return FGrid; }

// --- TVxDBGTitleHeight -------------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxDBGTitleHeight) {
  P.Prop("Kind", &TVxDBGTitleHeight::Kind, &TVxDBGTitleHeight::SetKind).Default(hkAuto);
  P.Prop("LineCount", &TVxDBGTitleHeight::LineCount, &TVxDBGTitleHeight::SetLineCount).Default(1);
  P.Prop("PixelCount", &TVxDBGTitleHeight::PixelCount, &TVxDBGTitleHeight::SetPixelCount).Default(0);
}

// The pixel height starts at the grid's default row height when a grid is given.
TVxDBGTitleHeight::TVxDBGTitleHeight(TVxDBGrid* Grid) : FGrid(Grid) {
  if (Grid) FPixelCount = Grid->DefaultRowHeight();
}

// Goes through the setters, so each differing value triggers its own UpdateTitleHeight, up to
// three in one Assign.
void TVxDBGTitleHeight::Assign(TPersistent* Source) {
  auto* T = dynamic_cast<TVxDBGTitleHeight*>(Source);
  if (!T) return inherited::Assign(Source);
  SetKind(T->FKind);
  SetLineCount(T->FLineCount);
  SetPixelCount(T->FPixelCount);
}

// Every title-height change goes to the grid, which recomputes the title row's height.
void TVxDBGTitleHeight::Changed() {
  if (FGrid) FGrid->UpdateTitleHeight();
}

void TVxDBGTitleHeight::SetKind(TVxDBGTitleHeightKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  Changed();
}

void TVxDBGTitleHeight::SetLineCount(int Value) {
  if (Value == FLineCount) return;
  FLineCount = Value;
  Changed();
}

void TVxDBGTitleHeight::SetPixelCount(int Value) {
  if (Value == FPixelCount) return;
  FPixelCount = Value;
  Changed();
}

// --- TVxDBGrid: construction and life ----------------------------------------------------------------

VX_CLASS_IMPL(TVxDBGrid) {
  P.Prop("AutoSorted", &TVxDBGrid::AutoSorted, &TVxDBGrid::SetAutoSorted).Default(false);
  P.Prop("SortFields", &TVxDBGrid::SortFields, &TVxDBGrid::SetSortFields);
  P.Prop("FilterSablon", &TVxDBGrid::FilterSablon, &TVxDBGrid::SetFilterSablon);
  P.Prop("FilterMode", &TVxDBGrid::FilterMode, &TVxDBGrid::SetFilterMode).Default(fmFilter);
  P.Prop("PopUpMenuAdd", &TVxDBGrid::PopUpMenuAdd, &TVxDBGrid::SetPopUpMenuAdd);
  // The default of 800 matches the interval the constructor gives the function-page timer.
  P.Prop("FuncRefresh", &TVxDBGrid::FuncRefresh, &TVxDBGrid::SetFuncRefresh).Default(800);
  P.Prop("FuncBook", &TVxDBGrid::FuncBook, &TVxDBGrid::SetFuncBook);
  P.Prop("Flat", &TVxDBGrid::Flat, &TVxDBGrid::SetFlat).Default(false);
  P.Prop("Bands", &TVxDBGrid::Bands, &TVxDBGrid::SetBands);
  P.Prop("BandsFont", &TVxDBGrid::BandsFont, &TVxDBGrid::SetBandsFont);
  P.Prop("Groupings", &TVxDBGrid::Groupings, &TVxDBGrid::SetGroupings);
  P.Prop("GridStyle", &TVxDBGrid::GridStyle, &TVxDBGrid::SetGridStyle);
  P.Prop("TitleHeight", &TVxDBGrid::TitleHeight, &TVxDBGrid::SetTitleHeight);
  P.Prop("FooterColor", &TVxDBGrid::FooterColor, &TVxDBGrid::SetFooterColor).Default(clBtnFace);
  P.Prop("FooterHeight", &TVxDBGrid::FooterHeight, &TVxDBGrid::SetFooterHeight).Default(0);
  P.Prop("GridLineWidth", &TVxDBGrid::GridLineWidth, &TVxDBGrid::SetGridLineWidth).Default(1);
  P.Prop("ExOptions", &TVxDBGrid::ExOptions, &TVxDBGrid::SetExOptions)
      .Default(TExOptions{eoENTERlikeTAB, eoKeepSelection, eoStandardPopup, eoBLOBEditor, eoTitleWordWrap,
                          eoFilterAutoApply});
  P.Prop("HintField", &TVxDBGrid::HintField, &TVxDBGrid::SetHintField);
  P.Prop("Images", &TVxDBGrid::Images, &TVxDBGrid::SetImages);
  P.Prop("Options", &TVxDBGrid::Options, &TVxDBGrid::SetOptions)
      .Default(TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                              dgConfirmDelete, dgCancelOnExit});
  P.Prop("FixedCols", &TVxDBGrid::FixedCols, &TVxDBGrid::SetFixedCols).Default(0);
  P.Prop("RegistryKey", &TVxDBGrid::RegistryKey, &TVxDBGrid::SetRegistryKey);
  P.Prop("RegistrySection", &TVxDBGrid::RegistrySection, &TVxDBGrid::SetRegistrySection);
  // AutoColumnSize and ShowFilterBar are not stored. They only read and write the eoAutoWidth and
  // eoShowFilterBar bits, which ExOptions already stores.
  P.Prop("AutoColumnSize", &TVxDBGrid::AutoColumnSize, &TVxDBGrid::SetAutoColumnSize).Stored(false);
  // Whether the indicator width is written is decided by IsWidthOfIndicatorStored.
  P.Prop("WidthOfIndicator", &TVxDBGrid::WidthOfIndicator, &TVxDBGrid::SetWidthOfIndicator)
      .Stored(&TVxDBGrid::IsWidthOfIndicatorStored);
  P.Prop("EditorColor", &TVxDBGrid::EditorColor, &TVxDBGrid::SetEditorColor).Default(clWindow);
  P.Prop("SkipReadonlyCell", &TVxDBGrid::SkipReadonlyCell, &TVxDBGrid::SetSkipReadonlyCell).Default(false);
  P.Prop("ShowFilterBar", &TVxDBGrid::ShowFilterBar, &TVxDBGrid::SetShowFilterBar).Stored(false);
  P.Prop("OnSortChange", &TVxDBGrid::OnSortChange);
  P.Prop("OnAppendRecord", &TVxDBGrid::OnAppendRecord);
  P.Prop("OnInsertRecord", &TVxDBGrid::OnInsertRecord);
  P.Prop("OnEditRecord", &TVxDBGrid::OnEditRecord);
  P.Prop("OnDeleteRecord", &TVxDBGrid::OnDeleteRecord);
  P.Prop("OnPostData", &TVxDBGrid::OnPostData);
  P.Prop("OnCancelData", &TVxDBGrid::OnCancelData);
  P.Prop("OnRefreshData", &TVxDBGrid::OnRefreshData);
  P.Prop("OnGetCellParams", &TVxDBGrid::OnGetCellParams);
  P.Prop("OnGetEditorParams", &TVxDBGrid::OnGetEditorParams);
  P.Prop("OnCheckButton", &TVxDBGrid::OnCheckButton);
  P.Prop("OnCellHint", &TVxDBGrid::OnCellHint);
  P.Prop("OnExpression", &TVxDBGrid::OnExpression);
  P.Prop("OnDrawGroupingCell", &TVxDBGrid::OnDrawGroupingCell);
  P.Prop("OnGetRecordCount", &TVxDBGrid::OnGetRecordCount);
  P.Prop("OnEditChange", &TVxDBGrid::OnEditChange);
  P.Prop("OnTopLeftChanged", &TVxDBGrid::OnTopLeftChanged);
  P.Prop("OnChangeSelection", &TVxDBGrid::OnChangeSelection);
  P.Prop("OnDrawColumnTitle", &TVxDBGrid::OnDrawColumnTitle);
  P.Prop("OnGetGlyph", &TVxDBGrid::OnGetGlyph);
  P.Prop("OnDrawFooterCell", &TVxDBGrid::OnDrawFooterCell);
  P.Prop("OnUpdateFooter", &TVxDBGrid::OnUpdateFooter);
  P.Prop("OnFilterChanged", &TVxDBGrid::OnFilterChanged);
  P.Prop("OnMask", &TVxDBGrid::OnMask);
  P.Prop("OnColWidthsChanged", &TVxDBGrid::OnColWidthsChanged);
  P.Prop("DefaultRowHeight", &TVxDBGrid::DefaultRowHeight, &TVxDBGrid::SetDefaultRowHeight);
  P.Prop("ScrollBars", &TVxDBGrid::ScrollBars, &TVxDBGrid::SetScrollBars).Default(ssBoth);
  P.Prop("OnDrawBackground", &TVxDBGrid::OnDrawBackground);
  P.Prop("OnGetInplaceType", &TVxDBGrid::OnGetInplaceType);
  P.Prop("OnGetListSource", &TVxDBGrid::OnGetListSource);
  P.Prop("OnGetKeyField", &TVxDBGrid::OnGetKeyField);
  P.Prop("OnGetListField", &TVxDBGrid::OnGetListField);
  P.Prop("OnGetAlignment", &TVxDBGrid::OnGetAlignment);
  P.Prop("OnGetReadOnly", &TVxDBGrid::OnGetReadOnly);
  P.Prop("OnGetValueChecked", &TVxDBGrid::OnGetValueChecked);
  P.Prop("OnGetValueUnChecked", &TVxDBGrid::OnGetValueUnChecked);
  P.Prop("OnGetButtonStyle", &TVxDBGrid::OnGetButtonStyle);
  P.Prop("OnGetMax", &TVxDBGrid::OnGetMax);
  P.Prop("OnGetMin", &TVxDBGrid::OnGetMin);
  P.Prop("OnGetPickList", &TVxDBGrid::OnGetPickList);
  P.Prop("OnGetImages", &TVxDBGrid::OnGetImages);
  P.Prop("OnBlobEditor", &TVxDBGrid::OnBlobEditor);
}

TVxDBGrid::TVxDBGrid(TComponent* AOwner) : TDBGrid(AOwner) {
  // The timer is owned by the grid and starts disabled. Each tick asks the data link to refresh
  // the function pages, with the interval set through FuncRefresh.
  FFuncTimer = new TTimer(this);
  FFuncTimer->SetEnabled(false);
  FFuncTimer->SetInterval(800);
  FFuncTimer->OnTimer = [this](TObject*) { DataLink()->RefreshFuncPages(); };
  FFuncBook = std::make_unique<TVxFuncBook>(this);
  FBands = std::make_unique<TStringList>();
  FBandsFont = std::make_unique<TFont>();
  // The band font starts as a copy of the title font. Its changes repaint the grid except while
  // the form is being loaded.
  FBandsFont->Assign(TitleFont());
  FBandsFont->OnChange = [this](TObject*) {
    if (!ComponentState().Contains(csLoading)) Invalidate();
  };
  FGroupings = std::make_unique<TVxGroupings>(this);
  FGridStyle = std::make_unique<TVxDBGridStyle>(this);
  // Both colours go through the setters, so the new style holds the grid's colour and is marked
  // custom.
  FGridStyle->SetOddColor(Color());
  FGridStyle->SetEvenColor(Color());
  FTitleHeight = std::make_unique<TVxDBGTitleHeight>(this);
  FFilterSablon = std::make_unique<TStringList>();
  // The row indicators: current, edited, inserted, marked, marked current.
  TBitmap Arrow;
  // The image list takes its size from the arrow bitmap, so all five indicator bitmaps are
  // expected to share that size. Their indexes follow the loop order below, from 0 for current to
  // 4 for marked current.
  Arrow.LoadFromResourceName("VXG_DBGARROW");
  FIndicators = std::make_unique<TCustomImageList>(nullptr);
  FIndicators->SetWidth(Arrow.Width());
  FIndicators->SetHeight(Arrow.Height());
  for (const char* Name : {"VXG_DBGARROW", "VXG_DBGEDIT", "VXG_DBGINSERT", "VXG_MSDOT", "VXG_MSARROW"}) {
    TBitmap B;
    B.LoadFromResourceName(Name);
    // The given colour becomes the transparent mask of each indicator.
    FIndicators->AddMasked(&B, MakeColor(0xFFFFFF));
  }
  MeasureCheckBox();
  // The filter editor exists only at run time. At design time FFilterEditor stays null, which
  // SetFilterEditText checks for.
  if (!ComponentState().Contains(csDesigning)) {
    FFilterEditor = new TFilterComboBox(this);
    FFilterEditor->Grid = this;
    FFilterEditor->SetVisible(false);
  }
}

TVxDBGrid::~TVxDBGrid() {
  // Set first so that a SetFilterMode reached during teardown does not reapply the filter bar.
  FDestroying = true;
  inherited::Destroying();
  // The timer is stopped and its handler cleared before the function pages close, so no tick can
  // refresh pages that are going away.
  FFuncTimer->SetEnabled(false);
  FFuncTimer->OnTimer = nullptr;
  FFuncBook->CloseAll();
  if (FPopUpMenuAdd) FPopUpMenuAdd->RemoveFreeNotification(this);
  if (FExOptions.Contains(eoAutoSave)) {
    // A destructor cannot raise: a layout that cannot be written is reported like any other error.
    try {
      SaveColumnLayout(this, FRegistryKey, FRegistrySection);
    } catch (...) {
      Application()->HandleException(this);
    }
  }
  // The dataset is fetched before GridGone, while the data link still reaches it.
  TDataSet* D = DataLink()->DataSet();
  // The filter bar leaves: its handler gives the dataset's own settings back
  // (or, under another grid's handler, passes straight through to them).
  if (D && FFilterHandlerInstalled) PutBackFilterSettings(D);
  // The function book is released before the data link is told the grid is gone.
  FFuncBook.reset();
  DataLink()->GridGone();
}

// The base grid calls these factories, so its columns are TVxDBColumn items and its link is a
// TVxGridDataLink. The static_cast in DataLink depends on that.
TDBGridColumns* TVxDBGrid::CreateColumns() { return new TVxDBGridColumns(this, TVxDBColumn::StaticClass()); }
TGridDataLink* TVxDBGrid::CreateDataLink() { return new TVxGridDataLink(this); }

TVxGridDataLink* TVxDBGrid::DataLink() const { return static_cast<TVxGridDataLink*>(TCustomDBGrid::DataLink()); }

TDataSet* TVxDBGrid::DataSet() const { return DataLink()->DataSet(); }

// The editor takes the grid's colour. It fetches its pick list from the selected column and only
// fills it when the selected index names an existing column.
TInplaceEdit* TVxDBGrid::CreateEditor() {
  auto* E = new TVxDBGridInplaceEdit(this);
  E->SetColor(Color());
  E->OnEditButtonClick = [this](TObject*) { EditButtonClick(); };
  E->OnGetPickListItems = [this](int, int, TStrings* Items) {
    int I = SelectedIndex();
    if (I >= 0 && I < Columns()->Count()) Items->Assign(Columns()->Items(I)->DoGetPickList());
  };
  E->OnChange = [this](TObject*) { EditChange(); };
  // Key filtering applies only to numeric fields with an edit format. Float, currency and BCD
  // fields accept decimals, and the digit and decimal counts come from that format.
  E->OnKeyPress = [this, E](TObject*, char& Key) {
    TField* F = SelectedField();
    auto* N = dynamic_cast<TNumericField*>(F);
    if (!N || N->EditFormat().empty()) return;
    NumericKeyFilter(E, Key, F->DataType() == ftFloat || F->DataType() == ftCurrency || F->DataType() == ftBCD,
                     FormatIntDigits(N->EditFormat()), FormatDecimals(N->EditFormat()));
  };
  return E;
}

// The saved layout is loaded first. FFitGuard is then cleared so FitColumnsToWidth may resize the
// loaded columns. Finally a held dgAlwaysShowEditor is reapplied, which SetOptions no longer holds
// back because loading is over.
void TVxDBGrid::Loaded() {
  inherited::Loaded();
  if (FExOptions.Contains(eoAutoLoad)) LoadColumnLayout(this, FRegistryKey, FRegistrySection);
  FFitGuard = false;
  if (FExOptions.Contains(eoAutoWidth)) FitColumnsToWidth();
  if (FHeldAlwaysShowEditor) {
    FHeldAlwaysShowEditor = false;
    SetOptions(Options() + TDBGridOptions{dgAlwaysShowEditor});
  }
}

// References to a component being removed are cleared on the grid and on every column before the
// base grid handles the notice.
void TVxDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    if (AComponent == FPopUpMenuAdd) FPopUpMenuAdd = nullptr;
    if (AComponent == FImages) FImages = nullptr;
    // Columns that name the image list or the data source lose it.
    for (int I = 0; I < Columns()->Count(); ++I) {
      TVxDBColumn* C = Columns()->Items(I);
      if (C->FImages == AComponent) C->FImages = nullptr;
      else if (C->FListSource == AComponent) C->FListSource = nullptr;
    }
  }
  inherited::Notification(AComponent, Operation);
}

void TVxDBGrid::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // WS_TABSTOP lets the grid window take part in tab order.
  Params.Style |= WS_TABSTOP;
}

// --- Properties ------------------------------------------------------------------------------------------

TDBGridOptions TVxDBGrid::Options() const {
  // The base grid never holds dgMultiSelect, because SetOptions strips it. It is reported from
  // FMultiSelect instead.
  TDBGridOptions O = inherited::Options();
  if (FMultiSelect) O.Include(dgMultiSelect);
  else O.Exclude(dgMultiSelect);
  return O;
}

// Options {dgEditing, dgMultiSelect} pass only {dgEditing} to the base grid and set FMultiSelect.
// Turning multi-select off clears the selected rows.
void TVxDBGrid::SetOptions(TDBGridOptions Value) {
  bool Multi = Value.Contains(dgMultiSelect);
  Value.Exclude(dgMultiSelect);
  // An editor shown always waits until the form is read.
  if (ComponentState().Contains(csLoading) && Value.Contains(dgAlwaysShowEditor)) {
    FHeldAlwaysShowEditor = true;
    Value.Exclude(dgAlwaysShowEditor);
  }
  inherited::SetOptions(Value);
  if (Multi != FMultiSelect) {
    FMultiSelect = Multi;
    if (!Multi) SelectedRows()->Clear();
  }
}

// Each column's sort mark comes from finding its field name in Value, with Desc set for a
// descending entry. Row 0 is repainted only when some mark changed and rows exist. At run time
// SortChanged runs on any new value, even if no mark moved.
void TVxDBGrid::SetSortFields(const std::string& Value) {
  if (Value == FSortFields) return;
  FSortFields = Value;
  bool Any = false;
  for (int I = 0; I < Columns()->Count(); ++I) {
    TVxDBColumn* C = Columns()->Items(I);
    bool Desc = false;
    int At = IndexOfSortField(Value, C->FieldName(), &Desc);
    TVxSortType T = At < 0 ? gtNone : Desc ? gtDescending : gtAscending;
    if (T != C->FSortType) {
      C->FSortType = T;
      Any = true;
    }
  }
  if (Any && RowCount() > 0) InvalidateRow(0);
  if (!ComponentState().Contains(csDesigning)) SortChanged();
}

// An OnSortChange handler replaces the default of applying the sort to the SQL.
void TVxDBGrid::SortChanged() {
  if (OnSortChange)
    OnSortChange(this);
  else
    ApplySortToSql();
}

void TVxDBGrid::SetFilterSablon(TStrings* Value) { FFilterSablon->Assign(Value); }

// The filter bar is reapplied only outside loading and destruction.
void TVxDBGrid::SetFilterMode(TFilterMode Value) {
  if (Value == FFilterMode) return;
  FFilterMode = Value;
  if (!ComponentState().Contains(csLoading) && !FDestroying) ApplyFilterBar();
}

void TVxDBGrid::SetPopUpMenuAdd(TPopupMenu* Value) {
  if (Value == FPopUpMenuAdd) return;
  // The old menu loses its free notification only if nothing else in the grid still refers to it.
  // The new menu gets one so the reference is cleared when it is freed.
  ReleaseNotice(std::exchange(FPopUpMenuAdd, Value));
  if (Value) Value->FreeNotification(this);
  RebuildPopupMenu();
}

// FuncRefresh keeps the value as given, but the timer receives at least 0. For example, -5 is
// stored while the interval becomes 0.
void TVxDBGrid::SetFuncRefresh(int Value) {
  FFuncRefresh = Value;
  FFuncTimer->SetInterval(static_cast<unsigned>(std::max(Value, 0)));
}

void TVxDBGrid::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  // The flat look needs a new window when one already exists.
  if (HandleAllocated()) RecreateWnd();
  Invalidate();
}

void TVxDBGrid::SetBands(TStrings* Value) {
  FBands->Assign(Value);
  // While loading, the title height and the repaint wait, as Bands may change again before loading
  // ends.
  if (!ComponentState().Contains(csLoading)) {
    UpdateTitleHeight();
    Invalidate();
  }
}

void TVxDBGrid::SetBandsFont(TFont* Value) { FBandsFont->Assign(Value); }

void TVxDBGrid::SetFooterColor(TColor Value) {
  if (Value == FFooterColor) return;
  FFooterColor = Value;
  LayoutChanged();
}

void TVxDBGrid::SetFooterHeight(int Value) {
  // Negative heights become 0 before the comparison, so SetFooterHeight(-5) on a zero footer does
  // nothing.
  Value = std::max(Value, 0);
  if (Value == FFooterHeight) return;
  FFooterHeight = Value;
  LayoutChanged();
}

void TVxDBGrid::SetExOptions(TExOptions Value) {
  if (Value == FExOptions) return;
  TExOptions Old = FExOptions;
  FExOptions = Value;
  // The base grid's goRowSizing follows eoRowSizing, but is touched only when that bit changed.
  if (Old.Contains(eoRowSizing) != Value.Contains(eoRowSizing)) {
    TGridOptions G = TCustomGrid::Options();
    if (Value.Contains(eoRowSizing)) G.Include(goRowSizing);
    else G.Exclude(goRowSizing);
    TCustomGrid::SetOptions(G);
  }
  if (Value.Contains(eoAutoWidth)) FitColumnsToWidth();
  // While the indicator width is the default one, it is recomputed for the new options and the
  // column attributes reapplied.
  if (FDefaultIndicatorWidth) {
    FWidthOfIndicator = MinIndicatorWidth();
    SetColumnAttributes();
  }
  // The footer takes room from the rows: the client rectangle changed.
  if (Old.Contains(eoShowFooter) != Value.Contains(eoShowFooter)) LayoutChanged();
  // Title height, row heights, footer and paint are refreshed on every real change, whichever bits
  // changed.
  UpdateTitleHeight();
  AutofitRowHeights();
  RepaintFooter();
  Invalidate();
}

void TVxDBGrid::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  // Uses the same release-then-notify pattern as SetPopUpMenuAdd.
  ReleaseNotice(std::exchange(FImages, Value));
  if (Value) Value->FreeNotification(this);
}

void TVxDBGrid::ReleaseNotice(TComponent* Old) {
  // Runs after the field was already replaced. It keeps the notification while the old component
  // is still the grid's images, either menu, the data source, or any column's images or list
  // source. Only otherwise is it removed.
  if (!Old || Old == FImages || Old == FPopUpMenuAdd || Old == PopupMenu() || Old == DataSource()) return;
  for (int I = 0; I < Columns()->Count(); ++I) {
    const TVxDBColumn* C = Columns()->Items(I);
    if (C->FImages == Old || C->FListSource == Old) return;
  }
  Old->RemoveFreeNotification(this);
}

// Only the eoAutoWidth bit is changed, through SetExOptions, so all its side effects run.
void TVxDBGrid::SetAutoColumnSize(bool Value) {
  TExOptions O = FExOptions;
  if (Value) O.Include(eoAutoWidth);
  else O.Exclude(eoAutoWidth);
  SetExOptions(O);
}

// Same as AutoColumnSize, for the eoShowFilterBar bit.
void TVxDBGrid::SetShowFilterBar(bool Value) {
  TExOptions O = FExOptions;
  if (Value) O.Include(eoShowFilterBar);
  else O.Exclude(eoShowFilterBar);
  SetExOptions(O);
}

void TVxDBGrid::SetScrollBars(TScrollStyle Value) {
  inherited::SetScrollBars(Value);
  // New scroll bars take effect only in a new window.
  if (HandleAllocated()) RecreateWnd();
}

TGridBookmark TVxDBGrid::Bookmark() {
  // Without an active dataset the bookmark stays empty, which SetBookmark ignores.
  TGridBookmark B;
  TDataSet* D = DataSet();
  if (!D || !D->Active()) return B;
  B.RecNo = D->RecNo();
  B.BookmarkStr = D->Bookmark();
  B.ActiveRecord = DataLink()->ActiveRecord();
  return B;
}

// Back to the record of the bookmark, never by a record number (which names
// another record while an index or a filter is active), then the record is
// brought to the row it stood in, as far as the records before it allow.
void TVxDBGrid::SetBookmark(const TGridBookmark& Value) {
  // DisableControls keeps the grid from repainting at each step, and TFinally enables the controls
  // again even if a move raises.
  TDataSet* D = DataSet();
  if (!D || !D->Active() || Value.BookmarkStr.empty()) return;
  D->DisableControls();
  TFinally Done([D] { D->EnableControls(); });
  D->GotoBookmark(Value.BookmarkStr);
  // Rows is at least 1, so the clamp range is never empty. For example, with a window of 10 rows
  // and ActiveRecord 3, Want is 3.
  int Rows = std::max(1, DataLink()->BufferCount());
  int Want = std::clamp(Value.ActiveRecord, 0, Rows - 1);
  // The record Want rows above is reached from below, past the window's top,
  // so that it becomes the top row; then back down to the record.
  int Above = D->MoveBy(-Want);
  int Below = D->MoveBy(Rows);
  D->MoveBy(-Below);
  D->MoveBy(-Above);
}

int TVxDBGrid::GetRecordCountEx() {
  TDataSet* D = DataSet();
  // An inactive or missing dataset counts as 0. OnGetRecordCount may replace the count, for
  // example with one computed elsewhere.
  int N = D && D->Active() ? D->RecordCount() : 0;
  if (OnGetRecordCount) OnGetRecordCount(this, N);
  return N;
}

void TVxDBGrid::UpdateFooter() {
  if (OnUpdateFooter) OnUpdateFooter(this);
}

TBitmap* TVxDBGrid::GetGlyph() {
  TBitmap* B = nullptr;
  if (OnGetGlyph) OnGetGlyph(this, B);
  return B;
}

void TVxDBGrid::EditChange() {
  if (OnEditChange) OnEditChange(this);
}

void TVxDBGrid::CheckTitleButton(int ACol, bool& Enabled) {
  // A column outside the data columns, such as the indicator, never gets an enabled title button.
  // Otherwise Enabled keeps the caller's value unless the handler changes it.
  int I = RawToDataColumn(ACol);
  if (I < 0 || I >= Columns()->Count()) {
    Enabled = false;
    return;
  }
  if (OnCheckButton) OnCheckButton(this, ACol, Columns()->Items(I)->Field(), Enabled);
}

bool TVxDBGrid::IsRowMarked() {
  // Rows can be marked only with multi-select or check-box selection and an active link.
  if (!DataLink()->Active() || !(FMultiSelect || FExOptions.Contains(eoCheckBoxSelect))) return false;
  return SelectedRows()->CurrentRowSelected();
}

bool TVxDBGrid::IsCheckBoxColumn(TColumn* Column) {
  TField* F = Column ? Column->Field() : nullptr;
  if (!F) return false;
  // A boolean field shows a check box when eoBooleanAsCheckBox is set. Any other field does so
  // only when its column's in-place type is ieCheckbox.
  if (F->DataType() == ftBoolean && FExOptions.Contains(eoBooleanAsCheckBox)) return true;
  auto* C = dynamic_cast<TVxDBColumn*>(Column);
  return C && C->DoGetInplaceType() == ieCheckbox;
}

void TVxDBGrid::SetFilterEditText(int, int, const std::string& Value) {
  // Filter-bar text goes to the column the filter editor is on, and is ignored at design time or
  // with no column.
  if (FFilterEditor && FFilterEditor->Column) FFilterEditor->Column->SetFilterValue(Value);
}

// --- Editing hooks ---------------------------------------------------------------------------------------

bool TVxDBGrid::SelectCell(int ACol, int ARow) {
  // A std::exception raised by the base grid becomes a refusal, so the current cell stays selected
  // rather than the error spreading.
  try {
    return inherited::SelectCell(ACol, ARow);
  } catch (const std::exception&) {
    // The base grid's refusal (a field that takes no text, a failed post) keeps the cell.
    return false;
  }
}

void TVxDBGrid::SetEditText(int ACol, int ARow, const std::string& Value) { inherited::SetEditText(ACol, ARow, Value); }

std::string TVxDBGrid::GetEditMask(int ACol, int ARow) {
  // Date fields get no mask from the base grid. OnMask has the last word and may set or clear any
  // mask.
  int I = RawToDataColumn(ACol);
  TField* F = I >= 0 && I < Columns()->Count() ? Columns()->Items(I)->Field() : nullptr;
  std::string Mask;
  if (F && F->DataType() != ftDate) Mask = inherited::GetEditMask(ACol, ARow);
  if (OnMask) OnMask(this, ACol, ARow, Mask);
  return Mask;
}

TEditStyle TVxDBGrid::GetEditStyle(int ACol, int) {
  // The lookup-list flag is reset on every call and set again only on the branches that return a
  // lookup pick list.
  auto* E = dynamic_cast<TVxDBGridInplaceEdit*>(InplaceEditor());
  if (E) E->SetUseLookupList(false);
  int I = RawToDataColumn(ACol);
  if (I < 0 || I >= Columns()->Count()) return esSimple;
  TVxDBColumn* C = Columns()->Items(I);
  // The checks run in priority order. An explicit ellipsis or no-button style wins, then a column
  // list source, then a lookup field, then a pick list, then reference and dataset fields.
  switch (C->DoGetButtonStyle()) {
    case cbsEllipsis: return esEllipsis;
    case cbsNone: return esSimple;
    default: break;
  }
  TField* F = C->Field();
  if (!F) return esSimple;
  if (TDataSource* LS = C->DoGetListSource()) {
    TDataSet* LD = LS->DataSet();
    // A list source gives a pick list only when its dataset is active and has both the key and
    // list fields. A list source that fails this gives a plain editor rather than falling through
    // to the later checks.
    if (LD && LD->Active() && LD->FindField(C->DoGetKeyField()) && LD->FindField(C->DoGetListField())) {
      if (E) E->SetUseLookupList(true);
      return esPickList;
    }
    return esSimple;
  }
  if (F->Lookup()) {
    TField* Key = F->DataSet() ? F->DataSet()->FindField(F->KeyFields()) : nullptr;
    // The column's read-only setting counts only when it is stored.
    bool ColumnReadOnly = C->IsReadOnlyStored() && C->DoGetReadOnly();
    if (Key && Key->CanModify() && !ColumnReadOnly && !F->ReadOnly() && DataLink()->Active() &&
        !DataLink()->ReadOnly()) {
      if (E) E->SetUseLookupList(true);
      return esPickList;
    }
    return esSimple;
  }
  // A pick list only appears when it has entries and the column is not read-only.
  if (C->DoGetPickList()->Count() > 0 && !C->DoGetReadOnly()) return esPickList;
  if (F->DataType() == ftReference || F->DataType() == ftDataSet) return esEllipsis;
  return esSimple;
}

bool TVxDBGrid::CanEditShow() {
  bool Base = inherited::CanEditShow();
  int I = SelectedIndex();
  if (DataLink()->FieldCount() == 0 || I < 0 || I >= Columns()->Count()) return Base;
  TVxDBColumn* C = Columns()->Items(I);
  TField* F = C->Field();
  if (!F) return Base;
  TVxInplaceEditorType K = C->DoGetInplaceType();
  // The editor is refused for read-only columns, inactive links, graphic fields, check boxes,
  // ieText and ieImage types, and the fixed columns.
  bool Show = Base && !C->DoGetReadOnly() && DataLink()->Active() && GraphicGlyphIndex(F) < 0 &&
              !IsCheckBoxColumn(C) && K != ieText && K != ieImage && Col() >= TCustomGrid::FixedCols();
  if (Show && OnExpression) {
    std::string Text = C->GetDisplayText();
    // With an OnExpression handler, any grouping whose expression evaluates true for the cell's
    // display text blocks the editor. Groupings with an empty expression are skipped. Each call
    // gets a fresh copy of the text, so a handler cannot change what the next grouping sees.
    for (int G = 0; G < FGroupings->Count(); ++G) {
      TVxGrouping* R = FGroupings->Items(G);
      if (R->Expression().empty()) continue;
      bool Value = false;
      std::string T = Text;
      OnExpression(this, R->Expression(), T, Value);
      if (Value) return false;
    }
  }
  return Show;
}

// --- Function pages -------------------------------------------------------------------------------------

void TVxDBGrid::RunFuncPage(TVxFuncPage* Page) {
  // While the timer is disabled, the parameters are updated and passed straight after the page
  // runs. Otherwise the timer's refresh takes care of them.
  Page->Execute(this);
  if (!FFuncTimer->Enabled()) {
    UpdatePageParams(Page);
    Page->PassParameters();
  }
}

bool TVxDBGrid::UpdatePageParams(TVxFuncPage* Page) {
  // A page without a window, or a grid without data, keeps its parameters as they are.
  if (!Page->IsOpen() || !DataLink()->Active()) return false;
  // A parameter counts as changed when its type or its value differs. For example, an integer 5
  // replacing the string "5" is a change even if the two compare as the same value.
  bool Changed = false;
  TDataSet* D = DataSet();
  for (int I = 0; I < Page->Params()->Count(); ++I) {
    TVxFuncParam* P = Page->Params()->Params(I);
    Variant V;
    switch (P->SourceMode()) {
      case vmDataField: V = D->FieldByName(P->Source())->Value(); break;
      // Constant sources are passed as their text. System values and macro expressions are
      // evaluated from that text.
      case vmConstans: V = Variant(P->Source()); break;
      case vmSysValue: V = SystemCtrl()->Evaluate(Variant(P->Source())); break;
      case vmExpression: V = CurrentSystemOrError().EvaluateMacroExpression(P->Source()); break;
    }
    if (V.Type() != P->Value().Type() || !VarSameValue(V, P->Value())) {
      P->SetValue(V);
      Changed = true;
    }
  }
  return Changed;
}

// --- Registration -------------------------------------------------------------------------------------------

namespace {

// The namespace-scope object below runs this constructor during static initialisation, which
// registers the three classes before any form is read.
struct TGridClasses {
  TGridClasses() {
    RegisterClasses({TVxDBGrid::StaticClass(), TVxDBColumn::StaticClass(), TVxDBGridColumns::StaticClass()});
  }
};

TGridClasses GridClasses;

}  // namespace

}  // namespace vx
