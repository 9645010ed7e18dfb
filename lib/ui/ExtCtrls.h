// The class library's ExtCtrls unit: the timer, panels, bevels, radio
// groups, images and splitters.
//
// TTimer calls OnTimer every Interval milliseconds on the main thread,
// from the message loop (Application()->Run, ShowModal, ProcessMessages);
// it needs no window. A handler's exception goes to Application's
// HandleException, and the timer goes on.
//
// Main thread only.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "rtl/Component.h"
#include "rtl/Event.h"
#include "ui/StdCtrls.h"

class QTimer;

namespace vx {

class TTimer : public TComponent {
  VX_CLASS(TTimer, TComponent)

 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Value);
  // Fired at each tick while set; a tick without a handler does nothing.
  TNotifyEvent OnTimer;

 protected:
  virtual void Timer();
  void Loaded() override;

 private:
  void UpdateTimer();
  bool FEnabled = true;
  unsigned FInterval = 1000;
  std::unique_ptr<QTimer> FTimer;
};

// --- Panels ------------------------------------------------------------------------------------

// A panel: a face in Color with an outer bevel, a border of BorderWidth in
// Color and an inner bevel (each bevel BevelWidth one-pixel frames, raised
// highlight over shadow, lowered the other way round), and its caption on
// one line, centred vertically, placed by Alignment. Children align inside
// the bevels and the border. BorderStyle bsSingle adds a sunken two-pixel
// edge outside the bevels.
class TCustomPanel : public TCustomControl {
  VX_CLASS(TCustomPanel, TCustomControl)

 public:
  explicit TCustomPanel(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  // 1 and up.
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  // 0 and up.
  void SetBorderWidth(int Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool Value) { FFullRepaint = Value; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void Paint() override;
  void CMTextChanged(TMessage& Message) override;

 private:
  void BordersChanged();
  TAlignment FAlignment = taCenter;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  bool FFullRepaint = true;
  bool FLocked = false;
};

class TPanel : public TCustomPanel {
  VX_CLASS(TPanel, TCustomPanel)

 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// --- Bevel ---------------------------------------------------------------------------------------

VX_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer);
VX_ENUM(TBevelStyle, bsLowered, bsRaised);

// Lines and frames of the 3-D look: a box, an etched frame, one edge line or nothing.
class TBevel : public TGraphicControl {
  VX_CLASS(TBevel, TGraphicControl)

 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape Value);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle Value);

 protected:
  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// --- Radio group ---------------------------------------------------------------------------------

// A group box of radio buttons, one per line of Items, in Columns columns.
// ItemIndex is the checked one (-1: none); changing it, by a click, the
// keys or code, fires OnClick.
class TCustomRadioGroup : public TCustomGroupBox {
  VX_CLASS(TCustomRadioGroup, TCustomGroupBox)

 public:
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;

  int Columns() const { return FColumns; }
  // 1 to 16.
  void SetColumns(int Value);
  int ItemIndex() const { return FItemIndex; }
  // Below -1 counts as -1, beyond the last item as the last.
  void SetItemIndex(int Value);
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  // The radio button of an item (for the visual layer's tests and descendants).
  TRadioButton* Buttons(int Index) const;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 protected:
  // Whether the user may change the choice (the base: always).
  virtual bool CanModify() { return true; }
  void Loaded() override;
  void ReadState(TReader* Reader) override;
  void SizeChanged() override;
  void CMFontChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;

 private:
  friend class TGroupButton;
  void ItemsChanged();
  void UpdateButtons();
  void ArrangeButtons();
  void ButtonClicked(int Index);
  std::unique_ptr<TStrings> FItems;
  std::vector<TRadioButton*> FButtons;
  int FColumns = 1;
  int FItemIndex = -1;
  bool FReading = false;
  bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
  VX_CLASS(TRadioGroup, TCustomRadioGroup)

 public:
  explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
};

// --- Image ---------------------------------------------------------------------------------------

// Shows Picture: at its size from the top-left, centred (Center), or
// stretched over the control (Stretch; with Proportional keeping the
// picture's shape). AutoSize takes the picture's size. Canvas draws on
// the picture's bitmap (raises EInvalidOperation "Can only modify an image
// if it contains a bitmap" for another kind of picture).
class TImage : public TGraphicControl {
  VX_CLASS(TImage, TGraphicControl)

 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool IncrementalDisplay() const { return FIncrementalDisplay; }
  void SetIncrementalDisplay(bool Value) { FIncrementalDisplay = Value; }
  TCanvas* Canvas();
  // Where the picture is drawn, in client coordinates.
  TRect DestRect() const;

 protected:
  void Paint() override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void PictureChanged(TObject* Sender);

 private:
  std::unique_ptr<TPicture> FPicture;
  bool FCenter = false;
  bool FStretch = false;
  bool FProportional = false;
  bool FTransparent = false;
  bool FIncrementalDisplay = false;
};

// --- Splitter ------------------------------------------------------------------------------------

VX_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern);
using TCanResizeEvent = Event<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A bar aligned beside another aligned control; dragging it resizes that
// control (the one aligned to the same side that touches it), between
// MinSize and what the parent leaves; with AutoSnap a size below MinSize
// closes the control. OnCanResize may change or refuse a size, OnMoved
// follows a drag. The control resizes while the bar is dragged.
class TSplitter : public TGraphicControl {
  VX_CLASS(TSplitter, TGraphicControl)

 public:
  explicit TSplitter(TComponent* AOwner);

  bool AutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool Value) { FAutoSnap = Value; }
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool Value);
  int MinSize() const { return FMinSize; }
  void SetMinSize(int Value) { FMinSize = std::max(1, Value); }
  TResizeStyle ResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle Value) { FResizeStyle = Value; }
  // The control that the bar resizes now (nullptr when none touches it).
  TControl* FindControl() const;

  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;
  bool DoCanResize(int& NewSize);

 private:
  bool Horizontal() const { return Align() == alLeft || Align() == alRight; }
  void UpdateCursor();
  TControl* FControl = nullptr;
  TPoint FDownPos;
  int FStartSize = 0;
  int FMaxSize = 0;
  bool FAutoSnap = true;
  bool FBeveled = false;
  int FMinSize = 30;
  TResizeStyle FResizeStyle = rsPattern;
};

// Registers the classes of this unit by name.
void RegisterExtCtrlsClasses();

}  // namespace vx
