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
// Another program is putting a set of files with the same names in place
// (DiskFileSets.h) and holds them longer than a save waits: the save is not
// made, and the earlier files stand as they were.
constexpr int ERROR_FILES_BEING_SAVED = 0x10002;
// Another program keeps changing a file that a save is to replace: the save
// is not made, and the earlier files stand as they were.
constexpr int ERROR_FILE_KEEPS_CHANGING = 0x10003;

// The error number of the last failed system call of this thread (errno).
int GetLastOSError();

// The system's text for an error number, in code page 1250.
std::string SysErrorMessage(int ErrorCode);

// Raises EOSError with the text of the last error ("System Error.  Code: N.\n<text>").
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int ErrorCode);

}  // namespace vx
