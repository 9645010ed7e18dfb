// The data grid's sizes: the title row's height, the data rows' heights,
// the column widths fitted to the client width or to the texts, the
// indicator column, the fixed data columns, and the base grid's layout hooks
// through which they all run.
#include <algorithm>

#include "data/DataSet.h"
#include "data/Field.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDBGridUtils.h"
#include "rtl/Finally.h"
#include "rtl/Rounding.h"

namespace vx {

namespace {

// The caption's height as the system text drawing measures it into R's width.
int MeasureText(TCanvas* C, const std::string& Text, TRect R, bool Wrap) {
  // DT_CALCRECT makes DrawText measure without drawing and grow R to fit the text, so R's height
  // after the call is the text's height in R's width.
  DrawText(C->Handle(), Text, R, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX | (Wrap ? DT_WORDBREAK : 0));
  return R.Height();
}

}  // namespace

// The sort mark's width plus 4 is taken off only for a sorted column with room for it; two grid
// line widths plus 3 are always taken off. Example: width 100, mark 10, line width 1, sorted: 100
// - 14 - 5 leaves 81.
TRect TVxDBGrid::AdjustTitleRect(const TRect& R, int ColumnIndex) {
  TRect A = R;
  int Mark = SortMarkWidth();
  if (Mark + 4 < A.Width() && ColumnIndex >= 0 && ColumnIndex < Columns()->Count() &&
      Columns()->Items(ColumnIndex)->SortType() != gtNone)
    A.Right -= Mark + 4;
  A.Right -= GridLineWidth() * 2 + 3;
  return A;
}

void TVxDBGrid::UpdateTitleHeight() {
  if (FDestroying || !Parent() || !Options().Contains(dgTitles)) return;
  TCanvas* C = Canvas();
  int H = 0;
  bool Wrap = FExOptions.Contains(eoTitleWordWrap);
  // hkAuto measures every column's title in its own width and keeps the tallest; hkLineCount
  // multiplies the height of one line of the title font; hkPixelCount takes the height as it is.
  switch (FTitleHeight->Kind()) {
    case hkAuto: {
      TRect Cell = RowCount() > 0 ? CellRect(0, 0) : TRect{};
      for (int I = 0; I < Columns()->Count(); ++I) {
        TColumn* Col = Columns()->Items(I);
        TRect R = AdjustTitleRect(TRect{0, Cell.Top, Col->Width() - 1, Cell.Bottom}, I);
        C->SetFont(Col->Title()->Font());
        std::string Caption = Col->Title()->Caption();
        if (Caption.find('|') != std::string::npos) {
          // The bar is a line break for good.
          std::replace(Caption.begin(), Caption.end(), '|', '\r');
          Col->Title()->SetCaption(Caption);
        }
        H = std::max(H, MeasureText(C, Caption, R, Wrap));
      }
      break;
    }
    case hkLineCount:
      C->SetFont(TitleFont());
      H = C->TextHeight("W") * FTitleHeight->LineCount();
      break;
    case hkPixelCount: H = FTitleHeight->PixelCount(); break;
  }
  // A height of 0 (no columns, or nothing measured) leaves the title row as it is.
  if (H == 0) return;
  // Padding follows: 3 with row lines, otherwise 2, then 2 for title buttons, one default row for
  // bands drawn under the titles and 21 for the filter bar. Example: 20 pixels, row lines and
  // title buttons give 25, so row 0 becomes 27.
  H += Options().Contains(dgRowLines) ? 3 : 2;
  if (FExOptions.Contains(eoTitleButtons)) H += 2;
  if (FExOptions.Contains(eoDrawBands) && FBands->Count() > 0 && !FExOptions.Contains(eoBandsOverTitles))
    H += DefaultRowHeight();
  if (FExOptions.Contains(eoShowFilterBar)) H += 21;
  // The row is set, and the row count recounted, only when the height changes, so repeated layouts
  // do not loop.
  if (RowCount() > 0 && RowHeights(0) != H + 2) {
    SetRowHeights(0, H + 2);
    UpdateRowCountHook();
  }
}

// Measures the current record's field texts only, in the same narrowed width as the titles, and
// gives the tallest height to every visible data row below the title rows.
void TVxDBGrid::AutofitRowHeights() {
  if (FDestroying || !Parent() || !FExOptions.Contains(eoRowHeightAutofit) || !DataLink()->Active()) return;
  TCanvas* C = Canvas();
  int H = 0;
  TRect Cell = RowCount() > 0 ? CellRect(0, 0) : TRect{};
  for (int I = 0; I < Columns()->Count(); ++I) {
    TColumn* Col = Columns()->Items(I);
    if (!Col->Showing() || !Col->Field()) continue;
    TRect R = AdjustTitleRect(TRect{0, Cell.Top, Col->Width() - 1, Cell.Bottom}, I);
    C->SetFont(Col->Font());
    H = std::max(H, MeasureText(C, Col->Field()->AsString(), R, FExOptions.Contains(eoTitleWordWrap)));
  }
  if (H == 0) return;
  H += Options().Contains(dgRowLines) ? 3 : 2;
  int First = TitleOffset();
  for (int I = 0; I < VisibleRowCount() && First + I < RowCount(); ++I)
    if (RowHeights(First + I) != H + 2) SetRowHeights(First + I, H + 2);
}

// Only the first visible row whose height differs from the default is handled: it is raised to at
// least one text line plus 2, and without eoRowHeightAutofit that height then becomes the default
// for all rows.
void TVxDBGrid::RowHeightsChanged() {
  inherited::RowHeightsChanged();
  if (!Parent()) return;
  TCanvas* C = Canvas();
  for (int R = TopRow(); R <= TopRow() + VisibleRowCount() + 1 && R < RowCount(); ++R) {
    int H = RowHeights(R);
    if (H == DefaultRowHeight()) continue;
    int Least = C->TextHeight("Wg") + 2;
    if (H < Least) {
      H = Least;
      SetRowHeights(R, H);
    }
    if (!FExOptions.Contains(eoRowHeightAutofit)) SetDefaultRowHeight(H);
    break;
  }
}

void TVxDBGrid::SetDefaultRowHeight(int Value) {
  // The same height again changes nothing (the base grid would reset every
  // row, the title row too).
  if (Value == DefaultRowHeight() && Value != 0) return;
  // Row 0's height is read before the base call, which resets every row, and is put back
  // afterwards. Example: title 30, default 18, new value 22: all rows become 22, then row 0
  // returns to 30.
  int Title = RowCount() > 0 ? RowHeights(0) : Value;
  // A value of 0 applies the current default again, which the same-value check above lets through.
  if (Value == 0) Value = DefaultRowHeight();
  inherited::SetDefaultRowHeight(Value);
  if (RowCount() > 0 && HandleAllocated() && Options().Contains(dgTitles)) {
    try {
      SetRowHeights(0, Title);
    } catch (const std::exception&) {
      // A title row that cannot take its height back keeps the new default.
    }
  }
}

// Widths are fitted with eoAutoWidth, columns to fit, and nothing else under way:
// no fitting run (the guard), no reading, no layout or update held open.
bool TVxDBGrid::CanFitWidths() {
  return FExOptions.Contains(eoAutoWidth) && ColCount() > 0 && !FDestroying && !FFitGuard &&
         !ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading) && LayoutLock() == 0 &&
         UpdateLock() == 0;
}

