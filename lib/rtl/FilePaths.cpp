/*
 * Takes path texts apart and builds them again on the text alone. LastDelimiter finds the split
 * point that the Extract and ChangeFileExt routines share, and HasDrive and IsUnc pick out a root.
 * ExpandFileName splits the rest of the path with SplitPathElements and rebuilds it with Join.
 * GetCurrentDir and SetCurrentDir call the system, and ExpandFileName reads the current folder for
 * a relative name.
 */
#include "rtl/FilePaths.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "rtl/PathMapper.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsDriveLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
bool HasDrive(std::string_view S) { return S.size() >= 2 && S[1] == ':' && IsDriveLetter(S[0]); }
bool IsUnc(std::string_view S) { return S.size() >= 2 && S[0] == '\\' && IsPathSeparator(S[1]); }

// 0-based position of the last character that is one of the separators, ":"
// or (when WithDot) "."; npos when there is none.
std::size_t LastDelimiter(std::string_view S, bool WithDot) {
  // The test `i-- > 0` runs before the decrement, so an empty string never enters the loop and i
  // cannot wrap below zero.
  for (std::size_t i = S.size(); i-- > 0;) {
    char c = S[i];
    if (IsPathSeparator(c) || c == ':' || (WithDot && c == '.')) return i;
  }
  return npos;
}

// Length of the "\\server\share" prefix of a UNC path.
std::size_t UncPrefixLength(std::string_view S) {
  int separators = 0;
  // Scanning starts past the two leading separators, and the second separator found ends the
  // prefix: "\\srv\share\x" gives 11, so the prefix is "\\srv\share". Without a second separator
  // the whole text is the prefix.
  for (std::size_t i = 2; i < S.size(); ++i) {
    if (IsPathSeparator(S[i]) && ++separators == 2) return i;
  }
  return S.size();
}

std::string Join(const std::string& Root, const std::vector<std::string>& Elements, char Separator) {
  std::string result = Root;
  for (std::size_t i = 0; i < Elements.size(); ++i) {
    if (i > 0) result += Separator;
    result += Elements[i];
  }
  return result;
}

}  // namespace

std::string ExtractFilePath(std::string_view FileName) {
  std::size_t i = LastDelimiter(FileName, false);
  return i == npos ? std::string() : std::string(FileName.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view FileName) {
  std::size_t i = LastDelimiter(FileName, false);
  if (i == npos) return {};
  std::size_t length = i + 1;
  // The trailing separator is dropped unless it is a root or one of a pair: "C:\a\b" gives i 4 and
  // length 4, so "C:\a". "C:\" and "\" keep their separator.
  if (i > 0 && IsPathSeparator(FileName[i]) && !IsPathSeparator(FileName[i - 1]) && FileName[i - 1] != ':') length = i;
  return std::string(FileName.substr(0, length));
}

std::string ExtractFileName(std::string_view FileName) {
  std::size_t i = LastDelimiter(FileName, false);
  return std::string(i == npos ? FileName : FileName.substr(i + 1));
}

std::string ExtractFileExt(std::string_view FileName) {
  std::size_t i = LastDelimiter(FileName, true);
  // Because separators also stop the search, a dot in a folder name is never taken: "a.b\c" stops
  // at the "\" and gives an empty extension.
  return (i != npos && FileName[i] == '.') ? std::string(FileName.substr(i)) : std::string();
}

std::string ExtractFileDrive(std::string_view FileName) {
  if (HasDrive(FileName)) return std::string(FileName.substr(0, 2));
  if (IsUnc(FileName)) return std::string(FileName.substr(0, UncPrefixLength(FileName)));
  return {};
}

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
  std::size_t i = LastDelimiter(FileName, true);
  // A name without an extension gets Extension appended at its end.
  if (i == npos || FileName[i] != '.') i = FileName.size();
  std::string result(FileName.substr(0, i));
  result += Extension;
  return result;
}

std::string IncludeTrailingPathDelimiter(std::string_view Path) {
  std::string result(Path);
  if (result.empty() || !IsPathSeparator(result.back())) result += (!Path.empty() && Path[0] == '/') ? '/' : '\\';
  return result;
}

std::string ExcludeTrailingPathDelimiter(std::string_view Path) {
  std::string result(Path);
  if (!result.empty() && IsPathSeparator(result.back())) result.pop_back();
  return result;
}

bool IsPathDelimiter(std::string_view S, int Index) {
  // Index is 1-based, so 0 and anything past the size answer false instead of reading out of
  // range.
  return Index >= 1 && static_cast<std::size_t>(Index) <= S.size() && IsPathSeparator(S[Index - 1]);
}

std::vector<std::string> SplitPathElements(std::string_view Rest, bool Absolute) {
  std::vector<std::string> elements;
  std::size_t i = 0;
  while (i < Rest.size()) {
    std::size_t j = i;
    while (j < Rest.size() && !IsPathSeparator(Rest[j])) ++j;
    std::string_view element = Rest.substr(i, j - i);
    // Skips the separator; when j reached the end, i passes the size and the loop ends.
    i = j + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // A ".." removes the element before it unless that element is itself a kept "..". Relative
      // "../../a/.." gives "..", "..", and absolute "/../a" gives "a".
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!Absolute) {
        elements.emplace_back("..");
      }
      continue;
    }
    elements.emplace_back(element);
  }
  return elements;
}

std::string ExpandFileName(std::string_view FileName) {
  if (FileName.empty()) return {};
  std::string root, relativeBase;
  std::string_view rest;
  char separator = '\\';
  if (IsUnc(FileName)) {
    std::size_t prefix = UncPrefixLength(FileName);
    root = std::string(FileName.substr(0, prefix)) + '\\';
    rest = FileName.substr(prefix);
  } else if (HasDrive(FileName)) {
    root = std::string(FileName.substr(0, 2)) + '\\';
    rest = FileName.substr(2);
  } else if (FileName[0] == '\\') {
    // A single leading "\" is rooted on DosDriveLetter's drive.
    root = std::string(1, DosDriveLetter()) + ":\\";
    rest = FileName.substr(1);
  } else {
    separator = '/';
    root = "/";
    if (FileName[0] == '/') {
      rest = FileName.substr(1);
    } else {
      // relativeBase owns the joined text that rest views, so the view stays valid. The name is
      // made absolute from the current folder before ".." is resolved.
      relativeBase = GetCurrentDir() + "/" + std::string(FileName);
      rest = relativeBase;
    }
  }
  std::vector<std::string> elements = SplitPathElements(rest, true);
  std::string result = Join(root, elements, separator);
  // The separator is only added after elements, so a bare root such as "C:\" keeps its single
  // separator.
  if (!elements.empty() && IsPathSeparator(FileName.back())) result += separator;
  return result;
}

std::string GetCurrentDir() {
  std::string buffer(PATH_MAX, '\0');
  // ERANGE means the buffer is too small, so it is doubled and getcwd tried again. Any other
  // failure gives an empty string.
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return FileNameFromDisk(buffer);
}

bool SetCurrentDir(const std::string& Dir) {
  std::string disk = MapPath(Dir);
  // An empty mapped path counts as failure without calling chdir.
  return !disk.empty() && ::chdir(disk.c_str()) == 0;
}

}  // namespace vx
