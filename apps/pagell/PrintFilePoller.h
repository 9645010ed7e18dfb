// TPrintFilePoller: how Pagell finds the print files that DOS programs write.
// The main form's timer calls Tick at every interval; a tick visits the
// printer slots in order and hands at most one print file to OnPrint, which
// renders it with the slot's settings to its printer or to the preview.
//
// A slot's print files are the entries that match its input pattern
// (PagellSettings.h), in the string list's name order; folders and names
// ending in ".failed" are passed over. Files are found, opened, renamed and
// deleted by the name the disk holds, whatever its bytes (a DOS program's
// code page included: PrintFile.h); that name is converted only to be
// shown. A file is taken only when it is complete: its size and time are
// the same as at the previous tick and no process holds it open for
// writing (asked on a thread of its own, never held up by another
// program's files, and waited for at most a second: a file whose answer
// does not come in time waits, FileOpenForWritingWithin). A file still
// being written is waited for while the ready files of its slot and of the
// slots behind go on. So a new file is printed at the earliest on the
// second tick that sees it.
//
// Only a finished job (printed, or shown in the preview) deletes its file,
// and only while the file is still the one that was read: the same file
// (identity), size and time as when the job took it. A file that changed
// meanwhile (a DOS program wrote its next job under the same name while the
// preview showed the last one, or added to it while it printed) stays, and
// is taken again as a new job; a file already gone counts as deleted. A job
// that fails (OnPrint raises) keeps its file: renamed with a ".failed"
// suffix beside it, or, where that cannot be done, left in place and passed
// over until it changes (a file that changed meanwhile stays as it is, a
// new job).
//
// A job that fails because the print system cannot take it (OnPrint raises
// EPrintSystemDown: no printer, the print server or the queue gone) is no
// fault of its file, which stays under its name. The slot's files wait
// behind it in their order, and the tick goes on with the slots after it;
// each tick tries the slot's first file again, and once the print system is
// back the files print in order. Such a failure is told once (logged and
// shown) while it lasts: until a job of a slot it held ends otherwise, or
// no file of the slot waits any more; a failure of another kind is told
// anew. The message names the file that prints first: the first waiting
// file in name order of the first slot it holds. While it lasts the name
// follows the files waiting (one that sorts first arrives, the first one
// goes, the slot's files all go while another slot's wait): the message is
// changed where it shows (OnErrorChanged), never told anew. When a job of a
// slot it held prints, the print system is back: every failure the slot's
// files waited through (the print server away, then no printer) is over for
// every slot it held, and OnErrorOver says so of each message that told one.
//
// Every job and every error (a failed job, a finished file that cannot be
// deleted, the settings) is logged (OnLog), each job as what it did; errors
// are also shown (OnError). No error holds up polling: the next tick goes
// on as usual. An error of the settings that lasts is logged and shown
// once, until it changes or a tick passes without it.
//
// Main thread only; Tick does not re-enter (OnPrint runs inside it).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pagell/PrintFile.h"
#include "rtl/Event.h"
#include "rtl/Exceptions.h"
#include "rtl/FileStamp.h"
#include "rtl/Types.h"

namespace vx {

// Raised by a job when the print system, not the file, failed; the message
// says what is wrong (code page 1250, Hungarian).
VX_DECLARE_EXCEPTION(EPrintSystemDown, Exception);

// What a tick did.
enum TPollOutcome {
  poNothing,  // no print file anywhere
  poWaiting,  // print files that are not complete yet
  poPrinted,  // a job finished (printed or previewed); its file was deleted unless it changed meanwhile
  poFailed,   // an error: a job failed, or the settings could not be read
  poHeld,     // the print system failed: the files wait under their names
};

// What a finished job did with its file.
enum TJobKind {
  jkPrinted,    // sent to a printer
  jkPreviewed,  // shown in the preview window
};

class TPrintFilePoller {
 public:
  // Renders File with slot SlotIndex's settings (0-based) and says what it
  // did; raises when the job fails (EPrintSystemDown when the print system
  // failed).
  Event<TJobKind(int SlotIndex, const TPrintFile& File)> OnPrint;
  // Shows an error to the user; it must not wait for the user's answer.
  Event<void(const std::string& Message)> OnError;
  // A line for the program's log: jobs printed and failed, and why.
  Event<void(const std::string& Line)> OnLog;
  // An error shown earlier (Message, as OnError or the last OnErrorChanged
  // showed it) is over; Over says so, to be shown with it.
  Event<void(const std::string& Message, const std::string& Over)> OnErrorOver;
  // An error shown earlier (Message) that still lasts now reads Now, to be
  // shown in its place.
  Event<void(const std::string& Message, const std::string& Now)> OnErrorChanged;

  // One round of polling. Errors never leave it: they are logged and shown.
  TPollOutcome Tick();

  // The timer's interval in milliseconds: "Refresh" as the last tick read it
  // (3000 until a tick has read one).
  int Interval() const { return FInterval; }

 private:
  // What identifies one state of a file between ticks: the file itself (a
  // file written anew under the same name is another one), its size and time.
  using TStamp = TFileStamp;
  // False when no file is there (gone, or a folder or device in its place).
  static bool TakeStamp(const TPrintFile& File, TStamp& Stamp);
  // Whether a file that a job took was written anew or added to since.
  static bool ChangedSince(const TPrintFile& File, const TStamp& Stamp);

  // A tick's work; raises when the settings cannot be read.
  TPollOutcome Poll();
  // The print files a slot offers now, in order.
  std::vector<TPrintFile> SlotFiles(int SlotIndex);
  // First: the slot's first file in name order that waits to print (File
  // or one before it that is not complete yet).
  TPollOutcome RunJob(int SlotIndex, const TPrintFile& File, const TStamp& Stamp, const TPrintFile& First);
  TPollOutcome JobFailed(const TPrintFile& File, const TStamp& Stamp, const std::string& Why);
  void PrintSystemDown(int SlotIndex, const TPrintFile& First, const std::string& Why);
  void PrintSystemBack(int SlotIndex);
  // The slot's files wait behind First now; nullptr: the failures hold the
  // slot no more (none of its files waits, or a job of it ended otherwise).
  void SlotWaits(int SlotIndex, const TPrintFile* First);
  void Log(const std::string& Line);
  void ShowError(const std::string& Message);

  int FInterval = 3000;
  std::string FSettingsError;  // shown at the last tick, which it ended
  // By disk path: each file as the previous ticks saw it, and the files kept
  // in place after an error, as they were then.
  std::map<std::string, TStamp> FSeen;
  std::map<std::string, TStamp> FPassOver;
  std::map<std::string, std::string> FReported;  // the problem of each slot's pattern logged last, by slot key
  // A failure of the print system: the message that tells it, and each slot
  // whose files wait for it (since a job of the slot last ended) with the
  // slot's first waiting file; the message names the first slot's.
  struct TDown {
    std::string Why, Told;
    std::map<int, TPrintFile> Waiting;
  };
  std::vector<TDown> FDown;  // in the order they were told
  // The message names the file that prints first now; a change is shown.
  void Retell(TDown& Down);
};

}  // namespace vx
