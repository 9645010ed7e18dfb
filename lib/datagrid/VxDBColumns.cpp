/*
 * A data-aware grid column that adds sorting, filtering, footers, several in-place editor kinds,
 * lookups through a list source and computed expression texts, and registers these as streamed
 * properties. Setters store the value and call Changed(false); some also reach the owning grid to
 * rewrite its sort text, repaint the footer, apply the filter bar or register free notifications.
 * The DoGet methods pass each stored value through the matching grid event, which may replace it
 * before editing or painting uses it. GetDisplayText chooses between expression, lookup and plain
 * field text, and DrawCellValue paints the cell according to the effective editor type. Any member
 * that needs the grid tolerates a column whose collection belongs to no TVxDBGrid.
 */
#include "datagrid/VxDBColumns.h"

#include <algorithm>
#include <utility>

#include "core/ExprState.h"
#include "core/Expression.h"
#include "core/MessageTable.h"
#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDBGridUtils.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/NumConv.h"
#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "ui/DrawUtils.h"

namespace vx {

namespace {

// Null and Empty both count as no value; painting then uses image 0, a zero bar, checkbox state 2
// or no text.
bool IsBlank(const Variant& V) { return VarIsNull(V) || VarIsEmpty(V); }

// The entries of a sort text: its count is 0 for a blank text, else the commas + 1.
std::vector<std::string> SortEntries(const std::string& Text) {
  // Entries are not trimmed, and empty ones are kept: " A Asc, B Desc" gives " A Asc" and " B
  // Desc", and "A,,B" gives three entries, the middle one empty.
  std::vector<std::string> E;
  if (Trim(Text).empty()) return E;
  size_t Pos = 0;
  for (;;) {
    size_t Comma = Text.find(',', Pos);
    E.push_back(Text.substr(Pos, Comma == std::string::npos ? std::string::npos : Comma - Pos));
    if (Comma == std::string::npos) return E;
    Pos = Comma + 1;
  }
}

// Returns the Nth space-separated word of the trimmed entry (counting from 0), or an empty string
// when there are fewer words; "Id  Desc" with Nth 1 gives "Desc". Only spaces separate words.
std::string FirstWord(const std::string& Entry, int Nth) {
  std::string T = Trim(Entry);
  size_t Pos = 0;
  for (int I = 0;; ++I) {
    while (Pos < T.size() && T[Pos] == ' ') ++Pos;
    size_t End = T.find(' ', Pos);
    if (I == Nth) return T.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos);
    if (End == std::string::npos) return {};
    Pos = End;
  }
}

}  // namespace

// The entry of FieldName in a sort text, searched from the last entry down (-1: none).
int IndexOfSortField(const std::string& SortFields, const std::string& FieldName, bool* Descending) {
  // Searching from the end means a field listed twice reports its later entry. Names compare
  // case-insensitively, and Descending is written only on a match; an entry with no direction word
  // gives false.
  std::vector<std::string> E = SortEntries(SortFields);
  for (int I = static_cast<int>(E.size()) - 1; I >= 0; --I)
    if (AnsiSameText(FirstWord(E[I], 0), FieldName)) {
      if (Descending) *Descending = AnsiSameText(FirstWord(E[I], 1), "Desc");
      return I;
    }
  return -1;
}

