/*
 * Implements a graphic button with three looks: a speed button that can be grouped, a split button
 * whose narrow right part opens DropDownMenu, and a combo button. One state value, FState, is set
 * by the mouse, enable and group handlers and read by Paint, PaintMenu and the glyph painter.
 * MouseDown starts a drag. MouseMove changes the state while dragging, or else tracks hover for
 * flat buttons. MouseUp decides whether to click, open the menu or toggle Down. Buttons that share
 * a GroupIndex under one parent keep only one down by broadcasting CM_BUTTONPRESSED. The style
 * setter forces grouping, Flat and Transparent to values that style allows.
 */
#include "controls/VxSpeedBtns.h"

#include <algorithm>
#include <functional>

#include "core/ui/VclUtil.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace vx {

// --- The glyph painter -------------------------------------------------------------------------------

// The library's glyph painter, but disabled in the popup button's own manner:
// the embossed picture stays inside its cell, and the disabled picture of a
// longer strip is recoloured to the face colours (white to clBtnHighlight,
// grey to clBtnShadow, the transparent colour to clBtnFace) and drawn
// without its face-coloured pixels.
class TVxCustomPopupButton::TButtonGlyph : public vx::TButtonGlyph {
 public:
  using vx::TButtonGlyph::TButtonGlyph;

 protected:
  void PaintImage(TCanvas* C, TBitmap* Strip, int Count, TPoint At, TButtonState State) override;
};

// Enabled states use the library's painter. Disabled ones use the embossed mark for a one-picture
// strip, or else the recoloured second cell.
void TVxCustomPopupButton::TButtonGlyph::PaintImage(TCanvas* C, TBitmap* Strip, int Count, TPoint At,
                                                    TButtonState State) {
  if (State != bsDisabled) {
    vx::TButtonGlyph::PaintImage(C, Strip, Count, At, State);
    return;
  }
  // W is one cell's width. For example, a 64-pixel strip with Count 4 gives W = 16, and the
  // disabled cell is copied from x 16 to 32.
  int W = Strip->Width() / Count, H = Strip->Height();
  TBrushStyle Old = C->Brush()->Style();
  C->Brush()->SetStyle(bsClear);  // the key colour's pixels stay out
  // Runs on every return, including the early one for a single picture.
  TFinally Restore([&] { C->Brush()->SetStyle(Old); });
  if (Count < 2) {
    std::unique_ptr<TBitmap> Mark = EmbossedGlyph(Strip, Rect(0, 0, W, H));
    C->BrushCopy(Rect(At.X, At.Y, At.X + W, At.Y + H), Mark.get(), Rect(0, 0, W, H), clBlack);
    return;
  }
  // Pixels returns RGB values, so the transparent colour, white and grey are all compared as RGB.
  int32_t Key = ColorToRGB(Strip->TransparentColor());
  TBitmap Cell;
  Cell.SetSize(W, H);
  TCanvas* CC = Cell.Canvas();
  CC->CopyRect(Rect(0, 0, W, H), Strip->Canvas(), Rect(W, 0, 2 * W, H));
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      int32_t P = CC->Pixels(X, Y);
      // The transparent colour is tested first, so a transparent colour equal to white or grey
      // still becomes face.
      if (P == Key) CC->SetPixels(X, Y, clBtnFace);
      else if (P == ColorToRGB(clWhite)) CC->SetPixels(X, Y, clBtnHighlight);
      else if (P == ColorToRGB(clGray)) CC->SetPixels(X, Y, clBtnShadow);
    }
  // clBtnFace is the key here, so both the former transparent pixels and the face-coloured ones
  // are left out.
  C->BrushCopy(Rect(At.X, At.Y, At.X + W, At.Y + H), &Cell, Rect(0, 0, W, H), clBtnFace);
}

