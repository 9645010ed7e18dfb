/*
 * Keeps per-user print polling settings in the registry: one base key holds the slot count and the
 * refresh interval, and each slot has a numbered subkey holding its input pattern, printer, font
 * and layout values. Every access opens its key through OpenKeyCreated, so missing keys are
 * created rather than reported. MigrateSettings copies older flat, suffixed values from the base
 * key into slot subkeys; until the count exists, PollingSlotCount reports 0 slots. Autostart
 * entries live apart from this, in the machine-wide Run key.
 */
#include "pagell/PagellSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/ProgramPath.h"
#include "rtl/Registry.h"
#include "rtl/Rounding.h"

namespace vx {

const char* const PagellKey = "SOFTWARE\\Vornel\\Server\\DosPrint";

namespace {

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Opens Key under HKEY_CURRENT_USER and creates it when missing, so callers get either a usable
// key or an ERegistryException.
std::unique_ptr<TRegistry> OpenKeyCreated(const std::string& Key) {
  auto Registry = std::make_unique<TRegistry>();
  Registry->SetRootKey(HKEY_CURRENT_USER);
  if (!Registry->OpenKey(Key, true)) throw ERegistryException("Failed to create key " + Key);
  return Registry;
}

// Slot indexes count from 0 but subkeys are numbered from 1, so index 2 maps to subkey "3".
std::string SlotSubkey(int SlotIndex) { return std::to_string(SlotIndex + 1); }

}  // namespace

std::string BaseKeyName() { return PagellKey; }

std::string SlotKeyName(int SlotIndex) { return BaseKeyName() + "\\" + SlotSubkey(SlotIndex); }

std::unique_ptr<TRegistry> OpenBaseKey() { return OpenKeyCreated(BaseKeyName()); }

std::unique_ptr<TRegistry> OpenSlotKey(int SlotIndex) { return OpenKeyCreated(SlotKeyName(SlotIndex)); }

// Starts from the TSlotSettings defaults and overwrites only the values present in the registry.
// Numeric values are clamped, so a stored value outside its range is read as the nearest bound.
TSlotSettings ReadSlotSettings(int SlotIndex) {
  using namespace PagellValues;
  TSlotSettings S;
  auto R = OpenSlotKey(SlotIndex);
  auto Str = [&](const char* Name, std::string& Value) {
    if (R->ValueExists(Name)) Value = R->ReadString(Name);
  };
  auto Int = [&](const char* Name, int& Value) {
    if (R->ValueExists(Name)) Value = R->ReadInteger(Name);
  };
  auto Number = [&](const char* Name, int& Value, TSlotRange Range) {
    if (R->ValueExists(Name)) Value = Range.Clamp(R->ReadInteger(Name));
  };
  auto Bool = [&](const char* Name, bool& Value) {
    if (R->ValueExists(Name)) Value = R->ReadBool(Name);
  };
  Str(Inputfile, S.InputFile);
  // Only slot 0 falls back to DefaultInputFile when the pattern is missing or empty.
  if (SlotIndex == 0 && S.InputFile.empty()) S.InputFile = DefaultInputFile;
  Str(Fontname, S.FontName);
  Int(Color, S.Color);
  Str(OutputPrinter, S.OutputPrinter);
  Bool(DefaultSetup, S.DefaultSetup);
  // Only whether a printer setup is stored is recorded here, not its contents.
  S.HasPrinterSetup = R->ValueExists(PrinterSetup);
  Number(LeftMargo, S.LeftMargo, MargoRange);
  Number(TopMargo, S.TopMargo, MargoRange);
  Number(CharScale, S.CharScale, CharScaleRange);
  Bool(Proportional, S.Proportional);
  Number(Scale, S.Scale, ScaleRange);
  Number(CharSpace, S.CharSpace, CharSpaceRange);
  return S;
}

// A missing or negative count gives 0 here, while SettingsSlotCount below gives at least 1, so
// slot 0 always exists for editing.
int PollingSlotCount() {
  auto R = OpenBaseKey();
  if (!R->ValueExists(PagellValues::PrinterCount)) return 0;
  return std::max(0, R->ReadInteger(PagellValues::PrinterCount));
}

int SettingsSlotCount() {
  auto R = OpenBaseKey();
  if (!R->ValueExists(PagellValues::PrinterCount)) return 1;
  return std::max(1, R->ReadInteger(PagellValues::PrinterCount));
}

std::optional<int> ReadRefresh() {
  auto R = OpenBaseKey();
  if (!R->ValueExists(PagellValues::Refresh)) return std::nullopt;
  const double Value = R->ReadFloat(PagellValues::Refresh);
  // A timer of 0 ms would poll without pause; NaN and the infinities have no interval.
  if (!std::isfinite(Value) || Value < 1 || Value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(Round(Value));
}

void WriteRefresh(double Milliseconds) { OpenBaseKey()->WriteFloat(PagellValues::Refresh, Milliseconds); }

// Returns whether it wrote. A value that is already equal but stored with a different type is
// still rewritten as a string.
bool WriteSlotString(int SlotIndex, const std::string& Name, const std::string& Value) {
  auto R = OpenSlotKey(SlotIndex);
  if (R->GetDataType(Name) == rdString && R->ReadString(Name) == Value) return false;
  R->WriteString(Name, Value);
  return true;
}

bool WriteSlotInteger(int SlotIndex, const std::string& Name, int Value) {
  auto R = OpenSlotKey(SlotIndex);
  if (R->GetDataType(Name) == rdInteger && R->ReadInteger(Name) == Value) return false;
  R->WriteInteger(Name, Value);
  return true;
}

// Booleans are stored as the integers 1 and 0, so change detection goes through WriteSlotInteger.
bool WriteSlotBool(int SlotIndex, const std::string& Name, bool Value) {
  return WriteSlotInteger(SlotIndex, Name, Value ? 1 : 0);
}

void DeleteSlotValue(int SlotIndex, const std::string& Name) { OpenSlotKey(SlotIndex)->DeleteValue(Name); }

// Returns the new slot's index, which is the old count: with 3 slots it writes 4 and returns 3.
// The subkey is created the first time it is opened.
int AddSlot() {
  const int Count = SettingsSlotCount();
  OpenBaseKey()->WriteInteger(PagellValues::PrinterCount, Count + 1);
  return Count;
}

// Refuses to drop the last slot or an out-of-range index. Deleting index 1 of 4 removes subkey
// "2", moves "3" to "2" and "4" to "3", then writes a count of 3; the delete has to come first so
// that each move finds its target free.
bool DeleteSlot(int SlotIndex) {
  const int Count = SettingsSlotCount();
  if (Count <= 1 || SlotIndex < 0 || SlotIndex >= Count) return false;
  auto R = OpenBaseKey();
  R->DeleteKey(SlotSubkey(SlotIndex));
  for (int Next = SlotIndex + 1; Next < Count; ++Next) R->MoveKey(SlotSubkey(Next), SlotSubkey(Next - 1), true);
  R->WriteInteger(PagellValues::PrinterCount, Count - 1);
  return true;
}

// Runs once, because a stored PrinterCount marks the settings as migrated. Group 0 uses the bare
// names and groups 1 to 5 add the suffixes "1" to "5"; each group that has any value becomes the
// next slot, so empty groups leave no gaps.
void MigrateSettings() {
  using namespace PagellValues;
  auto Base = OpenBaseKey();
  if (Base->ValueExists(PrinterCount)) return;
  struct TFlat {
    const char* Name;
    bool IsString;
  };
  static const TFlat kFlat[] = {
      {Inputfile, true}, {Fontname, true}, {OutputPrinter, true}, {LeftMargo, false}, {TopMargo, false}};
  std::vector<std::string> Moved;
  int Slot = 0;
  for (int Group = 0; Group < 6; ++Group) {
    const std::string Suffix = Group == 0 ? "" : std::to_string(Group);
    bool HadValues = false;
    for (const TFlat& F : kFlat) {
      const std::string FlatName = F.Name + Suffix;
      if (!Base->ValueExists(FlatName)) continue;
      auto SlotKey = OpenSlotKey(Slot);
      if (F.IsString) {
        SlotKey->WriteString(F.Name, Base->ReadString(FlatName));
      } else {
        SlotKey->WriteInteger(F.Name, Base->ReadInteger(FlatName));
      }
      Moved.push_back(FlatName);
      HadValues = true;
    }
    if (HadValues) ++Slot;
  }
  Base->WriteInteger(PrinterCount, std::max(1, Slot));
  // Flat values are deleted only after every copy and the count are written.
  for (const std::string& Name : Moved) Base->DeleteValue(Name);
}

std::string SlotInputPattern(int SlotIndex) {
  auto R = OpenSlotKey(SlotIndex);
  std::string Pattern = R->ValueExists(PagellValues::Inputfile) ? R->ReadString(PagellValues::Inputfile) : "";
  Pattern = UnquotePattern(Pattern);
  if (SlotIndex == 0 && Pattern.empty()) Pattern = DefaultInputFile;
  return Pattern;
}

// Trims, strips one enclosing pair of double quotes, and trims again: ` " C:\in\*.txt " ` becomes
// `C:\in\*.txt`.
std::string UnquotePattern(std::string_view Text) {
  std::string S = Trim(std::string(Text));
  if (S.size() >= 2 && S.front() == '"' && S.back() == '"') S = Trim(S.substr(1, S.size() - 2));
  return S;
}

// Returns an empty string when the pattern is acceptable, otherwise a Hungarian message. It
// rejects empty patterns, patterns without a file name, existing directories given without
// wildcards, and wildcards in the directory part.
std::string CheckInputPattern(const std::string& Pattern) {
  const std::string P = UnquotePattern(Pattern);
  if (P.empty()) return "Az input file név nem lehet üres.";
  const std::string Name = ExtractFileName(P);
  if (Name.empty() || (Name.find_first_of("*?") == std::string::npos && DirectoryExists(P)))
    return "Az input file név egy könyvtárat ad meg, nem file-t: " + P;
  if (ExtractFilePath(P).find_first_of("*?") != std::string::npos)
    return "Az input file név könyvtár részében nem lehet * vagy ?: " + P;
  return {};
}

// Validation throws before the registry is touched, and the pattern is stored in its unquoted
// form.
bool WriteSlotInputFile(int SlotIndex, const std::string& Text) {
  if (const std::string Problem = CheckInputPattern(Text); !Problem.empty()) throw EInputPatternError(Problem);
  return WriteSlotString(SlotIndex, PagellValues::InputFile, UnquotePattern(Text));
}

// Opens the key without creating it, so a missing Run key counts as not registered.
bool AutoStartExists(const std::string& Name) {
  TRegistry R;
  R.SetRootKey(HKEY_LOCAL_MACHINE);
  return R.OpenKey(kRunKey, false) && R.ValueExists(Name);
}

void AutoStartAdd(const std::string& Name) {
  TRegistry R;
  R.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!R.OpenKey(kRunKey, false)) throw ERegistryException(std::string("Failed to open key ") + kRunKey);
  const std::string Program = ProgramFileName();
  // The program path is quoted only when it contains a space.
  R.WriteString(Name, Program.find(' ') == std::string::npos ? Program : "\"" + Program + "\"");
}

void AutoStartRemove(const std::string& Name) {
  TRegistry R;
  R.SetRootKey(HKEY_LOCAL_MACHINE);
  // A missing Run key is ignored rather than reported.
  if (R.OpenKey(kRunKey, false)) R.DeleteValue(Name);
}

}  // namespace vx
