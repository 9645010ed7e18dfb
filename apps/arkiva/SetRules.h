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
// entry's folder, or lies below it when the entry descends. Paths are
// compared in their Windows form without regard to case, "/" and "\" alike.
// Empty when no entry does, or when the output folder is empty.
std::string SourceHoldingOutput(const std::string& OutputFolder, const std::vector<TSourceEntry>& Sources);

// The message that refuses such a set.
std::string OutputInsideSourceMessage(const std::string& SetName, const std::string& Source);

}  // namespace vx