namespace {

// The glyph's look of a state (the arrow part held down shows the main part up).
TButtonState GlyphState(TVxPopupButtonState State) {
  switch (State) {
    case pbsDisabled: return bsDisabled;
    case pbsDown: return bsDown;
    case pbsExclusive: return bsExclusive;
    default: return bsUp;
  }
}

}  // namespace

// --- TVxCustomPopupButton ----------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxCustomPopupButton) {}

VX_CLASS_IMPL(TVxPopupButton) {
  P.Prop("Style", &TVxPopupButton::Style, &TVxPopupButton::SetStyle).Default(sbsNormal);
  P.Prop("DropDownMenu", &TVxPopupButton::DropDownMenu, &TVxPopupButton::SetDropDownMenu);
  P.Prop("MenuButtonWidth", &TVxPopupButton::MenuButtonWidth, &TVxPopupButton::SetMenuButtonWidth).Default(11);
  P.Prop("Flat", &TVxPopupButton::Flat, &TVxPopupButton::SetFlat).Default(false);
  P.Prop("Transparent", &TVxPopupButton::Transparent, &TVxPopupButton::SetTransparent).Default(true);
  P.Prop("GroupIndex", &TVxPopupButton::GroupIndex, &TVxPopupButton::SetGroupIndex).Default(0);
  P.Prop("Down", &TVxPopupButton::Down, &TVxPopupButton::SetDown).Default(false);
  P.Prop("AllowAllUp", &TVxPopupButton::AllowAllUp, &TVxPopupButton::SetAllowAllUp).Default(false);
  P.Prop("Caption", &TVxPopupButton::Caption, &TVxPopupButton::SetCaption);
  P.Prop("Glyph", &TVxPopupButton::Glyph, &TVxPopupButton::SetGlyph);
  P.Prop("NumGlyphs", &TVxPopupButton::NumGlyphs, &TVxPopupButton::SetNumGlyphs).Default(1);
  P.Prop("Layout", &TVxPopupButton::Layout, &TVxPopupButton::SetLayout).Default(blGlyphLeft);
  P.Prop("Margin", &TVxPopupButton::Margin, &TVxPopupButton::SetMargin).Default(-1);
  P.Prop("Spacing", &TVxPopupButton::Spacing, &TVxPopupButton::SetSpacing).Default(4);
}

TVxCustomPopupButton::TVxCustomPopupButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TButtonGlyph>([this] { Invalidate(); })) {
  // The button clicks itself, from MouseUp.
  FControlStyle = {csCaptureMouse, csDoubleClicks};
  // Default size is 22 by 23 pixels, with an opaque button-face colour of its own.
  SetBounds(0, 0, 22, 23);
  SetColor(clBtnFace);
  SetParentColor(false);
}

// Removes the free notification on the menu before the button goes.
TVxCustomPopupButton::~TVxCustomPopupButton() { SetDropDownMenu(nullptr); }

TBitmap* TVxCustomPopupButton::Glyph() const { return FGlyph->Glyph(); }
void TVxCustomPopupButton::SetGlyph(TBitmap* Value) { FGlyph->SetGlyph(Value); }
TNumGlyphs TVxCustomPopupButton::NumGlyphs() const { return FGlyph->NumGlyphs(); }
void TVxCustomPopupButton::SetNumGlyphs(TNumGlyphs Value) { FGlyph->SetNumGlyphs(Value); }

void TVxCustomPopupButton::SetStyle(TVxPopupButtonStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  // Menu and combo buttons cannot be grouped or held down, so those settings are cleared and an
  // exclusive look drops to up.
  if (Value == sbsMenu || Value == sbsComboButton) {
    FGroupIndex = 0;
    FDown = false;
    FAllowAllUp = false;
    if (FState == pbsExclusive) FState = pbsUp;
    UpdateExclusive();
  }
  if (Value == sbsComboButton) {
    FFlat = false;
    // Goes through the setter so csOpaque is included. FStyle is already combo here, so the setter
    // forces false in any case.
    SetTransparent(false);
  }
  Invalidate();
}

