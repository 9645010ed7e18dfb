// Byte-range locks on open handles: the place of Windows' LockFile and
// UnlockFile, over open-file-description locks (F_OFD_SETLK) at the same
// offsets, so that they interoperate with DOS programs under an emulator that
// uses them.
//
// - A handle open for writing takes a write lock: two of them collide, also
//   when both handles belong to one process, as on Windows.
// - A read-only handle can only take a read lock; read locks of two handles do
//   not collide (unlike Windows' exclusive LockFile).
// - Any 64-bit offset may be locked, also beyond the end of the file (the DBF
//   engine locks at 1,000,000,000 and above).
// - As on Windows, a handle cannot lock a range that overlaps one it holds,
//   and an unlock must name exactly a range that the handle locked.
// - Locks go when their handle is closed (FileClose) or the process ends.
//   The lock kind is taken from the handle's access mode at its first lock
//   and kept until FileClose: a locked handle is closed through FileClose.
// Nothing waits: a lock that is taken answers false at once; retrying is the
// caller's business. Safe for concurrent use by several threads.
#pragma once

#include <cstdint>

namespace vx {

// Locks Length bytes from Offset. True when locked; false when another handle
// holds an overlapping lock (errno EAGAIN), when this handle already holds an
// overlapping range (EDEADLK), or on a bad argument (EINVAL: Length below 1,
// a negative offset, or a range past the largest offset).
bool LockFile(int Handle, int64_t Offset, int64_t Length);

// Locks Length bytes from Offset with a shared lock whatever the handle's
// access, the place of LockFileEx without LOCKFILE_EXCLUSIVE_LOCK: it keeps
// out every write lock of another handle, and read or shared locks of other
// handles do not collide with it. False as LockFile.
bool LockFileShared(int Handle, int64_t Offset, int64_t Length);

// Releases a range that LockFile or LockFileShared took on this handle. False (errno ENOLCK)
// when the handle holds no lock with exactly this offset and length.
bool UnlockFile(int Handle, int64_t Offset, int64_t Length);

// Forgets what the handle locked; FileClose calls it before the descriptor
// goes (the system drops the locks themselves).
void ForgetFileLocks(int Handle);

}  // namespace vx
