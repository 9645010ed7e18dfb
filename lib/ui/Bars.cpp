// The status bar and the tool bar with its buttons (ComCtrls.h).
#include <algorithm>

#include "rtl/ClassBuilder.h"
#include "ui/ComCtrls.h"
#include "ui/DrawUtils.h"
#include "ui/ImgList.h"

namespace vx {

// --- TStatusPanel, TStatusPanels ---------------------------------------------------------------------

VX_CLASS_IMPL(TStatusPanel) {
  // Registers each published property by name with its getter and setter; Default records the
  // value given with it.
  P.Prop("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
  P.Prop("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
  P.Prop("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
  P.Prop("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).Default(50);
}

TStatusPanel::TStatusPanel(TCollection* Collection) : TCollectionItem(Collection) {}

// An unchanged caption returns before Changed, so it causes no repaint. The other panel setters
// call Changed even when the value is the same.
void TStatusPanel::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed(false);
}

void TStatusPanel::SetWidth(int Value) {
  // Negative widths are clamped to 0. For example, SetWidth(-5) stores 0, and PanelRect still adds
  // the 2-pixel gap after a zero-width panel.
  FWidth = std::max(0, Value);
  Changed(false);
}

void TStatusPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  FBevel = Value;
  Changed(false);
}

VX_CLASS_IMPL(TStatusPanels) {}

TStatusPanels::TStatusPanels(TStatusBar* AOwner)
    : TOwnedCollection(AOwner, TStatusPanel::StaticClass()), FBar(AOwner) {}

// Every panel setter ends here through Changed(false). The whole bar is repainted, not just the
// one panel.
void TStatusPanels::Update(TCollectionItem*) {
  if (FBar) FBar->Invalidate();
}

// --- TStatusBar ------------------------------------------------------------------------------------------

namespace {

// Room in pixels kept free at the right of the last panel when SizeGrip is on. The grip's
// outermost line starts at R - 11 - 2, which is 13 pixels left of the right edge.
constexpr int GripSize = 13;

// Left justification maps to 0, so DrawText keeps its default left alignment.
unsigned AlignFlags(TAlignment A) { return A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : 0; }

}  // namespace

VX_CLASS_IMPL(TStatusBar) {
  P.Prop("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
  P.Prop("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
  P.Prop("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
  P.Prop("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true);
}

// The panel collection is created here and lives until the destructor, so Paint uses FPanels
// without a null check.
TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner), FPanels(std::make_unique<TStatusPanels>(this)) {
  FControlStyle.Exclude(csSetCaption).Include(csOpaque);
  // Keeps the current position and gives the default 200 x 19 size; the bar then docks to the
  // bottom of its parent.
  SetBounds(Left(), Top(), 200, 19);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() {
  // Destroying() runs first, then the panels are freed explicitly, before the unique_ptr member
  // would be destroyed on its own.
  Destroying();
  FPanels.reset();
}

// Copies Value's panels into the bar's own collection; Value itself is not adopted, and the caller
// keeps it.
void TStatusBar::SetPanels(TStatusPanels* Value) { FPanels->Assign(Value); }

// These three setters repaint even when the value is unchanged.
void TStatusBar::SetSimplePanel(bool Value) {
  FSimplePanel = Value;
  Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& Value) {
  FSimpleText = Value;
  Invalidate();
}

void TStatusBar::SetSizeGrip(bool Value) {
  FSizeGrip = Value;
  Invalidate();
}

// Panels run left to right from X = 0, each followed by a 2-pixel gap, and the last one stretches
// to the client width. For example, widths 50, 80 and 40 in a 300-wide bar give 0..50, 52..132 and
// 134..300. An index out of range gives an empty rect.
TRect TStatusBar::PanelRect(int Index) const {
  const int N = FPanels ? FPanels->Count() : 0;
  if (Index < 0 || Index >= N) return {};
  int X = 0;
  for (int I = 0; I < Index; ++I) X += FPanels->Items(I)->Width() + 2;
  const int Right = Index == N - 1 ? ClientWidth() : X + FPanels->Items(Index)->Width();
  // When earlier panels already reach past the client width, Right would be left of X; max turns
  // that into a zero-width rect instead of a negative one.
  return Rect(X, 2, std::max(X, Right), ClientHeight());
}

void TStatusBar::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(ClientRect());
  C->SetFont(Font());
  // Draws one panel: an optional bevel, then text inset 2 pixels at the sides and 1 at top and
  // bottom. The brush is clear while the text is drawn so the face shows behind it, and is made
  // solid again afterwards.
  auto Panel = [&](TRect R, const std::string& Text, TAlignment Align, TStatusPanelBevel Bevel) {
    if (Bevel != pbNone) DrawEdge(C, R, Bevel == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    TRect T = Rect(R.Left + 2, R.Top + 1, R.Right - 2, R.Bottom - 1);
    C->Brush()->SetStyle(bsClear);
    DrawText(C, Text, T, AlignFlags(Align) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    C->Brush()->SetStyle(bsSolid);
  };
  const int GripRoom = FSizeGrip ? GripSize : 0;
  // With SimplePanel on, or with no panels at all, one panel across the whole width shows
  // SimpleText. It is bevelled only in the no-panels case.
  if (FSimplePanel || FPanels->Count() == 0) {
    Panel(Rect(0, 2, ClientWidth(), ClientHeight()), FSimpleText, taLeftJustify, FSimplePanel ? pbNone : pbLowered);
  } else {
    for (int I = 0; I < FPanels->Count(); ++I) {
      TStatusPanel* P = FPanels->Items(I);
      TRect R = PanelRect(I);
      // Only the last panel gives up the grip room, and it is clamped so its width never goes
      // negative.
      if (I == FPanels->Count() - 1) R.Right = std::max(R.Left, R.Right - GripRoom);
      Panel(R, P->Text(), P->Alignment(), P->Bevel());
    }
  }
  if (FSizeGrip) {
    // Three pairs of diagonal lines in the bottom-right corner.
    const int R = ClientWidth() - 1, B = ClientHeight() - 1;
    // D = 0, 1, 2 gives O = 3, 7, 11. Each pair is one highlight line and two shadow lines,
    // running at 45 degrees from the bottom edge to the right edge; for D = 0 the highlight goes
    // from (R-5, B) to (R+1, B-6).
    for (int D = 0; D < 3; ++D) {
      const int O = 3 + D * 4;
      C->Pen()->SetColor(clBtnHighlight);
      C->MoveTo(R - O - 2, B);
      C->LineTo(R + 1, B - O - 3);
      C->Pen()->SetColor(clBtnShadow);
      C->MoveTo(R - O - 1, B);
      C->LineTo(R + 1, B - O - 2);
      C->MoveTo(R - O, B);
      C->LineTo(R + 1, B - O - 1);
    }
  }
}

// --- TToolButton ---------------------------------------------------------------------------------------

VX_CLASS_IMPL(TToolButton) {
  P.Prop("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
  P.Prop("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
  P.Prop("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
}

// The default 23 x 22 size matches the tool bar's default ButtonWidth and ButtonHeight; SetStyle
// tests for this 23 width.
TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(Left(), Top(), 23, 22); }

TToolButton::~TToolButton() = default;

// Gives null when the parent is not a TToolBar, so callers check the result before using it.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetStyle(TToolButtonStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  // A gap is 8 pixels wide unless its width was set.
  if ((Value == tbsSeparator || Value == tbsDivider) && Width() == 23) SetBounds(Left(), Top(), 8, Height());
  if (TToolBar* B = ToolBar()) B->Arrange();
  Invalidate();
}

void TToolButton::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Invalidate();
}

void TToolButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  Invalidate();
}

void TToolButton::Click() {
  // Separators and dividers ignore clicks. A check button flips Down before the inherited Click,
  // so whatever that call runs sees the new state.
  if (FStyle == tbsSeparator || FStyle == tbsDivider) return;
  if (FStyle == tbsCheck) SetDown(!FDown);
  inherited::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // FPressed marks a left press in progress. Paint shows the button sunken only while FHot is also
  // set, so dragging off the button raises it again.
  if (Button == mbLeft && Enabled() && FStyle != tbsSeparator && FStyle != tbsDivider) {
    FPressed = true;
    Invalidate();
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Any button's release clears FPressed, not only the left button's.
  if (FPressed) {
    FPressed = false;
    Invalidate();
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TToolButton::CMMouseEnter(TMessage& Message) {
  inherited::CMMouseEnter(Message);
  FHot = true;
  Invalidate();
}

void TToolButton::CMMouseLeave(TMessage& Message) {
  inherited::CMMouseLeave(Message);
  FHot = false;
  Invalidate();
}

void TToolButton::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  // A caption change can change the width Arrange gives a button that shows its caption.
  if (TToolBar* B = ToolBar()) B->Arrange();
  Invalidate();
}

void TToolButton::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  TToolBar* Bar = ToolBar();
  if (FStyle == tbsSeparator || FStyle == tbsDivider) {
    // A separator draws a line only on a flat bar. A divider always draws an etched vertical line
    // at its centre, 2 pixels wide.
    if (FStyle == tbsDivider || (Bar && Bar->Flat())) {
      TRect L = Rect(R.Width() / 2 - 1, R.Top + 1, R.Width() / 2 + 1, R.Bottom - 1);
      DrawEdge(C, L, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  const bool Flat = Bar && Bar->Flat();
  // Sunken when Down, or when pressed while the pointer is still over the button.
  const bool Sunken = FDown || (FPressed && FHot);
  if (Sunken) {
    // A Down button that is not being pressed gets a highlight-coloured fill inside its 1-pixel
    // border.
    if (FDown && !FPressed) {
      C->Brush()->SetColor(clBtnHighlight);
      C->FillRect(Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
    }
    DrawEdge(C, R, Flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
  } else if (!Flat || (FHot && Enabled())) {
    DrawEdge(C, R, Flat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
  }
  // The content of a sunken button moves 1 pixel right and down.
  const int Shift = Sunken ? 1 : 0;
  TCustomImageList* Images = Bar ? Bar->Images() : nullptr;
  // An ImageIndex outside the list's range counts as no image.
  const bool HasImage = Images && FImageIndex >= 0 && FImageIndex < Images->Count();
  const bool ShowCaption = !GetText().empty() && (!HasImage || (Bar && Bar->ShowCaptions()));
  int Y = R.Top + 3;
  if (HasImage) {
    // With a caption, the image sits at Y = 3; without one it is centred. For example, a height of
    // 22 and an image height of 16 gives IY = 3.
    const int IY = ShowCaption ? Y : (R.Height() - Images->Height()) / 2;
    Images->Draw(C, (R.Width() - Images->Width()) / 2 + Shift, IY + Shift, FImageIndex, Enabled());
    // The caption starts 1 pixel below the image.
    Y = IY + Images->Height() + 1;
  }
  if (ShowCaption) {
    C->SetFont(Font());
    C->Brush()->SetStyle(bsClear);
    if (!Enabled()) C->Font()->SetColor(clGrayText);
    TRect T = HasImage ? Rect(R.Left + 2 + Shift, Y + Shift, R.Right - 2 + Shift, R.Bottom - 2 + Shift)
                       : Rect(R.Left + 2 + Shift, R.Top + Shift, R.Right - 2 + Shift, R.Bottom + Shift);
    // Vertical centring applies only when there is no image above the caption.
    DrawText(C, GetText(), T, DT_CENTER | DT_SINGLELINE | (HasImage ? 0 : DT_VCENTER));
    C->Brush()->SetStyle(bsSolid);
  }
}

// --- TToolBar ------------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TToolBar) {
  P.Prop("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
  P.Prop("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
  P.Prop("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false);
  P.Prop("Images", &TToolBar::Images, &TToolBar::SetImages);
  P.Prop("Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(0);
  P.Prop("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
}

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner), FImageLink(std::make_unique<TChangeLink>()) {
  FControlStyle.Include(csAcceptsControls).Exclude(csSetCaption).Include(csOpaque);
  // Any change in the linked image list repaints the bar.
  FImageLink->OnChange = [this](TObject*) { Invalidate(); };
  SetBounds(Left(), Top(), 150, 29);
  SetAlign(alTop);
}

TToolBar::~TToolBar() {
  // WndProc skips Arrange while ComponentState contains csDestroying, so child removals during
  // destruction only update FOrder.
  Destroying();
  FOrder.clear();
}

void TToolBar::SetButtonWidth(int Value) {
  // Zero or negative sizes are ignored.
  if (Value <= 0 || FButtonWidth == Value) return;
  FButtonWidth = Value;
  Arrange();
}

void TToolBar::SetButtonHeight(int Value) {
  if (Value <= 0 || FButtonHeight == Value) return;
  FButtonHeight = Value;
  Arrange();
}

void TToolBar::SetFlat(bool Value) {
  FFlat = Value;
  Invalidate();
  // Flat changes how every button paints, so each control in FOrder is repainted as well as the
  // bar.
  for (TControl* C : FOrder) C->Invalidate();
}

void TToolBar::SetShowCaptions(bool Value) {
  if (FShowCaptions == Value) return;
  FShowCaptions = Value;
  Arrange();
}

void TToolBar::SetIndent(int Value) {
  if (FIndent == Value) return;
  FIndent = Value;
  Arrange();
}

void TToolBar::SetImages(TCustomImageList* Value) {
  // Arrange runs only when LinkImageList returns true.
  if (LinkImageList(this, FImages, Value, FImageLink.get())) Arrange();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Clearing FImages here stops Arrange and the buttons' Paint, which read Images(), from reaching
  // a removed list.
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

int TToolBar::ButtonCount() const {
  int N = 0;
  // Only TToolButton entries are counted, so Buttons(I) and FOrder positions differ when other
  // controls sit on the bar.
  for (TControl* C : FOrder) N += dynamic_cast<TToolButton*>(C) != nullptr;
  return N;
}

// The post-increment picks the Index-th button, counting from 0. For example, with FOrder holding
// a button, an edit and a button, Buttons(1) is the third entry. A negative or too-large index
// throws EListError.
TToolButton* TToolBar::Buttons(int Index) const {
  int N = 0;
  for (TControl* C : FOrder)
    if (auto* B = dynamic_cast<TToolButton*>(C); B && N++ == Index) return B;
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TToolBar::WndProc(TMessage& Message) {
  if (Message.Msg == CM_CONTROLCHANGE) {
    // WParam carries the control, and a nonzero LParam means it was inserted. It is erased first
    // so a repeated insert does not duplicate it; insertions go to the end of FOrder.
    auto* C = reinterpret_cast<TControl*>(Message.WParam);
    std::erase(FOrder, C);
    if (Message.LParam) FOrder.push_back(C);
    if (!ComponentState().Contains(csDestroying)) Arrange();
  }
  inherited::WndProc(Message);
}

void TToolBar::Loaded() {
  inherited::Loaded();
  // Read from a form file: left to right as they were placed.
  std::stable_sort(FOrder.begin(), FOrder.end(), [](TControl* A, TControl* B) { return A->Left() < B->Left(); });
  Arrange();
}

void TToolBar::AlignControls(TControl* AControl, TRect& Rect) {
  inherited::AlignControls(AControl, Rect);
  // Every realignment of the bar is followed by a button layout.
  Arrange();
}

void TToolBar::Arrange() {
  // FArranging blocks re-entry, since the SetBounds calls below can lead back here through
  // AlignControls. The layout is skipped while loading, and Loaded runs it afterwards.
  if (FArranging || ComponentState().Contains(csLoading)) return;
  FArranging = true;
  int X = FIndent;
  const int Top = 2;
  for (TControl* C : FOrder) {
    // Hidden controls take no space; each placed control starts where the previous one ended,
    // beginning at Indent with the top at 2.
    if (!C->Visible()) continue;
    if (auto* B = dynamic_cast<TToolButton*>(C)) {
      int W = FButtonWidth;
      if (B->Style() == tbsSeparator || B->Style() == tbsDivider) {
        W = B->Width();
      } else if (FShowCaptions || !FImages || B->ImageIndex() < 0 || B->ImageIndex() >= FImages->Count()) {
        TCanvas Measure;
        Measure.SetFont(B->Font());
        if (!B->GetText().empty()) W = std::max(W, Measure.TextWidth(B->GetText()) + 14);
      }
      B->SetBounds(X, Top, W, FButtonHeight);
      X += W;
    } else {
      // Other controls keep their own size and are centred in the button height, never placed
      // above Top.
      C->SetBounds(X, Top + std::max(0, (FButtonHeight - C->Height()) / 2), C->Width(), C->Height());
      X += C->Width();
    }
  }
  FArranging = false;
  Invalidate();
}

void TToolBar::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(ClientRect());
  // The etched line along the top edge.
  TRect R = Rect(0, 0, ClientWidth(), 2);
  // Draws the etched line across the 2 top rows.
  DrawEdge(C, R, EDGE_ETCHED, BF_TOP);
}

}  // namespace vx
