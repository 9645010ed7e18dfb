// Styled controls: the label's angle, frames and auto-size, the panel's
// round frame, screws and refused settings, colours for print, the memo's
// file drops, captions from the data dictionary, the design hooks, and the
// gallery picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "ControlsTestSupport.h"
#include "controls/VxDesignEvents.h"
#include "controls/VxForms.h"
#include "controls/VxStdCtrls.h"
#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "core/ui/VclUtil.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/TextConv.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(VxLabel, AngleIsKeptInOneTurn) {
  struct {
    int Value, Stored;
  } Cases[] = {{-900, 2700}, {7200, 0}, {-3600, 0}, {3599, 3599}, {3600, 0}, {-1, 3599}, {450, 450}};
  TVxLabel L(nullptr);
  for (auto& C : Cases) {
    L.SetAngle(C.Value);
    EXPECT_EQ(L.Angle(), C.Stored) << C.Value;
  }
}

// With the caption set, AutoSize has sized the label to its text, and the width and height taken
// here are the base for the frame growth checked below.
TEST(VxLabel, AutoSizeAddsEveryFrameAndKeepsTheRightEdgeOfARightAlignedLabel) {
  auto Form = NewTestForm(300, 200);
  auto* L = new TVxLabel(Form.get());
  L->SetParent(Form.get());
  L->SetAlignment(taRightJustify);
  L->SetBounds(100, 20, 1, 1);
  L->SetCaption("Adószám");  // sizes it (AutoSize is on)
  const int W = L->Width(), H = L->Height(), Right = L->Left() + L->Width();
  ASSERT_GT(W, 10);
  L->SetBorderWidth(3);
  L->SetBevelOuter(bvRaised);
  // The expected growth of 8 is both sides' frames: 3 pixels of border plus 1 of raised outer
  // bevel on each side. Because the label is right-aligned, Left must move 8 to the left so that
  // the right edge stays put.
  EXPECT_EQ(L->Width(), W + 8);
  EXPECT_EQ(L->Height(), H + 8);
  EXPECT_EQ(L->Left() + L->Width(), Right);

  // Turned a quarter, the text box stands upright and the label grows from its left edge.
  L->SetBorderWidth(0);
  L->SetBevelOuter(bvNone);
  // The text is measured only after border and bevel are cleared, so the sizes expected at 90
  // degrees are the bare text plus the label's own 4-pixel allowance.
  TSize Text = L->Canvas()->TextExtent("Adószám");
  const int Left = L->Left();
  // At 900 tenths the text's height becomes the label's width and its width the height. Left is
  // expected unchanged: once turned, the right alignment no longer pins the right edge.
  L->SetAngle(900);
  EXPECT_EQ(L->Width(), Text.cy + 4);
  EXPECT_EQ(L->Height(), Text.cx + 4);
  EXPECT_EQ(L->Left(), Left);
}

