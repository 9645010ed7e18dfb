// Tabula's settings: the values of one key of the current user's registry
// (the settings store of rtl/Registry.h), tabula::SettingsKey.
// Every user of the key creates it when it is missing; value names are found
// without regard to case, Booleans are stored as integers (1 and 0).
//
// TTabulaSettings holds the values the settings dialog edits: the dialog
// reads them into its controls (Read), and writes them back on OK (Write).
// The print set-up reads the same object. LoadSettings is the main window's
// start: it writes the defaults a first start lacks and gives the two
// programs' paths.
#pragma once

#include <optional>
#include <string>

namespace vx {

class TTabulaSettings {
 public:
  // The main window's LoadSettings: writes the seven values a first start
  // lacks (tabula::WriteDefaultSettings, TabulaSettings.h), then gives
  // "AbevPath" as stored and "JavaPath" with every double quote removed.
  // Raises the registry's errors.
  static void LoadSettings(const std::string& ProgramFolder, std::string& AbevPath, std::string& JavaPath);

  // Reads the values: the four paths (empty when missing), the two print
  // switches and "PagePer" (the registry's error when one is missing or of
  // another type), and each margin that exists.
  void Read();
  // Writes the four paths, the two print switches, "PagePer" and all four
  // margins (a margin not set is written as 0).
  void Write() const;

  // The folder last chosen for an export copy ("XmlExportAs" or
  // "ImpExportAs"), or the user's home folder as the proposal when the value
  // does not exist.
  static std::string ExportAsFolder(const std::string& ValueName);
  static void SetExportAsFolder(const std::string& ValueName, const std::string& Folder);

  std::string XmlPath, ImpPath, AbevPath, JavaPath;
  bool BlackWhitePrint = false;
  bool BlockColorPrint = true;
  int PagePer = 1;  // 1 to 4
  // Millimetres, 0 to 1000; none: the printer's own margin.
  std::optional<int> LeftMargo, RightMargo, TopMargo, BottomMargo;
};

}  // namespace vx
