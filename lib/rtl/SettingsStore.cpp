/*
 * Holds a tree of keys with typed values in memory, and reads and writes it as a text file of
 * "[path]" headers and quoted name=type:data lines. Open hands out one shared store per disk path.
 * Read reloads the file only when its stat stamp differs from the loaded one. Update takes an
 * exclusive flock on a ".lock" file beside the settings file, rereads it, lets the caller change a
 * copy, and writes the whole file back. Key paths and value names match through Fold, while each
 * key and value keeps the spelling it was first written with.
 */
#include "rtl/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "rtl/AnsiStrings.h"
#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"
#include "rtl/OSErrors.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// Both the map keys of the tree and value lookups go through this upper-casing, so "Run" and "RUN"
// name the same key or value.
std::string Fold(std::string_view Name) { return AnsiUpperCase(Name); }

// --- Writing ----------------------------------------------------------------

// A quoted string of the file: UTF-8, with the escapes the header lists.
std::string Quote(std::string_view Ansi) {
  std::string utf8 = AnsiToUtf8(Ansi);
  std::string result = "\"";
  // Escaping works on the UTF-8 bytes, so multibyte sequences (all bytes 0x80 and above) pass
  // unchanged; for example, byte 0x01 becomes "\x01".
  for (char c : utf8) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': result += "\\\\"; break;
      case '"': result += "\\\""; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", u);
          result += hex;
        } else {
          result += c;
        }
    }
  }
  return result + "\"";
}

// Example: integer 5 named Count gives "Count"=dword:00000005 (names quoted). rdBinary, and any
// type other than the three string and integer types, is written as hex and so reads back as
// rdBinary.
std::string ValueLine(const TSettingsValue& V) {
  std::string line = Quote(V.Name) + "=";
  switch (V.DataType) {
    case rdString: return line + "sz:" + Quote(V.Data);
    case rdExpandString: return line + "expand_sz:" + Quote(V.Data);
    case rdInteger: {
      uint32_t value = 0;
      // Data holds the integer little-endian, so bytes 05 00 00 00 give 5; a Data shorter than 4
      // bytes leaves the high bytes zero.
      for (std::size_t i = 0; i < 4 && i < V.Data.size(); ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(V.Data[i])) << (8 * i);
      char hex[16];
      std::snprintf(hex, sizeof hex, "dword:%08x", value);
      return line + hex;
    }
    default: {
      line += "hex:";
      for (std::size_t i = 0; i < V.Data.size(); ++i) {
        char hex[4];
        // Only the first byte has no comma, so bytes 0x01 and 0xAB give "hex:01,ab", and empty
        // data gives just "hex:".
        std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", static_cast<unsigned char>(V.Data[i]));
        line += hex;
      }
      return line;
    }
  }
}

// --- Reading ----------------------------------------------------------------

class TLineReader {
 public:
  // FPos only moves forward. A method that returns false may leave it moved, but ParseValue gives
  // up the whole line on any false, so nothing is retried from there.
  explicit TLineReader(std::string_view Line) : FLine(Line) {}
  bool AtEnd() const { return FPos >= FLine.size(); }
  bool Take(std::string_view Prefix) {
    if (FLine.substr(FPos).substr(0, Prefix.size()) != Prefix) return false;
    FPos += Prefix.size();
    return true;
  }
  // A quoted string, given back in code page 1250.
  bool Quoted(std::string& Ansi) {
    if (!Take("\"")) return false;
    std::string utf8;
    // An escaped quote is consumed by the escape branch, so only an unescaped quote ends the loop.
    // A line without a closing quote fails at the Take below.
    while (FPos < FLine.size() && FLine[FPos] != '"') {
      char c = FLine[FPos++];
      if (c != '\\') {
        utf8 += c;
        continue;
      }
      // A backslash as the last character of the line is damage.
      if (FPos >= FLine.size()) return false;
      char e = FLine[FPos++];
      switch (e) {
        case '\\': case '"': utf8 += e; break;
        case 'n': utf8 += '\n'; break;
        case 'r': utf8 += '\r'; break;
        case 't': utf8 += '\t'; break;
        case 'x': {
          if (FPos + 2 > FLine.size()) return false;
          int hi = HexDigitValue(FLine[FPos]), lo = HexDigitValue(FLine[FPos + 1]);
          if (hi < 0 || lo < 0) return false;
          // Any byte is accepted here, although Quote writes only control bytes and 0x7F this way.
          utf8 += static_cast<char>(hi * 16 + lo);
          FPos += 2;
          break;
        }
        default: return false;
      }
    }
    if (!Take("\"")) return false;
    Ansi = Utf8ToAnsi(utf8);
    return true;
  }
  // Hexadecimal bytes separated by commas (possibly none).
  bool HexBytes(std::string& Bytes) {
    while (!AtEnd()) {
      // ParseValue passes an empty Data, so the first byte needs no comma and every later byte
      // does. "01,ab" gives two bytes, "01ab" fails, and an empty rest gives no bytes.
      if (!Bytes.empty() && !Take(",")) return false;
      if (FPos + 2 > FLine.size()) return false;
      int hi = HexDigitValue(FLine[FPos]), lo = HexDigitValue(FLine[FPos + 1]);
      if (hi < 0 || lo < 0) return false;
      Bytes += static_cast<char>(hi * 16 + lo);
      FPos += 2;
    }
    return true;
  }
  bool Dword(std::string& Bytes) {
    // Exactly 8 hex digits must end the line, so "dword:5" is damage. "0000012c" gives 300, stored
    // as bytes 2c 01 00 00, the same order ValueLine reads.
    if (FLine.size() - FPos != 8) return false;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
      int d = HexDigitValue(FLine[FPos + i]);
      if (d < 0) return false;
      value = value * 16 + static_cast<uint32_t>(d);
    }
    FPos += 8;
    Bytes.clear();
    for (int i = 0; i < 4; ++i) Bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return true;
  }

 private:
  std::string_view FLine;
  std::size_t FPos = 0;
};

