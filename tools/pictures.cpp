// pictures: draws every picture the visual layer has built in, four times
// its size on the face colour, to one PNG sheet to be looked at: the named
// bitmaps and the cursors without their transparent colour, and the
// system's check boxes and combo arrow as they are.
//
//   pictures OUTPUT.png
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Prompt.h"
#include "rtl/TextConv.h"
#include "ui/Forms.h"
#include "ui/Resources.h"
#include "ui/Snapshot.h"

namespace {

using namespace vx;

std::vector<std::unique_ptr<TBitmap>> BuiltInPictures() {
  std::vector<std::unique_ptr<TBitmap>> All;
  for (const std::string& Name : BuiltInBitmapNames()) {
    All.push_back(std::make_unique<TBitmap>());
    All.back()->LoadFromResourceName(Name);
    All.back()->SetTransparent(true);
  }
  for (int Id : {OBM_CHECKBOXES, OBM_COMBO}) {
    All.push_back(std::make_unique<TBitmap>());
    LoadSystemBitmap(All.back().get(), Id);
  }
  for (const char* Name : {"ROWSELECT", "COLSELECT", "HSPLIT", "VSPLIT"}) {
    All.push_back(std::make_unique<TBitmap>());
    TPoint Hot;
    DrawBuiltInCursor(Name, All.back().get(), Hot);
    All.back()->SetTransparent(true);
  }
  return All;
}

// The pictures in rows, left to right, each four times its size.
void DrawSheet(TBitmap& Sheet, const std::vector<std::unique_ptr<TBitmap>>& All) {
  Sheet.SetSize(8 * 4 * 30, 5 * 4 * 40);
  TCanvas* C = Sheet.Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(Rect(0, 0, Sheet.Width(), Sheet.Height()));
  int X = 8, Y = 8, RowHeight = 0;
  for (const auto& B : All) {
    if (X + 4 * B->Width() > Sheet.Width()) {
      X = 8;
      Y += RowHeight + 12;
      RowHeight = 0;
    }
    C->StretchDraw(Bounds(X, Y, 4 * B->Width(), 4 * B->Height()), B.get());
    X += 4 * B->Width() + 16;
    RowHeight = std::max(RowHeight, 4 * B->Height());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pictures OUTPUT.png\n");
    return 2;
  }
  try {
    Application()->Initialize(argc, argv);
    SetPromptHandler(nullptr);
    TBitmap Sheet;
    DrawSheet(Sheet, BuiltInPictures());
    SaveBitmapAsPng(&Sheet, FileNameFromDisk(argv[1]));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "pictures: %s\n", AnsiToUtf8(E.what()).c_str());
    return 1;
  }
  return 0;
}
