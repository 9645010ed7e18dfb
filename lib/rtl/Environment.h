// Environment variables: reading our own, the Windows way (names without
// regard to case), and building an explicit environment for a child process
// without changing our own.
//
// Names and values are code page 1250 in the program and UTF-8 in the
// process's environment; they are converted here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// The value of one of our environment variables; empty when it is not set.
// A name that is not found as written is looked for without regard to case
// ("Path" finds PATH), as Windows' names are case-blind.
std::string GetEnvironmentVariable(std::string_view Name);
// The same, telling whether the variable is set at all.
bool FindEnvironmentVariable(std::string_view Name, std::string& Value);

// An environment block for a child: an ordered list of variables whose names
// are unique without regard to case. A value type.
class TEnvironment {
 public:
  // An empty environment.
  TEnvironment() = default;
  // A copy of this process's environment as it is now.
  static TEnvironment Current();

  // The value of a variable (exact name first, then without regard to case).
  bool Find(std::string_view Name, std::string& Value) const;
  std::string Value(std::string_view Name) const;

  // Sets a variable. A variable of the same name in another letter case is
  // replaced and keeps its spelling (Linux programs read names exactly).
  void SetValue(std::string_view Name, std::string_view Value);
  // Removes every variable of that name, whatever its letter case.
  void Remove(std::string_view Name);

  // Applies an environment line as DOS does: "Set NAME=value" or
  // "NAME=value" (the "Set " is dropped, without regard to case) sets NAME in
  // upper case, replacing any spelling of it, to everything after the first
  // "="; an empty value, or a line without "=", removes the variable. A line
  // of blanks does nothing.
  void SetLine(std::string_view Line);

  // The variables in their order, as name and value.
  const std::vector<std::pair<std::string, std::string>>& Variables() const { return FVariables; }

  // The block as the system takes it: "NAME=value" lines in UTF-8.
  std::vector<std::string> ToDisk() const;

 private:
  std::vector<std::pair<std::string, std::string>> FVariables;
};

}  // namespace vx
