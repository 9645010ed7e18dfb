#include "core/DosCommand.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <string_view>
#include <thread>

#include "rtl/ClassBuilder.h"
#include "rtl/Process.h"
#include "rtl/StringList.h"
#include "rtl/Thread.h"

namespace vx {

// The one-second timer of the runs: counts the seconds since the start and
// since the last output, and, when no reader thread watches the command
// (CountOnly off), finishes the run at the command's end or a time-out. It is
// a thread of its own, so it ticks while a waiting Execute blocks the caller.
class TProcessTimer : public TThread {
 public:
  explicit TProcessTimer(TVxDosCommand* Command) : TThread(false), FCommand(Command) {}
  ~TProcessTimer() override {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    WaitFor();
  }

  // Starts counting from zero, a tick a second from now.
  void Enable(bool CountOnly) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      RunSeconds = 0;
      QuietSeconds = 0;
      FCountOnly = CountOnly;
      FEnabled = true;
      ++FGeneration;
    }
    FWake.notify_all();
  }
  void Disable() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FEnabled = false;
    }
    FWake.notify_all();
  }

  std::atomic<int> RunSeconds{0};
  std::atomic<int> QuietSeconds{0};

 protected:
  void Execute() override {
    std::unique_lock<std::mutex> lock(FMutex);
    while (!FStop) {
      if (!FEnabled) {
        FWake.wait(lock, [&] { return FStop || FEnabled; });
        continue;
      }
      const unsigned generation = FGeneration;
      if (FWake.wait_for(lock, std::chrono::seconds(1),
                         [&] { return FStop || !FEnabled || FGeneration != generation; }))
        continue;
      ++RunSeconds;
      ++QuietSeconds;
      if (!FCountOnly) {
        lock.unlock();
        FCommand->TimerCheck();
        lock.lock();
      }
    }
  }

 private:
  TVxDosCommand* FCommand;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  bool FEnabled = false;
  bool FCountOnly = true;
  unsigned FGeneration = 0;
};

// The reader of one run: every 100 ms notes whether the command has ended,
// reads what waits in the pipe and builds the lines from it as a console
// would (CR back to the line start, BS one column back, LF ends the line).
// The round that saw the command's end reads its last output and ends the
// loop; so do Stop and the time-outs. It then finishes the run.
class TDosThread : public TThread {
 public:
  TDosThread(TVxDosCommand* Command, TProcess* Process) : TThread(false), FCommand(Command), FProcess(Process) {}
  ~TDosThread() override {
    Terminate();
    if (!Suspended()) WaitFor();
  }

 protected:
  void Execute() override {
    // The run is finished whatever happens; an exception from a handler is
    // then kept as the thread's fatal exception.
    struct Finish {
      TVxDosCommand* Command;
      ~Finish() { Command->FinishRun(false); }
    } finish{FCommand};
    std::string chunk;
    for (;;) {
      Sleep(100);
      const bool ended = !FProcess->Running();
      for (;;) {
        chunk.clear();
        if (FProcess->ReadOutput(chunk) == 0) break;
        HandleBytes(chunk);
        FCommand->FTimer->QuietSeconds = 0;
      }
      if (ended || Terminated() || FCommand->TimedOut()) break;
    }
  }

 private:
  void HandleBytes(std::string_view Bytes) {
    for (char c : Bytes) {
      switch (c) {
        case 0:
          break;
        case 8:
          if (FColumn > 0) --FColumn;
          break;
        case 13:
          FColumn = 0;
          break;
        case 10:
          ++FLineCount;
          if (FCommand->OnNewLine) FCommand->OnNewLine(FCommand, FLine);
          FLine.clear();
          FColumn = 0;
          break;
        default:
          if (FColumn < FLine.size())
            FLine[FColumn] = c;
          else
            FLine += c;
          ++FColumn;
          break;
      }
    }
  }

  TVxDosCommand* FCommand;
  TProcess* FProcess;
  std::string FLine;
  int FLineCount = 0;
  std::size_t FColumn = 0;
};

VX_CLASS_IMPL(TVxDosCommand) {
  P.Prop("WaitingRun", &TVxDosCommand::WaitingRun, &TVxDosCommand::SetWaitingRun).Default(false);
  P.Prop("CommandLine", &TVxDosCommand::CommandLine, &TVxDosCommand::SetCommandLine);
  P.Prop("OnNewLine", &TVxDosCommand::OnNewLine);
  P.Prop("OnTerminated", &TVxDosCommand::OnTerminated);
  P.Prop("OnError", &TVxDosCommand::OnError);
  P.Prop("WindowState", &TVxDosCommand::WindowState, &TVxDosCommand::SetWindowState).Default(DDW_Hide);
  P.Prop("StdOutLine", &TVxDosCommand::StdOutLine, &TVxDosCommand::SetStdOutLine).Default(true);
  P.Prop("MaxTimeAfterBeginning", &TVxDosCommand::MaxTimeAfterBeginning, &TVxDosCommand::SetMaxTimeAfterBeginning);
  P.Prop("MaxTimeAfterLastOutput", &TVxDosCommand::MaxTimeAfterLastOutput,
         &TVxDosCommand::SetMaxTimeAfterLastOutput);
  P.Prop("Environment", &TVxDosCommand::Environment, &TVxDosCommand::SetEnvironment);
}