// --- TVxDBColumn -------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxDBColumn) {
  P.Prop("OnSortAccept", &TVxDBColumn::OnSortAccept);
  // Not stored because its getter derives the value from Expression, ListField and FieldName.
  P.Prop("ColumnIdent", &TVxDBColumn::ColumnIdent, &TVxDBColumn::SetColumnIdent).Stored(false);
  P.Prop("BandIndex", &TVxDBColumn::BandIndex, &TVxDBColumn::SetBandIndex).Default(-1);
  P.Prop("Expression", &TVxDBColumn::Expression, &TVxDBColumn::SetExpression);
  P.Prop("SortCaption", &TVxDBColumn::SortCaption, &TVxDBColumn::SetSortCaption);
  P.Prop("SortType", &TVxDBColumn::SortType, &TVxDBColumn::SetSortType).Default(gtNone);
  P.Prop("InplaceEditor", &TVxDBColumn::InplaceEditor, &TVxDBColumn::SetInplaceEditor).Default(ieStandard);
  P.Prop("FooterValue", &TVxDBColumn::FooterValue, &TVxDBColumn::SetFooterValue);
  P.Prop("FooterType", &TVxDBColumn::FooterType, &TVxDBColumn::SetFooterType).Default(ftCustom);
  P.Prop("FooterText", &TVxDBColumn::FooterText, &TVxDBColumn::SetFooterText);
  P.Prop("Tag", &TVxDBColumn::Tag, &TVxDBColumn::SetTag).Default(0);
  P.Prop("TextEllipsis", &TVxDBColumn::TextEllipsis, &TVxDBColumn::SetTextEllipsis).Default(teNone);
  P.Prop("FilterValue", &TVxDBColumn::FilterValue, &TVxDBColumn::SetFilterValue);
  P.Prop("FilterState", &TVxDBColumn::FilterState, &TVxDBColumn::SetFilterState).Default(ftAll);
  P.Prop("FilterList", &TVxDBColumn::FilterList, &TVxDBColumn::SetFilterList);
  P.Prop("Images", &TVxDBColumn::Images, &TVxDBColumn::SetImages);
  P.Prop("Min", &TVxDBColumn::Min, &TVxDBColumn::SetMin).Default(0);
  P.Prop("Max", &TVxDBColumn::Max, &TVxDBColumn::SetMax).Default(100);
  P.Prop("PasswordChar", &TVxDBColumn::PasswordChar, &TVxDBColumn::SetPasswordChar).Default('*');
  P.Prop("ValueChecked", &TVxDBColumn::ValueChecked, &TVxDBColumn::SetValueChecked);
  P.Prop("ValueUnChecked", &TVxDBColumn::ValueUnChecked, &TVxDBColumn::SetValueUnChecked);
  P.Prop("ListSource", &TVxDBColumn::ListSource, &TVxDBColumn::SetListSource);
  P.Prop("ListField", &TVxDBColumn::ListField, &TVxDBColumn::SetListField);
  P.Prop("KeyField", &TVxDBColumn::KeyField, &TVxDBColumn::SetKeyField);
  P.Prop("OnGetText", &TVxDBColumn::OnGetText);
  P.Prop("OnCloseUp", &TVxDBColumn::OnCloseUp);
}

TVxDBColumn::TVxDBColumn(TCollection* Collection) : TColumn(Collection) {}

TVxDBColumn::~TVxDBColumn() {
  // Still one of the grid's columns: its references go before the grid looks.
  if (TVxDBGrid* G = GetOwnerGrid()) {
    // Release happens only while a grid is found, matching SetImages and SetListSource, which
    // register free notifications only with a grid.
    G->ReleaseNotice(std::exchange(FImages, nullptr));
    G->ReleaseNotice(std::exchange(FListSource, nullptr));
  }
}

TVxDBGrid* TVxDBColumn::GetOwnerGrid() const {
  // Null when the collection is not a TVxDBGridColumns or its grid is not a TVxDBGrid; every
  // caller checks for that.
  auto* C = dynamic_cast<TVxDBGridColumns*>(Collection());
  return C ? dynamic_cast<TVxDBGrid*>(C->Grid()) : nullptr;
}

