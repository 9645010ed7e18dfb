// A canvas's drawing calls recorded with their arguments and state, as
// golden tests read them.
#include <gtest/gtest.h>

#include "testing/ui/UiTestSupport.h"
#include "ui/CanvasRecording.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(CanvasRecording, RecordsEachCallOnceWithTheStateItDrewWith) {
  TBitmap B;
  B.SetSize(40, 30);
  TBitmap Glyph;
  Glyph.SetSize(4, 3);
  TCanvasRecording Rec;
  TCanvas* C = B.Canvas();
  // From here each drawing call is recorded, preceded by the font, pen and brush lines only when
  // they differ from those last written.
  C->SetRecorder(&Rec);
  C->Font()->SetName("Arial");
  C->Font()->SetStyle({fsBold, fsUnderline});
  C->TextOut(1, 2, "Idéző \"jel\"");
  C->Brush()->SetStyle(bsClear);
  C->Pen()->SetColor(clRed);
  C->Polygon({{0, 0}, {5, 0}, {0, 5}});
  // Recorded as one Draw with the bitmap's size and a hash of its pixels.
  C->Draw(3, 4, &Glyph);  // once, not again as a stretch
  TRect R = Rect(0, 0, 30, 20);
  TRect Measured = R;
  DrawText(C, "mérés", Measured, DT_CALCRECT);  // measures: nothing drawn, nothing recorded
  DrawText(C, "szöveg", R, DT_CENTER | DT_NOPREFIX);
  C->SetPixels(7, 8, clBtnFace);
  // Detached, so the FillRect below leaves no record.
  C->SetRecorder(nullptr);
  C->FillRect(R);

  // The hash is read back from the record itself, so only the "TBitmap 4x3 #" form is fixed, not
  // the hash's value.
  EXPECT_EQ(Rec.Text(),
            "Font \"Arial\" -11 [fsBold,fsUnderline] clWindowText\n"
            "Pen clBlack 1 psSolid pmCopy\n"
            "Brush clWhite bsSolid\n"
            "TextOut(1, 2, \"Idéző \"\"jel\"\"\")\n"
            "Pen clRed 1 psSolid pmCopy\n"
            "Brush clWhite bsClear\n"
            "Polygon([(0, 0), (5, 0), (0, 5)])\n"
            "Draw(3, 4, TBitmap 4x3 #" +
                Rec.Find("Draw")[0].Args.substr(Rec.Find("Draw")[0].Args.find('#') + 1) +
                ")\n"
                "DrawText(\"szöveg\", (0, 0, 30, 20), $801)\n"
                "SetPixels(7, 8, clBtnFace)\n");
  // The picture's hash follows its pixels.
  std::string Before = Rec.Find("Draw")[0].Args;
  // One changed pixel gives a different hash. The second record also carries the font that was in
  // force when it drew.
  Glyph.Canvas()->SetPixels(0, 0, clBlack);
  C->SetRecorder(&Rec);
  C->Draw(3, 4, &Glyph);
  EXPECT_NE(Rec.Find("Draw")[1].Args, Before);
  EXPECT_EQ(Rec.Find("Draw")[1].Font, "\"Arial\" -11 [fsBold,fsUnderline] clWindowText");
}

TEST(CanvasRecording, PaintToIsNotedOnTheTargetCanvas) {
  // Owner deletes the form; the panel is created with the form as its owner.
  auto* Form = new TForm(nullptr);
  std::unique_ptr<TForm> Owner(Form);
  auto* Panel = new TTestPanel(Form);
  Panel->SetName("Lap");
  Panel->SetParent(Form);
  Panel->SetBounds(0, 0, 30, 20);
  Form->AfterConstruction();
  TBitmap B;
  B.SetSize(40, 30);
  TCanvasRecording Rec;
  B.Canvas()->SetRecorder(&Rec);
  Panel->PaintTo(B.Canvas(), 5, 6);
  // PaintTo is recorded as a single call naming the panel's class, name and offset, with no
  // records for the panel's own drawing.
  ASSERT_EQ(Rec.Calls().size(), 1u);
  EXPECT_EQ(Rec.Calls()[0].Text(), "PaintTo(TTestPanel \"Lap\", 5, 6)");
}

}  // namespace
}  // namespace vx
