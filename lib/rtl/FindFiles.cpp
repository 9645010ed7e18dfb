/*
 * Lists a folder in the class library's FindFirst/FindNext shape by reading the whole folder at
 * once in FindFirstOnDisk. Each entry whose converted name matches the wildcard and whose
 * attributes are not excluded is stored with its info in a shared TFindState. The list is sorted
 * without regard to case, and Fill hands out one entry per call. FindFirst only maps the folder
 * part before handing over to FindFirstOnDisk; FindNext walks the stored list, and FindClose drops
 * the state, which every new search also does first.
 */
#include "rtl/FindFiles.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "rtl/AnsiStrings.h"
#include "rtl/DiskFiles.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/PathMapper.h"
#include "rtl/TextConv.h"

namespace vx {

// One search's snapshot, taken whole when it starts, so later changes to the folder do not show;
// Next indexes the entry the next Fill hands out.
struct TFindState {
  struct TEntry {
    std::string Name;
    std::string DiskName;
    std::string SortKey;
    int Time;
    int64_t Size;
    int Attr;
  };
  std::vector<TEntry> Entries;
  std::size_t Next = 0;
};

namespace {

// Copies the next stored entry into F and advances; once the list is used up it answers ENOENT and
// leaves F's fields as they were.
int Fill(TSearchRec& F) {
  TFindState& state = *F.FindHandle;
  if (state.Next >= state.Entries.size()) return ENOENT;
  const TFindState::TEntry& entry = state.Entries[state.Next++];
  F.Name = entry.Name;
  F.DiskName = entry.DiskName;
  F.Time = entry.Time;
  F.Size = entry.Size;
  F.Attr = entry.Attr;
  return 0;
}

}  // namespace

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
  FindClose(F);
  std::string diskFolder;
  const std::string folder = ExtractFilePath(Path);
  // A path with no folder part searches the current folder.
  if (!TryMapPath(folder.empty() ? "." : folder, diskFolder)) return ENXIO;
  return FindFirstOnDisk(diskFolder, ExtractFileName(Path), Attr, F);
}

int FindFirstOnDisk(const std::string& DiskFolder, const std::string& Mask, int Attr, TSearchRec& F) {
  FindClose(F);
  // The special attributes the caller did not ask for: Attr = faDirectory gives 0x0E, so hidden,
  // system and volume entries are left out while folders stay. Read-only and archive bits never
  // exclude.
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(DiskFolder.empty() ? "." : DiskFolder.c_str()), ::closedir);
  // A missing folder reports ENOTDIR, Windows' path-not-found, so that it is not taken for ENOENT,
  // nothing matched.
  if (!dir) return errno == ENOENT ? ENOTDIR : errno;
  // An empty mask matches nothing, but only after the folder proved listable.
  if (Mask.empty()) return ENOENT;
  auto state = std::make_shared<TFindState>();
  for (;;) {
    // readdir returns null both at the end and on error; errno, cleared first, tells the two
    // apart.
    errno = 0;
    const dirent* d = ::readdir(dir.get());
    if (!d) {
      if (errno != 0) return errno;
      break;
    }
    std::string_view diskName = d->d_name;
    if (diskName == "." || diskName == "..") continue;
    TFindState::TEntry entry;
    entry.Name = FileNameFromDisk(diskName);
    if (!MatchesWildcard(entry.Name, Mask)) continue;
    if (!DiskFileInfo(JoinDiskPath(DiskFolder, std::string(diskName)), entry.Attr, entry.Size, entry.Time)) {
      // Gone since the folder was read: not an entry any more. Any other
      // failure (a folder that may be read but not searched) means the
      // folder cannot be listed.
      if (errno == ENOENT) continue;
      return errno;
    }
    if (entry.Attr & F.ExcludeAttr) continue;
    entry.DiskName = diskName;
    entry.SortKey = AnsiUpperCase(entry.Name);
    state->Entries.push_back(std::move(entry));
  }
  // Ties on the case-blind key fall back to Name, then DiskName, so the order is fixed even for
  // names that differ only in case.
  std::sort(state->Entries.begin(), state->Entries.end(), [](const auto& A, const auto& B) {
    if (A.SortKey != B.SortKey) return A.SortKey < B.SortKey;
    return A.Name != B.Name ? A.Name < B.Name : A.DiskName < B.DiskName;
  });
  F.FindHandle = std::move(state);
  int result = Fill(F);
  // An empty result frees the state, so a following FindNext answers ENOENT at once.
  if (result != 0) FindClose(F);
  return result;
}

int FindNext(TSearchRec& F) {
  if (!F.FindHandle) return ENOENT;
  return Fill(F);
}

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

bool MatchesWildcard(std::string_view Name, std::string_view Mask) {
  const std::string name = AnsiUpperCase(Name);
  std::string mask = AnsiUpperCase(Mask);
  // A mask ending in "." asks for names without a further extension: as many
  // dots as the rest of the mask has.
  if (mask.size() > 1 && mask.back() == '.') {
    mask.pop_back();
    if (std::count(name.begin(), name.end(), '.') != std::count(mask.begin(), mask.end(), '.')) return false;
  }
  const std::size_t n = name.size(), m = mask.size();
  // match[i][j]: name from i matches mask from j; filled from the ends.
  std::vector<std::vector<char>> match(n + 1, std::vector<char>(m + 1, 0));
  // Columns run from the mask's end backward, so match[i][j+1], match[i+1][j] and match[i][k] for
  // k > j are ready when read.
  for (std::size_t j = m + 1; j-- > 0;) {
    for (std::size_t i = n + 1; i-- > 0;) {
      bool ok;
      if (j == m) {
        ok = i == n;
      } else if (mask.compare(j, std::string::npos, ".*") == 0) {
        // The rest of the mask is exactly ".*": true at the name's end or at a dot, which lets
        // "*.*" match "README".
        ok = i == n || name[i] == '.';
      } else if (mask[j] == '*') {
        // "*" either matches nothing or takes one more character and stays in place.
        ok = match[i][j + 1] || (i < n && match[i + 1][j]);
      } else if (mask[j] == '?') {
        ok = i < n && match[i + 1][j + 1];
        if (!ok && (i == n || name[i] == '.')) {
          std::size_t k = j;
          while (k < m && mask[k] == '?') ++k;
          ok = match[i][k];
        }
      } else {
        // Other characters match only themselves; both sides are already upper-cased.
        ok = i < n && name[i] == mask[j] && match[i + 1][j + 1];
      }
      match[i][j] = ok;
    }
  }
  return match[0][0];
}

}  // namespace vx
