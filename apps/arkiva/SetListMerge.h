// Two programs on one sets file: each keeps the set list as it read it, so
// that it can tell what it changed itself from what another program wrote
// meanwhile, and write its own changes over the other's instead of over its
// old copy. Sets are matched by name without regard to case, as the set list
// finds them; a rename is the removal of one name and the addition of another.
#pragma once

#include <string>
#include <vector>

namespace vx {

class TVxTreeDataNode;

// What a merge did to this program's set list.
struct TSetListMerge {
  // Sets that another program added, changed or removed, brought in here
  // (by the names they had in this program's list, or in the file's for a set
  // added there).
  std::vector<std::string> Taken;
  // Sets that both programs changed in different ways: the other program's
  // version was kept (in Taken too), this program's change is gone.
  std::vector<std::string> Conflicts;
};

// Whether two sets hold the same: element name, text (as the document gave
// it), attributes in order and child elements in order. A child element that
// holds nothing (no text, attribute or child) counts as missing: the set
// editor adds empty lists to a set it shows, which changes nothing.
bool SameSet(const TVxTreeDataNode* A, const TVxTreeDataNode* B);

// Brings into Ours (this program's set list element) what the file's set
// list Theirs changed against Base (the list as this program last read or
// wrote the file): a set that only the other program changed takes its
// version (added, changed or removed); a set that only this program changed
// keeps this program's; a set that both changed alike stays; a set that both
// changed in different ways takes the other program's version and is named
// in Conflicts. Base and Theirs may be nullptr (no list); neither changes.
// Ours is changed in place: sets that are not taken keep their elements;
// taken sets are replaced, removed, or added at the end.
TSetListMerge MergeSetLists(TVxTreeDataNode* Base, TVxTreeDataNode* Ours, TVxTreeDataNode* Theirs);

// Makes Ours (this program's set list) hold what Theirs holds, in Theirs'
// order: the sets that differ are replaced, removed or added, the others
// keep their elements. Gives the names of the sets that differed. Theirs
// may be nullptr (no list).
std::vector<std::string> RevertSetList(TVxTreeDataNode* Ours, TVxTreeDataNode* Theirs);

// The set that another program made of Base's set Name by renaming it: the
// name of a set of Theirs that Base lacks and that holds what Base's set
// held, but for its name; empty when there is none (the set was removed, or
// changed beside the rename). Base and Theirs as for MergeSetLists.
std::string RenamedTo(TVxTreeDataNode* Base, TVxTreeDataNode* Theirs, const std::string& Name);

}  // namespace vx
