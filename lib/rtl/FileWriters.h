// Whether some process is writing a file: a program that picks up files
// another program writes (Pagell's print files) waits until none holds the
// file open for writing.
//
// The answer comes from the system where it can give one for every process:
// a read lease on the file, which Linux grants only while no descriptor of
// the file is open for writing, ours included. Where no lease can be had (a
// file of another user, a file system without leases) the open descriptors
// of the processes that /proc shows are looked through instead, each as the
// kernel lists it (/proc/<pid>/fdinfo: its access mode, the mount its file
// was opened through and the file's inode number), never followed to its
// file: a file that another process holds on a file system that hangs (a
// FUSE driver, a network share gone away) never holds the answer up. A file
// is the one asked about when its inode number is the same and its mount
// is a mount of the same device. Processes of other users stay hidden from
// a program that is not root. A descriptor of this process counts like any
// other. Safe for concurrent use.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vx {

// True when a descriptor of the file (a program path, mapped) is open for
// writing. False when none is, and when the file cannot be opened for
// reading or does not exist (the reader then meets the error itself). Raises
// EPathMapError for a path that cannot be mapped.
bool FileOpenForWriting(const std::string& FileName);
// The same for a path on the disk (UTF-8, or bytes that are not; not mapped).
bool FileOpenForWritingOnDisk(const std::string& DiskPath);

// The same answer from the processes' descriptors in /proc alone: the slower
// way, which FileOpenForWriting takes where no lease can be had.
bool FileOpenForWritingByProcesses(const std::string& FileName);

// FileOpenForWritingOnDisk asked on a thread of its own, for a thread that
// must not hang (a program's window thread): the answer when it comes
// within Bound; none when it does not (the file itself lies on a file
// system that hangs), and then none at once for the same path while that
// look still runs, so that the caller waits at most once for it.
std::optional<bool> FileOpenForWritingWithin(const std::string& DiskPath, std::chrono::milliseconds Bound);

}  // namespace vx
