// Styled descendants of the standard controls: the label TVxLabel
// (rotation, bevels, border, dictionary captions), the panel TVxPanel (round
// corners, bevel colours, corner screws), the memo TVxMemo (files dropped
// from the desktop) and the check box TVxCheckBox (dictionary captions).
// Every colour they paint goes through the colour styles (VxColors.h), so
// one paint routine serves the screen and colour, grey or black-and-white
// print. Each fires the design hooks (VxDesignEvents.h) after the inherited
// operation (the check box fires none).
//
// Main thread only.
#pragma once

#include <string>

#include "controls/VxColors.h"
#include "core/CoreTypes.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace vx {

// The text shown for a raw caption: the raw caption itself (csCaption, and
// any style while the control is designed), else the process-wide data
// dictionary's text for it as the style says. Raises what the dictionary
// raises (no library started, no current system).
std::string VxCaptionText(const std::string& RawCaption, TVxCaptionStyle Style, bool Designing);

// --- TVxLabel ------------------------------------------------------------------------------------

class TVxLabel : public TLabel {
  VX_CLASS(TVxLabel, TLabel)

 public:
  explicit TVxLabel(TComponent* AOwner);
  ~TVxLabel() override;

  // Rotation in tenths of a degree, kept in 0 .. 3599 (a negative value
  // counts from 3600 down).
  int Angle() const { return FAngle; }
  void SetAngle(int Value);
  TColor BevelHighColor() const { return FBevelHighColor; }
  void SetBevelHighColor(TColor Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TColor BevelLowColor() const { return FBevelLowColor; }
  void SetBevelLowColor(TColor Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor Value);
  // Stored and repainted; painting does not use it.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  TVxCaptionStyle CaptionStyle() const { return FCaptionStyle; }
  void SetCaptionStyle(TVxCaptionStyle Value);

  void SetName(const std::string& NewName) override;
  void SetParent(TWinControl* AParent) override;

 protected:
  void Paint() override;
  void AdjustBounds() override;
  void DoDrawText(TRect& Rect, unsigned Flags) override;
  // The dictionary's text for the caption, by CaptionStyle.
  std::string GetLabelText() const override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Paints the background, the bevels and the border; gives the rectangle inside.
  TRect PaintFrame();

 private:
  void FrameChanged();
  int FrameWidth() const;

  int FAngle = 0;
  TColor FBevelHighColor = clBtnHighlight;
  TBevelCut FBevelInner = bvNone;
  TColor FBevelLowColor = clBtnShadow;
  TBevelCut FBevelOuter = bvNone;
  int FBevelWidth = 1;
  TColor FBorderColor = clBtnFace;
  TBorderStyle FBorderStyle = bsNone;
  int FBorderWidth = 0;
  TVxCaptionStyle FCaptionStyle = csCaption;
};

// --- TVxPanel ------------------------------------------------------------------------------------

class TVxPanel : public TPanel {
  VX_CLASS(TVxPanel, TPanel)

 public:
  explicit TVxPanel(TComponent* AOwner);
  ~TVxPanel() override;

  TColor BevelHighColor() const { return FBevelHighColor; }
  void SetBevelHighColor(TColor Value);
  TColor BevelLowColor() const { return FBevelLowColor; }
  void SetBevelLowColor(TColor Value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor Value);
  // Rounded window and frame.
  bool Round() const { return FRound; }
  void SetRound(bool Value);
  int RoundWidth() const { return FRoundWidth; }
  void SetRoundWidth(int Value);
  int RoundHeight() const { return FRoundHeight; }
  void SetRoundHeight(int Value);
  // A screw in each corner: its diameter is 4 x ScrewSize (1 .. 8), inset
  // by ScrewMargin. A size or margin that does not fit the panel is refused.
  int ScrewSize() const { return FScrewSize; }
  void SetScrewSize(int Value);
  bool ScrewsShow() const { return FScrewsShow; }
  void SetScrewsShow(bool Value);
  int ScrewMargin() const { return FScrewMargin; }
  void SetScrewMargin(int Value);
  // The screws' colours: Color lightened by 50 and darkened by 50 per cent.
  TColor ScrewHighlight() const;
  TColor ScrewShadow() const;

