// Temporary files and folders: the user's temporary folder and unique names
// in it, in the shapes of Windows' GetTempPath and GetTempFileName.
// Safe for concurrent use by several threads and processes.
#pragma once

#include <string>

namespace vx {

// The temporary folder, with a trailing "/": $TMPDIR when it is set, else /tmp/.
std::string GetTempPath();

// Creates a new empty file in the folder Path and gives its full name:
// Path, up to three characters of Prefix, four hexadecimal digits and ".TMP"
// ("ZTF1A2B.TMP"). An empty result when no such file can be created.
std::string GetTempFileName(const std::string& Path, const std::string& Prefix);

// Creates a new folder, readable by its owner only, in the temporary folder,
// named Prefix and six random characters; gives its full name with a trailing
// "/". Raises EInOutError when it cannot be created.
std::string CreateTempDir(const std::string& Prefix);

}  // namespace vx
