/*
 * Implements the page cache: GetPage finds a page by its number (offset / NtxPageSize) in FPages,
 * else takes the next pool buffer, reads, deciphers and checks it, and only then records it and
 * moves the pool on. MarkDirty queues each page number once, and Flush sorts the queue and writes
 * every page, enciphering a copy so the cached page stays plain. Clear forgets the pages but keeps
 * the pool's blocks, which fill again from the first. Generation moves on with every MarkDirty and
 * Clear.
 */
#include "dbf/NtxPageCache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dbf/DbfCrypt.h"
#include "dbf/DbfFileError.h"
#include "dbf/ProxyStream.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/OSErrors.h"

namespace vx {

void NtxRaiseDamaged(const std::string& FileName, const std::string& What) {
  throw EDbfFileError(dffDamaged, FileName, "TVxNtxIndex: File \"" + FileName + "\" is damaged: " + What);
}

void NtxWriteAt(TProxyStream* Stream, uint32_t Offset, const void* Data, int Size, const std::string& FileName) {
  // Cleared first so that a short write that sets no errno gives a message with no system reason.
  errno = 0;
  if (Stream->WriteAt(Offset, Data, Size) != Size) {
    int Error = errno;
    throw Exception("TVxNtxIndex: Write error \"" + FileName + "\"" +
                    (Error ? ": " + SysErrorMessage(Error) : std::string()));
  }
}

void TVxNtxBuffers::Setup(TProxyStream* Stream, const TNtxLayout* Layout, const std::string& FileName,
                          TVxDbfCrypt* Crypt) {
  Clear();
  FStream = Stream;
  FLayout = Layout;
  FFileName = FileName;
  FCrypt = Crypt;
  FPageLimit = 0;
  RefreshFileSize();
}

bool TVxNtxBuffers::RefreshFileSize() {
  int64_t Size = FStream ? FStream->Seek(0, 2) : -1;
  if (Size < 0) return false;
  FFileSize = static_cast<uint64_t>(Size);
  return true;
}

void TVxNtxBuffers::Damaged(uint32_t Offset, const std::string& Why) const {
  NtxRaiseDamaged(FFileName, Format("page at %u: %s", {Offset, Why}));
}

TVxNtxBuffer* TVxNtxBuffers::FreeBuffer() {
  // The current block is used up: go on to the next, which may be a block kept from before a
  // Clear.
  if (FPoolBlock < FPool.size() && FPoolAt == FPool[FPoolBlock].Size) {
    ++FPoolBlock;
    FPoolAt = 0;
  }
  if (FPoolBlock == FPool.size()) {
    // Blocks grow with the cache (an update or an ordered scan caches many
    // pages). Data is left uninitialised here: GetPage fills it.
    const size_t Size = std::min<size_t>(size_t{16} << std::min<size_t>(FPool.size(), 6), 1024);
    FPool.push_back({std::unique_ptr<TVxNtxBuffer[]>(new TVxNtxBuffer[Size]), Size});
  }
  // The pool is not moved on here: if GetPage raises before TakeBuffer, this buffer is offered
  // again, so a damaged page uses none.
  TVxNtxBuffer* Buffer = &FPool[FPoolBlock].Buffers[FPoolAt];
  Buffer->Dirty = false;
  return Buffer;
}

void TVxNtxBuffers::TakeBuffer() { ++FPoolAt; }

TVxNtxBuffer* TVxNtxBuffers::GetPage(uint32_t Offset, bool Read, bool Free) {
  size_t Number = Offset / NtxPageSize;
  if (Number < FPages.size() && FPages[Number]) return FPages[Number];
  // Offset 0 is the header, never a tree page.
  if (Offset % NtxPageSize != 0 || Offset == 0) Damaged(Offset, "not a page offset");
  // Taken from the pool only once it is read and checked.
  TVxNtxBuffer* Buffer = FreeBuffer();
  Buffer->Offset = Offset;
  // A new page is written whole: the slots it does not use stay zero, as
  // they always were in the files this engine writes.
  if (!Read) std::memset(Buffer->Data, 0, NtxPageSize);
  if (Read) {
    if (FStream->ReadAt(Offset, Buffer->Data, NtxPageSize) != NtxPageSize)
      Damaged(Offset, "beyond the end of the file");
    if (FCrypt && FCrypt->Active()) FCrypt->Decrypt(Offset, Buffer->Data, NtxPageSize);
    std::string Why;
    if (Free) {
      TNtxPage Page(Buffer->Data, *FLayout);
      int Slot0 = Page.SlotOffset(0);
      // A free page is checked only for where its first slot lies, since its count and keys mean
      // nothing.
      if (Slot0 < FLayout->ItemBase() || Slot0 + FLayout->ItemSize > NtxPageSize) Damaged(Offset, "free page");
    } else if (!NtxCheckPage(Buffer->Data, *FLayout, Limit(), Why)) {
      // A child may point into pages another program has just added.
      if (!RefreshFileSize() || !NtxCheckPage(Buffer->Data, *FLayout, Limit(), Why)) Damaged(Offset, Why);
    }
  }
  // Growing to at least twice the size keeps resizes rare when pages far into the file are met.
  if (Number >= FPages.size()) FPages.resize(std::max(Number + 1, FPages.size() * 2));
  FPages[Number] = Buffer;
  TakeBuffer();
  ++FCount;
  return Buffer;
}

void TVxNtxBuffers::MarkDirty(uint32_t Offset) {
  // Moved on even for a page not cached, since the caller is changing the tree.
  ++FGeneration;
  size_t Number = Offset / NtxPageSize;
  if (Number >= FPages.size() || !FPages[Number]) return;
  TVxNtxBuffer* Buffer = FPages[Number];
  if (!Buffer->Dirty) {
    Buffer->Dirty = true;
    FDirty.push_back(static_cast<uint32_t>(Number));
  }
}

void TVxNtxBuffers::Flush() {
  // Each number is queued once (Dirty guards it), so sorting gives one write per page, by
  // ascending offset.
  std::sort(FDirty.begin(), FDirty.end());
  bool Cipher = FCrypt && FCrypt->Active();
  unsigned char Copy[NtxPageSize];
  for (uint32_t Number : FDirty) {
    TVxNtxBuffer* Buffer = FPages[Number];
    const unsigned char* Data = Buffer->Data;
    if (Cipher) {
      std::memcpy(Copy, Buffer->Data, NtxPageSize);
      FCrypt->Encrypt(Buffer->Offset, Copy, NtxPageSize);
      Data = Copy;
    }
    NtxWriteAt(FStream, Buffer->Offset, Data, NtxPageSize, FFileName);
    Buffer->Dirty = false;
    // A page written past the end makes the file that long.
    FFileSize = std::max<uint64_t>(FFileSize, uint64_t{Buffer->Offset} + NtxPageSize);
  }
  FDirty.clear();
}

void TVxNtxBuffers::Clear() {
  // Pages marked dirty and not yet flushed are dropped unwritten; the pool's blocks stay for
  // reuse.
  ++FGeneration;
  FPages.clear();
  FDirty.clear();
  FCount = 0;
  FPoolBlock = 0;
  FPoolAt = 0;
}

}  // namespace vx