TVxDosCommand::TVxDosCommand(TComponent* AOwner)
    : TComponent(AOwner), FEnvironment(std::make_unique<TStringList>()), FSelf(std::make_shared<TVxDosCommand*>(this)) {}

TVxDosCommand::~TVxDosCommand() {
  try {
    Stop();
    ReleaseReader();
  } catch (...) {
    // A destructor must not throw; the command goes on by itself anyway.
  }
  FTimer.reset();
  *FSelf = nullptr;
}

void TVxDosCommand::SetEnvironment(TStrings* Value) { FEnvironment->Assign(Value); }

bool TVxDosCommand::TimedOut() const {
  return (FMaxTimeAfterBeginning > 0 && FTimer->RunSeconds > FMaxTimeAfterBeginning) ||
         (FMaxTimeAfterLastOutput > 0 && FTimer->QuietSeconds > FMaxTimeAfterLastOutput);
}

void TVxDosCommand::TimerCheck() {
  bool ended;
  {
    std::lock_guard<std::mutex> lock(FRunMutex);
    if (!FProcess) return;
    ended = !FProcess->Running();
  }
  if (ended || TimedOut()) FinishRun(true);
}

void TVxDosCommand::FinishRun(bool FromTimer) {
  std::unique_ptr<TProcess> process;
  {
    std::lock_guard<std::mutex> lock(FRunMutex);
    process = std::move(FProcess);
    if (!process) return;
    FFinishing = true;
  }
  // A command that still runs is left alone; TProcess reads and drops its
  // output until it ends, so it never meets a broken pipe.
  process.reset();
  FTimer->Disable();
  FRunning = false;
  if (FromTimer) {
    TThread::Queue([self = FSelf] {
      TVxDosCommand* command = *self;
      if (command != nullptr && command->OnTerminated) command->OnTerminated(command);
    });
  } else if (OnTerminated) {
    OnTerminated(this);
  }
  FFinishing = false;
}

void TVxDosCommand::ReleaseReader() {
  if (!FReader) return;
  FReader->Terminate();
  if (FReader->ThreadID() == std::this_thread::get_id()) {
    // Called from a handler on the reader itself: it cannot wait for itself,
    // so it frees itself when its loop has ended.
    FReader->SetFreeOnTerminate(true);
    FReader.release();
    return;
  }
  FReader->WaitFor();
  FReader.reset();
}

void TVxDosCommand::Execute() {
  if (!FCommandLine.empty() && !FRunning) {
    ReleaseReader();  // the reader of the run before
    if (!FTimer) FTimer.reset(NewThread<TProcessTimer>(this));
    // The timer only counts when a reader watches the command.
    FTimer->Enable(FStdOutLine);
    auto process = std::make_unique<TProcess>();
    process->SetCommandLine(FCommandLine);
    process->SetAnsiTail(true);  // a DOS program gets its parameters in its own code page
    for (int i = 0; i < FEnvironment->Count(); ++i) process->Environment().SetLine(FEnvironment->Strings(i));
    FLastCommandLine = FCommandLine;
    try {
      process->Start();
    } catch (const TCreateProcessError& E) {
      FTimer->Disable();
      if (OnError) {
        OnError(this);
        return;
      }
      // The program itself was not found: the message names the whole line tried.
      const std::string notFound = " nem létezik.";
      std::string program, tail;
      SplitCommandLine(FCommandLine, program, tail);
      if (E.Message() == program + notFound) throw TCreateProcessError(FLastCommandLine + notFound);
      throw;
    } catch (...) {
      FTimer->Disable();
      throw;
    }
    TProcess* watched = process.get();
    {
      std::lock_guard<std::mutex> lock(FRunMutex);
      FProcess = std::move(process);
      FRunning = true;
    }
    if (FStdOutLine) FReader.reset(NewThread<TDosThread>(this, watched));
  }
  if (!FWaitingRun) return;
  const bool mainThread = IsMainThread();
  while (FRunning || FFinishing) {
    if (mainThread)
      CheckSynchronize(50);  // what the reader or the timer hands to the main thread
    else
      Sleep(50);
  }
  if (mainThread) CheckSynchronize(0);
  if (FReader && FReader->Finished() && FReader->FatalException()) {
    const std::exception_ptr error = FReader->FatalException();
    ReleaseReader();
    std::rethrow_exception(error);
  }
}

void TVxDosCommand::Stop() {
  if (!FRunning) return;
  FRunning = false;
  FTimer->Disable();
  if (FReader) {
    // The reader ends within a round and finishes the run.
    ReleaseReader();
    return;
  }
  // Without a reader nothing finishes the run: its command is let go here (it
  // goes on, its output drained) and OnTerminated does not come.
  std::unique_ptr<TProcess> process;
  {
    std::lock_guard<std::mutex> lock(FRunMutex);
    process = std::move(FProcess);
  }
}

}  // namespace vx
