// Helpers of the NTX tests: an index file opened straight through a proxy
// stream and a tree (no table), the fixtures' index list and their .order
// files, an index file's order and the DOS programs' edit of it, and a
// table with an index built on a key beside the evaluator of that key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/DbfExprParser.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "dbf/NtxTree.h"
#include "dbf/ProxyStream.h"

namespace vx::testing {

// The NTX fixtures of people.dbf and orders.dbf.
const std::vector<std::string>& NtxFixtureNames();

// The record numbers of <name>.order (without extension in Name).
std::vector<uint32_t> ReadOrderFile(const std::string& Name);

// An index file opened for the tests: the stream, the header image and the tree.
class TNtxTestFile {
 public:
  // Opens FileName (read-write unless ReadOnly, sharing with others).
  explicit TNtxTestFile(const std::string& FileName, bool ReadOnly = false);
  // Opens an image held in memory.
  explicit TNtxTestFile(const std::string& Bytes, int /*InMemory*/);
  ~TNtxTestFile();

  TVxNtxTree& Tree() { return FTree; }
  TProxyStream& Stream() { return FStream; }
  // Every entry, in index order, through ReadFirst.
  std::vector<TNtxEntry> Entries();
  // The record numbers through First and Next.
  std::vector<uint32_t> WalkForward(size_t Limit = 10000000);
  std::vector<uint32_t> WalkBackward(size_t Limit = 10000000);

 private:
  TProxyStream FStream;
  unsigned char FHeader[1024] = {};
  TVxNtxTree FTree;
};

}  // namespace vx::testing

namespace vx::testing {

// Writes an empty index file: a header for keys of KeySize bytes and one
// empty root page at 1024 (2,048 bytes).
void WriteEmptyNtx(const std::string& FileName, int KeySize, bool Unique = false, bool Desc = false);

}  // namespace vx::testing

namespace vx::testing {

// The records of an index file, first to last.
std::vector<int> FileOrder(const std::string& Ntx);
// The entries of an index file, first to last: each stored key with its record.
std::vector<std::pair<std::string, uint32_t>> EntriesOf(const std::string& Ntx);

// What the DOS programs' writer does to the index when it edits record
// RecNo's key from Old to New: the old entry goes and the new one goes in
// after the entries of its key already there. The tree puts it there under
// a record number above every other, which then becomes the record's. A
// failure of the test when the record has no entry under Old.
void EditInTheDosManner(const std::string& Ntx, const std::string& Old, const std::string& New, uint32_t RecNo);

}  // namespace vx::testing

namespace vx::testing {

// Table opened exclusively with the OEM setting and fold given, one index
// on Key built anew into NtxFile, and the expression evaluator of Key on
// the same table (its fold the one a new index takes: the locale's unless
// the table says otherwise).
struct TKeyedTable {
  TKeyedTable(const std::string& Table, const std::string& NtxFile, const char* Key, bool Oem,
              TDbfUpperFold Fold = ufAuto);
  TVxDbfNtx T;
  TVxNtxIndex* Index = nullptr;
  TVxDbfExprParser Evaluator;
};

}  // namespace vx::testing
