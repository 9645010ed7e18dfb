// Files and folders on the disk: existence, creation and removal, renaming,
// dates, sizes and attributes, in the class library's shapes. Names are
// program paths (code page 1250) and go through the path mapper
// (rtl/PathMapper.h). Functions that only test answer false (or -1) where a
// path cannot be mapped; those that change the disk raise EPathMapError.
// Failures leave the reason in errno (rtl/OSErrors.h).
//
// Attributes on Linux: hidden means a name that starts with "."; read-only
// means that the owner's write permission is off; folders are faDirectory,
// other files faArchive (as Windows marks a file it has written), symbolic
// links also faSymLink; nothing is a system file or a volume label.
// Every function is safe for concurrent use by several threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/FileStamp.h"
#include "rtl/Types.h"

struct stat;

namespace vx {

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faSymLink = 0x40;
constexpr int faAnyFile = 0x3F;

// Whether the name is an existing file (not a folder).
bool FileExists(const std::string& FileName);
// Whether the name is an existing folder.
bool DirectoryExists(const std::string& Directory);

// Creates one folder; its parent must exist. False on failure.
bool CreateDir(const std::string& Dir);
// Creates the folder and every missing folder above it. True when the folder
// exists afterwards. An empty name raises EInOutError, as the class library does.
bool ForceDirectories(const std::string& Dir);
// Removes an empty folder. False on failure.
bool RemoveDir(const std::string& Dir);
// Deletes a file (not a folder). False when it does not exist or cannot go.
bool DeleteFile(const std::string& FileName);

// Renames a file or folder, also into another folder of the same file system.
// Fails (false, errno EEXIST) when NewName exists, as the class library's
// RenameFile does.
bool RenameFile(const std::string& OldName, const std::string& NewName);
// Puts Source in the place of Target in one step: a reader sees the old file
// or the new one, never a mixture or nothing. Both must be on one file system.
bool ReplaceFile(const std::string& Source, const std::string& Target);
// Writes a whole file atomically: the data go to a temporary file beside it,
// are flushed to the disk and renamed over FileName. Raises EFCreateError or
// EWriteError (naming the file and the system's reason) on failure, and then
// leaves the old file as it was.
void WriteFileAtomically(const std::string& FileName, std::string_view Data);

// The last-write time of a file as a DOS date and time (local time, 2-second
// steps: date in the high word, time in the low word); -1 when it does not exist.
int FileAge(const std::string& FileName);
// The same as a TDateTime of local time, to the millisecond; false when the
// file does not exist.
bool FileAge(const std::string& FileName, TDateTime& FileDateTime);
// The last-write time of an open file as a DOS date and time; -1 on error.
int FileGetDate(int Handle);
// Sets the last-write time from a DOS date and time; 0, or the error number.
int FileSetDate(const std::string& FileName, int Age);
int FileSetDate(int Handle, int Age);
// Conversions between DOS date-times and TDateTime (both local time). A DOS
// value that is no valid date raises EConvertError; a TDateTime outside the
// years 1980 to 2107 gives 0.
TDateTime FileDateToDateTime(int FileDate);
int DateTimeToFileDate(TDateTime DateTime);

// The size of a file in bytes; -1 when it does not exist or is a folder.
int64_t FileSizeOf(const std::string& FileName);

// The attributes (fa... bits) of a file or folder; -1 when it does not exist.
int FileGetAttr(const std::string& FileName);
// Sets what Linux can hold of the attributes: faReadOnly clears every write
// permission, its absence gives the owner write permission back. 0, or the
// error number.
int FileSetAttr(const std::string& FileName, int Attr);

// What a path reaches on the disk, symbolic links followed: its kind (a
// copy must not open an fkSpecial), and the object's identity, equal for two
// paths that reach the same file or folder (a folder reached again through a
// link is a loop). Kind fkNone when nothing is reached. (Whether a file is
// still the same and unchanged: rtl/FileStamp.h.)
struct TFileIdentity {
  TFileKind Kind = fkNone;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool SameObject(const TFileIdentity& Other) const {
    return Kind != fkNone && Device == Other.Device && Inode == Other.Inode;
  }
};
TFileIdentity FileIdentityOf(const std::string& FileName);
// The same for a path on the disk (UTF-8, not mapped).
TFileIdentity DiskFileIdentity(const std::string& DiskPath);

// The attributes, size (0 for a folder) and DOS last-write time of a path on
// the disk (UTF-8, not mapped); false, with the reason in errno, when it cannot
// be examined (ENOENT: nothing is there). A symbolic link
// describes its target, or itself when the target is missing. For the folder
// listing; the program uses the functions above.
bool DiskFileInfo(const std::string& DiskPath, int& Attr, int64_t& Size, int& Time);
// The attributes and DOS last-write time that DiskFileInfo gives for
// DiskPath, from a look already taken at what it reaches (Status, as an
// open's fstat gives it): for a file looked at by its handle. Such a look
// cannot see a symbolic link, so faSymLink is never set; the folder listing
// that found the file tells that.
void FileInfoOfStatus(const struct stat& Status, const std::string& DiskPath, int& Attr, int& Time);

// DeleteFile, RenameFile, FileAge and FileSizeOf for paths on the disk (UTF-8,
// or the bytes a name holds that is not; not mapped): for files found by a
// folder listing (TSearchRec::DiskName) whose names code page 1250 cannot
// hold, which are then reached by the name the disk holds. RenameFileOnDisk
// refuses to replace (false, errno EEXIST).
bool DeleteFileOnDisk(const std::string& DiskPath);
bool RenameFileOnDisk(const std::string& OldDiskPath, const std::string& NewDiskPath);
bool FileAgeOnDisk(const std::string& DiskPath, TDateTime& FileDateTime);
int64_t FileSizeOnDisk(const std::string& DiskPath);

}  // namespace vx
