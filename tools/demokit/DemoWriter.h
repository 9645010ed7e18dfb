// The frame the demo writers' programs share (NAME [--if-outdated] ROOT):
// the command line, the version stamp that lets --if-outdated leave a
// current demo alone, checked file writing, and errors said on the error
// output.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vx::demo {

// Reads the command line; with --if-outdated and a ROOT whose stamp is
// Version, ends at once. Otherwise empties ROOT, calls Write with its
// absolute path and stamps ROOT with Version. Exit code 0 when done, 1 on
// an error (said on the error output as "Name: message"), 2 for a wrong
// command line (the usage said).
int RunDemoWriter(int argc, char** argv, const std::string& Name, const std::string& Version,
                  const std::function<void(const std::filesystem::path& Root)>& Write);

// Writes Bytes as File (its folders made); raises when it cannot.
void WriteDemoFile(const std::filesystem::path& File, const std::string& Bytes);

}  // namespace vx::demo
