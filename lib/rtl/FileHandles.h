// The class library's file handle functions: open with an access and share
// mode, create, read, write, seek, truncate, close.
//
// A handle is a Linux descriptor (close-on-exec); -1 stands for a failed
// open. Failures answer -1 (or false) and leave the reason in errno
// (GetLastOSError, SysErrorMessage in rtl/OSErrors.h), as the class library
// does; only a path that cannot be mapped to the disk (rtl/PathMapper.h)
// raises EPathMapError. Every name goes through the path mapper.
//
// Share modes follow the Windows matrix among our own opens (rtl/ShareModes.h);
// a refused open answers -1 with errno ERROR_SHARING_VIOLATION.
// Safe for concurrent use; one handle is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace vx {

// Access, in the low two bits.
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
// Sharing, in bits 4 to 6. Compatibility mode is exclusive.
constexpr unsigned fmShareCompat = 0x0000;
constexpr unsigned fmShareExclusive = 0x0010;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyRead = 0x0030;
constexpr unsigned fmShareDenyNone = 0x0040;
// The stream mode that creates the file; it may be combined with a share mode.
constexpr unsigned fmCreate = 0xFF00;

// Seek origins.
constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

// Opens an existing file (never creates one). Mode: access or share, as
// above; access 3 or two share bits together (share above 0x40) fail with
// EINVAL. A folder cannot be opened. fmOpenWrite opens for reading too
// underneath (the share marks need it), so the file must be readable.
int FileOpen(const std::string& FileName, unsigned Mode);
// The same for a path on the disk (UTF-8, not mapped): for files whose names
// code page 1250 cannot hold, found by a folder listing.
int FileOpenOnDisk(const std::string& DiskPath, unsigned Mode);
// The same for reading a file as it stands, giving what the open found of it
// (Status, the fstat of the handle: kind, size, times, permissions), so that
// nothing needs to look again. A FIFO or a device is opened without waiting
// for a writer or a medium (the handle is non-blocking), and Status says
// what it is; a file's lease that another holds is waited for, as by
// FileOpenOnDisk.
int FileOpenOnDisk(const std::string& DiskPath, unsigned Mode, struct stat& Status);

// Creates the file, or empties an existing one, open for reading and writing
// with no sharing. The form with Mode takes its share bits (fmCreate and the
// access bits are ignored). An existing file that another open's share mode
// protects is refused before anything is emptied.
int FileCreate(const std::string& FileName);
int FileCreate(const std::string& FileName, unsigned Mode);
// FileCreate's open of a path on the disk (UTF-8, not mapped), Mode's share
// bits taken the same way, without emptying an existing file: for a writer
// that must hold a lock of the file before it changes anything of it.
// Created tells whether the call made the file.
int FileOpenOrCreateOnDisk(const std::string& DiskPath, unsigned Mode, bool& Created);

// Reads or writes up to Count bytes at the handle's position; the number of
// bytes done, 0 at the end of the file, -1 on error. A write is complete unless
// it fails.
int FileRead(int Handle, void* Buffer, int Count);
int FileWrite(int Handle, const void* Buffer, int Count);
// Reads up to Count bytes at Offset without moving the handle's position
// (one call where a seek and a read would take two); as FileRead otherwise.
int FileReadAt(int Handle, int64_t Offset, void* Buffer, int Count);
// Writes Count bytes at Offset without moving the handle's position; as
// FileWrite otherwise.
int FileWriteAt(int Handle, int64_t Offset, const void* Buffer, int Count);

// Moves the position (Origin 0 from the beginning, 1 from the current
// position, 2 from the end); the new position, -1 on error. Positions beyond
// the end are allowed.
int64_t FileSeek(int Handle, int64_t Offset, int Origin);

// Makes the current position the end of the file (the place of Windows'
// SetEndOfFile). False on error.
bool FileTruncate(int Handle);

// Closes the handle; its byte locks and share marks go with it. A handle of -1
// is ignored.
void FileClose(int Handle);

// The size of the open file; -1 on error (its stamp: rtl/FileStamp.h).
int64_t FileGetSize(int Handle);

}  // namespace vx
