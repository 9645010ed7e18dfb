// The program's own file and folder, and its command line, in the class
// library's shapes. Files "beside the program" lie in ProgramDir, which the
// environment variable VX_PROGRAM_DIR can move (tests, installations that keep
// their data apart from the executable).
#pragma once

#include <string>

namespace vx {

// The running executable's full name (code page 1250).
std::string ProgramFileName();

// The program's folder with a trailing "/": $VX_PROGRAM_DIR when it is set,
// else the executable's folder.
std::string ProgramDir();

// The number of command-line arguments after the program's name.
int ParamCount();

// Argument Index of the command line (1 .. ParamCount, code page 1250); empty
// outside that range. ParamStr(0) is the program's name in ProgramDir, so that
// a name derived from it ("<exe>.Ini") lies beside the program.
std::string ParamStr(int Index);

}  // namespace vx
