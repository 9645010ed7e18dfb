// Automatic start with the session: the place of the Run key of the registry
// ("Software\Microsoft\Windows\CurrentVersion\Run"), kept as XDG autostart
// entries, one "<Name>.desktop" file per value in $XDG_CONFIG_HOME/autostart
// (default ~/.config/autostart). The value is a command line in the Windows
// form (a program, quoted when it holds blanks, then its arguments); it is
// stored as the entry's Exec line, quoted as the desktop entry format wants,
// and read back in the Windows form. Names are found without regard to case,
// as registry value names are. The registry object (rtl/Registry.h)
// routes the Run key here.
#pragma once

#include <string>
#include <vector>

namespace vx {

// The folder of the autostart entries (a disk path, UTF-8).
std::string AutostartFolder();

// Whether an entry of that name exists.
bool AutostartExists(const std::string& Name);
// The command line of an entry; false when there is none or it has no Exec line.
bool ReadAutostart(const std::string& Name, std::string& CommandLine);
// Writes the entry (atomically), creating the folder when needed. Raises
// EWriteError or EFCreateError when it cannot be written.
void WriteAutostart(const std::string& Name, const std::string& CommandLine);
// Removes the entry; false when there was none.
bool DeleteAutostart(const std::string& Name);
// The names of the entries, sorted.
std::vector<std::string> AutostartNames();

}  // namespace vx
