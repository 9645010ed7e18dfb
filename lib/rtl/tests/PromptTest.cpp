/*
 * Tests PromptUser and its handlers. It checks the answer chosen for each button set when nobody
 * is asked, and the default handler, which prints the question to standard error. It also checks
 * TPromptRecorder, which takes over while it lives, records each request and answers from a queue.
 */
#include <gtest/gtest.h>

#include "rtl/Prompt.h"

namespace vx {
namespace {

TEST(Prompt, DefaultAnswerOfEachButtonSet) {
  struct Case {
    TMsgDlgButtons Buttons;
    bool HasDefault;
    TMsgDlgBtn Default;
    TModalResult Expected;
  } cases[] = {
      {{mbOK}, false, mbOK, mrOk},
      {{mbCancel, mbIgnore}, false, mbOK, mrIgnore},
      {{mbYes, mbNo}, false, mbOK, mrNo},
      {{mbYes, mbNo}, true, mbYes, mrYes},
      {{mbOK, mbCancel}, true, mbCancel, mrCancel},
      {{mbAbort, mbRetry}, false, mbOK, mrAbort},
      {{}, false, mbOK, mrOk},
  };
  // When HasDefault is false, DefaultButton is ignored and the answer follows the buttons: No for
  // Yes and No, Ignore for Cancel and Ignore, Abort for Abort and Retry, and OK for an empty set.
  for (const Case& c : cases) {
    TPromptRequest r;
    r.Buttons = c.Buttons;
    r.HasDefault = c.HasDefault;
    r.DefaultButton = c.Default;
    EXPECT_EQ(DefaultAnswer(r), c.Expected);
  }
}

TEST(Prompt, DefaultHandlerWritesToTheErrorOutput) {
  ::testing::internal::CaptureStderr();
  TModalResult answer = PromptUser("A C:\\x.ini ini file nem létezik !", mtError, {mbOK});
  std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, mrOk);
  // The line holds the message type, the text in UTF-8, the buttons in brackets and the answer
  // after an arrow.
  EXPECT_EQ(text, "Error: A C:\\x.ini ini file nem l\xC3\xA9tezik ! [OK] -> OK\n");
}

TEST(Prompt, RecorderSeesRequestsAndAnswersAsScripted) {
  {
    TPromptRecorder recorder;
    recorder.QueueAnswer(mrCancel);
    EXPECT_EQ(PromptUser("first", mtError, {mbCancel, mbIgnore}), mrCancel);
    // The queue held only one answer, so the second prompt falls back to the default answer for
    // Cancel and Ignore.
    EXPECT_EQ(PromptUser("second", mtError, {mbCancel, mbIgnore}), mrIgnore);
    ASSERT_EQ(recorder.Requests().size(), 2u);
    EXPECT_EQ(recorder.Requests()[1].Text, "second");
    EXPECT_TRUE(recorder.Requests()[0].Buttons.Contains(mbIgnore));
    {
      TPromptRecorder inner;  // nests, and gives the outer one back
      PromptUser("inner", mtWarning, {mbOK});
      EXPECT_EQ(inner.Requests().size(), 1u);
    }
    PromptUser("third", mtWarning, {mbOK});
    EXPECT_EQ(recorder.Requests().size(), 3u);
  }
  // Once both recorders have ended, SetPromptHandler hands back nullptr, as no handler of theirs
  // is still in place.
  EXPECT_EQ(SetPromptHandler(nullptr), nullptr);
}

}  // namespace
}  // namespace vx
