#include "arkiva/SetRules.h"

#include <algorithm>

#include "rtl/AnsiStrings.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// A folder in one comparable form: "\" separators, upper case, one trailing "\".
std::string Comparable(std::string Path) {
  std::replace(Path.begin(), Path.end(), '/', '\\');
  return IncludeTrailingPathDelimiter(AnsiUpperCase(ExcludeTrailingPathDelimiter(Path)));
}

// The folder a source entry takes its files from: the folder of a mask or
// of an existing file, else the entry itself. A name that does not exist
// names a folder to come (a run that makes the output folder below it makes
// it too), never its parent: it holds no files of the parent's, and the run
// reports it missing.
std::string SourceFolder(const std::string& Name) {
  std::string Last = Name.substr(Name.find_last_of("\\/") == std::string::npos ? 0 : Name.find_last_of("\\/") + 1);
  bool Mask = Last.find_first_of("*?") != std::string::npos;
  if (!Mask && !FileExists(Name)) return Name;
  return ExtractFilePath(Name);
}

}  // namespace

std::string SourceHoldingOutput(const std::string& OutputFolder, const std::vector<TSourceEntry>& Sources) {
  if (OutputFolder.empty()) return {};
  std::string Out = Comparable(OutputFolder);
  for (const TSourceEntry& S : Sources) {
    std::string Folder = SourceFolder(S.Name);
    if (Folder.empty()) continue;
    std::string In = Comparable(Folder);
    if (Out == In || (S.SubDir && Out.size() > In.size() && Out.compare(0, In.size(), In) == 0)) return S.Name;
  }
  return {};
}

std::string OutputInsideSourceMessage(const std::string& SetName, const std::string& Source) {
  return "A(z) " + SetName + " mentés cél könyvtára a mentendő \"" + Source +
         "\" alatt van: minden mentés a korábbi archívumokat is elmentené. Válasszon másik cél könyvtárat!";
}

std::string PickedEntryRefusal(const std::string& Name) {
  if (Name.find_first_of("*?") == std::string::npos && (FileExists(Name) || DirectoryExists(Name))) return {};
  return UnkeptNameMessage(Name);
}

std::string UnkeptNameMessage(const std::string& Name) {
  return "A(z) \"" + Name + "\" nem vehető fel: a nevében olyan jel van (az 1250-es kódlapon kívüli betű, "
         "\"?\", \"*\" vagy \"\\\"), amelyet a mentés nem tud pontosan megőrizni.";
}

std::string TargetFolderRefusal(const std::string& Folder) {
  if (Folder.find_first_of("*?") != std::string::npos) return UnkeptNameMessage(Folder);
  if (HoldsWrittenOutCharacter(Folder)) return UnkeptNameMessage(Folder);
  return {};
}

}  // namespace vx