// The colours of the pixels along the label's left edge, one per frame.
TEST(VxLabel, FramesNestByKindAndColour) {
  // Three distinct colours let each pixel tell which frame drew it: high and low for the bevel
  // sides, lime for the border.
  const TColor High = clRed, Low = clBlue, Border = clLime;
  struct {
    TBevelCut Outer;
    TColor TopLeft, BottomRight;
  } Cases[] = {{bvRaised, High, Low}, {bvLowered, Low, High}, {bvSpace, Low, Low}};
  // A new form and label are built for each case, so no frame setting carries over from one case
  // into the next.
  for (auto& C : Cases) {
    auto Form = NewTestForm(60, 40);
    auto* L = new TVxLabel(Form.get());
    L->SetParent(Form.get());
    L->SetAutoSize(false);
    // The label spans x 10..39 and y 10..29; every probe below sits on the middle row (y 20) or
    // the middle column (x 20) of that box.
    L->SetBounds(10, 10, 30, 20);
    L->SetColor(clWhite);
    L->SetBevelHighColor(High);
    L->SetBevelLowColor(Low);
    L->SetBorderColor(Border);
    // The outer bevel is the one case field. The inner bevel is fixed at raised, so only the outer
    // ring's colours change from case to case.
    L->SetBevelOuter(C.Outer);
    L->SetBevelWidth(2);
    L->SetBorderWidth(1);
    L->SetBevelInner(bvRaised);
    auto Shot = SnapshotControl(Form.get());
    TCanvas* P = Shot->Canvas();
    // Each failure is reported with the outer bevel's enum name, so a failing case can be told
    // apart.
    SCOPED_TRACE(EnumTypeOf(C.Outer).ValueName(C.Outer));
    // The outer bevel is 2 wide, so I = 0 and 1 probe both of its pixels on each side. Raised
    // gives high on the top and left and low on the bottom and right, lowered swaps them, and
    // bvSpace paints both sides low.
    for (int I = 0; I < 2; ++I) {
      EXPECT_EQ(P->Pixels(10 + I, 20), C.TopLeft);
      EXPECT_EQ(P->Pixels(20, 10 + I), C.TopLeft);
      EXPECT_EQ(P->Pixels(39 - I, 20), C.BottomRight);
      EXPECT_EQ(P->Pixels(20, 29 - I), C.BottomRight);
    }
    // Going inward from x 10: the outer bevel at 10–11, the 1-pixel border at 12, the raised inner
    // bevel at 13–14 starting with its high side, and the white face from 15.
    EXPECT_EQ(P->Pixels(12, 20), Border);
    EXPECT_EQ(P->Pixels(13, 20), High);  // the inner bevel, raised, width 2
    EXPECT_EQ(P->Pixels(15, 20), clWhite);
  }
}

TEST(VxPanel, ARoundPanelDrawsEveryBevelInTheLowColour) {
  auto Form = NewTestForm(100, 100);
  auto* P = new TVxPanel(Form.get());
  P->SetParent(Form.get());
  // The rings going inward on the left edge are a 2-pixel outer bevel, a 2-pixel border and a
  // 2-pixel inner bevel, so the face starts at x 6.
  P->SetBounds(0, 0, 80, 60);
  P->SetRound(true);
  P->SetBevelOuter(bvRaised);
  P->SetBevelInner(bvLowered);
  P->SetBevelWidth(2);
  P->SetBevelHighColor(clRed);
  P->SetBevelLowColor(clBlue);
  P->SetBorderColor(clLime);
  P->SetBorderWidth(2);
  P->SetColor(clWhite);
  auto Shot = SnapshotControl(P);
  QImage Img(80, 60, QImage::Format_RGB32);
  int Blue = 0, Red = 0;
  for (int Y = 0; Y < 60; ++Y)
    for (int X = 0; X < 80; ++X) {
      TColor C = Shot->Canvas()->Pixels(X, Y);
      Blue += C == clBlue;
      Red += C == clRed;
    }
  // No red anywhere shows that a round panel ignores both the raised and lowered kinds and draws
  // every bevel side in the low colour.
  EXPECT_EQ(Red, 0);
  // 2 × (80 + 60) = 280 is about one pixel ring around the panel. More blue than that means
  // several blue rings were drawn.
  EXPECT_GT(Blue, 2 * (80 + 60));
  // Straight edges: outer ring, border ring, inner ring, face.
  TCanvas* C = Shot->Canvas();
  EXPECT_EQ(C->Pixels(0, 30), clBlue);
  EXPECT_EQ(C->Pixels(1, 30), clBlue);
  EXPECT_EQ(C->Pixels(2, 30), clLime);
  EXPECT_EQ(C->Pixels(4, 30), clBlue);
  EXPECT_EQ(C->Pixels(6, 30), clWhite);
  // The window is rounded: the corner takes no mouse.
  ASSERT_NE(P->WindowRegion(), nullptr);
  // The window region cuts the corners off, so (0, 0) lies outside it while the centre (40, 30)
  // lies inside.
  EXPECT_FALSE(P->WindowRegion()->Contains({0, 0}));
  EXPECT_TRUE(P->WindowRegion()->Contains({40, 30}));
}