void TVxDBColumn::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  auto* C = dynamic_cast<TVxDBColumn*>(Source);
  if (!C) return;
  // The update bracket batches the Changed calls from the setters below, and TFinally ends it even
  // if a setter throws. SetSortType and SetFilterValue also rewrite the grid's sort text and
  // filter, whereas the members assigned directly skip Changed and any grid work.
  if (Collection()) Collection()->BeginUpdate();
  TFinally Done([this] {
    if (Collection()) Collection()->EndUpdate();
  });
  SetSortCaption(C->SortCaption());
  SetSortType(C->SortType());
  FInplaceEditor = C->FInplaceEditor;
  FTag = C->FTag;
  FBandIndex = C->FBandIndex;
  FTextEllipsis = C->FTextEllipsis;
  SetFilterValue(C->FilterValue());
  // When the source has no list, ours is emptied rather than released.
  if (C->FFilterList) FilterList()->Assign(C->FFilterList.get());
  else if (FFilterList) FFilterList->Clear();
  SetFooterType(C->FooterType());
  FFooterText = C->FFooterText;
}

void TVxDBColumn::RestoreDefaults() {
  inherited::RestoreDefaults();
  // Releases the filter list; FilterList() creates a new empty one on the next access.
  FFilterList.reset();
}

// Order of precedence: the expression text, then the list field, then the bound field's name.
std::string TVxDBColumn::ColumnIdent() const {
  std::string E = Expression();
  if (!E.empty()) return E;
  if (!FListField.empty()) return FListField;
  return FieldName();
}

std::string TVxDBColumn::Expression() const { return FExpression ? FExpression->Expression() : std::string(); }

void TVxDBColumn::SetExpression(const std::string& Value) {
  if (Value == Expression()) return;
  // The expression object is created on first use and kept after it is set back to empty;
  // Expression() reports an empty string while none exists.
  if (!FExpression) FExpression = std::make_unique<TVxExpression>(nullptr);
  FExpression->SetExpression(Value);
  TVxDBGrid* G = GetOwnerGrid();
  bool Designing = G && G->ComponentState().Contains(csDesigning);
  // A compile error stays in the component and becomes the cell text.
  if (!Designing && !Value.empty()) FExpression->CheckSyntax();
}

void TVxDBColumn::SetSortCaption(const std::string& Value) {
  if (Value == FSortCaption) return;
  FSortCaption = Value;
  Changed(false);
  // Only the grid's first row is invalidated, and only when the grid has rows.
  if (TVxDBGrid* G = GetOwnerGrid(); G && G->RowCount() > 0) G->InvalidateRow(0);
}

void TVxDBColumn::SetSortType(TVxSortType Value) {
  if (Value == FSortType) return;
  FSortType = Value;
  Changed(false);
  TVxDBGrid* G = GetOwnerGrid();
  if (!G) return;
  std::string Token;
  // The token is empty for gtNone, so the entry is blanked and the comma cleanup below removes it.
  if (Value != gtNone) Token = FieldName() + (Value == gtAscending ? " Asc" : " Desc");
  std::string S = G->SortFields();
  int I = IndexOfSortField(S, FieldName());
  if (I == 0) {
    size_t Comma = S.find(',');
    S = Token + (Comma == std::string::npos ? std::string() : S.substr(Comma));
  } else if (I > 0) {
    size_t Pos = 0;
    for (int N = 0; N < I; ++N) Pos = S.find(',', Pos) + 1;
    size_t End = S.find(',', Pos);
    S = S.substr(0, Pos) + Token + (End == std::string::npos ? std::string() : S.substr(End));
  } else {
    // A field not yet listed is appended. For gtNone this appends an empty token, and the trailing
    // comma it leaves is removed below.
    S = S.empty() ? Token : S + "," + Token;
  }
  // Empty entries go.
  for (size_t P; (P = S.find(",,")) != std::string::npos;) S.erase(P, 1);
  // The substr also keeps at most 255 characters after the dropped leading comma.
  if (!S.empty() && S[0] == ',') S = S.substr(1, 255);
  if (!S.empty() && S.back() == ',') S.pop_back();
  G->SetSortFields(S);
  if (G->RowCount() > 0) G->InvalidateRow(0);
}

void TVxDBColumn::SetInplaceEditor(TVxInplaceEditorType Value) {
  if (Value == FInplaceEditor) return;
  FInplaceEditor = Value;
  Changed(false);
}

