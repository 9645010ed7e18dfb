// Folder listing in the class library's shape (FindFirst, FindNext,
// FindClose) and the Windows wildcards it matches with.
//
// The folder part of the search path goes through the path mapper; the name
// part is a Windows wildcard matched by our own code (MatchesWildcard). The
// entries come sorted by name without regard to case, which is the order
// Windows' own file system gives; "." and ".." are never listed.
//
// A search tells "nothing found" (ENOENT) from "the folder could not be
// listed" (any other error number), so that a caller that walks folders can
// report a folder it could not read instead of taking it for an empty one.
// A TSearchRec is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

struct TFindState;

struct TSearchRec {
  int Time = 0;         // last write, as a DOS date and time (FileAge)
  int64_t Size = 0;     // bytes; 0 for a folder
  int Attr = 0;         // fa... bits (rtl/Files.h)
  std::string Name;     // the entry's name without its folder (code page 1250)
  std::string DiskName; // the same as the disk spells it (UTF-8, or bytes that are not)
  int ExcludeAttr = 0;  // the attributes that keep an entry out of this search
  std::shared_ptr<TFindState> FindHandle;
};

// Starts a search for the entries that match Path, a folder and a wildcard
// ("C:\DATA\*.DBF"). Attr chooses the special entries besides ordinary files:
// faHidden, faSysFile, faDirectory (faAnyFile: all). Fills F with the first
// entry and answers 0. Otherwise it answers ENOENT when the folder was read
// and nothing in it matches, or the reason the folder could not be listed:
// ENOTDIR when it does not exist or is no folder (Windows' "path not
// found"), ENXIO when its path cannot be mapped (a drive without its
// variable), else the system's error number (EACCES, ENAMETOOLONG, EIO ...).
// An entry that vanishes while the folder is read is left out.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
// The same for a folder given by its path on the disk (UTF-8, not mapped):
// for walking folders whose names code page 1250 cannot hold. Mask is the
// wildcard that the entries' Name must match.
int FindFirstOnDisk(const std::string& DiskFolder, const std::string& Mask, int Attr, TSearchRec& F);
// The next entry: 0, or ENOENT when there are no more.
int FindNext(TSearchRec& F);
// Ends the search and frees what it holds.
void FindClose(TSearchRec& F);

// Whether a name matches a Windows wildcard, without regard to case (ASCII
// and the Hungarian letters): "*" matches any run of characters, "?" one
// character, or nothing where the name has a "." or its end; a mask ending in
// ".*" also matches a name without extension ("*.*" matches every name), and
// a mask ending in "." matches only names without a further extension: "*."
// lists the names without a dot.
bool MatchesWildcard(std::string_view Name, std::string_view Mask);

}  // namespace vx
