#include "dbf/NtxBuild.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <queue>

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
// Read buffers of all runs being merged together.
constexpr int64_t MergeMemory = 32 << 20;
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
  constexpr size_t Batch = 256 * NtxPageSize;
  if (FPending.empty() || Offset != FPendingOffset + FPending.size() || FPending.size() >= Batch) {
    FlushPages();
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

TVxNtxRuns::TVxNtxRuns(int KeySize, int BlockBufferSize, bool Desc, bool Unique,
                       std::function<int(const char*, const char*)> Compare)
    : FKeySize(KeySize),
      FEntrySize(KeySize + 4),
      FRunMax(RunMaxFor(KeySize, BlockBufferSize)),
      FCompare(std::move(Compare)),
      FDesc(Desc),
      FUnique(Unique) {
  FEntries.resize(static_cast<size_t>(FRunMax) * static_cast<size_t>(FEntrySize));
  FOrder.reserve(static_cast<size_t>(FRunMax));
}

TVxNtxRuns::~TVxNtxRuns() {
  if (FHandle >= 0) FileClose(FHandle);
  if (!FFileName.empty()) DeleteFile(FFileName);
}

bool TVxNtxRuns::Less(const char* A, const char* B) const {
  int c = CompareKeys(A + 4, B + 4);
  if (c != 0) return c < 0;
  return NtxGetU32(reinterpret_cast<const unsigned char*>(A)) < NtxGetU32(reinterpret_cast<const unsigned char*>(B));
}

void TVxNtxRuns::Add(const char* Key, uint32_t RecNo) {
  if (FCount == FRunMax) FlushRun();
  char* Entry = FEntries.data() + static_cast<size_t>(FCount) * static_cast<size_t>(FEntrySize);
  NtxSetU32(reinterpret_cast<unsigned char*>(Entry), RecNo);
  std::memcpy(Entry + 4, Key, static_cast<size_t>(FKeySize));
  ++FCount;
}

namespace {

uint64_t BigEndian(const char* P, int Count) {
  uint64_t V = 0;
  for (int i = 0; i < Count; ++i) V = V << 8 | static_cast<unsigned char>(P[i]);
  return V << (8 * (8 - Count));
}

}  // namespace

// Sorts the current run into FOrder (the places of its entries in index
// order); a unique index keeps the first entry of each key. Keys compared
// as bytes are sorted as fixed-size items; a collation or a comparison
// handler compares the entries themselves.
void TVxNtxRuns::SortCurrent() {
  const char* Base = FEntries.data();
  const size_t E = static_cast<size_t>(FEntrySize);
  FOrder.resize(static_cast<size_t>(FCount));
  if (FCompare) {
    for (int i = 0; i < FCount; ++i) FOrder[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    std::sort(FOrder.begin(), FOrder.end(), [&](uint32_t a, uint32_t b) { return Less(Base + a * E, Base + b * E); });
  } else {
    const int K = FKeySize;
    std::vector<TSortItem>& Items = FItems;
    Items.resize(static_cast<size_t>(FCount));
    for (int i = 0; i < FCount; ++i) {
      const char* Entry = Base + static_cast<size_t>(i) * E;
      TSortItem& It = Items[static_cast<size_t>(i)];
      It.Head = BigEndian(Entry + 4, std::min(K, 8));
      It.Tail = K > 8 ? static_cast<uint32_t>(BigEndian(Entry + 12, std::min(K - 8, 4)) >> 32) : 0;
      It.RecNo = NtxGetU32(reinterpret_cast<const unsigned char*>(Entry));
      It.Index = static_cast<uint32_t>(i);
    }
    const bool Desc = FDesc;
    std::sort(Items.begin(), Items.end(), [&](const TSortItem& a, const TSortItem& b) {
      if (a.Head != b.Head) return (a.Head < b.Head) != Desc;
      if (a.Tail != b.Tail) return (a.Tail < b.Tail) != Desc;
      if (K > 12) {
        int c = std::memcmp(Base + a.Index * E + 16, Base + b.Index * E + 16, static_cast<size_t>(K - 12));
        if (c != 0) return (c < 0) != Desc;
      }
      return a.RecNo < b.RecNo;
    });
    for (size_t i = 0; i < Items.size(); ++i) FOrder[i] = Items[i].Index;
  }
  if (FUnique && !FOrder.empty()) {
    size_t Kept = 1;
    for (size_t i = 1; i < FOrder.size(); ++i)
      if (CompareKeys(Base + FOrder[Kept - 1] * E + 4, Base + FOrder[i] * E + 4) != 0) FOrder[Kept++] = FOrder[i];
    FOrder.resize(Kept);
  }
}

namespace {

void WriteAll(int Handle, const std::string& Name, const char* Data, size_t Size) {
  errno = 0;
  while (Size > 0) {
    int Chunk = static_cast<int>(std::min<size_t>(Size, 1 << 20));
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
    FBuffer.reserve(1 << 20);
  }
  void Put(const char* Entry) {
    FBuffer.insert(FBuffer.end(), Entry, Entry + FEntrySize);
    if (FBuffer.size() >= (1 << 20)) Flush();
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

// Walks a sorted run held in memory: Size bytes of entries from Data.
class TMemoryIterator : public TVxNtxIndexIterator {
 public:
  TMemoryIterator(const char* Data, size_t Size, int EntrySize) : FData(Data), FSize(Size), FEntrySize(EntrySize) {}
  void Open() override { Take(); }
  void Next() override {
    FAt += static_cast<size_t>(FEntrySize);
    Take();
  }

 private:
  void Take() {
    FEof = FAt >= FSize;
    if (FEof) return;
    FRecNo = NtxGetU32(reinterpret_cast<const unsigned char*>(FData + FAt));
    FKey = FData + FAt + 4;
  }
  const char* FData;
  size_t FSize;
  int FEntrySize;
  size_t FAt = 0;
};

}  // namespace

void TVxNtxRuns::TArenaFree::operator()(char* P) const { std::free(P); }

// A full run, sorted, stays in memory while all runs together fit the
// memory the merge would take for its read buffers (one arena of that size,
// in huge pages where the system has them); the run that would pass it
// sends every run to the temporary file, and later runs follow there.
void TVxNtxRuns::FlushRun() {
  SortCurrent();
  const size_t E = static_cast<size_t>(FEntrySize);
  const size_t Size = FOrder.size() * E;
  FCount = 0;
  if (FRuns.empty() && FArenaUsed + Size <= static_cast<size_t>(MergeMemory) && FMemoryRuns.size() < MaxFanIn) {
    if (!FArena) {
      constexpr size_t Huge = 2 << 20;
      FArena.reset(static_cast<char*>(std::aligned_alloc(Huge, static_cast<size_t>(MergeMemory))));
      if (!FArena) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
      madvise(FArena.get(), static_cast<size_t>(MergeMemory), MADV_HUGEPAGE);
#endif
    }
    char* Out = FArena.get() + FArenaUsed;
    for (size_t i = 0; i < FOrder.size(); ++i) std::memcpy(Out + i * E, FEntries.data() + FOrder[i] * E, E);
    FMemoryRuns.push_back({FArenaUsed, Size});
    FArenaUsed += Size;
    return;
  }
  for (const TMemoryRun& Run : FMemoryRuns) WriteRun(FArena.get() + Run.Offset, Run.Size);
  FMemoryRuns.clear();
  FArena.reset();
  FArenaUsed = 0;
  std::vector<char> Sorted(Size);
  for (size_t i = 0; i < FOrder.size(); ++i) std::memcpy(Sorted.data() + i * E, FEntries.data() + FOrder[i] * E, E);
  WriteRun(Sorted.data(), Size);
}

void TVxNtxRuns::WriteRun(const char* Sorted, size_t Size) {
  if (FHandle < 0) FHandle = OpenRunFile(FFileName);
  WriteAll(FHandle, FFileName, Sorted, Size);
  FRuns.push_back({FFileSize, static_cast<int64_t>(Size / static_cast<size_t>(FEntrySize))});
  FFileSize += static_cast<int64_t>(Size);
}

void TVxNtxRuns::Merge(const std::vector<TRun>& Runs, size_t From, size_t To,
                       const std::function<void(const char* Entry)>& Out) {
  size_t N = To - From;
  int BufferSize = static_cast<int>(std::clamp<int64_t>(MergeMemory / static_cast<int64_t>(N), FEntrySize, 1 << 20));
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
  if (FRuns.empty() && FMemoryRuns.empty()) {
    SortCurrent();
    for (uint32_t i : FOrder) ToWriter(FEntries.data() + i * E);
    return;
  }
  if (FCount > 0) FlushRun();
  FEntries.clear();
  FEntries.shrink_to_fit();
  if (!FMemoryRuns.empty()) {
    std::vector<std::unique_ptr<TVxNtxIndexIterator>> Its;
    for (const TMemoryRun& Run : FMemoryRuns)
      Its.push_back(std::make_unique<TMemoryIterator>(FArena.get() + Run.Offset, Run.Size, FEntrySize));
    MergeIterators(Its, ToWriter);
    return;
  }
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
