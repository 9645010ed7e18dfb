/*
 * Registers the control classes and holds the library's speed button together with the glyph
 * painter that draws it. TVxButtonGlyph cuts the button's bitmap into one cell per state, or draws
 * from an outside image list, and keeps each state's picture in an image list that every glyph of
 * the same picture size shares through a process-wide cache. It also lays out the picture, the
 * caption and the optional drop-down mark inside the client rectangle. TVxSpeedButton keeps the
 * press state, grouping, repeat timer, drop-down menu and hover tracking, and paints off-screen
 * through the glyph. Buttons in one group under one parent keep each other exclusive by
 * broadcasting CM_VXBUTTONPRESSED.
 */
#include "controls/VxControls.h"

#include <algorithm>
#include <vector>

#include "controls/VxCheckLst.h"
#include "controls/VxDbComboBox.h"
#include "controls/VxDbCtrls.h"
#include "controls/VxDrawing.h"
#include "controls/VxDorodadudud.h"
#include "controls/VxForms.h"
#include "controls/VxGridEdit.h"
#include "controls/VxPickDate.h"
#include "controls/VxSpeedBtns.h"
#include "controls/VxStdCtrls.h"
#include "controls/VxToolEdit.h"
#include "core/ui/VclUtil.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace vx {

// The speed button classes are registered directly here; the other units register their own.
void RegisterControlsClasses() {
  RegisterVxStdCtrlsClasses();
  RegisterVxFormsClasses();
  RegisterVxCheckLstClasses();
  RegisterGridEditClasses();
  RegisterTaxFormClasses();
  RegisterVxToolEditClasses();
  RegisterVxDbComboBoxClasses();
  RegisterVxPickDateClasses();
  RegisterClasses({TVxSpeedButton::StaticClass(), TVxTimerSpeedButton::StaticClass()});
  RegisterVxSpeedBtnsClasses();
  RegisterVxDbCtrlsClasses();
}

// --- The shared image lists ------------------------------------------------------------------------

// An image list of one picture size, shared by every glyph of that size.
// A glyph keeps the indexes of its pictures, so a picture given back leaves
// a free slot (the next one added takes it) instead of moving the others.
class TVxButtonGlyph::TGlyphList {
 public:
  // The list gets no owner; the glyph list object owns it and frees it.
  TGlyphList(int Width, int Height) : FList(nullptr) {
    FList.SetWidth(Width);
    FList.SetHeight(Height);
  }
  int Width() const { return FList.Width(); }
  int Height() const { return FList.Height(); }
  TImageList* List() { return &FList; }
  int AddMasked(TBitmap* Image, TColor MaskColor) {
    return Put([&] { return FList.AddMasked(Image, MaskColor); },
               [&](int Index) { FList.ReplaceMasked(Index, Image, MaskColor); });
  }
  int Add(TBitmap* Image, TBitmap* Mask) {
    return Put([&] { return FList.Add(Image, Mask); }, [&](int Index) { FList.Replace(Index, Image, Mask); });
  }
  // Only marks the slot free; the picture stays in the list until Put replaces it. Out-of-range
  // indexes, including -1, are ignored.
  void Delete(int Index) {
    if (Index >= 0 && Index < static_cast<int>(FUsed.size())) FUsed[Index] = false;
  }
  // The number of glyphs using this list; ResetImages removes the list from the cache when it
  // drops to 0.
  int Users = 0;

 private:
  // Into the first free slot (Replace), else at the end (Append).
  template <class A, class R>
  int Put(A Append, R Replace) {
    // The first slot that has been given back, if any.
    auto Free = std::find(FUsed.begin(), FUsed.end(), false);
    int Index;
    if (Free == FUsed.end()) {
      Index = Append();
      // Grows the flags to the list's new count; the new slot is marked used just below.
      FUsed.resize(FList.Count(), false);
    } else {
      Index = static_cast<int>(Free - FUsed.begin());
      Replace(Index);
    }
    FUsed[Index] = true;
    return Index;
  }
  TImageList FList;
  std::vector<bool> FUsed;
};

namespace {

// The lists of every size in use; made with the first list needed, freed
// by a glyph painter that ends when no list is left.
struct TGlyphCache {
  std::vector<std::unique_ptr<TVxButtonGlyph::TGlyphList>> Lists;
};
// Created by the first List call. The destructor of a glyph that leaves the cache empty deletes
// it.
TGlyphCache* GlyphCache = nullptr;

TColor GrayOf(TColor Color, TColor Transparent) {
  int32_t Rgb = ColorToRGB(Color);
  // The transparent colour and the button face colour are kept, so the background stays
  // see-through after graying.
  if (Rgb == ColorToRGB(Transparent) || Rgb == ColorToRGB(clBtnFace)) return Color;
  int Level = GrayLevel(Rgb);
  return RGB(static_cast<uint8_t>(Level), static_cast<uint8_t>(Level), static_cast<uint8_t>(Level));
}

// Pixel by pixel through the canvas, so the cost grows with the bitmap's area.
void GrayBitmap(TBitmap* Bmp, TColor Transparent) {
  TCanvas* C = Bmp->Canvas();
  for (int Y = 0; Y < Bmp->Height(); ++Y)
    for (int X = 0; X < Bmp->Width(); ++X) C->SetPixels(X, Y, GrayOf(C->Pixels(X, Y), Transparent));
}

}  // namespace

// --- TVxButtonGlyph ----------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxButtonGlyph) {}

TVxButtonGlyph::TVxButtonGlyph() : FOriginal(std::make_unique<TBitmap>()) {
  // Any change to the bitmap, through SetGlyph or directly, rebuilds the state pictures through
  // GlyphChanged.
  FOriginal->OnChange = [this](TObject*) { GlyphChanged(); };
}

