/*
 * Reads the running executable's name and its arguments from /proc and gives them out in the
 * library's code page. Arguments splits /proc/self/cmdline at NUL bytes once and keeps the list
 * for the process's life. ParamCount and ParamStr index that list, and ParamStr(0) joins
 * ProgramDir with the executable's file name, so a folder set by VX_PROGRAM_DIR applies there too.
 */
#include "rtl/ProgramPath.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "rtl/FilePaths.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// The arguments as the kernel holds them for this process (UTF-8), read once.
const std::vector<std::string>& Arguments() {
  // Built on first use only; a trailing NUL adds no empty word because the loop stops at the end,
  // e.g. "a\0b\0" gives "a" and "b".
  static const std::vector<std::string> arguments = [] {
    std::vector<std::string> result;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      result.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return result;
  }();
  return arguments;
}

}  // namespace

std::string ProgramFileName() {
  std::string buffer(PATH_MAX, '\0');
  // readlink writes no terminating NUL and fills at most PATH_MAX bytes, so the returned length
  // alone sizes the name; a failure gives an empty name.
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0) return {};
  buffer.resize(static_cast<std::size_t>(length));
  return FileNameFromDisk(buffer);
}

std::string ProgramDir() {
  const char* dir = std::getenv("VX_PROGRAM_DIR");
  if (dir && *dir) return IncludeTrailingPathDelimiter(FileNameFromDisk(dir));
  return ExtractFilePath(ProgramFileName());
}

int ParamCount() {
  const std::vector<std::string>& arguments = Arguments();
  // An unreadable cmdline yields no words, so the count is 0 rather than -1.
  return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

std::string ParamStr(int Index) {
  if (Index == 0) return ProgramDir() + ExtractFileName(ProgramFileName());
  if (Index < 0 || Index > ParamCount()) return {};
  return Utf8ToAnsi(Arguments()[static_cast<std::size_t>(Index)]);
}

}  // namespace vx
