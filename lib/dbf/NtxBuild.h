// The parts of an index build by external merge sort: TVxNtxRuns collects
// the entries of a table, sorts them in memory as one run while they fit the
// build's memory budget (which grows with the job up to a share of the
// machine's memory) and, beyond it, in sorted runs spilled to one temporary
// file and merged in one pass; either way the entries reach
// TVxNtxCompactIndex in key order, which writes an NTX file bottom-up.
//
// Page filling: every page but the last of each level is written with max
// items; the item after a full page goes up as the separator above it; at
// the end the last page of each level is written and the pages along the
// right edge that hold fewer than half items take half a page from their
// left neighbour. The built file has change counter 0 and no free pages.
//
// Runs: the block size a caller gives is checked as a run block
// (RunMax = ((B - A - 4) div (A + 2)) rounded down to an even number, for a
// block of B bytes and entries of A = key size + 4 bytes); a run holds at
// least RunMax entries, and as many as the table has records when the
// caller says how many and the budget allows. Entries are ordered by key
// and, for equal keys, by record number; a unique index keeps the entry of
// the lowest record number. The run file lies in the temporary folder and is
// removed with the runs, also when the build fails; a run that cannot be
// written fails the build. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/NtxFormat.h"

namespace vx {

class TProxyStream;
class TVxDbfCrypt;

// Writes an NTX file bottom-up through an open (or creatable) stream.
class TVxNtxCompactIndex {
 public:
  // Output: the index file's stream; an open stream is emptied, a closed one
  // created. Crypt (may be nullptr): pages are enciphered with their offset
  // when it is active. FileName names the file in messages.
  TVxNtxCompactIndex(TProxyStream* Output, TVxDbfCrypt* Crypt, const std::string& FileName);
  TVxNtxCompactIndex(const TVxNtxCompactIndex&) = delete;
  TVxNtxCompactIndex& operator=(const TVxNtxCompactIndex&) = delete;

  // Starts the file with Header (1024 bytes; the change counter Counter,
  // root 1024 and free list 0 are set here). Raises
  // "TVxNtxCompactIndex.CreateEmptyIndex: Index create error" when the
  // output cannot be had, or for an unusable header.
  void CreateEmptyIndex(const unsigned char* Header, uint16_t Counter = 0);
  // Appends an entry; entries must come in index order. Key is key-size bytes.
  void Add(const char* Key, uint32_t RecNo);
  // Writes the last page of each level, the header and the filled-up right
  // edge.
  void Finish();
  const unsigned char* Header() const { return FHeader; }

 private:
  void AddAt(int Level, unsigned char* Item);
  void StartLevel(int Level);
  void WritePage(uint32_t Offset, const unsigned char* Data);
  void FlushPages();
  void ReadPage(uint32_t Offset, unsigned char* Data);

  TProxyStream* FOutput;
  TVxDbfCrypt* FCrypt;
  std::string FFileName;
  unsigned char FHeader[NtxPageSize] = {};
  TNtxLayout FLayout;
  std::vector<std::unique_ptr<unsigned char[]>> FLevels;
  int FHighest = -1;
  uint32_t FNextPageOffset = 0;
  // Pages written one after another go out together.
  std::vector<unsigned char> FPending;
  uint32_t FPendingOffset = 0;
};

// A source of entries in key order.
class TVxNtxIndexIterator {
 public:
  virtual ~TVxNtxIndexIterator() = default;
  // Reads the first entry, or sets Eof.
  virtual void Open() = 0;
  // The following entry, or Eof.
  virtual void Next() = 0;
  bool Eof() const { return FEof; }
  const char* Key() const { return FKey; }
  uint32_t RecNo() const { return FRecNo; }

 protected:
  bool FEof = false;
  const char* FKey = nullptr;
  uint32_t FRecNo = 0;
};

// Reads one sorted run from the run file.
class TVxNtxBlockIterator : public TVxNtxIndexIterator {
 public:
  // The run of Count entries of EntrySize bytes (record number, key) at
  // Offset of the open file Handle, read BufferSize bytes at a time.
  TVxNtxBlockIterator(int Handle, int64_t Offset, int64_t Count, int EntrySize, int BufferSize,
                      const std::string& FileName);
  void Open() override;
  void Next() override;