void TVxCustomPopupButton::SetDropDownMenu(TPopupMenu* Value) {
  if (Value == FDropDownMenu) return;
  // The one notice of the menu's end stays while it is the popup menu too.
  if (FDropDownMenu && FDropDownMenu != PopupMenu()) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TVxCustomPopupButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

void TVxCustomPopupButton::SetMenuButtonWidth(int Value) {
  // Negative widths are ignored. Zero is accepted and leaves no arrow part.
  if (Value == FMenuButtonWidth || Value < 0) return;
  FMenuButtonWidth = Value;
  Invalidate();
}

void TVxCustomPopupButton::SetFlat(bool Value) {
  if (FStyle == sbsComboButton) Value = false;
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TVxCustomPopupButton::SetTransparent(bool Value) {
  if (FStyle == sbsComboButton) Value = false;
  if (Value == FTransparent) return;
  FTransparent = Value;
  // A transparent button is not opaque, so what lies behind it shows where it does not paint.
  if (Value) FControlStyle.Exclude(csOpaque);
  else FControlStyle.Include(csOpaque);
  Invalidate();
}

void TVxCustomPopupButton::SetGroupIndex(int Value) {
  // Only the normal style can join a group.
  if (FStyle != sbsNormal) Value = 0;
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  UpdateExclusive();
}

void TVxCustomPopupButton::SetAllowAllUp(bool Value) {
  if (FStyle != sbsNormal) Value = false;
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TVxCustomPopupButton::SetDown(bool Value) {
  // An ungrouped or menu button is never down.
  if (FGroupIndex == 0 || FStyle == sbsMenu) Value = false;
  if (Value == FDown) return;
  // A down button can be raised only when AllowAllUp is set. Otherwise, for a group without it,
  // one button stays down.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (Value) {
    if (FState == pbsUp) Invalidate();
    FState = pbsExclusive;
  } else {
    FState = pbsUp;
  }
  Repaint();
  // The other buttons of the group hear of this one only when it goes down.
  if (Value) UpdateExclusive();
}

void TVxCustomPopupButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent()) return;
  // WParam carries the group number and LParam this button. The parent sends it to all its
  // controls, this one included.
  TMessage Msg{CM_BUTTONPRESSED, static_cast<intptr_t>(FGroupIndex), reinterpret_cast<intptr_t>(this), 0};
  Parent()->Broadcast(Msg);
}

void TVxCustomPopupButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TVxCustomPopupButton::SetMargin(int Value) {
  // -1 is accepted; anything below it is ignored.
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TVxCustomPopupButton::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TVxCustomPopupButton::Loaded() {
  inherited::Loaded();
  // The state is synced with Enabled once the stored properties are in.
  FState = Enabled() ? pbsUp : pbsDisabled;
}

void TVxCustomPopupButton::Click() { inherited::Click(); }

// --- Painting ---

void TVxCustomPopupButton::Paint() {
  // Paint brings the state in line with Enabled. Disabling ends any drag, and re-enabling goes
  // back to exclusive for a down grouped button, or else to up.
  if (!Enabled()) {
    FState = pbsDisabled;
    FDragging = false;
  } else if (FState == pbsDisabled) {
    FState = FStyle != sbsMenu && FDown && FGroupIndex != 0 ? pbsExclusive : pbsUp;
  }
  TCanvas* C = Canvas();
  C->SetFont(Font());
  if (FStyle == sbsMenu) {
    PaintMenu(C);
    return;
  }
  bool Designing = ComponentState().Contains(csDesigning);
  bool Pressed = FState == pbsDown || FState == pbsExclusive;
  TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  // A flat button draws an edge only when pressed, hovered or at design time. Its content area is
  // then 1 pixel in; a normal button's is 2 pixels in.
  if (FFlat) {
    if (!FTransparent) C->FillRect(R);
    if (Pressed || (FMouseInControl && FState != pbsDisabled) || Designing) {
      TRect E = R;
      DrawEdge(C, E, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    InflateRect(R, -1, -1);
  } else if (FStyle == sbsComboButton) {
    if (Pressed) {
      C->Brush()->SetColor(clBtnShadow);
      C->FrameRect(R);
      InflateRect(R, -1, -1);
    } else {
      DrawNestedFrames(C, R, clBtnFace, cl3DDkShadow, 1);
      DrawNestedFrames(C, R, clBtnHighlight, clBtnShadow, 1);
    }
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
  } else {
    DrawFrameControl(C, R, DFC_BUTTON, DFCS_BUTTONPUSH | (Pressed ? DFCS_PUSHED : 0));
    InflateRect(R, -2, -2);
  }
  TPoint Offset{0, 0};
  // Only a pressed normal button shifts its content by (1, 1). A raised combo button shifts it by
  // (-1, -1).
  if (Pressed) Offset = FStyle == sbsNormal ? TPoint{1, 1} : TPoint{0, 0};
  else if (FStyle == sbsComboButton) Offset = {-1, -1};
  // A hovered flat button shows no exclusive face.
  if (FState == pbsExclusive && (!FFlat || !FMouseInControl)) FillExclusiveFace(C, R);
  FGlyph->Draw(C, R, Offset, Caption(), FLayout, FMargin, FSpacing, GlyphState(FState));
}

void TVxCustomPopupButton::PaintMenu(TCanvas* C) {
  bool Designing = ComponentState().Contains(csDesigning);
  // For example, a width of 40 with MenuButtonWidth 11 gives the main part x 0 to 29 and the arrow
  // part x 29 to 40.
  TRect Main = Rect(0, 0, Width() - FMenuButtonWidth, Height());
  TRect Arrow = Rect(Width() - FMenuButtonWidth, 0, Width(), Height());
  bool MainDown = FState == pbsDown;
  // Pressing the main part shows both parts sunken; pressing the arrow sinks only the arrow part.
  bool ArrowDown = FState == pbsDown || FState == pbsMenuDown;
  if (FFlat) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    if (!FTransparent) {
      C->FillRect(Main);
      C->FillRect(Arrow);
    }
    if (FState == pbsDown || FState == pbsMenuDown || (FMouseInControl && FState != pbsDisabled) || Designing) {
      // BF_MONO draws single-line edges when the button is opaque.
      unsigned Mono = FTransparent ? 0 : BF_MONO;
      TRect E = Main;
      DrawEdge(C, E, MainDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | Mono);
      E = Arrow;
      DrawEdge(C, E, ArrowDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | Mono);
    }
    InflateRect(Main, -1, -1);
  } else {
    DrawFrameControl(C, Main, DFC_BUTTON, DFCS_BUTTONPUSH | (MainDown ? DFCS_PUSHED : 0));
    DrawFrameControl(C, Arrow, DFC_BUTTON, DFCS_BUTTONPUSH | (ArrowDown ? DFCS_PUSHED : 0));
  }
  // Glyph and caption on a bitmap of the main part whose background (a
  // colour next to the font's) stays out, drawn at (1, 1).
  int W = Width() - FMenuButtonWidth, H = Height();
  if (W > 0 && H > 0) {
    TBitmap Content;
    Content.SetSize(W, H);
    // Adding 0x010101 modulo 2^24 always changes the value, so the key never equals the font
    // colour. For example, white 0xFFFFFF gives 0x010100 and black gives 0x010101.
    TColor Key = static_cast<TColor>((ColorToRGB(Font()->Color()) + 0x010101) & 0xFFFFFF);
    Content.Canvas()->Brush()->SetColor(Key);
    Content.Canvas()->FillRect(Rect(0, 0, W, H));
    Content.Canvas()->SetFont(Font());
    TPoint Offset = MainDown ? TPoint{1, 1} : TPoint{0, 0};
    FGlyph->Draw(Content.Canvas(), Rect(0, 0, W, H), Offset, Caption(), FLayout, FMargin, FSpacing,
                 GlyphState(FState));
    C->Brush()->SetStyle(bsClear);
    C->BrushCopy(Rect(1, 1, 1 + W, 1 + H), &Content, Rect(0, 0, W, H), Key);
  }
  InflateRect(Arrow, -1, -1);
  // A held arrow moves down a pixel, and on a flat button right a pixel. A raised normal arrow
  // part widens a pixel to the left.
  if (ArrowDown) {
    Arrow.Bottom += 1;
    if (FFlat) OffsetRect(Arrow, 1, 0);
  } else if (!FFlat) {
    Arrow.Left -= 1;
  }
  PaintArrow(C, Arrow);
}

// A down-pointing arrow centred in R, its base half the part's width (odd).
void TVxCustomPopupButton::PaintArrow(TCanvas* C, TRect R) {
  // For example, a width of 9 gives Base 5 and Rows 3, drawn as rows of 5, 3 and 1 pixels starting
  // 2 pixels in.
  int Base = (R.Width() / 2) | 1;
  int Rows = (Base + 1) / 2;
  int X0 = R.Left + (R.Width() - Base) / 2;
  int Y0 = R.Top + (R.Height() - Rows) / 2;
  auto Draw = [&](int D, TColor Color) {
    for (int Row = 0; Row < Rows; ++Row)
      for (int I = Row; I < Base - Row; ++I) C->SetPixels(X0 + I + D, Y0 + Row + D, Color);
  };
  if (FState == pbsDisabled) {
    // The highlight copy, one pixel down and right, goes under the shadow copy.
    Draw(1, clBtnHighlight);
    Draw(0, clBtnShadow);
  } else {
    Draw(0, clBtnText);
  }
}

// --- Mouse and keys ---

void TVxCustomPopupButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // A double click reaches DblClick only while the button is down.
  if (Shift.Contains(ssDouble) && FDown) DblClick();
  if (FStyle == sbsMenu) {
    // FMenuPressed remembers which part the press began in, for MouseMove and MouseUp.
    FMenuPressed = InArrow(X);
    FState = FMenuPressed ? pbsMenuDown : pbsDown;
  } else if (!FDown) {
    FState = pbsDown;
  }
  Repaint();
  FDragging = true;
}

void TVxCustomPopupButton::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FDragging) {
    // Without a drag, only flat hover is tracked, and only until the pointer is known to be
    // inside.
    if (!FMouseInControl) UpdateTracking({X, Y});
    return;
  }
  bool Inside = PtInRect(ClientRect(), {X, Y});
  TVxPopupButtonState New;
  if (FStyle == sbsMenu) {
    // After a main-part press, the whole inside shows down. After an arrow press, only the arrow
    // shows down, and the main part shows up.
    if (!Inside) New = pbsUp;
    else if (!InArrow(X)) New = FMenuPressed ? (FState == pbsMenuDown ? pbsUp : FState) : pbsDown;
    else New = FMenuPressed ? pbsMenuDown : pbsDown;
  } else {
    New = FDown ? pbsExclusive : Inside ? pbsDown : pbsUp;
  }
  if (New == FState) return;
  // Switching between pbsDown and pbsMenuDown skips the repaint.
  bool Quiet = (New == pbsDown && FState == pbsMenuDown) || (New == pbsMenuDown && FState == pbsDown);
  FState = New;
  if (!Quiet) Repaint();
}

void TVxCustomPopupButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FDragging) return;
  FDragging = false;
  bool Inside = PtInRect(ClientRect(), {X, Y});
  if (FStyle == sbsMenu) {
    // A click needs the press to start on the main part, though the release may be anywhere
    // inside. The menu needs both press and release on the arrow, and a menu set.
    bool DoClick = Inside && !FMenuPressed;
    bool DoPopup = Inside && FMenuPressed && InArrow(X) && FDropDownMenu;
    if (DoPopup) {
      // The menu opens at the button's bottom-left corner, in screen coordinates.
      TPoint P = ClientToScreen({0, Height()});
      FDropDownMenu->SetPopupComponent(this);
      FDropDownMenu->Popup(P.X, P.Y);
    }
    FState = pbsUp;
    FMenuPressed = false;
    FMouseInControl = false;
    if (DoClick || DoPopup) Repaint();
    if (DoClick) Click();
  } else {
    if (FGroupIndex == 0) {
      FState = pbsUp;
      FMouseInControl = false;
      if (Inside) Repaint();
    } else if (Inside) {
      // SetDown may refuse to raise a down button of a group without AllowAllUp.
      SetDown(!FDown);
      if (FDown) Repaint();
    } else {
      // A release outside a down button brings its exclusive look back.
      if (FDown) FState = pbsExclusive;
      Repaint();
    }
    if (Inside) Click();
  }
  // Brings the flat hover look up to date for where the button was released.
  UpdateTracking({X, Y});
}

