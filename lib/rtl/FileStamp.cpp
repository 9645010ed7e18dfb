#include "rtl/FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <utility>

namespace vx {

namespace {

TFileStamp StampOfStat(const struct stat& St) {
  TFileStamp Stamp;
  Stamp.Kind = S_ISREG(St.st_mode) ? fkFile : S_ISDIR(St.st_mode) ? fkFolder : fkSpecial;
  Stamp.Device = St.st_dev;
  Stamp.Inode = St.st_ino;
  Stamp.Size = St.st_size;
  Stamp.ChangeSeconds = St.st_ctim.tv_sec;
  Stamp.ChangeNanoseconds = St.st_ctim.tv_nsec;
  return Stamp;
}

constexpr unsigned long Ext4Magic = 0xEF53, XfsMagic = 0x58465342, BtrfsMagic = 0x9123683E, TmpfsMagic = 0x01021994;

std::atomic<bool> FineStampsUsed{true};

// Multigrain change times came with Linux 6.13, for the file systems
// FileStampsAreFine names.
bool KernelHasFineStamps() {
  static const bool Has = [] {
    struct utsname Name;
    int Major = 0, Minor = 0;
    return ::uname(&Name) == 0 && std::sscanf(Name.release, "%d.%d", &Major, &Minor) == 2 &&
           (Major > 6 || (Major == 6 && Minor >= 13));
  }();
  return Has;
}

// Whether the device's file system is mounted as ext4: ext2 and ext3 share
// its magic number, and their own drivers keep coarse change times.
bool MountedAsExt4(dev_t Device) {
  std::ifstream MountInfo("/proc/self/mountinfo");
  const std::string Wanted = std::to_string(major(Device)) + ":" + std::to_string(minor(Device));
  std::string Line;
  while (std::getline(MountInfo, Line)) {
    // "36 35 98:0 /root /mnt rw,noatime master:1 - ext4 /dev/sda1 rw": the
    // device is the third field, the type follows " - ".
    std::size_t Start = 0;
    for (int Field = 0; Field < 2 && Start != std::string::npos; ++Field) Start = Line.find(' ', Start + 1);
    if (Start == std::string::npos || Line.compare(Start + 1, Wanted.size() + 1, Wanted + " ") != 0) continue;
    const std::size_t Dash = Line.find(" - ");
    return Dash != std::string::npos && Line.compare(Dash + 3, 5, "ext4 ") == 0;
  }
  return false;
}

}  // namespace

TFileStamp FileGetStamp(int Handle) {
  struct stat St;
  return ::fstat(Handle, &St) == 0 ? StampOfStat(St) : TFileStamp{};
}

TFileStamp FileStampOnDisk(const std::string& DiskPath) {
  struct stat St;
  return ::stat(DiskPath.c_str(), &St) == 0 ? StampOfStat(St) : TFileStamp{};
}

TFileFolder::TFileFolder(std::string DiskPath) : FPath(std::move(DiskPath)) {
  // O_PATH: the folder is only named through, never read, so that a folder
  // the user may pass through but not list is kept open too.
  do FHandle = ::open(FPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); while (FHandle < 0 && errno == EINTR);
}

TFileFolder::~TFileFolder() {
  if (FHandle >= 0) ::close(FHandle);
}

TFileStamp TFileFolder::Stamp() const { return FHandle >= 0 ? FileGetStamp(FHandle) : TFileStamp{}; }

TFileStamp TFileFolder::StampOf(const std::string& Name, bool* Link) const {
  struct stat St;
  // The name itself first: what it reaches when it is no symbolic link.
  bool Linked = false;
  bool Found = FHandle >= 0 && ::fstatat(FHandle, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0;
  if (Found && S_ISLNK(St.st_mode)) {
    Linked = true;
    Found = ::fstatat(FHandle, Name.c_str(), &St, 0) == 0;
  }
  if (Link) *Link = Linked;
  return Found ? StampOfStat(St) : TFileStamp{};
}

bool TFileFolder::StampsAreLocal() const { return FHandle >= 0 && FileStampsAreLocal(FHandle); }

bool TFileFolder::StampsAreFine() const { return FHandle >= 0 && FileStampsAreFine(FHandle); }

bool FileStampsAreLocal(int Handle) {
  struct statfs Fs;
  if (::fstatfs(Handle, &Fs) != 0) return false;
  switch (static_cast<unsigned long>(Fs.f_type)) {
    case Ext4Magic:  // also ext2 and ext3
    case XfsMagic:
    case BtrfsMagic:
    case TmpfsMagic: return true;
    default: return false;
  }
}

bool FileStampsAreFine(int Handle) {
  if (!FineStampsUsed || !KernelHasFineStamps()) return false;
  struct statfs Fs;
  struct stat St;
  if (::fstatfs(Handle, &Fs) != 0 || ::fstat(Handle, &St) != 0) return false;
  switch (static_cast<unsigned long>(Fs.f_type)) {
    case Ext4Magic: return MountedAsExt4(St.st_dev);
    case XfsMagic:
    case BtrfsMagic:
    case TmpfsMagic: return true;
    default: return false;
  }
}

void SetFineFileStampsUsed(bool Used) { FineStampsUsed = Used; }

}  // namespace vx