// Needs a quoted name, "=", one of the four type tags and its data, then the end of the line.
// Trailing text after a closing quote therefore makes the line damaged.
bool ParseValue(std::string_view Line, TSettingsValue& V) {
  TLineReader r(Line);
  if (!r.Quoted(V.Name) || !r.Take("=")) return false;
  bool ok;
  if (r.Take("sz:")) {
    V.DataType = rdString;
    ok = r.Quoted(V.Data);
  } else if (r.Take("expand_sz:")) {
    V.DataType = rdExpandString;
    ok = r.Quoted(V.Data);
  } else if (r.Take("dword:")) {
    V.DataType = rdInteger;
    ok = r.Dword(V.Data);
  } else if (r.Take("hex:")) {
    V.DataType = rdBinary;
    ok = r.HexBytes(V.Data);
  } else {
    return false;
  }
  return ok && r.AtEnd();
}

}  // namespace

// --- Keys and values ----------------------------------------------------------

TSettingsValue* TSettingsKey::FindValue(std::string_view Name) {
  // Every stored name is folded again on each lookup, a linear scan. SetValue keeps folded names
  // unique, so at most one value can match.
  const std::string folded = Fold(Name);
  for (TSettingsValue& v : Values) {
    if (Fold(v.Name) == folded) return &v;
  }
  return nullptr;
}

const TSettingsValue* TSettingsKey::FindValue(std::string_view Name) const {
  return const_cast<TSettingsKey*>(this)->FindValue(Name);
}

// An existing value keeps its first spelling but takes the new type and data. In Parse this means
// a repeated name overwrites the earlier line's data.
void TSettingsKey::SetValue(std::string_view Name, TRegDataType DataType, std::string Data) {
  TSettingsValue* v = FindValue(Name);
  if (!v) {
    Values.push_back({std::string(Name), DataType, {}});
    // The pointer is taken after push_back, which may move the vector's elements.
    v = &Values.back();
  }
  v->DataType = DataType;
  v->Data = std::move(Data);
}

bool TSettingsKey::DeleteValue(std::string_view Name) {
  TSettingsValue* v = FindValue(Name);
  if (!v) return false;
  // The pointer difference gives the index; the remaining values keep their order.
  Values.erase(Values.begin() + (v - Values.data()));
  return true;
}

// The root entry "" must exist because Serialize reads it with at(""). DeleteKey refuses the empty
// path, so it stays.
TSettingsTree::TSettingsTree() { FKeys[""].Path = ""; }

// Drops empty segments and does not fold case: "\Software\\Foo\" becomes "Software\Foo", and "" or
// "\" becomes "" (the root).
std::string TSettingsTree::NormalizePath(std::string_view Path) {
  std::string result;
  std::size_t i = 0;
  while (i < Path.size()) {
    std::size_t j = Path.find('\\', i);
    if (j == std::string_view::npos) j = Path.size();
    if (j > i) {
      if (!result.empty()) result += '\\';
      result.append(Path.substr(i, j - i));
    }
    i = j + 1;
  }
  return result;
}

TSettingsKey* TSettingsTree::FindKey(std::string_view Path) {
  auto it = FKeys.find(Fold(NormalizePath(Path)));
  return it == FKeys.end() ? nullptr : &it->second;
}

const TSettingsKey* TSettingsTree::FindKey(std::string_view Path) const {
  return const_cast<TSettingsTree*>(this)->FindKey(Path);
}

