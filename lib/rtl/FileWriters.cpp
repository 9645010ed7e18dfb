#include "rtl/FileWriters.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "rtl/PathMapper.h"

namespace vx {

namespace {

bool IsNumber(const char* Name) {
  if (!*Name) return false;
  for (const char* p = Name; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// An open descriptor as the kernel lists it in /proc/<pid>/fdinfo/<fd>:
// read from the kernel's own record of it, never from the file system
// that holds its file.
struct TDescriptor {
  bool Writes = false;    // its access mode is other than read-only
  long Mount = -1;        // the id of the mount its file was opened through
  bool HasInode = false;  // the kernel lists the inode number (Linux 5.14 on)
  unsigned long long Inode = 0;
};

bool ReadDescriptor(const std::string& Info, TDescriptor& D) {
  FILE* F = std::fopen(Info.c_str(), "re");
  if (!F) return false;
  bool Flags = false;
  char Line[256];
  while (std::fgets(Line, sizeof Line, F)) {
    if (std::strncmp(Line, "flags:", 6) == 0) {
      D.Writes = (std::strtoul(Line + 6, nullptr, 8) & O_ACCMODE) != O_RDONLY;
      Flags = true;
    } else if (std::strncmp(Line, "mnt_id:", 7) == 0) {
      D.Mount = std::strtol(Line + 7, nullptr, 10);
    } else if (std::strncmp(Line, "ino:", 4) == 0) {
      D.Inode = std::strtoull(Line + 4, nullptr, 10);
      D.HasInode = true;
      // The kernel lists these four first; what follows is the descriptor
      // kind's own (a line for each watch of an inotify descriptor).
      break;
    }
  }
  std::fclose(F);
  return Flags && D.Mount >= 0;
}

// The device of each mount by its id, as /proc/<Pid>/mountinfo lists the
// mounts of that process's view (the mount table: no file system is asked).
std::map<long, dev_t> MountDevices(const std::string& Pid) {
  std::map<long, dev_t> Devices;
  FILE* F = std::fopen(("/proc/" + Pid + "/mountinfo").c_str(), "re");
  if (!F) return Devices;
  char Line[4096];
  while (std::fgets(Line, sizeof Line, F)) {
    long Id = 0, Parent = 0;
    unsigned Major = 0, Minor = 0;
    if (std::sscanf(Line, "%ld %ld %u:%u", &Id, &Parent, &Major, &Minor) == 4) Devices[Id] = makedev(Major, Minor);
    // A line longer than the buffer goes on in the next read: its rest is no line of its own.
    while (!std::strchr(Line, '\n') && std::fgets(Line, sizeof Line, F)) {
    }
  }
  std::fclose(F);
  return Devices;
}

// The link text of a descriptor: the path the kernel keeps for its file,
// read without following it.
std::string LinkText(const std::string& Link) {
  char Text[4096];
  const ssize_t Size = ::readlink(Link.c_str(), Text, sizeof Text);
  return Size > 0 ? std::string(Text, static_cast<std::size_t>(Size)) : std::string();
}

// The file asked about, told by what the kernel lists for a descriptor of
// it: the device of its mount and its inode number (or, where the kernel
// lists no inode numbers, the path it keeps for it). A descriptor of the
// file opened through another mount of the same file system is the same
// file; the device is looked up only then.
class TFileOfDescriptor {
 public:
  explicit TFileOfDescriptor(int Fd) : FFd(std::to_string(Fd)) {
    FKnown = ReadDescriptor("/proc/self/fdinfo/" + FFd, FOwn);
    if (FKnown && !FOwn.HasInode) FLink = LinkText("/proc/self/fd/" + FFd);
  }
  bool Known() const { return FKnown && (FOwn.HasInode || !FLink.empty()); }

  // Whether descriptor Fd of process Pid, listed as D, is of this file.
  bool Holds(const std::string& Pid, const char* Fd, const TDescriptor& D) {
    if (FOwn.HasInode ? !D.HasInode || D.Inode != FOwn.Inode : LinkText("/proc/" + Pid + "/fd/" + Fd) != FLink)
      return false;
    if (D.Mount == FOwn.Mount) return true;
    if (!FOwnDevices) FOwnDevices = MountDevices("self");
    const auto Own = FOwnDevices->find(FOwn.Mount);
    if (Own == FOwnDevices->end()) return false;
    // A process of another mount namespace lists mounts of its own.
    auto Theirs = FOwnDevices->find(D.Mount);
    std::map<long, dev_t> Others;
    if (Theirs == FOwnDevices->end()) {
      Others = MountDevices(Pid);
      Theirs = Others.find(D.Mount);
      if (Theirs == Others.end()) return false;
    }
    return Theirs->second == Own->second;
  }

 private:
  std::string FFd;
  bool FKnown = false;
  TDescriptor FOwn;
  std::string FLink;
  std::optional<std::map<long, dev_t>> FOwnDevices;
};

// Whether a process holds the file of Fd open for writing: every
// descriptor of every process that /proc shows is looked at as the kernel
// lists it, never followed to its file, so that a file that another
// process holds on a file system that hangs (a FUSE driver, a share that
// went away) never holds the answer up.
bool ProcessesWrite(int Fd) {
  TFileOfDescriptor File(Fd);
  if (!File.Known()) return false;
  DIR* Proc = opendir("/proc");
  if (!Proc) return false;
  bool Found = false;
  while (!Found) {
    const dirent* P = readdir(Proc);
    if (!P) break;
    if (!IsNumber(P->d_name)) continue;
    const std::string Pid = P->d_name;
    const std::string InfoFolder = "/proc/" + Pid + "/fdinfo";
    DIR* Infos = opendir(InfoFolder.c_str());
    if (!Infos) continue;  // another user's process, or one that has ended
    while (const dirent* D = readdir(Infos)) {
      if (!IsNumber(D->d_name)) continue;
      TDescriptor Descriptor;
      if (!ReadDescriptor(InfoFolder + "/" + D->d_name, Descriptor) || !Descriptor.Writes) continue;
      if (File.Holds(Pid, D->d_name, Descriptor)) {
        Found = true;
        break;
      }
    }
    closedir(Infos);
  }
  closedir(Proc);
  return Found;
}

int OpenToLook(const std::string& DiskPath) {
  return open(DiskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// A look that runs on a thread of its own (FileOpenForWritingWithin).
struct TLook {
  std::mutex Lock;
  std::condition_variable Ended;
  bool Done = false;
  bool Writing = false;
};

std::mutex GLooksLock;
// By disk path: the looks that outlasted their caller's bound and may
// still run.
std::map<std::string, std::shared_ptr<TLook>> GLooksOverdue;

}  // namespace

bool FileOpenForWritingByProcesses(const std::string& FileName) {
  const int Fd = OpenToLook(MapPath(FileName));
  if (Fd < 0) return false;
  const bool Writing = ProcessesWrite(Fd);
  close(Fd);
  return Writing;
}

bool FileOpenForWriting(const std::string& FileName) { return FileOpenForWritingOnDisk(MapPath(FileName)); }

bool FileOpenForWritingOnDisk(const std::string& DiskPath) {
  const int Fd = OpenToLook(DiskPath);
  if (Fd < 0) return false;
  bool Writing;
  if (fcntl(Fd, F_SETLEASE, F_RDLCK) == 0) {
    fcntl(Fd, F_SETLEASE, F_UNLCK);
    Writing = false;
  } else if (errno == EAGAIN) {
    Writing = true;
  } else {
    Writing = ProcessesWrite(Fd);
  }
  close(Fd);
  return Writing;
}

std::optional<bool> FileOpenForWritingWithin(const std::string& DiskPath, std::chrono::milliseconds Bound) {
  {
    std::lock_guard Guard(GLooksLock);
    if (const auto Overdue = GLooksOverdue.find(DiskPath); Overdue != GLooksOverdue.end()) {
      std::lock_guard Look(Overdue->second->Lock);
      if (!Overdue->second->Done) return std::nullopt;
      GLooksOverdue.erase(Overdue);
    }
  }
  auto Look = std::make_shared<TLook>();
  // Detached: a look that hangs holds no one up, the program's end neither.
  std::thread([Look, DiskPath] {
    const bool Writing = FileOpenForWritingOnDisk(DiskPath);
    std::lock_guard Guard(Look->Lock);
    Look->Writing = Writing;
    Look->Done = true;
    Look->Ended.notify_all();
  }).detach();
  std::unique_lock Wait(Look->Lock);
  if (Look->Ended.wait_for(Wait, Bound, [&] { return Look->Done; })) return Look->Writing;
  Wait.unlock();
  std::lock_guard Guard(GLooksLock);
  GLooksOverdue[DiskPath] = Look;
  return std::nullopt;
}

}  // namespace vx
