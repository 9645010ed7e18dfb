// A writer of files stopped, in a process of its own, before a given step
// of putting a set of files in place or back (rtl/DiskFileSets.h), so that
// a test can look at it there, kill it there, and see what the next save
// or start makes of what it left. The child is told to stop, and tells that
// it stopped, through a pipe: nothing waits by the clock.
#pragma once

#include <sys/types.h>

#include <functional>

namespace vx::testing {

class TStoppedWriter {
 public:
  // Runs Work in a forked child (which sees this process's files, settings
  // and environment as they are now) that stops before its step Step
  // (from 1). Returns when the child has stopped there or has ended. With
  // MainThreadEnds, Work runs in a second thread of the child and the
  // child's main thread ends: the process then shows as a zombie while it
  // works.
  TStoppedWriter(int Step, const std::function<void()>& Work, bool MainThreadEnds = false);
  // Kills the child, if it still runs, and reaps it.
  ~TStoppedWriter();
  TStoppedWriter(const TStoppedWriter&) = delete;
  TStoppedWriter& operator=(const TStoppedWriter&) = delete;

  // Whether the child stopped at the step; false when Work ended before
  // (the child has then ended too).
  bool Stopped() const { return FStopped; }
  // Kills the stopped child (SIGKILL) and waits until it has ended. With
  // Reap false it stays unreaped (a zombie) until the object goes.
  void Kill(bool Reap = true);
  // Lets the stopped child go on, without stopping again; Join waits until
  // it has ended.
  void Go();
  void Join();

 private:
  pid_t FChild = -1;
  int FGo = -1;  // the pipe that lets the child go on
  bool FStopped = false;
};

}  // namespace vx::testing
