/*
 * Implements three owner-drawn combo boxes. The base class keeps the window's style bits and item
 * height in step with its chosen kind and its font. The colour box fills its list from one fixed
 * colour table, stores each colour as its item's object and draws a swatch. The font box lists
 * screen and/or printer font families that pass its option filters, stores each family's kind bits
 * as the object and draws a marker picture. Both rebuild their list in CreateWnd, so any change
 * that recreates the window also rebuilds the list, and each keeps its chosen value across the
 * rebuild.
 */
#include "pagell/ui/VxCombos.h"

#include <algorithm>

#include "pagell/ui/VxUtilVcl.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/NumConv.h"
#include "rtl/StringList.h"
#include "ui/FontFamilies.h"

namespace vx {

namespace {

// Item data kept in the list's objects, as the class library keeps numbers
// there: a colour value, or a font's kind bits. Never dereferenced.
TObject* AsObject(uint32_t Value) { return reinterpret_cast<TObject*>(static_cast<uintptr_t>(Value)); }
// The round trip keeps all 32 bits: AsObject(0x123) read back through FromObject gives 0x123.
uint32_t FromObject(TObject* Object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Object)); }

// The font box's flag of a family that is not a symbol font.
constexpr unsigned NotSymbolFlag = 0x10000;

// 0xFF0000nn, the other spelling of system colour nn.
TColor NormalColor(TColor Value) {
  const uint32_t V = static_cast<uint32_t>(Value);
  // Only a top byte of 0xFF with the next two bytes zero counts: 0xFF000005 becomes SysColor(5),
  // while 0x00FF0000 or 0xFF010005 pass through unchanged.
  if ((V & 0xFFFFFF00u) == 0xFF000000u) return SysColor(static_cast<int>(V & 0xFF));
  return Value;
}

}  // namespace

// --- TOwnerDrawComboBox ---

VX_CLASS_IMPL(TOwnerDrawComboBox) {}

TOwnerDrawComboBox::TOwnerDrawComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  // Fixed owner draw makes DrawItem paint every item, all at one height.
  SetStyle(csOwnerDrawFixed);
}

void TOwnerDrawComboBox::SetComboStyle(TOwnerDrawComboStyle Value) {
  if (FComboStyle == Value) return;
  FComboStyle = Value;
  // The kind is chosen in CreateParams when the window is made, so a new style needs a new window.
  RecreateWnd();
}

bool TOwnerDrawComboBox::Reading() const {
  // True while the component is being loaded or read from a stream; setters use it to hold back
  // OnChange or to defer work.
  return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
}

int TOwnerDrawComboBox::GetItemHeight() {
  // Measured on a throwaway bitmap's canvas, so it works before the box has a window. A text
  // height of 13 gives 14; a height of 6 gives 9.
  TBitmap Screen;
  Screen.Canvas()->SetFont(Font());
  return std::max(9, Screen.Canvas()->TextHeight("W") + 1);
}

void TOwnerDrawComboBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  static const unsigned Kinds[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST};
  // The low eight bits are cleared so no kind or owner-draw bit from the inherited call survives.
  // Kinds must stay in the same order as ocsDropDown, ocsSimple, ocsDropDownList, because
  // FComboStyle indexes it.
  Params.Style = (Params.Style & ~0xFFu) | CBS_OWNERDRAWFIXED | Kinds[FComboStyle];
}

void TOwnerDrawComboBox::CreateWnd() {
  // The height is set before the window exists: it makes no new window.
  SetItemHeight(GetItemHeight());
  inherited::CreateWnd();
}

void TOwnerDrawComboBox::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  SetItemHeight(GetItemHeight());  // a new window when the height changed
}

// --- TVxColorComboBox ---

VX_CLASS_IMPL(TVxColorComboBox) {
  P.Prop("ColorValue", &TVxColorComboBox::ColorValue, &TVxColorComboBox::SetColorValue).Default(clBlack);
  P.Prop("DisplayNames", &TVxColorComboBox::DisplayNames, &TVxColorComboBox::SetDisplayNames).Default(true);
}

