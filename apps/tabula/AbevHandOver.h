// The hand-over to the tax authority's form programs: ABEV gets the IMP list
// file, ABEVJava the XML list file. Neither is waited for.
//
// Files are named to them by their paths on disk, since they run on Linux;
// a Windows program started through the Windows runner (wine) gets them in
// the form it reads, on wine's drive Z: ("Z:\srv\x\a.lst"). No shell
// reads any of the texts.
#pragma once

#include <string>

namespace vx {

// Starts ABEV: AbevPath is read as a command line the Windows way (the
// program, then its own arguments), and "-i@" with the list file's path
// follows as one more argument (the Windows command line's -i@"list").
// A Linux program starts directly; a Windows program (an .exe that is not a
// Linux executable) starts through the words of the environment variable
// VX_WINDOWS_RUNNER, followed by the program's file and the arguments; the
// list file's lines and its "-i@" path are then rewritten in the Z: form.
// Raises TCreateProcessError when the program cannot be found (naming its
// whole path, and that a runner is needed when none is set) or the runner
// is not set.
void StartAbev(const std::string& AbevPath, const std::string& ListFile);

// Starts ABEVJava: "java -jar" with the file JavaPath and the argument
// "cmd:file.import" followed by the list file's path, in JavaPath's folder.
// Raises TCreateProcessError when JavaPath or java cannot be found.
void StartAbevJava(const std::string& JavaPath, const std::string& ListFile);

}  // namespace vx
