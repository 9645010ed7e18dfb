/*
 * Answers the program's dialogs from replies queued in advance, so code that shows dialogs can run
 * without a user. Construction installs the script as the dialog factory, and destruction puts
 * back the factory it replaced. Answer, Input, Open, Save, Folder, Print, PrinterSetup and Cancel
 * queue replies, which are used strictly in order. Each dialog call records its request, then
 * takes the front reply only if its kind matches. An empty queue or a kind mismatch is printed to
 * stderr and kept as a failure; the message box then returns DefaultAnswer, and the other dialogs
 * return false.
 */
#include "ui/DialogScript.h"

#include <cstdio>

#include "rtl/TextConv.h"
#include "ui/Consts.h"

namespace vx {

const char* DialogKindName(TDialogKind Kind) {
  switch (Kind) {
    case dkMessageBox: return "message box";
    case dkInputBox: return "input box";
    case dkOpenDialog: return "open dialog";
    case dkSaveDialog: return "save dialog";
    case dkFolderDialog: return "folder dialog";
    case dkPrintDialog: return "print dialog";
    case dkPrinterSetupDialog: return "printer set-up dialog";
  }
  // Reached only for a value outside the kinds listed above.
  return "dialog";
}

// Because each script restores the factory it saw at construction, nested scripts restore the
// outer one correctly only when destroyed in reverse order.
TDialogScript::TDialogScript() : FPrevious(SetDialogFactory(this)) {}

TDialogScript::~TDialogScript() { SetDialogFactory(FPrevious); }

TDialogScript& TDialogScript::Reply(TDialogReply Reply) {
  FReplies.push_back(std::move(Reply));
  return *this;
}

// The reply fields are, in order: kind, result, values, filter index and print chooser.
TDialogScript& TDialogScript::Answer(TModalResult Result) { return Reply({dkMessageBox, Result, {}, 0, {}}); }

TDialogScript& TDialogScript::Input(const std::string& Value) { return Reply({dkInputBox, mrOk, {Value}, 0, {}}); }

TDialogScript& TDialogScript::Open(std::vector<std::string> FileNames, int FilterIndex) {
  return Reply({dkOpenDialog, mrOk, std::move(FileNames), FilterIndex, {}});
}

TDialogScript& TDialogScript::Save(const std::string& FileName, int FilterIndex) {
  return Reply({dkSaveDialog, mrOk, {FileName}, FilterIndex, {}});
}

TDialogScript& TDialogScript::Folder(const std::string& Directory) {
  return Reply({dkFolderDialog, mrOk, {Directory}, 0, {}});
}

TDialogScript& TDialogScript::Print(std::function<void(TPrintRequest&)> Choose) {
  return Reply({dkPrintDialog, mrOk, {}, 0, std::move(Choose)});
}

TDialogScript& TDialogScript::PrinterSetup(std::function<void(TPrintRequest&)> Choose) {
  return Reply({dkPrinterSetupDialog, mrOk, {}, 0, std::move(Choose)});
}

// A cancel reply still names the dialog kind it answers, because Take compares kinds before it
// looks at the result.
TDialogScript& TDialogScript::Cancel(TDialogKind Kind) { return Reply({Kind, mrCancel, {}, 0, {}}); }

void TDialogScript::Fail(const std::string& Message) {
  std::fprintf(stderr, "%s\n", AnsiToUtf8(Message).c_str());
  FFailures.push_back(Message);
}

bool TDialogScript::Take(const TDialogRequest& Request, TDialogReply& Reply) {
  // The request is recorded before the checks, so dialogs that fail are listed too.
  FRequests.push_back(Request);
  std::string What = std::string("a ") + DialogKindName(Request.Kind) + " \"" + Request.Caption + "\": \"" +
                     Request.Text + "\"";
  if (FReplies.empty()) {
    Fail("Unexpected dialog: " + What);
    return false;
  }
  // Only the front reply is checked. With replies [message box, input box] queued, an input box
  // request fails and the message-box reply stays queued.
  if (FReplies.front().Kind != Request.Kind) {
    Fail(std::string("Expected a ") + DialogKindName(FReplies.front().Kind) + ", got " + What);
    return false;
  }
  Reply = std::move(FReplies.front());
  FReplies.pop_front();
  return true;
}

TModalResult TDialogScript::MessageBox(const TPromptRequest& Request) {
  TDialogRequest R;
  R.Kind = dkMessageBox;
  R.Caption = Request.Caption;
  R.Text = Request.Text;
  R.Message = Request;
  TDialogReply Reply;
  if (!Take(R, Reply)) return DefaultAnswer(Request);
  return Reply.Result;
}

bool TDialogScript::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  TDialogRequest R;
  R.Kind = dkInputBox;
  R.Caption = Caption;
  R.Text = Prompt;
  R.Value = Value;
  TDialogReply Reply;
  if (!Take(R, Reply) || Reply.Result != mrOk) return false;
  // An accepted reply with no values sets Value to an empty string.
  Value = Reply.Values.empty() ? std::string() : Reply.Values[0];
  return true;
}

bool TDialogScript::FileDialog(const TOpenDialog& Dialog, TStrings* Files, int& FilterIndex) {
  TDialogRequest R;
  R.Kind = Dialog.IsSaveDialog() ? dkSaveDialog : dkOpenDialog;
  R.Caption = Dialog.Title();
  R.Text = Dialog.Filter();
  R.Value = Dialog.FileName();
  R.InitialDir = Dialog.InitialDir();
  TDialogReply Reply;
  if (!Take(R, Reply) || Reply.Result != mrOk) return false;
  Files->Clear();
  for (const std::string& Name : Reply.Values) Files->Add(Name);
  // A filter index of 0 leaves the caller's index unchanged.
  if (Reply.FilterIndex > 0) FilterIndex = Reply.FilterIndex;
  // An OK reply with no file names still returns false.
  return Files->Count() > 0;
}

bool TDialogScript::FolderDialog(TFolderRequest& Request) {
  TDialogRequest R;
  R.Kind = dkFolderDialog;
  R.Caption = Request.Caption;
  R.Value = Request.Directory;
  // Shown runs before the reply is taken, so it runs even when the dialog fails.
  if (Request.Shown) Request.Shown();
  TDialogReply Reply;
  if (!Take(R, Reply) || Reply.Result != mrOk || Reply.Values.empty()) return false;
  Request.Directory = Reply.Values[0];
  if (Request.SelectionChanged) Request.SelectionChanged(Request.Directory);
  return true;
}

bool TDialogScript::PrintDialog(TPrintRequest& Request) {
  TDialogRequest R;
  R.Kind = Request.Setup ? dkPrinterSetupDialog : dkPrintDialog;
  R.Caption = Request.Setup ? SPrintSetupTitle : SPrintTitle;
  R.Value = Request.Settings.Printer;
  R.Print = Request;
  TDialogReply Reply;
  if (!Take(R, Reply) || Reply.Result != mrOk) return false;
  // The chooser edits the caller's request in place. Without a chooser, the request is left
  // unchanged and the dialog still reports OK.
  if (Reply.Choose) Reply.Choose(Request);
  return true;
}

}  // namespace vx
