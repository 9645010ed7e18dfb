// How the data grid paints: the background, the title row with bands, sort
// marks, title buttons and the filter strip, the indicator column, fixed and
// data cells with their row colours, painters, glyphs, check boxes and
// lookup buttons, grouping rows, the rows of a grouping dataset, and the
// footer strip.
#include <algorithm>
#include <cmath>

#include "core/MessageTable.h"
#include "data/BlobField.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDBGridUtils.h"
#include "rtl/Finally.h"
#include "rtl/MemoryStream.h"
#include "rtl/Rounding.h"
#include "ui/DrawUtils.h"

namespace vx {

// DrawGroupDataSetRow reads a result of 1 as a group head row and 2 as a group foot row. Any other
// value is a normal row.
int GroupDataSetRowKind(TDataSet* DataSet);

namespace {

// Draws the raised (or sunken) inner edge of a fixed cell: flat in one call, else two halves.
void FixedEdge(TCanvas* C, const TRect& Rect, bool Flat, bool Pressed, unsigned FirstSides, unsigned SecondSides) {
  unsigned Edge = Pressed ? BDR_SUNKENINNER : BDR_RAISEDINNER;
  TRect R = Rect;
  if (Flat) {
    DrawEdge(C, R, Edge, BF_FLAT);
    return;
  }
  // Each call is given a fresh copy of Rect, so both halves use the same bounds even if DrawEdge
  // changed R.
  DrawEdge(C, R, Edge, FirstSides);
  R = Rect;
  DrawEdge(C, R, Edge, SecondSides);
}

bool IsBlobType(TFieldType T) {
  // Only these types go to DrawGraphicField under eoDrawGraphicField. Memo types are not among
  // them.
  return T == ftBlob || T == ftGraphic || T == ftParadoxOle || T == ftDBaseOle || T == ftTypedBinary;
}

}  // namespace

// --- The client area, background and footer ------------------------------------------------------

int TVxDBGrid::FooterSpace() const {
  if (!FExOptions.Contains(eoShowFooter)) return 0;
  // An explicit FFooterHeight wins, otherwise the default row height plus 4. Example: a row height
  // of 18 reserves 22 pixels.
  return FFooterHeight > 0 ? FFooterHeight : DefaultRowHeight() + 4;
}

TRect TVxDBGrid::GetClientRect() const {
  TRect R = inherited::GetClientRect();
  // The footer space is taken off the bottom, but Bottom is never moved above Top. Example: client
  // 0 to 300 with footer 22 gives Bottom 278.
  R.Bottom = std::max(R.Top, R.Bottom - FooterSpace());
  return R;
}

TRect TVxDBGrid::GetFooterRect() {
  TRect C = ClientRect();
  // The footer starts at the shrunk client bottom and is one pixel shorter than FooterSpace.
  // Example: row height 18 gives 278 to 299, so the line PaintFooter draws at its Bottom stays
  // inside the reserved 22 pixels.
  int H = FFooterHeight > 0 ? FFooterHeight - 1 : DefaultRowHeight() + 3;
  return TRect{0, C.Bottom, C.Right, C.Bottom + H};
}

// The footer lies in the client area the grid paints (below the rows' part):
// painting it again is painting the grid again.
void TVxDBGrid::RepaintFooter() {
  if (HandleAllocated() && FExOptions.Contains(eoShowFooter)) Invalidate();
}

void TVxDBGrid::Paint() {
  // The background is skipped while loading. It is drawn first so the base grid's cells paint over
  // it, then the inactive message and the footer go on top.
  if (!ComponentState().Contains(csLoading)) DrawBackground();
  inherited::Paint();
  TCanvas* C = Canvas();
  if (!DataLink()->Active()) {
    C->SetFont(Font());
    C->Brush()->SetStyle(bsClear);
    TRect R = ClientRect();
    DrawText(C->Handle(), GetMessageText(576), R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    C->Brush()->SetStyle(bsSolid);
  }
  if (FExOptions.Contains(eoShowFooter)) PaintFooter(C);
}

void TVxDBGrid::DrawBackground() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  // A background bitmap is tiled from the client's top-left corner in steps of its own size.
  // Otherwise the wallpaper fills the area. OnDrawBackground runs in every case.
  if (!FGridStyle->Background()->Empty()) {
    TBitmap* B = FGridStyle->Background();
    for (int Y = R.Top; Y < R.Bottom; Y += B->Height())
      for (int X = R.Left; X < R.Right; X += B->Width()) C->Draw(X, Y, B);
  } else if (FGridStyle->Wallpaper()->Active()) {
    FGridStyle->Wallpaper()->Fill(C, R);
  }
  if (OnDrawBackground) OnDrawBackground(this);
}

// The footer below the rows: the strip in FooterColor with its lines, then
// a cell per shown column (FooterValue, through the FooterText template).
void TVxDBGrid::PaintFooter(TCanvas* C) {
  TRect F = GetFooterRect();
  // Last is the rightmost column from LeftCol that has width and a visible title cell. It stays
  // LeftCol when none does.
  int Last = LeftCol();
  for (int I = LeftCol(); I < ColCount(); ++I)
    if (ColWidths(I) > 0 && !IsRectEmpty(CellRect(I, 0))) Last = I;
  TRect Ext = F;
  Ext.Top -= 10;
  Ext.Bottom += 1;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  // The full footer width is first cleared in the grid colour, so the area right of the last
  // column shows no strip.
  C->FillRect(TRect{Ext.Left, F.Top, Ext.Right, Ext.Bottom});
  TRect Strip = F;
  TRect LastCell = CellRect(Last, 0);
  // The coloured strip stops one pixel past the last visible column's right edge, or at the
  // footer's right edge.
  Strip.Right = std::min(F.Right, LastCell.Right + 1);
  C->Brush()->SetColor(FFooterColor);
  C->FillRect(Strip);
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(clBlack);
  // The strip gets black lines just above its top and down its right side, white lines along its
  // inner left and top, and a black line along its bottom.
  C->MoveTo(Strip.Left, Strip.Top - 1);
  C->LineTo(Strip.Right, Strip.Top - 1);
  C->LineTo(Strip.Right, Strip.Bottom);
  C->Pen()->SetColor(clWhite);
  C->MoveTo(Strip.Left, Strip.Bottom - 1);
  C->LineTo(Strip.Left, Strip.Top);
  C->LineTo(Strip.Right, Strip.Top);
  C->Pen()->SetColor(clBlack);
  C->MoveTo(Strip.Left, Strip.Bottom);
  C->LineTo(Strip.Right + 1, Strip.Bottom);
  if (!DataLink()->Active()) return;
  int Fixed = TCustomGrid::FixedCols();
  // Fixed data columns are drawn first, from IndicatorOffset. Scrolling columns start at
  // max(LeftCol, Fixed) so that no fixed column is drawn twice.
  for (int I = IndicatorOffset(); I < Fixed; ++I) DrawFooterCell(C, I, F);
  for (int I = std::max(LeftCol(), Fixed); I <= Last; ++I) DrawFooterCell(C, I, F);
}

void TVxDBGrid::DrawFooterCell(TCanvas* C, int ACol, const TRect& Footer) {
  int I = RawToDataColumn(ACol);
  if (I < 0 || I >= Columns()->Count() || ColWidths(ACol) <= 0) return;
  TRect Cell = CellRect(ACol, 0);
  if (IsRectEmpty(Cell)) return;
  TVxDBColumn* Col = Columns()->Items(I);
  const Variant& V = Col->FooterValue();
  // A null or empty footer value gives empty text.
  std::string Text = VarIsNull(V) || VarIsEmpty(V) ? std::string() : V.AsString();
  if (!Col->FooterText().empty()) {
    std::string T = Col->FooterText(), Out;
    // Each '%' in FooterText is replaced by the value text. Example: "Sum: %" with 42 gives "Sum:
    // 42", and with a null value gives "Sum: ".
    for (char Ch : T) Out += Ch == '%' ? Text : std::string(1, Ch);
    Text = Out;
  }
  TAlignment A = Col->DoGetAlignment();
  TRect R{Cell.Left, Footer.Top + 2, Cell.Left + ColWidths(ACol), Footer.Bottom - 2};
  bool Default = true;
  if (OnDrawFooterCell) OnDrawFooterCell(this, C, R, Col->Field(), Text, Default);
  // The handler can change Text or clear Default to draw the cell itself. Empty text leaves only
  // the strip colour.
  if (!Default || Text.empty()) return;
  if (FGridStyle->Footer()->Active()) {
    FGridStyle->Footer()->Fill(C, R);
  } else {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FFooterColor);
    C->FillRect(R);
  }
  // A sunken box from one pixel below the footer's top to one above its bottom.
  int L = R.Left - 1, T = Footer.Top + 1, Rt = R.Right - 1, B = Footer.Bottom - 1;
  C->Pen()->SetColor(clBtnShadow);
  C->MoveTo(L, B);
  C->LineTo(L, T);
  C->LineTo(Rt, T);
  C->Pen()->SetColor(clBtnHighlight);
  C->MoveTo(Rt, T + 1);
  C->LineTo(Rt, B);
  C->LineTo(L, B);
  C->Font()->Assign(Col->Font());
  // The text is inset 1 pixel from the left, 3 from the footer top and 4 from its bottom, and is 4
  // pixels narrower than the column.
  DrawColumnText(C, TRect{R.Left + 1, Footer.Top + 3, R.Left + 1 + ColWidths(ACol) - 4, Footer.Bottom - 4}, 0, 0, Text,
                 A, teNone, false, false);
}

