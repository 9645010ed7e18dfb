/*
 * Reads this process's environment without regard to case and keeps a separate list of variables
 * for a child, converting names and values between the program's code page and UTF-8 at the
 * process boundary. FindEnvironmentVariable first asks the process by exact name, then falls back
 * to a case-blind search of a fresh TEnvironment snapshot. TEnvironment's edits change only its
 * own list, which ToDisk turns back into system lines.
 */
#include "rtl/Environment.h"

#include <cstdlib>

#include "rtl/AnsiStrings.h"
#include "rtl/TextConv.h"

extern char** environ;

namespace vx {

namespace {

using TVariables = std::vector<std::pair<std::string, std::string>>;

// The variable of that name: written so, else the first without regard to case.
TVariables::const_iterator FindName(const TVariables& Variables, std::string_view Name) {
  for (auto it = Variables.begin(); it != Variables.end(); ++it) {
    if (it->first == Name) return it;
  }
  const std::string wanted = AnsiUpperCase(Name);
  for (auto it = Variables.begin(); it != Variables.end(); ++it) {
    if (AnsiUpperCase(it->first) == wanted) return it;
  }
  return Variables.end();
}

}  // namespace

bool FindEnvironmentVariable(std::string_view Name, std::string& Value) {
  if (Name.empty()) return false;
  if (const char* value = std::getenv(AnsiToUtf8(Name).c_str())) {
    Value = Utf8ToAnsi(value);
    return true;
  }
  return TEnvironment::Current().Find(Name, Value);
}

std::string GetEnvironmentVariable(std::string_view Name) {
  std::string value;
  FindEnvironmentVariable(Name, value);
  return value;
}

TEnvironment TEnvironment::Current() {
  TEnvironment result;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view line = *entry;
    std::size_t eq = line.find('=');
    // Entries without "=" or with an empty name are skipped.
    if (eq == std::string_view::npos || eq == 0) continue;
    result.FVariables.emplace_back(Utf8ToAnsi(line.substr(0, eq)), Utf8ToAnsi(line.substr(eq + 1)));
  }
  return result;
}

bool TEnvironment::Find(std::string_view Name, std::string& Value) const {
  auto it = FindName(FVariables, Name);
  if (it == FVariables.end()) return false;
  Value = it->second;
  return true;
}

std::string TEnvironment::Value(std::string_view Name) const {
  std::string value;
  Find(Name, value);
  return value;
}

void TEnvironment::SetValue(std::string_view Name, std::string_view Value) {
  if (Name.empty()) return;
  auto it = FindName(FVariables, Name);
  if (it != FVariables.end()) {
    // FindName returns a const_iterator, so the entry is reached by index to change it; the name
    // keeps its existing spelling.
    FVariables[static_cast<std::size_t>(it - FVariables.begin())].second = std::string(Value);
  } else {
    FVariables.emplace_back(std::string(Name), std::string(Value));
  }
}

void TEnvironment::Remove(std::string_view Name) {
  const std::string wanted = AnsiUpperCase(Name);
  std::erase_if(FVariables, [&](const auto& V) { return AnsiUpperCase(V.first) == wanted; });
}

void TEnvironment::SetLine(std::string_view Line) {
  std::string line = TrimLeft(Line);
  // "set path=x" becomes "path=x"; the "Set " is dropped only when something follows it.
  if (line.size() > 4 && SameText(line.substr(0, 4), "SET ")) line = TrimLeft(line.substr(4));
  if (line.empty()) return;
  std::size_t eq = line.find('=');
  // With no "=", substr takes the whole line as the name. The name is upper-cased, so "path=x"
  // sets PATH.
  std::string name = AnsiUpperCase(TrimRight(line.substr(0, eq)));
  if (name.empty()) return;
  Remove(name);
  // The text after the first "=" is kept as is, blanks included; "A=" only removes A.
  if (eq != std::string::npos && eq + 1 < line.size()) FVariables.emplace_back(name, line.substr(eq + 1));
}

std::vector<std::string> TEnvironment::ToDisk() const {
  std::vector<std::string> lines;
  lines.reserve(FVariables.size());
  for (const auto& [name, value] : FVariables) lines.push_back(AnsiToUtf8(name) + "=" + AnsiToUtf8(value));
  return lines;
}

}  // namespace vx
