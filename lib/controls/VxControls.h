// The classes of the visual controls area, registered by name for form
// files (the tax-form classes among them), and the library's speed button.
//
// TVxSpeedButton is a window-less push button with a glyph and a caption:
// grouping (buttons of one parent with the same non-zero GroupIndex hold
// one of them down), a flat look that shows its face only under the mouse
// (with a grey glyph meanwhile), a repeat timer that clicks while the
// button is held, and a drop-down menu shown on the press. TVxButtonGlyph
// lays out and paints its glyph and caption; TVxTimerSpeedButton is the
// button with the repeat timer on (the calendars' navigation buttons).
//
// A glyph is a horizontal strip of up to five equal pictures, one per
// state in the order up, disabled, down, exclusive (held down by its
// group), inactive (the flat button away from the mouse). A missing down
// or exclusive picture is the up one; a missing disabled picture is
// embossed from the strip; a missing inactive picture is the up one in grey.
// The pictures of a state are built once and kept in image lists shared by
// every glyph of the same size.
//
// Group notices travel as CM_VXBUTTONPRESSED (0xB051), not as the class
// library's own CM_BUTTONPRESSED, so that plain speed buttons do not react.
//
// Main thread only; the shared image lists are not guarded.
#pragma once

#include <memory>
#include <string>

#include "ui/Buttons.h"
#include "ui/DrawUtils.h"
#include "ui/ImgList.h"
#include "ui/Messages.h"

namespace vx {

class TPopupMenu;
class TTimer;

// Registers every class of this area that a form file may hold (once is
// enough; again does no harm).
void RegisterControlsClasses();

constexpr unsigned CM_VXBUTTONPRESSED = CM_BASE + 81;

VX_ENUM(TVxButtonState, vbsUp, vbsDisabled, vbsDown, vbsExclusive, vbsInactive);
using TVxNumGlyphs = int;  // 1 .. 5
VX_ENUM(TVxDropDownMenuPos, vxpBottom, vxpRight);

// Paints a button's face into Client by Style (bsWin31: square corners,
// otherwise rounded) and Flat, down or up, and answers the rectangle inside
// it. The face colour itself is not filled.
TRect PaintButtonFace(TCanvas* Canvas, const TRect& Client, bool IsDown, TButtonStyle Style, bool Flat);

// Keeps a glyph strip and paints a glyph with a caption laid out in a rectangle.
class TVxButtonGlyph : public TObject {
  VX_CLASS(TVxButtonGlyph, TObject)

 public:
  TVxButtonGlyph();
  ~TVxButtonGlyph() override;

  TBitmap* Glyph() const { return FOriginal.get(); }
  // Takes a copy (nullptr: empty).
  void SetGlyph(TBitmap* Value);
  int NumGlyphs() const { return FNumGlyphs; }
  // 1 .. 5; a value above 5 is 5, 0 or less is refused.
  void SetNumGlyphs(int Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  // The strip's key colour: clFuchsia until the strip gives its own.
  TColor TransparentColor() const { return FTransparentColor; }

  // Drops the built state pictures (they are built again when needed).
  void ResetImages();
  // The index of a state's picture in ImageList(), built on first need;
  // -1 without a glyph.
  int StateImage(TVxButtonState State);
  // The same for picture Index of an outside image list.
  int ListStateImage(TVxButtonState State, TCustomImageList* Images, int Index);
  // The shared list the state pictures live in (nullptr before one is built).
  TCustomImageList* ImageList() const;

  // Paints the state's picture at (X, Y) and answers its size ((0, 0)
  // without a glyph).
  TPoint PaintImage(TCanvas* Canvas, int X, int Y, TVxButtonState State);
  TPoint PaintListImage(TCanvas* Canvas, int X, int Y, TVxButtonState State, TCustomImageList* Images, int Index);
  void PaintCaption(TCanvas* Canvas, const std::string& Caption, TRect TextBounds, TVxButtonState State,
                    unsigned Flags);
  // The small downward triangle of a drop-down button, its top row at Y - 1.
  void PaintDropMark(TCanvas* Canvas, int X, int Y, TVxButtonState State);
  // The caption with each line cut to Width with "..." (unless WordWrap).
  std::string ShortenCaption(TCanvas* Canvas, const std::string& Caption, int Width) const;
  // Where glyph and caption go in Client: Caption is shortened in place;
  // GlyphPos is the glyph's top-left corner, TextBounds the caption's rectangle.
  void LayoutContent(TCanvas* Canvas, const TRect& Client, std::string& Caption, int Index,
                     TCustomImageList* Images, unsigned Flags, TButtonLayout Layout, int Margin, int Spacing,
                     bool DrawMark, TPoint& GlyphPos, TRect& TextBounds);
  // Lays out and paints glyph, caption and (DrawMark) the drop-down mark;
  // answers the caption's rectangle. Images with a valid Index is painted
  // instead of the strip.
  TRect DrawContent(TCanvas* Canvas, const TRect& Client, const std::string& Caption, int Index,
                    TCustomImageList* Images, TButtonLayout Layout, int Margin, int Spacing, bool DrawMark,
                    TVxButtonState State, unsigned Flags);

  TNotifyEvent OnChange;

  // The process-wide list of one picture size (this unit's own).
  class TGlyphList;

 private:
  void GlyphChanged();
  void Changed();
  TGlyphList* List(int Width, int Height);

  std::unique_ptr<TBitmap> FOriginal;
  TColor FTransparentColor = clFuchsia;
  int FNumGlyphs = 1;
  bool FWordWrap = false;
  TAlignment FAlignment = taCenter;
  TGlyphList* FGlyphList = nullptr;
  int FIndexs[5] = {-1, -1, -1, -1, -1};
  TCustomImageList* FListImages = nullptr;  // the outside list the indexes were built from
};

class TVxSpeedButton : public TGraphicControl {
  VX_CLASS(TVxSpeedButton, TGraphicControl)

