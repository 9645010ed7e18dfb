// TPrintFilePoller: how Pagell finds the print files that DOS programs write.
// The main form's timer calls Tick at every interval; a tick visits the
// printer slots in order and hands at most one print file to OnPrint, which
// renders it with the slot's settings to its printer or to the preview.
//
// A slot's print files are the entries that match its input pattern
// (PagellSettings.h), in the string list's name order; folders and names
// ending in ".failed" are passed over. A file is taken only when it is
// complete: its size and time are the same as at the previous tick and no
// process holds it open for writing. A file still being written is waited
// for while the ready files of its slot and of the slots behind go on. So a
// new file is printed at the earliest on the second tick that sees it.
//
// Only a printed job deletes its file. A job that fails (OnPrint raises)
// keeps its file: renamed with a ".failed" suffix beside it, or, where that
// cannot be done, left in place and passed over until it changes. Every error
// (a failed job, a printed file that cannot be deleted, the settings) is
// logged (OnLog) and shown (OnError); while OnError is assigned, polling then
// pauses until the error box is closed (ErrorClosed), so a lasting error
// shows one box at a time, not one per tick.
//
// Main thread only; Tick does not re-enter (OnPrint runs inside it).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "rtl/Event.h"
#include "rtl/Types.h"

namespace vx {

// What a tick did.
enum TPollOutcome {
  poPaused,   // an error box is shown: nothing was looked at
  poNothing,  // no print file anywhere
  poWaiting,  // print files that are not complete yet
  poPrinted,  // a job printed and its file was deleted
  poFailed,   // an error: a job failed, or the settings could not be read
};

class TPrintFilePoller {
 public:
  // Renders FileName with slot SlotIndex's settings (0-based); raises when the
  // job fails.
  Event<void(int SlotIndex, const std::string& FileName)> OnPrint;
  // Shows an error to the user; it must not wait for the box to close.
  Event<void(const std::string& Message)> OnError;
  // A line for the program's log: jobs printed and failed, and why.
  Event<void(const std::string& Line)> OnLog;

  // One round of polling. Errors never leave it: they are logged and shown.
  TPollOutcome Tick();

  // The timer's interval in milliseconds: "Refresh" as the last tick read it
  // (3000 until a tick has read one).
  int Interval() const { return FInterval; }
  // Whether polling waits for an error box to close.
  bool Paused() const { return FPaused; }
  // The error box was closed: polling goes on at the next tick.
  void ErrorClosed() { FPaused = false; }

 private:
  // What identifies one state of a file between ticks.
  struct TStamp {
    int64_t Size = -1;
    TDateTime Time = 0;
    bool operator==(const TStamp&) const = default;
  };
  static bool TakeStamp(const std::string& FileName, TStamp& Stamp);

  // The print files a slot offers now, in order.
  std::vector<std::string> SlotFiles(int SlotIndex);
  TPollOutcome RunJob(int SlotIndex, const std::string& FileName, const TStamp& Stamp);
  TPollOutcome JobFailed(const std::string& FileName, const TStamp& Stamp, const std::string& Why);
  void Log(const std::string& Line);
  void ShowError(const std::string& Message);

  int FInterval = 3000;
  bool FPaused = false;
  std::map<std::string, TStamp> FSeen;      // each file as the previous ticks saw it
  std::map<std::string, TStamp> FPassOver;  // files kept in place after an error, as they were then
  std::map<std::string, std::string> FBadPatterns;  // patterns already reported, by slot key
};

}  // namespace vx
