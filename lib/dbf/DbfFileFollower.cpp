#include "dbf/DbfFileFollower.h"

#include <chrono>

#include "dbf/ProxyStream.h"

namespace vx {

namespace {

// The system clock in nanoseconds since 1970, as change times are kept.
int64_t ClockNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void TDbfFileFollower::Reset() {
  FSpan = false;
  FNameChecked = false;
  FLocal = false;
  FFine = false;
  FStamp = {};
  FCopyAt = 0;
  FCopyLooked = false;
}

void TDbfFileFollower::BeforeWrite(const char* Who) {
  if (FNameChecked && FCheckedWaits == DbfLockWaits()) return;
  FStream.CheckFileOnDisk(Who);
}

void TDbfFileFollower::FollowCopy(bool Local, bool Fine) {
  FLocal = Local;
  FFine = Local && Fine;
  Written(false);
}

bool TDbfFileFollower::LookAtCopy(bool ForChange, const char* Who) {
  if (FCopyLooked) {
    // Nobody who follows the protocol has written the file since it was
    // looked at under this lock; the name is checked for each change.
    if (ForChange) FStream.CheckFileOnDisk(Who);
    return true;
  }
  // The clock before the stamp: a write after this reading gets a later
  // change time than a settled stamp (FileStampIsSettled).
  FLookedAt = ClockNow();
  FLooked = ForChange ? FStream.CheckedStamp(Who) : FStream.Stamp();
  if (FLocal && FLooked == FStamp && FCopyAt != 0 && (FFine || FileStampIsSettled(FStamp, FCopyAt))) {
    FCopyLooked = FSpan;
    return true;
  }
  return false;
}

void TDbfFileFollower::CopyRead() {
  FStamp = FLooked;
  FCopyAt = FLookedAt;
  FCopyLooked = FSpan;
}

void TDbfFileFollower::Written(bool Whole) {
  // The clock before the stamp, as for a look.
  const int64_t Now = ClockNow();
  FStamp = FStream.Stamp();
  FCopyAt = Whole ? Now : 0;
}

}  // namespace vx