TEST(VxPanel, ARoundPanelReadIntoAShownParentTakesTheShapeOfItsReadSize) {
  // A form file's block read into a page that is already on the screen: the
  // window exists before the size is read, and the shape follows the size.
  auto Form = NewTestForm(300, 200);
  auto* Root = new TPanel(Form.get());
  Root->SetParent(Form.get());
  Root->SetBounds(0, 0, 300, 200);
  // The root's window is made before loading, so the block's window exists while Round is read and
  // before Left, Top, Width and Height are.
  Root->HandleNeeded();
  LoadFormFile(Root,
               "object Root: TPanel\n"
               "  object Block: TVxPanel\n"
               "    Round = True\n"
               "    Left = 10\n    Top = 10\n    Width = 240\n    Height = 150\n"
               "  end\nend\n");
  auto* Block = static_cast<TVxPanel*>(Root->FindComponent("Block"));
  ASSERT_NE(Block, nullptr);
  ASSERT_NE(Block->WindowRegion(), nullptr);
  // (200, 120) lies inside 240 × 150 but outside the default 45 × 45, so this passes only if the
  // region was rebuilt for the read size.
  EXPECT_TRUE(Block->WindowRegion()->Contains({200, 120}));
  EXPECT_FALSE(Block->WindowRegion()->Contains({0, 0}));
}

TEST(VxPanel, ScrewsThatDoNotFitAreRefused) {
  TVxPanel P(nullptr);
  EXPECT_EQ(P.Width(), 45);
  EXPECT_EQ(P.Height(), 45);
  // The height of 4 bounds the screws. The size must stay below the height, and the margin below
  // the height minus the size.
  P.SetBounds(0, 0, 45, 4);
  struct {
    std::function<void()> Set;
    int Size, Margin;
  } Steps[] = {
      {[&] { P.SetScrewSize(5); }, 2, 2},   // not below the height
      {[&] { P.SetScrewSize(3); }, 3, 2},
      {[&] { P.SetScrewSize(9); }, 3, 2},   // 1 .. 8
      {[&] { P.SetScrewMargin(1); }, 3, 2},  // 1 is not below 4 - 3
      {[&] { P.SetBounds(0, 0, 45, 10); P.SetScrewMargin(6); }, 3, 6},
      {[&] { P.SetScrewMargin(7); }, 3, 6},
  };
  // The steps run in order on the same panel, and each one's expected size and margin are what
  // remain after it. A refused setter leaves the earlier value, as with the size staying 2 after 5
  // or the margin staying 6 after 7.
  for (auto& S : Steps) {
    S.Set();
    EXPECT_EQ(P.ScrewSize(), S.Size);
    EXPECT_EQ(P.ScrewMargin(), S.Margin);
  }
  P.SetColor(RGB(100, 100, 100));
  EXPECT_EQ(P.ScrewHighlight(), LightenColor(RGB(100, 100, 100), 50));
  // The shadow halves each channel: 100 becomes 50.
  EXPECT_EQ(P.ScrewShadow(), RGB(50, 50, 50));
}