TVxButtonGlyph::~TVxButtonGlyph() {
  // Detached first, so that no late change notice reaches a glyph being destroyed.
  FOriginal->OnChange = nullptr;
  ResetImages();
  // Only the last glyph painter to end frees the empty cache; one still in use keeps it.
  if (GlyphCache && GlyphCache->Lists.empty()) {
    delete GlyphCache;
    GlyphCache = nullptr;
  }
}

// Takes one use of the list for this size, reusing an existing one or adding a new one with one
// user.
TVxButtonGlyph::TGlyphList* TVxButtonGlyph::List(int Width, int Height) {
  if (!GlyphCache) GlyphCache = new TGlyphCache;
  for (auto& L : GlyphCache->Lists)
    if (L->Width() == Width && L->Height() == Height) {
      ++L->Users;
      return L.get();
    }
  GlyphCache->Lists.push_back(std::make_unique<TGlyphList>(Width, Height));
  GlyphCache->Lists.back()->Users = 1;
  return GlyphCache->Lists.back().get();
}

// Null until a state picture has been built.
TCustomImageList* TVxButtonGlyph::ImageList() const { return FGlyphList ? FGlyphList->List() : nullptr; }

void TVxButtonGlyph::ResetImages() {
  if (FGlyphList) {
    // Gives back every slot this glyph took before dropping its use of the list; FIndexs holds -1
    // for states never built.
    for (int& Index : FIndexs) FGlyphList->Delete(Index);
    // The last user removes the list from the cache, which destroys it through the unique_ptr.
    if (--FGlyphList->Users == 0 && GlyphCache) {
      auto& Lists = GlyphCache->Lists;
      Lists.erase(std::remove_if(Lists.begin(), Lists.end(), [&](auto& L) { return L.get() == FGlyphList; }),
                  Lists.end());
    }
    FGlyphList = nullptr;
  }
  for (int& Index : FIndexs) Index = -1;
  FListImages = nullptr;
}

void TVxButtonGlyph::Changed() {
  if (OnChange) OnChange(this);
}

void TVxButtonGlyph::GlyphChanged() {
  ResetImages();
  int W = FOriginal->Width(), H = FOriginal->Height();
  if (H > 0) {
    // The bitmap's transparent colour with one flag bit cleared, the value the mask and the
    // graying compare against.
    FTransparentColor = static_cast<TColor>(static_cast<int32_t>(FOriginal->TransparentColor()) & ~0x02000000);
    // The cell count follows from the shape only when the width is a whole multiple of the height:
    // 64 × 16 gives 4, 96 × 16 gives 6, which is more than 5 and falls back to 1. A width that is
    // not a multiple keeps the old count.
    if (W % H == 0) {
      int N = W / H;
      FNumGlyphs = N > 5 ? 1 : std::max(N, 1);
    }
  }
  Changed();
}

void TVxButtonGlyph::SetGlyph(TBitmap* Value) {
  ResetImages();
  TBitmap Empty;
  // A null Value loads an empty bitmap; the Assign fires OnChange, which reaches GlyphChanged.
  FOriginal->Assign(Value ? Value : &Empty);
}

void TVxButtonGlyph::SetNumGlyphs(int Value) {
  if (Value <= 0) return;
  // Values above 5 are cut to 5, and values of 0 or less are ignored.
  Value = std::min(Value, 5);
  if (Value == FNumGlyphs) return;
  ResetImages();
  FNumGlyphs = Value;
  Changed();
}

int TVxButtonGlyph::StateImage(TVxButtonState State) {
  // With fewer than three cells there is no pressed picture, so the up picture serves.
  if (State == vbsDown && FNumGlyphs < 3) State = vbsUp;
  if (FListImages) ResetImages();  // the indexes belong to an outside list
  // A reference into the cache, so the assignments below store the new index for the next call.
  int& Result = FIndexs[State];
  if (Result != -1) return Result;
  int SrcW = FOriginal->Width(), SrcH = FOriginal->Height();
  if (SrcW == 0 || SrcH == 0) return -1;
  int W = SrcW / FNumGlyphs, H = SrcH;
  if (W == 0) return -1;
  if (!FGlyphList) FGlyphList = List(W, H);
  // The cell is the state's own value when the bitmap has that many cells, else the first one.
  int Cell = State < FNumGlyphs ? State : 0;
  TBitmap Tmp;
  Tmp.SetSize(W, H);
  TRect CellRect = Rect(Cell * W, 0, Cell * W + W, H);
  // With a single cell, the disabled picture is derived from the whole bitmap, masked on the
  // button face colour.
  if (State == vbsDisabled && FNumGlyphs < 2) {
    auto Disabled = MakeDisabledBitmap(FOriginal.get(), clBlack);
    Result = FGlyphList->AddMasked(Disabled.get(), clBtnFace);
  } else if (State == vbsInactive && FNumGlyphs < 5) {
    Tmp.Canvas()->CopyRect(Rect(0, 0, W, H), FOriginal->Canvas(), Rect(0, 0, W, H));
    GrayBitmap(&Tmp, FTransparentColor);
    Result = FGlyphList->AddMasked(&Tmp, FTransparentColor);
  } else {
    Tmp.Canvas()->CopyRect(Rect(0, 0, W, H), FOriginal->Canvas(), CellRect);
    Result = FGlyphList->AddMasked(&Tmp, FTransparentColor);
  }
  return Result;
}

