// Scripted dialogs for tests: while a TDialogScript lives it is the dialog
// factory (ui/Dialogs.h), so every message box, input box, file, folder and
// print dialog answers at once from a queue of prepared replies, in order,
// and is recorded (a folder dialog tells its request that it showed and
// that the folder answered was selected, as a user's dialog would). Scripts
// nest: a new one stands in for the one before it until it goes.
//
// A dialog that the script did not expect (the queue is empty, or its next
// reply is for another kind of dialog) is reported through Fail and then
// answered as a user would who closed it: the message box's DefaultAnswer,
// the other dialogs cancelled. Fail writes to the error output and keeps the
// message in Failures(); testing/DialogScript.h turns it into a failed test.
//
// Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/Dialogs.h"

namespace vx {

enum TDialogKind { dkMessageBox, dkInputBox, dkOpenDialog, dkSaveDialog, dkFolderDialog, dkPrintDialog,
                   dkPrinterSetupDialog };
// "message box", "input box" ...
const char* DialogKindName(TDialogKind Kind);

// One dialog as it was asked for.
struct TDialogRequest {
  TDialogKind Kind = dkMessageBox;
  std::string Caption;           // the title (a message box's as shown)
  std::string Text;              // message: the text; input: the prompt; file: the filter
  TPromptRequest Message;        // a message box's whole request
  std::string Value;             // input: the value offered; file and folder: the name or folder offered
  std::string InitialDir;        // file dialogs
  TPrintRequest Print;           // print dialogs: the question as asked
};

// One prepared reply.
struct TDialogReply {
  TDialogKind Kind = dkMessageBox;
  TModalResult Result = mrOk;       // a message box's button; other dialogs: mrOk confirms
  std::vector<std::string> Values;  // input: the typed text; file: the names; folder: the folder
  int FilterIndex = 0;              // file dialogs: the filter chosen (0: keep)
  std::function<void(TPrintRequest&)> Choose;  // print dialogs: the user's changes
};

class TDialogScript : public IDialogFactory {
 public:
  TDialogScript();
  ~TDialogScript() override;
  TDialogScript(const TDialogScript&) = delete;
  TDialogScript& operator=(const TDialogScript&) = delete;

  // --- Replies, taken in order ------------------------------------------------------
  TDialogScript& Reply(TDialogReply Reply);
  // The next message box: the button chosen.
  TDialogScript& Answer(TModalResult Result);
  // The next input box: confirmed with this text.
  TDialogScript& Input(const std::string& Value);
  // The next open dialog: these names chosen (in the program's form).
  TDialogScript& Open(std::vector<std::string> FileNames, int FilterIndex = 0);
  // The next save dialog: this name given.
  TDialogScript& Save(const std::string& FileName, int FilterIndex = 0);
  // The next folder chooser: this folder chosen.
  TDialogScript& Folder(const std::string& Directory);
  // The next print dialog (or printer set-up dialog): confirmed after
  // Choose (when given) changed what it offered, as the user would.
  TDialogScript& Print(std::function<void(TPrintRequest&)> Choose = nullptr);
  TDialogScript& PrinterSetup(std::function<void(TPrintRequest&)> Choose = nullptr);
  // The next dialog of this kind is cancelled.
  TDialogScript& Cancel(TDialogKind Kind);

  // --- What happened -----------------------------------------------------------------------
  const std::vector<TDialogRequest>& Requests() const { return FRequests; }
  // Replies not used yet.
  size_t Pending() const { return FReplies.size(); }
  const std::vector<std::string>& Failures() const { return FFailures; }

  // --- The factory --------------------------------------------------------------------------
  TModalResult MessageBox(const TPromptRequest& Request) override;
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  bool FileDialog(const TOpenDialog& Dialog, TStrings* Files, int& FilterIndex) override;
  bool FolderDialog(TFolderRequest& Request) override;
  bool PrintDialog(TPrintRequest& Request) override;

 protected:
  // An unexpected dialog (Message names it): the base writes it to the
  // error output and keeps it in Failures().
  virtual void Fail(const std::string& Message);

 private:
  // The reply for a dialog of this kind: false (and Fail) when the next one
  // is for another kind or there is none.
  bool Take(const TDialogRequest& Request, TDialogReply& Reply);

  std::deque<TDialogReply> FReplies;
  std::vector<TDialogRequest> FRequests;
  std::vector<std::string> FFailures;
  IDialogFactory* FPrevious;
};

}  // namespace vx