TEST(VxPanel, BlackAndWhitePrintHasOnlyBlackAndWhitePixels) {
  TVxColorStyle Front, Back;
  GetPrintColorStyles(Front, Back);
  // The print styles are process-wide, so the saved pair is put back even when an assertion ends
  // the test early.
  TFinally Restore([&] { SetPrintColorStyles(Front, Back); });
  auto Form = NewTestForm(200, 100);
  auto* P = new TVxPanel(Form.get());
  P->SetParent(Form.get());
  P->SetBounds(0, 0, 160, 80);
  P->SetBevelOuter(bvRaised);
  P->SetBevelInner(bvLowered);
  P->SetBorderWidth(3);
  P->SetColor(clTeal);
  P->SetScrewsShow(true);
  P->SetScrewSize(4);
  P->SetCaption("Fizetendő adó");
  auto* Round = new TVxPanel(Form.get());
  Round->SetParent(P);
  Round->SetBounds(100, 10, 50, 50);
  Round->SetRound(true);
  // A round yellow child inside the teal panel puts round drawing and a second fill colour into
  // the same black-and-white snapshot.
  Round->SetColor(clYellow);

  SetPrintColorStyles(csBlackWhite, csBlackWhite);
  auto Shot = SnapshotControl(P);
  int Black = 0, Other = 0;
  for (int Y = 0; Y < 80; ++Y)
    for (int X = 0; X < 160; ++X) {
      TColor C = Shot->Canvas()->Pixels(X, Y);
      Black += C == clBlack;
      // Every pixel must map to pure black or pure white, including the teal and yellow fills, the
      // caption and the screws.
      Other += C != clBlack && C != clWhite;
    }
  EXPECT_EQ(Other, 0);
  // More than 2 × (160 + 80) = 480 black pixels means the bevels and screws were still drawn, only
  // in black.
  EXPECT_GT(Black, 2 * (160 + 80));
  EXPECT_EQ(Shot->Canvas()->Pixels(0, 40), clBlack);
  EXPECT_EQ(Shot->Canvas()->Pixels(5, 40), clWhite);  // the border is a background colour
  // The picture is written to disk for a person to look at; nothing in this test reads it back.
  SaveBitmapAsPng(Shot.get(), ShotFile("vx-panel-bw.png"));
}

// --- The memo's drops ---------------------------------------------------------------------------

// Drops Data at Pos of Window as the desktop does: on the widget under the
// point, or its nearest ancestor that takes drops.
void DropOn(QWidget* Window, QPoint Pos, QMimeData* Data) {
  // childAt returns the deepest child under the point. The walk that follows goes up to the first
  // widget that takes drops, falling back to the window itself.
  QWidget* Target = Window->childAt(Pos);
  if (!Target) Target = Window;
  while (Target && !Target->acceptDrops()) Target = Target->parentWidget();
  // A fatal assertion in a helper returns only from this function, so the calling test goes on and
  // reports its own failures after it.
  ASSERT_NE(Target, nullptr) << "no widget takes the drop";
  QPoint At = Target->mapFrom(Window, Pos);
  QDragEnterEvent Enter(At, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Enter);
  // The enter event must be accepted first; a widget that refused it would never be offered the
  // drop on a real desktop.
  ASSERT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(At), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Drop);
}

struct TDropFixture {
  // Members start in declaration order, so the form exists before the memo that it owns is
  // created.
  std::unique_ptr<TForm> Form = NewTestForm(200, 120);
  TVxMemo* Memo = new TVxMemo(Form.get());
  std::vector<std::string> Log;
  // The process id in the folder name keeps test runs happening at the same time from sharing
  // files.
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("vx-drop-" + std::to_string(::getpid()));

  TDropFixture() {
    Memo->SetParent(Form.get());
    Memo->SetBounds(0, 0, 200, 120);
    Memo->OnBeforeDropFile = [this](TObject*) { Log.push_back("before"); };
    Memo->OnDropFile = [this](TObject*, const std::string& Name, int Index) {
      Log.push_back(std::to_string(Index) + " " + ExtractFileName(Name));
    };
    Memo->OnAfterDropFile = [this](TObject*) { Log.push_back("after"); };
    std::filesystem::create_directories(Dir);
  }
  ~TDropFixture() { std::filesystem::remove_all(Dir); }
  // A file in the fixture's folder, its name as the program sees it.
  std::string File(const std::string& Name, const std::string& Content) {
    // The content is written in binary so "\r\n" reaches the disk byte for byte. The stream is a
    // temporary, so the file is closed before its name is returned.
    std::ofstream(Dir / Name, std::ios::binary) << Content;
    return FileNameFromDisk((Dir / Name).string());
  }
};

