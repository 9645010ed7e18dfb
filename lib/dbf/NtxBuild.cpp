#include "dbf/NtxBuild.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <queue>
#include <type_traits>

#include "dbf/DbfCrypt.h"
#include "dbf/DbfLocks.h"
#include "dbf/ProxyStream.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/Format.h"
#include "rtl/OSErrors.h"

namespace vx {

namespace {

constexpr int MaxLevels = 21;
// Runs merged in one pass; more runs are merged in groups first.
constexpr size_t MaxFanIn = 512;
// The largest read of a run being merged, and the writes of runs.
constexpr size_t LargeIo = 4 << 20;
// Pages written together (a new buffer of this size costs a fault a page).
constexpr size_t PageBatch = 1 << 20;
constexpr char BuildError[] = "TVxNtxIndex.CreateCompactIndex: ";

[[noreturn]] void RaiseIo(const std::string& Prefix, const std::string& What, const std::string& FileName) {
  int Error = errno;
  throw Exception(Prefix + What + " \"" + FileName + "\"" + (Error ? ": " + SysErrorMessage(Error) : std::string()));
}

}  // namespace

// --- TVxNtxCompactIndex -------------------------------------------------------------

TVxNtxCompactIndex::TVxNtxCompactIndex(TProxyStream* Output, TVxDbfCrypt* Crypt, const std::string& FileName)
    : FOutput(Output), FCrypt(Crypt), FFileName(FileName) {}

void TVxNtxCompactIndex::CreateEmptyIndex(const unsigned char* Header, uint16_t Counter) {
  static const char CreateError[] = "TVxNtxCompactIndex.CreateEmptyIndex: Index create error";
  std::memcpy(FHeader, Header, NtxPageSize);
  std::string Why;
  if (!NtxLayoutFromHeader(FHeader, FLayout, Why)) throw Exception(CreateError);
  if (FOutput->IsOpen()) {
    FOutput->Seek(0, 0);
    FOutput->Truncate();
  } else {
    FOutput->CreateFile();
  }
  if (!FOutput->IsOpen()) throw Exception(CreateError);
  NtxSetU16(FHeader + NtxHdrCounter, Counter);
  NtxSetU32(FHeader + NtxHdrRoot, NtxPageSize);
  NtxSetU32(FHeader + NtxHdrFreeList, 0);
  WritePage(0, FHeader);
  FLevels.clear();
  FHighest = -1;
  StartLevel(0);
  FHighest = 0;
  FNextPageOffset = NtxPageSize;
}

void TVxNtxCompactIndex::StartLevel(int Level) {
  if (Level >= MaxLevels)
    throw Exception(Format("TVxNtxCompactIndex.Add: the index would be deeper than %d levels", {MaxLevels}));
  while (static_cast<int>(FLevels.size()) <= Level) FLevels.push_back(std::make_unique<unsigned char[]>(NtxPageSize));
  TNtxPage(FLevels[static_cast<size_t>(Level)].get(), FLayout).Format();
}

void TVxNtxCompactIndex::WritePage(uint32_t Offset, const unsigned char* Data) {
  if (FPending.empty() || Offset != FPendingOffset + FPending.size() || FPending.size() >= PageBatch) {
    FlushPages();
    FPending.reserve(PageBatch);
    FPendingOffset = Offset;
  }
  FPending.insert(FPending.end(), Data, Data + NtxPageSize);
  // The header page is never enciphered.
  if (Offset > 0 && FCrypt && FCrypt->Active()) FCrypt->Encrypt(Offset, FPending.data() + FPending.size() - NtxPageSize, NtxPageSize);
}

void TVxNtxCompactIndex::FlushPages() {
  if (FPending.empty()) return;
  errno = 0;
  const int Size = static_cast<int>(FPending.size());
  if (FOutput->Seek(FPendingOffset, 0) != FPendingOffset || FOutput->Write(FPending.data(), Size) != Size)
    RaiseIo("TVxNtxCompactIndex: ", "Write error", FFileName);
  FPending.clear();
}

void TVxNtxCompactIndex::ReadPage(uint32_t Offset, unsigned char* Data) {
  FlushPages();
  errno = 0;
  if (FOutput->Seek(Offset, 0) != Offset || FOutput->Read(Data, NtxPageSize) != NtxPageSize)
    RaiseIo("TVxNtxCompactIndex: ", "Read error", FFileName);
  if (FCrypt && FCrypt->Active()) FCrypt->Decrypt(Offset, Data, NtxPageSize);
}

void TVxNtxCompactIndex::Add(const char* Key, uint32_t RecNo) {
  TNtxPage Leaf(FLevels[0].get(), FLayout);
  const int Count = Leaf.Count();
  if (Count < FLayout.MaxItems) {
    // The usual case, written in place.
    Leaf.SetChild(Count, 0);
    Leaf.SetRecNo(Count, RecNo);
    Leaf.SetKey(Count, Key);
    Leaf.SetCount(Count + 1);
    return;
  }
  unsigned char Item[NtxMaxKeySize + 8];
  NtxSetU32(Item, 0);
  NtxSetU32(Item + 4, RecNo);
  std::memcpy(Item + 8, Key, static_cast<size_t>(FLayout.KeySize));
  AddAt(0, Item);
}

// Puts Item into the page of Level; a full page is written first and Item
// goes up as the separator above it instead.
void TVxNtxCompactIndex::AddAt(int Level, unsigned char* Item) {
  if (Level > FHighest) {
    StartLevel(Level);
    FHighest = Level;
  }
  TNtxPage P(FLevels[static_cast<size_t>(Level)].get(), FLayout);
  if (P.Count() == FLayout.MaxItems) {
    P.SetChild(FLayout.MaxItems, Level > 0 ? NtxGetU32(Item) : 0);
    uint32_t Offset = FNextPageOffset;
    WritePage(Offset, P.Data());
    FNextPageOffset += NtxPageSize;
    NtxSetU32(Item, Offset);
    AddAt(Level + 1, Item);
    P.SetCount(0);
    return;
  }
  if (Level == 0) NtxSetU32(Item, 0);
  P.SetItem(P.Count(), Item);
  P.SetCount(P.Count() + 1);
}

void TVxNtxCompactIndex::Finish() {
  uint32_t Last = 0;
  for (int Level = 0; Level <= FHighest; ++Level) {
    TNtxPage P(FLevels[static_cast<size_t>(Level)].get(), FLayout);
    P.SetChild(P.Count(), Last);
    Last = FNextPageOffset;
    WritePage(Last, P.Data());
    FNextPageOffset += NtxPageSize;
  }
  NtxSetU32(FHeader + NtxHdrRoot, Last);
  NtxSetU32(FHeader + NtxHdrFreeList, 0);
  WritePage(0, FHeader);
  // The right edge: a last page with fewer than half items takes half a page
  // from its full left neighbour, through the separator above them.
  const int Half = FLayout.Half;
  unsigned char QData[NtxPageSize], PData[NtxPageSize], LData[NtxPageSize];
  uint32_t ParentOffset = Last;
  for (int Level = FHighest - 1; Level >= 0; --Level) {
    ReadPage(ParentOffset, QData);
    TNtxPage Q(QData, FLayout);
    uint32_t PageOffset = Q.Child(Q.Count());
    ReadPage(PageOffset, PData);
    TNtxPage P(PData, FLayout);
    if (P.Count() < Half && Q.Count() >= 1) {
      uint32_t LeftOffset = Q.Child(Q.Count() - 1);
      ReadPage(LeftOffset, LData);
      TNtxPage L(LData, FLayout);
      const int Lc = L.Count(), Sep = Q.Count() - 1;
      if (Lc >= 2 * Half) {
        for (int j = 0; j < Half; ++j) P.InsertSlot(0);
        P.SetKeyAndRecNo(Half - 1, Q.Item(Sep));
        P.SetChild(Half - 1, L.Child(Lc));
        for (int j = 0; j <= Half - 2; ++j) P.SetItem(j, L.Item(Lc - Half + 1 + j));
        L.SetCount(Lc - Half);
        Q.SetKeyAndRecNo(Sep, L.Item(Lc - Half));
        WritePage(PageOffset, PData);
        WritePage(ParentOffset, QData);
        WritePage(LeftOffset, LData);
      }
    }
    ParentOffset = PageOffset;
  }
  FlushPages();
}

// --- TVxNtxBlockIterator ------------------------------------------------------------

TVxNtxBlockIterator::TVxNtxBlockIterator(int Handle, int64_t Offset, int64_t Count, int EntrySize, int BufferSize,
                                         const std::string& FileName)
    : FHandle(Handle), FOffset(Offset), FLeft(Count), FEntrySize(EntrySize), FFileName(FileName) {
  int Entries = std::max(1, BufferSize / EntrySize);
  FSize = static_cast<size_t>(Entries) * static_cast<size_t>(EntrySize);
  // Read before use: left uninitialised.
  FBuffer.reset(new char[FSize]);
}

void TVxNtxBlockIterator::Fill() {
  int64_t Entries = std::min<int64_t>(FLeft, static_cast<int64_t>(FSize) / FEntrySize);
  size_t Bytes = static_cast<size_t>(Entries) * static_cast<size_t>(FEntrySize), Done = 0;
  errno = 0;
  if (FileSeek(FHandle, FOffset, 0) != FOffset) RaiseIo(BuildError, "Read error", FFileName);
  while (Done < Bytes) {
    int n = FileRead(FHandle, FBuffer.get() + Done, static_cast<int>(Bytes - Done));
    if (n <= 0) RaiseIo(BuildError, "Read error", FFileName);
    Done += static_cast<size_t>(n);
  }
  FOffset += static_cast<int64_t>(Bytes);
  FLeft -= Entries;
  FAt = 0;
  FEnd = Bytes;
}

void TVxNtxBlockIterator::Open() {
  FEof = FLeft == 0;
  if (FEof) return;
  Fill();
  FRecNo = NtxGetU32(reinterpret_cast<const unsigned char*>(FBuffer.get()));
  FKey = FBuffer.get() + 4;
}

void TVxNtxBlockIterator::Next() {
  FAt += static_cast<size_t>(FEntrySize);
  if (FAt >= FEnd) {
    if (FLeft == 0) {
      FEof = true;
      return;
    }
    Fill();
  }
  FRecNo = NtxGetU32(reinterpret_cast<const unsigned char*>(FBuffer.get() + FAt));
  FKey = FBuffer.get() + FAt + 4;
}

// --- TVxNtxRuns -----------------------------------------------------------------------

int TVxNtxRuns::RunMaxFor(int KeySize, int BlockBufferSize) {
  // Unsigned, as the run block's layout is computed: a block smaller than
  // one entry wraps round and is refused as too large.
  uint32_t A = static_cast<uint32_t>(KeySize) + 4;
  uint32_t Quotient = (static_cast<uint32_t>(BlockBufferSize) - A - 4) / (A + 2);
  if (Quotient > 65535) throw Exception(std::string(BuildError) + "BlockBufferSize too large!");
  int RunMax = static_cast<int>(Quotient & ~1u);
  if (RunMax < 2) throw Exception(std::string(BuildError) + "BlockBufferSize too small!");
  return RunMax;
}

int64_t TVxNtxRuns::MemoryBudget() {
  const long Pages = sysconf(_SC_PHYS_PAGES), PageSize = sysconf(_SC_PAGESIZE);
  const int64_t Memory = Pages > 0 && PageSize > 0 ? static_cast<int64_t>(Pages) * PageSize : 0;
  return std::max<int64_t>(Memory / 8, int64_t{64} << 20);
}

void TVxNtxRuns::TFree::operator()(void* P) const { std::free(P); }

TVxNtxRuns::TVxNtxRuns(int KeySize, int BlockBufferSize, bool Desc, bool Unique,
                       std::function<int(const char*, const char*)> Compare, int64_t Expected)
    : FKeySize(KeySize),
      FEntrySize(KeySize + 4),
      FRunMax(RunMaxFor(KeySize, BlockBufferSize)),
      FCompare(std::move(Compare)),
      FDesc(Desc),
      FUnique(Unique) {
  if (!FCompare) {
    FRestSize = std::max(0, KeySize - 16);
    FFlip = Desc ? ~uint64_t{0} : 0;
  }
  // An entry in memory takes its sort item and the rest of its key, or its
  // bytes.
  const int64_t PerEntry = FCompare ? FEntrySize : static_cast<int64_t>(sizeof(TSortItem)) + FRestSize;
  const int64_t Affordable = MemoryBudget() / PerEntry;
  FLimit = static_cast<size_t>(Expected > 0 ? std::max<int64_t>(FRunMax, Affordable) : FRunMax);
  Reserve(static_cast<size_t>(std::clamp<int64_t>(Expected, FRunMax, static_cast<int64_t>(FLimit))));
}

TVxNtxRuns::~TVxNtxRuns() {
  if (FHandle >= 0) FileClose(FHandle);
  if (!FFileName.empty()) DeleteFile(FFileName);
}

namespace {

// Size bytes for a build's buffers, not zeroed; large ones in huge pages
// where the system has them: a fresh small page costs a fault each, and a
// build touches its buffers once from end to end.
void* BuildMemory(size_t Size) {
  constexpr size_t Huge = 2 << 20;
  if (Size < Huge) {
    void* P = std::malloc(std::max<size_t>(Size, 1));
    if (P == nullptr) throw EOutOfMemory("Out of memory");
    return P;
  }
  const size_t Rounded = (Size + Huge - 1) / Huge * Huge;
  void* P = std::aligned_alloc(Huge, Rounded);
  if (P == nullptr) throw EOutOfMemory("Out of memory");
#ifdef MADV_HUGEPAGE
  madvise(P, Rounded, MADV_HUGEPAGE);
#endif
  return P;
}

}  // namespace

void TVxNtxRuns::Reserve(size_t Entries) {
  if (Entries <= FCapacity) return;
  auto Grow = [&](auto& Buffer, size_t Size) {
    using T = std::remove_pointer_t<decltype(Buffer.get())>;
    T* P = static_cast<T*>(BuildMemory(Entries * Size));
    if (FCount > 0) std::memcpy(P, Buffer.get(), FCount * Size);
    Buffer.reset(P);
  };
  if (FCompare) {
    Grow(FEntries, static_cast<size_t>(FEntrySize));
  } else {
    Grow(FItems, sizeof(TSortItem));
    if (FRestSize > 0) Grow(FRest, static_cast<size_t>(FRestSize));
  }
  FCapacity = Entries;
}

bool TVxNtxRuns::Less(const char* A, const char* B) const {
  int c = CompareKeys(A + 4, B + 4);
  if (c != 0) return c < 0;
  return NtxGetU32(reinterpret_cast<const unsigned char*>(A)) < NtxGetU32(reinterpret_cast<const unsigned char*>(B));
}

namespace {

// The first Count (at most 8) bytes at P as a big-endian number, zeros after them.
inline uint64_t BigEndian(const char* P, int Count) {
  if (Count >= 8) {
    uint64_t V;
    std::memcpy(&V, P, 8);
    return __builtin_bswap64(V);
  }
  uint64_t V = 0;
  for (int i = 0; i < Count; ++i) V = V << 8 | static_cast<unsigned char>(P[i]);
  return Count > 0 ? V << (8 * (8 - Count)) : 0;
}

// Writes V as Count (at most 8) big-endian bytes at P: the inverse of BigEndian.
inline void PutBigEndian(char* P, uint64_t V, int Count) {
  if (Count >= 8) {
    V = __builtin_bswap64(V);
    std::memcpy(P, &V, 8);
    return;
  }
  for (int i = 0; i < Count; ++i) P[i] = static_cast<char>(V >> (56 - 8 * i));
}

}  // namespace

void TVxNtxRuns::Add(const char* Key, uint32_t RecNo) {
  if (FCount == FCapacity) {
    // More entries than expected: the run grows while the budget allows.
    if (FCapacity < FLimit) Reserve(std::min(FLimit, FCapacity * 2));
    else FlushRun();
  }
  const int K = FKeySize;
  if (FCompare) {
    char* Entry = FEntries.get() + FCount * static_cast<size_t>(FEntrySize);
    NtxSetU32(reinterpret_cast<unsigned char*>(Entry), RecNo);
    std::memcpy(Entry + 4, Key, static_cast<size_t>(K));
  } else {
    TSortItem& It = FItems.get()[FCount];
    It.Head = BigEndian(Key, std::min(K, 8)) ^ FFlip;
    It.Tail = (K > 8 ? BigEndian(Key + 8, std::min(K - 8, 8)) : 0) ^ FFlip;
    It.RecNo = RecNo;
    It.Index = static_cast<uint32_t>(FCount);
    if (FRestSize > 0)
      std::memcpy(FRest.get() + FCount * static_cast<size_t>(FRestSize), Key + 16, static_cast<size_t>(FRestSize));
  }
  ++FCount;
}

namespace {

// Sorts items by their sixteen-byte heads, most significant byte first, in
// place: each step deals the items out by one byte of the head into buckets
// (skipping at once the bytes they all share) and goes on in each bucket
// with the next byte. A large bucket whose heads are all equal, of keys
// longer than their heads, takes the next sixteen bytes of its keys as heads
// (Load(item, slice)) while it is sorted, and its heads back after; a small
// bucket, or one of equal keys, is sorted by Finish, the items' whole order.
// The work grows with the number of items, not faster, and no memory is
// taken beyond the items.
template <typename Item, typename Order, typename Loader>
void RadixSort(Item* A, size_t N, int Byte, int Slice, int Slices, const Order& Finish, const Loader& Load) {
  constexpr size_t Small = 48;
  for (;;) {
    if (N > Small && Byte >= 16 && Slice + 1 < Slices) {
      const uint64_t Head = A[0].Head, Tail = A[0].Tail;
      for (size_t i = 0; i < N; ++i) Load(A[i], Slice + 1);
      RadixSort(A, N, 0, Slice + 1, Slices, Finish, Load);
      for (size_t i = 0; i < N; ++i) {
        A[i].Head = Head;
        A[i].Tail = Tail;
      }
      return;
    }
    if (N <= Small || Byte >= 16) {
      std::sort(A, A + N, Finish);
      return;
    }
    auto Part = [Byte](const Item& It) { return Byte < 8 ? It.Head : It.Tail; };
    const int Shift = 56 - 8 * (Byte % 8);
    size_t Count[256] = {};
    for (size_t i = 0; i < N; ++i) ++Count[(Part(A[i]) >> Shift) & 0xFF];
    if (Count[(Part(A[0]) >> Shift) & 0xFF] == N) {
      // One bucket: move on past every byte the heads share.
      uint64_t Head = 0, Tail = 0;
      for (size_t i = 1; i < N; ++i) {
        Head |= A[i].Head ^ A[0].Head;
        Tail |= A[i].Tail ^ A[0].Tail;
      }
      Byte = Head ? __builtin_clzll(Head) / 8 : Tail ? 8 + __builtin_clzll(Tail) / 8 : 16;
      continue;
    }
    size_t Next[256], End[256], At = 0;
    for (int b = 0; b < 256; ++b) {
      Next[b] = At;
      At += Count[b];
      End[b] = At;
    }
    // Each item goes to the next free place of its bucket, in exchange for
    // the item there, which waits where the first stood; the items of a
    // bucket still to be placed are swept again until none is left. The
    // steps of a sweep do not wait for each other, as the steps of a cycle
    // would.
    uint8_t Todo[256];
    int Left = 0;
    for (int b = 0; b < 256; ++b)
      if (Count[b] > 0) Todo[Left++] = static_cast<uint8_t>(b);
    while (Left > 0) {
      int Kept = 0;
      for (int t = 0; t < Left; ++t) {
        const int b = Todo[t];
        for (Item *X = A + Next[b], *E = A + End[b]; X < E; ++X) std::swap(*X, A[Next[(Part(*X) >> Shift) & 0xFF]++]);
        if (Next[b] < End[b]) Todo[Kept++] = static_cast<uint8_t>(b);
      }
      Left = Kept;
    }
    for (int b = 0; b < 256; ++b)
      if (Count[b] > 1) RadixSort(A + End[b] - Count[b], Count[b], Byte + 1, Slice, Slices, Finish, Load);
    return;
  }
}

}  // namespace

// Sorts the current run and hands each entry kept to Emit in index order; a
// unique index keeps the first entry of each key.
template <typename Sink>
void TVxNtxRuns::SortCurrent(Sink&& Emit) {
  if (FCompare) SortEntries(Emit);
  else SortItems(Emit);
}

// A collation or a comparison handler compares the entries themselves.
template <typename Sink>
void TVxNtxRuns::SortEntries(Sink&& Emit) {
  const char* Base = FEntries.get();
  const size_t E = static_cast<size_t>(FEntrySize);
  const size_t N = FCount;
  FOrder.resize(N);
  for (size_t i = 0; i < N; ++i) FOrder[i] = static_cast<uint32_t>(i);
  std::sort(FOrder.begin(), FOrder.end(), [&](uint32_t a, uint32_t b) { return Less(Base + a * E, Base + b * E); });
  const char* Last = nullptr;
  for (uint32_t i : FOrder) {
    const char* Entry = Base + i * E;
    if (FUnique && Last && CompareKeys(Last + 4, Entry + 4) == 0) continue;
    Last = Entry;
    Emit(Entry);
  }
}

// Keys compared as bytes: the items are sorted by their heads, then by the
// rest of their keys and their record numbers; the entries are made again
// from them.
template <typename Sink>
void TVxNtxRuns::SortItems(Sink&& Emit) {
  TSortItem* Items = FItems.get();
  const size_t N = FCount;
  const char* Rest = FRest.get();
  const size_t R = static_cast<size_t>(FRestSize);
  const bool Desc = FDesc;
  auto RestOf = [&](const TSortItem& It) { return Rest + It.Index * R; };
  auto Order = [&](const TSortItem& a, const TSortItem& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    if (a.Tail != b.Tail) return a.Tail < b.Tail;
    if (R > 0) {
      int c = std::memcmp(RestOf(a), RestOf(b), R);
      if (c != 0) return (c < 0) != Desc;
    }
    return a.RecNo < b.RecNo;
  };
  // The sixteen bytes of a key from 16 * Slice as the item's head (the
  // first slice is the head the item was made with).
  const int K = FKeySize;
  const uint64_t Flip = FFlip;
  auto Load = [&](TSortItem& It, int Slice) {
    const char* P = RestOf(It) + 16 * (Slice - 1);
    const int Left = static_cast<int>(R) - 16 * (Slice - 1);
    It.Head = BigEndian(P, std::min(Left, 8)) ^ Flip;
    It.Tail = (Left > 8 ? BigEndian(P + 8, std::min(Left - 8, 8)) : 0) ^ Flip;
  };
  RadixSort(Items, N, 0, 0, (K + 15) / 16, Order, Load);
  char Entry[4 + NtxMaxKeySize];
  const TSortItem* Last = nullptr;
  // The rests are read in the items' order, which is not their place in
  // memory: they are fetched a few items ahead.
  constexpr size_t Ahead = 16;
  for (size_t i = 0; i < N; ++i) {
    const TSortItem& It = Items[i];
    if (R > 0 && i + Ahead < N) __builtin_prefetch(RestOf(Items[i + Ahead]));
    if (FUnique && Last && Last->Head == It.Head && Last->Tail == It.Tail &&
        (R == 0 || std::memcmp(RestOf(*Last), RestOf(It), R) == 0))
      continue;
    Last = &It;
    NtxSetU32(reinterpret_cast<unsigned char*>(Entry), It.RecNo);
    PutBigEndian(Entry + 4, It.Head ^ FFlip, std::min(K, 8));
    if (K > 8) PutBigEndian(Entry + 12, It.Tail ^ FFlip, std::min(K - 8, 8));
    if (R > 0) std::memcpy(Entry + 20, RestOf(It), R);
    Emit(static_cast<const char*>(Entry));
  }
}

namespace {

void WriteAll(int Handle, const std::string& Name, const char* Data, size_t Size) {
  errno = 0;
  while (Size > 0) {
    int Chunk = static_cast<int>(std::min<size_t>(Size, LargeIo));
    int n = FileWrite(Handle, Data, Chunk);
    if (n <= 0) RaiseIo(BuildError, "Write error", Name);
    Data += n;
    Size -= static_cast<size_t>(n);
  }
}

int OpenRunFile(std::string& Name) {
  Name = DbfTempFileName();
  if (Name.empty()) throw Exception(std::string(BuildError) + "Can not create a temporary file");
  int Handle = FileOpen(Name, fmOpenReadWrite | fmShareExclusive);
  if (Handle < 0) {
    DeleteFile(Name);
    RaiseIo(BuildError, "Can not open", Name);
  }
  return Handle;
}

// Collects entries and writes them to a file in large pieces.
class TRunWriter {
 public:
  TRunWriter(int Handle, const std::string& Name, size_t EntrySize)
      : FHandle(Handle), FName(Name), FEntrySize(EntrySize) {
    FBuffer.reserve(LargeIo);
  }
  void Put(const char* Entry) {
    FBuffer.insert(FBuffer.end(), Entry, Entry + FEntrySize);
    if (FBuffer.size() >= LargeIo) Flush();
  }
  void Flush() {
    WriteAll(FHandle, FName, FBuffer.data(), FBuffer.size());
    FBuffer.clear();
  }

