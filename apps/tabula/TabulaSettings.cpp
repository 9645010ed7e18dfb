/*
 * Writes each of the seven settings with its default only when that value is missing, so a first
 * start fills the key and later starts change nothing.
 */
#include "TabulaSettings.h"

#include "rtl/Registry.h"

namespace vx::tabula {

const char* const SettingsKey = "Software\\Vornel\\Dorodadudud";

void WriteDefaultSettings(const std::string& ProgramFolder) {
  TRegistry Registry;
  Registry.OpenKey(SettingsKey, true);
  // Testing for the value before each write keeps a setting the user changed from being reset.
  auto String = [&](const char* Name, const std::string& Value) {
    if (!Registry.ValueExists(Name)) Registry.WriteString(Name, Value);
  };
  auto Integer = [&](const char* Name, int Value) {
    if (!Registry.ValueExists(Name)) Registry.WriteInteger(Name, Value);
  };
  String("JavaPath", "/usr/share/abevjava/abevjava.jar");
  String("AbevPath", "C:\\Program files\\Abev 2006\\Abev.exe");
  String("XmlPath", ProgramFolder + "Export");
  String("ImpPath", ProgramFolder + "Bev");
  Integer("BlackWhitePrint", 0);
  Integer("BlockColorPrint", 1);
  Integer("PagePer", 1);
  Registry.CloseKey();
}

}  // namespace vx::tabula