int TVxButtonGlyph::ListStateImage(TVxButtonState State, TCustomImageList* Images, int Index) {
  if (State == vbsDown) State = vbsUp;
  // The cache belongs to one list at a time; another list drops every picture built so far.
  if (FListImages != Images) {
    ResetImages();
    FListImages = Images;
  }
  int& Result = FIndexs[State];
  if (Result != -1) return Result;
  // The outside list's picture size chooses the shared list.
  int W = Images->Width(), H = Images->Height();
  if (!FGlyphList) FGlyphList = List(W, H);
  TBitmap Tmp;
  Tmp.SetSize(W, H);
  // The button face background is what AddMasked later treats as transparent.
  Tmp.Canvas()->Brush()->SetColor(clBtnFace);
  Tmp.Canvas()->FillRect(Rect(0, 0, W, H));
  switch (State) {
    case vbsDisabled:
      DrawImageDisabled(Images, Tmp.Canvas(), 0, 0, Index, clBtnHighlight, clBtnShadow, true);
      Result = FGlyphList->AddMasked(&Tmp, clBtnFace);
      break;
    case vbsInactive:
      Images->Draw(Tmp.Canvas(), 0, 0, Index);
      GrayBitmap(&Tmp, clBtnFace);
      Result = FGlyphList->AddMasked(&Tmp, clBtnFace);
      break;
    default: {
      // The picture's mask: the pixels that the picture leaves as they were
      // when drawn on two different backgrounds.
      TBitmap Probe;
      Probe.SetSize(W, H);
      Probe.Canvas()->Brush()->SetColor(clBlack);
      Probe.Canvas()->FillRect(Rect(0, 0, W, H));
      Images->Draw(Probe.Canvas(), 0, 0, Index);
      Images->Draw(Tmp.Canvas(), 0, 0, Index);
      TBitmap Mask;
      Mask.SetSize(W, H);
      for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
          // A pixel is clear only if it stays the face colour over the face and stays black over
          // black, so pixels that happen to be the face colour in the picture stay opaque.
          bool Clear = Tmp.Canvas()->Pixels(X, Y) == ColorToRGB(clBtnFace) && Probe.Canvas()->Pixels(X, Y) == clBlack;
          Mask.Canvas()->SetPixels(X, Y, Clear ? clWhite : clBlack);
        }
      Result = FGlyphList->Add(&Tmp, &Mask);
      break;
    }
  }
  return Result;
}

TPoint TVxButtonGlyph::PaintImage(TCanvas* Canvas, int X, int Y, TVxButtonState State) {
  int Index = StateImage(State);
  if (Index < 0 || !FGlyphList) return {0, 0};
  FGlyphList->List()->Draw(Canvas, X, Y, Index);
  return {FGlyphList->Width(), FGlyphList->Height()};
}

TPoint TVxButtonGlyph::PaintListImage(TCanvas* Canvas, int X, int Y, TVxButtonState State,
                                      TCustomImageList* Images, int Index) {
  // An index outside the list draws nothing and reports a size of 0 × 0.
  if (!Images || Index < 0 || Index >= Images->Count()) return {0, 0};
  switch (State) {
    case vbsDisabled:
      // The disabled and normal pictures are drawn straight from the outside list; only the
      // inactive one goes through the cache.
      DrawImageDisabled(Images, Canvas, X, Y, Index, clBtnHighlight, clBtnShadow, true);
      break;
    case vbsInactive: {
      int I = ListStateImage(State, Images, Index);
      if (FGlyphList) FGlyphList->List()->Draw(Canvas, X, Y, I);
      break;
    }
    default: Images->Draw(Canvas, X, Y, Index); break;
  }
  return {Images->Width(), Images->Height()};
}

void TVxButtonGlyph::PaintCaption(TCanvas* Canvas, const std::string& Caption, TRect TextBounds,
                                  TVxButtonState State, unsigned Flags) {
  Canvas->Brush()->SetStyle(bsClear);
  // DT_VCENTER is always added; DT_WORDBREAK is added only when WordWrap is on.
  Flags |= DT_VCENTER | (FWordWrap ? DT_WORDBREAK : 0);
  if (State == vbsDisabled) {
    TColor Old = Canvas->Font()->Color();
    // Embossed look: the highlight copy is drawn one pixel down and right, then the shadow copy at
    // the true place over it.
    OffsetRect(TextBounds, 1, 1);
    Canvas->Font()->SetColor(clBtnHighlight);
    DrawText(Canvas, Caption, TextBounds, Flags);
    OffsetRect(TextBounds, -1, -1);
    Canvas->Font()->SetColor(clBtnShadow);
    DrawText(Canvas, Caption, TextBounds, Flags);
    Canvas->Font()->SetColor(Old);
  } else {
    DrawText(Canvas, Caption, TextBounds, Flags);
  }
}

void TVxButtonGlyph::PaintDropMark(TCanvas* Canvas, int X, int Y, TVxButtonState State) {
  // A downward triangle 7 pixels wide and 4 rows high, with its top row one pixel above Y: rows of
  // 7, 5, 3 and 1 pixels.
  auto Mark = [&](int DX, int DY, TColor Color) {
    for (int Row = 0; Row < 4; ++Row)
      for (int I = Row; I < 7 - Row; ++I) Canvas->SetPixels(X + DX + I, Y + DY - 1 + Row, Color);
  };
  if (State == vbsDisabled) {
    Mark(1, 1, clBtnHighlight);
    Mark(0, 0, clBtnShadow);
  } else {
    Mark(0, 0, clBtnText);
  }
}

