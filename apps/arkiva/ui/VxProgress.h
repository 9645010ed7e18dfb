// TVxProgressBar: a painted progress bar with a 64-bit range. The filled
// part (BarFore) and the empty part (BarBack) are each drawn in one of seven
// styles; optional dashes cut them; a percentage text (or the position)
// changes colour where it crosses the filled part; six frame styles, four
// fill directions, and a timer that re-applies the position so that OnPos
// can supply fresh values.
//
// Range: Min <= Position <= Max always. Setting Min above Max makes it Max;
// setting Max below Min makes it Min; Position is clamped into the range,
// then OnPos may change it, and that value is stored as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/Controls.h"

namespace vx {

class TTimer;
class TVxCustomProgressBar;

VX_ENUM(TProgressStyle, gsNone, gsColor, gsGradient2, gsGradient3, gsBlending2, gsBlending3, gsBitmap);
VX_ENUM(TGradientOrientation, goHorizontal, goVertical);
VX_ENUM(TDrawBitmap, dbStretch, dbClipp, dbTile);
VX_ENUM(TProgressBorders, gbNone, gbSingle, gbSunken, gbDeepSunken, gbRaised, gbFatRaised);
VX_ENUM(TProgressDirection, pdLeftToRight, pdRightToLeft, pdBottomToTop, pdTopToBottom);

using TVxProgressTextEvent = Event<void(TObject* Sender, std::string& Text)>;
using TVxProgressPosEvent = Event<void(TObject* Sender, int64_t& Pos)>;

// The look of one part of the bar. Every change repaints the bar.
class TVxPgBar : public TPersistent {
  VX_CLASS(TVxPgBar, TPersistent)

 public:
  TVxPgBar(TVxCustomProgressBar* Bar, TProgressStyle Style, TColor C1, TColor C2, TColor C3);
  ~TVxPgBar() override;

  void Assign(TPersistent* Source) override;

  TProgressStyle Style() const { return FStyle; }
  void SetStyle(TProgressStyle Value);
  TColor Color1() const { return FColor[0]; }
  TColor Color2() const { return FColor[1]; }
  TColor Color3() const { return FColor[2]; }
  void SetColor1(TColor Value) { SetColor(0, Value); }
  void SetColor2(TColor Value) { SetColor(1, Value); }
  void SetColor3(TColor Value) { SetColor(2, Value); }
  TGradientOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TGradientOrientation Value);
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(TBitmap* Value);
  TDrawBitmap DrawBitmap() const { return FDrawBitmap; }
  void SetDrawBitmap(TDrawBitmap Value);

  // The rectangle the part covers in the last painting.
  const TRect& PartRect() const { return FRect; }

 private:
  friend class TVxCustomProgressBar;
  void SetColor(int Index, TColor Value);
  void Changed();
  void BitmapChanged(TObject*) { Changed(); }
  bool IsStyleStored() const { return FStyle != FDefStyle; }
  bool IsColor1Stored() const { return FColor[0] != FDefColor[0]; }
  bool IsColor2Stored() const { return FColor[1] != FDefColor[1]; }
  bool IsColor3Stored() const { return FColor[2] != FDefColor[2]; }
  bool IsOrientationStored() const { return FOrientation != goHorizontal; }

  TVxCustomProgressBar* FBar;
  TProgressStyle FStyle, FDefStyle;
  TColor FColor[3], FDefColor[3];
  TGradientOrientation FOrientation = goHorizontal;
  std::unique_ptr<TBitmap> FBitmap;
  TDrawBitmap FDrawBitmap = dbClipp;
  TRect FRect;
};

class TVxCustomProgressBar : public TGraphicControl {
  VX_CLASS(TVxCustomProgressBar, TGraphicControl)

 public:
  explicit TVxCustomProgressBar(TComponent* AOwner);
  ~TVxCustomProgressBar() override;

