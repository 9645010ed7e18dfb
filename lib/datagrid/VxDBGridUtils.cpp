/*
 * Keeps the grid's column layout in the registry's INI form and supplies shared helpers for
 * drawing and editing. SaveColumnLayout writes, per column, a comma-joined line, title and data
 * font lines built by FontToText, and a sort line. LoadColumnLayout reads them back in the same
 * order through NextLayoutToken, TokenNumber and TextToFont, so the field order of writer and
 * reader must change together. The glyph cache and the check-box size are module-wide state filled
 * on demand.
 */
#include "datagrid/VxDBGridUtils.h"

#include <algorithm>
#include <memory>

#include "data/DataSet.h"
#include "datagrid/VxDBGrid.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Finally.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumConv.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "ui/Resources.h"
#include "ui/StdCtrls.h"

namespace vx {

int CheckBoxWidth = 13;
int CheckBoxHeight = 13;

// --- Text forms -------------------------------------------------------------------------------

namespace {

// System colours are written in the layout's own form, $FF000000 plus the
// colour's index (the window-text colour is -16777208), and read back from it.
int LayoutColor(TColor Color) {
  uint32_t V = static_cast<uint32_t>(Color);
  // Trace: the system colour with index 8, 0x80000008, becomes 0xFF000008, which as an int is
  // -16777208. Colours whose high byte is not 0x80 pass unchanged.
  if ((V & 0xFF000000u) == 0x80000000u) V = 0xFF000000u | (V & 0xFFu);
  return static_cast<int32_t>(V);
}

TColor ColorFromLayout(int Value) {
  uint32_t V = static_cast<uint32_t>(Value);
  // Only values of the form 0xFF0000nn go back to the 0x800000nn form. For example, -16777208
  // (0xFF000008) returns to 0x80000008; every other value is taken as it stands.
  if ((V & 0xFFFFFF00u) == 0xFF000000u) V = 0x80000000u | (V & 0xFFu);
  return MakeColor(V);
}

}  // namespace

std::string FontToText(TFont* Font, TColor Color, TAlignment Alignment) {
  unsigned Style = 0;
  TFontStyles S = Font->Style();
  if (S.Contains(fsBold)) Style |= 1;
  if (S.Contains(fsItalic)) Style |= 2;
  if (S.Contains(fsUnderline)) Style |= 4;
  if (S.Contains(fsStrikeOut)) Style |= 8;
  // Example: a bold, underlined, right-aligned font gives style 5 and alignment 1. Any alignment
  // other than right or centre is written as 0.
  int Align = Alignment == taRightJustify ? 1 : Alignment == taCenter ? 2 : 0;
  return Font->Name() + "," + std::to_string(Font->Charset()) + "," + std::to_string(LayoutColor(Font->Color())) +
         "," + std::to_string(Font->Size()) + "," + std::to_string(Style) + "," +
         std::to_string(LayoutColor(Color)) + "," + std::to_string(Align);
}

void TextToFont(const std::string& Text, TFont* Font, TColor& Color, TAlignment& Alignment) {
  try {
    // The fields followed by a comma; the seventh is all after the sixth comma.
    std::vector<std::string> Fields;
    size_t Pos = 0;
    // Only fields closed by a comma are taken. From "Arial,238,0,8" just the name, charset and
    // colour are read, and the size stays as it was.
    while (Fields.size() < 6) {
      size_t Comma = Text.find(',', Pos);
      if (Comma == std::string::npos) break;
      Fields.push_back(Text.substr(Pos, Comma - Pos));
      Pos = Comma + 1;
    }
    if (Fields.size() == 6) Fields.push_back(Text.substr(Pos));
    for (std::string& F : Fields) F = TrimRight(F);
    auto Number = [&](size_t I, int& Value) {
      return I < Fields.size() && !Fields[I].empty() && TryStrToInt(Fields[I], Value);
    };
    int N;
    if (!Fields.empty() && !Fields[0].empty()) Font->SetName(Fields[0]);
    if (Number(1, N)) Font->SetCharset(static_cast<TFontCharset>(N));
    if (Number(2, N)) Font->SetColor(ColorFromLayout(N));
    if (Number(3, N)) Font->SetSize(N);
    if (Number(4, N)) {
      TFontStyles S;
      if (N & 1) S.Include(fsBold);
      if (N & 2) S.Include(fsItalic);
      if (N & 4) S.Include(fsUnderline);
      if (N & 8) S.Include(fsStrikeOut);
      Font->SetStyle(S);
    }
    if (Number(5, N)) Color = ColorFromLayout(N);
    if (Number(6, N) && N >= 0 && N <= 2) Alignment = N == 1 ? taRightJustify : N == 2 ? taCenter : taLeftJustify;
  } catch (const std::exception&) {
    // A damaged text keeps what was read before the damage.
  }
}

std::string QuoteLayoutValue(const std::string& Value) {
  return Value.find(',') != std::string::npos ? "\"" + Value + "\"" : Value;
}

std::string NextLayoutToken(std::string& Text) {
  if (Text.empty()) return {};
  std::string Token;
  // A quoted token runs to the next double quote, and whatever lies between that quote and the
  // following comma is dropped. A quote that never closes takes the rest. Example: from "a,b" in
  // quotes followed by ",x,R", the token is a,b and Text becomes "x,R".
  if (Text[0] == '"') {
    size_t Close = Text.find('"', 1);
    if (Close == std::string::npos) {
      Token = Text.substr(1);
      Text.clear();
      return Token;
    }
    Token = Text.substr(1, Close - 1);
    size_t Comma = Text.find(',', Close + 1);
    Text = Comma == std::string::npos ? std::string() : Text.substr(Comma + 1);
    return Token;
  }
  size_t Comma = Text.find(',');
  // An exhausted Text keeps yielding empty tokens, so reading past the last field of a saved line
  // gives empty strings.
  if (Comma == std::string::npos) {
    Token = Text;
    Text.clear();
  } else {
    Token = Text.substr(0, Comma);
    Text.erase(0, Comma + 1);
  }
  return Token;
}

// --- The layout in the settings store -----------------------------------------------------------

namespace {

std::string VariantText(const Variant& V) {
  if (VarIsNull(V) || VarIsEmpty(V)) return {};
  return V.AsString();
}

int TokenNumber(std::string& Text) { return StrToIntDef(Trim(NextLayoutToken(Text)), 0); }

}  // namespace

void SaveColumnLayout(TVxDBGrid* Grid, const std::string& Key, const std::string& Section) {
  TRegIniFile Ini(Key);
  TDBGridColumns* Columns = Grid->Columns();
  Ini.WriteInteger(Section, "Count", Columns->Count());
  std::string Sablon;
  // Each template line ends with CR LF, so the stored value is the lines joined, ready for SetText
  // on load.
  for (int I = 0; I < Grid->FilterSablon()->Count(); ++I) Sablon += Grid->FilterSablon()->Strings(I) + "\r\n";
  Ini.WriteString(Section, "FilterSablon", Sablon);
  for (int I = 0; I < Columns->Count(); ++I) {
    TColumn* C = Columns->Items(I);
    std::string N = std::to_string(I);
    Ini.WriteString(Section, N,
                    C->FieldName() + "," + std::to_string(C->Width()) + "," +
                        QuoteLayoutValue(C->Title()->Caption()) + "," + (C->ReadOnly() ? "R" : ""));
    Ini.WriteString(Section, N + "_Title", FontToText(C->Title()->Font(), C->Title()->Color(), C->Title()->Alignment()));
    Ini.WriteString(Section, N + "_Data", FontToText(C->Font(), C->Color(), C->Alignment()));
    if (auto* V = dynamic_cast<TVxDBColumn*>(C)) {
      // The seven sort fields are sort type, sort caption, band index, in-place editor, footer
      // value, footer type and tag. They must stay in the order LoadColumnLayout reads them.
      Ini.WriteString(Section, N + "_Sort",
                      std::to_string(static_cast<int>(V->SortType())) + "," + QuoteLayoutValue(V->SortCaption()) +
                          "," + std::to_string(V->BandIndex()) + "," +
                          std::to_string(static_cast<int>(V->InplaceEditor())) + "," +
                          QuoteLayoutValue(VariantText(V->FooterValue())) + "," +
                          std::to_string(static_cast<int>(V->FooterType())) + "," + std::to_string(V->Tag()));
      if (!V->FooterText().empty()) Ini.WriteString(Section, N + "_Footer", QuoteLayoutValue(V->FooterText()));
    }
  }
}

void LoadColumnLayout(TVxDBGrid* Grid, const std::string& Key, const std::string& Section) {
  // BeginLayout and the fitting guard are set first. The finally object undoes them, restoring the
  // guard's earlier value, even when a read raises.
  Grid->BeginLayout();
  bool Guard = Grid->FittingGuard();
  Grid->SetFittingGuard(true);
  TFinally Done([Grid, Guard] {
    Grid->SetFittingGuard(Guard);
    Grid->EndLayout();
  });
  TRegIniFile Ini(Key);
  // The filter template is applied before the count is checked, so it still loads when the count
  // is absent or rejected.
  Grid->FilterSablon()->SetText(Ini.ReadString(Section, "FilterSablon", ""));
  int Count = StrToIntDef(Trim(Ini.ReadString(Section, "Count", "")), 0);
  // A saved layout holds the columns of a grid like this one: no more than
  // its own columns or the fields of its dataset. A larger count is damage
  // (read as it stands, it walks millions of missing values) and counts as
  // none: the grid keeps its columns.
  TDataSet* Data = Grid->DataSet();
  const int Most = std::max(Grid->Columns()->Count(), Data ? Data->FieldCount() : 0);
  if (Count <= 0 || Count > Most) return;
  TVxDBGridColumns* Columns = Grid->Columns();
  Columns->Clear();
  // An index whose value is empty is skipped without adding a column. The loaded columns then
  // close ranks and can number fewer than Count.
  for (int I = 0; I < Count; ++I) {
    std::string N = std::to_string(I);
    std::string Value = Ini.ReadString(Section, N, "");
    if (Value.empty()) continue;
    TColumn* C = Columns->Add();
    C->SetFieldName(NextLayoutToken(Value));
    int Width;
    // An unreadable width becomes 64. A negative width hides the column and leaves its width
    // unchanged.
    if (!TryStrToInt(Trim(NextLayoutToken(Value)), Width)) Width = 64;
    if (Width < 0) C->SetVisible(false);
    else C->SetWidth(Width);
    C->Title()->SetCaption(NextLayoutToken(Value));
    if (NextLayoutToken(Value).find('R') != std::string::npos) C->SetReadOnly(true);
    std::string Title = Ini.ReadString(Section, N + "_Title", "");
    if (!Title.empty()) {
      // The current colour and alignment are passed in, so fields missing from the saved text keep
      // them.
      TColor Color = C->Title()->Color();
      TAlignment Align = C->Title()->Alignment();
      TextToFont(Title, C->Title()->Font(), Color, Align);
      C->Title()->SetColor(Color);
      C->Title()->SetAlignment(Align);
    }
    std::string Data = Ini.ReadString(Section, N + "_Data", "");
    if (!Data.empty()) {
      TColor Color = C->Color();
      TAlignment Align = C->Alignment();
      TextToFont(Data, C->Font(), Color, Align);
      C->SetColor(Color);
      C->SetAlignment(Align);
    }
    auto* V = dynamic_cast<TVxDBColumn*>(C);
    if (!V) continue;
    std::string Sort = Ini.ReadString(Section, N + "_Sort", "");
    if (!Sort.empty()) {
      // Saved numbers are clamped to each enumeration's range: sort type 0 to 2, editor 0 to 8,
      // footer type 0 to 5. The editor type is written to the field directly, not through a
      // setter.
      V->SetSortType(static_cast<TVxSortType>(std::clamp(TokenNumber(Sort), 0, 2)));
      V->SetSortCaption(NextLayoutToken(Sort));
      V->SetBandIndex(TokenNumber(Sort));
      V->FInplaceEditor = static_cast<TVxInplaceEditorType>(std::clamp(TokenNumber(Sort), 0, 8));
      V->SetFooterValue(Variant(NextLayoutToken(Sort)));
      V->SetFooterType(static_cast<TVxFooterType>(std::clamp(TokenNumber(Sort), 0, 5)));
      V->SetTag(TokenNumber(Sort));
    }
    std::string Footer = Ini.ReadString(Section, N + "_Footer", "");
    if (!Footer.empty()) V->SetFooterText(NextLayoutToken(Footer));
  }
}

// --- The cell text writer -----------------------------------------------------------------------

void DrawColumnText(TCanvas* Canvas, const TRect& Rect, int DX, int DY, const std::string& Text, TAlignment Alignment,
                    TVxTextEllipsis Ellipsis, bool WordWrap, bool RightToLeft) {
  unsigned Align = DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX |
                   (Alignment == taRightJustify ? DT_RIGHT : Alignment == taCenter ? DT_CENTER : DT_LEFT);
  unsigned EllipsisFlag = Ellipsis == teEnd ? DT_END_ELLIPSIS : Ellipsis == teMiddle ? DT_PATH_ELLIPSIS : 0;
  // Every colour shows exactly here, so only an ellipsis takes the bitmap way.
  if (Ellipsis == teNone) {
    Canvas->Brush()->SetStyle(bsClear);
    TRect R = Rect;
    R.Left += DX;
    R.Right -= DX;
    R.Top += DY;
    R.Bottom -= DY;
    DrawText(Canvas->Handle(), Text, R,
             Align | (WordWrap ? DT_WORDBREAK : 0) | (RightToLeft ? DT_RTLREADING : 0));
    return;
  }
  // The ellipsis path draws into a bitmap the size of Rect, filled with the canvas brush's colour,
  // then copies it over Rect. An empty or inverted Rect draws nothing. The text is inset by DX and
  // DY at the top-left only and by one pixel at the right and bottom. Word wrap and right-to-left
  // reading are not applied here.
  int W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  if (W <= 0 || H <= 0) return;
  TBitmap B;
  B.SetWidth(W);
  B.SetHeight(H);
  TCanvas* C = B.Canvas();
  C->SetFont(Canvas->Font());
  C->SetBrush(Canvas->Brush());
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(TRect{0, 0, W, H});
  C->Brush()->SetStyle(bsClear);
  TRect R{DX, DY, W - 1, H - 1};
  DrawText(C->Handle(), Text, R, Align | EllipsisFlag);
  Canvas->CopyRect(Rect, C, TRect{0, 0, W, H});
}

// --- The numeric key filter -----------------------------------------------------------------------

int FormatIntDigits(const std::string& EditFormat) {
  // Example: "9999.99" gives 4 here and 2 from FormatDecimals. Characters other than "#", "0" and
  // "9" are not counted.
  int N = 0;
  for (char Ch : EditFormat) {
    if (Ch == ',' || Ch == '.') break;
    if (Ch == '#' || Ch == '0' || Ch == '9') ++N;
  }
  return N;
}

int FormatDecimals(const std::string& EditFormat) {
  size_t Sep = EditFormat.find_first_of(",.");
  if (Sep == std::string::npos) return 0;
  int N = 0;
  for (size_t I = Sep + 1; I < EditFormat.size(); ++I) {
    char Ch = EditFormat[I];
    if (Ch == ',' || Ch == '.') break;
    if (Ch == '#' || Ch == '0' || Ch == '9') ++N;
  }
  return N;
}

void NumericKeyFilter(TCustomEdit* Editor, char& Key, bool IsFloat, int IntDigits, int Decimals) {
  const char Separator = FormatSettings().DecimalSeparator;
  // The point key becomes the locale's decimal separator only for float fields.
  if (Key == '.' && IsFloat) Key = Separator;
  if (Key == '\n' || Key == '\r') {
    Key = 0;
    return;
  }
  if (IntDigits <= 0) return;
  int S = Editor->SelStart();
  std::string T = Editor->Text();
  size_t Found = T.find(Separator);
  // P is the index just past the separator, or 0 when there is none; S is the caret position.
  int P = Found == std::string::npos ? 0 : static_cast<int>(Found) + 1;
  // The text before the caret as a whole number, then the separator and the old decimals.
  auto Rebuild = [&] {
    size_t I = 0;
    std::string Before = T.substr(0, std::min<size_t>(S, T.size()));
    while (I < Before.size() && Before[I] == ' ') ++I;
    long long Whole = 0;
    for (; I < Before.size() && Before[I] >= '0' && Before[I] <= '9'; ++I) Whole = Whole * 10 + (Before[I] - '0');
    std::string New = std::to_string(Whole);
    int Caret = 0;
    if (Decimals > 0) {
      New += Separator;
      Caret = static_cast<int>(New.size());
      if (P > 0) New += T.substr(P, Decimals);
    }
    Editor->SetText(New);
    Editor->SetSelStart(Caret);
  };
  if (Key == '-') {
    if (S != 0) Key = 0;
    return;
  }
  if (Key == ',' || Key == '.') {
    // A separator key never inserts itself. When the text has no separator, or the caret stands no
    // further than just past it, the text is rebuilt around the caret. Otherwise the key is left
    // as it is.
    if (P == 0 || P >= S) {
      Rebuild();
      Key = 0;
    }
    return;
  }
  if (Key == ' ' || (Key >= 'A' && Key <= 'Z') || (Key >= 'a' && Key <= 'z')) {
    Key = 0;
    return;
  }
  if (Key < '0' || Key > '9') return;
  // In the decimal part, a digit is refused once the caret is Decimals places past the separator
  // (for example, caret 5 in "12,45"). In the whole part, a digit at IntDigits or beyond triggers
  // a rebuild when decimals are allowed, and is refused otherwise.
  if (Decimals > 0 && P != 0 && P <= S) {
    if (S - P >= Decimals) Key = 0;
  } else if (Decimals > 0) {
    if (S >= IntDigits) Rebuild();
  } else if (S >= IntDigits) {
    Key = 0;
  }
}

// --- Lists, glyphs, the check box, rows ------------------------------------------------------------

bool IsValueInList(const std::string& List, const std::string& Value) {
  if (List.empty()) return false;
  size_t Pos = 0;
  for (;;) {
    size_t Semi = List.find(';', Pos);
    // Items are trimmed, so "a; b ;c" holds "b"; an empty List matches nothing.
    std::string Item = Trim(List.substr(Pos, Semi == std::string::npos ? std::string::npos : Semi - Pos));
    if (AnsiSameText(Item, Value)) return true;
    if (Semi == std::string::npos) return false;
    Pos = Semi + 1;
  }
}

namespace {

// Freed when the unit ends (or by FreeGridGlyphs).
std::unique_ptr<TBitmap> Glyphs[6];
const char* const GlyphNames[6] = {"VXG_BLOB", "VXG_MEMO", "VXG_PICT", "VXG_OLE", "VXG_ARROWASC", "VXG_ARROWDESC"};

}  // namespace

TBitmap* GetGridGlyph(int Index) {
  if (Index < 0 || Index > 5) return nullptr;
  // Each glyph is loaded from its resource on first request and then kept. The returned pointer
  // stays owned by the cache and is invalid after FreeGridGlyphs; the next request loads the glyph
  // again.
  if (!Glyphs[Index]) {
    auto B = std::make_unique<TBitmap>();
    B->LoadFromResourceName(GlyphNames[Index]);
    Glyphs[Index] = std::move(B);
  }
  return Glyphs[Index].get();
}

void FreeGridGlyphs() {
  for (auto& G : Glyphs) G.reset();
}

void MeasureCheckBox() {
  TBitmap B;
  LoadSystemBitmap(&B, OBM_CHECKBOXES);
  // The system check-box bitmap holds the boxes four across and three down. One box is therefore a
  // quarter of its width and a third of its height.
  CheckBoxWidth = B.Width() / 4;
  CheckBoxHeight = B.Height() / 3;
}

void InvalidateGridRow(TVxDBGrid* Grid, int Row) {
  for (int I = 0; I < Grid->ColCount(); ++I) Grid->InvalidateCell(I, Row);
}

}  // namespace vx
