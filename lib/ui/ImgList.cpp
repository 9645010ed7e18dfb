/*
 * Keeps a list of equal-sized ARGB pictures and draws them in normal, selected, focused or
 * disabled styles. Pictures come from bitmaps, which Cut slices into tiles with masked pixels
 * cleared, or from icons scaled to the tile size. InsertImages splices the tiles in and then calls
 * Change. Change notifies each registered TChangeLink and then OnChange, and BeginUpdate/EndUpdate
 * hold those calls back with a counter and a pending flag. The list and its links hold raw
 * pointers to each other, and each side's destructor detaches the other. LinkImageList moves a
 * component's link and free notification from one list to another.
 */
#include "ui/ImgList.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// In a mask bitmap, a gray level of 128 or more marks a pixel that Cut makes transparent.
bool IsLight(QRgb P) { return GrayLevelOf(P) >= 128; }

// The picture in one colour where it is dark and shown (the shape of a
// disabled picture).
QImage ShapeOf(const QImage& Image, QColor Color) {
  // The result starts fully transparent, so only shown pixels darker than gray 192 take Color;
  // lighter or invisible pixels drop out of the shape.
  QImage S(Image.size(), QImage::Format_ARGB32);
  S.fill(Qt::transparent);
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      QRgb P = Image.pixel(X, Y);
      if (qAlpha(P) != 0 && GrayLevelOf(P) < 192) S.setPixel(X, Y, Color.rgb());
    }
  return S;
}

// Mixes Percent of Color into the shown pixels.
QImage Blended(const QImage& Image, QColor Color, int Percent) {
  QImage B = Image;
  for (int Y = 0; Y < B.height(); ++Y)
    for (int X = 0; X < B.width(); ++X) {
      QRgb P = B.pixel(X, Y);
      if (qAlpha(P) == 0) continue;
      // Each channel is a weighted average in integer arithmetic, for example A=200, C=0 and
      // Percent=50 give 100; alpha is kept as it was.
      auto Mix = [&](int A, int C) { return (A * (100 - Percent) + C * Percent) / 100; };
      B.setPixel(X, Y, qRgba(Mix(qRed(P), Color.red()), Mix(qGreen(P), Color.green()), Mix(qBlue(P), Color.blue()),
                             qAlpha(P)));
    }
  return B;
}

}  // namespace

// --- TChangeLink -----------------------------------------------------------------------------

VX_CLASS_IMPL(TChangeLink) {}

TChangeLink::~TChangeLink() {
  // Removes this link from its list, so the list is left with no pointer to a destroyed link.
  if (FSender) FSender->UnRegisterChanges(this);
}

