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

// The checks of names running in this thread (TDbfNameChecks), and the
// last number given to one.
thread_local uint64_t CurrentChecks = 0;
thread_local uint64_t ChecksMade = 0;

}  // namespace

void TDbfFileFollower::Reset() {
  FSpan = false;
  FNameChecked = false;
  FLocal = false;
  FFine = false;
  FCounted = false;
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

bool TDbfFileFollower::LookAtCopy() {
  // Nobody who follows the protocol has written the file since it was
  // looked at under this lock.
  if (FCopyLooked) return true;
  // What the owner reads tells: the look is the copy's own stamp.
  if (FCounted) {
    FLooked = FStamp;
    return false;
  }
  // The clock before the stamp: a write after this reading gets a later
  // change time than a settled stamp (FileStampIsSettled).
  FLookedAt = ClockNow();
  FLooked = FStream.Stamp();
  if (FLocal && FLooked == FStamp && FCopyAt != 0 && (FFine || FileStampIsSettled(FStamp, FCopyAt))) {
    FCopyLooked = FSpan;
    return true;
  }
  return false;
}

const TFileStamp& TDbfFileFollower::StampTheLook() {
  FCounted = false;
  FLookedAt = ClockNow();
  FLooked = FStream.Stamp();
  return FLooked;
}

void TDbfFileFollower::CopyRead() {
  FStamp = FLooked;
  FCopyAt = FLookedAt;
  FCopyLooked = FSpan;
}

void TDbfFileFollower::Written(bool Whole) {
  FCounted = false;
  // The clock before the stamp, as for a look.
  const int64_t Now = ClockNow();
  FStamp = FStream.Stamp();
  FCopyAt = Whole ? Now : 0;
}

void TDbfFileFollower::WrittenCounted() { FCounted = true; }

// --- The folder and the checks of names ----------------------------------------

TDbfNameChecks::TDbfNameChecks() : FOuter(CurrentChecks) { CurrentChecks = ++ChecksMade; }

TDbfNameChecks::~TDbfNameChecks() { CurrentChecks = FOuter; }

uint64_t TDbfNameChecks::Current() { return CurrentChecks; }

void TDbfFolder::Look() const {
  const uint64_t Checks = TDbfNameChecks::Current();
  if (Checks != 0 && FLookedChecks == Checks && FLookedWaits == DbfLockWaits()) return;
  if (!FKindKnown) {
    FLocal = FFolder.StampsAreLocal();
    FFine = FLocal && FFolder.StampsAreFine();
    FKindKnown = true;
  }
  FLookedChecks = Checks;
  FLookedWaits = DbfLockWaits();
  // A network file system's client may show a folder's stamp it keeps from
  // before another machine's change: the names are looked at themselves.
  if (!FLocal) {
    FLooked = {};
    FLookedSettled = false;
    return;
  }
  // The clock before the stamp, as for a file's copy.
  const int64_t At = ClockNow();
  FLooked = FFolder.Stamp();
  FLookedSettled = FLooked.Kind == fkFolder && (FFine || FileStampIsSettled(FLooked, At));
}

bool TDbfFolder::Reaches(const std::string& Name, const TFileStamp& Opened, TFileStamp& Found) const {
  Look();
  // Found holds only settled stamps of the folder: no name in it changed
  // since Name was found reaching the file.
  if (FLookedSettled && Found == FLooked) return true;
  bool Link = false;
  if (!FFolder.StampOf(Name, &Link).SameFile(Opened)) {
    Found = {};
    return false;
  }
  // The look came before the name's: a change of the name since moves the
  // folder's stamp past the one kept.
  Found = FLookedSettled && !Link ? FLooked : TFileStamp{};
  return true;
}

}  // namespace vx
