// The page cache of one NTX index: every page read or made since the last
// Clear, held without limit, found by its file offset in constant time;
// the buffers come from a pool that the cache keeps until it is destroyed.
// Pages change only here during an update and reach the file at Flush, in
// ascending order of offset. With the table's cipher on, pages other than
// the header are enciphered on disk with their file offset as the context;
// cached pages are always plain.
//
// Every page read from the file is checked (NtxFormat.h) before anyone sees
// it: a damaged or missing page raises a clear Exception naming the file and
// the page, and is not cached. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/NtxFormat.h"

namespace vx {

class TProxyStream;
class TVxDbfCrypt;

// One cached page.
struct TVxNtxBuffer {
  uint32_t Offset = 0;
  bool Dirty = false;
  unsigned char Data[NtxPageSize];
};

class TVxNtxBuffers {
 public:
  TVxNtxBuffers() = default;
  TVxNtxBuffers(const TVxNtxBuffers&) = delete;
  TVxNtxBuffers& operator=(const TVxNtxBuffers&) = delete;

  // Where pages come from. Layout is the file's geometry (kept by the caller,
  // it must outlive the cache); FileName names the file in messages; Crypt
  // may be nullptr.
  void Setup(TProxyStream* Stream, const TNtxLayout* Layout, const std::string& FileName, TVxDbfCrypt* Crypt);

  // The highest offset a child may point below: the larger of the file's
  // size (as last read) and Limit given here (the next new page of an update).
  void SetPageLimit(uint64_t Limit) { FPageLimit = Limit; }
  uint64_t FileSize() const { return FFileSize; }
  // Reads the file's size again; false when the stream cannot tell it.
  bool RefreshFileSize();
  // Takes the file's size as read elsewhere (a stamp of the file).
  void SetFileSize(uint64_t Size) { FFileSize = Size; }
  uint64_t Limit() const { return FFileSize > FPageLimit ? FFileSize : FPageLimit; }

  // The page at Offset: from the cache, else a new buffer that is read,
  // deciphered and checked (Read) or left for the caller to format (not Read).
  // Raises for a damaged page or one beyond the end of the file. A free page
  // is read without the slot checks when Free is set.
  TVxNtxBuffer* GetPage(uint32_t Offset, bool Read, bool Free = false);
  // Marks the cached page at Offset dirty (nothing when it is not cached).
  void MarkDirty(uint32_t Offset);
  // Writes every dirty page in ascending order and marks it clean. Raises,
  // naming the system's reason, when a write fails.
  void Flush();
  // Drops every page, written or not.
  void Clear();
  int Count() const { return FCount; }
  bool HasDirtyPages() const { return !FDirty.empty(); }
  // Moves on whenever the cached pages may change (a page marked dirty, the
  // cache cleared): what was read under one generation holds while it stands.
  uint64_t Generation() const { return FGeneration; }

 private:
  [[noreturn]] void Damaged(uint32_t Offset, const std::string& Why) const;

  TProxyStream* FStream = nullptr;
  const TNtxLayout* FLayout = nullptr;
  std::string FFileName;
  TVxDbfCrypt* FCrypt = nullptr;
  uint64_t FFileSize = 0;
  uint64_t FPageLimit = 0;
  // The pool: blocks of buffers taken as the cache grows and kept over
  // Clear, so that filling the cache again allocates nothing. FreeBuffer is
  // the next unused buffer; TakeBuffer hands it out.
  struct TPoolBlock {
    std::unique_ptr<TVxNtxBuffer[]> Buffers;
    size_t Size;
  };
  TVxNtxBuffer* FreeBuffer();
  void TakeBuffer();
  std::vector<TPoolBlock> FPool;
  size_t FPoolBlock = 0;
  size_t FPoolAt = 0;
  // Indexed by page number (offset / 1024); buffers of the pool.
  std::vector<TVxNtxBuffer*> FPages;
  std::vector<uint32_t> FDirty;
  int FCount = 0;
  uint64_t FGeneration = 1;
};

// Raises the engine's error for a damaged index file (EDbfFileError,
// dffDamaged):
// "TVxNtxIndex: File "<name>" is damaged: <what>".
[[noreturn]] void NtxRaiseDamaged(const std::string& FileName, const std::string& What);

// Writes Size bytes at Offset of the index file, or raises
// "TVxNtxIndex: Write error "<name>"" with the system's reason.
void NtxWriteAt(TProxyStream* Stream, uint32_t Offset, const void* Data, int Size, const std::string& FileName);

}  // namespace vx