// --- Cells -----------------------------------------------------------------------------------------------

bool TVxDBGrid::HighlightCell(int DataCol, int DataRow, const std::string& Value, TGridDrawState AState) {
  // IsRowMarked checks the link's active record, which DrawCell sets to the row being painted. A
  // marked row is therefore highlighted in every cell.
  if (IsRowMarked()) return true;
  return inherited::HighlightCell(DataCol, DataRow, Value, AState);
}

void TVxDBGrid::GetCellParams(int ACol, TField* Field, bool Highlight, TColor& Background, TFont* AFont) {
  bool FixedColumn = ACol < FixedCols();
  // Stripes go on unhighlighted data cells, and on fixed ones with eoFixedLikeColumn, when the
  // style is not gsNormal. They follow the visible row index, not the record number. Row 0 gets
  // OddColor, row 1 EvenColor, and so on. OnGetCellParams runs last and may change everything.
  if (!Highlight && (!FixedColumn || FExOptions.Contains(eoFixedLikeColumn)) && FGridStyle->Style() != TVxGridStyle::gsNormal)
    Background = DataLink()->ActiveRecord() % 2 == 0 ? FGridStyle->OddColor() : FGridStyle->EvenColor();
  if (OnGetCellParams) OnGetCellParams(this, Field, AFont, Background, Highlight);
}

