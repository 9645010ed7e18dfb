// Arkiva's helpers of the library unit VxUtil: options of the program's
// command line ("/Group<name>", "/start") and a date read under a picture of
// its own. Safe for concurrent use.
#pragma once

#include <string>

#include "rtl/Types.h"

namespace vx {

// The rest of the first argument that begins with Prefix (compared without
// regard to case), at most 255 characters; empty when no argument does.
std::string GetCmdLineValue(const std::string& Prefix);
// Whether an argument begins with Prefix.
bool HasCmdLineOption(const std::string& Prefix);

// S read as a date (and an optional time) with Picture as the short date
// format, which decides the order of year, month and day; the separator is
// the format settings' date separator. 0 (no date) when S is none. The
// program's format settings are not touched.
TDateTime StrToDateFmt(const std::string& S, const std::string& Picture);

}  // namespace vx
