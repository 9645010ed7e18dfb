/*
 * Moves the settings between the registry key and the main window's start or the settings dialog,
 * with each function opening its own registry object on the key and creating it when missing. Read
 * and Write walk the same Margins table through member pointers, so the four margins share one
 * loop. A margin is optional on reading but always written.
 */
#include "tabula/TabulaSetup.h"

#include "rtl/Environment.h"
#include "rtl/Registry.h"
#include "tabula/TabulaSettings.h"

namespace vx {

namespace {

// Pairs a registry value name with the optional member it fills, so Read and Write need one loop
// over the four margins.
struct TMargin {
  const char* Name;
  std::optional<int> TTabulaSettings::*Value;
};
constexpr TMargin Margins[] = {{"LeftMargo", &TTabulaSettings::LeftMargo},
                               {"RightMargo", &TTabulaSettings::RightMargo},
                               {"TopMargo", &TTabulaSettings::TopMargo},
                               {"BottomMargo", &TTabulaSettings::BottomMargo}};

void OpenSettingsKey(TRegistry& Registry) { Registry.OpenKey(tabula::SettingsKey, true); }

std::string RemoveQuotes(std::string S) {
  std::erase(S, '"');
  return S;
}

}  // namespace

void TTabulaSettings::LoadSettings(const std::string& ProgramFolder, std::string& AbevPath, std::string& JavaPath) {
  // The defaults are written first, so both paths exist when they are read.
  tabula::WriteDefaultSettings(ProgramFolder);
  TRegistry Registry;
  OpenSettingsKey(Registry);
  JavaPath = RemoveQuotes(Registry.ReadString("JavaPath"));
  AbevPath = Registry.ReadString("AbevPath");
}

void TTabulaSettings::Read() {
  TRegistry Registry;
  OpenSettingsKey(Registry);
  XmlPath = Registry.ReadString("XmlPath");
  ImpPath = Registry.ReadString("ImpPath");
  AbevPath = Registry.ReadString("AbevPath");
  JavaPath = Registry.ReadString("JavaPath");
  BlackWhitePrint = Registry.ReadBool("BlackWhitePrint");
  BlockColorPrint = Registry.ReadBool("BlockColorPrint");
  PagePer = Registry.ReadInteger("PagePer");
  for (const TMargin& M : Margins) {
    this->*M.Value = Registry.ValueExists(M.Name) ? std::optional<int>(Registry.ReadInteger(M.Name)) : std::nullopt;
  }
}

void TTabulaSettings::Write() const {
  TRegistry Registry;
  OpenSettingsKey(Registry);
  Registry.WriteString("XmlPath", XmlPath);
  Registry.WriteString("ImpPath", ImpPath);
  Registry.WriteString("AbevPath", AbevPath);
  Registry.WriteString("JavaPath", JavaPath);
  Registry.WriteBool("BlackWhitePrint", BlackWhitePrint);
  Registry.WriteBool("BlockColorPrint", BlockColorPrint);
  Registry.WriteInteger("PagePer", PagePer);
  // An unset margin is written as 0, so after one Write every margin exists and the next Read
  // gives 0 rather than nullopt.
  for (const TMargin& M : Margins) Registry.WriteInteger(M.Name, (this->*M.Value).value_or(0));
}

std::string TTabulaSettings::ExportAsFolder(const std::string& ValueName) {
  TRegistry Registry;
  OpenSettingsKey(Registry);
  if (Registry.ValueExists(ValueName)) return Registry.ReadString(ValueName);
  // When no folder was stored, the proposal is HOME, or the root "/" when HOME is empty.
  std::string Home = GetEnvironmentVariable("HOME");
  return Home.empty() ? std::string("/") : Home;
}

void TTabulaSettings::SetExportAsFolder(const std::string& ValueName, const std::string& Folder) {
  TRegistry Registry;
  OpenSettingsKey(Registry);
  Registry.WriteString(ValueName, Folder);
}

}  // namespace vx
