// The NTX index checker: walks a whole index file and reports every fault
// it finds instead of stopping at the first. A sound file has a readable
// header; every page of the tree is well formed (NtxFormat.h) and reached
// once; all leaves lie at one depth and inner pages have a child in every
// slot; keys ascend on every page and across pages (none equal in a unique
// index); the free list is a chain of empty
// pages outside the tree; and every page of the file is in the tree or on
// the free list. Given the entries the table calls for, it also checks that
// each is present exactly once and that there is no other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/NtxTree.h"

namespace vx {

struct TNtxCheckResult {
  std::vector<std::string> Problems;
  int64_t Entries = 0;
  int TreePages = 0;
  int FreePages = 0;
  int Depth = 0;
  bool Ok() const { return Problems.empty(); }
  // The problems, one a line.
  std::string Text() const;
};

struct TNtxCheckOptions {
  // Inner pages may have empty child fields (the Apollo/Halcyon deletion
  // style leaves them); leaves may then lie at different depths.
  bool AllowEmptyChildren = false;
  // Equal keys must stand in ascending record order, as this engine keeps
  // them (the DOS programs put a key that moved behind its equals).
  bool RecNoOrder = false;
  // When set, the entries the table calls for (stored keys, any order).
  const std::vector<TNtxEntry>* Expected = nullptr;
  // Entries of Expected may be missing (a unique index keeps one entry per
  // key, not necessarily of the first record that has it after edits).
  bool ExpectedSubset = false;
};

// Checks the tree an attached TVxNtxTree reads (its pending changes included).
TNtxCheckResult NtxCheck(TVxNtxTree& Tree, const TNtxCheckOptions& Options = {});

// Opens the file read-only (others may read and write), checks it and
// closes it. A file that cannot be opened is a problem too.
TNtxCheckResult NtxCheckFile(const std::string& FileName, const TNtxCheckOptions& Options = {});

}  // namespace vx
