/*
 * Provides file and folder functions for program paths: existence tests, creating and removing
 * folders, deleting, renaming and replacing files, times, sizes, attributes and identities. A
 * program path is first mapped to a disk path, and the OnDisk variants take that disk path as
 * given. Functions that only test map with TryMapPath and answer false with errno ENOENT when
 * mapping fails, while functions that change the disk use MapPath. File times move between the
 * system's seconds, the packed DOS date-time and TDateTime days, and this file reads the DOS
 * fields as local time in some places and as UTC in others.
 */
#include "rtl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// The disk path of a name for a function that only tests; false where the
// name cannot be mapped.
bool DiskPathToTest(const std::string& Name, std::string& Disk) {
  // An empty mapped path counts as a failed mapping. Setting errno makes the caller see the same
  // error as for a file that is missing.
  if (!TryMapPath(Name, Disk) || Disk.empty()) {
    errno = ENOENT;
    return false;
  }
  return true;
}

bool StatPath(const std::string& Name, struct stat& St) {
  std::string disk;
  // stat follows symbolic links, so a link to a folder tests as a folder, and a broken link tests
  // as nothing.
  return DiskPathToTest(Name, disk) && ::stat(disk.c_str(), &St) == 0;
}

std::string DiskFolderOf(const std::string& Disk) {
  std::size_t slash = Disk.rfind('/');
  if (slash == std::string::npos) return {};
  // A top-level name such as "/a" has its slash at 0 and gets the folder "/". A name with no slash
  // gets an empty folder.
  return Disk.substr(0, slash == 0 ? 1 : slash);
}

constexpr double UnixEpochDays = 25569.0;  // 1970-01-01 as a TDateTime

int PackDosDateTime(const struct tm& Tm) {
  int year = Tm.tm_year + 1900;
  // The date field holds the year as seven bits counted from 1980, so years past 2107 are clamped.
  // A year before 1980 gets month 1 and day 1 of year 0.
  if (year < 1980) return (1 << 21) | (1 << 16);  // the earliest DOS date, 1980-01-01 00:00
  if (year > 2107) year = 2107;
  unsigned date = static_cast<unsigned>(((year - 1980) << 9) | ((Tm.tm_mon + 1) << 5) | Tm.tm_mday);
  // Seconds are halved to fit five bits, so an odd second is lost. Example: 2024-03-15 10:30:45
  // packs to a date of (44<<9)|(3<<5)|15 = 22639 and a time of (10<<11)|(30<<5)|22 = 21462.
  unsigned time = static_cast<unsigned>((Tm.tm_hour << 11) | (Tm.tm_min << 5) | (Tm.tm_sec / 2));
  return static_cast<int>((date << 16) | time);
}

// The fields of a DOS date-time; false when they make no valid date and time.
bool UnpackDosDateTime(int FileDate, struct tm& Tm) {
  unsigned value = static_cast<unsigned>(FileDate);
  Tm = {};
  // tm_year counts from 1900, so adding 80 moves the DOS base of 1980 onto it.
  Tm.tm_year = static_cast<int>((value >> 25) & 0x7F) + 80;
  Tm.tm_mon = static_cast<int>((value >> 21) & 0x0F) - 1;
  Tm.tm_mday = static_cast<int>((value >> 16) & 0x1F);
  Tm.tm_hour = static_cast<int>((value >> 11) & 0x1F);
  Tm.tm_min = static_cast<int>((value >> 5) & 0x3F);
  Tm.tm_sec = static_cast<int>(value & 0x1F) * 2;
  // The bit widths alone allow a month of 0 or 13 to 15, an hour up to 31, a minute up to 63 and a
  // second up to 62, so each of these is checked.
  if (Tm.tm_mon < 0 || Tm.tm_mon > 11 || Tm.tm_mday < 1 || Tm.tm_hour > 23 || Tm.tm_min > 59 || Tm.tm_sec > 59) {
    return false;
  }
  // Normalising through timegm shows a day past the month's end (30 February).
  struct tm check = Tm;
  time_t t = ::timegm(&check);
  struct tm back;
  ::gmtime_r(&t, &back);
  // If timegm normalised the date, for example 30 February becoming a day in March, the month or
  // day read back differs from the input.
  return back.tm_mday == Tm.tm_mday && back.tm_mon == Tm.tm_mon;
}

int DosDateTimeOf(time_t Time) {
  struct tm local;
  if (!::localtime_r(&Time, &local)) return -1;
  return PackDosDateTime(local);
}

// The time_t of a DOS date-time read as local time; false when it is invalid.
bool TimeOfDosDateTime(int Age, time_t& Time) {
  struct tm tm;
  if (!UnpackDosDateTime(Age, tm)) {
    errno = EINVAL;
    return false;
  }
  // A value of -1 lets mktime decide from the date itself whether summer time applies.
  tm.tm_isdst = -1;
  Time = ::mktime(&tm);
  return true;
}

}  // namespace