TEST(VxMemo, DroppedNamesReplaceTheLinesBetweenOneBeforeAndOneAfterEvent) {
  TDropFixture F;
  F.Memo->SetAcceptAutoDropFiles(true);
  F.Memo->SetAcceptDropFiles(true);
  // The old line must be gone after the drop, showing that dropped names replace the memo's lines
  // rather than add to them.
  F.Memo->Lines()->Add("régi sor");
  F.Form->Show();
  ASSERT_TRUE(F.Memo->AcceptsDropFiles());
  // A real drop from the desktop, through the memo's window.
  QMimeData Data;
  QList<QUrl> Urls;
  for (const char* Name : {"a.txt", "b.txt", "c.txt"})
    Urls << QUrl::fromLocalFile(QString::fromStdString((F.Dir / Name).string()));
  Data.setUrls(Urls);
  DropOn(F.Memo->Widget(), QPoint(20, 20), &Data);
  // One before event, then one drop event per file with indexes 0, 1, 2 in dropped order, then one
  // after event.
  EXPECT_EQ(F.Log, (std::vector<std::string>{"before", "0 a.txt", "1 b.txt", "2 c.txt", "after"}));
  ASSERT_EQ(F.Memo->Lines()->Count(), 3);
  EXPECT_EQ(ExtractFileName(F.Memo->Lines()->Strings(2)), "c.txt");

  // Without AcceptAutoDropFiles the events alone see the names.
  F.Log.clear();
  F.Memo->SetAcceptAutoDropFiles(false);
  // With auto-drop off, the drop still fires all three kinds of event but leaves the three earlier
  // lines alone.
  F.Memo->DispatchDrop({{F.File("d.txt", "")}, {}});
  EXPECT_EQ(F.Log, (std::vector<std::string>{"before", "0 d.txt", "after"}));
  EXPECT_EQ(F.Memo->Lines()->Count(), 3);
}