// --- TCustomImageList --------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomImageList) {
  P.Prop("BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor).Default(clNone);
  P.Prop("DrawingStyle", &TCustomImageList::DrawingStyle, &TCustomImageList::SetDrawingStyle).Default(dsNormal);
  P.Prop("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16);
  P.Prop("Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked).Default(true);
  P.Prop("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16);
  P.Prop("OnChange", &TCustomImageList::OnChange);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
  // Clears each link's back pointer, so a link destroyed later does not call into this destroyed
  // list.
  for (TChangeLink* L : FLinks) L->FSender = nullptr;
}

// Sizes below 1 become 1. A new size drops every picture, because stored pictures are only valid
// at the old tile size.
void TCustomImageList::SetWidth(int Value) {
  if (Value < 1) Value = 1;
  if (FWidth == Value) return;
  FWidth = Value;
  FImages.clear();
  Change();
}

void TCustomImageList::SetHeight(int Value) {
  if (Value < 1) Value = 1;
  if (FHeight == Value) return;
  FHeight = Value;
  FImages.clear();
  Change();
}

void TCustomImageList::SetBkColor(TColor Value) {
  if (FBkColor == Value) return;
  FBkColor = Value;
  Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
  if (FDrawingStyle == Value) return;
  FDrawingStyle = Value;
  Change();
}

void TCustomImageList::CheckIndex(int Index) const {
  // Valid indices are 0 to Count()-1; anything else throws, with the bad index in the message.
  if (Index < 0 || Index >= Count())
    throw EInvalidOperation("Image list index out of bounds (" + std::to_string(Index) + ")");
}

std::vector<std::unique_ptr<QImage>> TCustomImageList::Cut(TBitmap* Image, TBitmap* Mask, TColor MaskColor,
                                                           bool UseColor) const {
  // The source must hold at least one whole tile.
  if (!Image || Image->Width() < FWidth || Image->Height() < FHeight) throw EInvalidOperation("Invalid image size");
  const QImage& Src = Image->Image();
  const QImage* M = Mask && !Mask->Empty() ? &Mask->Image() : nullptr;
  QRgb Key = 0;
  if (UseColor) Key = ToQRgb(MaskColor == clDefault ? Image->TransparentColor() : MaskColor) | 0xFF000000u;
  std::vector<std::unique_ptr<QImage>> Result;
  // Tiles are taken left to right from the top FHeight rows, and the remainder is dropped: a strip
  // 40 wide with FWidth 16 gives 2 tiles and loses 8 columns.
  for (int K = 0; K < Image->Width() / FWidth; ++K) {
    auto P = std::make_unique<QImage>(Src.copy(K * FWidth, 0, FWidth, FHeight).convertToFormat(QImage::Format_ARGB32));
    if (FMasked)
      for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X) {
          // A colour match clears the pixel. Otherwise a light mask pixel at the same strip
          // position clears it; pixels outside the mask, or with no mask, stay. When FMasked is
          // false, nothing is cleared.
          bool Clear = UseColor ? (P->pixel(X, Y) | 0xFF000000u) == Key
                                : M && X + K * FWidth < M->width() && Y < M->height() &&
                                      IsLight(M->pixel(X + K * FWidth, Y));
          if (Clear) P->setPixel(X, Y, qRgba(0, 0, 0, 0));
        }
    Result.push_back(std::move(P));
  }
  return Result;
}

// Index may range from 0 to Count(), and callers check it. Change runs even when Images is empty.
void TCustomImageList::InsertImages(int Index, std::vector<std::unique_ptr<QImage>> Images) {
  FImages.insert(FImages.begin() + Index, std::make_move_iterator(Images.begin()),
                 std::make_move_iterator(Images.end()));
  Change();
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  // Returns the index of the first added picture; more than one may be added.
  int First = Count();
  InsertImages(First, Cut(Image, Mask, clNone, false));
  return First;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  int First = Count();
  InsertImages(First, Cut(Image, nullptr, MaskColor, true));
  return First;
}

int TCustomImageList::AddIcon(TIcon* Image) {
  if (!Image || Image->Empty()) throw EInvalidOperation("Invalid image size");
  // The icon is stretched to the tile size with nearest-pixel sampling, ignoring its aspect ratio.
  auto P = std::make_unique<QImage>(
      Image->Image().scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
          .convertToFormat(QImage::Format_ARGB32));
  std::vector<std::unique_ptr<QImage>> One;
  One.push_back(std::move(P));
  int First = Count();
  InsertImages(First, std::move(One));
  return First;
}

void TCustomImageList::AddImages(TCustomImageList* Value) {
  // Adding a list to itself, or adding null, does nothing; tile sizes must match exactly. Each
  // picture is copied deeply.
  if (!Value || Value == this) return;
  if (Value->FWidth != FWidth || Value->FHeight != FHeight) throw EInvalidOperation("Invalid image size");
  std::vector<std::unique_ptr<QImage>> Copies;
  for (const auto& I : Value->FImages) Copies.push_back(std::make_unique<QImage>(*I));
  InsertImages(Count(), std::move(Copies));
}

void TCustomImageList::Insert(int Index, TBitmap* Image, TBitmap* Mask) {
  // Index equal to Count() is allowed and appends; CheckIndex is called only to throw for the
  // other out-of-range values.
  if (Index < 0 || Index > Count()) CheckIndex(Index);
  InsertImages(Index, Cut(Image, Mask, clNone, false));
}

void TCustomImageList::InsertMasked(int Index, TBitmap* Image, TColor MaskColor) {
  if (Index < 0 || Index > Count()) CheckIndex(Index);
  InsertImages(Index, Cut(Image, nullptr, MaskColor, true));
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  // Only the first tile cut from the bitmap replaces the picture; any further tiles are discarded.
  auto Images = Cut(Image, Mask, clNone, false);
  FImages[Index] = std::move(Images.front());
  Change();
}

void TCustomImageList::ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor) {
  CheckIndex(Index);
  auto Images = Cut(NewImage, nullptr, MaskColor, true);
  FImages[Index] = std::move(Images.front());
  Change();
}

void TCustomImageList::Delete(int Index) {
  CheckIndex(Index);
  FImages.erase(FImages.begin() + Index);
  Change();
}

void TCustomImageList::Move(int CurIndex, int NewIndex) {
  CheckIndex(CurIndex);
  // NewIndex is checked against the old count. After the erase it is still a valid insertion
  // point: moving 0 to 2 among 3 pictures erases first, then inserts at 2, which is the end.
  CheckIndex(NewIndex);
  auto P = std::move(FImages[CurIndex]);
  FImages.erase(FImages.begin() + CurIndex);
  FImages.insert(FImages.begin() + NewIndex, std::move(P));
  Change();
}

void TCustomImageList::Clear() {
  // Clearing an empty list sends no notification.
  if (FImages.empty()) return;
  FImages.clear();
  Change();
}

void TCustomImageList::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TCustomImageList*>(Source)) {
    // The fields are copied directly, bypassing the setters and their clamping. Setting FChanged
    // forces one notification when the outermost EndUpdate runs, even if this call is nested.
    BeginUpdate();
    FWidth = S->FWidth;
    FHeight = S->FHeight;
    FMasked = S->FMasked;
    FBkColor = S->FBkColor;
    FDrawingStyle = S->FDrawingStyle;
    FImages.clear();
    for (const auto& I : S->FImages) FImages.push_back(std::make_unique<QImage>(*I));
    FChanged = true;
    EndUpdate();
    return;
  }
  inherited::Assign(Source);
}

