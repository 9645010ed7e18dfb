// The prompt interface: how code without windows (the expression language,
// the INI dialect, the dictionary loader) asks the user through a message box.
//
// A request carries the text, a caption, the box's icon and buttons and the
// default button; the answer is the modal result of the button chosen. The
// user-interface layer installs a handler that shows a real dialog. Until
// then the default handler writes the box to the error output and answers
// with the box's default button, else OK, Ignore or No (whichever the box
// has, in that order), else its first button. Tests install
// TPromptRecorder to see the requests and script the answers.
// PromptUser may be called from any thread; the installed handler decides
// where the box is shown.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "rtl/Set.h"

namespace vx {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = Set<TMsgDlgBtn, 16>;

// Modal results: what a dialog answers.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// The modal result a button gives (mbHelp gives mrNone).
TModalResult ModalResultOf(TMsgDlgBtn Button);

struct TPromptRequest {
  std::string Text;     // code page 1250
  std::string Caption;  // the box's title; empty for the program's title
  TMsgDlgType DlgType = mtInformation;
  TMsgDlgButtons Buttons{mbOK};
  bool HasDefault = false;  // whether DefaultButton is the box's default
  TMsgDlgBtn DefaultButton = mbOK;
};

// What shows the boxes. Implementations must be safe to call from any thread.
class IPromptHandler {
 public:
  virtual ~IPromptHandler() = default;
  virtual TModalResult Ask(const TPromptRequest& Request) = 0;
};

// The answer a box gives when nobody can be asked: the default button, else
// OK, Ignore or No, else the first button; mrOk for a box without buttons.
TModalResult DefaultAnswer(const TPromptRequest& Request);

// Asks through the installed handler (the default one when none is installed).
TModalResult PromptUser(const TPromptRequest& Request);
TModalResult PromptUser(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

// Installs a handler (nullptr: the default one) and gives back the one it
// replaces. The caller keeps ownership and must keep it alive while installed.
IPromptHandler* SetPromptHandler(IPromptHandler* Handler);

// The default handler's behaviour: writes the caption, the text and the
// buttons to the error output (UTF-8) and gives DefaultAnswer.
class TStdErrPrompt : public IPromptHandler {
 public:
  TModalResult Ask(const TPromptRequest& Request) override;
};

// For tests: installs itself while it lives, records every request and
// answers with the queued answers in turn, then with DefaultAnswer.
class TPromptRecorder : public IPromptHandler {
 public:
  TPromptRecorder();
  ~TPromptRecorder() override;
  TPromptRecorder(const TPromptRecorder&) = delete;
  TPromptRecorder& operator=(const TPromptRecorder&) = delete;

  void QueueAnswer(TModalResult Answer);
  std::vector<TPromptRequest> Requests() const;
  TModalResult Ask(const TPromptRequest& Request) override;

 private:
  mutable std::mutex FMutex;
  std::vector<TPromptRequest> FRequests;
  std::deque<TModalResult> FAnswers;
  IPromptHandler* FPrevious;
};

}  // namespace vx