const std::vector<TColor>& TVxColorComboBox::BuiltInColors() {
  // Built once, on the first call, and shared by every colour box. Positions in this vector are
  // what ColorName uses to index ColorNames, so line n of ColorNames names entry n even when
  // default or none is left out of the list.
  static const std::vector<TColor> Colors = [] {
    std::vector<TColor> C = {clBlack, clMaroon, clGreen, clOlive, clBlue, clFuchsia, clNavy,
                             clPurple, clSilver, clRed, clLime, clYellow};
    for (int I = COLOR_SCROLLBAR; I <= COLOR_INFOBK; ++I) C.push_back(SysColor(I));
    for (int I : {COLOR_HOTLIGHT, COLOR_MENUHILIGHT, COLOR_MENUBAR}) C.push_back(SysColor(I));
    for (uint32_t V : {0x808000u, 0x808080u, 0xFFFF00u, 0xC0C0C0u, 0x808080u, 0xFFFFFFu, 0xC0DCC0u, 0xFFFBF0u,
                       0xA6CAF0u, 0xA4A0A0u})
      C.push_back(MakeColor(V));
    // None and default come last, so leaving them out never shifts the positions of the earlier
    // colours.
    C.push_back(clNone);
    C.push_back(clDefault);
    return C;
  }();
  return Colors;
}

TVxColorComboBox::TVxColorComboBox(TComponent* AOwner)
    : TOwnerDrawComboBox(AOwner), FColorNames(std::make_unique<TStringList>()) {
  // Any edit to the names rebuilds the list through NamesChanged.
  FColorNames->OnChange = [this](TObject*) { NamesChanged(); };
}

// Unhooked here, so no later change to the name list reaches NamesChanged while the box is being
// destroyed.
TVxColorComboBox::~TVxColorComboBox() { FColorNames->OnChange = nullptr; }

std::string TVxColorComboBox::ColorName(int Position, TColor Color) const {
  // A non-empty line of ColorNames wins. Otherwise clDefault is "Default" and any other colour
  // drops the first two characters of ColorToString, so "clRed" becomes "Red".
  if (Position < FColorNames->Count() && !FColorNames->Strings(Position).empty()) return FColorNames->Strings(Position);
  if (Color == clDefault) return "Default";
  return ColorToString(Color).substr(2);
}

void TVxColorComboBox::PopulateList() {
  Items()->BeginUpdate();
  Items()->Clear();
  const auto& Colors = BuiltInColors();
  for (int I = 0; I < static_cast<int>(Colors.size()); ++I) {
    if (Colors[I] == clDefault && !FOptions.Contains(coIncludeDefault)) continue;
    if (Colors[I] == clNone && !FOptions.Contains(coIncludeNone)) continue;
    // The colour is kept as the item's object and read back by Colors.
    Items()->AddObject(ColorName(I, Colors[I]), AsObject(static_cast<uint32_t>(Colors[I])));
  }
  Items()->EndUpdate();
}

TColor TVxColorComboBox::Colors(int Index) const { return static_cast<TColor>(FromObject(Items()->Objects(Index))); }

void TVxColorComboBox::CreateWnd() {
  inherited::CreateWnd();
  PopulateList();
  // The colour is chosen again in the new list.
  const TColor Value = FColorValue;
  // Clearing the selection defeats SetColorValue's early return, so the same value is searched for
  // again in the new list.
  SetItemIndex(-1);
  SetColorValue(Value);
}

TColor TVxColorComboBox::ColorValue() const {
  // Typed text is used only in an editable box with no item selected. It is matched
  // case-insensitively against the item names ("red" gives clRed), then parsed as a number ("255"
  // gives 255), and otherwise the last value stands.
  if (IsListStyle() || ItemIndex() >= 0) return FColorValue;
  const std::string Typed = GetText();
  for (int I = 0; I < Items()->Count(); ++I)
    if (SameText(Items()->Strings(I), Typed)) return Colors(I);
  int Number = 0;
  if (TryStrToInt(Typed, Number)) return static_cast<TColor>(Number);
  return FColorValue;
}

