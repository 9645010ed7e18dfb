/*
 * Paints a control into a new bitmap and saves bitmaps as PNG. With WithFrame, a form gets a
 * bitmap of its whole size, which DrawFrame fills with the raised edge and caption bar. The form
 * then paints its client offset by the frame width across and by the frame width plus the caption
 * height down. Otherwise the bitmap takes a form's client size or another control's full size, and
 * the control paints at the origin.
 */
#include "ui/Snapshot.h"

#include <QImage>

#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// The classic window frame: raised edges, then the caption bar with its
// colour gradient and the title in bold.
void DrawFrame(TCanvas* C, TCustomForm* Form) {
  TRect R = Rect(0, 0, Form->Width(), Form->Height());
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  DrawEdge(C, R, EDGE_RAISED, BF_RECT);
  int Cap = Form->CaptionHeight();
  // A form without a caption keeps only the filled, raised frame.
  if (Cap == 0) return;
  int F = Form->FrameWidth();
  TRect Bar = Rect(F, F, Form->Width() - F, F + Cap - 1);
  GradientFillRect(C, Bar, clActiveCaption, clGradientActiveCaption, true);
  C->Font()->Assign(Form->Font());
  C->Font()->SetColor(clCaptionText);
  C->Font()->SetStyle({fsBold});
  C->Brush()->SetStyle(bsClear);
  TRect T = Bar;
  T.Left += 3;
  DrawText(C, Form->Caption(), T, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace

std::unique_ptr<TBitmap> SnapshotControl(TWinControl* Control, bool WithFrame) {
  auto Bitmap = std::make_unique<TBitmap>();
  auto* Form = dynamic_cast<TCustomForm*>(Control);
  if (WithFrame && Form) {
    Bitmap->SetSize(Form->Width(), Form->Height());
    DrawFrame(Bitmap->Canvas(), Form);
    Control->PaintTo(Bitmap->Canvas(), Form->FrameWidth(), Form->FrameWidth() + Form->CaptionHeight());
  } else {
    TRect C = Control->ClientRect();
    Bitmap->SetSize(Form ? C.Width() : Control->Width(), Form ? C.Height() : Control->Height());
    Control->PaintTo(Bitmap->Canvas(), 0, 0);
  }
  return Bitmap;
}

void SaveBitmapAsPng(TBitmap* Bitmap, const std::string& FileName) {
  if (!Bitmap->Image().save(QString::fromStdString(FileNameToDisk(FileName)), "PNG"))
    throw EInvalidGraphicOperation("Cannot save the picture as " + FileName);
}

}  // namespace vx