void TVxDBColumn::SetFooterValue(const Variant& Value) {
  // No equality check: every assignment marks the column changed and repaints the footer.
  FFooterValue = Value;
  Changed(false);
  if (TVxDBGrid* G = GetOwnerGrid()) G->RepaintFooter();
}

void TVxDBColumn::SetFooterType(TVxFooterType Value) {
  if (Value == FFooterType) return;
  FFooterType = Value;
  Changed(false);
  if (TVxDBGrid* G = GetOwnerGrid()) G->RepaintFooter();
}

void TVxDBColumn::FilterChanged() {
  TVxDBGrid* G = GetOwnerGrid();
  // The filter bar is applied only while the grid is neither loading nor being destroyed, but
  // Changed runs in every case.
  if (G && !G->ComponentState().Contains(csLoading) && !G->Destroying()) G->ApplyFilterBar();
  Changed(false);
}

void TVxDBColumn::SetFilterValue(const std::string& Value) {
  // The filter is re-applied even for an unchanged value when that value is empty or equals the
  // text of message 614.
  if (Value == FFilterValue && !Value.empty() && Value != GetMessageText(614)) return;
  FFilterValue = Value;
  FilterChanged();
}

void TVxDBColumn::SetFilterState(TFilterState Value) {
  if (Value == FFilterState) return;
  FFilterState = Value;
  FilterChanged();
}

TStrings* TVxDBColumn::FilterList() const {
  // Created on first access, so the getter never returns null.
  if (!FFilterList) FFilterList = std::make_unique<TStringList>();
  return FFilterList.get();
}

void TVxDBColumn::SetFilterList(TStrings* Value) {
  // Null releases the list; otherwise the contents are copied and the column does not take Value.
  if (!Value) {
    FFilterList.reset();
    return;
  }
  FilterList()->Assign(Value);
}

void TVxDBColumn::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  // The grid stops watching the old list and watches the new one, so it learns when the image list
  // is freed. Without a grid nothing is registered.
  TCustomImageList* Old = std::exchange(FImages, Value);
  if (TVxDBGrid* G = GetOwnerGrid()) {
    G->ReleaseNotice(Old);
    if (Value) Value->FreeNotification(G);
  }
}

void TVxDBColumn::SetMin(int Value) {
  if (Value == FMin) return;
  FMin = Value;
  Changed(false);
}

void TVxDBColumn::SetMax(int Value) {
  if (Value == FMax) return;
  FMax = Value;
  Changed(false);
}

void TVxDBColumn::SetPasswordChar(char Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  Changed(false);
}

void TVxDBColumn::SetValueChecked(const std::string& Value) {
  if (Value == FValueChecked) return;
  FValueChecked = Value;
  Changed(false);
}

void TVxDBColumn::SetValueUnChecked(const std::string& Value) {
  if (Value == FValueUnChecked) return;
  FValueUnChecked = Value;
  Changed(false);
}

void TVxDBColumn::SetListSource(TDataSource* Value) {
  if (Value == FListSource) return;
  TDataSource* Old = std::exchange(FListSource, Value);
  if (TVxDBGrid* G = GetOwnerGrid()) {
    G->ReleaseNotice(Old);
    if (Value) Value->FreeNotification(G);
  }
  // Unlike SetImages, a list source change also marks the column changed.
  Changed(false);
}

void TVxDBColumn::SetListField(const std::string& Value) {
  if (Value == FListField) return;
  FListField = Value;
  Changed(false);
}

void TVxDBColumn::SetKeyField(const std::string& Value) {
  if (Value == FKeyField) return;
  FKeyField = Value;
  Changed(false);
}

// --- Effective values --------------------------------------------------------------------------------

namespace {

template <typename T, typename E>
T Effective(TVxDBColumn* Column, T Value, E TVxDBGrid::*Event) {
  TVxDBGrid* G = Column->GetOwnerGrid();
  if (G && (G->*Event)) (G->*Event)(G, Column, Value);
  return Value;
}

}  // namespace