int TVxDBGrid::GraphicGlyphIndex(TField* Field) {
  if (!FExOptions.Contains(eoShowGlyphs) || !Field) return -1;
  // An editable field with both OnGetText and OnSetText handlers shows its text instead of a
  // glyph.
  if (!ReadOnly() && Field->CanModify() && Field->OnGetText && Field->OnSetText) return -1;
  // The results are glyph 0 for binary data, 1 for memos, 2 for graphics and 3 for OLE data. Any
  // other type gives -1, meaning text is drawn.
  switch (Field->DataType()) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftTypedBinary: return 0;
    case ftMemo:
    case ftFmtMemo: return 1;
    case ftGraphic: return 2;
    case ftParadoxOle:
    case ftDBaseOle: return 3;
    default: return -1;
  }
}

int TVxDBGrid::SortMarkWidth() {
  TBitmap* A = GetGridGlyph(4);
  TBitmap* D = GetGridGlyph(5);
  // The result is the wider of the two sort glyphs, and 0 when neither exists.
  return std::max(A ? A->Width() : 0, D ? D->Width() : 0);
}

TRect TVxDBGrid::BandRect(int ColumnIndex) {
  TVxDBGridColumns* Cols = Columns();
  if (ColumnIndex < 0 || ColumnIndex >= Cols->Count()) return {};
  int Band = Cols->Items(ColumnIndex)->BandIndex();
  int First = ColumnIndex, Last = ColumnIndex;
  // Only columns next to each other with the same band index are joined. A negative band index
  // leaves the single column.
  if (Band >= 0) {
    while (First > 0 && Cols->Items(First - 1)->BandIndex() == Band) --First;
    while (Last + 1 < Cols->Count() && Cols->Items(Last + 1)->BandIndex() == Band) ++Last;
  }
  TColumn* Master;
  TRect R = CalcTitleRect(Cols->Items(First), 0, Master);
  if (IsRectEmpty(R)) R = CellRect(DataToRawColumn(First), 0);
  int Line = Options().Contains(dgColLines) ? 1 : 0;
  // Each further column adds its width plus one grid line when dgColLines is set. Example: two
  // more columns of 60 and 80 add 61 and 81.
  for (int I = First + 1; I <= Last; ++I) R.Right += ColWidths(DataToRawColumn(I)) + Line;
  return R;
}

TRect TVxDBGrid::GroupRowRect(const TRect& Cell) {
  int Left = Options().Contains(dgIndicator) ? FWidthOfIndicator + 1 : 1;
  int Right = 0;
  if (Columns()->Count() > 0) {
    TColumn* Master;
    // The row runs from just past the indicator to the right edge of the last column's title rect.
    // If that gives 0, it runs to the client area's right edge.
    Right = CalcTitleRect(Columns()->Items(Columns()->Count() - 1), 0, Master).Right;
  }
  if (Right == 0) Right = ClientRect().Right;
  return TRect{Left, Cell.Top, Right, Cell.Bottom};
}

void TVxDBGrid::DrawFixedFrame(int ACol, int, TColumn* Column, TRect& R) {
  TCanvas* C = Canvas();
  bool Pressed = false;
  C->Brush()->SetStyle(bsSolid);
  // Indicator cells and cells with no column use FixedColor. Title cells use the title colour and
  // look sunken when eoSelectedTitle is on and their column is selected.
  if (ACol < IndicatorOffset() || !Column) {
    C->Brush()->SetColor(FixedColor());
  } else {
    C->Brush()->SetColor(Column->Title()->Color());
    Pressed = FExOptions.Contains(eoSelectedTitle) && Column->Index() == SelectedIndex();
  }
  FixedEdge(C, R, FFlat, Pressed, BF_LEFT | BF_BOTTOM, BF_TOP | BF_RIGHT);
  // R is an in-out parameter. With column lines and no flat style it shrinks by one pixel, so the
  // fill keeps the edge and callers see the inner area.
  if (Options().Contains(dgColLines) && !FFlat) InflateRect(R, -1, -1);
  if (FGridStyle->Title()->Active()) FGridStyle->Title()->Fill(C, R);
  else C->FillRect(R);
}

void TVxDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas* C = Canvas();
  bool Clipped = ARect.Right > ClientRect().Right;
  // Cells reaching past the client area's right edge are clipped to it. The TFinally removes the
  // clip on every exit.
  if (Clipped) C->IntersectClipRect(TRect{ARect.Left, ARect.Top, ClientRect().Right, ARect.Bottom});
  TFinally Unclip([C, Clipped] {
    if (Clipped) C->SelectClipRgn(nullptr);
  });
  int DataCol = RawToDataColumn(ACol), DataRow = ARow - TitleOffset();
  TVxDBColumn* Column = DataCol >= 0 && DataCol < Columns()->Count() ? Columns()->Items(DataCol) : nullptr;
  bool Active = DataLink()->Active();
  bool DataCell = Active && DataRow >= 0 && DataRow < DataLink()->RecordCount();
  // The cell's record is the link's active record while it paints.
  int OldActive = Active ? DataLink()->ActiveRecord() : 0;
  // Example: TitleOffset 1 and ARow 3 give DataRow 2, which becomes the link's active record until
  // the TFinally restores OldActive.
  if (DataCell) DataLink()->SetActiveRecord(DataRow);
  TFinally Restore([this, DataCell, OldActive] {
    if (DataCell) DataLink()->SetActiveRecord(OldActive);
  });
  C->SetFont(Column ? Column->Font() : Font());
  bool Fixed = AState.Contains(gdFixed);
  TRect R = ARect;
  if (Fixed) DrawFixedFrame(ACol, ARow, Column, R);
  bool Handled = false;
  if (DefaultDrawing()) {
    // The top-left cell gets, with eoStandardPopup, a centred downward triangle 7 pixels wide that
    // marks the record menu MouseDown opens there. Example: an 11 by 18 cell gives OX 2 and OY 5.
    if (ACol < IndicatorOffset() && ARow < TitleOffset()) {
      C->Brush()->SetColor(clBlack);
      if (FExOptions.Contains(eoStandardPopup)) {
        int OX = (ARect.Width() - 7) / 2, OY = (ARect.Height() - 7) / 2;
        C->Pen()->SetColor(clBlack);
        C->Polygon({{ARect.Left + OX, ARect.Top + OY},
                    {ARect.Left + OX + 7, ARect.Top + OY},
                    {ARect.Left + OX + 3, ARect.Bottom - OY}});
      }
    } else if (Column) {
      if (FGridStyle->Title()->Active() && Fixed) FGridStyle->Title()->Fill(C, R);
      if (ARow < TitleOffset()) DrawTitleCell(ACol, ARow, Column, ARect, AState);
      else if (Fixed) DrawDefaultCell(ACol, ARow, FExOptions.Contains(eoFixedLikeColumn) ? AState - TGridDrawState{gdFixed} : AState, ARect);
    }
    if (OnDrawColumnTitle) OnDrawColumnTitle(this, ARect, ACol, Column, AState);
    // The column's painter, for the kinds it draws itself.
    if (Column && Column->Field() && DataCell) {
      TColor Back;
      // Cells with ACol up to FixedCols give the painter FixedColor. Other cells get the highlight
      // or column colour, as adjusted by GetCellParams.
      if (FixedCols() > 0 && ACol <= FixedCols()) Back = FixedColor();
      else {
        bool H = HighlightCell(DataCol, DataRow, std::string(), AState);
        Back = H ? clHighlight : Column->Color();
        GetCellParams(DataCol, Column->Field(), H, Back, C->Font());
      }
      try {
        Column->DrawCellValue(C, ARect, Handled, AState, Back, Column->GetCellValue());
      } catch (const std::exception&) {
        // A value the painter cannot take (not a number) leaves the cell to the normal painting.
        Handled = false;
      }
    }
  }
  // Unless the painter handled the cell, fixed cells only raise OnDrawColumnCell, having been
  // drawn above. Other cells go through DrawDefaultCell.
  if (!Handled && Column && ARow >= TitleOffset()) {
    if (Fixed) {
      if (OnDrawColumnCell && DataCell) OnDrawColumnCell(this, ARect, ACol, Column, AState);
    } else {
      DrawDefaultCell(ACol, ARow, AState, ARect);
    }
  }
  if (Column && Column->Field() && DataCell && OnDrawDataCell) OnDrawDataCell(this, ARect, Column->Field(), AState);
  // The indicator is given OldActive, so its arrow marks the dataset's real current record and not
  // the row made active for painting.
  if (ACol == 0 && Options().Contains(dgIndicator) && DataCell) DrawIndicatorCell(ARect, DataRow, OldActive);
  // The title button and then the filter strip are painted last, so they lie on top of the title
  // cell's other drawing.
  if (FExOptions.Contains(eoTitleButtons) && !ComponentState().Contains(csLoading) && Fixed && ARow == 0 &&
      Options().Contains(dgTitles))
    DrawTitleButton(ACol, ARow, Column, ARect);
  if (FExOptions.Contains(eoShowFilterBar) && ARow == 0 && Column) DrawFilterStrip(Column, ARect);
}

