/*
 * Maps registry-style Run values onto XDG desktop entry files. Writing splits the Windows command
 * line into arguments, converts each to UTF-8, quotes it for the Exec key and then escapes the
 * whole line as a key value. Reading undoes these steps in reverse order and rejoins the arguments
 * in the Windows form. Each public call that names an entry finds its file through EntryFile,
 * which rescans the folder to match the name without regard to case.
 */
#include "rtl/Autostart.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "rtl/AnsiStrings.h"
#include "rtl/DiskFiles.h"
#include "rtl/Process.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

const char* const Suffix = ".desktop";

// The entry's file: one whose name matches without regard to case, else the
// name as given. A "/" in the name cannot make it leave the folder.
std::string EntryFile(const std::string& Name) {
  std::string name = Name;
  // Replacing '/' keeps a name such as "a/b" inside the folder as "a_b.desktop".
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string folded = AnsiUpperCase(name);
  for (const std::string& existing : AutostartNames()) {
    // An existing "myapp.desktop" is reused for the name "MyApp", so a write replaces it instead
    // of adding a second entry.
    if (AnsiUpperCase(existing) == folded) {
      name = existing;
      break;
    }
  }
  return AutostartFolder() + "/" + AnsiToUtf8(name) + Suffix;
}

// One argument of an Exec line: quoted when it holds anything the format
// reserves, with ", `, $ and \ escaped inside the quotes.
std::string QuoteExecArgument(const std::string& Arg) {
  // An empty argument is written as a pair of quotes, so that splitting gives it back as an empty
  // argument rather than dropping it.
  if (!Arg.empty() && Arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`=") == std::string::npos) return Arg;
  std::string quoted = "\"";
  for (char c : Arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The Exec line's arguments, undoing QuoteExecArgument.
std::vector<std::string> SplitExec(const std::string& Exec) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < Exec.size()) {
    while (i < Exec.size() && Exec[i] == ' ') ++i;
    if (i >= Exec.size()) break;
    std::string arg;
    bool quoted = false;
    // Blanks separate arguments only outside quotes: "a b" in quotes followed by c gives the two
    // arguments a b and c. Inside quotes a backslash takes the next byte as it stands.
    while (i < Exec.size() && (quoted || Exec[i] != ' ')) {
      char c = Exec[i++];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && quoted && i < Exec.size()) {
        arg += Exec[i++];
      } else {
        arg += c;
      }
    }
    args.push_back(arg);
  }
  return args;
}

// A value of a desktop entry's key: "\" doubled, "%" doubled (a field code
// otherwise), line ends escaped.
std::string EscapeValue(const std::string& S) {
  std::string result;
  for (char c : S) {
    switch (c) {
      case '\\': result += "\\\\"; break;
      case '%': result += "%%"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      default: result += c;
    }
  }
  return result;
}

std::string UnescapeValue(const std::string& S) {
  std::string result;
  for (std::size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    // An unknown escape yields the escaped byte itself, \s yields a blank, and a backslash at the
    // very end is kept as it is.
    if (c == '\\' && i + 1 < S.size()) {
      char e = S[++i];
      result += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == 's' ? ' ' : e;
    } else if (c == '%' && i + 1 < S.size() && S[i + 1] == '%') {
      result += '%';
      ++i;
    } else {
      result += c;
    }
  }
  return result;
}

// A Windows command line from arguments: each quoted when it holds a blank.
std::string ToCommandLine(const std::vector<std::string>& Args) {
  std::string line;
  for (const std::string& arg : Args) {
    if (!line.empty()) line += ' ';
    line += (arg.empty() || arg.find_first_of(" \t") != std::string::npos) ? "\"" + arg + "\"" : arg;
  }
  return line;
}

}  // namespace

std::string AutostartFolder() {
  return UserConfigFolder() + "/autostart";
}

bool AutostartExists(const std::string& Name) {
  struct stat st;
  return ::stat(EntryFile(Name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadAutostart(const std::string& Name, std::string& CommandLine) {
  std::string text;
  if (!ReadDiskFile(EntryFile(Name), text)) return false;
  bool inEntry = false;
  for (std::size_t start = 0; start < text.size();) {
    // Without a final newline find gives npos, which min turns into the text's end; start then
    // passes the end and the loop stops.
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Only an Exec key inside the [Desktop Entry] group counts, and the first one found is used.
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry && line.compare(0, 5, "Exec=") == 0) {
      std::vector<std::string> args = SplitExec(UnescapeValue(line.substr(5)));
      for (std::string& arg : args) arg = Utf8ToAnsi(arg);
      CommandLine = ToCommandLine(args);
      return true;
    }
  }
  return false;
}

void WriteAutostart(const std::string& Name, const std::string& CommandLine) {
  std::string program, tail;
  SplitCommandLine(CommandLine, program, tail);
  std::string exec = QuoteExecArgument(AnsiToUtf8(program));
  for (const std::string& arg : SplitArguments(tail)) {
    exec += ' ';
    exec += QuoteExecArgument(AnsiToUtf8(arg));
  }
  // The Exec line is quoted first and escaped second, so a backslash added by quoting is doubled
  // again; ReadAutostart unescapes before splitting to match.
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + EscapeValue(AnsiToUtf8(Name)) +
                      "\nExec=" + EscapeValue(exec) + "\nX-GNOME-Autostart-enabled=true\n";
  ForceDiskDirectories(AutostartFolder());
  WriteDiskFileAtomically(EntryFile(Name), entry);
}

bool DeleteAutostart(const std::string& Name) { return ::unlink(EntryFile(Name).c_str()) == 0; }

std::vector<std::string> AutostartNames() {
  std::vector<std::string> names;
  // The closedir deleter closes the folder on every return, and a missing folder gives an empty
  // list.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(AutostartFolder().c_str()), ::closedir);
  if (!dir) return names;
  const std::size_t suffix = std::char_traits<char>::length(Suffix);
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    // The name must be longer than the suffix, so a file named just ".desktop" is skipped.
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, Suffix) == 0) {
      names.push_back(Utf8ToAnsi(name.substr(0, name.size() - suffix)));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vx
