#include "arkiva/VxUtil.h"

#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/ProgramPath.h"

namespace vx {

namespace {

// The index of the first argument that begins with Prefix; 0 when none.
int FindArgument(const std::string& Prefix) {
  for (int i = 1; i <= ParamCount(); ++i)
    if (AnsiSameText(Copy(ParamStr(i), 1, static_cast<int>(Prefix.size())), Prefix)) return i;
  return 0;
}

}  // namespace

std::string GetCmdLineValue(const std::string& Prefix) {
  const int index = FindArgument(Prefix);
  return index ? Copy(ParamStr(index), static_cast<int>(Prefix.size()) + 1, 255) : std::string();
}

bool HasCmdLineOption(const std::string& Prefix) { return FindArgument(Prefix) != 0; }

TDateTime StrToDateFmt(const std::string& S, const std::string& Picture) {
  // A copy of the settings rather than the process-wide ones changed for the
  // call, so that another thread's conversion never sees the picture.
  TFormatSettings settings = FormatSettings();
  settings.ShortDateFormat = Picture;
  TDateTime value = 0;
  return TryStrToDateTime(S, value, settings) ? value : 0;
}

}  // namespace vx
