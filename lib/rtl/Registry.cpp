/*
 * Provides registry-style key and value access backed by one settings file per root key. Each
 * TRegistry method resolves a key path relative to the open key, then reads or changes the
 * TSettingsTree of that root's file through TSettingsStore::Read or Update; Update callbacks
 * return whether anything changed. One fixed key path is not kept in the file at all and is routed
 * to the Autostart functions. FCurrentPath, FKeyOpen and FReadOnlyKey describe the open key, and
 * FAccess decides whether keys may be created or values written. TRegIniFile adds section/ident
 * access by opening a section key for one call and then restoring the previous open-key state.
 */
#include "rtl/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rtl/AnsiStrings.h"
#include "rtl/Autostart.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/NumConv.h"
#include "rtl/Strings.h"

namespace vx {

namespace {

// Each listed root has a file of its own. Any other root, HKEY_CURRENT_USER included, uses the
// CurrentUser file.
const char* RootFileName(HKEY Root) {
  switch (Root) {
    case HKEY_CLASSES_ROOT: return "ClassesRoot";
    case HKEY_LOCAL_MACHINE: return "LocalMachine";
    case HKEY_USERS: return "Users";
    case HKEY_CURRENT_CONFIG: return "CurrentConfig";
    default: return "CurrentUser";
  }
}

[[noreturn]] void GetDataFailed(const std::string& Name) {
  throw ERegistryException("Failed to get data for '" + Name + "'");
}
[[noreturn]] void InvalidType(const std::string& Name) {
  throw ERegistryException("Invalid data type for '" + Name + "'");
}
[[noreturn]] void SetDataFailed(const std::string& Name) {
  throw ERegistryException("Failed to set data for '" + Name + "'");
}

// Both string kinds count as text for type checks and for the size reported by GetDataInfo.
bool IsString(TRegDataType T) { return T == rdString || T == rdExpandString; }

// Windows allows printable characters only in key names; a line end would
// also break the settings file's "[key]" lines.
bool IsValidKeyPath(const std::string& Path) {
  // Any byte below 0x20, tab included, makes the path invalid.
  return std::none_of(Path.begin(), Path.end(), [](char C) { return static_cast<unsigned char>(C) < 0x20; });
}

// Replaces the list's contents inside BeginUpdate/EndUpdate, which TFinally keeps paired even if
// Add throws.
void Fill(TStrings* Strings, const std::vector<std::string>& Lines) {
  Strings->BeginUpdate();
  TFinally Done([Strings] { Strings->EndUpdate(); });
  Strings->Clear();
  for (const std::string& line : Lines) Strings->Add(line);
}

}  // namespace

std::string SettingsFolder() {
  // A set and non-empty VX_SETTINGS_DIR wins; otherwise a fixed subfolder of the user's
  // configuration folder is used.
  if (const char* dir = std::getenv("VX_SETTINGS_DIR"); dir && *dir) return dir;
  return UserConfigFolder() + "/Vornel";
}

// --- TRegistry ------------------------------------------------------------------

VX_CLASS_IMPL(TRegistry) {}
VX_CLASS_IMPL(TRegIniFile) {}

TRegistry::TRegistry() = default;
TRegistry::TRegistry(unsigned AAccess) : FAccess(AAccess) {}
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY Value) {
  // An open key belongs to the file of its root, so switching roots closes it. Setting the same
  // root keeps the key open.
  if (Value == FRootKey) return;
  CloseKey();
  FRootKey = Value;
}

std::shared_ptr<TSettingsStore> TRegistry::Store() const {
  // Opens the store for the current root's file on every call; HKEY_LOCAL_MACHINE, for example,
  // maps to LocalMachine.settings in the settings folder.
  return TSettingsStore::Open(SettingsFolder() + "/" + RootFileName(FRootKey) + ".settings");
}

bool TRegistry::IsRunKey(const std::string& Path) const {
  // Compared after normalizing and upper-casing, so differences in letter case still match the
  // fixed path.
  return AnsiUpperCase(TSettingsTree::NormalizePath(Path)) == "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN";
}