TEST(VxMemo, ALoadingDropTakesTheFirstTextFileOnly) {
  TDropFixture F;
  F.Memo->SetAcceptAutoDropFiles(true);
  F.Memo->SetAcceptDropFiles(true);
  F.Memo->SetAcceptLoadDropFile(true);
  // Turning load-drop on switched plain name-dropping off, even though it had just been set.
  EXPECT_FALSE(F.Memo->AcceptDropFiles());  // the two exclude each other
  std::string Long(300, 'n');
  // A 204-character name is used, and only index 0 is logged and loaded. The second file is
  // ignored, and the text's "\r\n" survives unchanged.
  F.Memo->DispatchDrop({{F.File(Long.substr(0, 200) + ".txt", "első\r\nmásodik"), F.File("b.txt", "nem")}, {}});
  EXPECT_EQ(F.Log, (std::vector<std::string>{"before", "0 " + Long.substr(0, 200) + ".txt", "after"}));
  EXPECT_EQ(F.Memo->GetText(), "első\r\nmásodik");

  // Files that are not text, or too large, are refused by name; the drop still ends.
  struct {
    std::string Name, Content;
  } Refused[] = {{"kep.bmp", std::string("BM\0\0\1", 5)},
                 {"nagy.txt", std::string(TVxMemo::MaxDropFileSize + 1, 'x')}};
  for (auto& R : Refused) {
    F.Log.clear();
    try {
      F.Memo->DispatchDrop({{F.File(R.Name, R.Content)}, {}});
      ADD_FAILURE() << R.Name << " loaded";
    } catch (const EInvalidOperation& E) {
      // The refusal must name the file in its message.
      EXPECT_NE(std::string(E.what()).find(R.Name), std::string::npos) << E.what();
    }
    // The before and after events still both fire around a refused file.
    EXPECT_EQ(F.Log, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(F.Memo->Lines()->Count(), 0);  // cleared before the drop, nothing loaded
  }
}

// --- Captions from the dictionary ---------------------------------------------------------------

TEST(CaptionStyles, LabelsAndCheckBoxesShowTheDictionarysTexts) {
  StartSystemCtrl();
  // The stop runs even if a check fails, so the system started here never outlives the test.
  TFinally Stop([] { StopSystemCtrl(); });
  auto* Caption = static_cast<TVxSysCaption*>(SystemCtrl()->CurrentSystem()->Captions()->Add());
  Caption->SetIdent("ADOSZAM");
  Caption->SetText("Adószám");
  Caption->SetShortText("Adósz.");

  TVxCheckBox Box(nullptr);
  Box.SetCaption("ADOSZAM");
  // Under the default style the raw identifier is shown.
  EXPECT_EQ(Box.GetText(), "ADOSZAM");
  Box.SetCaptionStyle(csSysCaption);
  EXPECT_EQ(Box.GetText(), "Adószám");
  Box.SetCaptionStyle(csSysShortCaption);
  EXPECT_EQ(Box.GetText(), "Adósz.");
  Box.SetCaptionStyle(csCaption);
  EXPECT_EQ(Box.GetText(), "ADOSZAM");
  // Whatever the style, Caption() keeps the identifier; only the shown text changes.
  EXPECT_EQ(Box.Caption(), "ADOSZAM");

  // The label looks its text up as it measures.
  auto Form = NewTestForm(200, 50);
  auto* L = new TVxLabel(Form.get());
  L->SetParent(Form.get());
  L->SetCaptionStyle(csSysShortCaption);
  L->SetCaption("ADOSZAM");
  // The label has no frames and AutoSize is on, so its width equals the width of the short text it
  // looked up, not of the identifier.
  EXPECT_EQ(L->Width(), L->Canvas()->TextWidth("Adósz."));
}

// --- Design hooks -------------------------------------------------------------------------------

TEST(DesignHooks, StyledControlsFireEachHookAfterTheInheritedStep) {
  std::vector<std::string> Log;
  // Note captures Log by reference, and each hook it returns copies the tag. Sender is printed as
  // class plus ":" and name when it is a component.
  auto Note = [&](const char* What) {
    return [&Log, What](TObject* Sender) {
      auto* C = dynamic_cast<TComponent*>(Sender);
      Log.push_back(std::string(What) + " " + Sender->ClassName() + (C ? ":" + C->Name() : ""));
    };
  };
  // The hooks are globals; the finally block below clears them so later tests never call lambdas
  // that point at this test's dead Log.
  DesignCreateHook = Note("create");
  DesignDestroyHook = [&](TObject*) { Log.push_back("destroy"); };
  DesignNameHook = Note("name");
  DesignParentHook = [&](TObject* Sender) {
    Log.push_back(std::string("parent ") + (static_cast<TControl*>(Sender)->Parent() ? "set" : "none"));
  };
  DesignMouseDownHook = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
    Log.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  };
  TFinally Clear([] {
    DesignCreateHook = nullptr;
    DesignDestroyHook = nullptr;
    DesignNameHook = nullptr;
    DesignParentHook = nullptr;
    DesignMouseDownHook = nullptr;
  });
  // The mouse comes in client coordinates: inside the memo's and the scroll box's border.
  struct {
    const char* Class;
    std::function<TControl*(TComponent*)> New;
    // The click is at 5,6 on the control. The memo and scroll box report 3,4, which is the point
    // in client coordinates inside their 2-pixel border (5 − 2, 6 − 2).
    const char* Down;
  } Cases[] = {
      {"TVxLabel", [](TComponent* O) { return new TVxLabel(O); }, "down 5,6"},
      {"TVxPanel", [](TComponent* O) { return new TVxPanel(O); }, "down 5,6"},
      {"TVxMemo", [](TComponent* O) { return new TVxMemo(O); }, "down 3,4"},
      {"TVxScrollbox", [](TComponent* O) { return new TVxScrollbox(O); }, "down 3,4"},
  };
  auto Form = NewTestForm(100, 100);
  Form->Show();
  for (auto& C : Cases) {
    Log.clear();
    TControl* Ctl = C.New(nullptr);
    // Construction fires only the create hook, with an empty name since none is set yet.
    ASSERT_EQ(Log, (std::vector<std::string>{std::string("create ") + C.Class + ":"}));
    Log.clear();
    Ctl->SetName("X");
    Ctl->SetParent(Form.get());
    Ctl->SetBounds(0, 0, 50, 50);
    ClickAt(Ctl, 5, 6);
    // The control is detached before it is deleted, so "parent none" is logged before "destroy".
    Ctl->SetParent(nullptr);
    delete Ctl;
    std::vector<std::string> Want = {std::string("name ") + C.Class + ":X", "parent set", C.Down, "parent none",
                                     "destroy"};
    EXPECT_EQ(Log, Want) << C.Class;
  }
  // The check box fires none.
  Log.clear();
  // Creating and deleting a check box must log nothing.
  delete new TVxCheckBox(nullptr);
  EXPECT_TRUE(Log.empty());
}