// The guard blocks re-entry, since setting widths triggers layout hooks that call this method
// again.
void TVxDBGrid::FitColumnsToWidth() {
  if (!CanFitWidths()) return;
  FFitGuard = true;
  TFinally Done([this] { FFitGuard = false; });
  // Total is the sum of every column's width plus one grid line each, less 1; a client width 0 to
  // 2 pixels larger is left alone.
  int Total = -1;
  for (int I = 0; I < ColCount(); ++I) Total += ColWidths(I) + GridLineWidth();
  int Client = ClientRect().Width();
  if (Client - Total >= 0 && Client - Total <= 2) return;
  if (Total <= 0) return;
  // Every grid column, the indicator included, is scaled by the same ratio. Example: widths 11,
  // 100 and 100 with lines of 1 give a total of 213; a client width of 426 gives ratio 2, so 22,
  // 200 and 200.
  double Ratio = static_cast<double>(Client) / Total;
  std::vector<int> Widths;
  for (int I = 0; I < ColCount(); ++I) Widths.push_back(static_cast<int>(Round(ColWidths(I) * Ratio)));
  ApplyColWidths(Widths);
}

// The data columns take their widths as their own, laid out once; then the
// indicator column (which the next layout sets back to WidthOfIndicator).
void TVxDBGrid::ApplyColWidths(const std::vector<int>& Widths) {
  BeginLayout();
  {
    TFinally Done([this] { EndLayout(); });
    // Widths is indexed by grid column, so data column j takes entry j plus IndicatorOffset;
    // negative widths become 0, and one layout pass covers all of them.
    for (int I = IndicatorOffset(); I < static_cast<int>(Widths.size()) && I - IndicatorOffset() < Columns()->Count();
         ++I)
      Columns()->Items(I - IndicatorOffset())->SetWidth(std::max(Widths[I], 0));
  }
  // The indicator column is set only when its width differs, inside its own update.
  if (IndicatorOffset() > 0 && !Widths.empty() && ColCount() > 0 && ColWidths(0) != Widths[0]) {
    BeginUpdate();
    TFinally Done([this] { EndUpdate(); });
    SetColWidths(0, Widths[0]);
  }
}

