// Moving to the desktop's Trash as the freedesktop.org Trash standard
// describes it: the file goes to Trash/files under a free name, and
// Trash/info gets "<name>.trashinfo" with its original path and the time.
#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "arkiva/FileOperator.h"
#include "rtl/DiskFiles.h"
#include "rtl/Environment.h"
#include "rtl/PathMapper.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

fs::path TrashFolder() {
  std::string data = GetEnvironmentVariable("XDG_DATA_HOME");
  if (data.empty()) data = GetEnvironmentVariable("HOME") + "/.local/share";
  return fs::path(FileNameToDisk(data)) / "Trash";
}

// The path with every byte outside the unreserved set as %XX (RFC 2396).
std::string UriEscaped(const std::string& Path) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += Hex[c >> 4];
      out += Hex[c & 15];
    }
  }
  return out;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

}  // namespace

bool MoveToTrash(const std::string& Path) {
  std::string disk;
  if (!TryMapPath(Path, disk)) {
    errno = ENOENT;
    return false;
  }
  std::error_code ec;
  const fs::path source = fs::absolute(disk, ec);
  if (ec || !fs::exists(fs::symlink_status(source, ec))) {
    errno = ENOENT;
    return false;
  }
  const fs::path trash = TrashFolder();
  if (!ForceDiskDirectories((trash / "files").string(), 0700) || !ForceDiskDirectories((trash / "info").string(), 0700))
    return false;

  // A free name: neither a trashed file nor an information file has it.
  const std::string base = source.filename().string();
  std::string name = base;
  fs::path info = trash / "info" / (name + ".trashinfo");
  for (int n = 2; fs::exists(fs::symlink_status(trash / "files" / name, ec)) || fs::exists(info, ec); ++n) {
    name = base + "." + std::to_string(n);
    info = trash / "info" / (name + ".trashinfo");
  }
  try {
    WriteDiskFileAtomically(info.string(), "[Trash Info]\nPath=" + UriEscaped(source.string()) +
                                               "\nDeletionDate=" + DeletionDate() + "\n");
  } catch (const Exception&) {
    return false;
  }

  const fs::path target = trash / "files" / name;
  fs::rename(source, target, ec);
  if (ec == std::errc::cross_device_link) {
    // Another file system: copy into the home Trash, then remove the original.
    ec.clear();
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) fs::remove_all(source, ec);
  }
  if (ec) {
    // The move's error is the one to report: the clean-up must not raise one of its own.
    std::error_code ignored;
    fs::remove(info, ignored);
    errno = ec.value();
    return false;
  }
  return true;
}

}  // namespace vx