bool FileExists(const std::string& FileName) {
  struct stat st;
  return StatPath(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
  struct stat st;
  return StatPath(Directory, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& Dir) {
  std::string disk = MapPath(Dir);
  return !disk.empty() && ::mkdir(disk.c_str(), 0777) == 0;
}

bool ForceDirectories(const std::string& Dir) {
  if (Dir.empty()) throw EInOutError("Unable to create directory", EINVAL);
  MapPath(Dir);  // a path that cannot be mapped raises here, not as a quiet false
  // Mapping errors raise before any test is made. A folder that already exists returns true
  // without anything being created.
  if (DirectoryExists(Dir)) return true;
  std::string dir = ExcludeTrailingPathDelimiter(Dir);
  std::string parent = ExtractFileDir(dir);
  // The climb ends at a root ("/", "C:"), which exists, or at a bare drive
  // or a relative name, whose parent is itself or nothing.
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
  // If mkdir fails but the folder exists, for example because another process made it in between,
  // the result still counts as success.
  return CreateDir(dir) || DirectoryExists(dir);
}

bool RemoveDir(const std::string& Dir) {
  std::string disk = MapPath(Dir);
  return !disk.empty() && ::rmdir(disk.c_str()) == 0;
}

bool DeleteFile(const std::string& FileName) { return DeleteFileOnDisk(MapPath(FileName)); }

bool DeleteFileOnDisk(const std::string& DiskPath) {
  struct stat st;
  // lstat examines the name itself, so a symbolic link is unlinked rather than its target, even
  // when the link points to a folder.
  if (DiskPath.empty() || ::lstat(DiskPath.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::unlink(DiskPath.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  std::string oldDisk = MapPath(OldName);
  std::string newDisk = MapPath(NewName);
  if (oldDisk.empty() || newDisk.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat oldSt, newSt;
  // The two names are the same file only when both the device and the inode match.
  if (::lstat(newDisk.c_str(), &newSt) == 0 && ::lstat(oldDisk.c_str(), &oldSt) == 0 && oldSt.st_dev == newSt.st_dev &&
      oldSt.st_ino == newSt.st_ino) {
    // The mapper found the old file itself under the new name: a change of
    // letter case only, which Windows allows. The new spelling is the one given.
    std::string target = JoinDiskPath(DiskFolderOf(newDisk), FileNameToDisk(ExtractFileName(NewName)));
    // If the new spelling maps to the path that exists already, there is nothing to rename and the
    // call succeeds.
    return target == oldDisk || ::rename(oldDisk.c_str(), target.c_str()) == 0;
  }
  // All other renames refuse to replace an existing name.
  return RenameFileOnDisk(oldDisk, newDisk);
}

bool RenameFileOnDisk(const std::string& OldDiskPath, const std::string& NewDiskPath) {
  if (OldDiskPath.empty() || NewDiskPath.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat newSt;
  if (::lstat(NewDiskPath.c_str(), &newSt) == 0) {
    errno = EEXIST;
    return false;
  }
  // RENAME_NOREPLACE lets the system refuse, in the same step as the rename, a name that appears
  // after the lstat test.
  if (::renameat2(AT_FDCWD, OldDiskPath.c_str(), AT_FDCWD, NewDiskPath.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot refuse to replace: the test above must do.
  return ::rename(OldDiskPath.c_str(), NewDiskPath.c_str()) == 0;
}

bool ReplaceFile(const std::string& Source, const std::string& Target) {
  std::string sourceDisk = MapPath(Source);
  std::string targetDisk = MapPath(Target);
  if (sourceDisk.empty() || targetDisk.empty()) {
    errno = ENOENT;
    return false;
  }
  // Unlike RenameFile, this call replaces an existing target in one step.
  return ::rename(sourceDisk.c_str(), targetDisk.c_str()) == 0;
}

void WriteFileAtomically(const std::string& FileName, std::string_view Data) {
  WriteDiskFileAtomically(MapPath(FileName), Data);
}

int FileAge(const std::string& FileName) {
  struct stat st;
  if (!StatPath(FileName, st) || S_ISDIR(st.st_mode)) return -1;
  // Only whole seconds are used, and packing then halves them.
  return DosDateTimeOf(st.st_mtim.tv_sec);
}

bool FileAge(const std::string& FileName, TDateTime& FileDateTime) {
  std::string disk;
  return DiskPathToTest(FileName, disk) && FileAgeOnDisk(disk, FileDateTime);
}

bool FileAgeOnDisk(const std::string& DiskPath, TDateTime& FileDateTime) {
  struct stat st;
  if (::stat(DiskPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  struct tm local;
  if (!::localtime_r(&st.st_mtim.tv_sec, &local)) return false;
  // timegm of the local fields gives the local wall-clock seconds since 1970.
  double seconds = static_cast<double>(::timegm(&local)) + std::floor(st.st_mtim.tv_nsec / 1e6) / 1e3;
  // Each 86400 seconds is one day. Example: a local time of 1970-01-02 00:00 gives 25570.
  FileDateTime = UnixEpochDays + seconds / 86400.0;
  return true;
}

int FileGetDate(int Handle) {
  struct stat st;
  if (::fstat(Handle, &st) != 0) return -1;
  return DosDateTimeOf(st.st_mtim.tv_sec);
}

int FileSetDate(const std::string& FileName, int Age) {
  std::string disk = MapPath(FileName);
  time_t t;
  if (!TimeOfDosDateTime(Age, t)) return EINVAL;
  // UTIME_OMIT leaves the access time as it is, and only the modification time becomes t.
  struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
  return ::utimensat(AT_FDCWD, disk.c_str(), times, 0) == 0 ? 0 : errno;
}

int FileSetDate(int Handle, int Age) {
  time_t t;
  if (!TimeOfDosDateTime(Age, t)) return EINVAL;
  struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
  return ::futimens(Handle, times) == 0 ? 0 : errno;
}

TDateTime FileDateToDateTime(int FileDate) {
  struct tm tm;
  if (!UnpackDosDateTime(FileDate, tm)) throw EConvertError("Invalid argument to date encode");
  // timegm reads the fields as UTC, so the packed wall-clock date and time carry over with no zone
  // shift.
  return UnixEpochDays + static_cast<double>(::timegm(&tm)) / 86400.0;
}

int DateTimeToFileDate(TDateTime DateTime) {
  // The value is rounded to whole milliseconds. The range test also rejects NaN, because every
  // comparison with NaN is false.
  double ms = std::round((DateTime - UnixEpochDays) * 86400000.0);
  if (!(ms > -1e15 && ms < 1e15)) return 0;
  // floor moves a time before 1970 to the earlier whole second.
  time_t seconds = static_cast<time_t>(std::floor(ms / 1000.0));
  struct tm tm;
  if (!::gmtime_r(&seconds, &tm)) return 0;
  int year = tm.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  return PackDosDateTime(tm);
}

int64_t FileSizeOf(const std::string& FileName) {
  std::string disk;
  return DiskPathToTest(FileName, disk) ? FileSizeOnDisk(disk) : -1;
}

int64_t FileSizeOnDisk(const std::string& DiskPath) {
  struct stat st;
  // A folder answers -1, the same as a path that cannot be examined.
  if (::stat(DiskPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

bool DiskFileInfo(const std::string& DiskPath, int& Attr, int64_t& Size, int& Time) {
  struct stat st;
  if (::lstat(DiskPath.c_str(), &st) != 0) return false;
  bool link = S_ISLNK(st.st_mode);
  if (link) {
    struct stat target;
    // For a broken link, the link's own status is kept.
    if (::stat(DiskPath.c_str(), &target) == 0) st = target;
  }
  FileInfoOfStatus(st, DiskPath, Attr, Time);
  if (link) Attr |= faSymLink;
  // Folders report size 0 whatever their stat size is.
  Size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  return true;
}

void FileInfoOfStatus(const struct stat& Status, const std::string& DiskPath, int& Attr, int& Time) {
  Attr = S_ISDIR(Status.st_mode) ? faDirectory : faArchive;
  // Only the owner's write bit decides faReadOnly.
  if (!(Status.st_mode & S_IWUSR)) Attr |= faReadOnly;
  std::size_t slash = DiskPath.rfind('/');
  std::size_t first = slash == std::string::npos ? 0 : slash + 1;
  // A name that starts with a dot is hidden. A path that ends in "/" has no name after the slash,
  // so it is not marked hidden.
  if (first < DiskPath.size() && DiskPath[first] == '.') Attr |= faHidden;
  Time = DosDateTimeOf(Status.st_mtim.tv_sec);
}

TFileIdentity FileIdentityOf(const std::string& FileName) {
  std::string disk;
  if (!DiskPathToTest(FileName, disk)) return {};
  return DiskFileIdentity(disk);
}

TFileIdentity DiskFileIdentity(const std::string& DiskPath) {
  const TFileStamp stamp = FileStampOnDisk(DiskPath);
  // Only the kind, device and inode are kept, so the identity stays the same across writes to the
  // file.
  return {stamp.Kind, stamp.Device, stamp.Inode};
}

int FileGetAttr(const std::string& FileName) {
  std::string disk;
  int attr, time;
  int64_t size;
  if (!DiskPathToTest(FileName, disk) || !DiskFileInfo(disk, attr, size, time)) return -1;
  return attr;
}

int FileSetAttr(const std::string& FileName, int Attr) {
  std::string disk = MapPath(FileName);
  struct stat st;
  // An empty mapped path can leave errno at 0, so ENOENT stands in for it in that case.
  if (disk.empty() || ::stat(disk.c_str(), &st) != 0) return errno ? errno : ENOENT;
  mode_t mode = st.st_mode & 07777;
  if (Attr & faReadOnly) {
    // Setting read-only clears the write bits of owner, group and others. Clearing it restores
    // only the owner's write bit.
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // An unchanged mode skips the chmod call and reports success.
  if (mode == (st.st_mode & 07777)) return 0;
  return ::chmod(disk.c_str(), mode) == 0 ? 0 : errno;
}

}  // namespace vx
