#include "rtl/PathMapper.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "rtl/AnsiStrings.h"
#include "rtl/DiskFiles.h"
#include "rtl/FilePaths.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

bool IsDriveLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

char UpperLetter(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

// The folder a drive letter stands for, without a trailing "/" (except "/"
// itself); false and a message naming the variable when it is not set.
bool DriveFolder(char Letter, std::string& Folder, std::string& Error) {
  std::string var = std::string("VX_DRIVE_") + UpperLetter(Letter);
  const char* value = std::getenv(var.c_str());
  if (!value || !*value) {
    Error = std::string("Drive ") + UpperLetter(Letter) + ": is not mapped to a folder: set the environment variable " +
            var;
    return false;
  }
  Folder = value;
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return true;
}

bool NameExists(const std::string& DiskPath) {
  struct stat st;
  return ::lstat(DiskPath.c_str(), &st) == 0;
}

// The name on disk of the element in the folder Dir (disk path, empty for the
// current folder): the exact spelling when it exists, else the first name in
// byte order that equals it without regard to case. False when none does.
bool FindElement(const std::string& Dir, const std::string& Element, std::string& DiskName) {
  std::string exact = FileNameToDisk(Element);
  if (NameExists(JoinDiskPath(Dir, exact))) {
    DiskName = exact;
    return true;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Dir.empty() ? "." : Dir.c_str()), ::closedir);
  if (!dir) return false;
  const std::string wanted = AnsiUpperCase(Element);
  bool found = false;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string ansi = FileNameFromDisk(name);
    // A name with characters outside code page 1250 cannot be what the program meant.
    if (FileNameToDisk(ansi) != name) continue;
    if (AnsiUpperCase(ansi) != wanted) continue;
    if (!found || name < std::string_view(DiskName)) DiskName = std::string(name);
    found = true;
  }
  return found;
}

// Splits the path into its root on the disk and its elements ("." and ".."
// resolved). False and a message when the root cannot be mapped.
bool SplitPath(std::string_view Path, std::string& Root, std::vector<std::string>& Elements, std::string& Error) {
  bool absolute = true;
  std::string_view rest;
  if (Path.size() >= 2 && Path[0] == '\\' && IsPathSeparator(Path[1])) {
    Error = "UNC paths are not supported: " + std::string(Path);
    return false;
  }
  if (Path[0] == '/') {
    Root = "/";
    rest = Path.substr(1);
  } else if (Path.size() >= 2 && Path[1] == ':' && IsDriveLetter(Path[0])) {
    if (!DriveFolder(Path[0], Root, Error)) return false;
    rest = Path.substr(2);
  } else if (Path[0] == '\\') {
    if (!DriveFolder(DosDriveLetter(), Root, Error)) return false;
    rest = Path.substr(1);
  } else {
    absolute = false;
    rest = Path;
  }
  Elements = SplitPathElements(rest, absolute);
  return true;
}

bool Map(std::string_view Path, std::string& DiskPath, std::string& Error) {
  DiskPath.clear();
  if (Path.empty()) return true;
  std::string root;
  std::vector<std::string> elements;
  if (!SplitPath(Path, root, elements, Error)) return false;

  std::string result = root;
  bool lookUp = true;  // false once a folder on the way does not exist
  for (const std::string& element : elements) {
    std::string name;
    if (element == "..") {
      name = element;
    } else if (!(lookUp && FindElement(result, element, name))) {
      name = FileNameToDisk(element);
      lookUp = false;
    }
    result = JoinDiskPath(result, name);
  }
  DiskPath = result.empty() ? std::string(1, '.') : std::move(result);
  return true;
}

}  // namespace

char DosDriveLetter() {
  const char* value = std::getenv("VX_DOS_DRIVE");
  if (value && IsDriveLetter(value[0])) return UpperLetter(value[0]);
  return 'C';
}

std::string MapPath(std::string_view Path) {
  std::string disk, error;
  if (!Map(Path, disk, error)) throw EPathMapError(error);
  return disk;
}

std::string UnmapPath(std::string_view DiskPath) {
  // The drive whose folder holds the path: the deepest, then the DOS drive, then the first letter.
  char best = 0;
  size_t bestLength = 0;
  const char dos = DosDriveLetter();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string folder, error;
    if (!DriveFolder(letter, folder, error)) continue;
    if (folder == "/") folder.clear();
    size_t length = folder.size();
    bool inside = DiskPath.substr(0, length) == folder && (DiskPath.size() == length || DiskPath[length] == '/');
    if (!inside) continue;
    if (!best || length > bestLength || (length == bestLength && letter == dos)) {
      best = letter;
      bestLength = length;
    }
  }
  if (!best) return FileNameFromDisk(DiskPath);
  std::string rest = FileNameFromDisk(DiskPath.substr(bestLength));
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  for (char& c : rest)
    if (c == '/') c = '\\';
  return std::string(1, best) + ":\\" + rest;
}

bool TryMapPath(std::string_view Path, std::string& DiskPath) {
  std::string error;
  if (Map(Path, DiskPath, error)) return true;
  DiskPath.clear();
  return false;
}

}  // namespace vx
