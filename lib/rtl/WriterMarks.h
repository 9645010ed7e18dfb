// The names that whole-file writers (DiskFiles.h, DiskFileSets.h) give the
// files they leave beside a file for a while, and whether the writer that
// named one still runs. Every version of the programs that saves in a
// folder tidies these names after writers that ended midway, so they are
// a contract between versions, not a detail:
//
//   <file>.~<mark>         a temporary: the new data, until they take
//                          <file>'s name
//   <file>.~kept-<mark>    a kept file: what <file> held before a set of
//                          files went in place, until the set is whole
//   .~set-<mark>           a set's record (DiskFileSets.h), in the folder of
//                          the set's first file
//   .~setref-<mark>        where a set's record lies: in every other folder
//                          of the set, and in the user's list of sets
//
// A mark is "<pid>-<count>.<machine>": the writer's process id, a number
// unique within that process, and eight hex digits of the FNV-1a hash of
// the writer's host name. The machine keeps the tidying of a folder that
// several machines share (a network drive) to this machine's writers:
// another machine's process ids say nothing here. Temporaries of versions
// before machine marks end at the count; they count as this machine's.
// Versions before kept files and sets removed every temporary name of a
// writer that had ended, and read no other name: a kept file's "kept-"
// keeps it out of their reach.
//
// Safe for concurrent use.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vx {

constexpr std::string_view TemporaryMark = ".~";
constexpr std::string_view KeptMark = ".~kept-";
constexpr std::string_view SetRecordMark = ".~set-";
constexpr std::string_view SetReferenceMark = ".~setref-";

// A new mark of this process: "<pid>-<count>.<machine>", never given twice.
std::string NewWriterMark();

// The process id in a mark of this machine's writer; 0 when Mark is no
// mark, or another machine's. With OldForm a mark without ".<machine>" (a
// temporary of an older version) is this machine's too.
pid_t WriterOfMark(std::string_view Mark, bool OldForm = false);

// The writer of a name in a folder (without the folder) that is Prefix
// followed by a mark of this machine's writer; 0 when it is not.
pid_t WriterOfName(std::string_view Name, std::string_view Prefix, bool OldForm = false);

// Whether the process Pid of this machine still runs. One that has ended
// but whose parent has not yet reaped it (a zombie) does not: it writes
// nothing more. Another user's process that runs counts, and so does one
// whose state cannot be read.
bool WriterRuns(pid_t Pid);

}  // namespace vx
