// The names that whole-file writers (DiskFiles.h, DiskFileSets.h) give the
// files they leave beside a file for a while, and whether the writer that
// named one still runs. Every version of the programs that saves in a
// folder tidies these names after writers that ended midway, so they are
// a contract between versions, not a detail:
//
//   <file>.~<mark>         a temporary: the new data, until they take
//                          <file>'s name
//   <file>.~kept-<mark>~<what>
//                          a kept file: what <file> held before a set of
//                          files went in place, until the set is whole
//   .~<mark>               a temporary of a file whose name is too long for
//                          the first form within 143 bytes and the folder's
//                          name limit
//   .~kept-<mark>~<what>~<name>
//                          a kept file of a file whose name is too long for
//                          the first form within 143 bytes and the folder's
//                          limit: <name> is the Checksum64 of the file's
//                          name in 16 hex digits (FileSetForms.h)
//   .~set-<mark>           a set's record (DiskFileSets.h), in the folder of
//                          the set's first file
//   .~setref-<mark>        where a set's record lies: in every other folder
//                          of the set, and in the user's list of sets
//
// A record or reference is written as a temporary of its own name
// (.~set-<mark>.~<mark>) and takes its name only whole.
//
// A kept name tells what it keeps, so that a kept file is removed, once its
// set is over and no record tells of it, only while it still holds that: a
// regular file, <what> being "<owner>-<size>-<checksum>" (the owner's user
// id, or "w" where it is the writer's; the size in bytes; the Checksum64 of
// its bytes in 16 hex digits, left out with its "-" where the writer could
// not read them), or "none" where what it keeps, if anything, is no regular
// file. Kept names of versions before this end at the mark: they tell
// nothing, and a regular file at one is removed as those versions remove
// it.
//
// A mark is "<pid>-<count>.<machine>.<boot>-<start>": the writer's process
// id, a number unique within that process, eight hex digits of the FNV-1a
// hash of the writer's host name, eight of the hash of the boot it ran in
// (the kernel's boot id), and when its process started in that boot (in
// clock ticks, as /proc/<pid>/stat gives it). The machine keeps the tidying
// of a folder that several machines share (a network drive) to this
// machine's writers: another machine's process ids say nothing here. The
// boot and start tell the writer from a process that has come to have its
// id since (after it ended, or after a reboot). Where the system does not
// tell them, the mark ends at the machine, and the writer is judged by its
// process id alone, as are the marks of versions before the start.
// Temporaries of versions before machine marks end at the count; they count
// as this machine's. Versions before kept files and sets removed every
// temporary name of a writer that had ended, and read no other name: a kept
// file's "kept-" keeps it out of their reach. Versions before the start read
// a mark with a start as another machine's, and leave its names alone.
// Versions before kept names told what they keep read a mark followed by
// "~<what>" as no mark of this machine's writer (after a start, no start;
// without one, another machine), and leave such a kept name alone. Versions
// before the short forms leave a name that starts with ".~kept-" alone, and
// take ".~<mark>" for a temporary of a file without a name, which they
// never save.
//
// Safe for concurrent use.
#pragma once

#include <sys/types.h>

#include <compare>
#include <string>
#include <string_view>

namespace vx {

constexpr std::string_view TemporaryMark = ".~";
constexpr std::string_view KeptMark = ".~kept-";
constexpr std::string_view KeptWhatMark = "~";  // after a kept name's mark
constexpr std::string_view SetRecordMark = ".~set-";
constexpr std::string_view SetReferenceMark = ".~setref-";

// The writer that a mark names.
struct TWriter {
  pid_t Pid = 0;        // 0: no mark of this machine's writer
  std::string Started;  // "<boot>-<start>"; empty where the mark does not tell
  explicit operator bool() const { return Pid != 0; }
  auto operator<=>(const TWriter&) const = default;
};

// A new mark of this process, never given twice.
std::string NewWriterMark();

// The writer of a mark of this machine; none when Mark is no mark, or
// another machine's. With OldForm a mark without ".<machine>" (a temporary
// of an older version) is this machine's too.
TWriter WriterOfMark(std::string_view Mark, bool OldForm = false);

// The writer that a mark names, on whichever machine: the mark without its
// count ("<pid>.<machine>", and ".<boot>-<start>" where it tells them), so
// that two marks of one writer give the same; empty when Mark is no mark.
// A machine cannot judge another machine's writers (WriterRuns); it can
// tell whether two marks are one writer's.
std::string WriterKey(std::string_view Mark);
// Whether Mark is a writer's mark, of whichever machine.
bool IsWritersMark(std::string_view Mark);

// The writer of a name in a folder (without the folder) that is Prefix
// followed by a mark of this machine's writer; none when it is not.
TWriter WriterOfName(std::string_view Name, std::string_view Prefix, bool OldForm = false);

// Whether the writer still runs on this machine: its process runs any
// thread (one whose main thread has ended while another thread writes
// shows as a zombie, and runs), and is the process that made the mark (it
// started then, in this boot). A process that has ended but whose parent
// has not yet reaped it (a zombie with no thread left) does not: it writes
// nothing more. Another user's process that runs counts, and so does one
// whose state cannot be read.
bool WriterRuns(const TWriter& Writer);

}  // namespace vx