std::string TVxButtonGlyph::ShortenCaption(TCanvas* Canvas, const std::string& Caption, int Width) const {
  // Word-wrapped captions are left to DrawText to break.
  if (FWordWrap) return Caption;
  std::string Result;
  size_t Start = 0;
  // Lines split at CRLF, lone CR or lone LF are each shortened to Width and joined again with
  // CRLF. A trailing line break adds a last empty line, which the trim below removes.
  while (Start <= Caption.size()) {
    size_t End = Caption.find_first_of("\r\n", Start);
    std::string Line = Caption.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    Result += EllipsisText(Line, Canvas, Width);
    if (End == std::string::npos) break;
    Start = End + (Caption.compare(End, 2, "\r\n") == 0 ? 2 : 1);
    Result += "\r\n";
  }
  size_t Last = Result.find_last_not_of(" \r\n");
  // Trailing spaces and line breaks go; a caption made only of them becomes empty.
  Result.erase(Last == std::string::npos ? 0 : Last + 1);
  return Result;
}

void TVxButtonGlyph::LayoutContent(TCanvas* Canvas, const TRect& Client, std::string& Caption, int Index,
                                   TCustomImageList* Images, unsigned Flags, TButtonLayout Layout, int Margin,
                                   int Spacing, bool DrawMark, TPoint& GlyphPos, TRect& TextBounds) {
  TPoint ClientSize{Client.Width(), Client.Height()};
  TPoint GlyphSize{0, 0};
  if (Images && Index >= 0 && Index < Images->Count()) GlyphSize = {Images->Width(), Images->Height()};
  else if (FOriginal->Width() > 0 && FOriginal->Height() > 0)
    GlyphSize = {FOriginal->Width() / FNumGlyphs, FOriginal->Height()};
  bool Vertical = Layout == blGlyphTop || Layout == blGlyphBottom;
  // A Margin or Spacing of -1 is automatic and reserves nothing here.
  int Reserved = (Margin != -1 ? Margin : 0) + (Spacing != -1 ? Spacing : 0);
  int AvailW, AvailH;
  if (Vertical) {
    AvailW = ClientSize.X;
    AvailH = ClientSize.Y - GlyphSize.Y - Reserved;
  } else {
    // Only a horizontal layout reserves the 9 pixels of the mark in the width available to the
    // caption.
    AvailW = ClientSize.X - GlyphSize.X - Reserved - (DrawMark ? 9 : 0);
    AvailH = ClientSize.Y;
  }
  AvailW = std::max(AvailW, 0);
  AvailH = std::max(AvailH, 0);
  Caption = ShortenCaption(Canvas, Caption, AvailW);
  TPoint TextSize{0, 0};
  if (!Caption.empty()) {
    TRect R = Rect(0, 0, AvailW, 0);
    DrawText(Canvas, Caption, R, DT_CALCRECT | DT_CENTER | DT_VCENTER | (FWordWrap ? DT_WORDBREAK : 0) | Flags);
    TextSize = {std::min(R.Width(), AvailW), std::min(R.Height(), AvailH)};
  }
  if (DrawMark) {
    // The mark goes beside the caption when there is no picture or the picture is on the left;
    // otherwise it goes beside the picture, adding 6 pixels to its width.
    if (GlyphSize.X == 0 || Layout == blGlyphLeft) TextSize.X += 9;
    else GlyphSize.X += 6;
  }
  // Across the layout axis both are centred.
  TPoint TextPos;
  if (Vertical) {
    GlyphPos.X = ClientSize.X / 2 - GlyphSize.X / 2;
    TextPos.X = ClientSize.X / 2 - TextSize.X / 2;
  } else {
    GlyphPos.Y = ClientSize.Y / 2 - GlyphSize.Y / 2;
    TextPos.Y = ClientSize.Y / 2 - TextSize.Y / 2;
  }
  // Along it Margin and Spacing place them.
  int Size = Vertical ? ClientSize.Y : ClientSize.X;
  int G = Vertical ? GlyphSize.Y : GlyphSize.X;
  int T = Vertical ? TextSize.Y : TextSize.X;
  // With only a picture or only text there is no gap between them.
  if (T == 0 || G == 0) Spacing = 0;
  if (Margin == -1) {
    if (Spacing == -1) {
      // With both automatic, the free space is split in three: a 100-pixel client, a 16-pixel
      // picture and 40 pixels of text give a spacing and margin of 14, so the picture sits at 14
      // and the text at 44.
      Spacing = (Size - G - T) / 3;
      Margin = Spacing;
    } else {
      // With a fixed spacing the pair is centred: spacing 4 in 100 gives margin 50 - 30 = 20.
      Margin = Size / 2 - (G + Spacing + T) / 2;
    }
  } else if (Spacing == -1) {
    // With a fixed margin, the text is centred in what is left after the picture: margin 4 gives
    // (100 - 4 - 16) / 2 - 20 = 20.
    Spacing = (Size - Margin - G) / 2 - T / 2;
  }
  int GlyphAt, TextAt;
  if (Layout == blGlyphLeft || Layout == blGlyphTop) {
    GlyphAt = Margin;
    TextAt = GlyphAt + G + Spacing;
  } else {
    // For right and bottom layouts the margin is counted from the far edge and the text comes
    // before the picture.
    GlyphAt = Size - Margin - G;
    TextAt = GlyphAt - Spacing - T;
  }
  if (Vertical) {
    GlyphPos.Y = GlyphAt;
    TextPos.Y = TextAt;
  } else {
    GlyphPos.X = GlyphAt;
    TextPos.X = TextAt;
  }
  GlyphPos.X += Client.Left;
  GlyphPos.Y += Client.Top;
  TextBounds = Rect(TextPos.X + Client.Left, TextPos.Y + Client.Top, TextPos.X + Client.Left + TextSize.X,
                    TextPos.Y + Client.Top + TextSize.Y);
}

