// Image lists: strips cut into pictures, transparency from a mask or a
// mask colour, disabled pictures, index errors and change notices, and an
// image-list property that follows its list.
#include <gtest/gtest.h>

#include <memory>

#include "rtl/ClassBuilder.h"
#include "ui/ImgList.h"

namespace vx {
namespace {

// A strip of N 16 x 16 pictures: picture k is a square of Colors[k]
// (pixels 4..11) on fuchsia.
std::unique_ptr<TBitmap> Strip(const std::vector<TColor>& Colors) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(16 * static_cast<int>(Colors.size()), 16);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clFuchsia);
  C->FillRect(Rect(0, 0, B->Width(), 16));
  for (size_t K = 0; K < Colors.size(); ++K) {
    C->Brush()->SetColor(Colors[K]);
    C->FillRect(Rect(static_cast<int>(K) * 16 + 4, 4, static_cast<int>(K) * 16 + 12, 12));
  }
  return B;
}

TColor DrawnAt(TCustomImageList& L, int Index, bool Enabled, int X, int Y) {
  TBitmap Out;
  Out.SetSize(16, 16);
  Out.Canvas()->Brush()->SetColor(clWhite);
  Out.Canvas()->FillRect(Rect(0, 0, 16, 16));
  L.Draw(Out.Canvas(), 0, 0, Index, Enabled);
  return Out.Canvas()->Pixels(X, Y);
}

TEST(ImageList, CutsStripsAndDrawsWithTransparency) {
  TImageList L(nullptr);
  auto S = Strip({clRed, clBlue, clGreen});
  EXPECT_EQ(L.AddMasked(S.get(), clFuchsia), 0);
  EXPECT_EQ(L.AddMasked(S.get(), clDefault), 3);  // the bottom-left pixel is the mask colour
  ASSERT_EQ(L.Count(), 6);
  struct TCase {
    int Index;
    bool Enabled;
    int X, Y;
    TColor Expected;
  } Cases[] = {
      {0, true, 8, 8, clRed},    {1, true, 8, 8, clBlue},    {5, true, 8, 8, clGreen},
      {0, true, 1, 1, clWhite},  // transparent: the background shows
      {0, false, 8, 8, clGray},  // disabled: the shape in the shadow colour
      {99, true, 8, 8, clWhite},    // out of range draws nothing
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(DrawnAt(L, C.Index, C.Enabled, C.X, C.Y), C.Expected) << C.Index << " " << C.X;

  // A mask bitmap: white is transparent.
  TBitmap Mask;
  Mask.SetSize(16, 16);
  Mask.Canvas()->Brush()->SetColor(clWhite);
  Mask.Canvas()->FillRect(Rect(0, 0, 16, 16));
  Mask.Canvas()->Brush()->SetColor(clBlack);
  Mask.Canvas()->FillRect(Rect(0, 0, 8, 16));
  auto One = Strip({clYellow});
  L.Clear();
  L.Add(One.get(), &Mask);
  EXPECT_EQ(DrawnAt(L, 0, true, 2, 2), clFuchsia);  // left half shown, background included
  EXPECT_EQ(DrawnAt(L, 0, true, 10, 8), clWhite);   // right half clear
  TBitmap Copy;
  L.GetBitmap(0, &Copy);
  EXPECT_EQ(Copy.Canvas()->Pixels(10, 8), clWhite);
  EXPECT_EQ(Copy.Canvas()->Pixels(6, 8), clYellow);
}

TEST(ImageList, ErrorsAndSizes) {
  TImageList L(nullptr);
  L.SetWidth(20);
  auto S = Strip({clRed});
  EXPECT_THROW(L.AddMasked(S.get(), clFuchsia), EInvalidOperation);  // narrower than a picture
  L.SetWidth(16);
  L.AddMasked(S.get(), clFuchsia);
  EXPECT_THROW(L.Delete(1), EInvalidOperation);
  EXPECT_THROW(L.Picture(-1), EInvalidOperation);
  L.SetHeight(8);  // a new size empties the list
  EXPECT_EQ(L.Count(), 0);
}

TEST(ImageList, ChangeLinksHearEachChangeOnce) {
  auto L = std::make_unique<TImageList>(nullptr);
  int A = 0, B = 0;
  TChangeLink LinkA;
  LinkA.OnChange = [&](TObject*) { ++A; };
  L->RegisterChanges(&LinkA);
  {
    TChangeLink LinkB;
    LinkB.OnChange = [&](TObject*) { ++B; };
    L->RegisterChanges(&LinkB);
    auto S = Strip({clRed, clBlue});
    L->AddMasked(S.get(), clFuchsia);
    L->BeginUpdate();
    L->Delete(0);
    L->Move(0, 0);
    L->EndUpdate();
  }  // LinkB unregisters itself
  L->Clear();
  EXPECT_EQ(A, 3);
  EXPECT_EQ(B, 2);
  L.reset();
  EXPECT_EQ(LinkA.Sender(), nullptr);
}

// A component with one image-list property, set as the controls set theirs.
class TImagesOwner : public TComponent {
  VX_CLASS(TImagesOwner, TComponent)

 public:
  TImagesOwner() : TComponent(nullptr) { Link.OnChange = [this](TObject*) { ++Changes; }; }
  bool SetImages(TCustomImageList* Value) { return LinkImageList(this, Images, Value, &Link); }
  TCustomImageList* Images = nullptr;
  TChangeLink Link;
  int Changes = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Images) Images = nullptr;
  }
};

VX_CLASS_IMPL(TImagesOwner) {}

TEST(ImageList, APropertyHearsOnlyItsCurrentListAndForgetsItWhenFreed) {
  TImagesOwner Owner;
  auto A = std::make_unique<TImageList>(nullptr);
  auto B = std::make_unique<TImageList>(nullptr);
  auto S = Strip({clRed});
  EXPECT_TRUE(Owner.SetImages(A.get()));
  EXPECT_FALSE(Owner.SetImages(A.get()));
  A->AddMasked(S.get(), clFuchsia);
  EXPECT_EQ(Owner.Changes, 1);
  EXPECT_TRUE(Owner.SetImages(B.get()));
  A->AddMasked(S.get(), clFuchsia);  // the old list is no longer heard
  B->AddMasked(S.get(), clFuchsia);
  EXPECT_EQ(Owner.Changes, 2);
  A.reset();  // nor watched
  EXPECT_EQ(Owner.Images, B.get());
  B.reset();
  EXPECT_EQ(Owner.Images, nullptr);
  EXPECT_EQ(Owner.Link.Sender(), nullptr);
  EXPECT_FALSE(Owner.SetImages(nullptr));
}

}  // namespace
}  // namespace vx
