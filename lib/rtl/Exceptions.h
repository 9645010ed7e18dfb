// The exception classes of the class library's run-time that the system
// raises and catches. Each carries its message text (code page 1250); what()
// gives the same bytes. Derive new error classes from the nearest of these.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace vx {

class Exception : public std::exception {
 public:
  Exception() = default;
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}

  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Message) { FMessage = std::move(Message); }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

#define VX_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  }

// The silent exception: aborts an operation without a message to the user.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};

// Input/output error of the run-time's file routines; ErrorCode is the
// system's error number (errno) or the run-time's own code.
class EInOutError : public Exception {
 public:
  EInOutError(std::string Message, int ErrorCode = 0) : Exception(std::move(Message)), FErrorCode(ErrorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

 private:
  int FErrorCode;
};

// An operating-system call failed; ErrorCode is the system's error number.
class EOSError : public Exception {
 public:
  EOSError(std::string Message, int ErrorCode = 0) : Exception(std::move(Message)), FErrorCode(ErrorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

 private:
  int FErrorCode;
};

VX_DECLARE_EXCEPTION(EConvertError, Exception);
VX_DECLARE_EXCEPTION(EInvalidCast, Exception);
VX_DECLARE_EXCEPTION(EInvalidOperation, Exception);
VX_DECLARE_EXCEPTION(EInvalidPointer, Exception);
VX_DECLARE_EXCEPTION(EOutOfMemory, Exception);
VX_DECLARE_EXCEPTION(ENotSupportedException, Exception);

// Arithmetic errors.
VX_DECLARE_EXCEPTION(EIntError, Exception);
VX_DECLARE_EXCEPTION(EDivByZero, EIntError);
VX_DECLARE_EXCEPTION(ERangeError, EIntError);
VX_DECLARE_EXCEPTION(EIntOverflow, EIntError);
VX_DECLARE_EXCEPTION(EMathError, Exception);
VX_DECLARE_EXCEPTION(EInvalidOp, EMathError);
VX_DECLARE_EXCEPTION(EZeroDivide, EMathError);
VX_DECLARE_EXCEPTION(EOverflow, EMathError);
VX_DECLARE_EXCEPTION(EUnderflow, EMathError);

// Variants.
VX_DECLARE_EXCEPTION(EVariantError, Exception);
VX_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
VX_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
VX_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError);
VX_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
VX_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError);
VX_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError);
VX_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);
VX_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError);

// Lists, components, streams and component streaming.
VX_DECLARE_EXCEPTION(EListError, Exception);
VX_DECLARE_EXCEPTION(EStringListError, Exception);
VX_DECLARE_EXCEPTION(EComponentError, Exception);
// A file that cannot be opened or read: ErrorCode is the system's error
// number, so that a program can tell the reason in its own words (0 where no
// system call failed, as for a component stream's bad format).
#define VX_DECLARE_SYSTEM_EXCEPTION(Name, Base)                           \
  class Name : public Base {                                             \
   public:                                                               \
    Name(std::string Message, int ErrorCode = 0)                         \
        : Base(std::move(Message)), FErrorCode(ErrorCode) {}             \
    int ErrorCode() const noexcept { return FErrorCode; }                \
                                                                         \
   private:                                                              \
    int FErrorCode;                                                      \
  }
VX_DECLARE_EXCEPTION(EStreamError, Exception);
VX_DECLARE_EXCEPTION(EFCreateError, EStreamError);
VX_DECLARE_SYSTEM_EXCEPTION(EFOpenError, EStreamError);
VX_DECLARE_EXCEPTION(EFilerError, EStreamError);
VX_DECLARE_SYSTEM_EXCEPTION(EReadError, EFilerError);
VX_DECLARE_EXCEPTION(EWriteError, EFilerError);
VX_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
VX_DECLARE_EXCEPTION(EMethodNotFound, EFilerError);
VX_DECLARE_EXCEPTION(EInvalidImage, EFilerError);
// Published properties read or written by name; the text form parser.
VX_DECLARE_EXCEPTION(EPropertyError, Exception);
VX_DECLARE_EXCEPTION(EParserError, Exception);

// Threads, settings store, processes.
VX_DECLARE_EXCEPTION(EThread, Exception);
VX_DECLARE_EXCEPTION(ERegistryException, Exception);

// Datasets.
VX_DECLARE_EXCEPTION(EDatabaseError, Exception);

}  // namespace vx
