#include "rtl/FileWriters.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rtl/PathMapper.h"

namespace vx {

namespace {

bool IsNumber(const char* Name) {
  if (!*Name) return false;
  for (const char* p = Name; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// Whether /proc/<Pid>/fdinfo/<Fd> gives an access mode other than read-only.
bool DescriptorWrites(const std::string& Pid, const char* Fd) {
  const std::string Info = "/proc/" + Pid + "/fdinfo/" + Fd;
  FILE* F = std::fopen(Info.c_str(), "re");
  if (!F) return false;
  bool Writes = false;
  char Line[256];
  while (std::fgets(Line, sizeof Line, F)) {
    if (std::strncmp(Line, "flags:", 6) == 0) {
      const unsigned long Flags = std::strtoul(Line + 6, nullptr, 8);
      Writes = (Flags & O_ACCMODE) != O_RDONLY;
      break;
    }
  }
  std::fclose(F);
  return Writes;
}

bool ProcessesWrite(const struct stat& File) {
  DIR* Proc = opendir("/proc");
  if (!Proc) return false;
  bool Found = false;
  while (!Found) {
    const dirent* P = readdir(Proc);
    if (!P) break;
    if (!IsNumber(P->d_name)) continue;
    const std::string Pid = P->d_name;
    const std::string FdFolder = "/proc/" + Pid + "/fd";
    DIR* Fds = opendir(FdFolder.c_str());
    if (!Fds) continue;  // another user's process, or one that has ended
    while (const dirent* D = readdir(Fds)) {
      if (!IsNumber(D->d_name)) continue;
      struct stat Target;
      if (stat((FdFolder + "/" + D->d_name).c_str(), &Target) != 0) continue;
      if (Target.st_dev == File.st_dev && Target.st_ino == File.st_ino && DescriptorWrites(Pid, D->d_name)) {
        Found = true;
        break;
      }
    }
    closedir(Fds);
  }
  closedir(Proc);
  return Found;
}

}  // namespace

bool FileOpenForWritingByProcesses(const std::string& FileName) {
  struct stat File;
  if (stat(MapPath(FileName).c_str(), &File) != 0) return false;
  return ProcessesWrite(File);
}

bool FileOpenForWriting(const std::string& FileName) { return FileOpenForWritingOnDisk(MapPath(FileName)); }

bool FileOpenForWritingOnDisk(const std::string& DiskPath) {
  const int Fd = open(DiskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (Fd < 0) return false;
  bool Writing;
  if (fcntl(Fd, F_SETLEASE, F_RDLCK) == 0) {
    fcntl(Fd, F_SETLEASE, F_UNLCK);
    Writing = false;
  } else if (errno == EAGAIN) {
    Writing = true;
  } else {
    struct stat File;
    Writing = fstat(Fd, &File) == 0 && ProcessesWrite(File);
  }
  close(Fd);
  return Writing;
}

}  // namespace vx
