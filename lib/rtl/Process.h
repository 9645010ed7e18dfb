// Starting programs without a shell: the place of COMSPEC /c and
// CreateProcess.
//
// A command line is split into the program and its tail. The program is
// looked for before anything starts (TCreateProcessError when it cannot be
// found):
// - a Linux program, given as a path or found on PATH, gets the tail split
//   into words by the Microsoft C run-time's rules (SplitArguments);
// - a DOS program (a name ending in .EXE, .COM or .BAT that is not a Linux
//   executable, found as a path, in the working folder or on PATH) is started
//   as the words of the environment variable VX_DOS_RUNNER, then the program
//   as the command line names it, then the tail as one argument, byte for
//   byte (blanks included). The runner script starts the emulator.
// No text of the command line is ever read by a shell, so no value can add a
// command or a redirection.
//
// The child gets an explicit environment (never a change of our own), a
// working folder, /dev/null as input, and standard output and standard error
// on one pipe that the caller reads without blocking.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Environment.h"
#include "rtl/Exceptions.h"

namespace vx {

// A program that cannot be found or started.
VX_DECLARE_EXCEPTION(TCreateProcessError, Exception);

// Splits a command line into the program (a leading double-quoted part, or
// everything up to the first blank) and the tail (what follows the blanks after
// the program, unchanged).
void SplitCommandLine(std::string_view CommandLine, std::string& Program, std::string& Tail);

// Splits a tail into words as the Microsoft C run-time does: blanks and tabs
// separate; double quotes group (and are dropped); backslashes are literal
// except before a double quote, where 2n backslashes give n and the quote
// groups, and 2n+1 give n and a literal quote; a doubled quote inside quotes
// is a literal quote.
std::vector<std::string> SplitArguments(std::string_view Tail);
// The same, where the bytes whose Plain flag is set are ordinary characters
// of a word whatever they are (a blank, a quote or a backslash among them
// neither separates, groups nor escapes): the places where values were put
// into a command line. Plain may be shorter than Tail (the rest is syntax).
std::vector<std::string> SplitArguments(std::string_view Tail, const std::vector<bool>& Plain);
// A word written so that SplitArguments reads it back unchanged: as it is when
// it is not empty and holds no blank, tab or double quote; otherwise in double
// quotes, with the backslashes before a quote (and before the closing quote)
// doubled and each quote escaped.
std::string QuoteArgument(std::string_view Word);

enum class TProgramKind { pkLinux, pkDos };

// The program of a command line as TProcess::Start finds it (in the working
// folder Directory): its name as the line gives it (an unquoted path with
// blanks as far as it names a program), the tail after it, its file on disk
// (UTF-8) and its kind. So a caller can write the tail for that kind, or start
// the program another way. Raises TCreateProcessError when it cannot be found.
struct TCommandProgram {
  std::string Program, Tail, Disk;
  TProgramKind Kind = TProgramKind::pkLinux;
};
TCommandProgram FindCommandProgram(std::string_view CommandLine, std::string_view Directory = {});

// One child process with its output pipe. The owner sets the command line,
// the working folder and the environment, then calls Start.
// ReadOutput and WaitForOutput belong to one reading thread; Running, WaitFor,
// ExitCode and Terminate may be called from any thread.
class TProcess {
 public:
  TProcess();
  // A child that still runs is left running: its output is read and thrown
  // away in the background until it ends (so that it never meets a broken
  // pipe), and it is then reaped.
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  void SetCommandLine(std::string_view CommandLine);
  const std::string& CommandLine() const;
  // The child's working folder (a program path); empty: ours.
  void SetDirectory(std::string_view Directory);
  // Whether the command line's tail is program text (code page 1250) that a
  // DOS program gets converted to its code page 852 (CharToOem). Off: the
  // tail goes to a DOS program byte for byte. A Linux program gets its words
  // in UTF-8 either way.
  void SetAnsiTail(bool Value);
  // The child's environment: a copy of ours until the owner changes it.
  TEnvironment& Environment();

  // Starts the command. Raises TCreateProcessError when the program cannot be
  // found or started (or VX_DOS_RUNNER is missing for a DOS program), and
  // EInvalidOperation when this object has already started one.
  void Start();
  TProgramKind Kind() const;
  int ProcessID() const;

  // Appends the output waiting in the pipe to Output without waiting; the
  // number of bytes appended (0 when none waits or the pipe has ended).
  int ReadOutput(std::string& Output);
  // Waits up to TimeoutMs (-1: without limit) for output or the pipe's end;
  // true when there is something to read or the pipe has ended.
  bool WaitForOutput(int TimeoutMs);
  // Whether every writer has closed the pipe and all output has been read.
  bool OutputEnded() const;

  // Whether the child still runs (it is reaped once it has ended).
  bool Running();
  // Waits up to TimeoutMs (-1: without limit) for the child's end; true when it
  // has ended.
  bool WaitFor(int TimeoutMs);
  // The exit code once the child has ended: its status, or 128 plus the signal
  // that ended it; -1 while it runs or before Start.
  int ExitCode();
  // Ends the child and its process group at once (as TerminateProcess does).
  void Terminate();

 private:
  struct TState;
  std::shared_ptr<TState> FState;
};

// Starts a command that goes its own way (a new session, no pipe, output to
// ours): ABEV, a document viewer. Raises as TProcess::Start does; gives the
// process id.
int StartDetached(std::string_view CommandLine, std::string_view Directory = {}, const TEnvironment* Environment = nullptr);

}  // namespace vx
