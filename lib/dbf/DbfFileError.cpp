/*
 * Maps the system error of a failed open to a file fault; any other number reads as unreadable.
 */
#include "dbf/DbfFileError.h"

#include "rtl/OSErrors.h"

namespace vx {

TDbfFileFault DbfOpenFault(int Error) {
  switch (Error) {
    case ENOENT: return dffMissing;
    case ERROR_SHARING_VIOLATION: return dffHeld;
    default: return dffUnreadable;
  }
}

}  // namespace vx