TVxInplaceEditorType TVxDBColumn::DoGetInplaceType() {
  return Effective(this, FInplaceEditor, &TVxDBGrid::OnGetInplaceType);
}
TDataSource* TVxDBColumn::DoGetListSource() { return Effective(this, FListSource, &TVxDBGrid::OnGetListSource); }
std::string TVxDBColumn::DoGetKeyField() { return Effective(this, FKeyField, &TVxDBGrid::OnGetKeyField); }
std::string TVxDBColumn::DoGetListField() { return Effective(this, FListField, &TVxDBGrid::OnGetListField); }
bool TVxDBColumn::DoGetReadOnly() { return Effective(this, ReadOnly(), &TVxDBGrid::OnGetReadOnly); }
std::string TVxDBColumn::DoGetValueChecked() {
  return Effective(this, FValueChecked, &TVxDBGrid::OnGetValueChecked);
}
std::string TVxDBColumn::DoGetValueUnChecked() {
  return Effective(this, FValueUnChecked, &TVxDBGrid::OnGetValueUnChecked);
}
TColumnButtonStyle TVxDBColumn::DoGetButtonStyle() {
  return Effective(this, ButtonStyle(), &TVxDBGrid::OnGetButtonStyle);
}
int TVxDBColumn::DoGetMax() { return Effective(this, FMax, &TVxDBGrid::OnGetMax); }
int TVxDBColumn::DoGetMin() { return Effective(this, FMin, &TVxDBGrid::OnGetMin); }

// Precedence: an explicitly stored column alignment, then the list field's alignment, then the
// bound field's, otherwise left. The grid event has the last word. The list field is found through
// the stored FListSource and FListField, not through the event-adjusted getters.
TAlignment TVxDBColumn::DoGetAlignment() {
  TAlignment A = taLeftJustify;
  TField* ListF = nullptr;
  if (FListSource && FListSource->DataSet()) ListF = FListSource->DataSet()->FindField(FListField);
  if (IsAlignmentStored()) A = Alignment();
  else if (ListF) A = ListF->Alignment();
  else if (TField* F = Field()) A = F->Alignment();
  return Effective(this, A, &TVxDBGrid::OnGetAlignment);
}

TCustomImageList* TVxDBColumn::DoGetImages() {
  // The event starts from null, and any non-null answer replaces the column's own images.
  // DoGetPickList below works the same way.
  TCustomImageList* L = Effective(this, static_cast<TCustomImageList*>(nullptr), &TVxDBGrid::OnGetImages);
  return L ? L : FImages;
}

TStrings* TVxDBColumn::DoGetPickList() {
  TStrings* L = Effective(this, static_cast<TStrings*>(nullptr), &TVxDBGrid::OnGetPickList);
  return L ? L : PickList();
}

// --- Texts and values --------------------------------------------------------------------------------

std::string TVxDBColumn::ExpressionText() {
  // FExpression must exist; both callers check it first. An error already recorded, from compiling
  // or from an earlier row, is returned without running the expression.
  TVxExpression* E = FExpression.get();
  if (E->CompileError() != 0) return E->CompileErrorText();
  if (E->RunError() != 0) return E->RunErrorText();
  TVxDBGrid* G = GetOwnerGrid();
  // The expression reads from the grid's dataset while it runs; TFinally clears that setting even
  // if execution throws.
  SetExprDataSet(G ? G->DataSet() : nullptr);
  TFinally Reset([] { SetExprDataSet(nullptr); });
  std::string Text;
  E->ExecuteToString(Text);
  // The error stays recorded, so the later rows show it too.
  if (E->RunError() != 0) Text = E->RunErrorText();
  return Text;
}