// The indicator is laid out from the right: the state image at the right edge, the check box left
// of it, the row number left of that, and the glyph from the left.
void TVxDBGrid::DrawIndicatorCell(const TRect& Cell, int DataRow, int CurrentRow) {
  TCanvas* C = Canvas();
  bool Lines = Options().Contains(dgColLines) && Options().Contains(dgRowLines);
  int Margin = Lines ? 1 : 2;
  TRect R = Cell;
  if (Lines) InflateRect(R, -1, -1);
  bool Marked = IsRowMarked();
  TBitmap* Glyph = GetGlyph();
  // The bitmap GetGlyph returns is deleted when this method exits.
  std::unique_ptr<TBitmap> OwnedGlyph(Glyph);
  int ImageW = FIndicators->Width(), ImageH = FIndicators->Height();
  if (FExOptions.Contains(eoCheckBoxSelect)) {
    TRect B = R;
    // Example: R.Right 50, Margin 1 and ImageW 12 put the check box's right edge at 36.
    // DrawCheckBox with alignment 1 right-aligns it there.
    B.Right = R.Right - 2 * Margin - ImageW;
    DrawCheckBox(B, Marked ? 1 : 0, 1);
  }
  if (FExOptions.Contains(eoRowNumber)) {
    TRect T = R;
    T.Right = R.Right - 3 * Margin - ImageW - (FExOptions.Contains(eoCheckBoxSelect) ? CheckBoxWidth : 0);
    C->SetFont(Font());
    C->Brush()->SetStyle(bsClear);
    // The number is the row's position on screen, starting at 1 for the top data row, not the
    // record number.
    DrawText(C->Handle(), std::to_string(DataRow + 1), T, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    C->Brush()->SetStyle(bsSolid);
  }
  bool Current = DataRow == CurrentRow;
  if (Current || Marked) {
    int Image = 0;
    TDataSet* D = DataSet();
    // In browse state the current row shows image 0, a marked other row 3, and a marked current
    // row 4. Edit shows 1 and insert 2 on every current or marked row.
    switch (D ? D->State() : dsInactive) {
      case dsBrowse: Image = Marked ? (Current ? 4 : 3) : 0; break;
      case dsEdit: Image = 1; break;
      case dsInsert: Image = 2; break;
      default: Image = 0; break;
    }
    FIndicators->SetBkColor(FixedColor());
    // The image is drawn at the cell's right edge minus the margin and centred vertically.
    FIndicators->Draw(C, Cell.Right - ImageW - Margin, (Cell.Top + Cell.Bottom - ImageH) / 2, Image, true);
  }
  if (Glyph) {
    // A glyph narrower than the cell keeps its own width. Otherwise it is stretched up to the
    // check box, or up to the state image. Example: R.Left 0, glyph 16, R.Right 40 gives Right =
    // Margin + 16.
    int Right = R.Left + Glyph->Width() < R.Right ? R.Left + Margin + Glyph->Width()
                : FExOptions.Contains(eoCheckBoxSelect) ? R.Right - CheckBoxWidth - Margin
                                                        : R.Right - ImageW - Margin;
    C->StretchDraw(TRect{R.Left + Margin, R.Top + Margin, Right, R.Bottom - Margin}, Glyph);
  }
}

void TVxDBGrid::DrawTitleButton(int ACol, int, TColumn* Column, const TRect& ARect) {
  TCanvas* C = Canvas();
  TColor OldPen = C->Pen()->Color();
  C->Pen()->SetColor(clWindowFrame);
  TRect R = ARect;
  // The button lies below the band strip, as the title's caption does.
  if (FExOptions.Contains(eoDrawBands)) R.Top += DefaultRowHeight() + 1;
  // When the grid draws no column or row lines, the button draws its own right or bottom line and
  // shrinks R by one pixel.
  if (!Options().Contains(dgColLines)) {
    C->MoveTo(R.Right - 1, R.Top);
    C->LineTo(R.Right - 1, R.Bottom);
    --R.Right;
  }
  if (!Options().Contains(dgRowLines)) {
    C->MoveTo(R.Left, R.Bottom - 1);
    C->LineTo(R.Right, R.Bottom - 1);
    --R.Bottom;
  }
  bool HasColumn = DataLink()->Active() && Column;
  C->SetFont(HasColumn ? Column->Title()->Font() : TitleFont());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(HasColumn ? Column->Title()->Color() : FixedColor());
  // The button is sunken only while the pointer stays over the pressed column, and the caption
  // then moves down and right by one pixel.
  bool Pressed = Column && FPressedCol == ACol && FPressedInside;
  FixedEdge(C, R, FFlat, Pressed, BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP);
  InflateRect(R, -1, -1);
  if (Pressed) OffsetRect(R, 1, 1);
  // The background is filled only while the link is inactive. Otherwise the caption is drawn over
  // what the title cell already painted.
  if (!DataLink()->Active()) C->FillRect(R);
  C->Brush()->SetStyle(bsClear);
  DrawColumnText(C, R, 2, 2, Column ? Column->Title()->Caption() : std::string(),
                 Column ? Column->Title()->Alignment() : taLeftJustify, teNone,
                 FExOptions.Contains(eoTitleWordWrap), false);
  C->Brush()->SetStyle(bsSolid);
  C->Pen()->SetColor(OldPen);
}

void TVxDBGrid::DrawFilterStrip(TColumn* Column, const TRect& ARect) {
  TCanvas* C = Canvas();
  // This is the same bottom 21 pixels in which MouseDown opens the filter editor. Only TVxDBColumn
  // cells show a FilterValue.
  TRect R{ARect.Left, ARect.Bottom - 21, ARect.Right, ARect.Bottom};
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FGridStyle->FilterColor());
  C->FillRect(R);
  if (auto* V = dynamic_cast<TVxDBColumn*>(Column)) {
    C->SetFont(Column->Title()->Font());
    C->TextRect(R, R.Left + 1, R.Top + 1, V->FilterValue());
  }
  C->Pen()->SetColor(MakeColor(0x808080));
  C->MoveTo(R.Left, R.Top);
  C->LineTo(R.Right, R.Top);
}

