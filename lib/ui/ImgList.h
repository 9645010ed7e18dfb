// Image lists: pictures of one size kept in order and drawn by index, as
// menus, tool bars, tree views and list views show them.
//
// Add and AddMasked cut a bitmap into pictures of the list's Width, left
// to right (a strip of three 16 x 16 pictures adds three). A picture's
// transparent pixels come from the mask (black = shown, white = clear) or
// from the mask colour; Draw leaves them out, and draws a disabled picture
// grey and embossed in the classic manner. Controls that show a list
// register a change link and repaint when it changes; a list that is freed
// first is forgotten through the usual free notification.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "rtl/Component.h"
#include "rtl/Event.h"
#include "ui/Graphics.h"

class QImage;

namespace vx {

class TCustomImageList;

// A registration for change notices of an image list.
class TChangeLink : public TObject {
  VX_CLASS(TChangeLink, TObject)

 public:
  TChangeLink() = default;
  ~TChangeLink() override;
  TCustomImageList* Sender() const { return FSender; }
  TNotifyEvent OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* FSender = nullptr;
};

VX_ENUM(TDrawingStyle, dsFocus, dsSelected, dsNormal, dsTransparent);

class TCustomImageList : public TComponent {
  VX_CLASS(TCustomImageList, TComponent)

 public:
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;

  // Size of every picture; changing it empties the list.
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  int Count() const { return static_cast<int>(FImages.size()); }
  bool Masked() const { return FMasked; }
  void SetMasked(bool Value) { FMasked = Value; }
  // Background drawn behind the pictures (clNone: none).
  TColor BkColor() const { return FBkColor; }
  void SetBkColor(TColor Value);
  TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle Value);

  // Adds the pictures of Image (its width cut by Width); Mask (may be
  // nullptr: nothing transparent) gives their transparency. Answers the
  // index of the first added. Raises EInvalidOperation "Invalid image
  // size" for a bitmap narrower or lower than one picture.
  int Add(TBitmap* Image, TBitmap* Mask);
  // The same with MaskColor's pixels transparent (clDefault: the bitmap's
  // bottom-left pixel).
  int AddMasked(TBitmap* Image, TColor MaskColor);
  int AddIcon(TIcon* Image);
  // Copies of the pictures of another list of the same size.
  void AddImages(TCustomImageList* Value);
  void Insert(int Index, TBitmap* Image, TBitmap* Mask);
  void InsertMasked(int Index, TBitmap* Image, TColor MaskColor);
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  void ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor);
  // Raises EInvalidOperation "Image list index out of bounds (<n>)" for a bad index.
  void Delete(int Index);
  void Move(int CurIndex, int NewIndex);
  void Clear();
  void Assign(TPersistent* Source) override;

  // Draws picture Index with its top-left corner at (X, Y); an index out
  // of range draws nothing.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  void Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle Style, bool Enabled);
  // Picture Index on BkColor (the window colour when clNone) into Image, sized to it.
  void GetBitmap(int Index, TBitmap* Image);
  // Picture Index with its transparency as an icon.
  void GetIcon(int Index, TIcon* Image);
  // The picture with its transparency (for the visual layer's own code).
  const QImage& Picture(int Index) const;

  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  void BeginUpdate();
  void EndUpdate();

  TNotifyEvent OnChange;

 protected:
  // Tells the change links and OnChange (not inside BeginUpdate/EndUpdate).
  virtual void Change();
  void CheckIndex(int Index) const;

 private:
  std::vector<std::unique_ptr<QImage>> Cut(TBitmap* Image, TBitmap* Mask, TColor MaskColor, bool UseColor) const;
  void InsertImages(int Index, std::vector<std::unique_ptr<QImage>> Images);

  int FWidth = 16;
  int FHeight = 16;
  bool FMasked = true;
  TColor FBkColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
  std::vector<std::unique_ptr<QImage>> FImages;
  std::vector<TChangeLink*> FLinks;
  int FUpdateCount = 0;
  bool FChanged = false;
};

// Points Owner's image-list property Field at Value: Link's change notices
// and Owner's notice of the list's destruction move from the old list to
// the new one. Owner has one notice of a list however many of its
// properties name it, so the notice stays with the old list while Kept,
// Owner's other such property, names it. False (nothing done) when Field
// already is Value.
bool LinkImageList(TComponent* Owner, TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link,
                   const TCustomImageList* Kept = nullptr);

class TImageList : public TCustomImageList {
  VX_CLASS(TImageList, TCustomImageList)

 public:
  using TCustomImageList::TCustomImageList;
};

// Registers TImageList by name.
void RegisterImgListClasses();

}  // namespace vx
