// The one way the programs tell "the same file, unchanged": a stamp of the
// file that a handle holds or that a path reaches, taken with one call to
// the system, and compared whole (nothing changed) or by the file alone
// (SameFile: still the file, whatever was written to it).
//
// Safe for concurrent use.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

// What a path reaches: the kinds that the attributes do not tell apart (a
// pipe, a device or a socket is fkSpecial); fkNone when nothing is there.
enum TFileKind { fkNone, fkFile, fkFolder, fkSpecial };

// One state of one file: the file itself (its device and inode: a file
// written anew under the same name, or moved over it, is another one), its
// size and the time of its last change (the system's change time, which
// every write, truncation and removal of a name of the file moves on, and
// no program can set back). Equal stamps taken at two moments: the same
// file, nothing written in between, as finely as the file system keeps
// change times (Linux's local file systems give a write that follows a
// reading of the time a later time from 6.13 on; before, two writes
// within one clock tick may share it).
struct TFileStamp {
  TFileKind Kind = fkNone;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = -1;
  int64_t ChangeSeconds = 0;
  int64_t ChangeNanoseconds = 0;
  bool operator==(const TFileStamp&) const = default;
  // Both stamps are of one file, whatever was written to it in between.
  bool SameFile(const TFileStamp& Other) const {
    return Kind != fkNone && Device == Other.Device && Inode == Other.Inode;
  }
};

// The stamp of the open file; Kind fkNone and Size -1 on error.
TFileStamp FileGetStamp(int Handle);
// The stamp of what a path on the disk (UTF-8, not mapped) reaches,
// symbolic links followed; Kind fkNone and Size -1 when nothing is reached
// or it cannot be examined (the reason in errno).
TFileStamp FileStampOnDisk(const std::string& DiskPath);

// A folder kept open, so that the names in it are examined relative to it:
// the system then looks up one name, not every folder of a path (a stat of
// a table's name takes about two thirds of the time its full path takes).
// It stays the folder it was when opened: moved or renamed later, it is
// still the one whose names StampOf examines. Cannot be copied; the
// destructor lets the folder go.
class TFileFolder {
 public:
  // Opens the folder at DiskPath (UTF-8, not mapped; symbolic links
  // followed). IsOpen() is false when it cannot be opened (the reason in
  // errno).
  explicit TFileFolder(std::string DiskPath);
  ~TFileFolder();
  TFileFolder(const TFileFolder&) = delete;
  TFileFolder& operator=(const TFileFolder&) = delete;

  bool IsOpen() const { return FHandle >= 0; }
  // The path it was opened by.
  const std::string& Path() const { return FPath; }
  // The stamp of the folder itself (FileGetStamp of its handle): its change
  // time moves whenever a name in it is made, removed or replaced, and so
  // does its stamp (Kind fkNone when the folder is not open).
  TFileStamp Stamp() const;
  // The stamp of what Name (one element of a path, without "/") reaches
  // in the folder, symbolic links followed; as FileStampOnDisk otherwise
  // (Kind fkNone and Size -1 also when the folder is not open). Link, when
  // given, tells whether Name itself is a symbolic link: one call to the
  // system for a name that is none, two for one that is.
  TFileStamp StampOf(const std::string& Name, bool* Link = nullptr) const;
  // FileStampsAreLocal and FileStampsAreFine of the folder's own stamps
  // (false when it is not open).
  bool StampsAreLocal() const;
  bool StampsAreFine() const;

 private:
  std::string FPath;
  int FHandle = -1;
};

// Whether the open file lies on a local disk (ext2-4, XFS, Btrfs, tmpfs),
// whose change times are this machine's clock at each write. A network
// file system's client may show a stamp it keeps from before another
// machine's write.
bool FileStampsAreLocal(int Handle);
// Whether every change to the open file moves its stamp past one read
// before the change, however soon after: a local file system whose change
// times become fine-grained once they have been read (Linux 6.13 and later:
// ext4, XFS, Btrfs, tmpfs). A stamp read there is settled at once, without
// FileStampIsSettled's margin. The answer comes from the kernel's version
// and the file system's type, not from watching the file: that takes two
// changes of a file, which a program that only reads a table may not make.
// SetFineFileStampsUsed(false) makes every file answer false, so that
// tests can take the way of older systems too.
bool FileStampsAreFine(int Handle);
void SetFineFileStampsUsed(bool Used);
// How far before a reading of the clock a change time must lie for any
// later write to get a later one: the clock file systems take times from
// moves in ticks of up to 10 ms.
constexpr int64_t FileStampSettleMargin = 50'000'000;
// Whether a stamp read at ReadAt (the system clock, nanoseconds since
// 1970, taken before the stamp was read) is settled: its change time lies
// more than FileStampSettleMargin before ReadAt.
inline bool FileStampIsSettled(const TFileStamp& Stamp, int64_t ReadAt) {
  return Stamp.ChangeSeconds * 1'000'000'000 + Stamp.ChangeNanoseconds + FileStampSettleMargin < ReadAt;
}

}  // namespace vx
