/*
 * Reads every section of the old INI file and adds one task per section that describes a set to a
 * save engine that is never started. It then has the engine write its sets to XmlPath. The INI is
 * read with "=" as separator and without a lock, and the engine's four pauses are zeroed before
 * any task is added.
 */
#include "arkiva/IniConversion.h"

#include "arkiva/VxThreadSave.h"
#include "core/IniFile.h"
#include "rtl/StringList.h"

namespace vx {

void ConvertIniSettings(const std::string& IniPath, const std::string& XmlPath) {
  TVxIniFile Ini;
  Ini.SetSeparate("=");
  Ini.SetLock(false);
  Ini.SetFileName(IniPath);
  // Never started; its thread ends at once when it is freed.
  TVxThreadSave Engine(nullptr);
  Engine.SetPauses({0, 0, 0, 0});
  TStringList Sections, Files;
  Ini.ReadSections(&Sections);
  for (int I = 0; I < Sections.Count(); ++I) {
    const std::string& Section = Sections.Strings(I);
    // The list is cleared for each section so that one section's Files values never carry into the
    // next.
    Files.Clear();
    Ini.ReadKeyValues(Section, "Files", &Files);
    if (!Ini.KeyExists(Section, "Path") && !Ini.KeyExists(Section, "FileName") && Files.Count() == 0) continue;
    TVxThreadSaveTask* Task = Engine.Saving()->Add();
    Task->SetName(Section);
    Task->DefineOutput()->SetCreateErrorFile(true);
    Task->DefineOutput()->SetOutputFolder(Ini.ReadString(Section, "Path", ""));
    Task->DefineOutput()->SetFileName(Ini.ReadString(Section, "FileName", "Arkiva"));
    for (int F = 0; F < Files.Count(); ++F) {
      TVxThreadSaveFile* Entry = Task->AddFiles()->Add();
      Entry->SetName(Files.Strings(F));
      Entry->SetSubDir(false);
      Entry->SetHidden(true);
      Entry->SetSystem(true);
    }
  }
  Engine.SaveToFile(XmlPath);
}

}  // namespace vx
