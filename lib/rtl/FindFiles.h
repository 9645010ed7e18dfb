// Folder listing in the class library's shape (FindFirst, FindNext,
// FindClose) and the Windows wildcards it matches with.
//
// The folder part of the search path goes through the path mapper; the name
// part is a Windows wildcard matched by our own code (MatchesWildcard). The
// entries come sorted by name without regard to case, which is the order
// Windows' own file system gives; "." and ".." are never listed.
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
  int ExcludeAttr = 0;  // the attributes that keep an entry out of this search
  std::shared_ptr<TFindState> FindHandle;
};

// Starts a search for the entries that match Path, a folder and a wildcard
// ("C:\DATA\*.DBF"). Attr chooses the special entries besides ordinary files:
// faHidden, faSysFile, faDirectory (faAnyFile: all). Fills F with the first
// entry and answers 0, or an error number (ENOENT when nothing matches or the
// folder does not exist or cannot be mapped).
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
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
