// The registry's place: TRegistry and TRegIniFile of the class library over
// our settings store (rtl/SettingsStore.h).
//
// Each root key is one file in the settings folder: $VX_SETTINGS_DIR when it
// is set (tests), else $XDG_CONFIG_HOME/Vornel, else ~/.config/Vornel. Key and
// value names are found without regard to case, values are typed (strings,
// 32-bit integers, binary data; Booleans are integers, floats and dates are
// 8 binary bytes, as the class library writes them), and every write goes to
// the file at once, so other objects and other programs see it.
// The Run key ("Software\Microsoft\Windows\CurrentVersion\Run", under any
// root) holds the XDG autostart entries (rtl/Autostart.h) instead.
//
// Errors are ERegistryException with the class library's texts: "Failed to get
// data for 'X'" (a value that is missing where one must be read), "Invalid data
// type for 'X'" (a value of another type), "Failed to set data for 'X'" (a
// write refused), and a damaged settings file. An object is used by one thread
// at a time; several objects may work at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Object.h"
#include "rtl/SettingsStore.h"
#include "rtl/Types.h"

namespace vx {

using HKEY = unsigned;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// Access rights; only the right to set values and create keys is checked.
constexpr unsigned KEY_QUERY_VALUE = 0x0001;
constexpr unsigned KEY_SET_VALUE = 0x0002;
constexpr unsigned KEY_CREATE_SUB_KEY = 0x0004;
constexpr unsigned KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr unsigned KEY_READ = 0x20019;
constexpr unsigned KEY_WRITE = 0x20006;
constexpr unsigned KEY_ALL_ACCESS = 0xF003F;

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;
};

// The folder of the settings files (a disk path, UTF-8).
std::string SettingsFolder();

class TStrings;

class TRegistry : public TObject {
  VX_CLASS(TRegistry, TObject)

 public:
  TRegistry();
  explicit TRegistry(unsigned AAccess);
  ~TRegistry() override;

  HKEY RootKey() const { return FRootKey; }
  // Changing the root closes the open key.
  void SetRootKey(HKEY Value);
  unsigned Access() const { return FAccess; }
  void SetAccess(unsigned Value) { FAccess = Value; }
  bool LazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool Value) { FLazyWrite = Value; }  // kept for the shape: every write goes out at once
  // The open key's path ("" when none is open: values then live in the root).
  const std::string& CurrentPath() const { return FCurrentPath; }
  bool KeyOpen() const { return FKeyOpen; }

  // Opens a key, an absolute path ("\Software\...") or one relative to the open
  // key; with CanCreate it and its parents are created when missing. False
  // when it does not exist (or cannot be created: as on Windows, a key name
  // holds no control characters).
  bool OpenKey(const std::string& Key, bool CanCreate);
  // Opens an existing key for reading only: writes under it fail.
  bool OpenKeyReadOnly(const std::string& Key);
  void CloseKey();
  // Creates a key (relative as for OpenKey) without opening it. Raises
  // ERegistryException "Failed to create key X" when it cannot (also for a
  // name with a control character).
  bool CreateKey(const std::string& Key);
  // Deletes a key with everything under it; false when it does not exist.
  bool DeleteKey(const std::string& Key);
  bool KeyExists(const std::string& Key);
  bool HasSubKeys();
  // The open key's subkeys and values by name (the first spelling written);
  // the TStrings forms clear the list first.
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();
  void GetKeyNames(TStrings* Strings);
  void GetValueNames(TStrings* Strings);
  // Copies a key (relative to the open one) with everything under it to
  // NewName, then deletes the old one when Delete is set. Nothing happens
  // when OldName is missing, NewName exists or cannot be a key name.
  void MoveKey(const std::string& OldName, const std::string& NewName, bool Delete);

  bool ValueExists(const std::string& Name);
  bool DeleteValue(const std::string& Name);
  // Renames a value; nothing happens when OldName is missing or NewName exists.
  void RenameValue(const std::string& OldName, const std::string& NewName);
  // False when the value does not exist.
  bool GetDataInfo(const std::string& ValueName, TRegDataInfo& Value);
  // rdUnknown when missing.
  TRegDataType GetDataType(const std::string& ValueName);
  // The stored size in bytes (a string counts its closing zero); -1 when missing.
  int GetDataSize(const std::string& ValueName);

  // An empty string when the value is missing.
  std::string ReadString(const std::string& Name);
  int ReadInteger(const std::string& Name);
  bool ReadBool(const std::string& Name);
  double ReadFloat(const std::string& Name);
  TDateTime ReadDate(const std::string& Name);
  TDateTime ReadDateTime(const std::string& Name);
  TDateTime ReadTime(const std::string& Name);
  // Copies a binary value into Buffer and gives its size; 0 when it is
  // missing; raises when it is of another type or longer than BufSize.
  int ReadBinaryData(const std::string& Name, void* Buffer, int BufSize);

  void WriteString(const std::string& Name, const std::string& Value);
  void WriteExpandString(const std::string& Name, const std::string& Value);
  void WriteInteger(const std::string& Name, int Value);
  void WriteBool(const std::string& Name, bool Value);
  void WriteFloat(const std::string& Name, double Value);
  void WriteDate(const std::string& Name, TDateTime Value);
  void WriteDateTime(const std::string& Name, TDateTime Value);
  void WriteTime(const std::string& Name, TDateTime Value);
  void WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize);

 protected:
  // The full path of a key named as OpenKey takes it.
  std::string ResolveKey(const std::string& Key) const;

  std::string FCurrentPath;
  bool FKeyOpen = false;
  bool FReadOnlyKey = false;

 private:
  std::shared_ptr<TSettingsStore> Store() const;
  bool IsRunKey(const std::string& Path) const;
  bool FindValue(const std::string& Name, TSettingsValue& Value);
  // The value, raising "Failed to get data" when it is missing.
  TSettingsValue NeedValue(const std::string& Name);
  void PutValue(const std::string& Name, TRegDataType DataType, std::string Data);
  double ReadDouble(const std::string& Name);
  void WriteDouble(const std::string& Name, double Value);

  HKEY FRootKey = HKEY_CURRENT_USER;
  unsigned FAccess = KEY_ALL_ACCESS;
  bool FLazyWrite = true;
};

// The registry in the shape of an INI file: FileName is a key under the
// current user's root (created when missing), sections are its subkeys and
// idents their values. Integers and Booleans are written as strings, as the
// class library's TRegIniFile does, and read from strings or integers.
class TRegIniFile : public TRegistry {
  VX_CLASS(TRegIniFile, TRegistry)

 public:
  explicit TRegIniFile(const std::string& FileName, unsigned AAccess = KEY_ALL_ACCESS);
  const std::string& FileName() const { return FFileName; }

  // The registry's own forms stay available beside the INI forms.
  using TRegistry::DeleteKey;
  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  using TRegistry::WriteBool;
  using TRegistry::WriteInteger;
  using TRegistry::WriteString;

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // Fill Strings (cleared first) with the idents of a section, the sections,
  // and "ident=value" lines of a section.
  void ReadSection(const std::string& Section, TStrings* Strings);
  void ReadSections(TStrings* Strings);
  void ReadSectionValues(const std::string& Section, TStrings* Strings);
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);

 private:
  // Runs Action with the section's key open (created when Create is set),
  // then reopens the file's key. False when the section does not exist.
  template <typename F>
  bool InSection(const std::string& Section, bool Create, F Action);

  std::string FFileName;
};

}  // namespace vx