std::string TVxDBColumn::GetDisplayText() {
  std::string Text;
  TField* F = Field();
  if (FExpression && !FExpression->Expression().empty()) {
    Text = ExpressionText();
  } else if (F) {
    // The list source may come from the grid event. Controls are disabled and the bookmark is
    // restored afterwards, so the Locate on the list dataset does not show in its other controls.
    // The restore is skipped when the bookmark is empty or no longer valid.
    TDataSource* LS = DoGetListSource();
    TDataSet* LD = LS ? LS->DataSet() : nullptr;
    if (LD) {
      LD->DisableControls();
      TBookmarkStr Back = LD->Bookmark();
      TFinally Restore([LD, &Back] {
        if (!Back.empty() && LD->BookmarkValid(Back)) LD->GotoBookmark(Back);
        LD->EnableControls();
      });
      // The key is matched against the field's Text rather than its value. A null field, a failed
      // Locate or a missing list field leaves the text empty.
      if (!F->IsNull() && LD->Locate(DoGetKeyField(), Variant(F->Text()), {})) {
        if (TField* LF = LD->FindField(DoGetListField())) Text = LF->DisplayText();
      }
    } else {
      Text = F->DisplayText();
    }
  } else {
    // With neither an expression nor a field, the empty text returns without OnGetText.
    return Text;
  }
  // OnGetText receives the owning grid, which may be null, and can rewrite any text chosen above.
  if (OnGetText) OnGetText(GetOwnerGrid(), this, Text);
  return Text;
}

Variant TVxDBColumn::GetCellValue() {
  // An expression column's value is its display text, after OnGetText has run.
  if (FExpression && !FExpression->Expression().empty()) return Variant(GetDisplayText());
  if (TField* F = Field()) return F->Value();
  return Null();
}

// --- Painting -------------------------------------------------------------------------------------------

void TVxDBColumn::WriteText(TCanvas* Canvas, const TRect& Rect, const std::string& Text) {
  DrawColumnText(Canvas, Rect, 0, 0, Text, DoGetAlignment(), FTextEllipsis, false, false);
}

void TVxDBColumn::DrawCellValue(TCanvas* Canvas, const TRect& Rect, bool& Handled, TGridDrawState, TColor Background,
                                const Variant& Value) {
  auto Fill = [&] {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Background);
    Canvas->FillRect(Rect);
  };
  // ieStandard, and ieImageList without images, leave Handled untouched so that the grid's default
  // painting runs.
  switch (DoGetInplaceType()) {
    case ieStandard: return;
    case ieImageList: {
      TCustomImageList* L = DoGetImages();
      if (!L) return;
      Fill();
      // The value is the image index; a blank value draws image 0.
      L->Draw(Canvas, Rect.Left, Rect.Top, IsBlank(Value) ? 0 : Value.AsInteger(), true);
      Handled = true;
      return;
    }
    case ieProgressbar:
      PaintProgress(Canvas, Rect, Background, Value);
      Handled = true;
      return;
    case iePassword:
      Fill();
      // Masks with one PasswordChar per character of the value's text; a blank value only fills
      // the background.
      if (!IsBlank(Value)) WriteText(Canvas, Rect, std::string(Value.AsString().size(), FPasswordChar));
      Handled = true;
      return;
    case ieHyperlink:
      // A link without a value reports the cell as painted and draws nothing.
      if (!IsBlank(Value)) {
        Fill();
        TFontStyles S = Canvas->Font()->Style();
        S.Include(fsUnderline);
        Canvas->Font()->SetStyle(S);
        Canvas->Font()->SetColor(RGB(0, 0, 255));
        WriteText(Canvas, Rect, Value.AsString());
      }
      Handled = true;
      return;
    case ieButton:
      PaintButton(Canvas, Rect, Value);
      Handled = true;
      return;
    case ieCheckbox:
      PaintCheckBox(Canvas, Rect, Value);
      Handled = true;
      return;
    case ieText:
      Fill();
      WriteText(Canvas, Rect, "(Text)");
      Handled = true;
      return;
    case ieImage:
      Fill();
      WriteText(Canvas, Rect, "(Image)");
      Handled = true;
      return;
  }
}

