// Helpers of the zip tests: running the independent tools (Info-ZIP's zip and
// unzip, Python's zipfile) on an archive and reading what they report.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rtl/Strings.h"

namespace vx::testing {

struct TCommandResult {
  int ExitCode = -1;
  std::string Output;  // standard output and error together
};

// Runs a shell command line and waits for it.
TCommandResult RunCommand(const std::string& CommandLine);
// The text in single quotes for the shell.
std::string ShellQuote(const std::string& Text);

// `unzip -t` of the archive: exit code 0 and its report.
TCommandResult UnzipTest(const std::string& Archive);
// `7z t` of the archive (p7zip): exit code 0 and its report.
TCommandResult SevenZipTest(const std::string& Archive);

// One entry as Python's zipfile reads it.
struct TPyEntry {
  std::string Name;      // UTF-8: the Unicode path field, else UTF-8 flag, else code page 852
  uint64_t Size = 0;
  uint64_t CompressedSize = 0;
  uint32_t Crc = 0;
  int Method = 0;
  std::string DateTime;  // "Y-M-D h:m:s"
  uint32_t ExternalAttributes = 0;
};

struct TPyListing {
  bool Ok = false;
  std::string Error;
  std::string Comment;
  std::vector<TPyEntry> Entries;
};

// Reads the archive with Python's zipfile (Debian's /usr/bin/python3); with
// WithData every entry's data is read too, which checks it against its CRC.
TPyListing PythonZipListing(const std::string& Archive, bool WithData = true);
// Runs a Python program with the arguments; for making archives with zipfile.
TCommandResult RunPython(const std::string& Program, const std::vector<std::string>& Arguments);

uint32_t Crc32Of(const std::string& Bytes);
// Count bytes that do not compress, the same for the same Seed.
std::string RandomBytes(size_t Count, unsigned Seed);
// The DOS date-time of a file's last write as Python prints it ("Y-M-D h:m:s").
std::string FileDosTime(const std::string& Path);

// The lines of a string list.
std::vector<std::string> Lines(TStrings* Strings);

// The files of a whole archive as our own reader finds them: each file
// entry's UTF-8 name and its data, inflated and checked against its CRC.
// Empty, with Fault saying why, when the directory does not read or an
// entry's data does not match its CRC.
std::map<std::string, std::string> ArchiveFiles(const std::string& Path, std::string& Fault);

}  // namespace vx::testing