std::string TRegistry::ResolveKey(const std::string& Key) const {
  // A leading backslash, or having no open key, makes the path start from the root. Otherwise it
  // is joined to the open key: with "Software\App" open, "Sub" becomes "Software\App\Sub".
  if ((!Key.empty() && Key[0] == '\\') || !FKeyOpen || FCurrentPath.empty()) return TSettingsTree::NormalizePath(Key);
  return TSettingsTree::NormalizePath(FCurrentPath + "\\" + Key);
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  const std::string path = ResolveKey(Key);
  // The fixed autostart path always counts as existing.
  bool exists = IsRunKey(path);
  if (!exists) Store()->Read([&](const TSettingsTree& T) { exists = T.FindKey(path) != nullptr; });
  // Creating needs CanCreate, the create right and a valid path. The existence check is repeated
  // inside Update, and returning false there lets the store skip the write when the key is already
  // present.
  if (!exists && CanCreate && (FAccess & KEY_CREATE_SUB_KEY) && IsValidKeyPath(path)) {
    Store()->Update([&](TSettingsTree& T) {
      bool had = T.FindKey(path) != nullptr;  // another program may have made it meanwhile
      T.CreateKey(path);
      return !had;
    });
    exists = true;
  }
  // On failure the previously open key, if any, stays as it was.
  if (!exists) return false;
  FCurrentPath = path;
  FKeyOpen = true;
  FReadOnlyKey = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  // The read-only mark is set only after the key opened, so writes through it fail later.
  if (!OpenKey(Key, false)) return false;
  FReadOnlyKey = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FKeyOpen = false;
  FReadOnlyKey = false;
}

bool TRegistry::CreateKey(const std::string& Key) {
  const std::string path = ResolveKey(Key);
  // Unlike OpenKey, this throws instead of returning false when the right is missing or the path
  // is empty or invalid. An existing key returns true without a change.
  if (IsRunKey(path)) return true;
  if (!(FAccess & KEY_CREATE_SUB_KEY) || path.empty() || !IsValidKeyPath(path))
    throw ERegistryException("Failed to create key " + Key);
  Store()->Update([&](TSettingsTree& T) {
    bool had = T.FindKey(path) != nullptr;
    T.CreateKey(path);
    return !had;
  });
  return true;
}

bool TRegistry::DeleteKey(const std::string& Key) {
  const std::string path = ResolveKey(Key);
  // Deleting needs the set-value right, and the fixed autostart key is never deleted.
  if (IsRunKey(path) || !(FAccess & KEY_SET_VALUE)) return false;
  bool deleted = false;
  Store()->Update([&](TSettingsTree& T) { return deleted = T.DeleteKey(path); });
  return deleted;
}

bool TRegistry::KeyExists(const std::string& Key) {
  const std::string path = ResolveKey(Key);
  if (IsRunKey(path)) return true;
  bool exists = false;
  Store()->Read([&](const TSettingsTree& T) { exists = T.FindKey(path) != nullptr; });
  return exists;
}

bool TRegistry::HasSubKeys() { return !GetKeyNames().empty(); }

std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  // The autostart key has no subkeys and yields an empty list.
  if (!IsRunKey(FCurrentPath)) Store()->Read([&](const TSettingsTree& T) { names = T.SubKeyNames(FCurrentPath); });
  return names;
}

std::vector<std::string> TRegistry::GetValueNames() {
  // At the autostart key the value names are the autostart entries.
  if (IsRunKey(FCurrentPath)) return AutostartNames();
  std::vector<std::string> names;
  Store()->Read([&](const TSettingsTree& T) {
    if (const TSettingsKey* key = T.FindKey(FCurrentPath)) {
      for (const TSettingsValue& v : key->Values) names.push_back(v.Name);
    }
  });
  return names;
}

void TRegistry::GetKeyNames(TStrings* Strings) { Fill(Strings, GetKeyNames()); }
void TRegistry::GetValueNames(TStrings* Strings) { Fill(Strings, GetValueNames()); }

void TRegistry::MoveKey(const std::string& OldName, const std::string& NewName, bool Delete) {
  const std::string from = ResolveKey(OldName), to = ResolveKey(NewName);
  const std::string foldedFrom = AnsiUpperCase(from), foldedTo = AnsiUpperCase(to);
  // A key cannot move into itself.
  if (from.empty() || !IsValidKeyPath(to) || foldedTo == foldedFrom ||
      foldedTo.compare(0, foldedFrom.size() + 1, foldedFrom + "\\") == 0)
    return;
  Store()->Update([&](TSettingsTree& T) {
    // The source must exist and the target must not; otherwise nothing is written. The copy is
    // made before the optional delete.
    if (!T.FindKey(from) || T.FindKey(to)) return false;
    T.CopyKey(from, to);
    if (Delete) T.DeleteKey(from);
    return true;
  });
}

bool TRegistry::FindValue(const std::string& Name, TSettingsValue& Value) {
  // Autostart entries are read as string values holding their command.
  if (IsRunKey(FCurrentPath)) {
    std::string command;
    if (!ReadAutostart(Name, command)) return false;
    Value = {Name, rdString, command};
    return true;
  }
  bool found = false;
  Store()->Read([&](const TSettingsTree& T) {
    const TSettingsKey* key = T.FindKey(FCurrentPath);
    const TSettingsValue* v = key ? key->FindValue(Name) : nullptr;
    if (v) {
      Value = *v;
      found = true;
    }
  });
  return found;
}