void TVxDBColumn::PaintProgress(TCanvas* Canvas, const TRect& Rect, TColor Background, const Variant& Value) {
  int V = IsBlank(Value) ? 0 : Value.AsInteger();
  int W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  if (W <= 0 || H <= 0) return;
  // The bar is built in an off-screen bitmap the size of the cell and drawn in a single call.
  TBitmap B;
  B.SetWidth(W);
  B.SetHeight(H);
  B.Canvas()->Brush()->SetColor(Background);
  B.Canvas()->FillRect(TRect{0, 0, W, H});
  int Lo = DoGetMin(), Hi = DoGetMax();
  if (Hi != Lo) {
    // Worked example: width 100, Min 0, Max 100 and value 30 give a 30-pixel bar. Using long long
    // keeps W*(V-Lo) from overflowing int. A value below Min gives a bar of zero or less, and
    // nothing is drawn. When Max equals Min, no bar is drawn and no division happens.
    long long Bar = static_cast<long long>(W) * (static_cast<long long>(V) - Lo) / (static_cast<long long>(Hi) - Lo);
    Bar = std::min<long long>(Bar, W);
    if (Bar > 0) {
      B.Canvas()->Brush()->SetColor(Color());
      B.Canvas()->FillRect(TRect{0, 0, static_cast<int>(Bar), H});
    }
  }
  Canvas->Draw(Rect.Left, Rect.Top, &B);
}

void TVxDBColumn::PaintButton(TCanvas* Canvas, const TRect& Rect, const Variant& Value) {
  TVxDBGrid* G = GetOwnerGrid();
  // The push button is drawn flat when the grid is Flat.
  DrawFrameControl(Canvas, Rect, DFC_BUTTON, DFCS_BUTTONPUSH | (G && G->Flat() ? DFCS_FLAT : 0));
  std::string Text = IsBlank(Value) ? std::string() : Value.AsString();
  if (!Text.empty()) WriteText(Canvas, Rect, Text);
}

void TVxDBColumn::PaintCheckBox(TCanvas* Canvas, const TRect& Rect, const Variant& Value) {
  // State is 0 for unchecked, 1 for checked and 2 for a blank value. Boolean fields use AsBoolean,
  // integer fields are checked when their text is above 0, and anything else is checked when its
  // text is in the effective ValueChecked list.
  int State = 0;
  if (IsBlank(Value)) {
    State = 2;
  } else {
    try {
      TField* F = Field();
      if (F && F->DataType() == ftBoolean) State = F->AsBoolean() ? 1 : 0;
      else if (F && F->DataType() == ftInteger) State = StrToIntDef(F->Text(), 0) > 0 ? 1 : 0;
      else State = IsValueInList(DoGetValueChecked(), F ? F->Text() : Value.AsString()) ? 1 : 0;
    } catch (const std::exception&) {
      // A field that cannot be read shows unchecked.
      State = 0;
    }
  }
  // Fills with the canvas's current brush, not the background colour, then shrinks the box by 2
  // pixels on each side.
  Canvas->FillRect(Rect);
  TRect R = Rect;
  InflateRect(R, -2, -2);
  if (TVxDBGrid* G = GetOwnerGrid()) G->DrawCheckBox(R, State, 2);
}

TVxTextEllipsis GetColumnEllipsis(TColumn* Column) {
  // Columns that are not TVxDBColumn get no ellipsis.
  auto* C = dynamic_cast<TVxDBColumn*>(Column);
  return C ? C->TextEllipsis() : teNone;
}

// --- TVxDBGridColumns --------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxDBGridColumns) {}

TVxDBGridColumns::TVxDBGridColumns(TCustomDBGrid* Grid, TClass ColumnClass) : TDBGridColumns(Grid, ColumnClass) {}

// Forwards to the base collection with nothing added.
void TVxDBGridColumns::Update(TCollectionItem* Item) { inherited::Update(Item); }

}  // namespace vx