void TVxDBGrid::DrawTitleCell(int, int, TColumn* Column, TRect R, TGridDrawState) {
  TCanvas* C = Canvas();
  auto* V = dynamic_cast<TVxDBColumn*>(Column);
  bool Wrap = FExOptions.Contains(eoTitleWordWrap);
  // With eoDrawBands, a band strip one default row high is drawn across the column's whole band,
  // and the caption area starts below it.
  if (FExOptions.Contains(eoDrawBands) && V) {
    if (V->BandIndex() >= 0 && V->BandIndex() < FBands->Count()) {
      TRect B = BandRect(V->Index());
      B.Bottom = B.Top + DefaultRowHeight();
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(Column->Title()->Color());
      if (FGridStyle->Bands()->Active()) FGridStyle->Bands()->Fill(C, B);
      else C->FillRect(B);
      C->SetFont(FBandsFont.get());
      TRect T = B;
      InflateRect(T, -1, -1);
      DrawColumnText(C, T, 2, 2, FBands->Strings(V->BandIndex()), taCenter, teNone, Wrap, false);
      TRect E = B;
      E.Bottom += 1;
      FixedEdge(C, E, false, false, FFlat ? BF_BOTTOM : BF_RIGHT | BF_BOTTOM, FFlat ? 0 : BF_LEFT | BF_TOP);
    }
    R.Top += DefaultRowHeight() + 1;
  }
  int Mark = SortMarkWidth();
  bool Sorted = V && V->SortType() != gtNone;
  bool Narrowed = Sorted && Mark < R.Width();
  if (Narrowed) R.Right -= Mark;
  std::string Caption = Column->Title()->Caption();
  // No default drawing or an empty caption also skips the sort mark.
  if (!DefaultDrawing() || Caption.empty()) return;
  C->Brush()->SetStyle(bsClear);
  C->SetFont(Column->Title()->Font());
  // With title buttons on, the caption is drawn by DrawTitleButton instead.
  if (!FExOptions.Contains(eoTitleButtons))
    DrawColumnText(C, R, 2, 2, Caption, Column->Title()->Alignment(), teNone, Wrap, false);
  if (Sorted) {
    if (Narrowed) R.Right += Mark;
    // The mark is centred in the title height above the filter strip. Example: R height 40, Mark
    // 10 and a filter bar give H 4, so the box spans Top + 4 to Top + 14.
    int H = (R.Height() - Mark - (FExOptions.Contains(eoShowFilterBar) ? 21 : 0)) / 2;
    TRect Box{R.Right - Mark - 4, R.Top + H, R.Right - 4, R.Top + H + Mark};
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Column->Title()->Color());
    C->FillRect(Box);
    TBitmap* G = GetGridGlyph(V->SortType() == gtDescending ? 4 : 5);
    if (G)
      PaintBitmapTransparent(C, Box.Left + (Mark - G->Width()) / 2, Box.Top + (Mark - G->Height()) / 2, G,
                             MakeColor(0xC0C0C0));
    // A sort caption is drawn in a tiny font from the box top down to the title bottom, centred
    // under the mark. The column font is set again afterwards.
    if (!V->SortCaption().empty()) {
      TFont Small;
      Small.SetName("Small Fonts");
      Small.SetSize(5);
      C->SetFont(&Small);
      C->Brush()->SetStyle(bsClear);
      TRect T{R.Right - Mark - 4, R.Top + H, R.Right - 4, R.Bottom};
      DrawText(C->Handle(), V->SortCaption(), T, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    C->SetFont(Column->Font());
  }
  C->Brush()->SetStyle(bsSolid);
}

void TVxDBGrid::DrawDefaultCell(int ACol, int ARow, TGridDrawState State, const TRect& Rect) {
  TCanvas* C = Canvas();
  // While loading, a cell only gets the grid colour.
  if (ComponentState().Contains(csLoading)) {
    C->Brush()->SetColor(Color());
    C->FillRect(Rect);
    return;
  }
  int DataCol = RawToDataColumn(ACol), DataRow = ARow - TitleOffset();
  TColumn* Column = DataCol >= 0 && DataCol < Columns()->Count() ? Columns()->Items(DataCol) : nullptr;
  if (!Column) return;
  bool Fixed = State.Contains(gdFixed);
  C->SetFont(Fixed ? Column->Title()->Font() : Column->Font());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Fixed ? Column->Title()->Color() : Column->Color());
  // Rows past the last record and an inactive link get just the plain column or title colour.
  if (!DataLink()->Active() || DataRow < 0 || DataRow >= DataLink()->RecordCount()) {
    C->FillRect(Rect);
    return;
  }
  auto* V = dynamic_cast<TVxDBColumn*>(Column);
  std::string Text;
  try {
    // A display text that throws gives an empty cell text instead of stopping the paint.
    Text = V ? V->GetDisplayText() : Column->Field() ? Column->Field()->DisplayText() : std::string();
  } catch (const std::exception&) {
    Text.clear();
  }
  if (!Fixed && HighlightCell(DataCol, DataRow, Text, State)) {
    C->Brush()->SetColor(clHighlight);
    C->Font()->SetColor(clHighlightText);
  }
  if (DefaultDrawing()) {
    // Fixed cells are not filled here, because DrawFixedFrame already filled them.
    if (!Fixed) C->FillRect(Rect);
    DrawColumnText(C, Rect, 2, 2, Text, V ? V->DoGetAlignment() : Column->Alignment(), GetColumnEllipsis(Column),
                   false, false);
  }
  // DrawColumnCell is reached for every data row even without default drawing, so its handler
  // always runs.
  DrawColumnCell(Rect, DataCol, Column, State);
}

void TVxDBGrid::DrawCellText(const TRect& Rect, TVxDBColumn* Column) {
  TRect R = Rect;
  TField* F = Column->Field();
  bool Button = (F && F->Lookup()) || Column->DoGetListSource() || Column->DoGetPickList()->Count() > 0 ||
                Column->DoGetButtonStyle() == cbsEllipsis;
  // With eoShowLookup, a column with a lookup, list source, pick list or ellipsis button loses a
  // square as wide as the cell is high on the right. Example: a cell 20 high gives 20 pixels less
  // text.
  if (FExOptions.Contains(eoShowLookup) && Button) R.Right -= R.Height();
  WriteCellText(Canvas(), R, 2, 2, Column->GetDisplayText(), Column->DoGetAlignment(), false, false);
}

