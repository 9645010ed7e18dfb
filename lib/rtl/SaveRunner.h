// How code without windows runs a save that may wait for another program
// (a set of files, or a whole file that another program's set names:
// DiskFileSets.h), so that the program's windows go on painting meanwhile:
// a save on the main thread goes through the runner that the program
// installs (core/ui/CoreUi.h: on a thread of its own, while the main
// thread's event loop runs). Until one is installed, and on any other
// thread, a save runs at once on the calling thread.
#pragma once

#include <functional>

namespace vx {

using TSaveWork = std::function<void()>;
using TSaveRunner = std::function<void(const TSaveWork& Save)>;

// Runs Save and returns when it has ended; what Save raises comes back to
// the caller. Save must not touch what only the main thread may touch
// (windows, the data the windows show).
void RunSave(const TSaveWork& Save);

// Installs the runner of the main thread's saves (before anything saves):
// it runs Save and returns when it has ended, raising what Save raised.
// Gives the runner set before; an empty one runs saves at once.
TSaveRunner SetSaveRunner(TSaveRunner Runner);

}  // namespace vx
