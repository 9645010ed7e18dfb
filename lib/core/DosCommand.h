// TVxDosCommand: runs a console command (typically a program of the DOS suite)
// with its standard output and error on one pipe, and reports the output line
// by line. It can wait for the command's end, end its watch after time-outs,
// and set environment variables for the command.
//
// The command runs without a shell (the run-time's TProcess): a Linux program
// gets its tail split into words, a DOS program goes through VX_DOS_RUNNER
// with its tail as one argument. Environment lines ("Set Clipper=f80") go into
// the child's own environment, never ours.
//
// Two threads of the component's own do the watching: a reader (TDosThread)
// that looks into the pipe every 100 ms, and a one-second timer
// (TProcessTimer) that counts the seconds of a run. OnNewLine and, with
// StdOutLine, OnTerminated are called on the reader thread; without
// StdOutLine, OnTerminated is handed to the main thread.
//
// Stop and the time-outs end the watch, not the command: the command keeps
// running, and its output is read and thrown away until it ends, so that it
// never meets a broken pipe.
//
// Properties are set and Execute, Stop and destruction called on the main
// thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"

namespace vx {

class TProcess;
class TStrings;
class TDosThread;
class TProcessTimer;

// The show state of the command's console window. Kept for the settings
// that name it; Linux programs started without a terminal have no window.
VX_ENUM(TVxDosWinState, DDW_Hide, DDW_Normal, DDW_Minimize, DDW_Maximize);

// One complete output line, without its line end.
using TNewLineEvent = Event<void(TObject* Sender, const std::string& NewLine)>;

class TVxDosCommand : public TComponent {
  VX_CLASS(TVxDosCommand, TComponent)

 public:
  explicit TVxDosCommand(TComponent* AOwner);
  // Stops the watch of a running command (the command goes on), then frees
  // the timer.
  ~TVxDosCommand() override;

  // --- Published properties
  // Execute returns only when the command has ended or its watch has ended.
  bool WaitingRun() const { return FWaitingRun; }
  void SetWaitingRun(bool Value) { FWaitingRun = Value; }
  const std::string& CommandLine() const { return FCommandLine; }
  void SetCommandLine(const std::string& Value) { FCommandLine = Value; }
  TVxDosWinState WindowState() const { return FWindowState; }
  void SetWindowState(TVxDosWinState Value) { FWindowState = Value; }
  // Read the output on a reader thread; without it no output is reported.
  bool StdOutLine() const { return FStdOutLine; }
  void SetStdOutLine(bool Value) { FStdOutLine = Value; }
  // Seconds after the start, and without output, after which the watch ends
  // (the counter must exceed the limit); 0 or less: no limit.
  int MaxTimeAfterBeginning() const { return FMaxTimeAfterBeginning; }
  void SetMaxTimeAfterBeginning(int Value) { FMaxTimeAfterBeginning = Value; }
  int MaxTimeAfterLastOutput() const { return FMaxTimeAfterLastOutput; }
  void SetMaxTimeAfterLastOutput(int Value) { FMaxTimeAfterLastOutput = Value; }
  // Lines "NAME=value" or "Set NAME=value", set in the command's environment
  // as DOS sets them (NAME in upper case). Assigning copies the lines.
  TStrings* Environment() const { return FEnvironment.get(); }
  void SetEnvironment(TStrings* Value);

  // Called for every complete output line; a last piece without a line feed
  // is never reported.
  TNewLineEvent OnNewLine;
  // Called when a run has ended or its watch has ended.
  TNotifyEvent OnTerminated;
  // Called instead of raising when the command cannot be started.
  TNotifyEvent OnError;

  // Starts CommandLine when it is not empty and no command runs; with
  // WaitingRun returns only when the run has finished (the calling thread
  // waits, running the calls handed to the main thread meanwhile). Raises
  // TCreateProcessError "<command line> nem létezik." when the program cannot
  // be found (or the run-time's error when it cannot be started), unless
  // OnError is assigned.
  void Execute();
  // Ends the watch of a running command; nothing when none runs. The command
  // is not ended.
  void Stop();
  // Whether a command runs and is watched.
  bool Running() const { return FRunning.load(); }
  // The command line last tried.
  const std::string& LastCommandLine() const { return FLastCommandLine; }

 private:
  friend class TDosThread;
  friend class TProcessTimer;

  // Closes the run (the command, if it still runs, is left to finish with its
  // output drained), stops the timer, clears Running and calls OnTerminated:
  // here, or handed to the main thread when FromTimer. Once per run.
  void FinishRun(bool FromTimer);
  // Whether one of the time-outs has passed.
  bool TimedOut() const;
  // The timer's tick without a reader thread: the command's end or a time-out
  // finishes the run.
  void TimerCheck();
  void ReleaseReader();

  bool FWaitingRun = false;
  std::string FCommandLine;
  TVxDosWinState FWindowState = DDW_Hide;
  bool FStdOutLine = true;
  int FMaxTimeAfterBeginning = 0;
  int FMaxTimeAfterLastOutput = 0;
  std::unique_ptr<TStrings> FEnvironment;

  std::string FLastCommandLine;
  std::unique_ptr<TDosThread> FReader;
  std::unique_ptr<TProcessTimer> FTimer;
  std::mutex FRunMutex;
  std::unique_ptr<TProcess> FProcess;  // guarded by FRunMutex; empty once a run is finished
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FFinishing{false};  // FinishRun is between taking the run and calling OnTerminated
  // Lets a call handed to the main thread see whether the component still lives.
  std::shared_ptr<TVxDosCommand*> FSelf;
};

}  // namespace vx