void TVxDBGrid::BestFitColumns() {
  if (!CanFitWidths()) return;
  FFitGuard = true;
  TFinally Done([this] { FFitGuard = false; });
  TCanvas* C = Canvas();
  int N = Columns()->Count();
  std::vector<int> Desired(N, 0);
  // Each column's desired width starts as its title text's width; with word wrap only the longest
  // piece counts.
  for (int J = 0; J < N; ++J) {
    TColumn* Col = Columns()->Items(J);
    C->SetFont(Col->Title()->Font());
    std::string Caption = Col->Title()->Caption();
    if (FExOptions.Contains(eoTitleWordWrap)) {
      // The longest piece cut at blanks, each counting its trailing blank; the first of equal length.
      std::string Longest;
      // Example: "Unit price total" splits into "Unit " (5), "price " (6) and "total" (5), so
      // "price " is measured.
      size_t Pos = 0;
      while (Pos < Caption.size()) {
        size_t Blank = Caption.find(' ', Pos);
        std::string Piece = Caption.substr(Pos, Blank == std::string::npos ? std::string::npos : Blank - Pos + 1);
        if (Piece.size() > Longest.size()) Longest = Piece;
        if (Blank == std::string::npos) break;
        Pos = Blank + 1;
      }
      Caption = Longest;
    }
    Desired[J] = C->TextWidth(Caption);
  }
  TDataSet* D = DataSet();
  // At run time with an open dataset, the current record's text widens a column; check-box columns
  // count as 2 pixels.
  if (!ComponentState().Contains(csDesigning) && D && D->Active()) {
    for (int J = 0; J < N; ++J) {
      TColumn* Col = Columns()->Items(J);
      TField* F = Col->Field();
      if (!F) continue;
      C->SetFont(Col->Font());
      int W = IsCheckBoxColumn(Col) ? 2 : C->TextWidth(F->AsString());
      Desired[J] = std::max(Desired[J], W);
    }
  }
  // The window's own frame: the classic border of two pixels and a 16-pixel bar.
  const int BorderWidth = 1, ScrollWidth = 16;
  // Available width is the control width less the frame, one grid line for each column plus one,
  // the vertical bar when shown, and the indicator.
  int Avail = Width() - 2 * BorderWidth - GridLineWidth() * (ColCount() + 1);
  if (WindowStyle() & WS_VSCROLL) Avail -= ScrollWidth;
  if (Options().Contains(dgIndicator)) Avail -= FWidthOfIndicator;
  int Sum = 0;
  for (int W : Desired) Sum += W;
  // Desired widths are scaled to fill the available width: 50 and 150 with 400 available give
  // ratio 2, so 100 and 300; all-zero widths keep ratio 1 and stay 0.
  double Ratio = Sum == 0 ? 1.0 : static_cast<double>(Avail) / Sum;
  std::vector<int> Widths;
  // Widths starts from the grid's current widths, so the indicator entry keeps its width.
  for (int I = 0; I < ColCount(); ++I) Widths.push_back(ColWidths(I));
  for (int J = 0; J < N && J + IndicatorOffset() < ColCount(); ++J)
    Widths[J + IndicatorOffset()] = static_cast<int>(Round(Desired[J] * Ratio));
  ApplyColWidths(Widths);
}

