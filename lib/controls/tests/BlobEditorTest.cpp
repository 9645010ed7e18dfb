// The BLOB editor: memo and picture fields shown in their part of the
// window, OK following each run's read-only state, writing back with and
// without AutoSave and AutoPost, the window's layout, the picture buttons
// through scripted dialogs and the clipboard, a damaged picture reported,
// and pictures of both looks (vx-blobeditor-*.png).
#include <gtest/gtest.h>

#include <QTest>

#include "ControlsTestSupport.h"
#include "controls/VxDbCtrls.h"
#include "data/BlobField.h"
#include "rtl/MemoryStream.h"
#include "testing/DialogScript.h"
#include "testing/TestSupport.h"
#include "testing/data/TestDataSet.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Clipbrd.h"
#include "ui/ExtCtrls.h"
#include "ui/Snapshot.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

using namespace vx::test;
using vx::testing::TTestDataSet;

// Fills a Size x Size bitmap with one colour and returns the bytes its SaveToStream wrote. With
// the default Size of 8, the fixture's red picture has 64 pixels, which the gallery counts
// exactly.
std::string BitmapBytes(TColor Color, int Size = 8) {
  TBitmap B;
  B.SetSize(Size, Size);
  B.Canvas()->Brush()->SetColor(Color);
  B.Canvas()->FillRect(Rect(0, 0, Size, Size));
  TMemoryStream S;
  B.SaveToStream(&S);
  return std::string(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// Each test builds its own fixture, so no edit or dialog setting leaks between tests. The dialog
// has no owner and lives as long as the fixture.
struct TBlobFixture {
  TTestDataSet Data;
  TVxBlobEditorDlg Dlg{nullptr};
  TBlobFixture() {
    Data.FieldDefs()->Add("Nev", ftString, 20);
    Data.FieldDefs()->Add("Megjegyzes", ftMemo);
    Data.FieldDefs()->Add("Kep", ftGraphic);
    // The dataset is opened before Append, and the record is posted, so every test starts in
    // dsBrowse with one record holding a string, a two-line memo and the red bitmap.
    Data.Open();
    Data.Append();
    Data.FieldByName("Nev")->SetAsString("Első");
    Data.FieldByName("Megjegyzes")->SetAsString("Régi szöveg\r\nmásodik sor");
    SetBlob("Kep", BitmapBytes(clRed));
    Data.Post();
  }
  void SetBlob(const std::string& Name, const std::string& Bytes) {
    TMemoryStream S;
    S.Write(Bytes.data(), static_cast<int>(Bytes.size()));
    // Write leaves the position at the end, so the stream is rewound before the field reads it.
    S.SetPosition(0);
    static_cast<TBlobField*>(Data.FieldByName(Name))->LoadFromStream(&S);
  }
  std::string Blob(const std::string& Name) {
    TMemoryStream S;
    static_cast<TBlobField*>(Data.FieldByName(Name))->SaveToStream(&S);
    return std::string(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  }
  // Execute, with Act done once the window shows.
  bool Run(const std::string& Field, const std::function<void()>& Act) {
    // The field is set on each run, so one dialog can be reused for the memo and then the picture.
    Dlg.SetField(Data.FieldByName(Field));
    // Execute is modal and returns only after the window closes, so the action is driven from a 5
    // ms timer inside that modal loop. The timer waits until the window is showing, runs Act at
    // most once thanks to Done, and disables itself. Act must end with Ok or Cancel, or Execute
    // never returns.
    TTimer Timer(nullptr);
    Timer.SetInterval(5);
    bool Done = false;
    Timer.OnTimer = [&](TObject*) {
      if (Done || !Dlg.Window() || !Dlg.Window()->Showing()) return;
      Done = true;
      Timer.SetEnabled(false);
      Act();
    };
    // The result is true after the OK button and false after Escape, as the tests below rely on.
    return Dlg.Execute();
  }
  // Ok clicks 5 pixels into the OK button, while Cancel sends Escape to the window.
  void Ok() { ClickAt(Dlg.OkButton(), 5, 5); }
  void Cancel() { PressKey(Dlg.Window(), Qt::Key_Escape); }
};

TEST(VxBlobEditor, AMemoFieldOpensInTheMemoAndAGraphicFieldInThePicturePanel) {
  TBlobFixture F;
  // PanelShown starts true and MemoShown false, so each expected value can only come from the
  // action that really ran.
  bool MemoShown = false, PanelShown = true;
  std::string Text;
  EXPECT_FALSE(F.Run("Megjegyzes", [&] {
    MemoShown = F.Dlg.Memo()->Visible();
    PanelShown = F.Dlg.PicturePanel()->Visible();
    Text = F.Dlg.Memo()->Text();
    F.Cancel();
  }));
  EXPECT_TRUE(MemoShown);
  EXPECT_FALSE(PanelShown);
  EXPECT_EQ(Text, "Régi szöveg\r\nmásodik sor");
  // The captions are read after Execute has returned. The window's caption is the field's name.
  EXPECT_EQ(F.Dlg.Window()->Caption(), "Megjegyzes");
  EXPECT_EQ(F.Dlg.OkButton()->Caption(), "Igen");
  const char* Captions[] = {"Tölt", "Ment", "Másol", "Beilleszt", "Töröl"};
  for (int I = 0; I < 5; ++I) EXPECT_EQ(F.Dlg.PictureButton(I)->Caption(), Captions[I]);

  int32_t Pixel = 0;
  // The same dialog is run again on the graphic field, so the memo and the panel must swap
  // visibility per run. Pixel (3, 3) lies inside the 8 x 8 red picture.
  EXPECT_FALSE(F.Run("Kep", [&] {
    MemoShown = F.Dlg.Memo()->Visible();
    PanelShown = F.Dlg.PicturePanel()->Visible();
    Pixel = F.Dlg.Image()->Picture()->Bitmap()->Canvas()->Pixels(3, 3);
    F.Cancel();
  }));
  EXPECT_FALSE(MemoShown);
  EXPECT_TRUE(PanelShown);
  EXPECT_EQ(Pixel, ColorToRGB(clRed));
  EXPECT_EQ(F.Dlg.Window()->Caption(), "Kep");
}

TEST(VxBlobEditor, OkFollowsEachRunsReadOnlyStateAndCancelLeavesTheField) {
  TBlobFixture F;
  F.Dlg.SetAutoSave(true);
  // The runs share one dialog in this order, so OK's enabled state must be worked out anew on each
  // run from the dialog's and the field's read-only flags, not carried over from the run before.
  struct {
    const char* Name;
    bool DialogReadonly, FieldReadonly, OkEnabled;
  } Runs[] = {
      {"read-only first", true, false, false},
      {"then writable", false, false, true},
      {"field read-only", false, true, false},
      {"writable again", false, false, true},
  };
  for (const auto& R : Runs) {
    F.Dlg.SetReadonly(R.DialogReadonly);
    F.Data.FieldByName("Megjegyzes")->SetReadOnly(R.FieldReadonly);
    // This starts opposite to the expected value, so a run whose action never fired fails.
    bool Enabled = !R.OkEnabled;
    F.Run("Megjegyzes", [&] {
      Enabled = F.Dlg.OkButton()->Enabled();
      F.Dlg.Memo()->SetText("Más");
      // Cancel must leave the memo text unwritten even with AutoSave on, and must not leave the
      // record in edit mode.
      F.Cancel();
    });
    EXPECT_EQ(Enabled, R.OkEnabled) << R.Name;
    EXPECT_EQ(F.Data.FieldByName("Megjegyzes")->AsString(), "Régi szöveg\r\nmásodik sor") << R.Name;
    EXPECT_EQ(F.Data.State(), dsBrowse) << R.Name;
  }
}

TEST(VxBlobEditor, OkWritesBackOnlyWithAutoSaveAndPostsOnlyWithAutoPost) {
  struct {
    bool AutoSave, AutoPost;
    const char* Expected;
    TDataSetState State;
  } Cases[] = {
      {false, true, "Régi szöveg\r\nmásodik sor", dsBrowse},
      {true, true, "Új szöveg", dsBrowse},
      {true, false, "Új szöveg", dsEdit},
  };
  // Each case gets a fresh fixture. Without AutoSave, OK leaves the field alone. With AutoSave but
  // no AutoPost, the text is written and the record stays in dsEdit.
  for (const auto& C : Cases) {
    TBlobFixture F;
    F.Dlg.SetAutoSave(C.AutoSave);
    F.Dlg.SetAutoPost(C.AutoPost);
    EXPECT_TRUE(F.Run("Megjegyzes", [&] {
      F.Dlg.Memo()->SetText("Új szöveg");
      F.Ok();
    }));
    EXPECT_EQ(F.Data.FieldByName("Megjegyzes")->AsString(), C.Expected) << C.AutoSave << C.AutoPost;
    EXPECT_EQ(F.Data.State(), C.State) << C.AutoSave << C.AutoPost;
  }
  // Without AutoSave the caller writes back itself.
  TBlobFixture F;
  EXPECT_TRUE(F.Run("Megjegyzes", [&] {
    F.Dlg.Memo()->SetText("Kézzel");
    F.Ok();
  }));
  // SaveToField is called after Execute has returned, so it uses the memo's text from the closed
  // window.
  F.Dlg.SaveToField();
  EXPECT_EQ(F.Data.FieldByName("Megjegyzes")->AsString(), "Kézzel");
}

TEST(VxBlobEditor, TheWindowLaysItsPartsOutOnEveryResize) {
  TBlobFixture F;
  // The resize happens while the window shows. The positions are read after it closes, so the
  // layout must have been redone on the resize itself.
  F.Run("Kep", [&] {
    F.Dlg.Window()->SetClientSize(500, 360);
    F.Cancel();
  });
  auto* Ok = F.Dlg.OkButton();
  int H = Ok->Height(), W = Ok->Width();
  // At a 500 x 360 client, OK sits 2 button widths plus 10 from the right edge and 5 above the
  // bottom. The panel keeps a 5-pixel margin and ends 20 + H above the bottom, and the memo has
  // the panel's 490 width.
  EXPECT_EQ(Ok->Left(), 500 - 2 * W - 10);
  EXPECT_EQ(Ok->Top(), 360 - H - 5);
  EXPECT_EQ(F.Dlg.PicturePanel()->BoundsRect(), Rect(5, 5, 5 + 490, 5 + 360 - H - 20));
  EXPECT_EQ(F.Dlg.Memo()->Width(), 490);
  auto* Load = F.Dlg.PictureButton(0);
  int PW = F.Dlg.PicturePanel()->ClientWidth(), PH = F.Dlg.PicturePanel()->ClientHeight();
  // The image fills the panel to the left of the button column with 15 pixels of margins in all.
  // The buttons stack with 5-pixel gaps, so button 2's top is 2 * height + 15.
  EXPECT_EQ(F.Dlg.Image()->Width(), PW - Load->Width() - 15);
  EXPECT_EQ(F.Dlg.Image()->Height(), PH - 10);
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(F.Dlg.PictureButton(I)->Left(), PW - Load->Width() - 5);
    EXPECT_EQ(F.Dlg.PictureButton(I)->Top(), I * Load->Height() + 5 * (I + 1));
  }
}

TEST(VxBlobEditor, PictureButtonsLoadSaveCopyPasteAndClear) {
  vx::testing::TempDir Dir;
  std::string Blue = (Dir.Path() / "kek.bmp").string(), Saved = (Dir.Path() / "ki.bmp").string();
  {
    TBitmap B;
    B.SetSize(6, 4);
    B.Canvas()->Brush()->SetColor(clBlue);
    B.Canvas()->FillRect(Rect(0, 0, 6, 4));
    B.SaveToFile(Blue);
  }
  TBlobFixture F;
  F.Dlg.SetAutoSave(true);
  vx::testing::TScriptedDialogs Script;
  // The scripted dialogs answer the open dialog with the blue file and the save dialog with Saved,
  // so the Load and Save buttons run without a user.
  Script.Open({Blue}).Save(Saved);
  // AfterClear starts at -1, so a width of 0 proves that Clear emptied the picture. PastedWidth of
  // 6 proves that Paste brought the copied blue bitmap back from the clipboard.
  int PastedWidth = 0, AfterClear = -1;
  EXPECT_TRUE(F.Run("Kep", [&] {
    auto* Pic = F.Dlg.Image()->Picture();
    ClickAt(F.Dlg.PictureButton(0), 5, 5);  // load the blue one
    ClickAt(F.Dlg.PictureButton(1), 5, 5);  // save it
    ClickAt(F.Dlg.PictureButton(2), 5, 5);  // copy it
    ClickAt(F.Dlg.PictureButton(4), 5, 5);  // clear
    AfterClear = Pic->Width();
    ClickAt(F.Dlg.PictureButton(3), 5, 5);  // paste it back
    PastedWidth = Pic->Width();
    F.Ok();
  }));
  EXPECT_EQ(AfterClear, 0);
  EXPECT_EQ(PastedWidth, 6);
  TPicture Back;
  Back.LoadFromFile(Saved);
  EXPECT_EQ(Back.Width(), 6);
  // Written back as a bitmap.
  TMemoryStream S;
  static_cast<TBlobField*>(F.Data.FieldByName("Kep"))->SaveToStream(&S);
  S.SetPosition(0);
  TBitmap Stored;
  Stored.LoadFromStream(&S);
  EXPECT_EQ(Stored.Width(), 6);
  EXPECT_EQ(Stored.Canvas()->Pixels(2, 2), ColorToRGB(clBlue));
}

TEST(VxBlobEditor, ADamagedPictureIsReportedAndNoFieldIsAnError) {
  TBlobFixture F;
  // The field is written in edit mode and then posted, so the dialog reads damaged picture bytes
  // from a browsed record.
  F.Data.Edit();
  F.SetBlob("Kep", "BM not a bitmap");
  F.Data.Post();
  F.Dlg.SetField(F.Data.FieldByName("Kep"));
  // Loading the damaged bytes raises EInvalidGraphic out of Execute. A dialog with no field raises
  // EInvalidOperation instead.
  EXPECT_THROW(F.Dlg.Execute(), EInvalidGraphic);
  TVxBlobEditorDlg Empty(nullptr);
  EXPECT_THROW(Empty.Execute(), EInvalidOperation);
}

// Both looks in vx-blobeditor-*.png: the memo's lines written in the white
// memo; the 8 x 8 red picture at its own size in the middle of the image.
TEST(Gallery, BlobEditorWindows) {
  TBlobFixture F;
  for (const char* Field : {"Megjegyzes", "Kep"}) {
    SCOPED_TRACE(Field);
    F.Run(Field, [&] {
      // The snapshot taken with true is saved to the file, and a second snapshot is used for the
      // pixel counts.
      auto Shot = SnapshotControl(F.Dlg.Window(), true);
      SaveBitmapAsPng(Shot.get(), ShotFile(std::string("vx-blobeditor-") + Field + ".png"));
      auto Client = SnapshotControl(F.Dlg.Window());
      TForm* W = F.Dlg.Window();
      if (F.Dlg.Memo()->Visible()) {
        // In the memo, the top-left 100 x 30 area holds 3000 pixels, and it must show more than
        // 100 black text pixels on more than 1000 white ones.
        const TRect Lines = InForm(F.Dlg.Memo(), W, Rect(0, 0, 100, 30));
        EXPECT_GT(CountPixels(Client.get(), Lines, clBlack), 100);
        EXPECT_GT(CountPixels(Client.get(), Lines, clWhite), 1000);
      } else {
        // Exactly 64 red pixels in the whole client area means the 8 x 8 picture is drawn once and
        // unscaled. All 64 inside the 8 x 8 square around the image's centre means it is centred.
        EXPECT_EQ(CountPixels(Client.get(), W->ClientRect(), clRed), 64);
        const TRect Image = InForm(F.Dlg.Image(), W, F.Dlg.Image()->ClientRect());
        const int X = (Image.Left + Image.Right) / 2, Y = (Image.Top + Image.Bottom) / 2;
        EXPECT_EQ(CountPixels(Client.get(), Rect(X - 4, Y - 4, X + 4, Y + 4), clRed), 64);
      }
      F.Cancel();
    });
  }
}

}  // namespace
}  // namespace vx
