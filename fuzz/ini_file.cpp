// An INI file of the DOS suite through the library core's INI dialect: its
// sections, keys and values (with the macro conversion on and off).
#include <memory>

#include "FuzzSupport.h"
#include "core/IniFile.h"
#include "rtl/StringList.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string File = fuzz::ScratchFile("fuzz.ini", fuzz::AsText(Data, Size));
  for (bool Converting : {false, true}) {
    fuzz::Expect([&] {
      TVxIniFile Ini(nullptr);
      Ini.SetConverting(Converting);
      Ini.SetFileName(File);
      TStringList Sections;
      Ini.ReadSections(&Sections);
      for (int I = 0; I < Sections.Count() && I < 20; ++I) {
        const std::string& S = Sections.Strings(I);
        Ini.SectionExists(S);
        Ini.KeyExists(S, "Name");
        Ini.ReadString(S, "Name", "x");
        Ini.ReadBool(S, "Aktiv", false);
        TStringList Values;
        Ini.ReadKeyValues(S, "Mezo", &Values);
        Ini.SelectSection(S, true);
      }
    });
  }
  return 0;
}
