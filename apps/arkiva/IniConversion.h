// The one-time conversion of an older installation's set list, kept in the
// program's INI file, into the sets file.
#pragma once

#include <string>

namespace vx {

// Writes XmlPath with one set per section of IniPath that describes a set
// (a section with "Path", "FileName" or "Files" entries; a section that
// holds only the run history is not a set): OutputFolder from "Path",
// FileName from "FileName" (default "Arkiva"), an error file, and one source
// entry per "Files" line that does not descend, with hidden and system files.
// Everything else keeps the defaults (zip mode, no schedule, no actions).
void ConvertIniSettings(const std::string& IniPath, const std::string& XmlPath);

}  // namespace vx
