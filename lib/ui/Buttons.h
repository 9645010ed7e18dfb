// Buttons with a glyph: TBitBtn, a push button with a picture beside its
// caption, and TSpeedButton, a window-less button for tool bars and
// navigators, which can act as one of a group.
//
// A glyph is a horizontal strip of NumGlyphs equal pictures (1 to 4): up,
// disabled, down (pressed) and exclusive (held down in a group). A missing
// picture falls back to the up one; a missing disabled one is drawn
// embossed from the up one's dark pixels. Assigning a glyph whose width is
// a whole multiple of its height sets NumGlyphs to that multiple (1 when
// it is above 4). The transparent colour is the bitmap's (its bottom-left
// pixel unless set).
//
// Layout: the glyph goes left, right, above or below the caption; Margin
// is the distance from the edge to the glyph (-1: glyph and caption centred
// together), Spacing the distance between glyph and caption (-1: the free
// space is shared evenly).
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/DrawUtils.h"
#include "ui/StdCtrls.h"

namespace vx {

VX_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom);
VX_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive);
// The stock buttons: caption, modal result and glyph come with the kind.
VX_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll);
using TNumGlyphs = int;  // 1 .. 4

class TButtonGlyph;

// Where a button's glyph (of size Glyph; (0, 0) for none) and Caption
// (measured in Canvas's font) go in Client by Layout, Margin and Spacing,
// shifted by Offset: the glyph's top-left corner and the caption's rectangle.
struct TButtonContentPlace {
  TPoint Glyph;
  TRect Text;
};
TButtonContentPlace PlaceButtonContent(TCanvas* Canvas, const TRect& Client, TPoint Offset, TSize Glyph,
                                       const std::string& Caption, TButtonLayout Layout, int Margin, int Spacing);

// Fills R with the dithered face of a button held down in its group.
void FillExclusiveFace(TCanvas* Canvas, const TRect& R);

// A push button with a glyph. Setting Kind takes the kind's caption and
// modal result unless the button was given its own (by code or a form file,
// before or after the kind); bkOK and bkYes
// make the button the default one, bkCancel and bkNo the cancel one. A
// bkClose button closes its form when clicked. A glyph assigned wins over
// the kind's.
class TBitBtn : public TButton {
  VX_CLASS(TBitBtn, TButton)

 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;

  TBitmap* Glyph() const;
  void SetGlyph(TBitmap* Value);
  TNumGlyphs NumGlyphs() const;
  void SetNumGlyphs(TNumGlyphs Value);
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  // Values below -1 are refused (ignored).
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  void SetModalResult(TModalResult Value) override;
  void Click() override;

 protected:
  void PaintContent(TRect R) override;
  void CMTextChanged(TMessage& Message) override;

 private:
  bool IsCaptionStored() const;
  bool IsModalResultStored() const;
  std::unique_ptr<TButtonGlyph> FGlyph;
  TBitBtnKind FKind = bkCustom;
  bool FSettingKind = false;
  bool FOwnCaption = false;  // given by code or a form file, not by the kind
  bool FOwnResult = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
};

// A window-less button. Without a group (GroupIndex 0) it springs back
// after each click and Down stays False. Buttons of one parent with the same
// non-zero GroupIndex act as one group: a click holds the button down and
// releases the other one; with AllowAllUp a second click releases it too
// (AllowAllUp is shared by the group). A Flat button shows its face only
// while the mouse is over it or it is down; a Transparent flat one lets its
// parent show through instead of the face colour. The caption's
// accelerator clicks the button.
class TSpeedButton : public TGraphicControl {
  VX_CLASS(TSpeedButton, TGraphicControl)

 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TBitmap* Glyph() const;
  void SetGlyph(TBitmap* Value);
  TNumGlyphs NumGlyphs() const;
  void SetNumGlyphs(TNumGlyphs Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  // Values below -1 are refused (ignored).
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  // The look now: up, disabled, down (being pressed) or exclusive (held down).
  TButtonState State() const { return FState; }
  // The mouse is over the (enabled) button.
  bool MouseInControl() const { return FMouseInControl; }

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;

 private:
  // Tells the other buttons of the group (the parent's controls) about this one.
  void UpdateExclusive();
  void SetState(TButtonState Value);
  std::unique_ptr<TButtonGlyph> FGlyph;
  TButtonState FState = bsUp;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FFlat = false;
  bool FTransparent = true;
  bool FDragging = false;
  bool FMouseInControl = false;
};

void RegisterButtonsClasses();

}  // namespace vx