// Creates each ancestor in turn. For "A\B\C", end goes 1, 3, npos, giving the prefixes "A", "A\B"
// and "A\B\C". An empty path returns the root.
TSettingsKey& TSettingsTree::CreateKey(std::string_view Path) {
  const std::string path = NormalizePath(Path);
  TSettingsKey* key = &FKeys[""];
  for (std::size_t end = 0; end != std::string::npos && !path.empty();) {
    end = path.find('\\', end + 1);
    std::string prefix = path.substr(0, end);
    auto [it, added] = FKeys.try_emplace(Fold(prefix));
    // A key keeps the spelling it was first written with.
    if (added) it->second.Path = prefix;
    key = &it->second;
  }
  return *key;
}

bool TSettingsTree::DeleteKey(std::string_view Path) {
  const std::string folded = Fold(NormalizePath(Path));
  if (folded.empty()) return false;
  auto it = FKeys.find(folded);
  if (it == FKeys.end()) return false;
  FKeys.erase(it);
  // Every path under the key shares the prefix, so they lie together in the map.
  const std::string prefix = folded + "\\";
  // erase returns the next iterator, so the loop removes the whole contiguous range of
  // descendants.
  for (it = FKeys.lower_bound(prefix); it != FKeys.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    it = FKeys.erase(it);
  }
  return true;
}

// Scans the whole map and keeps keys exactly one segment below Path. Names come in folded order,
// including ancestors that CreateKey made without values.
std::vector<std::string> TSettingsTree::SubKeyNames(std::string_view Path) const {
  const std::string folded = Fold(NormalizePath(Path));
  const std::string prefix = folded.empty() ? std::string() : folded + "\\";
  std::vector<std::string> names;
  for (const auto& [key, entry] : FKeys) {
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
    if (key.find('\\', prefix.size()) != std::string::npos) continue;
    // Cuts the child's name from the stored spelling by the length of its folded form, which
    // relies on folding keeping the length.
    names.push_back(entry.Path.substr(entry.Path.size() - (key.size() - prefix.size())));
  }
  return names;
}

// Copies are gathered before any is created, so a target inside From's subtree is not copied again
// in the same pass. Copied values replace the target's, and an existing target keeps its spelling.
void TSettingsTree::CopyKey(std::string_view From, std::string_view To) {
  const std::string from = Fold(NormalizePath(From));
  const std::string to = NormalizePath(To);
  std::vector<TSettingsKey> copies;
  for (const auto& [key, entry] : FKeys) {
    if (key == from || (key.size() > from.size() && key.compare(0, from.size() + 1, from + "\\") == 0)) {
      TSettingsKey copy = entry;
      // The tail after From's length is kept. Copying "A" to "B" turns "A\x" into "B\x".
      copy.Path = to + entry.Path.substr(from.size());
      copies.push_back(std::move(copy));
    }
  }
  for (TSettingsKey& copy : copies) CreateKey(copy.Path).Values = std::move(copy.Values);
}

std::string TSettingsTree::Serialize() const {
  // The opening line starts with ';', so Parse skips it.
  std::string text = "; Vornel settings. Written by the programs; change it only while none of them runs.\n";
  // Root values come first with no header; Parse puts values seen before any header into the root.
  for (const TSettingsValue& v : FKeys.at("").Values) text += ValueLine(v) + "\n";
  for (auto it = FKeys.begin(); it != FKeys.end(); ++it) {
    if (it->first.empty()) continue;
    const std::string prefix = it->first + "\\";
    auto sub = FKeys.lower_bound(prefix);
    bool hasSubKeys = sub != FKeys.end() && sub->first.compare(0, prefix.size(), prefix) == 0;
    // A parent without values of its own comes back with its subkeys.
    if (it->second.Values.empty() && hasSubKeys) continue;
    // A key with neither values nor subkeys still gets a header, so it survives a reload.
    text += "\n[" + AnsiToUtf8(it->second.Path) + "]\n";
    for (const TSettingsValue& v : it->second.Values) text += ValueLine(v) + "\n";
  }
  return text;
}

// Strips a trailing CR, skips blank and ';' lines, switches the current key on "[path]" (creating
// it and its parents), and adds quoted value lines to the current key. Any other line raises with
// its 1-based number.
TSettingsTree TSettingsTree::Parse(std::string_view Text, const std::string& FileName) {
  TSettingsTree tree;
  TSettingsKey* key = &tree.FKeys[""];
  int number = 0;
  for (std::size_t start = 0; start < Text.size();) {
    std::size_t end = Text.find('\n', start);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    bool ok = false;
    if (line[0] == '[' && line.back() == ']' && line.size() > 2) {
      std::string path = Utf8ToAnsi(line.substr(1, line.size() - 2));
      // A header such as "[\]" normalizes to the root and counts as damage, like "[]".
      ok = !NormalizePath(path).empty();
      if (ok) key = &tree.CreateKey(path);
    } else if (line[0] == '"') {
      TSettingsValue v;
      ok = ParseValue(line, v);
      if (ok) key->SetValue(v.Name, v.DataType, std::move(v.Data));
    }
    if (!ok) {
      throw ERegistryException("The settings file " + FileName + " is damaged at line " + std::to_string(number));
    }
  }
  return tree;
}