 public:
  explicit TVxSpeedButton(TComponent* AOwner);
  ~TVxSpeedButton() override;

  TAlignment Alignment() const { return FGlyph->Alignment(); }
  void SetAlignment(TAlignment Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool AllowTimer() const { return FAllowTimer; }
  void SetAllowTimer(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  // Ignored without a group, and when releasing a down button of a group
  // without AllowAllUp.
  void SetDown(bool Value);
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* Value);
  TVxDropDownMenuPos MenuPosition() const { return FMenuPosition; }
  void SetMenuPosition(TVxDropDownMenuPos Value) { FMenuPosition = Value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TBitmap* Glyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* Value);
  bool GrayedInactive() const { return FGrayedInactive; }
  void SetGrayedInactive(bool Value);
  uint16_t InitPause() const { return FInitPause; }
  void SetInitPause(uint16_t Value) { FInitPause = Value; }
  uint16_t RepeatInterval() const { return FRepeatInterval; }
  void SetRepeatInterval(uint16_t Value) { FRepeatInterval = Value; }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  // Values below -1 are refused (ignored).
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  bool MarkDropDown() const { return FMarkDropDown; }
  void SetMarkDropDown(bool Value);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  TVxNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
  // Values above 5 become 5.
  void SetNumGlyphs(TVxNumGlyphs Value);
  TButtonStyle Style() const { return FStyle; }
  void SetStyle(TButtonStyle Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FGlyph->WordWrap(); }
  void SetWordWrap(bool Value);

  // The state now, and whether the (enabled) button is under the mouse.
  TVxButtonState State() const { return FState; }
  bool MouseInControl() const { return FMouseInControl; }
  TVxButtonGlyph* ButtonGlyph() const { return FGlyph.get(); }

  // Sets the parent form's ModalResult to the button's, then fires OnClick.
  void Click() override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  // Paints glyph and caption into Rect (the drop-down mark with DrawMark);
  // answers the caption's rectangle.
  virtual TRect PaintGlyph(TCanvas* Canvas, const TRect& Rect, bool DrawMark, TVxButtonState State);
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  virtual void MouseEnter();
  virtual void MouseLeave();
  void WndProc(TMessage& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMVisibleChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  // Shows the drop-down menu when there is one to show; true when it showed.
  bool CheckMenuDropDown();
  void SetState(TVxButtonState Value) { FState = Value; }
  bool Dragging() const { return FDragging; }

 private:
  void UpdateExclusive();
  // Whether the mouse is over the button, from Where (client coordinates).
  void UpdateTracking(const TPoint& Where);
  void TimerExpired();
  void StopTimer();

  std::unique_ptr<TVxButtonGlyph> FGlyph;
  std::unique_ptr<TBitmap> FDrawImage;
  TTimer* FRepeatTimer = nullptr;
  TPopupMenu* FDropDownMenu = nullptr;
  TVxButtonState FState = vbsUp;
  TVxDropDownMenuPos FMenuPosition = vxpBottom;
  TButtonLayout FLayout = blGlyphTop;
  TButtonStyle FStyle = bsAutoDetect;
  TModalResult FModalResult = mrNone;
  int FGroupIndex = 0;
  int FMargin = -1;
  int FSpacing = 1;
  uint16_t FInitPause = 500;
  uint16_t FRepeatInterval = 100;
  bool FAllowAllUp = false;
  bool FAllowTimer = false;
  bool FDown = false;
  bool FFlat = false;
  bool FGrayedInactive = true;
  bool FMarkDropDown = true;
  bool FTransparent = false;
  bool FDragging = false;
  bool FMenuTracking = false;
  bool FMouseInControl = false;
};

// The speed button with the repeat timer on and the square (bsWin31) face:
// the calendars' navigation buttons.
class TVxTimerSpeedButton : public TVxSpeedButton {
  VX_CLASS(TVxTimerSpeedButton, TVxSpeedButton)

 public:
  explicit TVxTimerSpeedButton(TComponent* AOwner);
};

}  // namespace vx
