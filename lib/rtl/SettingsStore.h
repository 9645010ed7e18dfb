// The settings store in the registry's place: typed values under keys, names
// without regard to case (ASCII and the Hungarian letters), one readable text
// file per registry root. TRegistry (rtl/Registry.h) is its interface for the
// program; this unit holds the file format and the sharing rules.
//
// The file, UTF-8, one item a line:
//   ; a comment
//   [Software\Vornel\Dorodadudud]            a key (its parents exist with it)
//   "JavaPath"=sz:"c:\\Program files\\x.bat"  a string (expand_sz: likewise)
//   "PagePer"=dword:00000001                 a 32-bit integer, hexadecimal
//   "Refresh"=hex:00,00,00,00,00,70,a7,40    binary bytes
// Values before the first key belong to the root itself. Inside quotes "\\",
// "\"", "\n", "\r", "\t" and "\xHH" stand for themselves; everything else is
// literal. A line that is none of these makes the file damaged: reading it
// raises ERegistryException naming the file and the line.
//
// Sharing: a reader takes the file as it is (it is only ever replaced whole,
// by a rename); a writer locks "<file>.lock" (flock), reads the file again,
// changes only what it writes and replaces the file atomically. So two of our
// programs can use one store at once, and a writer killed half-way leaves the
// old file whole. Safe for concurrent use by several threads.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TSettingsValue {
  std::string Name;  // code page 1250, as first written
  TRegDataType DataType = rdUnknown;
  std::string Data;  // text (code page 1250), 4 bytes little-endian, or the bytes
};

struct TSettingsKey {
  std::string Path;  // "Software\Vornel", as first written; "" for the root
  std::vector<TSettingsValue> Values;

  TSettingsValue* FindValue(std::string_view Name);
  const TSettingsValue* FindValue(std::string_view Name) const;
  void SetValue(std::string_view Name, TRegDataType DataType, std::string Data);
  bool DeleteValue(std::string_view Name);
};

// The content of one store file.
class TSettingsTree {
 public:
  TSettingsTree();

  // A key path with its empty elements dropped ("\a\\b\" is "a\b").
  static std::string NormalizePath(std::string_view Path);

  TSettingsKey* FindKey(std::string_view Path);
  const TSettingsKey* FindKey(std::string_view Path) const;
  // The key, created with its missing parents.
  TSettingsKey& CreateKey(std::string_view Path);
  // Removes a key with everything under it; the root cannot go.
  bool DeleteKey(std::string_view Path);
  // The names of the key's direct subkeys, in the order of their folded names.
  std::vector<std::string> SubKeyNames(std::string_view Path) const;
  // Copies a key with everything under it to another path (which is created).
  void CopyKey(std::string_view From, std::string_view To);

  std::string Serialize() const;
  // Raises ERegistryException when the text is damaged; FileName names the file in the message.
  static TSettingsTree Parse(std::string_view Text, const std::string& FileName);

 private:
  std::map<std::string, TSettingsKey> FKeys;  // by folded path; holds every key with its parents
};

// One store file on the disk, shared by threads and processes.
class TSettingsStore {
 public:
  // The store kept in the file at DiskPath (UTF-8); one object per file and process.
  static std::shared_ptr<TSettingsStore> Open(const std::string& DiskPath);
  explicit TSettingsStore(std::string DiskPath);
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  // Calls Reader with the file's current content. Raises ERegistryException
  // when the file is damaged.
  void Read(const std::function<void(const TSettingsTree&)>& Reader);
  // Locks the file, reads it again, lets Change alter it and writes it back
  // atomically when Change answers true. Raises ERegistryException (a damaged
  // file) or the file errors of the write; the file then stays as it was.
  void Update(const std::function<bool(TSettingsTree&)>& Change);

 private:
  // Identifies one version of the file: a rename gives a new inode.
  struct TStamp {
    bool Exists = false;
    unsigned long long Device = 0, Inode = 0, Size = 0, Modified = 0, Changed = 0;
    bool operator==(const TStamp&) const = default;
  };
  TStamp CurrentStamp() const;
  // Brings FTree up to the file on disk. REQUIRES: FMutex held.
  void Refresh();

  std::string FDiskPath;
  std::mutex FMutex;
  TSettingsTree FTree;
  TStamp FStamp;
  bool FLoaded = false;
};

}  // namespace vx