int TVxDBGrid::MinIndicatorWidth() {
  // Without check-box selection the minimum is 11; with it, the check box, 4 pixels with both line
  // options or 8 otherwise, and the indicator images' width; eoStandardPopup keeps it at 11 or
  // more.
  if (!FExOptions.Contains(eoCheckBoxSelect)) return 11;
  bool Lines = Options().Contains(dgColLines) && Options().Contains(dgRowLines);
  int W = CheckBoxWidth + (Lines ? 4 : 8) + FIndicators->Width();
  if (FExOptions.Contains(eoStandardPopup)) W = std::max(W, 11);
  return W;
}

void TVxDBGrid::SetWidthOfIndicator(int Value) {
  if (Value == FWidthOfIndicator) return;
  // Values below the minimum are raised to it; FDefaultIndicatorWidth records whether the width
  // sits at the minimum.
  FWidthOfIndicator = std::max(Value, MinIndicatorWidth());
  SetColumnAttributes();
  FDefaultIndicatorWidth = MinIndicatorWidth() == FWidthOfIndicator;
}

void TVxDBGrid::SetColumnAttributes() {
  // The base call resets column attributes, so the indicator width and the fixed columns are
  // applied again afterwards.
  inherited::SetColumnAttributes();
  if (Options().Contains(dgIndicator) && ColCount() > 0) SetColWidths(0, FWidthOfIndicator);
  SetFixedCols(FFixedCols);
}

int TVxDBGrid::FixedCols() const {
  // While the link is active the base grid's fixed count includes the indicator, so it is
  // subtracted to give data columns; otherwise the stored count is returned.
  if (DataLink()->Active()) return TCustomGrid::FixedCols() - IndicatorOffset();
  return FFixedCols;
}

void TVxDBGrid::SetFixedCols(int Value) {
  // A counts grid columns and is capped at ColCount - 1, so one column always scrolls. Example:
  // value 2, indicator 1, 4 columns: A = 3 and FFixedCols = 2; value 5 also caps at 3.
  int A = std::max(Value, 0) + IndicatorOffset();
  if (DataLink()->Active() && !ComponentState().Contains(csLoading) && IndicatorOffset() + 1 < ColCount()) {
    A = std::min(A, ColCount() - 1);
    int KeepRow = Row();
    if (A != TCustomGrid::FixedCols()) TCustomGrid::SetFixedCols(A);
    int Count = std::min(A - IndicatorOffset(), ColCount() - 1);
    // Fixed data columns lose their tab stops, and the row is restored if changing the fixed count
    // moved it.
    for (int I = 0; I < Count; ++I) SetTabStops(IndicatorOffset() + I, false);
    if (Row() != KeepRow && KeepRow < RowCount()) MoveColRow(Col(), KeepRow, true, false);
  }
  FFixedCols = A - IndicatorOffset();
}

