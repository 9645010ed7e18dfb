#include "testing/rtl/TaxFormStandIns.h"

#include <algorithm>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Reader.h"

namespace vx::standin {

// Built once on first call; the same table serves every TColor lookup.
const TIntegerIdents& IntegerIdentsOf(TColor) {
  static const TIntegerIdents Idents{{clBtnFace, "clBtnFace"}, {clWindow, "clWindow"},
                                     {clWindowText, "clWindowText"}, {clNavy, "clNavy"}, {0xFFFFFF, "clWhite"}};
  return Idents;
}

const TIntegerIdents& IntegerIdentsOf(TFontCharset) {
  static const TIntegerIdents Idents{{0, "ANSI_CHARSET"}, {1, "DEFAULT_CHARSET"}, {238, "EASTEUROPE_CHARSET"}};
  return Idents;
}

void TFont::Assign(TPersistent* Source) {
  auto* F = dynamic_cast<TFont*>(Source);
  // Any source that is not a TFont goes to the base Assign.
  if (F == nullptr) return inherited::Assign(Source);
  Charset = F->Charset;
  Color = F->Color;
  Height = F->Height;
  Name = F->Name;
  Style = F->Style;
}

VX_CLASS_IMPL(TFont) {
  // Each Default equals the initial value of its field; Name has none.
  P.Prop("Charset", &TFont::Charset, &TFont::Charset).Default(1);
  P.Prop("Color", &TFont::Color, &TFont::Color).Default(clWindowText);
  P.Prop("Height", &TFont::Height, &TFont::Height).Default(-11);
  P.Prop("Name", &TFont::Name, &TFont::Name);
  P.Prop("Style", &TFont::Style, &TFont::Style).Default(TFontStyles{});
}

// Deletes children from the back. Each child's destructor calls SetParentComponent(nullptr), which
// erases it from this list, so the loop shrinks the list to empty.
TStandIn::~TStandIn() {
  Destroying();
  while (!FChildren.empty()) delete FChildren.back();
  SetParentComponent(nullptr);
}

void TStandIn::SetParentComponent(TComponent* Value) {
  if (FParent != nullptr) std::erase(FParent->FChildren, this);
  FParent = dynamic_cast<TStandIn*>(Value);
  if (FParent != nullptr) FParent->FChildren.push_back(this);
}

// Only children owned by Root are reported.
void TStandIn::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TStandIn* C : FChildren)
    if (C->Owner() == Root) Proc(C);
}

void TStandIn::ReadState(TReader* Reader) {
  // The parent is set before the properties are read, so children join the list in the order they
  // are read.
  SetParentComponent(Reader->Parent());
  inherited::ReadState(Reader);
}

void TStandIn::SetChildOrder(TComponent* Child, int Order) {
  auto It = std::find(FChildren.begin(), FChildren.end(), Child);
  if (It == FChildren.end()) return;
  FChildren.erase(It);
  // The clamp comes after the removal: among three children, Order 10 puts the child at index 2
  // (last), and -1 puts it first.
  Order = std::clamp(Order, 0, static_cast<int>(FChildren.size()));
  FChildren.insert(FChildren.begin() + Order, static_cast<TStandIn*>(Child));
}

void TStandIn::Loaded() {
  // Taken before the base Loaded runs.
  LoadingWhenLoaded = ComponentState().Contains(csLoading);
  inherited::Loaded();
  ++LoadedCount;
}

VX_CLASS_IMPL(TStandIn) {}

// TNyEdit passes false and so has no Height property.
template <class C>
void Bounds(TClassBuilder<C>& P, bool WithHeight = true) {
  P.Prop("Left", &C::Left, &C::Left);
  P.Prop("Top", &C::Top, &C::Top);
  P.Prop("Width", &C::Width, &C::Width);
  if (WithHeight) P.Prop("Height", &C::Height, &C::Height);
}

VX_CLASS_IMPL(TPanel) {
  Bounds(P);
  P.Prop("BevelOuter", &TPanel::BevelOuter, &TPanel::BevelOuter).Default(bvRaised);
  P.Prop("Color", &TPanel::Color, &TPanel::Color).Default(clBtnFace);
  P.Prop("TabOrder", &TPanel::TabOrder, &TPanel::TabOrder);
}

VX_CLASS_IMPL(TNyPageControl) {
  Bounds(P);
  P.Prop("ActivePage", &TNyPageControl::ActivePage, &TNyPageControl::ActivePage);
  P.Prop("Align", &TNyPageControl::Align, &TNyPageControl::Align).Default(alNone);
  P.Prop("TabOrder", &TNyPageControl::TabOrder, &TNyPageControl::TabOrder);
}

