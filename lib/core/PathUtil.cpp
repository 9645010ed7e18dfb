#include "core/PathUtil.h"

namespace vx {
namespace {

inline bool IsSeparator(char C) { return C == '\\' || C == '/'; }
inline bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

}  // namespace

std::string JoinPath(std::string_view Folder, std::string_view Name) {
  if (Folder.empty()) return std::string(Name);
  std::string out(Folder);
  if (!IsSeparator(out.back())) out += '\\';
  out.append(Name);
  return out;
}

std::string RemoveTrailingBackslash(std::string_view Path) {
  if (Path.size() <= 1 || !IsSeparator(Path.back())) return std::string(Path);
  if (Path.size() == 3 && IsLetter(Path[0]) && Path[1] == ':') return std::string(Path);
  return std::string(Path.substr(0, Path.size() - 1));
}

bool ContainsAnyChar(std::string_view S, std::string_view Chars) {
  return !Chars.empty() && S.find_first_of(Chars) != std::string_view::npos;
}

bool IsValidFileName(std::string_view Name) { return !Name.empty() && !ContainsAnyChar(Name, "<>\"[]|"); }

}  // namespace vx
