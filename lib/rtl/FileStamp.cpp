#include "rtl/FileStamp.h"

#include <sys/stat.h>
#include <sys/vfs.h>

namespace vx {

namespace {

TFileStamp StampOf(const struct stat& St) {
  TFileStamp Stamp;
  Stamp.Kind = S_ISREG(St.st_mode) ? fkFile : S_ISDIR(St.st_mode) ? fkFolder : fkSpecial;
  Stamp.Device = St.st_dev;
  Stamp.Inode = St.st_ino;
  Stamp.Size = St.st_size;
  Stamp.ChangeSeconds = St.st_ctim.tv_sec;
  Stamp.ChangeNanoseconds = St.st_ctim.tv_nsec;
  return Stamp;
}

}  // namespace

TFileStamp FileGetStamp(int Handle) {
  struct stat St;
  return ::fstat(Handle, &St) == 0 ? StampOf(St) : TFileStamp{};
}

TFileStamp FileStampOnDisk(const std::string& DiskPath) {
  struct stat St;
  return ::stat(DiskPath.c_str(), &St) == 0 ? StampOf(St) : TFileStamp{};
}

bool FileStampsAreLocal(int Handle) {
  struct statfs Fs;
  if (::fstatfs(Handle, &Fs) != 0) return false;
  switch (static_cast<unsigned long>(Fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

}  // namespace vx
