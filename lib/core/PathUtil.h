// Path and folder helpers of the library: joining a folder and a name, making
// a path full against a base folder, creating every folder of a path, and
// testing names and folders.
//
// Paths keep the program's Windows form ("C:\DATA\X.DBF", "\BER\X.INI") and
// "\" and "/" are both separators, so a name joined onto the program's own
// Linux folder still works; the run-time maps a path when it touches the
// disk. A path that begins with a single "\" lies on the DOS suite's drive.
// None of these helpers raises: a path that does not exist gives empty names
// and False.
#pragma once

#include <string>
#include <string_view>

#include "rtl/DiskFileSets.h"

namespace vx {

class TStringList;

// Name when Folder is empty; Folder + Name when Folder ends with a separator;
// else Folder + "\" + Name, or Folder + "/" + Name for a Linux folder (one
// that starts with "/"), so that a path is written in one form.
std::string JoinPath(std::string_view Folder, std::string_view Name);
// Path without one trailing separator; unchanged when it is one byte or
// shorter, does not end with a separator, or is a drive root ("C:\").
std::string RemoveTrailingBackslash(std::string_view Path);
// A full path: a Path holding ":" is made full by itself; a Path that begins
// with a separator is full already (on the DOS suite's drive, or a Linux
// path); any other Path is taken relative to Base (the current folder when
// Base is empty). "." and ".." are resolved.
std::string ExpandPathFrom(std::string_view Base, std::string_view Path);
// True when Path is an existing folder.
bool FolderExists(const std::string& Path);
// The name of Path's last element as the disk spells it; empty when it does
// not exist. Linux keeps no separate short (8.3) names, so ShortFileNameOf
// gives the same name.
std::string LongFileNameOf(const std::string& Path);
std::string ShortFileNameOf(const std::string& Path);
// Path with every element after the first replaced by its name on the disk
// (an element that does not exist becomes empty); the first element (a drive
// such as "C:") stays as written.
std::string LongPathOf(const std::string& Path);
std::string ShortPathOf(const std::string& Path);
// Creates the folder named by the text before each separator of Path, from
// the first; with SkipExisting the folders that exist are passed. So only
// folders followed by a separator are created ("C:\a\b\" and
// "C:\a\b\file.txt" both create C:\a and C:\a\b). Returns the result of the
// last creation tried, True when none was. A level that cannot be made (and
// does not exist) ends it: False, with that creation's error as the last OS
// error (GetLastOSError), so the caller can say why.
bool CreateFolderPath(const std::string& Path, bool SkipExisting);
// Clears List (a new list, owned by the caller, when List is nullptr) and
// fills it with the names, without folder, of the entries that match the
// wildcard Mask: ordinary files always, hidden (2), system (4) and folder (16)
// entries when Attr holds that bit; with Attr exactly 16 only folders. Returns
// the list.
TStringList* ListFiles(const std::string& Mask, int Attr, TStringList* List);
// True when S holds at least one byte of Chars (False for an empty Chars).
bool ContainsAnyChar(std::string_view S, std::string_view Chars);
// False for an empty name and for a name holding < > " [ ] or |; ":", "\",
// "*" and "?" are allowed.
bool IsValidFileName(std::string_view Name);

// Why the system refused a file or folder, from its error number, in
// Hungarian as the programs tell it: a clause without a full stop, to follow
// "mert" or a colon ("nincs elég hely a lemezen"). A caller whose context
// says more (a file that is read, a folder that is missing) words those
// errors itself and leaves the rest to this.
std::string FileErrorReason(int Error);

// What the user is told of a set of files that a program left half done
// (TSetLeft, rtl/DiskFileSets.h: an export or a save cut short that could
// not be put back), or put back with a file saved meanwhile kept beside its
// name: its folder, its files (by name where they lie in that folder) and,
// for each, where the file beside it now stands (its earlier file, or the
// save kept beside), and why. Paths in the program's own form where a
// drive maps them (UnmapPath: "C:\TELE\Bev\..."). Whole sentences, on
// lines of their own.
std::string FileSetLeftText(const TSetLeft& Left);
// Whether Left is to be told now: once for each record and reason, whichever
// program of the user met it before, started as often as it may be (the
// user's settings keep what was told, with the record's path). True also
// when the settings cannot be read or written: telling twice is better
// than never.
bool FileSetLeftUntold(const TSetLeft& Left);
// Forgets what was told of sets whose record is gone from a folder that is
// there (what FileSetLeftUntold keeps), so that the store does not grow
// with every set ever left; what a version before kept without the
// record's path goes too. The programs call it as they start.
void ForgetToldSetsThatAreGone();

}  // namespace vx
