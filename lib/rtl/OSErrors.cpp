/*
 * Turns an error number into the texts and exception the class library reports. The program's own
 * numbers get fixed English texts, and every other number gets the system's strerror_r text
 * converted from UTF-8. RaiseLastOSError joins the number and that text into an EOSError.
 */
#include "rtl/OSErrors.h"

#include <cstring>

#include "rtl/Exceptions.h"
#include "rtl/TextConv.h"

namespace vx {

int GetLastOSError() { return errno; }

std::string SysErrorMessage(int ErrorCode) {
  // ERROR_SHARING_VIOLATION equals EBUSY, so a plain EBUSY gets this text as well.
  if (ErrorCode == ERROR_SHARING_VIOLATION) {
    return "The process cannot access the file because it is being used by another process";
  }
  if (ErrorCode == ERROR_FILES_BEING_SAVED) return "Another program is saving the same files and has not finished";
  if (ErrorCode == ERROR_FILE_KEEPS_CHANGING) return "Another program keeps changing the file";
  char buffer[256];
  // The GNU strerror_r gives the text either in the buffer or as a static string.
  const char* text = ::strerror_r(ErrorCode, buffer, sizeof buffer);
  return Utf8ToAnsi(text);
}

void RaiseLastOSError() { RaiseLastOSError(GetLastOSError()); }

void RaiseLastOSError(int ErrorCode) {
  throw EOSError("System Error.  Code: " + std::to_string(ErrorCode) + ".\n" + SysErrorMessage(ErrorCode), ErrorCode);
}

}  // namespace vx
