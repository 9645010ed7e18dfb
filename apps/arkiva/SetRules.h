// Rules a backup set must keep before it is saved or run.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vx {

// One source entry: its text (a folder, a file, or a folder with a mask)
// and whether it descends into sub-folders.
struct TSourceEntry {
  std::string Name;
  bool SubDir = true;
};

// The source entry whose files would include the output folder (so that
// every run would archive the earlier archives): the output folder is the
// entry's folder, or lies below it when the entry descends. The folder of a
// mask or of an existing file is the one that holds it; any other name is a
// folder itself, also one that does not exist (the run reports it missing).
// Paths are compared in their Windows form without regard to case, "/" and
// "\" alike. Empty when no entry does, or when the output folder is empty.
std::string SourceHoldingOutput(const std::string& OutputFolder, const std::vector<TSourceEntry>& Sources);

// The message that refuses such a set.
std::string OutputInsideSourceMessage(const std::string& SetName, const std::string& Source);

// Whether a file or folder that the user picked (in a dialog, or dropped from
// the desktop), named as the program names it, can be a source or exclusion
// entry: the entry must find that very file or folder on every run. A name
// that code page 1250 cannot hold comes with "?" in place of its letters,
// which the entry would take for a wildcard and so match other names; "?"
// and "*" in a name itself do the same; and a Linux name that holds "\"
// cannot be reached. Empty when the name can be kept; else the message that
// refuses it (UnkeptNameMessage).
std::string PickedEntryRefusal(const std::string& Name);

// The message that refuses a name that a set cannot keep exactly.
std::string UnkeptNameMessage(const std::string& Name);

// Whether a folder that a run writes into (the output, work or duplicate
// folder), as the set holds it, is the folder the user chose: a name read
// from the settings file with letters that code page 1250 lacks has them
// written out ("<U+0395>", as the settings tree shows them), and one that a
// folder dialog handed over in code page 1250 has "?" in their place (no
// folder of Windows holds "?" or "*"); a run would make a new folder of that
// spelling. Empty when the folder can be kept; else the message that
// refuses it.
std::string TargetFolderRefusal(const std::string& Folder);

}  // namespace vx
