// The operating system's error numbers as the class library reports them:
// the last error of the calling thread, its text, and the exception that
// carries it. Our file functions leave their failure in errno, so these work
// after any of them.
#pragma once

#include <cerrno>
#include <string>

namespace vx {

// Error numbers of our own that Windows has and Linux lacks, mapped onto the
// nearest errno value so that SysErrorMessage gives a sensible text.
// An open refused by the share mode of another open of the same file.
constexpr int ERROR_SHARING_VIOLATION = EBUSY;

// Error numbers of our own that no system call gives (above every errno
// value), for failures that the caller tells the user in words of their own.
// A set of files cut short that another process is putting back, and
// holds longer than a save waits (DiskFileSets.h): the set is left as it
// stands for now, and nothing of it is lost.
constexpr int ERROR_PUT_BACK_HELD = 0x10001;

// The error number of the last failed system call of this thread (errno).
int GetLastOSError();

// The system's text for an error number, in code page 1250.
std::string SysErrorMessage(int ErrorCode);

// Raises EOSError with the text of the last error ("System Error.  Code: N.\n<text>").
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int ErrorCode);

}  // namespace vx