void TVxCustomPopupButton::UpdateTracking(const TPoint& Where) {
  if (!FFlat) return;
  // Hover also needs this button to be the topmost control under the point, so a control lying
  // over it does not light it.
  bool Over = Enabled() && PtInRect(ClientRect(), Where) && FindDragTarget(ClientToScreen(Where), true) == this;
  if (Over == FMouseInControl) return;
  if (Over) Perform(CM_MOUSEENTER);
  else Perform(CM_MOUSELEAVE);
}

void TVxCustomPopupButton::CMMouseEnter(TMessage& Message) {
  inherited::CMMouseEnter(Message);
  // Only notices with LParam 0 count. Entering is ignored while any control holds the mouse
  // capture.
  if (Message.LParam != 0 || !FFlat || FMouseInControl || !Enabled() || GetCaptureControl()) return;
  FMouseInControl = true;
  Repaint();
}

void TVxCustomPopupButton::CMMouseLeave(TMessage& Message) {
  inherited::CMMouseLeave(Message);
  // A flat button held down keeps its hover edge until the drag ends.
  if (Message.LParam != 0 || !FFlat || !FMouseInControl || FDragging) return;
  FMouseInControl = false;
  Invalidate();
}

void TVxCustomPopupButton::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  if (!Enabled()) {
    FDragging = false;
    FMouseInControl = false;
  }
  // Enabling comes back to exclusive for a down button, otherwise to up.
  FState = !Enabled() ? pbsDisabled : FDown ? pbsExclusive : pbsUp;
  Repaint();
}

void TVxCustomPopupButton::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  Invalidate();
}

void TVxCustomPopupButton::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  Invalidate();
}

void TVxCustomPopupButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // This message is handled here and never passed on to the inherited handler.
    case CM_BUTTONPRESSED: {
      // Presses of buttons of other classes with the same group number are ignored.
      auto* Sender = dynamic_cast<TVxCustomPopupButton*>(reinterpret_cast<TControl*>(Message.LParam));
      // The sender's own broadcast reaches it too and is skipped.
      if (Sender && Sender != this && static_cast<int>(Message.WParam) == FGroupIndex) {
        // This button goes up only when the sender is down and this one is too.
        if (Sender->Down() && FDown) {
          FDown = false;
          FState = pbsUp;
          Repaint();
        }
        // Every button of the group takes the sender's AllowAllUp, so the group shares one
        // setting.
        FAllowAllUp = Sender->AllowAllUp();
      }
      return;
    }
    case CM_DIALOGCHAR:
      // The caption's accelerator clicks the button only when it can be seen and used. Result 1
      // marks the key as taken; otherwise it goes to the inherited handler.
      if (IsAccel(static_cast<char>(Message.WParam), Caption()) && Enabled() && Visible() && Parent() &&
          Parent()->Showing()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    default: break;
  }
  inherited::WndProc(Message);
}

// Only TVxPopupButton is registered.
void RegisterVxSpeedBtnsClasses() { RegisterClasses({TVxPopupButton::StaticClass()}); }

}  // namespace vx