TEST(VxScrollbox, TellsEveryInsertionAndRemovalItIsNotified) {
  TVxScrollbox Box(nullptr);
  std::vector<std::string> Log;
  TComponent* Told = nullptr;
  Box.OnNotification = [&](TObject* Sender, TComponent* C, TOperation Op) {
    EXPECT_EQ(Sender, &Box);
    // When the label's constructor inserts it, Told is still null, so the insert logs 0. By the
    // time it is deleted Told holds it, so the remove logs 1.
    Log.push_back((Op == opInsert ? "insert " : "remove ") + std::to_string(C == Told));
  };
  Told = new TVxLabel(&Box);
  delete Told;
  EXPECT_EQ(Log, (std::vector<std::string>{"insert 0", "remove 1"}));  // inserted while constructed
  ASSERT_NE(Box.Canvas(), nullptr);
}

// --- The look -----------------------------------------------------------------------------------

TEST(StyledControls, Gallery) {
  auto Form = NewTestForm(420, 260);
  Form->SetColor(clBtnFace);
  Form->Font()->SetName("MS Sans Serif");
  // The generic lambda returns the pointer with its own type, so each control's own setters can be
  // chained after placement.
  auto Add = [&](auto* C, int X, int Y, int W, int H) {
    C->SetParent(Form.get());
    C->SetBounds(X, Y, W, H);
    return C;
  };
  int X = 10;
  std::vector<TVxLabel*> Turned;
  // Angles are in tenths of a degree: 0, 45, 90 and 270 degrees, with labels 90 pixels apart
  // starting at x 10.
  for (int Angle : {0, 450, 900, 2700}) {
    auto* L = Add(new TVxLabel(Form.get()), X, 10, 80, 80);
    Turned.push_back(L);
    L->SetCaption("Szög " + std::to_string(Angle / 10));
    L->SetAngle(Angle);
    L->SetBevelOuter(bvRaised);
    L->SetBorderWidth(2);
    L->SetBevelInner(bvLowered);
    L->SetAlignment(taCenter);
    L->SetLayout(tlCenter);
    X += 90;
  }
  auto* Flat = Add(new TVxPanel(Form.get()), 10, 100, 120, 70);
  Flat->SetCaption("Csavarok");
  Flat->SetScrewsShow(true);
  Flat->SetScrewSize(3);
  Flat->SetBevelInner(bvLowered);
  Flat->SetBorderWidth(4);
  auto* Round = Add(new TVxPanel(Form.get()), 140, 100, 120, 70);
  Round->SetCaption("Kerek");
  Round->SetRound(true);
  Round->SetRoundWidth(30);
  Round->SetRoundHeight(30);
  Round->SetBorderWidth(6);
  Round->SetBevelInner(bvRaised);
  Round->SetBevelLowColor(clNavy);
  auto* Memo = Add(new TVxMemo(Form.get()), 270, 100, 140, 70);
  Memo->Lines()->SetText("első sor\r\nmásodik sor");
  auto* Box = Add(new TVxCheckBox(Form.get()), 10, 190, 150, 20);
  Box->SetCaption("Jelölő & felirat");
  Box->SetChecked(true);
  auto* Disabled = Add(new TVxLabel(Form.get()), 170, 190, 120, 20);
  Disabled->SetCaption("Tiltott címke");
  Disabled->SetEnabled(false);
  Form->Show();
  QImage Screen = Form->Widget()->grab().toImage();
  Screen.save(QString::fromStdString(ShotFile("vx-styled.png")));
  auto Print = SnapshotControl(Form.get());
  SaveBitmapAsPng(Print.get(), ShotFile("vx-styled-print.png"));
  // One paint routine serves the screen and print: the pictures agree.
  ASSERT_EQ(Screen.width(), Print->Width());
  ASSERT_EQ(Screen.height(), Print->Height());
  int Differ = 0;
  for (int Y = 0; Y < Screen.height(); ++Y) {
    for (int X = 0; X < Screen.width(); ++X) {
      const QRgb P = Screen.pixel(X, Y);
      Differ += RGB(qRed(P), qGreen(P), qBlue(P)) != Print->Canvas()->Pixels(X, Y);
    }
  }
  EXPECT_EQ(Differ, 0);
  // The turned captions: centred in their labels, lying along their angle
  // (at 45 degrees rising to the right).
  for (TVxLabel* L : Turned) {
    SCOPED_TRACE(L->Caption());
    // Left and Top start at the label's far edges and Right and Bottom at 0, so the first black
    // pixel replaces all four.
    int Left = L->Left() + L->Width(), Right = 0, Top = L->Top() + L->Height(), Bottom = 0;
    long LeftY = 0, RightY = 0, LeftN = 0, RightN = 0;
    for (int Y = L->Top(); Y < L->Top() + L->Height(); ++Y) {
      for (int X = L->Left(); X < L->Left() + L->Width(); ++X) {
        if (Print->Canvas()->Pixels(X, Y) != clBlack) continue;
        Left = std::min(Left, X);
        Right = std::max(Right, X + 1);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y + 1);
        if (X < L->Left() + L->Width() / 3) LeftY += Y, ++LeftN;
        if (X >= L->Left() + 2 * L->Width() / 3) RightY += Y, ++RightN;
      }
    }
    // Adding the two edges gives twice the text's centre, so a tolerance of 6 keeps the text
    // within 3 pixels of the label's centre.
    EXPECT_NEAR(Left + Right, 2 * L->Left() + L->Width(), 6);
    EXPECT_NEAR(Top + Bottom, 2 * L->Top() + L->Height(), 6);
    const int W = Right - Left, H = Bottom - Top;
    switch (L->Angle()) {
      case 0: EXPECT_GT(W, 3 * H); break;
      case 900:
      case 2700: EXPECT_GT(H, 3 * W); break;
      default:
        EXPECT_GT(std::min(W, H), 25);
        ASSERT_GT(LeftN * RightN, 0);
        // Y grows downward, so ink in the left third lying more than 10 pixels lower than ink in
        // the right third means the text rises to the right.
        EXPECT_GT(LeftY / LeftN, RightY / RightN + 10);
    }
  }
  // A tick in the checked box; the disabled caption embossed, without black.
  const TRect Tick = Rect(Box->Left(), Box->Top(), Box->Left() + 16, Box->Top() + Box->Height());
  EXPECT_GT(CountPixels(Print.get(), Tick, clBlack), 5);
  const TRect Off = Disabled->BoundsRect();
  // The disabled caption must contain no black, and both emboss colours must appear more than 20
  // times each.
  EXPECT_EQ(CountPixels(Print.get(), Off, clBlack), 0);
  EXPECT_GT(CountPixels(Print.get(), Off, clBtnShadow), 20);
  EXPECT_GT(CountPixels(Print.get(), Off, clBtnHighlight), 20);
}

}  // namespace
}  // namespace vx