 private:
  void Fill();
  int FHandle;
  int64_t FOffset;
  int64_t FLeft;
  int FEntrySize;
  std::string FFileName;
  std::unique_ptr<char[]> FBuffer;
  size_t FSize = 0;
  size_t FAt = 0;
  size_t FEnd = 0;
};

// Collects entries into sorted runs and merges them into a writer.
class TVxNtxRuns {
 public:
  // Keys compare as bytes, or by Compare when it is set, over the key size;
  // Desc reverses the order. Raises "TVxNtxIndex.CreateCompactIndex:
  // BlockBufferSize too large!" when RunMax would pass 65,535, and
  // "... BlockBufferSize too small!" when a run would hold fewer than two.
  // Expected (when above 0): the entries the caller expects; they are held
  // in memory as one run as far as the memory budget allows.
  TVxNtxRuns(int KeySize, int BlockBufferSize, bool Desc, bool Unique,
             std::function<int(const char*, const char*)> Compare = nullptr, int64_t Expected = 0);
  // Deletes the run file.
  ~TVxNtxRuns();
  TVxNtxRuns(const TVxNtxRuns&) = delete;
  TVxNtxRuns& operator=(const TVxNtxRuns&) = delete;

  static int RunMaxFor(int KeySize, int BlockBufferSize);
  // The memory a build may take for its entries and their sorting: an
  // eighth of the machine's memory, at least 64 MiB.
  static int64_t MemoryBudget();
  int RunMax() const { return FRunMax; }
  // Key is key-size bytes in stored form.
  void Add(const char* Key, uint32_t RecNo);
  // Sorts what is left and writes every entry, merged in index order, to
  // Writer (which the caller has started and finishes).
  void MergeInto(TVxNtxCompactIndex& Writer);
  // Runs written to the run file so far.
  int RunCount() const { return static_cast<int>(FRuns.size()); }
  int KeySize() const { return FKeySize; }

 private:
  struct TRun {
    int64_t Offset;
    int64_t Count;
  };
  // An entry of a build whose keys compare as bytes: the first sixteen bytes
  // of its key as big-endian numbers (zeros past its end; every bit flipped
  // for a descending index, so that the items sort ascending either way),
  // its record number and its place, under which the bytes past the
  // sixteenth are kept apart.
  struct TSortItem {
    uint64_t Head;
    uint64_t Tail;
    uint32_t RecNo;
    uint32_t Index;
  };
  struct TFree {
    void operator()(void* P) const;
  };
  // Makes room for Entries entries (their contents kept).
  void Reserve(size_t Entries);
  // Sorts the current run; Emit gets each entry kept (record number, key),
  // in index order.
  template <typename Sink>
  void SortCurrent(Sink&& Emit);
  template <typename Sink>
  void SortEntries(Sink&& Emit);
  template <typename Sink>
  void SortItems(Sink&& Emit);
  void FlushRun();
  int CompareKeys(const char* A, const char* B) const {
    int c = FCompare ? FCompare(A, B) : std::memcmp(A, B, static_cast<size_t>(FKeySize));
    return FDesc ? -c : c;
  }
  bool Less(const char* A, const char* B) const;
  void Merge(const std::vector<TRun>& Runs, size_t From, size_t To,
             const std::function<void(const char* Entry)>& Out);
  void MergeIterators(std::vector<std::unique_ptr<TVxNtxIndexIterator>>& Its,
                      const std::function<void(const char* Entry)>& Out);

  int FKeySize;
  int FEntrySize;
  int FRunMax;
  std::function<int(const char*, const char*)> FCompare;
  bool FDesc;
  bool FUnique;
  // The current run: FCount entries of FCapacity; it grows up to FLimit
  // entries before it goes to the run file. Keys compared as bytes are held
  // as sort items (and the bytes of longer keys past the sixteenth, FRestSize
  // an entry, in FRest), others as entries (record number, key) in FEntries.
  // Left uninitialised: every entry is written before it is read.
  std::unique_ptr<char, TFree> FEntries;
  std::unique_ptr<TSortItem, TFree> FItems;
  std::unique_ptr<char, TFree> FRest;
  int FRestSize = 0;
  uint64_t FFlip = 0;
  size_t FCapacity = 0;
  size_t FLimit = 0;
  size_t FCount = 0;
  std::vector<uint32_t> FOrder;
  std::vector<TRun> FRuns;
  std::string FFileName;
  int FHandle = -1;
  int64_t FFileSize = 0;
};

}  // namespace vx