 private:
  int FHandle;
  std::string FName;
  size_t FEntrySize;
  std::vector<char> FBuffer;
};

}  // namespace

// A full run goes, sorted, to the run file.
void TVxNtxRuns::FlushRun() {
  if (FHandle < 0) FHandle = OpenRunFile(FFileName);
  TRunWriter Out(FHandle, FFileName, static_cast<size_t>(FEntrySize));
  int64_t Count = 0;
  SortCurrent([&](const char* Entry) {
    Out.Put(Entry);
    ++Count;
  });
  Out.Flush();
  FRuns.push_back({FFileSize, Count});
  FFileSize += Count * FEntrySize;
  FCount = 0;
}

void TVxNtxRuns::Merge(const std::vector<TRun>& Runs, size_t From, size_t To,
                       const std::function<void(const char* Entry)>& Out) {
  size_t N = To - From;
  int BufferSize = static_cast<int>(
      std::clamp<int64_t>(MemoryBudget() / static_cast<int64_t>(N), FEntrySize, static_cast<int64_t>(LargeIo)));
  std::vector<std::unique_ptr<TVxNtxIndexIterator>> Its;
  Its.reserve(N);
  for (size_t r = From; r < To; ++r)
    Its.push_back(std::make_unique<TVxNtxBlockIterator>(FHandle, Runs[r].Offset, Runs[r].Count, FEntrySize,
                                                        BufferSize, FFileName));
  MergeIterators(Its, Out);
}

void TVxNtxRuns::MergeIterators(std::vector<std::unique_ptr<TVxNtxIndexIterator>>& Its,
                                const std::function<void(const char* Entry)>& Out) {
  const size_t N = Its.size();
  for (auto& It : Its) It->Open();
  // The entry of an iterator: its key sits 4 bytes after the record number.
  auto EntryOf = [](const TVxNtxIndexIterator& It) { return It.Key() - 4; };
  auto Greater = [&](size_t a, size_t b) { return Less(EntryOf(*Its[b]), EntryOf(*Its[a])); };
  std::priority_queue<size_t, std::vector<size_t>, decltype(Greater)> Heap(Greater);
  for (size_t i = 0; i < N; ++i)
    if (!Its[i]->Eof()) Heap.push(i);
  std::vector<char> LastKey;
  bool HaveLast = false;
  while (!Heap.empty()) {
    size_t i = Heap.top();
    Heap.pop();
    const char* Entry = EntryOf(*Its[i]);
    if (!(FUnique && HaveLast && CompareKeys(LastKey.data(), Entry + 4) == 0)) {
      Out(Entry);
      if (FUnique) {
        LastKey.assign(Entry + 4, Entry + 4 + FKeySize);
        HaveLast = true;
      }
    }
    Its[i]->Next();
    if (!Its[i]->Eof()) Heap.push(i);
  }
}

void TVxNtxRuns::MergeInto(TVxNtxCompactIndex& Writer) {
  const size_t E = static_cast<size_t>(FEntrySize);
  auto ToWriter = [&](const char* Entry) {
    Writer.Add(Entry + 4, NtxGetU32(reinterpret_cast<const unsigned char*>(Entry)));
  };
  if (FRuns.empty()) {
    SortCurrent(ToWriter);
    return;
  }
  if (FCount > 0) FlushRun();
  FEntries.reset();
  FItems.reset();
  FRest.reset();
  FCapacity = FCount = 0;
  // Too many runs for one pass: merge them in groups into a second file.
  while (FRuns.size() > MaxFanIn) {
    std::string NewName;
    int NewHandle = OpenRunFile(NewName);
    std::vector<TRun> NewRuns;
    int64_t NewSize = 0;
    try {
      TRunWriter Out(NewHandle, NewName, E);
      for (size_t From = 0; From < FRuns.size(); From += MaxFanIn) {
        size_t To = std::min(FRuns.size(), From + MaxFanIn);
        int64_t Count = 0;
        Merge(FRuns, From, To, [&](const char* Entry) {
          Out.Put(Entry);
          ++Count;
        });
        NewRuns.push_back({NewSize, Count});
        NewSize += Count * static_cast<int64_t>(E);
      }
      Out.Flush();
    } catch (...) {
      FileClose(NewHandle);
      DeleteFile(NewName);
      throw;
    }
    FileClose(FHandle);
    DeleteFile(FFileName);
    FHandle = NewHandle;
    FFileName = NewName;
    FRuns = std::move(NewRuns);
    FFileSize = NewSize;
  }
  Merge(FRuns, 0, FRuns.size(), ToWriter);
}

}  // namespace vx