// --- The file on the disk -------------------------------------------------------

std::shared_ptr<TSettingsStore> TSettingsStore::Open(const std::string& DiskPath) {
  // The statics live for the whole process. Stores are keyed by the exact path string, so one file
  // spelled two ways gets two stores.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<TSettingsStore>> stores;
  std::lock_guard<std::mutex> guard(mutex);
  auto& store = stores[DiskPath];
  if (!store) store = std::make_shared<TSettingsStore>(DiskPath);
  return store;
}

// Nothing is read until the first Read or Update.
TSettingsStore::TSettingsStore(std::string DiskPath) : FDiskPath(std::move(DiskPath)) {}

TSettingsStore::TStamp TSettingsStore::CurrentStamp() const {
  struct stat st;
  TStamp stamp;
  // When stat fails, the stamp stays as constructed, and Refresh takes its Exists flag as a
  // missing file. Times are in nanoseconds: seconds times 10^9 plus nanoseconds.
  if (::stat(FDiskPath.c_str(), &st) == 0) {
    stamp = {true,
             static_cast<unsigned long long>(st.st_dev),
             static_cast<unsigned long long>(st.st_ino),
             static_cast<unsigned long long>(st.st_size),
             static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL + st.st_mtim.tv_nsec,
             static_cast<unsigned long long>(st.st_ctim.tv_sec) * 1000000000ULL + st.st_ctim.tv_nsec};
  }
  return stamp;
}

void TSettingsStore::Refresh() {
  TStamp stamp = CurrentStamp();
  // Device and inode let a file replaced by another count as changed, and the change time catches
  // rewrites that keep the size and modification time.
  if (FLoaded && stamp == FStamp) return;
  std::string text;
  if (stamp.Exists && !ReadDiskFile(FDiskPath, text)) {
    throw ERegistryException("Cannot read the settings file " + FileNameFromDisk(FDiskPath) + ": " +
                             SysErrorMessage(errno));
  }
  // A missing file gives an empty tree. If Parse raises, FTree, FStamp and FLoaded keep their old
  // values.
  FTree = stamp.Exists ? TSettingsTree::Parse(text, FileNameFromDisk(FDiskPath)) : TSettingsTree();
  FStamp = stamp;
  FLoaded = true;
}

// Reader runs while FMutex is held and sees the tree only then. It must not call Read or Update on
// the same store, because std::mutex cannot be locked twice by one thread.
void TSettingsStore::Read(const std::function<void(const TSettingsTree&)>& Reader) {
  std::lock_guard<std::mutex> guard(FMutex);
  Refresh();
  Reader(FTree);
}

void TSettingsStore::Update(const std::function<bool(TSettingsTree&)>& Change) {
  std::lock_guard<std::mutex> guard(FMutex);
  std::size_t slash = FDiskPath.rfind('/');
  // Creates the missing parent folders with mode 0700; a path whose only slash is the leading one
  // skips this.
  if (slash != std::string::npos && slash > 0) ForceDiskDirectories(FDiskPath.substr(0, slash), 0700);
  const std::string lockPath = FDiskPath + ".lock";
  auto lockFailed = [&] {
    return ERegistryException("Cannot lock the settings file " + FileNameFromDisk(FDiskPath) + ": " +
                              SysErrorMessage(errno));
  };
  // The lock lives on a separate file because a lock on the settings file itself would not cover
  // the file that replaces it. The lock file is left in place.
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) throw lockFailed();
  int locked;
  // Retries when a signal interrupts the wait.
  do locked = ::flock(lock, LOCK_EX); while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Writing without the lock could lose another program's values.
    ERegistryException error = lockFailed();
    ::close(lock);
    throw error;
  }
  try {
    FLoaded = false;  // another program may have written it since: read it again under the lock
    Refresh();
    // Change works on a copy. If it returns false or raises, FTree stays as read from the disk,
    // and a failed write leaves it unchanged too.
    TSettingsTree changed = FTree;
    if (Change(changed)) {
      WriteDiskFileAtomically(FDiskPath, changed.Serialize());
      FTree = std::move(changed);
      FStamp = CurrentStamp();  // no other writer can come between: the lock is ours
    }
  } catch (...) {
    ::close(lock);
    throw;
  }
  ::close(lock);
}

}  // namespace vx