VX_CLASS_IMPL(TNyTabSheet) {
  P.Prop("Caption", &TNyTabSheet::Caption, &TNyTabSheet::Caption);
  P.Prop("PageIdent", &TNyTabSheet::PageIdent, &TNyTabSheet::PageIdent);
  P.Prop("DynamicPage", &TNyTabSheet::DynamicPage, &TNyTabSheet::DynamicPage).Default(false);
  P.Prop("ActiveDynPage", &TNyTabSheet::ActiveDynPage, &TNyTabSheet::ActiveDynPage);
}

VX_CLASS_IMPL(TNyScrollBox) {
  Bounds(P);
  P.Prop("Align", &TNyScrollBox::Align, &TNyScrollBox::Align).Default(alNone);
  P.Prop("TabOrder", &TNyScrollBox::TabOrder, &TNyScrollBox::TabOrder);
}

VX_CLASS_IMPL(TNyPage) {
  Bounds(P);
  P.Prop("Align", &TNyPage::Align, &TNyPage::Align).Default(alNone);
  P.Prop("Orientation", &TNyPage::Orientation, &TNyPage::Orientation).Default(nyPortrait);
  P.Prop("TabOrder", &TNyPage::TabOrder, &TNyPage::TabOrder);
}

VX_CLASS_IMPL(TNyLabel) {
  Bounds(P);
  P.Prop("Caption", &TNyLabel::Caption, &TNyLabel::Caption);
  // Font is set by copying into the label's own TFont, which its destructor deletes. It is stored
  // only when ParentFont is false.
  P.Prop("Font", &TNyLabel::Font, [](TNyLabel& L, TFont* F) { L.Font->Assign(F); }).Stored(&TNyLabel::IsFontStored);
  P.Prop("ParentFont", &TNyLabel::ParentFont, &TNyLabel::ParentFont).Default(true);
}

VX_CLASS_IMPL(TNyPanel) {
  Bounds(P);
  P.Prop("BlockIdent", &TNyPanel::BlockIdent, &TNyPanel::BlockIdent);
  P.Prop("TabOrder", &TNyPanel::TabOrder, &TNyPanel::TabOrder);
}

VX_CLASS_IMPL(TNyEdit) {
  Bounds(P, false);
  P.Prop("Sorszam", &TNyEdit::Sorszam, &TNyEdit::Sorszam);
  P.Prop("EditCell", &TNyEdit::EditCell, &TNyEdit::EditCell).Default(false);
  P.Prop("TxtLength", &TNyEdit::TxtLength, &TNyEdit::TxtLength).Default(0);
  P.Prop("Mask", &TNyEdit::Mask, &TNyEdit::Mask);
  P.Prop("Alignment", &TNyEdit::Alignment, &TNyEdit::Alignment).Default(taLeftJustify);
  P.Prop("Id", &TNyEdit::Id, &TNyEdit::Id);
}

VX_CLASS_IMPL(TNyMemo) {
  Bounds(P);
  // Lines are likewise copied into the memo's own list.
  P.Prop("Lines", &TNyMemo::Lines, [](TNyMemo& M, TStringList* L) { M.Lines->Assign(L); });
  P.Prop("TabOrder", &TNyMemo::TabOrder, &TNyMemo::TabOrder);
}

VX_CLASS_IMPL(TCell) { P.Prop("Text", &TCell::Text, &TCell::Text); }

VX_CLASS_IMPL(TCellsItem) {
  // Cells, like Rows and Cols, has only a getter, which returns the owned collection. It is stored
  // only when it holds cells.
  P.Prop("Cells", [](TCellsItem& I) { return &I.Cells; }).Stored(&TCellsItem::HasCells);
  P.Prop("Size", &TCellsItem::Size, &TCellsItem::Size).Default(20);
  P.Prop("Ident", &TCellsItem::Ident, &TCellsItem::Ident);
}

VX_CLASS_IMPL(TNyGridEdit) {
  Bounds(P);
  P.Prop("BlockIdent", &TNyGridEdit::BlockIdent, &TNyGridEdit::BlockIdent);
  P.Prop("Rows", [](TNyGridEdit& G) { return &G.Rows; });
  P.Prop("Cols", [](TNyGridEdit& G) { return &G.Cols; });
  P.Prop("TabOrder", &TNyGridEdit::TabOrder, &TNyGridEdit::TabOrder);
}

// Lists ten classes; TStandIn, TFont and the collection items are not among them.
void RegisterTaxFormStandIns() {
  RegisterClasses({TPanel::StaticClass(), TNyPageControl::StaticClass(), TNyTabSheet::StaticClass(),
                   TNyScrollBox::StaticClass(), TNyPage::StaticClass(), TNyLabel::StaticClass(),
                   TNyPanel::StaticClass(), TNyEdit::StaticClass(), TNyMemo::StaticClass(),
                   TNyGridEdit::StaticClass()});
}

}  // namespace vx::standin