TRect TVxButtonGlyph::DrawContent(TCanvas* Canvas, const TRect& Client, const std::string& Caption, int Index,
                                  TCustomImageList* Images, TButtonLayout Layout, int Margin, int Spacing,
                                  bool DrawMark, TVxButtonState State, unsigned Flags) {
  // A copy, because LayoutContent shortens the caption in place.
  std::string Text = Caption;
  TPoint GlyphPos;
  TRect TextBounds;
  LayoutContent(Canvas, Client, Text, Index, Images, Flags, Layout, Margin, Spacing, DrawMark, GlyphPos,
                TextBounds);
  bool FromList = Images && Index >= 0 && Index < Images->Count();
  TPoint Glyph = FromList ? PaintListImage(Canvas, GlyphPos.X, GlyphPos.Y, State, Images, Index)
                          : PaintImage(Canvas, GlyphPos.X, GlyphPos.Y, State);
  // The caption keeps its own width; the room for the mark beside it stays free.
  TRect CaptionBounds = TextBounds;
  if (DrawMark && (Glyph.X == 0 || Layout == blGlyphLeft)) CaptionBounds.Right -= 9;
  if (!Text.empty()) PaintCaption(Canvas, Text, CaptionBounds, State, Flags | DT_CENTER);
  if (DrawMark) {
    int X, Y;
    if (Layout != blGlyphLeft && Glyph.X > 0) {
      X = GlyphPos.X + Glyph.X + 1;
      Y = GlyphPos.Y + Glyph.Y / 2;
    } else {
      // With no text, the 7-pixel mark is centred in the client.
      X = !Text.empty() ? CaptionBounds.Right + 3 : (Client.Left + Client.Right - 7) / 2;
      Y = TextBounds.Top + TextBounds.Height() / 2;
    }
    PaintDropMark(Canvas, X, Y, State);
  }
  // The caption's rectangle without the mark's room is returned.
  return CaptionBounds;
}

// --- PaintButtonFace ------------------------------------------------------------------------------------

TRect PaintButtonFace(TCanvas* Canvas, const TRect& Client, bool IsDown, TButtonStyle Style, bool Flat) {
  TRect R = Client;
  // Every style except bsWin31 paints the two-colour bevel.
  bool Rounded = Style != bsWin31;
  if (IsDown) {
    if (Rounded && !Flat) {
      DrawNestedFrames(Canvas, R, clWindowFrame, clBtnHighlight, 1);
      DrawNestedFrames(Canvas, R, clBtnShadow, clBtnFace, 1);
    } else if (!Rounded && !Flat) {
      // The bsWin31 pressed look: a dark frame, then a shadow line along the left and top inner
      // edges.
      DrawNestedFrames(Canvas, R, clWindowFrame, clWindowFrame, 1);
      Canvas->Pen()->SetColor(clBtnShadow);
      Canvas->MoveTo(R.Left, R.Bottom - 1);
      Canvas->LineTo(R.Left, R.Top);
      Canvas->LineTo(R.Right, R.Top);
    } else {
      DrawNestedFrames(Canvas, R, clWindowFrame, clBtnHighlight, 1);
    }
  } else {
    if (Rounded && !Flat) {
      DrawNestedFrames(Canvas, R, clBtnHighlight, clWindowFrame, 1);
      DrawNestedFrames(Canvas, R, clBtnFace, clBtnShadow, 1);
    } else if (Rounded) {
      DrawNestedFrames(Canvas, R, clBtnHighlight, clBtnShadow, 1);
    } else if (!Flat) {
      DrawNestedFrames(Canvas, R, clWindowFrame, clWindowFrame, 1);
      DrawNestedFrames(Canvas, R, clBtnHighlight, clBtnShadow, 1);
    } else {
      DrawNestedFrames(Canvas, R, clBtnHighlight, clWindowFrame, 1);
    }
  }
  // The content rectangle is taken one more pixel in on every side.
  InflateRect(R, -1, -1);
  return R;
}

// --- TVxSpeedButton -------------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxSpeedButton) {
  // Published properties with their stored defaults; a value equal to its default is not stored.
  P.Prop("Alignment", &TVxSpeedButton::Alignment, &TVxSpeedButton::SetAlignment).Default(taCenter);
  P.Prop("AllowAllUp", &TVxSpeedButton::AllowAllUp, &TVxSpeedButton::SetAllowAllUp).Default(false);
  P.Prop("AllowTimer", &TVxSpeedButton::AllowTimer, &TVxSpeedButton::SetAllowTimer).Default(false);
  P.Prop("GroupIndex", &TVxSpeedButton::GroupIndex, &TVxSpeedButton::SetGroupIndex).Default(0);
  P.Prop("Down", &TVxSpeedButton::Down, &TVxSpeedButton::SetDown).Default(false);
  P.Prop("DropDownMenu", &TVxSpeedButton::DropDownMenu, &TVxSpeedButton::SetDropDownMenu);
  P.Prop("MenuPosition", &TVxSpeedButton::MenuPosition, &TVxSpeedButton::SetMenuPosition).Default(vxpBottom);
  P.Prop("Caption", &TVxSpeedButton::Caption, &TVxSpeedButton::SetCaption);
  P.Prop("Flat", &TVxSpeedButton::Flat, &TVxSpeedButton::SetFlat).Default(false);
  P.Prop("Glyph", &TVxSpeedButton::Glyph, &TVxSpeedButton::SetGlyph);
  P.Prop("GrayedInactive", &TVxSpeedButton::GrayedInactive, &TVxSpeedButton::SetGrayedInactive).Default(true);
  P.Prop("InitPause", &TVxSpeedButton::InitPause, &TVxSpeedButton::SetInitPause).Default(500);
  P.Prop("RepeatInterval", &TVxSpeedButton::RepeatInterval, &TVxSpeedButton::SetRepeatInterval).Default(100);
  P.Prop("Layout", &TVxSpeedButton::Layout, &TVxSpeedButton::SetLayout).Default(blGlyphTop);
  P.Prop("Margin", &TVxSpeedButton::Margin, &TVxSpeedButton::SetMargin).Default(-1);
  P.Prop("MarkDropDown", &TVxSpeedButton::MarkDropDown, &TVxSpeedButton::SetMarkDropDown).Default(true);
  P.Prop("ModalResult", &TVxSpeedButton::ModalResult, &TVxSpeedButton::SetModalResult).Default(0);
  P.Prop("NumGlyphs", &TVxSpeedButton::NumGlyphs, &TVxSpeedButton::SetNumGlyphs).Default(1);
  P.Prop("Spacing", &TVxSpeedButton::Spacing, &TVxSpeedButton::SetSpacing).Default(1);
  P.Prop("Style", &TVxSpeedButton::Style, &TVxSpeedButton::SetStyle).Default(bsAutoDetect);
  P.Prop("Transparent", &TVxSpeedButton::Transparent, &TVxSpeedButton::SetTransparent).Default(false);
  P.Prop("WordWrap", &TVxSpeedButton::WordWrap, &TVxSpeedButton::SetWordWrap).Default(false);
  P.Prop("OnMouseEnter", &TVxSpeedButton::OnMouseEnter);
  P.Prop("OnMouseLeave", &TVxSpeedButton::OnMouseLeave);
}

