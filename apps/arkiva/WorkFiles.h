// Work files: the temporary files under which Arkiva writes an archive, a
// copy or the history before they take their real names. Each is named by a
// prefix (for a backup run: the program's mark and the set's name), 16
// random hexadecimal digits and ".TMP", and is held with an exclusive share
// mode while it is being written. A run that is killed leaves its work files
// behind; the next run of the same set finds them by their prefix and removes
// those that no open holds any more. Nothing else is ever removed.
//
// Paths here are disk paths (UTF-8, not mapped). Safe for concurrent use.
#pragma once

#include <functional>
#include <string>

namespace vx {

// The prefix of a backup set's work files: "~Arkiva-", the set's name as the
// disk spells it (with "/" and "\" as "_": a name cannot hold the one, and
// the program takes the other for a separator) and "-".
std::string WorkFilePrefix(const std::string& SetName);

// Whether a name (without folder) is that of a work file of Prefix.
bool IsWorkFileName(const std::string& DiskName, const std::string& Prefix);

// Creates a new, empty work file of Prefix in the folder DiskFolder, open for
// reading and writing with an exclusive share mode (rtl/ShareModes.h), and
// gives its descriptor (a run-time file handle); DiskPath receives its path.
// -1, with the reason in errno, when none can be created.
int CreateWorkFile(const std::string& DiskFolder, const std::string& Prefix, std::string& DiskPath);

// Removes the work files of Prefix from DiskFolder (with Recursive also from
// the folders below it; links to folders are not followed) that no open of
// any process holds; Removed is told the path of each one removed.
void RemoveWorkFiles(const std::string& DiskFolder, const std::string& Prefix, bool Recursive,
                     const std::function<void(const std::string& DiskPath)>& Removed);

}  // namespace vx