void TVxDBGrid::DrawComboButton(const TRect& Rect) {
  DrawFrameControl(Canvas(), Rect, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
}

bool TVxDBGrid::DrawGroupingRow(TVxDBColumn* Column, const TRect& Rect, bool Fixed) {
  // The first grouping whose expression OnExpression sets true paints the whole row across all
  // columns and returns true. Without OnExpression or groupings, nothing is drawn.
  if (!OnExpression || FGroupings->Count() == 0) return false;
  for (int I = 0; I < FGroupings->Count(); ++I) {
    TVxGrouping* G = FGroupings->Items(I);
    if (G->Expression().empty()) continue;
    bool Value = false;
    std::string Text = Column ? Column->GetDisplayText() : std::string();
    OnExpression(this, G->Expression(), Text, Value);
    if (!Value) continue;
    TCanvas* C = Canvas();
    TRect R = GroupRowRect(Rect);
    bool Default = true;
    if (OnDrawGroupingCell) OnDrawGroupingCell(this, C, R, G, Text, Default);
    if (Default) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(G->Color());
      if (FGridStyle->Grouping()->Active()) FGridStyle->Grouping()->Fill(C, R);
      else C->FillRect(R);
      C->SetFont(G->Font());
      // The text offset is -1 for fixed cells and -2 for data cells.
      DrawColumnText(C, R, Fixed ? -1 : -2, 2, Text, Column ? Column->DoGetAlignment() : taLeftJustify, teNone,
                     FExOptions.Contains(eoTitleWordWrap), false);
    }
    return true;
  }
  return false;
}

bool TVxDBGrid::DrawGroupDataSetRow(TColumn* Column, const TRect& Rect) {
  int Kind = GroupDataSetRowKind(DataSet());
  bool Head = Kind == 1, Foot = Kind == 2;
  if (!Head && !Foot) return false;
  TCanvas* C = Canvas();
  auto* V = dynamic_cast<TVxDBColumn*>(Column);
  std::string Text = V ? V->GetDisplayText() : Column->Field() ? Column->Field()->DisplayText() : std::string();
  TAlignment A = V ? V->DoGetAlignment() : Column->Alignment();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->SetFont(Font());
  TRect Row = GroupRowRect(Rect);
  auto FillRow = [&] {
    if (FGridStyle->Grouping()->Active()) FGridStyle->Grouping()->Fill(C, Row);
    else C->FillRect(Row);
  };
  if (Head) {
    // A head row is filled once per row, while the first visible scrolling column paints. Each
    // column then writes its own text into its cell. A foot row is filled by every column, and the
    // text is placed across the whole row.
    if (DataToRawColumn(Column->Index()) == std::max(LeftCol(), TCustomGrid::FixedCols())) FillRow();
    C->Brush()->SetColor(clBtnFace);
    WriteCellText(C, Rect, 2, 2, Text, A, false, false);
  } else {
    FillRow();
    C->Brush()->SetStyle(bsClear);
    DrawColumnText(C, Row, -2, 2, Text, A, teNone, FExOptions.Contains(eoTitleWordWrap), false);
  }
  return true;
}

void TVxDBGrid::DrawColumnCell(const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State) {
  if (!Column || !Column->Showing()) return;
  TCanvas* C = Canvas();
  TField* F = Column->Field();
  std::string Text = F ? F->AsString() : std::string();
  bool Focused = State.Contains(gdSelected) && (Options().Contains(dgAlwaysShowSelection) || IsActiveControl());
  C->SetFont(Column->Font());
  bool Fixed = State.Contains(gdFixed);
  bool Marked = IsRowMarked();
  TColor Colour;
  // The colour is FixedColor for fixed cells, the highlight for focused or highlighted cells, and
  // otherwise the brush colour left by the caller. GetCellParams may then change it.
  if (Fixed) {
    Colour = FixedColor();
  } else if (Focused || HighlightCell(DataCol, DataLink()->ActiveRecord(), Text, State)) {
    Colour = clHighlight;
    C->Font()->SetColor(clHighlightText);
  } else {
    Colour = C->Brush()->Color();
  }
  // Focused or marked cells pass Highlight as true, so they get no stripe colour.
  GetCellParams(DataCol, F, Focused || Marked, Colour, C->Font());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Colour);
  if (!Enabled()) C->Font()->SetColor(clGrayText);
  auto* V = dynamic_cast<TVxDBColumn*>(Column);
  if (DefaultDrawing()) {
    int Glyph = GraphicGlyphIndex(F);
    if (Glyph >= 0) {
      C->FillRect(Rect);
      if (TBitmap* B = GetGridGlyph(Glyph))
        PaintBitmapTransparent(C, Rect.Left + (Rect.Width() - B->Width()) / 2,
                               Rect.Top + (Rect.Height() - B->Height()) / 2, B, MakeColor(0x008080));
    } else if (DrawGroupDataSetRow(Column, Rect) || DrawGroupingRow(V, Rect, Fixed)) {
      // A group row ends the cell, and even OnDrawColumnCell is not raised.
      return;
    }
    if (Glyph < 0 && !FExOptions.Contains(eoShowLookup) && V && V->TextEllipsis() == teNone) DrawCellText(Rect, V);
  }
  if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
  if (!DefaultDrawing() || !DataLink()->Active()) return;
  if (FExOptions.Contains(eoDrawGraphicField) && F && IsBlobType(F->DataType())) {
    DrawGraphicField(Rect, F);
    return;
  }
  if (IsCheckBoxColumn(Column)) {
    int CheckState = 0;
    try {
      // A null value is unchecked. A boolean value follows its value. Any other type is checked
      // when its text is in the column's ValueChecked list. A read that throws is unchecked.
      if (F->IsNull()) CheckState = 0;
      else if (F->DataType() == ftBoolean) CheckState = F->AsBoolean() ? 1 : 0;
      else CheckState = IsValueInList(V ? V->DoGetValueChecked() : std::string(), F->Text()) ? 1 : 0;
    } catch (const std::exception&) {
      CheckState = 0;
    }
    C->FillRect(Rect);
    DrawCheckBox(Rect, CheckState, 2);
    return;
  }
  if (FExOptions.Contains(eoShowLookup) && V) {
    // The button is a square as wide as the cell is high, at the right, inset one pixel.
    TRect Btn{Rect.Right - Rect.Height() + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
    if ((F && F->Lookup()) || V->DoGetListSource() || V->DoGetPickList()->Count() > 0) {
      C->FillRect(Rect);
      DrawCellText(Rect, V);
      DrawComboButton(Btn);
    } else if (V->DoGetButtonStyle() == cbsEllipsis) {
      C->FillRect(Btn);
      TRect E = Btn;
      DrawEdge(C, E, EDGE_RAISED, BF_RECT | BF_MIDDLE);
      int H = Btn.Height();
      // Example: H 18 gives S 2 and three 2 by 2 dots at CX - 4, CX and CX + 4. A height of 7 or
      // less gives 1-pixel dots.
      int S = H <= 7 ? 1 : H / 8;
      int CX = (Btn.Left + Btn.Right) / 2, CY = (Btn.Top + Btn.Bottom) / 2;
      C->Brush()->SetColor(clBlack);
      for (int D : {-2 * S, 0, 2 * S}) C->FillRect(TRect{CX + D - S / 2, CY - S / 2, CX + D - S / 2 + S, CY - S / 2 + S});
      C->Brush()->SetColor(Colour);
      if (V->TextEllipsis() == teNone) {
        TRect T = Rect;
        T.Right = Btn.Left - 1;
        WriteCellText(C, T, 2, 2, V->GetDisplayText(), V->DoGetAlignment(), false, false);
      }
    } else {
      DrawCellText(Rect, V);
    }
  }
}