TVxSpeedButton::TVxSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FGlyph(std::make_unique<TVxButtonGlyph>()),
      FDrawImage(std::make_unique<TBitmap>()) {
  // Any glyph change repaints the button.
  FGlyph->OnChange = [this](TObject*) { Invalidate(); };
  // The button clicks itself, from MouseUp and the repeat timer.
  FControlStyle = {csCaptureMouse, csOpaque, csDoubleClicks, csReplicatable};
  // The default size is 25 × 25.
  SetBounds(0, 0, 25, 25);
  SetParentShowHint(false);
  SetShowHint(true);
}

TVxSpeedButton::~TVxSpeedButton() {
  // Drops the free notification on the menu before the button goes.
  SetDropDownMenu(nullptr);
  FGlyph->OnChange = nullptr;
}

void TVxSpeedButton::SetAlignment(TAlignment Value) {
  if (Value == FGlyph->Alignment()) return;
  FGlyph->SetAlignment(Value);
  Invalidate();
}

void TVxSpeedButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  // Broadcast so that the others in the group take the new AllowAllUp.
  UpdateExclusive();
}

void TVxSpeedButton::SetAllowTimer(bool Value) {
  FAllowTimer = Value;
  if (!Value) StopTimer();
}

void TVxSpeedButton::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  UpdateExclusive();
}

void TVxSpeedButton::SetDown(bool Value) {
  // Only a grouped button can stay down.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // A down button can be raised here only when AllowAllUp is on; otherwise it stays down until
  // another button of the group goes down and clears FDown through CM_VXBUTTONPRESSED.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (Value) {
    if (FState == vbsUp) Invalidate();
    FState = vbsExclusive;
  } else {
    FState = vbsUp;
  }
  Repaint();
  // Going down tells the other buttons of the group to come up.
  if (Value) UpdateExclusive();
}

void TVxSpeedButton::UpdateExclusive() {
  // Ungrouped buttons and buttons without a parent have no peers to tell.
  if (FGroupIndex == 0 || !Parent()) return;
  TMessage Msg{CM_VXBUTTONPRESSED, static_cast<intptr_t>(FGroupIndex), reinterpret_cast<intptr_t>(this), 0};
  Parent()->Broadcast(Msg);
}

void TVxSpeedButton::SetDropDownMenu(TPopupMenu* Value) {
  if (Value == FDropDownMenu) return;
  // The one notice of the menu's end stays while it is the popup menu too.
  if (FDropDownMenu && FDropDownMenu != PopupMenu()) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = Value;
  if (Value) Value->FreeNotification(this);
  if (FMarkDropDown) Invalidate();
}

void TVxSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropDownMenu) {
    FDropDownMenu = nullptr;
    if (FMarkDropDown) Invalidate();
  }
}

void TVxSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TVxSpeedButton::SetGlyph(TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  Invalidate();
}

void TVxSpeedButton::SetGrayedInactive(bool Value) {
  if (Value == FGrayedInactive) return;
  FGrayedInactive = Value;
  Invalidate();
}

void TVxSpeedButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TVxSpeedButton::SetMargin(int Value) {
  // -1 means automatic; values below that are ignored.
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TVxSpeedButton::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TVxSpeedButton::SetMarkDropDown(bool Value) {
  if (Value == FMarkDropDown) return;
  FMarkDropDown = Value;
  if (FDropDownMenu) Invalidate();
}

void TVxSpeedButton::SetNumGlyphs(TVxNumGlyphs Value) {
  FGlyph->SetNumGlyphs(std::min(Value, 5));
  Invalidate();
}

void TVxSpeedButton::SetStyle(TButtonStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TVxSpeedButton::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // A transparent button leaves csOpaque off, so what lies behind it shows through.
  if (Value) FControlStyle.Exclude(csOpaque);
  else FControlStyle.Include(csOpaque);
  Invalidate();
}

void TVxSpeedButton::SetWordWrap(bool Value) {
  if (Value == FGlyph->WordWrap()) return;
  FGlyph->SetWordWrap(Value);
  Invalidate();
}

void TVxSpeedButton::Loaded() {
  inherited::Loaded();
  // Builds the picture for the first state as soon as the button is loaded.
  FGlyph->StateImage(!Enabled() ? vbsDisabled : FFlat ? vbsInactive : vbsUp);
}

void TVxSpeedButton::Click() {
  // Every click hands its ModalResult to the parent form, 0 included, before the click handlers
  // run.
  if (TCustomForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
  inherited::Click();
}

TRect TVxSpeedButton::PaintGlyph(TCanvas* Canvas, const TRect& Rect, bool DrawMark, TVxButtonState State) {
  // Indexed by the Alignment value, so the table's order must follow the enum's.
  static const unsigned Alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  return FGlyph->DrawContent(Canvas, Rect, Caption(), -1, nullptr, FLayout, FMargin, FSpacing, DrawMark, State,
                             Alignments[FGlyph->Alignment()]);
}

void TVxSpeedButton::Paint() {
  if (!Enabled()) {
    FState = vbsDisabled;
    FDragging = false;
  } else if (FState == vbsDisabled) {
    // A re-enabled button comes back up, or exclusive if it is a grouped button still down.
    FState = FDown && FGroupIndex != 0 ? vbsExclusive : vbsUp;
  }
  bool Designing = ComponentState().Contains(csDesigning);
  TVxButtonState PaintState = FState;
  // A flat button looks inactive unless the mouse is over it, except while designing.
  if (FFlat && !FMouseInControl && !Designing) PaintState = vbsInactive;

  // Painted into FDrawImage first and copied to the screen in one Draw at the end.
  FDrawImage->SetSize(Width(), Height());
  TCanvas* C = FDrawImage->Canvas();
  C->SetFont(Font());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  TRect R = Rect(0, 0, Width(), Height());
  C->FillRect(R);
  // A transparent button paints its parent's picture over the face fill.
  if (FTransparent) CopyParentImage(this, C);
  if (PaintState != vbsInactive || FState == vbsExclusive) {
    R = PaintButtonFace(C, R, FState == vbsDown || FState == vbsExclusive, FStyle, FFlat);
  } else {
    // A flat idle button has no frame; the inset keeps the content where the frame would have left
    // it.
    InflateRect(R, -2, -2);
  }
  // The exclusive fill goes on opaque buttons that are not flat, and on flat ones only while the
  // mouse is away.
  if (FState == vbsExclusive && !FTransparent && (!FFlat || PaintState == vbsInactive)) {
    TRect Larger = R;
    InflateRect(Larger, 1, 1);
    FillExclusiveFace(C, Larger);
  }
  // A pressed face moves its content one pixel down and to the right.
  if (FState == vbsDown || FState == vbsExclusive) OffsetRect(R, 1, 1);
  // With GrayedInactive off, the picture keeps the real state and only the face looks inactive.
  TVxButtonState GlyphState = FGrayedInactive && FState != vbsDisabled ? PaintState : FState;
  PaintGlyph(C, R, FMarkDropDown && FDropDownMenu, GlyphState);
  Canvas()->Draw(0, 0, FDrawImage.get());
}

// --- Mouse and keys ---

bool TVxSpeedButton::CheckMenuDropDown() {
  // False means no menu was shown, so the press goes on as a normal press.
  if (ComponentState().Contains(csDesigning) || !FDropDownMenu || !FDropDownMenu->AutoPopup()) return false;
  if (TCustomForm* Form = GetParentForm(this)) Form->SendCancelMode(nullptr);
  FDropDownMenu->SetPopupComponent(this);
  TPoint P;
  TPopupAlignment A = FDropDownMenu->Alignment();
  if (FMenuPosition == vxpBottom) {
    P.Y = Height();
    // Below the button, its x set by the menu's alignment: just past the left edge, just past the
    // right edge, or the middle.
    P.X = A == paLeft ? -1 : A == paRight ? Width() + 1 : Width() / 2;
  } else {
    // For any other position the point depends on the alignment: the top-right corner, the
    // top-left corner, or below the middle.
    P = A == paLeft ? TPoint{Width(), -1} : A == paRight ? TPoint{-1, -1} : TPoint{Width() / 2, Height()};
  }
  P = ClientToScreen(P);
  FDropDownMenu->Popup(P.X, P.Y);
  return true;
}

void TVxSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press during the button's own menu is ignored.
  if (FMenuTracking) return;
  inherited::MouseDown(Button, Shift, X, Y);
  if (!FMouseInControl && Enabled()) {
    FMouseInControl = true;
    Repaint();
  }
  if (Button == mbRight) UpdateTracking({X, Y});
  if (Button != mbLeft || !Enabled()) return;
  // A double click on a button that is already down fires DblClick.
  if (Shift.Contains(ssDouble) && FDown) DblClick();
  if (!FDown) {
    FState = vbsDown;
    Repaint();
  }
  FDragging = true;
  FMenuTracking = true;
  {
    // FMenuTracking stays set while the menu runs and is cleared even when an exception leaves the
    // block.
    TFinally Done([this] { FMenuTracking = false; });
    if (CheckMenuDropDown()) {
      // The press ends with the menu; a press on the button that closed the
      // menu is not another press.
      MouseUp(Button, Shift, X, Y);
      RemovePendingMessage(this, WM_LBUTTONDOWN);
      RemovePendingMessage(this, WM_LBUTTONDBLCLK);
    }
  }
  // Repeating starts after InitPause; TimerExpired then switches the timer to RepeatInterval.
  if (FAllowTimer) {
    if (!FRepeatTimer) {
      // Owned by the button and made on first use.
      FRepeatTimer = new TTimer(this);
      FRepeatTimer->OnTimer = [this](TObject*) { TimerExpired(); };
    }
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->SetInterval(FInitPause);
    FRepeatTimer->SetEnabled(true);
  }
}

void TVxSpeedButton::TimerExpired() {
  FRepeatTimer->SetInterval(FRepeatInterval);
  // Repeats only while the button is held down with the mouse captured; moving off it pauses the
  // clicks.
  if (FState == vbsDown && MouseCapture()) {
    try {
      Click();
    } catch (...) {
      // A failing click stops the repeating before the exception travels on.
      StopTimer();
      throw;
    }
  }
}

void TVxSpeedButton::StopTimer() {
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TVxSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // A down button in a group stays exclusive; any other follows whether the pointer is inside.
  TVxButtonState New = FDown ? vbsExclusive : PtInRect(ClientRect(), {X, Y}) ? vbsDown : vbsUp;
  if (New != FState) {
    FState = New;
    Repaint();
  }
}

void TVxSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  StopTimer();
  if (Button == mbLeft && FDragging) {
    FDragging = false;
    bool Inside = PtInRect(ClientRect(), {X, Y});
    if (FGroupIndex == 0) {
      FState = vbsUp;
      FMouseInControl = false;
      // A release inside repaints at once; one outside only invalidates.
      if (Inside) Repaint();
      else Invalidate();
    } else if (Inside) {
      // SetDown keeps the group rules, so a down button without AllowAllUp stays down.
      SetDown(!FDown);
      if (FDown) Repaint();
    } else {
      if (FDown) FState = vbsExclusive;
      Repaint();
    }
    // No click for the MouseUp that MouseDown sends while its menu runs, and none for a release
    // outside.
    if (Inside && !FMenuTracking) Click();
  }
  UpdateTracking({X, Y});
}