// For readers that have no default: a missing value raises GetDataFailed.
TSettingsValue TRegistry::NeedValue(const std::string& Name) {
  TSettingsValue v;
  if (!FindValue(Name, v)) GetDataFailed(Name);
  return v;
}

void TRegistry::PutValue(const std::string& Name, TRegDataType DataType, std::string Data) {
  // Writing needs the set-value right and a key not opened read-only.
  if (!(FAccess & KEY_SET_VALUE) || FReadOnlyKey) SetDataFailed(Name);
  if (IsRunKey(FCurrentPath)) {
    // The autostart key accepts only string types, and any failure there becomes the same set-data
    // error.
    if (!IsString(DataType)) SetDataFailed(Name);
    try {
      WriteAutostart(Name, Data);
    } catch (const Exception&) {
      SetDataFailed(Name);
    }
    return;
  }
  Store()->Update([&](TSettingsTree& T) {
    // Creates the open key if it is missing. Storing the identical type and data returns false, so
    // no write happens.
    TSettingsKey& key = T.CreateKey(FCurrentPath);
    const TSettingsValue* old = key.FindValue(Name);
    if (old && old->DataType == DataType && old->Data == Data) return false;  // nothing to write
    key.SetValue(Name, DataType, std::move(Data));
    return true;
  });
}

bool TRegistry::ValueExists(const std::string& Name) {
  TSettingsValue v;
  return FindValue(Name, v);
}

bool TRegistry::DeleteValue(const std::string& Name) {
  // Returns false rather than raising when writing is not allowed.
  if (!(FAccess & KEY_SET_VALUE) || FReadOnlyKey) return false;
  if (IsRunKey(FCurrentPath)) return DeleteAutostart(Name);
  bool deleted = false;
  Store()->Update([&](TSettingsTree& T) {
    TSettingsKey* key = T.FindKey(FCurrentPath);
    return deleted = key && key->DeleteValue(Name);
  });
  return deleted;
}

void TRegistry::RenameValue(const std::string& OldName, const std::string& NewName) {
  // Does nothing without the right, when the old name is missing or when the new name is already
  // taken.
  if (!(FAccess & KEY_SET_VALUE) || FReadOnlyKey) return;
  if (IsRunKey(FCurrentPath)) {
    std::string command;
    if (!AutostartExists(NewName) && ReadAutostart(OldName, command)) {
      WriteAutostart(NewName, command);
      DeleteAutostart(OldName);
    }
    return;
  }
  Store()->Update([&](TSettingsTree& T) {
    TSettingsKey* key = T.FindKey(FCurrentPath);
    if (!key || !key->FindValue(OldName) || key->FindValue(NewName)) return false;
    TSettingsValue v = *key->FindValue(OldName);
    key->DeleteValue(OldName);
    key->SetValue(NewName, v.DataType, std::move(v.Data));
    return true;
  });
}

bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Value) {
  TSettingsValue v;
  if (!FindValue(ValueName, v)) {
    // A missing value leaves Value zeroed.
    Value = {};
    return false;
  }
  Value.RegData = v.DataType;
  // String sizes count a terminating zero, so "abc" reports 4.
  Value.DataSize = static_cast<int>(v.Data.size()) + (IsString(v.DataType) ? 1 : 0);
  return true;
}

TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

int TRegistry::GetDataSize(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

std::string TRegistry::ReadString(const std::string& Name) {
  TSettingsValue v;
  if (!FindValue(Name, v)) return {};
  if (!IsString(v.DataType)) InvalidType(Name);
  return v.Data;
}

int TRegistry::ReadInteger(const std::string& Name) {
  TSettingsValue v = NeedValue(Name);
  // Needs an rdInteger of exactly 4 bytes, read low byte first: bytes 01 02 00 00 give 513.
  if (v.DataType != rdInteger || v.Data.size() != 4) InvalidType(Name);
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(v.Data[i])) << (8 * i);
  return static_cast<int>(value);
}

bool TRegistry::ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }

double TRegistry::ReadDouble(const std::string& Name) {
  TSettingsValue v = NeedValue(Name);
  // Needs a binary value of exactly sizeof(double) bytes in host layout. The float, date and time
  // readers below all share this layout.
  if (v.DataType != rdBinary || v.Data.size() != sizeof(double)) InvalidType(Name);
  double value;
  std::memcpy(&value, v.Data.data(), sizeof value);
  return value;
}

double TRegistry::ReadFloat(const std::string& Name) { return ReadDouble(Name); }
TDateTime TRegistry::ReadDate(const std::string& Name) { return ReadDouble(Name); }
TDateTime TRegistry::ReadDateTime(const std::string& Name) { return ReadDouble(Name); }
TDateTime TRegistry::ReadTime(const std::string& Name) { return ReadDouble(Name); }

int TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int BufSize) {
  TSettingsValue v;
  // A missing value returns 0. Binary data and unknown-typed data are accepted, and data longer
  // than BufSize raises instead of being truncated.
  if (!FindValue(Name, v)) return 0;
  if ((v.DataType != rdBinary && v.DataType != rdUnknown) || static_cast<int>(v.Data.size()) > BufSize) {
    InvalidType(Name);
  }
  if (!v.Data.empty()) std::memcpy(Buffer, v.Data.data(), v.Data.size());
  return static_cast<int>(v.Data.size());
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) { PutValue(Name, rdString, Value); }

void TRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
  PutValue(Name, rdExpandString, Value);
}

// Low byte first, the layout ReadInteger expects: -1 becomes FF FF FF FF.
void TRegistry::WriteInteger(const std::string& Name, int Value) {
  std::string data(4, '\0');
  uint32_t u = static_cast<uint32_t>(Value);
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  PutValue(Name, rdInteger, std::move(data));
}

void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

void TRegistry::WriteDouble(const std::string& Name, double Value) {
  std::string data(sizeof Value, '\0');
  std::memcpy(data.data(), &Value, sizeof Value);
  PutValue(Name, rdBinary, std::move(data));
}

void TRegistry::WriteFloat(const std::string& Name, double Value) { WriteDouble(Name, Value); }
void TRegistry::WriteDate(const std::string& Name, TDateTime Value) { WriteDouble(Name, Value); }
void TRegistry::WriteDateTime(const std::string& Name, TDateTime Value) { WriteDouble(Name, Value); }
void TRegistry::WriteTime(const std::string& Name, TDateTime Value) { WriteDouble(Name, Value); }

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize) {
  // A BufSize of zero or less stores an empty value.
  PutValue(Name, rdBinary, std::string(static_cast<const char*>(Buffer), BufSize > 0 ? static_cast<std::size_t>(BufSize) : 0));
}

// --- TRegIniFile ------------------------------------------------------------------

TRegIniFile::TRegIniFile(const std::string& FileName, unsigned AAccess) : TRegistry(AAccess), FFileName(FileName) {
  // Opens, creating when allowed, the key named by FileName; sections are then resolved relative
  // to it. The result is not checked.
  OpenKey(FileName, true);
}

template <typename F>
bool TRegIniFile::InSection(const std::string& Section, bool Create, F Action) {
  TFinally Restore([this, SavedPath = FCurrentPath, SavedOpen = FKeyOpen, SavedReadOnly = FReadOnlyKey] {
    FCurrentPath = SavedPath;
    FKeyOpen = SavedOpen;
    FReadOnlyKey = SavedReadOnly;
  });
  if (!Section.empty() && !OpenKey(Section, Create)) return false;
  Action();
  return true;
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  // Default is kept when the section or ident is missing. A non-string value raises through
  // TRegistry::ReadString.
  std::string result = Default;
  InSection(Section, false, [&] {
    if (ValueExists(Ident)) result = TRegistry::ReadString(Ident);
  });
  return result;
}

int TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  int result = Default;
  InSection(Section, false, [&] {
    TRegDataInfo info;
    if (!GetDataInfo(Ident, info)) return;
    // String values are parsed, giving Default for text such as "12x". Any other type must be a
    // 4-byte integer or it raises.
    result = IsString(info.RegData) ? StrToIntDef(TRegistry::ReadString(Ident), Default) : TRegistry::ReadInteger(Ident);
  });
  return result;
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  // The section key is created if it is missing.
  InSection(Section, true, [&] { TRegistry::WriteString(Ident, Value); });
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  // Integers are stored as text: 42 becomes "42", which ReadInteger parses back through its string
  // branch.
  WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TRegIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
  std::vector<std::string> names;
  InSection(Section, false, [&] { names = GetValueNames(); });
  Fill(Strings, names);
}

void TRegIniFile::ReadSections(TStrings* Strings) { GetKeyNames(Strings); }

void TRegIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
  std::vector<std::string> lines;
  InSection(Section, false, [&] {
    // Builds "name=value" lines. A value that is not a string raises.
    for (const std::string& name : GetValueNames()) lines.push_back(name + "=" + TRegistry::ReadString(name));
  });
  Fill(Strings, lines);
}

// The section is deleted relative to the current key, with its values.
void TRegIniFile::EraseSection(const std::string& Section) { TRegistry::DeleteKey(Section); }

void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  // Removes one value from the section; the section key itself stays.
  InSection(Section, false, [&] { DeleteValue(Ident); });
}

}  // namespace vx