void TVxDBGrid::DrawCheckBox(const TRect& Rect, int State, int Alignment) {
  // Alignment 1 puts the box at the right, 2 centres it, and any other value puts it at the left.
  // Example: width 30 with a box 13 wide and alignment 2 gives Rect.Left + 8.
  int X = Alignment == 1 ? Rect.Right - CheckBoxWidth
          : Alignment == 2 ? Rect.Left + (Rect.Width() - CheckBoxWidth) / 2
                           : Rect.Left;
  int Y = Rect.Top + (Rect.Height() - CheckBoxHeight) / 2;
  unsigned Flags = DFCS_BUTTONCHECK;
  // State 1 is checked, 2 is the greyed third state, and any other value is unchecked.
  if (State == 1) Flags |= DFCS_CHECKED;
  if (State == 2) Flags |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  if (FFlat) Flags |= DFCS_FLAT;
  DrawFrameControl(Canvas(), Bounds(X, Y, CheckBoxWidth, CheckBoxHeight), DFC_BUTTON, Flags);
}

void TVxDBGrid::DrawGraphicField(const TRect& Rect, TField* Field) {
  if (!Field || Field->IsNull()) return;
  TCanvas* C = Canvas();
  C->FillRect(Rect);
  TBitmap Picture;
  try {
    auto* Blob = dynamic_cast<TBlobField*>(Field);
    // A field that is not a blob returns after the cell has already been filled.
    if (!Blob) return;
    TMemoryStream Data;
    Blob->SaveToStream(&Data);
    Data.SetPosition(0);
    Picture.LoadFromStream(&Data);
  } catch (const std::exception&) {
    // A value that is no picture leaves the cell empty.
    return;
  }
  TGraphic* G = &Picture;
  if (G->Width() == 0 || G->Height() == 0) return;
  int H = Rect.Height();
  // The picture is scaled to the cell height keeping its aspect ratio, or to the cell width if
  // that would be too wide. Example: a 40 by 10 picture in a 100 by 20 cell gives 80 by 20. A 300
  // by 100 picture in a 50 by 20 cell gives 50 by 17.
  int W = static_cast<int>(Round(static_cast<double>(H) * G->Width() / G->Height()));
  if (W > Rect.Width()) {
    W = Rect.Width();
    H = static_cast<int>(Round(static_cast<double>(W) * G->Height() / G->Width()));
  }
  TRect R = Bounds(Rect.Left + (Rect.Width() - W) / 2, Rect.Top + (Rect.Height() - H) / 2, W, H);
  InflateRect(R, -1, -1);
  C->StretchDraw(R, G);
}

// --- Scrolling --------------------------------------------------------------------------------------------

bool TVxDBGrid::NeedsWholeRepaint() {
  // Groupings, stripes, a background bitmap or wallpaper depend on a row's position, so scrolled
  // pixels cannot simply be reused.
  return FGroupings->Count() > 0 || FGridStyle->Style() != TVxGridStyle::gsNormal || !FGridStyle->Background()->Empty() ||
         FGridStyle->Wallpaper()->Active();
}

void TVxDBGrid::Scroll(int Distance) {
  if (NeedsWholeRepaint() && HandleAllocated()) Invalidate();
  inherited::Scroll(Distance);
  // With multi-select, the indicator column is repainted after each scroll so marks and check
  // boxes match the rows now shown.
  if (Options().Contains(dgIndicator) && HandleAllocated() && FMultiSelect) InvalidateCol(0);
}

void TVxDBGrid::WMHScroll(TMessage& Message) {
  inherited::WMHScroll(Message);
  if (NeedsWholeRepaint()) Invalidate();
}

}  // namespace vx
