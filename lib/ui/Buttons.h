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

#include <functional>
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

// The disabled look of the picture in Cell of Strip when the strip has no
// disabled picture: its dark pixels (grey level below 128), the strip's
// transparent colour aside, in clBtnHighlight one pixel right and down, then
// in clBtnShadow in place. The result is one pixel wider and higher than Cell
// (the highlight's overhang), clBlack wherever neither colour went.
std::unique_ptr<TBitmap> EmbossedGlyph(TBitmap* Strip, const TRect& Cell);

// Keeps a button's glyph strip and paints glyph and caption laid out in a
// rectangle (PlaceButtonContent). A button without a glyph of its own may
// name a default one (its kind's), used while its own is empty. Changed is
// called when the glyph or NumGlyphs changes.
class TButtonGlyph {
 public:
  explicit TButtonGlyph(std::function<void()> Changed);
  virtual ~TButtonGlyph();
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  TBitmap* Glyph() { return &FGlyph; }
  // Takes a copy; nullptr empties the glyph.
  void SetGlyph(TBitmap* Value);
  int NumGlyphs() const { return FNumGlyphs; }
  // Values outside 1 .. 4 become the nearest of them.
  void SetNumGlyphs(int Value);
  // Not owned; nullptr for none.
  void SetDefault(TBitmap* Value) { FDefault = Value; }

  // Lays out glyph and caption in Client, shifted by Offset, and paints them
  // in State's look (the caption embossed when disabled). The canvas keeps
  // its brush style.
  void Draw(TCanvas* C, const TRect& Client, TPoint Offset, const std::string& Caption, TButtonLayout Layout,
            int Margin, int Spacing, TButtonState State);

 protected:
  // Paints State's picture of Strip (Count pictures) at At, its transparent
  // colour left out: the state's own picture, the up one where the strip has
  // none; a strip of one picture is disabled embossed (EmbossedGlyph, with
  // its overhang). The canvas keeps its brush style.
  virtual void PaintImage(TCanvas* C, TBitmap* Strip, int Count, TPoint At, TButtonState State);

 private:
  void GlyphChanged();
  // The strip drawn and its count of pictures; nullptr when there is none.
  TBitmap* Source(int& Count);

  TBitmap FGlyph;
  TBitmap* FDefault = nullptr;
  int FNumGlyphs = 1;
  std::function<void()> FChanged;
};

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