  int64_t Min() const { return FMin; }
  void SetMin(int64_t Value);
  int64_t Max() const { return FMax; }
  void SetMax(int64_t Value);
  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t Value);
  int64_t Step() const { return FStep; }
  void SetStep(int64_t Value) { FStep = Value; }
  bool Percentage() const { return FPercentage; }
  void SetPercentage(bool Value);
  // The percentage done, or Position itself when Percentage is off. Read-only.
  long double Percent() const;

  bool TextShow() const { return FTextShow; }
  void SetTextShow(bool Value);
  const std::string& TextPrefix() const { return FTextPrefix; }
  void SetTextPrefix(const std::string& Value);
  const std::string& TextSuffix() const { return FTextSuffix; }
  void SetTextSuffix(const std::string& Value);
  TAlignment TextAlign() const { return FTextAlign; }
  void SetTextAlign(TAlignment Value);
  TColor TextForeColor() const { return FTextForeColor; }
  void SetTextForeColor(TColor Value);
  TColor TextBackColor() const { return FTextBackColor; }
  void SetTextBackColor(TColor Value);
  TColor BackroundColor() const { return FBackroundColor; }
  void SetBackroundColor(TColor Value);

  TProgressBorders Border() const { return FBorder; }
  void SetBorder(TProgressBorders Value);
  TColor BorderColor1() const { return FBorderColor1; }
  void SetBorderColor1(TColor Value);
  TColor BorderColor2() const { return FBorderColor2; }
  void SetBorderColor2(TColor Value);
  int BorderInnerSize() const { return FBorderInnerSize; }
  void SetBorderInnerSize(int Value);

  bool DashFore() const { return FDashFore; }
  void SetDashFore(bool Value);
  bool DashBack() const { return FDashBack; }
  void SetDashBack(bool Value);
  int DashWidth() const { return FDashWidth; }
  void SetDashWidth(int Value);
  int DashSpace() const { return FDashSpace; }
  void SetDashSpace(int Value);
  TProgressDirection Direction() const { return FDirection; }
  void SetDirection(TProgressDirection Value);

  TVxPgBar* BarFore() const { return FBarFore.get(); }
  void SetBarFore(TVxPgBar* Value) { FBarFore->Assign(Value); }
  TVxPgBar* BarBack() const { return FBarBack.get(); }
  void SetBarBack(TVxPgBar* Value) { FBarBack->Assign(Value); }

  bool AutoRefresh() const { return FAutoRefresh; }
  void SetAutoRefresh(bool Value);
  int RefreshIntervallum() const { return FRefreshIntervallum; }
  void SetRefreshIntervallum(int Value);

  TVxProgressTextEvent OnText;
  TVxProgressPosEvent OnPos;

  // The frame width of Border (0, 1 or 2).
  int FrameWidth() const;
  // The text that Paint draws (prefix, number, suffix, after OnText).
  std::string DisplayText();

 protected:
  void Paint() override;
  // The refresh timer's tick: assigns Position its own value again.
  virtual void RefreshTimer(TObject* Sender);

 private:
  friend class TVxPgBar;
  void Changed() { Invalidate(); }
  void ComputeParts(const TRect& Client);
  void PaintPart(TCanvas* C, TVxPgBar* Part, const TRect& Inner);
  void PaintDashes(TCanvas* C, const TRect& Inner);
  void PaintText(TCanvas* C, const TRect& Client);
  void PaintFrame(TCanvas* C, const TRect& Client);

  int64_t FMin = 0, FMax = 100, FPosition = 0, FStep = 0;
  bool FPercentage = true;
  bool FTextShow = false;
  std::string FTextPrefix, FTextSuffix;
  TAlignment FTextAlign = taCenter;
  TColor FTextForeColor = clHighlight;
  TColor FTextBackColor = clBtnFace;
  TColor FBackroundColor = clBtnFace;
  TProgressBorders FBorder = gbSunken;
  TColor FBorderColor1 = clBtnHighlight;
  TColor FBorderColor2 = clBtnShadow;
  int FBorderInnerSize = 1;
  bool FDashFore = true, FDashBack = false;
  int FDashWidth = 10, FDashSpace = 2;
  TProgressDirection FDirection = pdLeftToRight;
  std::unique_ptr<TVxPgBar> FBarFore, FBarBack;
  bool FAutoRefresh = false;
  int FRefreshIntervallum = 1000;
  TTimer* FTimer = nullptr;
};

class TVxProgressBar : public TVxCustomProgressBar {
  VX_CLASS(TVxProgressBar, TVxCustomProgressBar)

 public:
  using TVxCustomProgressBar::TVxCustomProgressBar;
};

void RegisterProgressClasses();

}  // namespace vx
