/*
 * Tests ApplicationHandleException. Raising runs a callable that throws and hands whatever escapes
 * to the handler with the given sender. TPromptRecorder collects the message boxes that are asked
 * for, so the default handler's output can be checked. The tests also install a custom handler and
 * then put the earlier one back.
 */
#include <gtest/gtest.h>

#include "rtl/AppException.h"
#include "rtl/Exceptions.h"
#include "rtl/Object.h"
#include "rtl/Prompt.h"

namespace vx {
namespace {

template <typename F>
void Raising(F Raise, TObject* Sender = nullptr) {
  try {
    Raise();
  } catch (...) {
    ApplicationHandleException(Sender);
  }
}

TEST(AppException, TheDefaultHandlerShowsTheMessageInAnErrorBoxAndAbortIsSilent) {
  TPromptRecorder Boxes;
  // Three throws give only two boxes: EAbort shows nothing, and a thrown int is reported as
  // "Unknown exception".
  Raising([] { throw EDatabaseError("Grouped: No Records"); });
  Raising([] { throw EAbort(); });
  Raising([] { throw 42; });
  auto Requests = Boxes.Requests();
  ASSERT_EQ(Requests.size(), 2u);
  EXPECT_EQ(Requests[0].Text, "Grouped: No Records");
  EXPECT_EQ(Requests[0].DlgType, mtError);
  EXPECT_EQ(Requests[0].Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(Requests[1].Text, "Unknown exception");
}

TEST(AppException, AnInstalledHandlerReceivesSenderAndExceptionUntilRemoved) {
  TPromptRecorder Boxes;
  TObject Sender;
  std::vector<std::string> Seen;
  // SetExceptionHandler returns the previous handler, which the line that restores it uses. EAbort
  // never reaches the installed handler, and once the default is back, "second" gives a box
  // instead.
  auto Old = SetExceptionHandler([&](TObject* S, const std::exception& E) {
    EXPECT_EQ(S, &Sender);
    Seen.push_back(E.what());
  });
  Raising([] { throw Exception("first"); }, &Sender);
  Raising([] { throw EAbort(); }, &Sender);
  SetExceptionHandler(Old);
  Raising([] { throw Exception("second"); }, &Sender);
  EXPECT_EQ(Seen, std::vector<std::string>{"first"});
  EXPECT_EQ(Boxes.Requests().size(), 1u);
}

}  // namespace
}  // namespace vx