void TVxSpeedButton::UpdateTracking(const TPoint& Where) {
  if (!Enabled() || !Visible()) {
    FMouseInControl = false;
    return;
  }
  // The pointer counts as over the button only if this button is also the topmost control at that
  // screen point.
  bool Over = PtInRect(ClientRect(), Where) && FindDragTarget(ClientToScreen(Where), true) == this;
  if (Over != FMouseInControl) {
    // The message handlers, not this method, update FMouseInControl.
    if (Over) Perform(CM_MOUSEENTER);
    else Perform(CM_MOUSELEAVE);
  }
}

void TVxSpeedButton::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TVxSpeedButton::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TVxSpeedButton::CMMouseEnter(TMessage& Message) {
  inherited::CMMouseEnter(Message);
  // Only messages with LParam 0 count, and only for an enabled button while ActiveWindowIsOwn
  // holds.
  if (Message.LParam != 0 || FMouseInControl || !Enabled() || !ActiveWindowIsOwn()) return;
  FMouseInControl = true;
  if (FFlat) Repaint();
  MouseEnter();
}

void TVxSpeedButton::CMMouseLeave(TMessage& Message) {
  inherited::CMMouseLeave(Message);
  // No leave while dragging, so a held press keeps its hover look.
  if (Message.LParam != 0 || !FMouseInControl || FDragging) return;
  FMouseInControl = false;
  if (FFlat) Invalidate();
  MouseLeave();
}

void TVxSpeedButton::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  TVxButtonState New = !Enabled() ? vbsDisabled : FFlat && !FMouseInControl ? vbsInactive : vbsUp;
  // Builds the picture for the new state before the repaint.
  FGlyph->StateImage(New);
  if (!Enabled()) {
    FDragging = false;
    StopTimer();
  }
  // A disabled button is no longer hovered; UpdateTracking clears FMouseInControl without sending
  // any message.
  if (!Enabled()) UpdateTracking({-1, -1});
  Repaint();
}

void TVxSpeedButton::CMVisibleChanged(TMessage& Message) {
  inherited::CMVisibleChanged(Message);
  // The point (-1, -1) is outside the client, so a button shown again starts as not hovered.
  if (Visible()) UpdateTracking({-1, -1});
}

void TVxSpeedButton::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  Invalidate();
}

void TVxSpeedButton::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  Invalidate();
}

void TVxSpeedButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_VXBUTTONPRESSED: {
      // LParam carries the sender and WParam its group index.
      auto* Sender = dynamic_cast<TVxSpeedButton*>(reinterpret_cast<TControl*>(Message.LParam));
      if (Sender && Sender != this && static_cast<int>(Message.WParam) == FGroupIndex && Parent() &&
          Parent()->HandleAllocated()) {
        // A peer that went down raises this button by hand, past SetDown's AllowAllUp rule.
        if (Sender->Down() && FDown) {
          FDown = false;
          FState = vbsUp;
          Repaint();
        }
        // Every button of the group takes the sender's AllowAllUp, so the group keeps one setting.
        FAllowAllUp = Sender->AllowAllUp();
      }
      // Not passed on to the inherited handler.
      return;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char>(Message.WParam), Caption()) && Enabled() && Visible()) {
        Click();
        // A result of 1 tells the form that the accelerator was used.
        Message.Result = 1;
        return;
      }
      break;
    case WM_RBUTTONUP:
      inherited::WndProc(Message);
      // After the default handling, the hover state follows the release point packed into LParam.
      UpdateTracking({LoWord(Message.LParam), HiWord(Message.LParam)});
      return;
    default: break;
  }
  inherited::WndProc(Message);
}

// --- TVxTimerSpeedButton -----------------------------------------------------------------------------

VX_CLASS_IMPL(TVxTimerSpeedButton) {
  P.Prop("AllowTimer", &TVxTimerSpeedButton::AllowTimer, &TVxTimerSpeedButton::SetAllowTimer).Default(true);
  P.Prop("Style", &TVxTimerSpeedButton::Style, &TVxTimerSpeedButton::SetStyle).Default(bsWin31);
}

TVxTimerSpeedButton::TVxTimerSpeedButton(TComponent* AOwner) : TVxSpeedButton(AOwner) {
  // A repeating button in the bsWin31 style by default, matching the defaults published above.
  SetStyle(bsWin31);
  SetAllowTimer(true);
}

}  // namespace vx