  void SetName(const std::string& NewName) override;
  void SetParent(TWinControl* AParent) override;
  void SetFocus() override;

 protected:
  void Paint() override;
  void CreateWnd() override;
  void Loaded() override;
  void Resize() override;
  void WMEraseBkgnd(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Paints the panel's face and frames; gives the rectangle inside them.
  TRect PaintFace();

 private:
  friend struct TVxPanelAccess;
  void ApplyWindowRegion();
  void PaintScrew(int X, int Y);
  void SetColorProp(TColor Value);

  TColor FBevelHighColor = clBtnHighlight;
  TColor FBevelLowColor = clBtnShadow;
  TColor FBorderColor = clBtnFace;
  bool FRound = false;
  int FRoundWidth = 15;
  int FRoundHeight = 15;
  int FScrewSize = 2;
  bool FScrewsShow = false;
  int FScrewMargin = 2;
};

// --- TVxMemo -------------------------------------------------------------------------------------

// A memo that takes files dropped from the desktop: their names as lines
// (AcceptDropFiles) or the first file's text (AcceptLoadDropFile); with
// AcceptAutoDropFiles it fills its lines itself, else the events do.
class TVxMemo : public TMemo {
  VX_CLASS(TVxMemo, TMemo)

 public:
  explicit TVxMemo(TComponent* AOwner);
  ~TVxMemo() override;

  bool AcceptAutoDropFiles() const { return FAcceptAutoDropFiles; }
  void SetAcceptAutoDropFiles(bool Value) { FAcceptAutoDropFiles = Value; }
  // The two exclude each other: setting one clears the other.
  bool AcceptDropFiles() const { return FAcceptDropFiles; }
  void SetAcceptDropFiles(bool Value);
  bool AcceptLoadDropFile() const { return FAcceptLoadDropFile; }
  void SetAcceptLoadDropFile(bool Value);

  TNotifyEvent OnBeforeDropFile;
  TVxDropFileEvent OnDropFile;
  TNotifyEvent OnAfterDropFile;

  void SetName(const std::string& NewName) override;
  void SetParent(TWinControl* AParent) override;
  void SetFocus() override;

  // The largest file a drop loads (1 MiB).
  static constexpr long MaxDropFileSize = 1 << 20;

 protected:
  virtual void DoBeforeDropFile();
  virtual void DoAfterDropFile();
  // Loads a text file of at most 1 MiB into the lines; a file that is not
  // text (it holds a NUL byte) or is larger raises EInvalidOperation with
  // the file's name.
  virtual void DoDropFile(const std::string& FileName, int Index);
  void CreateWnd() override;
  void DestroyWnd() override;
  void WMDropFiles(TMessage& Message) override;
  // The sunken border, its colours through the colour styles.
  void PaintBorder(TCanvas* Canvas) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void UpdateDropTarget();
  bool FAcceptAutoDropFiles = false;
  bool FAcceptDropFiles = false;
  bool FAcceptLoadDropFile = false;
};

// --- TVxCheckBox ---------------------------------------------------------------------------------

// A check box whose raw caption (Caption, hiding the control's shown text)
// is looked up by CaptionStyle when either is written.
class TVxCheckBox : public TCheckBox {
  VX_CLASS(TVxCheckBox, TCheckBox)

 public:
  explicit TVxCheckBox(TComponent* AOwner);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TVxCaptionStyle CaptionStyle() const { return FCaptionStyle; }
  void SetCaptionStyle(TVxCaptionStyle Value);

 private:
  void ShowCaption();
  std::string FCaption;
  TVxCaptionStyle FCaptionStyle = csCaption;
};

void RegisterVxStdCtrlsClasses();

}  // namespace vx
