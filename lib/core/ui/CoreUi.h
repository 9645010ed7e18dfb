// What the library core asks of the visual layer, installed once at a
// program's start (after the application is initialised): windows of
// registered form classes opened by class name for the dictionary's form
// entries and the function pages (core/FormOpener.h), and the SQL wait
// cursor of the BDE helpers on the screen's cursor (core/Bde.h).
//
// Main thread only.
#pragma once

namespace vx {

// Installs the form opener and the screen-cursor hooks; calling it again
// changes nothing.
void InstallCoreUi();

// Tells the user, in a message box of the program's own, of each set of
// files that the program leaves half done (an export or a save cut short
// that cannot be put back: SetFileSetLeftHandler, rtl/DiskFileSets.h):
// once for each record and reason, across the user's programs and their
// starts (FileSetLeftUntold, core/PathUtil.h), whichever thread found it,
// when the main thread's event loop runs. And keeps the windows alive
// while a save waits for another program saving the same files (up to half
// a minute): a save that the main thread runs through RunSave
// (rtl/SaveRunner.h) runs on a thread of its own while the main thread's
// event loop runs; the windows paint but take no input until it ends (no
// second save starts meanwhile), and once it waits for the other program
// (SetFileSetWaitNotice) a small note of the program's own says so in
// Hungarian, under the busy cursor, until the save ends. A program calls it once, before
// anything saves.
void InstallFileSetNotices();

}  // namespace vx
