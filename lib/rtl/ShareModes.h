// Share modes on open: the Windows matrix of access and sharing, enforced
// among our own processes (and among several opens in one process) with
// open-file-description locks on four reserved bytes at the very end of the
// 64-bit offset range, far beyond any byte lock of the DBF engine.
//
// Each open marks, with shared locks, what it does (reads, writes) and what it
// refuses to others (reading, writing); it then checks whether any other open
// of the file refuses what it does or does what it refuses. Marking before
// checking means two conflicting opens can never both succeed; if they race,
// both may fail, which is the safe side. The marks live as long as the open
// file description: closing the handle (or the process ending) drops them.
// They do not bind DOS programs.
#pragma once

namespace vx {

// Applies the access (Mode and 3) and share part (Mode and 0xF0) of a class
// library open mode to an open descriptor, which must be open for reading
// (the marks are read locks). False, with errno ERROR_SHARING_VIOLATION, when
// another open of the file conflicts; the descriptor then holds no mark.
bool TakeShareMode(int Fd, unsigned Mode);

}  // namespace vx