void TCustomImageList::GetIcon(int Index, TIcon* Image) {
  TIcon Picture;
  // The picture is copied into a temporary icon, which is then assigned to the caller's icon. A
  // bad index throws from Picture.
  Picture.Image() = this->Picture(Index).copy();
  Image->Assign(&Picture);
}

const QImage& TCustomImageList::Picture(int Index) const {
  CheckIndex(Index);
  return *FImages[Index];
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, FDrawingStyle, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle Style, bool Enabled) {
  // Unlike most methods here, a bad index or a missing canvas or painter is silently ignored
  // rather than thrown.
  if (!Canvas || Index < 0 || Index >= Count()) return;
  QPainter* P = Canvas->Painter();
  if (!P) return;
  const QImage& I = *FImages[Index];
  // save/restore leaves the caller's painter state unchanged.
  P->save();
  P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (FBkColor != clNone && Style != dsTransparent) P->fillRect(X, Y, FWidth, FHeight, ToQColor(FBkColor));
  if (!Enabled) {
    // Disabled takes precedence over Style: a highlight shape one pixel down and right sits under
    // a shadow shape, giving an embossed look.
    P->drawImage(X + 1, Y + 1, ShapeOf(I, ToQColor(clBtnHighlight)));
    P->drawImage(X, Y, ShapeOf(I, ToQColor(clBtnShadow)));
  } else if (Style == dsSelected || Style == dsFocus) {
    // dsSelected mixes in 50% of the highlight colour and dsFocus 25%.
    P->drawImage(X, Y, Blended(I, ToQColor(clHighlight), Style == dsSelected ? 50 : 25));
  } else {
    P->drawImage(X, Y, I);
  }
  P->restore();
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image) return;
  CheckIndex(Index);
  Image->SetSize(FWidth, FHeight);
  TCanvas* C = Image->Canvas();
  // The bitmap is filled with BkColor, or with clWindow when there is none, and then drawn with
  // dsTransparent so Draw does not fill it again.
  C->Brush()->SetColor(FBkColor == clNone ? clWindow : FBkColor);
  C->FillRect(Rect(0, 0, FWidth, FHeight));
  Draw(C, 0, 0, Index, dsTransparent, true);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  // A duplicate registration is ignored. A link registered with another list is first removed from
  // it.
  if (!Value || std::find(FLinks.begin(), FLinks.end(), Value) != FLinks.end()) return;
  if (Value->FSender) Value->FSender->UnRegisterChanges(Value);
  Value->FSender = this;
  FLinks.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  std::erase(FLinks, Value);
  // FSender is cleared only if it points at this list, so a link already moved elsewhere keeps its
  // new sender.
  if (Value->FSender == this) Value->FSender = nullptr;
}

bool LinkImageList(TComponent* Owner, TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link,
                   const TCustomImageList* Kept) {
  // Returns false and changes nothing when Value is already in Field. The old list keeps its free
  // notification on Owner if it is Kept.
  if (Field == Value) return false;
  if (Field) {
    Field->UnRegisterChanges(Link);
    if (Field != Kept) Field->RemoveFreeNotification(Owner);
  }
  Field = Value;
  if (Field) {
    Field->RegisterChanges(Link);
    Field->FreeNotification(Owner);
  }
  return true;
}

void TCustomImageList::BeginUpdate() { ++FUpdateCount; }

void TCustomImageList::EndUpdate() {
  // An EndUpdate with no matching BeginUpdate is ignored. Only the outermost EndUpdate notifies,
  // and only when something changed meanwhile.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  FChanged = false;
  // Each link is checked against the live list before its handler is called, so a link
  // unregistered by an earlier handler is skipped. Links are notified before OnChange.
  std::vector<TChangeLink*> Links = FLinks;  // a handler may unregister
  for (TChangeLink* L : Links)
    if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end() && L->OnChange) L->OnChange(this);
  if (OnChange) OnChange(this);
}

VX_CLASS_IMPL(TImageList) {}

// Only TImageList is registered here.
void RegisterImgListClasses() { RegisterClasses({TImageList::StaticClass()}); }

}  // namespace vx