void TVxColorComboBox::SetColorValue(TColor AValue) {
  const TColor Value = NormalColor(AValue);
  // The lookup is skipped only when an item is already selected and the value is unchanged.
  if (ItemIndex() >= 0 && Value == FColorValue) return;
  FColorValue = Value;
  int Found = -1;
  for (int I = 0; I < Items()->Count() && Found < 0; ++I)
    if (Colors(I) == Value) Found = I;
  // If no item matches, a list-style box clears its selection, while an editable box shows the
  // colour's name, with a leading "cl" dropped.
  if (Found >= 0)
    SetItemIndex(Found);
  else if (IsListStyle())
    SetItemIndex(-1);
  else
    SetText(ColorToString(Value).substr(0, 2) == "cl" ? ColorToString(Value).substr(2) : ColorToString(Value));
  if (!Reading() && OnChange) OnChange(this);
}

void TVxColorComboBox::SetColorNames(TStrings* Value) { FColorNames->Assign(Value); }

void TVxColorComboBox::NamesChanged() {
  const TColor Value = FColorValue;
  // With a window, RecreateWnd refills the list through CreateWnd; without one, the list is filled
  // directly. The colour is restored afterwards because the rebuild can pass through Change or
  // SetColorValue.
  RecreateWnd();
  if (!HandleAllocated()) PopulateList();
  FColorValue = Value;
}

void TVxColorComboBox::SetDisplayNames(bool Value) {
  FDisplayNames = Value;
  Invalidate();
}

void TVxColorComboBox::SetOptions(TVxColorComboOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  // The new options take effect when CreateWnd refills the list.
  RecreateWnd();
}

void TVxColorComboBox::Click() {
  // The value is updated before the inherited Click, so the user's handlers see the new colour.
  if (ItemIndex() >= 0) SetColorValue(Colors(ItemIndex()));
  inherited::Click();
}

void TVxColorComboBox::Change() {
  const TColor Value = ColorValue();
  // OnChange fires only when the text has really changed the colour.
  if (Value == FColorValue) return;
  FColorValue = Value;
  if (!Reading() && OnChange) OnChange(this);
}

void TVxColorComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = Canvas();
  C->FillRect(Rect);
  const TColor Color = Colors(Index);
  const int32_t Rgb = ColorToRGB(Color);
  // With names shown, the swatch is a box 22 pixels wide at the left; without them it fills the
  // row. For Left 0, Top 0, Bottom 16, the outline is (2,2,24,14), the fill (3,3,23,13) and the
  // text starts at 28.
  TRect Swatch(Rect.Left + 2, Rect.Top + 2, FDisplayNames ? Rect.Left + 24 : Rect.Right - 3, Rect.Bottom - 2);
  const bool Light = GetRValue(Rgb) > 192 || GetGValue(Rgb) > 192 || GetBValue(Rgb) > 192;
  // Light colours (any channel above 192) get a black outline, dark selected ones a white outline,
  // and dark unselected ones an outline in their own colour, which leaves no visible border.
  const TColor Outline = Light ? clBlack : State.Contains(odSelected) ? clWhite : Color;
  const TColor SavedBrush = C->Brush()->Color();
  C->Brush()->SetColor(Outline);
  C->FillRect(Swatch);
  C->Brush()->SetColor(Color);
  C->FillRect(TRect(Swatch.Left + 1, Swatch.Top + 1, Swatch.Right - 1, Swatch.Bottom - 1));
  // The brush is restored so the text and later items use the box's own background.
  C->Brush()->SetColor(SavedBrush);
  if (!FDisplayNames) return;
  TRect Text(Rect.Left + 28, Rect.Top, Rect.Right, Rect.Bottom);
  DrawText(C, Items()->Strings(Index), Text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// --- TVxFontComboBox ---

VX_CLASS_IMPL(TVxFontComboBox) {
  P.Prop("FontName", &TVxFontComboBox::FontName, &TVxFontComboBox::SetFontName);
  P.Prop("UseFonts", &TVxFontComboBox::UseFonts, &TVxFontComboBox::SetUseFonts).Default(false);
}

TVxFontComboBox::TVxFontComboBox(TComponent* AOwner) : TOwnerDrawComboBox(AOwner) {
  FTrueTypeBmp = CreateBitmapFromResource("TRUETYPE_FNT");
  // Both marker pictures come from resources, and a missing one raises an error at construction.
  if (!FTrueTypeBmp) RaiseResNotFound("TRUETYPE_FNT");
  FDeviceBmp = CreateBitmapFromResource("DEVICE_FNT");
  if (!FDeviceBmp) RaiseResNotFound("DEVICE_FNT");
  // Sorting keeps the families in alphabetical order whatever the enumeration order.
  SetSorted(true);
}

TVxFontComboBox::~TVxFontComboBox() = default;

int TVxFontComboBox::GetItemHeight() {
  // Each row must be tall enough for the marker picture: with a picture 15 high, a font height of
  // 10 gives 14.
  return std::max(inherited::GetItemHeight(), FTrueTypeBmp->Height() - 1);
}

// The object holds the family's kind bits plus NotSymbolFlag; FontType masks the flag off and
// NotSymbol tests it.
unsigned TVxFontComboBox::FontType(int Index) const { return FromObject(Items()->Objects(Index)) & ~NotSymbolFlag; }
bool TVxFontComboBox::NotSymbol(int Index) const { return (FromObject(Items()->Objects(Index)) & NotSymbolFlag) != 0; }

void TVxFontComboBox::PopulateList() {
  // Enumeration needs a window; CreateWnd calls this again once one exists.
  if (!HandleAllocated()) return;
  // FUpdating silences FireChange for the whole rebuild.
  FUpdating = true;
  Items()->BeginUpdate();
  try {
    Items()->Clear();
    auto AddFamilies = [this](bool Printer) {
      for (const TFontFamily& F : EnumFontFamilies(Printer)) {
        // Each option set narrows the list further. Foe example, foTrueTypeOnly together with
        // foFixedPitchOnly rejects a proportional TrueType family.
        bool Accept = !(FOptions.Contains(foAnsiOnly) && F.Charset != ANSI_CHARSET);
        if (FOptions.Contains(foTrueTypeOnly)) Accept = Accept && (F.FontType & TRUETYPE_FONTTYPE);
        if (FOptions.Contains(foFixedPitchOnly)) Accept = Accept && F.Pitch == fpFixed;
        if (FOptions.Contains(foOEMFontsOnly)) Accept = Accept && F.Charset == OEM_CHARSET;
        if (FOptions.Contains(foNoOEMFonts)) Accept = Accept && F.Charset != OEM_CHARSET;
        if (FOptions.Contains(foNoSymbolFonts)) Accept = Accept && F.Charset != SYMBOL_CHARSET;
        if (FOptions.Contains(foScalableOnly)) Accept = Accept && !(F.FontType & RASTER_FONTTYPE);
        // A family found on both the screen and the printer is listed once, with the kind bits of
        // the first one seen.
        if (!Accept || Items()->IndexOf(F.Name) >= 0) continue;
        const unsigned Flags = F.FontType | (F.Charset != SYMBOL_CHARSET ? NotSymbolFlag : 0);
        Items()->AddObject(F.Name, AsObject(Flags));
      }
    };
    // fdScreen lists only the screen, fdPrinter only the printer, and fdBoth screen first, then
    // printer.
    if (FDevice != fdPrinter) AddFamilies(false);
    if (FDevice != fdScreen) {
      try {
        AddFamilies(true);
      } catch (const Exception&) {
        // No printer: its fonts are skipped.
      }
    }
  } catch (...) {
    // On any failure the update lock and the flag are released before the exception is rethrown.
    Items()->EndUpdate();
    FUpdating = false;
    throw;
  }
  Items()->EndUpdate();
  FUpdating = false;
}

void TVxFontComboBox::CreateWnd() {
  // The name is read before the old window goes, since FontName is the box's text.
  const std::string Name = FontName();
  inherited::CreateWnd();
  ListAgain(Name);
}

void TVxFontComboBox::FontsChanged() { ListAgain(FontName()); }

void TVxFontComboBox::ListAgain(const std::string& Name) {
  PopulateList();
  // The selection and text are cleared silently, then Name is chosen. If the result differs, for
  // example a family no longer listed in a list-style box, which leaves the text empty, a change
  // is reported.
  FUpdating = true;
  SetItemIndex(-1);
  SetText("");
  FUpdating = false;
  SetFontName(Name);
  if (!SameText(FontName(), Name)) FireChange();
}

void TVxFontComboBox::FireChange() {
  // No OnChange while loading or while the list is being rebuilt or set internally.
  if (!Reading() && !FUpdating && OnChange) OnChange(this);
}

void TVxFontComboBox::SetFontName(const std::string& Value) {
  // An empty name is always applied again, even when the box already shows empty text.
  if (Value == FontName() && !Value.empty()) return;
  // While loading, only the text is kept; CreateWnd later chooses it in the list.
  if (Reading()) {
    SetText(Value);
    return;
  }
  // Forces a window, so PopulateList has filled the list before the search.
  HandleNeeded();
  int Found = -1;
  for (int I = 0; I < Items()->Count() && Found < 0; ++I)
    if (SameText(Items()->Strings(I), Value)) Found = I;
  if (Found >= 0) {
    SetItemIndex(Found);
  } else if (IsListStyle()) {
    SetItemIndex(-1);
  } else {
    SetText(Value);
  }
  FireChange();
}

void TVxFontComboBox::Relist() {
  if (!HandleAllocated()) return;
  const std::string Name = FontName();
  PopulateList();
  FUpdating = true;
  // The chosen name is kept across the rebuild, and a change is reported only if it was lost.
  const int Index = Name.empty() ? -1 : Items()->IndexOf(Name);
  SetItemIndex(Index);
  if (Index < 0 && !IsListStyle()) SetText(Name);
  FUpdating = false;
  if (FontName() != Name) FireChange();
}

void TVxFontComboBox::SetDevice(TFontDevice Value) {
  if (FDevice == Value) return;
  FDevice = Value;
  Relist();
}

void TVxFontComboBox::SetOptions(TFontListOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  Relist();
}

void TVxFontComboBox::SetTrueTypeOnly(bool Value) {
  TFontListOptions O = FOptions;
  if (Value)
    O.Include(foTrueTypeOnly);
  else
    O.Exclude(foTrueTypeOnly);
  // Goes through SetOptions, so the list is rebuilt only when the option really changes.
  SetOptions(O);
}

void TVxFontComboBox::SetUseFonts(bool Value) {
  FUseFonts = Value;
  Invalidate();
}

void TVxFontComboBox::Click() {
  inherited::Click();
  FireChange();
}

void TVxFontComboBox::Change() {
  if (IsListStyle()) return;
  // Typing the exact name of an item, such as "Arial", selects that item silently before the
  // change is reported.
  const int Index = Items()->IndexOf(GetText());
  if (Index >= 0 && Index != ItemIndex()) {
    FUpdating = true;
    SetItemIndex(Index);
    FUpdating = false;
  }
  FireChange();
}

void TVxFontComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* C = Canvas();
  C->FillRect(Rect);
  const unsigned Type = FontType(Index);
  // The TrueType picture is tested first; raster families get no picture.
  TBitmap* Marker = (Type & TRUETYPE_FONTTYPE) ? FTrueTypeBmp.get() : (Type & DEVICE_FONTTYPE) ? FDeviceBmp.get() : nullptr;
  // Without a picture the text still starts 26 pixels in, so it lines up with rows that have one.
  int TextLeft = Rect.Left + 20 + 6;
  if (Marker) {
    Marker->SetTransparent(true);
    C->Draw(Rect.Left + 2, Rect.Top + (Rect.Height() - Marker->Height()) / 2, Marker);
    TextLeft = Rect.Left + Marker->Width() + 6;
  }
  // With UseFonts, each name is drawn in its own face, while symbol families keep the canvas font
  // so their names stay readable.
  if (FUseFonts && NotSymbol(Index)) C->Font()->SetName(Items()->Strings(Index));
  TRect Text(TextLeft, Rect.Top, Rect.Right, Rect.Bottom);
  DrawText(C, Items()->Strings(Index), Text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

}  // namespace vx
