// Helpers of the demo's tests: a demo written into a temporary folder with
// drive C and the settings mapped into it, commands run the way Tabula runs
// them, and the form files' field identifiers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Prompt.h"
#include "testing/TestSupport.h"

namespace vx::demo::testing {

// A fresh demo in a temporary folder; drive C, Tabula's folder and the
// settings point into it, and the library is started, while it lives.
class TDemoFolder {
 public:
  TDemoFolder();
  ~TDemoFolder();
  std::string Drive() const;         // the Linux folder of drive C
  std::string TabulaFolder() const;  // Drive()/TABULA
  std::string Root() const { return FDir.Path().string(); }

 private:
  vx::testing::TempDir FDir;
  std::unique_ptr<vx::testing::ScopedEnv> FDriveC, FProgramDir, FSettings;
};

struct TCommandRun {
  std::string Output;  // standard output and error, as the program wrote them
  int ExitCode = -1;
};

// Runs a command line (program text) as Tabula's command runner does: no
// shell, a DOS program through VX_DOS_RUNNER with its tail in code page 852,
// in Directory, to its end.
TCommandRun RunCommand(const std::string& CommandLine, const std::string& Directory);

// The identifiers a form file's fields and editable grid cells ask for on
// the first copy of their pages, read from the form's text notation.
std::vector<std::string> FormIdentifiers(const std::string& FormText);

}  // namespace vx::demo::testing
