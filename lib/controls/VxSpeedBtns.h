// The popup button: a window-less button with three looks. sbsNormal is a
// push button (alone or one of a group, like a speed button), sbsComboButton
// a button with a thin 3-D frame, sbsMenu a button split into a main part
// and a narrow arrow part at its right (MenuButtonWidth wide): a press and
// release on the main part clicks, one on the arrow part drops the
// DropDownMenu down below the button's left edge.
//
// Its glyph strip holds up to four pictures (up, disabled, down,
// exclusive); a missing disabled one is embossed from the up picture.
// Group notices use the class library's CM_BUTTONPRESSED; only popup
// buttons answer them.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/Buttons.h"
#include "ui/Messages.h"

namespace vx {

class TPopupMenu;

VX_ENUM(TVxPopupButtonStyle, sbsNormal, sbsComboButton, sbsMenu);
VX_ENUM(TVxPopupButtonState, pbsUp, pbsDisabled, pbsDown, pbsExclusive, pbsMenuDown);

class TVxCustomPopupButton : public TGraphicControl {
  VX_CLASS(TVxCustomPopupButton, TGraphicControl)

 public:
  // Lays out and paints the glyph and caption of a popup button.
  class TButtonGlyph;

  explicit TVxCustomPopupButton(TComponent* AOwner);
  ~TVxCustomPopupButton() override;

  TVxPopupButtonStyle Style() const { return FStyle; }
  void SetStyle(TVxPopupButtonStyle Value);
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* Value);
  int MenuButtonWidth() const { return FMenuButtonWidth; }
  void SetMenuButtonWidth(int Value);
  bool Flat() const { return FFlat; }
  // Ignored for sbsComboButton.
  void SetFlat(bool Value);
  bool Transparent() const { return FTransparent; }
  // Ignored for sbsComboButton.
  void SetTransparent(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  // Ignored for sbsComboButton and sbsMenu.
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  // Ignored without a group, and when releasing a down button without AllowAllUp.
  void SetDown(bool Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  TBitmap* Glyph() const;
  void SetGlyph(TBitmap* Value);
  TNumGlyphs NumGlyphs() const;
  // Values above 4 become 4.
  void SetNumGlyphs(TNumGlyphs Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  // Values below -1 are refused (ignored).
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);

  TVxPopupButtonState State() const { return FState; }
  bool MouseInControl() const { return FMouseInControl; }
  void Click() override;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;

 private:
  void PaintMenu(TCanvas* C);
  void PaintArrow(TCanvas* C, TRect R);
  void UpdateExclusive();
  void UpdateTracking(const TPoint& Where);
  bool InArrow(int X) const { return X >= Width() - FMenuButtonWidth; }

  std::unique_ptr<TButtonGlyph> FGlyph;
  TPopupMenu* FDropDownMenu = nullptr;
  TVxPopupButtonStyle FStyle = sbsNormal;
  TVxPopupButtonState FState = pbsUp;
  TButtonLayout FLayout = blGlyphLeft;
  int FMenuButtonWidth = 11;
  int FGroupIndex = 0;
  int FMargin = -1;
  int FSpacing = 4;
  bool FFlat = false;
  bool FTransparent = true;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FDragging = false;
  bool FMenuPressed = false;
  bool FMouseInControl = false;
};

class TVxPopupButton : public TVxCustomPopupButton {
  VX_CLASS(TVxPopupButton, TVxCustomPopupButton)

 public:
  using TVxCustomPopupButton::TVxCustomPopupButton;
};

// Registers TVxPopupButton by name, for form files.
void RegisterVxSpeedBtnsClasses();

}  // namespace vx
