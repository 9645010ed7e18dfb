// The shared-window timers and the tray icon: one handler for all timers and
// all icons, ticks found by id, clicks told apart from double clicks, the
// tooltip's room, the icon list's bounds and the popup menu's default item.
#include <gtest/gtest.h>

#include "pagell/ui/SimpleTimer.h"
#include "pagell/ui/VxCoolTrayIcon.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/Messages.h"
#include "ui/TrayIcon.h"

namespace vx {
namespace {

// One TSimpleTimerHandler exists while any timer does. RefCount counts the timers, and Generation
// tells a handler made later apart from an earlier one.
TEST(SimpleTimer, TimersShareOneHandlerThatGoesWithTheLast) {
  ASSERT_EQ(TSimpleTimerHandler::Instance(), nullptr);
  auto A = std::make_unique<TSimpleTimer>();
  TSimpleTimerHandler* H = TSimpleTimerHandler::Instance();
  ASSERT_NE(H, nullptr);
  // Recorded so that the handler made after every timer was freed can be shown to be a new one.
  const unsigned First = H->Generation();
  auto B = std::make_unique<TSimpleTimer>(50, nullptr);
  EXPECT_EQ(TSimpleTimerHandler::Instance(), H);
  EXPECT_EQ(H->RefCount(), 2);
  EXPECT_NE(A->Id(), B->Id());
  // A timer made without arguments has a 1000 ms interval. Both timers start disabled.
  EXPECT_EQ(A->Interval(), 1000u);
  EXPECT_FALSE(A->Enabled() || B->Enabled()) << "created stopped";
  A.reset();
  EXPECT_EQ(H->RefCount(), 1);
  B.reset();
  // Freeing the last timer frees the handler, so Instance is null again.
  EXPECT_EQ(TSimpleTimerHandler::Instance(), nullptr);
  TSimpleTimer C;
  ASSERT_NE(TSimpleTimerHandler::Instance(), nullptr);
  EXPECT_NE(TSimpleTimerHandler::Instance()->Generation(), First) << "a new handler";
}

// An interval of 0 removes the system timer while Enabled stays true. A nonzero interval starts it
// again. Clearing OnTimer also stops it without clearing Enabled.
TEST(SimpleTimer, IntervalZeroStopsTheSystemTimerButKeepsItEnabled) {
  int Ticks = 0;
  TSimpleTimer T(10, [&](TObject*) { ++Ticks; });
  TSimpleTimerHandler* H = TSimpleTimerHandler::Instance();
  EXPECT_TRUE(T.Start());
  EXPECT_TRUE(H->TimerRunning(T.Id()));
  T.SetInterval(0);
  EXPECT_TRUE(T.Enabled());
  EXPECT_FALSE(H->TimerRunning(T.Id()));
  EXPECT_FALSE(T.Start()) << "nothing starts at 0";
  T.SetInterval(10);
  EXPECT_TRUE(H->TimerRunning(T.Id()));
  // At least two ticks show the timer keeps firing after being restarted by SetInterval.
  EXPECT_TRUE(test::WaitUntil([&] { return Ticks >= 2; }));
  T.SetOnTimer(nullptr);
  EXPECT_TRUE(T.Enabled());
  EXPECT_FALSE(H->TimerRunning(T.Id())) << "no handler, no ticks";
  T.SetEnabled(false);
  EXPECT_FALSE(T.Enabled());
}

// Ticks are dispatched by timer id, so a tick for an id that no longer exists runs nothing. With
// AutoDisable set, a timer disables itself after its first tick.
TEST(SimpleTimer, TicksFindTheirTimerById) {
  int Ticks = 0;
  auto Once = std::make_unique<TSimpleTimer>(5, [&](TObject*) { ++Ticks; });
  Once->SetAutoDisable(true);
  Once->SetEnabled(true);
  EXPECT_TRUE(test::WaitUntil([&] { return Ticks == 1; }));
  EXPECT_FALSE(Once->Enabled()) << "stopped after its first tick";
  const unsigned Gone = Once->Id();
  // Keep holds the handler alive, so TimerMessage can still be called after Once is freed.
  TSimpleTimer Keep;  // keeps the handler
  Once.reset();
  // The freed timer's id no longer matches any timer, so Ticks stays at 1.
  TSimpleTimerHandler::Instance()->TimerMessage(Gone);  // a late tick of a freed timer
  EXPECT_EQ(Ticks, 1);

  // A timer freed by its own tick.
  TSimpleTimer* Self = nullptr;
  // The tick handler deletes its own timer. Self is captured by reference, so the handler sees
  // this assignment and the test sees the reset to null.
  Self = new TSimpleTimer(5, [&](TObject*) {
    delete Self;
    Self = nullptr;
  });
  Self->SetEnabled(true);
  EXPECT_TRUE(test::WaitUntil([&] { return Self == nullptr; }));
  // Runs the messages still pending after the timer deleted itself.
  Application()->ProcessMessages();
}

// Mouse messages as the desktop hands them to the icons' handler.
void Send(TVxCoolTrayIcon& Icon, std::initializer_list<unsigned> Messages) {
  // Each message goes through the handler's IconMessage with the icon's id, the same route the
  // desktop's messages take.
  for (unsigned M : Messages) TTrayIconHandler::Instance()->IconMessage(Icon.Id(), M);
}

// Without OnDblClick, a click fires on the button's release. With OnDblClick set, the click waits
// out the double-click time, and a double click gives no click at all. OnMouseDown reports the
// button and a shift state that contains ssLeft.
TEST(TrayIcon, AClickFiresOnReleaseUnlessADoubleClickIsAwaited) {
  TVxCoolTrayIcon Icon(nullptr);
  std::vector<std::string> Log;
  Icon.OnClick = [&](TObject*) { Log.push_back("click"); };
  Icon.OnMouseDown = [&](TObject*, TMouseButton B, TShiftState S, int, int) {
    Log.push_back(std::string("down ") + (B == mbLeft ? "left" : "right") + (S.Contains(ssLeft) ? " L" : ""));
  };
  Send(Icon, {WM_LBUTTONDOWN});
  EXPECT_EQ(Log, (std::vector<std::string>{"down left L"}));
  Send(Icon, {WM_LBUTTONUP});
  EXPECT_EQ(Log.back(), "click") << "no double click awaited: at once";

  Log.clear();
  Icon.OnDblClick = [&](TObject*) { Log.push_back("double"); };
  Send(Icon, {WM_LBUTTONDOWN, WM_LBUTTONUP});
  // With OnDblClick set, the release alone logs nothing yet.
  EXPECT_EQ(Log, (std::vector<std::string>{"down left L"})) << "waits for the double-click time";
  EXPECT_TRUE(test::WaitUntil([&] { return Log.size() == 2; }, 3000));
  EXPECT_EQ(Log.back(), "click");

  Log.clear();
  Send(Icon, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
  // Waits the full double-click time plus 100 ms on a condition that is never true, so a delayed
  // click would have arrived by now.
  test::WaitUntil([] { return false; }, GetDoubleClickTime() + 100);
  EXPECT_EQ(Log, (std::vector<std::string>{"down left L", "double"})) << "no click with a double click";

  // A disabled icon does not react.
  Log.clear();
  Icon.SetEnabled(false);
  Send(Icon, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN});
  // A disabled icon logs nothing, not even a mouse down.
  EXPECT_TRUE(Log.empty());
}

// A double click clicks the first menu item marked default. Only the second and third captions are
// default, so only the second is clicked. With LeftPopup set, a double click clicks no item.
TEST(TrayIcon, ADoubleClickClicksTheMenusDefaultItem) {
  TVxCoolTrayIcon Icon(nullptr);
  TPopupMenu Menu(nullptr);
  std::string Clicked;
  for (const char* Caption : {"Első", "Beállítás", "Kilépés"}) {
    auto* I = new TMenuItem(&Menu);
    I->SetCaption(Caption);
    I->SetDefault(std::string(Caption) != "Első");
    I->OnClick = [&Clicked, I](TObject*) { Clicked += I->Caption() + ";"; };
    Menu.Items()->Add(I);
  }
  Icon.SetPopupMenu(&Menu);
  Icon.OnDblClick = [](TObject*) {};
  Send(Icon, {WM_LBUTTONDBLCLK});
  EXPECT_EQ(Clicked, "Beállítás;") << "the first default item, once";
  Icon.SetLeftPopup(true);
  Clicked.clear();
  Send(Icon, {WM_LBUTTONDBLCLK});
  EXPECT_EQ(Clicked, "") << "not while the left button pops the menu up";
}

TEST(TrayIcon, TheTooltipTheIconListAndTheNotificationArea) {
  TVxCoolTrayIcon Icon(nullptr);
  Icon.SetHint(std::string(200, 'x'));
  // A 200-character hint is shown cut to 127 characters.
  EXPECT_EQ(Icon.ShownTip().size(), 127u);
  Icon.SetShowHint(false);
  EXPECT_EQ(Icon.ShownTip(), "");

  TImageList List(nullptr);
  List.SetWidth(16);
  List.SetHeight(16);
  // Adds three solid 16x16 bitmaps, with fuchsia given as the mask colour.
  for (TColor C : {clRed, clGreen, clBlue}) {
    TBitmap B;
    B.SetSize(16, 16);
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->FillRect(Rect(0, 0, 16, 16));
    List.AddMasked(&B, clFuchsia);
  }
  Icon.SetIconIndex(2);
  // Without an icon list, setting index 2 leaves the index at 0.
  EXPECT_EQ(Icon.IconIndex(), 0) << "no list: index 0";
  Icon.SetIconList(&List);
  Icon.SetIconIndex(10);
  // With three images, index 10 comes down to 2, the last one.
  EXPECT_EQ(Icon.IconIndex(), 2);
  EXPECT_EQ(Icon.Icon()->Width(), 16);

  // After the notification area is made again, a visible icon is put back and
  // a hidden one stays away.
  for (bool Visible : {true, false}) {
    Icon.SetIconVisible(Visible);
    // Tells the handler that the notification area was made again, as happens when the desktop's
    // task bar restarts.
    TTrayIconHandler::Instance()->TaskbarCreated();
    EXPECT_EQ(Icon.IconShown(), Visible);
    EXPECT_EQ(Icon.IconVisible(), Visible);
  }
}

// All icons share one TTrayIconHandler, counted by RefCount. Each message reaches only the icon
// whose id it carries, and the handler goes with the last icon.
TEST(TrayIcon, IconsShareOneHandler) {
  ASSERT_EQ(TTrayIconHandler::Instance(), nullptr);
  {
    TVxCoolTrayIcon A(nullptr), B(nullptr);
    EXPECT_EQ(TTrayIconHandler::Instance()->RefCount(), 2);
    int Clicks = 0;
    B.OnClick = [&](TObject*) { ++Clicks; };
    Send(B, {WM_LBUTTONDOWN, WM_LBUTTONUP});
    Send(A, {WM_LBUTTONDOWN, WM_LBUTTONUP});
    // Only B has an OnClick, so A's click adds nothing.
    EXPECT_EQ(Clicks, 1) << "each message reaches its own icon";
  }
  EXPECT_EQ(TTrayIconHandler::Instance(), nullptr);
}

}  // namespace
}  // namespace vx