void TVxDBGrid::LayoutChanged() {
  // The selected column is saved before the base relayout and put back afterwards, kept between
  // the first non-fixed column and the last; widths, title height, row heights and footer follow.
  int Selected = Col();
  inherited::LayoutChanged();
  if (LayoutLock() > 0 || ComponentState().Contains(csLoading) || FDestroying) return;
  if (DataLink()->Active() && FixedCols() > 0 && ColCount() > 1)
    MoveColRow(std::min(std::max(TCustomGrid::FixedCols(), Selected), ColCount() - 1), Row(), true, false);
  if (FExOptions.Contains(eoAutoWidth)) FitColumnsToWidth();
  UpdateTitleHeight();
  AutofitRowHeights();
  if (FExOptions.Contains(eoShowFooter)) RepaintFooter();
}

void TVxDBGrid::ColWidthsChanged() {
  int Selected = Col();
  inherited::ColWidthsChanged();
  // A selection that was inside the fixed columns moves to the first non-fixed column.
  if (DataLink()->Active() && FixedCols() > 0 && ColCount() > 1 && Selected < TCustomGrid::FixedCols())
    MoveColRow(std::min(TCustomGrid::FixedCols(), ColCount() - 1), Row(), true, false);
  if (FExOptions.Contains(eoAutoWidth)) FitColumnsToWidth();
  if (OnColWidthsChanged) OnColWidthsChanged(this);
}

void TVxDBGrid::SizeChanged(int OldColCount, int OldRowCount) {
  inherited::SizeChanged(OldColCount, OldRowCount);
  if (FExOptions.Contains(eoAutoWidth)) FitColumnsToWidth();
}

void TVxDBGrid::TopLeftChanged() {
  // With row select, the old row is repainted before scrolling.
  if (Options().Contains(dgRowSelect) && DefaultDrawing()) InvalidateRow(Row());
  inherited::TopLeftChanged();
  // A title press in progress is dropped when the grid scrolls, and the title row is repainted.
  if (FPressedCol >= 0) {
    FPressedInside = false;
    FPressedCol = -1;
    if (RowCount() > 0) InvalidateRow(0);
  }
  if (FExOptions.Contains(eoAutoWidth)) FitColumnsToWidth();
  if (FExOptions.Contains(eoShowFooter)) RepaintFooter();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TVxDBGrid::WMNCCalcSize(TMessage& Message) {
  if (FExOptions.Contains(eoAutoWidth)) {
    // With auto width, WS_HSCROLL is cleared from the parameters' Style before the base
    // calculation, so it sees no horizontal bar.
    if (auto* P = reinterpret_cast<TNCCalcSizeParams*>(Message.LParam)) P->Style &= ~WS_HSCROLL;
  }
  inherited::WMNCCalcSize(Message);
}

void TVxDBGrid::WMNCPaint(TMessage& Message) { inherited::WMNCPaint(Message); }

void TVxDBGrid::WMSize(TMessage& Message) {
  inherited::WMSize(Message);
  if (!ComponentState().Contains(csLoading)) {
    RepaintFooter();
    Invalidate();
  }
}

void TVxDBGrid::LinkActive(bool Value) {
  // A grid laid out before keeps its row height (one never laid out takes its font's).
  bool Keep = HandleAllocated();
  int Height = DefaultRowHeight();
  inherited::LinkActive(Value);
  if (Keep) SetDefaultRowHeight(Height);
}

// The row count is updated first, then the active row and the scroll bars, which depend on it.
void TVxDBGrid::UpdateRowCountHook() {
  UpdateRowCount();
  UpdateActive();
  UpdateScrollBars();
}

}  // namespace vx
