// Posted messages: delivered in posting order from the message loop, taken
// off the queue by PeekMessage, dropped when their control goes; a
// window-less control paints into the DC of a WM_PAINT.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "rtl/Prompt.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/MessageQueue.h"

namespace vx {
namespace {

using namespace vx::test;

constexpr unsigned WM_PING = WM_USER + 1;
constexpr unsigned WM_PONG = WM_USER + 2;

// Records the messages of its own it receives; throws on WParam 99.
class TListener : public TCustomControl {
  VX_CLASS(TListener, TCustomControl)

 public:
  explicit TListener(TComponent* AOwner, std::vector<std::string>* ALog, std::string AName)
      : TCustomControl(AOwner), Log(ALog), Name(std::move(AName)) {}
  std::vector<std::string>* Log;
  std::string Name;

  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_PING || Message.Msg == WM_PONG) {
      if (Message.WParam == 99) throw EConvertError("Hibás üzenet");
      Log->push_back(Name + (Message.Msg == WM_PING ? " ping " : " pong ") + std::to_string(Message.WParam));
      return;
    }
    inherited::WndProc(Message);
  }
};

VX_CLASS_IMPL(TListener) {}

// Runs the loop until every message posted so far has come (a marker posted
// last arrives last).
void DeliverAll(std::vector<std::string>& Log) {
  TListener Marker(nullptr, &Log, "end");
  PostMessage(&Marker, WM_PING, -1);
  ASSERT_TRUE(WaitUntil([&] { return !Log.empty() && Log.back() == "end ping -1"; }));
  Log.pop_back();
}

TEST(MessageQueue, DeliversInPostingOrderAndPeekTakesOneOff) {
  std::vector<std::string> Log;
  TListener A(nullptr, &Log, "A"), B(nullptr, &Log, "B");
  PostMessage(&A, WM_PING, 1);
  PostMessage(&B, WM_PING, 2);
  PostMessage(&A, WM_PONG, 3);
  PostMessage(&A, WM_PING, 4);
  EXPECT_TRUE(Log.empty());  // nothing before the loop runs

  TMsg Msg;
  // Look without taking: the first of A's in the range.
  ASSERT_TRUE(PeekMessage(Msg, &A, WM_PONG, WM_PONG, false));
  EXPECT_EQ(Msg.Wnd, &A);
  EXPECT_EQ(Msg.WParam, 3);
  EXPECT_FALSE(PeekMessage(Msg, &B, WM_PONG, WM_PONG, false));
  // Take A's first ping.
  ASSERT_TRUE(PeekMessage(Msg, &A, WM_PING, WM_PING, true));
  EXPECT_EQ(Msg.WParam, 1);
  // No window filter, any number: the first waiting message, B's.
  ASSERT_TRUE(PeekMessage(Msg, nullptr, 0, 0, false));
  EXPECT_EQ(Msg.Wnd, &B);

  DeliverAll(Log);
  EXPECT_EQ(Log, (std::vector<std::string>{"B ping 2", "A pong 3", "A ping 4"}));
  EXPECT_FALSE(PeekMessage(Msg, nullptr, 0, 0, false));
}

TEST(MessageQueue, AMessageForADestroyedControlIsDropped) {
  std::vector<std::string> Log;
  TListener Stays(nullptr, &Log, "stays");
  auto Goes = std::make_unique<TListener>(nullptr, &Log, "goes");
  PostMessage(Goes.get(), WM_PING, 1);
  PostMessage(&Stays, WM_PING, 2);
  PostMessage(Goes.get(), WM_PING, 3);
  Goes.reset();
  TMsg Msg;
  ASSERT_TRUE(PeekMessage(Msg, nullptr, 0, 0, false));
  EXPECT_EQ(Msg.Wnd, &Stays);
  DeliverAll(Log);
  EXPECT_EQ(Log, std::vector<std::string>{"stays ping 2"});
}

TEST(MessageQueue, AReceiversExceptionIsShownAndTheQueueGoesOn) {
  TPromptRecorder Prompts;
  std::vector<std::string> Log;
  TListener A(nullptr, &Log, "A");
  PostMessage(&A, WM_PING, 99);
  PostMessage(&A, WM_PING, 5);
  DeliverAll(Log);
  EXPECT_EQ(Log, std::vector<std::string>{"A ping 5"});
  ASSERT_EQ(Prompts.Requests().size(), 1u);
  EXPECT_EQ(Prompts.Requests()[0].Text, "Hibás üzenet.");
}

TEST(MessageQueue, WindowlessControlPaintsIntoTheDcOfAPaintMessage) {
  TTestLabel Label(nullptr);
  Label.SetBounds(0, 0, 60, 20);
  Label.SetCaption("Név");
  Label.Font()->SetColor(clRed);
  TBitmap B;
  B.SetSize(60, 20);
  Label.Perform(WM_PAINT, reinterpret_cast<intptr_t>(B.Canvas()));
  bool Red = false;
  for (int Y = 0; Y < 20 && !Red; ++Y)
    for (int X = 0; X < 60 && !Red; ++X) Red = B.Canvas()->Pixels(X, Y) == clRed;
  EXPECT_TRUE(Red);
}

}  // namespace
}  // namespace vx
