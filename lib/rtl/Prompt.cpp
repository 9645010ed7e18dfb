/*
 * Sends each prompt to a handler kept in an atomic pointer, or to a function-local TStdErrPrompt
 * when none is installed. DefaultAnswer chooses the answer when nobody is asked; TStdErrPrompt
 * prints a one-line summary of the box and returns that answer. TPromptRecorder installs itself
 * for its lifetime, records every request, and returns queued answers before falling back to
 * DefaultAnswer.
 */
#include "rtl/Prompt.h"

#include <atomic>
#include <cstdio>

#include "rtl/TextConv.h"

namespace vx {

namespace {

std::atomic<IPromptHandler*> InstalledHandler{nullptr};

// Both tables are indexed by the enum values, so their order must follow TMsgDlgBtn and
// TMsgDlgType; mtCustom maps to the empty name.
const char* const ButtonNames[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to All", "Yes to All", "Help"};
const char* const TypeNames[] = {"Warning", "Error", "Information", "Confirmation", ""};

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    default: return mrNone;
  }
}

TModalResult DefaultAnswer(const TPromptRequest& Request) {
  if (Request.HasDefault && Request.Buttons.Contains(Request.DefaultButton)) return ModalResultOf(Request.DefaultButton);
  // For example, {Yes, No, Cancel} gives mrNo, and {Yes, Cancel} finds none of these, so the next
  // loop gives mrYes.
  for (TMsgDlgBtn b : {mbOK, mbIgnore, mbNo}) {
    if (Request.Buttons.Contains(b)) return ModalResultOf(b);
  }
  // The loop stops before mbHelp, so a box with only Help, or with no buttons, falls through to
  // mrOk.
  for (int b = mbYes; b <= mbYesToAll; ++b) {
    if (Request.Buttons.Contains(static_cast<TMsgDlgBtn>(b))) return ModalResultOf(static_cast<TMsgDlgBtn>(b));
  }
  return mrOk;
}

TModalResult TStdErrPrompt::Ask(const TPromptRequest& Request) {
  std::string line = TypeNames[Request.DlgType];
  // With mtCustom and no caption the line has no prefix and starts with the text itself.
  if (!Request.Caption.empty()) line += (line.empty() ? "" : " - ") + AnsiToUtf8(Request.Caption);
  if (!line.empty()) line += ": ";
  line += AnsiToUtf8(Request.Text) + " [";
  bool first = true;
  for (int b = mbYes; b <= mbHelp; ++b) {
    if (!Request.Buttons.Contains(static_cast<TMsgDlgBtn>(b))) continue;
    line += (first ? "" : ", ");
    line += ButtonNames[b];
    first = false;
  }
  TModalResult answer = DefaultAnswer(Request);
  line += "] -> ";
  // Names the button whose result equals the answer, so mrOk from a box without buttons still
  // prints "OK", e.g. "Confirmation: Save? [Yes, No] -> No".
  for (int b = mbYes; b <= mbYesToAll; ++b) {
    if (ModalResultOf(static_cast<TMsgDlgBtn>(b)) == answer) line += ButtonNames[b];
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  return answer;
}

TModalResult PromptUser(const TPromptRequest& Request) {
  if (IPromptHandler* handler = InstalledHandler.load()) return handler->Ask(Request);
  static TStdErrPrompt fallback;
  return fallback.Ask(Request);
}

TModalResult PromptUser(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  TPromptRequest request;
  request.Text = Text;
  request.DlgType = DlgType;
  request.Buttons = Buttons;
  return PromptUser(request);
}

IPromptHandler* SetPromptHandler(IPromptHandler* Handler) { return InstalledHandler.exchange(Handler); }

// The replaced handler is kept so the destructor restores it; nested recorders must therefore end
// in reverse order of creation.
TPromptRecorder::TPromptRecorder() : FPrevious(SetPromptHandler(this)) {}

TPromptRecorder::~TPromptRecorder() { SetPromptHandler(FPrevious); }

void TPromptRecorder::QueueAnswer(TModalResult Answer) {
  std::lock_guard<std::mutex> guard(FMutex);
  FAnswers.push_back(Answer);
}

std::vector<TPromptRequest> TPromptRecorder::Requests() const {
  std::lock_guard<std::mutex> guard(FMutex);
  return FRequests;
}

TModalResult TPromptRecorder::Ask(const TPromptRequest& Request) {
  std::lock_guard<std::mutex> guard(FMutex);
  FRequests.push_back(Request);
  // The request is recorded even when no answer is queued.
  if (FAnswers.empty()) return DefaultAnswer(Request);
  TModalResult answer = FAnswers.front();
  FAnswers.pop_front();
  return answer;
}

}  // namespace vx
