#include "dbf/NtxTree.h"

#include <algorithm>

#include "dbf/DbfFileError.h"
#include "dbf/DbfLocks.h"
#include "dbf/ProxyStream.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"

namespace vx {

namespace {

constexpr int MaxItemSize = NtxMaxKeySize + 8;

// Weights of the Clipper 5.01 Russian collation, by byte value.
const unsigned char RusWeights[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f,
    0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xbb, 0xbc, 0xbd, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46,
    0x47, 0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f, 0x50, 0x51, 0xbe, 0xbf, 0xc0, 0xc1, 0xc2,
    0xc3, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x60,
    0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x6b, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
    0x6c, 0x6d, 0x6e, 0x6f, 0x70, 0x71, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x7b, 0x7c,
    0x7d, 0x7e, 0x7f, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b, 0x8c,
    0x8f, 0x90, 0x91, 0x92, 0x93, 0x94, 0x96, 0x97, 0x98, 0x99, 0x9a, 0x9b, 0x9c, 0x9d, 0x9e, 0x9f,
    0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xd0, 0xd1, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8,
    0xd9, 0xda, 0xdb, 0xdc, 0xdd, 0xde, 0xdf, 0xe0, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xeb, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf,
    0x72, 0x95, 0xb0, 0xb1, 0x8d, 0xb2, 0x8e, 0xb3, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0x30, 0xff,
};

inline std::string_view KeyOf(const TNtxPage& P, int Slot, int KeySize) {
  return std::string_view(P.Key(Slot), static_cast<size_t>(KeySize));
}

inline unsigned char ByteAt(std::string_view S, int i) {
  return i < static_cast<int>(S.size()) ? static_cast<unsigned char>(S[static_cast<size_t>(i)]) : 0;
}

uint32_t RoundUpToPage(uint64_t Size) {
  return static_cast<uint32_t>((Size + NtxPageSize - 1) / NtxPageSize * NtxPageSize);
}

// Sets the search mode of a walk for its length.
struct TByRecNo {
  TByRecNo(bool& Flag, bool Value) : F(Flag) { F = Value; }
  ~TByRecNo() { F = false; }
  bool& F;
};

// Results of the walk that looks for the cursor's entry.
enum { rNotFound, rFound, rStop };

// How a seek from a record's entry (SeekKey with a record number) finds
// where it starts; the ways are tried in this order.
enum TSeekFrom {
  // One descent to where record order puts the entry among the equal
  // keys: the entry met there must be the record's.
  sfRecordOrder,
  // The whole run of the equal keys, for the record's entry wherever it
  // stands.
  sfRun,
  // A record with no entry: where record order would put it, whoever's
  // entry is met there.
  sfPlace
};

}  // namespace

// The state of one walk: its guards against damaged trees and what the
// walk kinds carry along.
struct TVxNtxTree::TWalk {
  explicit TWalk(const TVxNtxTree& Tree)
      : Budget(static_cast<int64_t>(Tree.FPages.Limit() / NtxPageSize) + 1),
        Bytewise(!Tree.CompareKeys && !Tree.RusOrder),
        Descending(Tree.Desc()) {}
  // Enters a page Depth levels down (the root is level 1).
  void Enter(const TVxNtxTree& Tree, int Depth) {
    if (++Visits > Budget || Depth > MaxDepth) Refuse(Tree, Depth);
  }
  // Enter for the walks from entry to entry, each step of which starts
  // anew from the root: the page at Offset must not be on the way down to
  // it already (a loop that no one walk would exhaust its budget on).
  void EnterOnPath(const TVxNtxTree& Tree, int Depth, uint32_t Offset) {
    Enter(Tree, Depth);
    for (int Above = 1; Above < Depth; ++Above)
      if (Path[Above] == Offset) Refuse(Tree, Depth);
    Path[Depth] = Offset;
  }
  [[noreturn]] static void Refuse(const TVxNtxTree& Tree, int Depth) {
    if (Depth > MaxDepth) Tree.Damaged(Format("the tree is deeper than %d levels", {MaxDepth}));
    Tree.Damaged("its pages form a loop");
  }
  int64_t Visits = 0;
  int64_t Budget;
  int Depth = 0;
  // The pages on the way down: Path[d] is the page entered at level d, and
  // Slot[d] the child of it the walk went down to, or at the level of the
  // entry it stands at, that entry's item (a page holds fewer than 256
  // items). A byte each: every seek keeps a walk on its stack, and a
  // larger walk kept the compiler from inlining the seek's locked reading
  // into SeekKey (34 instructions more a FindKey).
  uint32_t Path[MaxDepth + 1];
  uint8_t Slot[MaxDepth + 1];
  // Searches.
  bool Exact = false;
  bool Successor = false;
  // A seek from a record's entry: the record and how its entry is looked
  // for; Passed once the walk has met it.
  uint32_t RecNo = 0;
  TSeekFrom From = sfRecordOrder;
  // Walks through entries: the key passed last (key size bytes; none while
  // null) and the direction.
  const char* Last = nullptr;
  bool Backward = false;
  // How the tree compares keys: bytes as they are, descending.
  bool Bytewise;
  bool Descending;
  // Seeks from an entry: the walk has met the record's entry.
  bool Passed = false;
  // Walks from entry to entry (Given: a step or an ordered read, whose
  // entries join the run and whose ends are noted): the entries given;
  // whether a cursor not in the index starts where it would stand; and,
  // set by Walk (every seek keeps a walk on its stack: see Path), how many
  // of the entries the walk before gave after the cursor's (Regiven: they
  // come again in the same order) and where the last stands when the walk
  // stopped on it (its level, 0 else, item and record).
  bool Given = false;
  bool FromPlace = false;
  int Count = 0;
  int MaxCount = 0;
  int Regiven;
  int LastDepth;
  int LastSlot;
  uint32_t LastRecNo;
  bool UseHiKey = false;
  std::string_view HiKey;
  bool UseLoKey = false;
  std::string_view LoKey;
  const TEntrySink* Sink = nullptr;
};

// An item going up from a split, and the new page to hang behind it.
struct TVxNtxTree::TUp {
  unsigned char Item[MaxItemSize] = {};
  uint32_t Right = 0;
};

void TVxNtxTree::Damaged(const std::string& What) const { NtxRaiseDamaged(FFileName, What); }

void TVxNtxTree::OutOfOrder() const { Damaged("keys out of order"); }

void TVxNtxTree::CheckOrder(const char* Before, const char* After) const {
  const size_t K = static_cast<size_t>(FLayout.KeySize);
  if (Compare({Before, K}, {After, K}, FLayout.KeySize) > 0) OutOfOrder();
}

// Inline: ordered reads pass every entry they read. Keys in byte order
// (the common case) compare at once.
inline bool TVxNtxTree::Pass(TWalk& W, const char* Key) const {
  int c = 1;
  if (W.Last) {
    const char* Before = W.Backward ? Key : W.Last;
    const char* After = W.Backward ? W.Last : Key;
    const size_t K = static_cast<size_t>(FLayout.KeySize);
    c = W.Bytewise ? std::memcmp(Before, After, K) : CompareRaw({Before, K}, {After, K}, FLayout.KeySize);
    if (W.Descending ? c < 0 : c > 0) OutOfOrder();
  }
  W.Last = Key;
  return c == 0;
}

// --- The run of a walk going on -------------------------------------------------

void TVxNtxTree::StampRun() {
  // The records of every run before carry other numbers.
  if (++FRun == 0) {
    std::fill(FRunStamps.begin(), FRunStamps.end(), 0);
    FRun = 1;
  }
  if (!FRunFar.empty()) FRunFar.clear();
  if (FRunEntries == 1) GiveInRun(FRunFirst);
  FRunEntries = 2;
}

// Inline: every entry a walk gives comes here; the stamps grow, and far
// records are met apart.
inline bool TVxNtxTree::GiveInRun(uint32_t RecNo) {
  if (RecNo < FRunStampCount) [[likely]] {
    uint16_t& Stamp = FRunStampData[RecNo];
    const bool Given = Stamp == FRun;
    Stamp = FRun;
    return Given;
  }
  return GiveFarInRun(RecNo);
}

bool TVxNtxTree::GiveFarInRun(uint32_t RecNo) {
  if (RecNo < RunStampsLimit) {
    FRunStamps.resize(std::min<size_t>(std::max<size_t>(RecNo + 1, FRunStamps.size() * 2), RunStampsLimit));
    FRunStampData = FRunStamps.data();
    FRunStampCount = FRunStamps.size();
    return GiveInRun(RecNo);
  }
  return !FRunFar.insert(RecNo).second;
}

void TVxNtxTree::JoinRun(TWalk& W, const TNtxEntry* Cursor, const std::string& Key, int Place) {
  FWalkGeneration = FPages.Generation();
  // The run goes on from the very key it holds (no comparison handler).
  if (Place != 0 && FRunKeyed && FRunBackward == W.Backward && Key == FRunKey) {
    // From the first entry the walk before gave, the others come again
    // (a table that took only the first reads on from it).
    if (Place == 1) W.Regiven = FReadCount - 1;
    return;
  }
  FRunBackward = W.Backward;
  FRunGeneration = FWalkGeneration;
  FRunKeyed = Cursor != nullptr;
  FRunKey = Key;
  FRunFirst = Cursor ? Cursor->RecNo : 0;
  FRunEntries = Cursor && !FMissed ? 1 : 0;
}

inline void TVxNtxTree::Note(TWalk& W, const char* Key, uint32_t RecNo, bool SameRun, int Slot) {
  if (!SameRun) {
    // A run begins (its key is taken as the walk ends: Read).
    FRunFirst = RecNo;
    FRunEntries = 1;
    FRunGeneration = FWalkGeneration;
  } else {
    if (FRunEntries < 2) StampRun();
    if (GiveInRun(RecNo) && W.Count >= W.Regiven) MetAgain(Key, RecNo);
  }
  if (W.Count == 0) TakePlace(W, W.Depth, Slot, RecNo, FNewFirst);
}

void TVxNtxTree::TakePlace(const TWalk& W, int Depth, int Slot, uint32_t RecNo, TPlace& At) {
  At.RecNo = RecNo;
  At.Depth = Depth;
  std::copy_n(W.Path, Depth + 1, At.Page);
  std::copy_n(W.Slot, Depth, At.Slot);
  At.Slot[Depth] = static_cast<uint8_t>(Slot);
}

// A record given again in the run after a change of the pages (another
// program moved its entry ahead of the walk) goes on in the run as given
// anew.
void TVxNtxTree::MetAgain(const char* Key, uint32_t RecNo) {
  if (FRunGeneration == FPages.Generation() || Occurrences(Key, RecNo) > 1)
    Damaged(Format("the entry of record %u appears twice", {RecNo}));
}

int TVxNtxTree::Occurrences(const char* Key, uint32_t RecNo) {
  int Count = 0;
  const TEntrySink Counter = [&](const char*, uint32_t Given) { Count += Given == RecNo; };
  TWalk W(*this);
  W.Sink = &Counter;
  const std::string_view K(Key, static_cast<size_t>(FLayout.KeySize));
  ScanWalk(Root(), K, FLayout.KeySize, K, FLayout.KeySize, W);
  return Count;
}

void TVxNtxTree::CheckPath(std::string_view Key, int Len) {
  TWalk W(*this);
  // The keys of the separators around the page entered (none while null).
  const char *Lo = nullptr, *Hi = nullptr;
  for (uint32_t Offset = Root(); Offset != 0;) {
    W.Enter(*this, ++W.Depth);
    TNtxPage P = Page(Offset);
    const int n = P.Count();
    if (n == 0) break;
    if (Lo) CheckOrder(Lo, P.Key(0));
    for (int i = 1; i < n; ++i) CheckOrder(P.Key(i - 1), P.Key(i));
    if (Hi) CheckOrder(P.Key(n - 1), Hi);
    const int i = FirstNotBefore(P, Key, Len);
    if (i > 0) Lo = P.Key(i - 1);
    if (i < n) Hi = P.Key(i);
    Offset = P.Child(i);
  }
}

void TVxNtxTree::Attach(TProxyStream* Stream, unsigned char* Header, const std::string& FileName) {
  FFileName = FileName;
  std::string Why;
  if (!NtxLayoutFromHeader(Header, FLayout, Why)) Damaged("header: " + Why);
  FStream = Stream;
  FFollower = &Stream->Follower();
  FHeader = Header;
  FPages.Setup(Stream, &FLayout, FileName, Crypt);
  const bool Local = Stream->StampsAreLocal();
  Follower().FollowCopy(Local, Local && Stream->StampsAreFine());
  Follower().Unlocked();
  FDefinition = DefinitionOf(Header);
  SetNextPageOffset(RoundUpToPage(FPages.FileSize()));
  FLockCount = 0;
  InUpdate = false;
  BulkLoading = false;
  FFound = false;
  CheckRootAndFreeList();
}

void TVxNtxTree::Detach() {
  FPages.Clear();
  if (FStream) Follower().Unlocked();
  FStream = nullptr;
  FFollower = nullptr;
  FHeader = nullptr;
  FLockCount = 0;
  InUpdate = false;
  BulkLoading = false;
  // No run goes on in a file let go; a table of many records may have
  // grown its stamps large.
  FRunKeyed = false;
  FRunEntries = 0;
  std::vector<uint16_t>().swap(FRunStamps);
  FRunStampData = nullptr;
  FRunStampCount = 0;
  FRunFar.clear();
}

void TVxNtxTree::SetNextPageOffset(uint32_t Value) {
  FNextPageOffset = Value;
  FPages.SetPageLimit(Value);
}

void TVxNtxTree::CheckRootAndFreeList() {
  uint16_t Signature = NtxGetU16(FHeader + NtxHdrSignature);
  if (Signature != 6 && Signature != 7) Damaged(Format("signature %d", {Signature}));
  uint32_t Root = this->Root(), Free = NtxGetU32(FHeader + NtxHdrFreeList);
  auto Valid = [&] {
    return NtxValidPageOffset(Root, FPages.Limit()) && (Free == 0 || NtxValidPageOffset(Free, FPages.Limit()));
  };
  if (!Valid() && (!FPages.RefreshFileSize() || !Valid()))
    Damaged(Format("root %u, free list %u in a file of %u bytes", {Root, Free, FPages.Limit()}));
}

TNtxPage TVxNtxTree::Page(uint32_t Offset) { return TNtxPage(FPages.GetPage(Offset, true)->Data, FLayout); }

// --- Sharing ---------------------------------------------------------------------

// The look at the header's copy, inline where the lock is taken; the
// reading again out of the way.
inline bool TVxNtxTree::HeaderFresh(bool ForChange) { return Follower().LookAtCopy() || RereadHeader(ForChange); }

bool TVxNtxTree::LockOutermost(bool Fresh, bool ForChange) {
  // The reason the last attempt failed: the file shorter than its header.
  bool Short = false;
  const bool Got = DbfLockWithRetry(
      [&] {
        Short = false;
        if (!DbfLockIndex(*FStream, false, 1)) return false;
        FLockCount = 1;
        Follower().Locked();
        if (!Fresh || FreshOrLetGo(ForChange, true)) return true;
        Short = true;
        return false;
      },
      WaitBusyRes);
  if (Short) Damaged("the header cannot be read");
  return Got;
}

bool TVxNtxTree::FreshOrLetGo(bool ForChange, bool Outermost) {
  try {
    if (HeaderFresh(ForChange)) return true;
    if (!Outermost) Damaged("the header cannot be read");
  } catch (const EDbfFileError& E) {
    Unlock();
    // Emptied between the stamp and the reading.
    if (!Outermost || !EmptiedBeneath(E)) throw;
    return false;
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
  return false;
}

bool TVxNtxTree::UnlockOutermost() {
  if (FLockCount == 0) return false;
  FLockCount = 0;
  Follower().Unlocked();
  return NoLockBytes || DbfUnlockIndex(*FStream);
}

void TVxNtxTree::RefreshHeader() {
  if (Refreshes() && !HeaderFresh(false)) Damaged("the header cannot be read");
}

template <typename F>
auto TVxNtxTree::Locked(F Body, decltype(Body()) Failed, const bool& Delivered) -> decltype(Body()) {
  for (int Attempt = 1;; ++Attempt) {
    if (Attempt > 1) DbfWaitForLock();
    if (!LockFresh(false)) return Failed;
    // Every search and step comes here: TryFinally, without a guard's
    // questions about exceptions in flight.
    decltype(Body()) Result = Failed;
    bool Again = false;
    TryFinally(
        [&] {
          try {
            Result = Body();
          } catch (const EDbfFileError& E) {
            if (Delivered || FLockCount > 1 || Attempt >= WaitBusyRes || !EmptiedBeneath(E)) throw;
            Again = true;
          }
        },
        [this] { Unlock(); });
    if (!Again) return Result;
  }
}

bool TVxNtxTree::EmptiedBeneath(const EDbfFileError& Error) const {
  return Error.Fault() == dffDamaged && !NoLockBytes && FStream != nullptr && Emptied();
}

bool TVxNtxTree::Emptied() const {
  const int64_t Size = FStream->Stamp().Size;
  return Size >= 0 && Size < NtxPageSize;
}

void TVxNtxTree::DropUpdate() {
  InUpdate = false;
  FPages.Clear();
  // The pages the update added are not in the file.
  SetNextPageOffset(RoundUpToPage(FPages.FileSize()));
}

void TVxNtxTree::BeforeWrite() { Follower().BeforeWrite("TVxNtxIndex: "); }

// Not with NoLockBytes (opened ShareExclusive or ShareDenyWrite, no other
// program writes the file: the header image changes only through this
// tree), nor during an update or a bulk load.
bool TVxNtxTree::RereadHeader(bool ForChange) {
  // The writers take the index lock this tree holds, so none is half done
  // meanwhile; only a rebuild empties the file before it takes the lock.
  TFileStamp Stamp = Follower().Looked();
  if (Stamp.Size >= 0 && Stamp.Size < NtxPageSize) return false;
  unsigned char Old[NtxHdrVolatileSize];
  std::memcpy(Old, FHeader, NtxHdrVolatileSize);
  if (FStream->ReadAt(0, FHeader, NtxHdrVolatileSize) != NtxHdrVolatileSize) Damaged("the header cannot be read");
  // The counter tells of every update; a file rewritten whole (a build,
  // Zap, a DOS program's REINDEX) may come back with the same counter and
  // root, but not with the same stamp. After this tree's own update the
  // counter alone tells (EndUpdate): the stamp is taken only now that the
  // header moved, for the file's size.
  if (std::memcmp(Old, FHeader, NtxHdrVolatileSize) != 0 || Stamp != Follower().CopyStamp()) {
    if (Follower().LookedByCounter()) Stamp = Follower().StampTheLook();
    ++FChanges;
    FPages.Clear();
    if (Stamp.Size >= 0) FPages.SetFileSize(static_cast<uint64_t>(Stamp.Size));
    else FPages.RefreshFileSize();
    if (!ForChange) CheckFileOnDisk();
    // Still the same index, whose pages another writer may size otherwise:
    // the whole header is taken then.
    unsigned char Page[NtxPageSize];
    if (FStream->ReadAt(0, Page, NtxPageSize) == NtxPageSize) {
      if (const TDefinition Now = DefinitionOf(Page); !(Now == FDefinition)) Refuse(Now);
      if (std::memcmp(Page + NtxHdrItemSize, FHeader + NtxHdrItemSize, NtxHdrKeyExpr - NtxHdrItemSize) != 0) {
        TNtxLayout Layout;
        std::string Why;
        if (!NtxLayoutFromHeader(Page, Layout, Why)) Damaged("header: " + Why);
        std::memcpy(FHeader, Page, NtxPageSize);
        FLayout = Layout;
      }
    }
    CheckRootAndFreeList();
  }
  // Taken once the new state is read and found sound: a header found
  // damaged is read and refused again next time.
  Follower().CopyRead();
  return true;
}

TVxNtxTree::TDefinition TVxNtxTree::DefinitionOf(const unsigned char* Header) {
  return {NtxHeaderText(Header, NtxHdrKeyExpr, NtxExprSize), NtxHeaderText(Header, NtxHdrForExpr, NtxExprSize),
          NtxGetU16(Header + NtxHdrKeySize), Header[NtxHdrUnique] != 0, Header[NtxHdrDesc] != 0};
}

void TVxNtxTree::Refuse(const TDefinition& Now) const {
  std::string Changes;
  auto Note = [&](const std::string& What, const std::string& Is, const std::string& Was) {
    if (Is == Was) return;
    Changes += (Changes.empty() ? "" : ", ") + What + " " + Is + " (was " + Was + ")";
  };
  auto Text = [](const std::string& S) { return "\"" + S + "\""; };
  auto Flag = [](bool B) { return std::string(B ? "yes" : "no"); };
  Note("key", Text(Now.KeyExpr), Text(FDefinition.KeyExpr));
  Note("FOR", Text(Now.ForExpr), Text(FDefinition.ForExpr));
  Note("key size", std::to_string(Now.KeySize), std::to_string(FDefinition.KeySize));
  Note("unique", Flag(Now.Unique), Flag(FDefinition.Unique));
  Note("descending", Flag(Now.Desc), Flag(FDefinition.Desc));
  throw EDbfFileError(dffRebuilt, FFileName,
                      "TVxNtxIndex: File \"" + FFileName + "\" was rebuilt for another index while it was open (" +
                          Changes + "): open the table again");
}

void TVxNtxTree::CheckFileOnDisk() const { FStream->CheckFileOnDisk("TVxNtxIndex: "); }

void TVxNtxTree::BeginUpdate(bool UnlockAfter) {
  if (InUpdate || !Lock()) return;
  TFinally Release([&] {
    if (UnlockAfter) Unlock();
  });
  RefreshHeader();
  const TDbfFileFollower& Looks = Follower();
  if (Looks.CopyLookedAt() && Looks.LookedByCounter()) {
    // The file as this tree's own update left it: the cache kept its size
    // as it wrote.
  } else if (const int64_t Size = Looks.CopyStamp().Size; Looks.CopyLookedAt() && Size >= 0) {
    // The stamp read under this lock tells the size.
    FPages.SetFileSize(static_cast<uint64_t>(Size));
  } else {
    FPages.RefreshFileSize();
  }
  SetNextPageOffset(RoundUpToPage(FPages.FileSize()));
  InUpdate = true;
}

void TVxNtxTree::EndUpdate() {
  if (!InUpdate) return;
  InUpdate = false;
  try {
    BeforeWrite();
    FPages.Flush();
  } catch (...) {
    // The pages on disk no longer match the cache (or never will): read
    // them again, and the header with them.
    FPages.Clear();
    Follower().Written(false);
    throw;
  }
  // The file as this tree wrote it (no other program writes it meanwhile).
  if (BulkLoading) {
    Follower().Written(false);
    return;
  }
  uint16_t Counter = this->Counter();
  Counter = static_cast<uint16_t>(Counter <= 0xFFFA ? Counter + 1 : 0);
  NtxSetU16(FHeader + NtxHdrCounter, Counter);
  NtxWriteAt(FStream, 0, FHeader, NtxHdrVolatileSize, FFileName);
  // Past the counters a rewrite of the whole file leaves (NtxFormat.h),
  // any later change moves the counter from this one: the next look reads
  // the counter alone, as the DOS programs do.
  if (Counter > NtxRewriteCounterMax)
    Follower().WrittenCounted();
  else
    Follower().Written(true);
}

void TVxNtxTree::WriteHeader() {
  BeforeWrite();
  NtxWriteAt(FStream, 0, FHeader, NtxPageSize, FFileName);
  Follower().Written(true);
  FDefinition = DefinitionOf(FHeader);
}

// --- Comparison ----------------------------------------------------------------------

int TVxNtxTree::CompareRaw(std::string_view A, std::string_view B, int Len) const {
  if (CompareKeys) {
    std::string a(A.substr(0, static_cast<size_t>(std::max(Len, 0)))),
        b(B.substr(0, static_cast<size_t>(std::max(Len, 0))));
    return CompareKeys(a.c_str(), b.c_str(), static_cast<unsigned>(std::max(Len, 0)));
  }
  if (RusOrder) {
    for (int i = 0; i < Len; ++i) {
      int d = RusWeights[ByteAt(A, i)] - RusWeights[ByteAt(B, i)];
      if (d != 0) return d;
    }
    return 0;
  }
  // Byte order; a key shorter than Len goes on with NUL bytes.
  const size_t Common = std::min({static_cast<size_t>(std::max(Len, 0)), A.size(), B.size()});
  if (int r = std::memcmp(A.data(), B.data(), Common)) return r;
  for (int i = static_cast<int>(Common); i < Len; ++i) {
    unsigned char a = ByteAt(A, i), b = ByteAt(B, i);
    if (a != b) return a - b;
    if (a == 0) return 0;
  }
  return 0;
}

std::string TVxNtxTree::FitKey(std::string_view Key) const {
  std::string Fitted(Key.substr(0, static_cast<size_t>(FLayout.KeySize)));
  Fitted.resize(static_cast<size_t>(FLayout.KeySize), ' ');
  return Fitted;
}

// --- Searches ----------------------------------------------------------------------

void TVxNtxTree::SetFound(const TNtxPage& P, int Slot) {
  FFound = true;
  Take(P, Slot, FFoundEntry);
}

void TVxNtxTree::Take(const TNtxPage& P, int Slot, TNtxEntry& Entry) const {
  Entry.Key.assign(P.Key(Slot), static_cast<size_t>(FLayout.KeySize));
  Entry.RecNo = P.RecNo(Slot);
}

// The first slot whose key does not sort before Key over Len bytes (the
// count when none): a page holds its items in key order, so halving finds
// it in a handful of comparisons where a walk from slot 0 needs a page's
// worth. In byte order over at most the key size (the common case) the
// comparison's tests are made once for the page, not at each halving.
// Each halving reads where the one before points it: the page's cache
// lines are asked for at once, so that they arrive together rather than
// one after the other (a seek meets pages no longer in the processor's
// cache).
int TVxNtxTree::FirstNotBefore(const TNtxPage& P, std::string_view Key, int Len) const {
  for (int Line = 0; Line < NtxPageSize; Line += 64) __builtin_prefetch(P.Data() + Line);
  __builtin_prefetch(P.Data() + NtxPageSize - 1);
  int Lo = 0, Hi = P.Count();
  if (!CompareKeys && !RusOrder && Len >= 0 && Len <= FLayout.KeySize && Key.size() >= static_cast<size_t>(Len)) {
    const size_t L = static_cast<size_t>(Len);
    const bool Descending = Desc();
    while (Lo < Hi) {
      const int Mid = (Lo + Hi) / 2;
      const int c = std::memcmp(Key.data(), P.Key(Mid), L);
      if (Descending ? c < 0 : c > 0) Lo = Mid + 1;
      else Hi = Mid;
    }
    return Lo;
  }
  while (Lo < Hi) {
    const int Mid = (Lo + Hi) / 2;
    if (Compare(Key, KeyOf(P, Mid, FLayout.KeySize), Len) > 0) Lo = Mid + 1;
    else Hi = Mid;
  }
  return Lo;
}

bool TVxNtxTree::LocateKey(std::string_view Key, bool Soft) {
  FFound = false;
  return Locked(
      [&] {
        FFound = false;
        TWalk W(*this);
        LocateWalk(Root(), Key, Soft, W);
        if (!W.Exact) CheckPath(Key, FLayout.KeySize);
        return W.Exact;
      },
      false);
}

bool TVxNtxTree::LocateWalk(uint32_t Offset, std::string_view Key, bool Soft, TWalk& W) {
  W.Enter(*this, ++W.Depth);
  TNtxPage P = Page(Offset);
  int n = P.Count();
  for (int i = FirstNotBefore(P, Key, FLayout.KeySize); i < n; ++i) {
    int c = Compare(Key, KeyOf(P, i, FLayout.KeySize), FLayout.KeySize);
    if (c < 0) {
      if (uint32_t Child = P.Child(i)) LocateWalk(Child, Key, Soft, W);
      if (Soft && !W.Exact && !W.Successor) {
        SetFound(P, i);
        W.Successor = true;
      }
      --W.Depth;
      return W.Exact;
    }
    if (c == 0) {
      if (uint32_t Child = P.Child(i)) {
        LocateWalk(Child, Key, Soft, W);
        if (W.Exact) {
          --W.Depth;
          return true;
        }
      }
      SetFound(P, i);
      W.Exact = true;
      --W.Depth;
      return true;
    }
  }
  if (n > 0) SetFound(P, n - 1);
  if (uint32_t Child = P.Child(n)) LocateWalk(Child, Key, Soft, W);
  --W.Depth;
  return W.Exact;
}

bool TVxNtxTree::LocateLast(std::string_view Key, bool Soft) {
  FFound = false;
  return Locked(
      [&] {
        FFound = false;
        TWalk W(*this);
        LocateLastWalk(Root(), Key, Soft, W);
        if (!W.Exact) CheckPath(Key, static_cast<int>(Key.size()));
        return W.Exact;
      },
      false);
}

void TVxNtxTree::LocateLastWalk(uint32_t Offset, std::string_view Key, bool Soft, TWalk& W) {
  W.Enter(*this, ++W.Depth);
  TNtxPage P = Page(Offset);
  int n = P.Count(), L = static_cast<int>(Key.size());
  for (int i = FirstNotBefore(P, Key, L); i < n; ++i) {
    int c = Compare(Key, KeyOf(P, i, FLayout.KeySize), L);
    if (c < 0) {
      if (uint32_t Child = P.Child(i)) LocateLastWalk(Child, Key, Soft, W);
      if (Soft && !W.Exact && !W.Successor) {
        SetFound(P, i);
        W.Successor = true;
      }
      --W.Depth;
      return;
    }
    if (c == 0) {
      SetFound(P, i);
      W.Exact = true;
    }
  }
  if (uint32_t Child = P.Child(n)) LocateLastWalk(Child, Key, Soft, W);
  --W.Depth;
}

uint32_t TVxNtxTree::SeekKey(std::string_view Key, bool Partial, bool Soft, uint32_t RecNo,
                             const std::function<bool(uint32_t RecNo)>& Accept) {
  FSoughtRecNo = 0;
  return Locked(
      [&] {
        // Taken before the walk: Accept runs the table's filter, whose
        // handlers may change or drop the cached pages.
        FSoughtGeneration = FPages.Generation();
        uint32_t Result = 0;
        int L = std::min(static_cast<int>(Key.size()), FLayout.KeySize);
        // Most seeks walk once: those that name no record, and those that
        // meet the record's entry where record order puts it.
        if (Partial || Soft || L >= FLayout.KeySize) {
          TWalk W(*this);
          W.RecNo = RecNo;
          SeekWalk(Root(), Key, L, Soft, Accept, Result, W);
          if (RecNo != 0 && !W.Passed) Result = SeekOffRecordOrder(Key, L, Soft, RecNo, Accept);
          else if (!W.Exact) CheckPath(Key, L);
        }
        FSoughtRecNo = Result;
        return Result;
      },
      0u);
}

uint32_t TVxNtxTree::SeekOffRecordOrder(std::string_view Key, int L, bool Soft, uint32_t RecNo,
                                        const std::function<bool(uint32_t RecNo)>& Accept) {
  uint32_t Result = 0;
  for (TSeekFrom From : {sfRun, sfPlace}) {
    TWalk W(*this);
    W.RecNo = RecNo;
    W.From = From;
    Result = 0;
    SeekWalk(Root(), Key, L, Soft, Accept, Result, W);
    if (W.Passed || From == sfPlace) {
      if (!W.Exact) CheckPath(Key, L);
      break;
    }
  }
  return Result;
}

const char* TVxNtxTree::SoughtKey(uint32_t RecNo) const {
  if (RecNo == 0 || RecNo != FSoughtRecNo || FSoughtGeneration != FPages.Generation()) return nullptr;
  return FSoughtKey;
}

bool TVxNtxTree::SeekWalk(uint32_t Offset, std::string_view Key, int L, bool Soft,
                          const std::function<bool(uint32_t)>& Accept, uint32_t& Result, TWalk& W) {
  W.Enter(*this, ++W.Depth);
  TNtxPage P = Page(Offset);
  int n = P.Count();
  bool Stop = false;
  for (int i = FirstNotBefore(P, Key, L); i < n && !Stop; ++i) {
    std::string_view ItemKey = KeyOf(P, i, FLayout.KeySize);
    const int KeyOrder = Compare(Key, ItemKey, L);
    // Until the walk meets the record's entry, equal keys are ordered by
    // record number, except through the run (see TSeekFrom).
    int c = KeyOrder;
    if (c == 0 && W.RecNo > 0 && !W.Passed && W.From != sfRun) {
      uint32_t ItemRecNo = P.RecNo(i);
      c = W.RecNo > ItemRecNo ? 1 : W.RecNo == ItemRecNo ? 0 : -1;
    }
    if (c > 0) continue;
    uint32_t Child = P.Child(i);
    if (Child && SeekWalk(Child, Key, L, Soft, Accept, Result, W)) {
      Stop = true;
      continue;
    }
    if (W.RecNo > 0 && !W.Passed && W.From != sfPlace) {
      if (KeyOrder != 0 || P.RecNo(i) != W.RecNo) {
        // Another record's entry: the first one met in record order, or
        // the end of the run; within the run the walk goes on.
        Stop = W.From == sfRecordOrder || KeyOrder != 0;
        continue;
      }
      W.Passed = true;
    }
    if (!Soft && KeyOrder < 0) {
      Result = 0;
      Stop = true;
    } else {
      if (W.Last) CheckOrder(W.Last, ItemKey.data());
      W.Last = ItemKey.data();
      // The entry's number is taken before Accept, which may change the page.
      const uint32_t ItemRecNo = P.RecNo(i);
      if (!Accept || Accept(ItemRecNo)) {
        Result = ItemRecNo;
        FSoughtKey = ItemKey.data();
        W.Exact = KeyOrder == 0;
        Stop = true;
      }
    }
  }
  if (!Stop)
    if (uint32_t Child = P.Child(n)) Stop = SeekWalk(Child, Key, L, Soft, Accept, Result, W);
  --W.Depth;
  return Stop;
}

// Where an entry (Key, RecNo) stands against item Slot: by key and, while
// FByRecNo, by record number among equal keys. This engine keeps equal keys
// in record order, so a search by both descends straight to the entry; the
// DOS programs put a moved key behind its equals, so a search that misses
// is repeated by key alone, scanning the run of equal keys.
int TVxNtxTree::EntryCompare(std::string_view Key, uint32_t RecNo, const TNtxPage& P, int Slot) const {
  int c = Compare(Key, KeyOf(P, Slot, FLayout.KeySize), FLayout.KeySize);
  if (c == 0 && FByRecNo) {
    uint32_t ItemRecNo = P.RecNo(Slot);
    c = RecNo > ItemRecNo ? 1 : RecNo < ItemRecNo ? -1 : 0;
  }
  return c;
}

// --- Walks from entry to entry ----------------------------------------------------------
//
// Steps and ordered reads are one walk: from an end of the index, or from
// the cursor's entry (FindCursor), entry after entry through Emit until its
// count is given or a bound passed (Read). The steps read the tree under
// the lock, the ordered reads under the caller's: another program may be
// writing its pages meanwhile.

TNtxStep TVxNtxTree::First(TNtxEntry& Cursor) { return Step(Cursor, false, false, false); }
TNtxStep TVxNtxTree::Last(TNtxEntry& Cursor) { return Step(Cursor, false, true, false); }
TNtxStep TVxNtxTree::Next(TNtxEntry& Cursor, bool FromPlace) { return Step(Cursor, true, false, FromPlace); }
TNtxStep TVxNtxTree::Prior(TNtxEntry& Cursor, bool FromPlace) { return Step(Cursor, true, true, FromPlace); }

bool TVxNtxTree::GetLastEntry(TNtxEntry& Entry) { return Last(Entry) == TNtxStep::Ok; }

TNtxStep TVxNtxTree::Step(TNtxEntry& Cursor, bool FromCursor, bool Backward, bool FromPlace) {
  FMissed = false;
  return Locked(
      [&] {
        // The walk gives a copy: a step done again starts from the cursor.
        TNtxEntry At;
        const TEntrySink Take = [&](const char* Key, uint32_t RecNo) {
          At.Key.assign(Key, static_cast<size_t>(FLayout.KeySize));
          At.RecNo = RecNo;
        };
        TWalk W(*this);
        W.MaxCount = 1;
        W.Sink = &Take;
        W.Backward = Backward;
        W.FromPlace = FromPlace;
        if (Walk(FromCursor ? &Cursor : nullptr, W) == 0) return Backward ? TNtxStep::Bof : TNtxStep::Eof;
        Cursor = std::move(At);
        return TNtxStep::Ok;
      },
      TNtxStep::Error);
}

int TVxNtxTree::Walk(const TNtxEntry* Cursor, TWalk& W) {
  W.Given = true;
  W.Regiven = 0;
  W.LastDepth = 0;
  FMissed = false;
  if (Cursor == nullptr) {
    JoinRun(W, nullptr, {}, 0);
    W.Backward ? BackwardWalk(Root(), W) : ForwardWalk(Root(), W);
    return Read(W);
  }
  // The cursor's key held at the key size.
  std::string Fitted;
  const std::string& Key =
      Cursor->Key.size() == static_cast<size_t>(FLayout.KeySize) ? Cursor->Key : (Fitted = FitKey(Cursor->Key));
  const int Place = GivenPlace(Cursor->RecNo, Key.data(), W);
  const bool Found = Place != 0 || FindCursor(*Cursor, W);
  if (!Found) {
    CheckPath(Key, FLayout.KeySize);
    FMissed = true;
    if (!W.FromPlace) return 0;
  }
  // From the entry the walk is a walk of its own, with a budget of its
  // own: a search through a run of equal keys may have passed its pages.
  const bool Placed = Found || PlaceOf(*Cursor, W);
  W.Visits = Placed ? W.Depth : 0;
  JoinRun(W, Cursor, Key, Place);
  // The first entry given must not sort before (backwards: after) the
  // cursor's key.
  W.Last = Key.data();
  if (!Placed) {
    // Where the cursor would stand is after every entry.
    W.Depth = 0;
    if (W.Backward) BackwardWalk(Root(), W);
  } else {
    W.Backward ? BackwardFrom(W) : ForwardFrom(W, !Found);
  }
  return Read(W);
}

bool TVxNtxTree::FindCursor(const TNtxEntry& Cursor, TWalk& W) {
  for (bool ByRecNo : {true, false}) {
    TByRecNo Scope(FByRecNo, ByRecNo);
    W.Visits = 0;
    W.Depth = 0;
    if (FindWalk(Root(), Cursor, W) == rFound) return true;
  }
  return false;
}

int TVxNtxTree::GivenPlace(uint32_t RecNo, const char* Key, TWalk& W) {
  auto Holds = [&](const TNtxPage& P, int Slot) {
    return P.RecNo(Slot) == RecNo && std::memcmp(P.Key(Slot), Key, static_cast<size_t>(FLayout.KeySize)) == 0;
  };
  const bool Unchanged = FPlacesGeneration == FPages.Generation();
  for (int Place : {2, 1}) {
    const TPlace* At = &FPlaces[Place - 1];
    if (At->Depth == 0 || At->RecNo != RecNo) continue;
    const int Depth = W.Depth = At->Depth;
    std::copy_n(At->Page, Depth + 1, W.Path);
    std::copy_n(At->Slot, Depth + 1, W.Slot);
    if (Unchanged) {
      if (Holds(Page(W.Path[Depth]), W.Slot[Depth])) return Place;
      continue;
    }
    // Read again from the root: each page must name the one below it, and
    // the entry's page hold the entry; a slot that moved is looked for.
    bool Leads = W.Path[1] == Root();
    for (int d = 1; d <= Depth && Leads; ++d) {
      TNtxPage P = Page(W.Path[d]);
      const int n = P.Count();
      const bool Above = d < Depth;
      auto Found = [&](int Slot) { return Above ? P.Child(Slot) == W.Path[d + 1] : Holds(P, Slot); };
      const int Slots = Above ? n + 1 : n;
      int Slot = W.Slot[d];
      if (Slot >= Slots || !Found(Slot)) {
        Slot = 0;
        while (Slot < Slots && !Found(Slot)) ++Slot;
      }
      Leads = Slot < Slots;
      W.Slot[d] = static_cast<uint8_t>(Slot);
    }
    if (Leads) return Place;
  }
  return 0;
}

bool TVxNtxTree::PlaceOf(const TNtxEntry& Cursor, TWalk& W) {
  TByRecNo Scope(FByRecNo, true);
  W.Visits = 0;
  W.Depth = 0;
  return FindWalk(Root(), Cursor, W) == rStop;
}

// rFound: the entry is at W.Path and W.Slot down to level W.Depth; rStop:
// an entry met sorts after where it would stand (EntryCompare), it is not
// in the index.
int TVxNtxTree::FindWalk(uint32_t Offset, const TNtxEntry& Cursor, TWalk& W) {
  W.EnterOnPath(*this, ++W.Depth, Offset);
  TNtxPage P = Page(Offset);
  const int n = P.Count();
  for (int i = FirstNotBefore(P, Cursor.Key, FLayout.KeySize); i < n; ++i) {
    const int c = EntryCompare(Cursor.Key, Cursor.RecNo, P, i);
    if (c > 0) continue;
    W.Slot[W.Depth] = i;
    if (uint32_t Child = P.Child(i))
      if (const int Below = FindWalk(Child, Cursor, W); Below != rNotFound) return Below;
    if (c == 0 && P.RecNo(i) == Cursor.RecNo) return rFound;
    // Every later entry sorts after the cursor's.
    if (c < 0) return rStop;
  }
  W.Slot[W.Depth] = n;
  const int Below = P.Child(n) ? FindWalk(P.Child(n), Cursor, W) : rNotFound;
  if (Below == rNotFound) --W.Depth;
  return Below;
}

bool TVxNtxTree::ForwardFrom(TWalk& W, bool Including) {
  const int Entry = W.Depth;
  for (int d = Entry; d >= 1; --d) {
    W.Depth = d;
    const uint32_t Offset = W.Path[d];
    // At the entry's level its subtree on the right comes first; above, the
    // item after the child the walk comes up from.
    int From = W.Slot[d];
    if (d == Entry && !Including) {
      W.Slot[d] = ++From;
      if (uint32_t Child = Page(Offset).Child(From))
        if (ForwardWalk(Child, W)) return true;
    }
    if (ForwardItems(Offset, From, W)) return true;
  }
  return false;
}

bool TVxNtxTree::BackwardFrom(TWalk& W) {
  const int Entry = W.Depth;
  for (int d = Entry; d >= 1; --d) {
    W.Depth = d;
    const uint32_t Offset = W.Path[d];
    // At the entry's level its subtree on the left comes first; above, the
    // item before the child the walk comes up from.
    const int From = W.Slot[d];
    if (d == Entry)
      if (uint32_t Child = Page(Offset).Child(From))
        if (BackwardWalk(Child, W)) return true;
    if (BackwardItems(Offset, From - 1, W)) return true;
  }
  return false;
}

bool TVxNtxTree::ForwardWalk(uint32_t Offset, TWalk& W) {
  W.EnterOnPath(*this, ++W.Depth, Offset);
  W.Slot[W.Depth] = 0;
  const uint32_t Child = Page(Offset).Child(0);
  const bool Stop = (Child && ForwardWalk(Child, W)) || ForwardItems(Offset, 0, W);
  --W.Depth;
  return Stop;
}

bool TVxNtxTree::BackwardWalk(uint32_t Offset, TWalk& W) {
  W.EnterOnPath(*this, ++W.Depth, Offset);
  TNtxPage P = Page(Offset);
  const int n = P.Count();
  W.Slot[W.Depth] = n;
  const bool Stop = (P.Child(n) && BackwardWalk(P.Child(n), W)) || BackwardItems(Offset, n - 1, W);
  --W.Depth;
  return Stop;
}

bool TVxNtxTree::ForwardItems(uint32_t Offset, int From, TWalk& W) {
  TNtxPage P = Page(Offset);
  for (int k = From; k < P.Count(); ++k) {
    if (Emit(P, k, W)) return true;
    W.Slot[W.Depth] = k + 1;
    if (uint32_t Child = P.Child(k + 1))
      if (ForwardWalk(Child, W)) return true;
  }
  return false;
}

bool TVxNtxTree::BackwardItems(uint32_t Offset, int From, TWalk& W) {
  TNtxPage P = Page(Offset);
  for (int k = From; k >= 0; --k) {
    if (Emit(P, k, W)) return true;
    W.Slot[W.Depth] = k;
    if (uint32_t Child = P.Child(k))
      if (BackwardWalk(Child, W)) return true;
  }
  return false;
}

// Inline: every walk through entries gives each here.
[[gnu::always_inline]] inline bool TVxNtxTree::Emit(const TNtxPage& P, int Slot, TWalk& W) {
  std::string_view Key = KeyOf(P, Slot, FLayout.KeySize);
  if (W.UseHiKey && Compare(W.HiKey, Key, static_cast<int>(W.HiKey.size())) < 0) return true;
  if (W.UseLoKey && Compare(W.LoKey, Key, FLayout.KeySize) > 0) return true;
  const bool SameRun = Pass(W, Key.data());
  const uint32_t RecNo = P.RecNo(Slot);
  if (W.Given) Note(W, Key.data(), RecNo, SameRun, Slot);
  (*W.Sink)(Key.data(), RecNo);
  if (++W.Count < W.MaxCount) return false;
  // The walk stops on this entry.
  W.LastDepth = W.Depth;
  W.LastSlot = Slot;
  W.LastRecNo = RecNo;
  return true;
}

int TVxNtxTree::Read(TWalk& W) {
  // Only a walk that ended without an error gave its places; the last is
  // known when the walk stopped on it (W's path is still the way to it).
  if (W.Count > 0) {
    FPlaces[0] = FNewFirst;
    FPlaces[1].Depth = 0;
    if (W.LastDepth > 0) TakePlace(W, W.LastDepth, W.LastSlot, W.LastRecNo, FPlaces[1]);
    FPlacesGeneration = FPages.Generation();
    FReadCount = W.Count;
    FRunKey.assign(W.Last, static_cast<size_t>(FLayout.KeySize));
    FRunKeyed = true;
  }
  return W.Count;
}

// --- Ordered reads -------------------------------------------------------------------

int TVxNtxTree::ReadFirst(int MaxCount, const TEntrySink& Sink) {
  if (MaxCount <= 0) return 0;
  RefreshHeader();
  TWalk W(*this);
  W.MaxCount = MaxCount;
  W.Sink = &Sink;
  return Walk(nullptr, W);
}

int TVxNtxTree::ReadLast(int MaxCount, const TEntrySink& Sink) {
  if (MaxCount <= 0) return 0;
  RefreshHeader();
  TWalk W(*this);
  W.MaxCount = MaxCount;
  W.Sink = &Sink;
  W.Backward = true;
  return Walk(nullptr, W);
}

int TVxNtxTree::ReadNext(const TNtxEntry& Cursor, int MaxCount, std::string_view HiKey, const TEntrySink& Sink,
                         bool FromPlace) {
  if (MaxCount <= 0) return 0;
  RefreshHeader();
  TWalk W(*this);
  W.FromPlace = FromPlace;
  W.MaxCount = MaxCount;
  W.Sink = &Sink;
  W.UseHiKey = !HiKey.empty();
  W.HiKey = HiKey;
  return Walk(&Cursor, W);
}

int TVxNtxTree::ReadPrior(const TNtxEntry& Cursor, int MaxCount, bool UseLoKey, std::string_view LoKey,
                          const TEntrySink& Sink, bool FromPlace) {
  if (MaxCount <= 0) return 0;
  RefreshHeader();
  TWalk W(*this);
  W.FromPlace = FromPlace;
  W.MaxCount = MaxCount;
  W.Sink = &Sink;
  W.UseLoKey = UseLoKey;
  W.LoKey = LoKey;
  W.Backward = true;
  return Walk(&Cursor, W);
}

bool TVxNtxTree::ScanKeyRange(std::string_view Lo, std::string_view Hi, const TEntrySink& Sink) {
  bool Delivered = false;
  const TEntrySink Deliver = [&](const char* Key, uint32_t RecNo) {
    Delivered = true;
    Sink(Key, RecNo);
  };
  return Locked(
      [&] {
        TWalk W(*this);
        W.Sink = &Deliver;
        ScanWalk(Root(), Lo, std::min(static_cast<int>(Lo.size()), FLayout.KeySize), Hi,
                 std::min(static_cast<int>(Hi.size()), FLayout.KeySize), W);
        return true;
      },
      false, Delivered);
}

bool TVxNtxTree::FindEntry(const std::function<bool(const char* Key, uint32_t RecNo)>& Match, TNtxEntry& Entry,
                           bool* Busy) {
  const int Found = Locked(
      [&] {
        TWalk W(*this);
        bool Hit = false;
        const TEntrySink Sink = [&](const char* Key, uint32_t RecNo) {
          if (!Match(Key, RecNo)) return;
          Entry = {std::string(Key, static_cast<size_t>(FLayout.KeySize)), RecNo};
          Hit = true;
          W.MaxCount = 0;  // Emit stops the walk
        };
        W.MaxCount = INT32_MAX;
        W.Sink = &Sink;
        ForwardWalk(Root(), W);
        return Hit ? 1 : 0;
      },
      -1);
  if (Busy) *Busy = Found < 0;
  return Found > 0;
}

bool TVxNtxTree::ScanWalk(uint32_t Offset, std::string_view Lo, int LL, std::string_view Hi, int LH, TWalk& W) {
  W.EnterOnPath(*this, ++W.Depth, Offset);
  TNtxPage P = Page(Offset);
  int n = P.Count();
  bool Stop = false;
  for (int i = 0; i < n && !Stop; ++i) {
    std::string_view Key = KeyOf(P, i, FLayout.KeySize);
    if (Compare(Lo, Key, LL) > 0) continue;
    uint32_t Child = P.Child(i);
    if (Child && ScanWalk(Child, Lo, LL, Hi, LH, W)) {
      Stop = true;
    } else if (Compare(Hi, Key, LH) < 0) {
      Stop = true;
    } else {
      Pass(W, Key.data());
      (*W.Sink)(P.Key(i), P.RecNo(i));
    }
  }
  if (!Stop)
    if (uint32_t Child = P.Child(n)) Stop = ScanWalk(Child, Lo, LL, Hi, LH, W);
  --W.Depth;
  return Stop;
}

// --- Changes -------------------------------------------------------------------------

void TVxNtxTree::SetRoot(uint32_t Offset) { NtxSetU32(FHeader + NtxHdrRoot, Offset); }

uint32_t TVxNtxTree::AllocatePage() {
  uint32_t Free = NtxGetU32(FHeader + NtxHdrFreeList);
  if (Free != 0) {
    TNtxPage P(FPages.GetPage(Free, true, true)->Data, FLayout);
    uint32_t NextFree = P.Child(0);
    if (NextFree != 0 && !NtxValidPageOffset(NextFree, FPages.Limit()))
      Damaged(Format("free page at %u points to %u", {Free, NextFree}));
    P.Format();
    NtxSetU32(FHeader + NtxHdrFreeList, NextFree);
    FPages.MarkDirty(Free);
    return Free;
  }
  uint32_t Offset = FNextPageOffset;
  if (Offset > UINT32_MAX - NtxPageSize) Damaged("the file has reached 4 GB");
  TNtxPage P(FPages.GetPage(Offset, false)->Data, FLayout);
  P.Format();
  SetNextPageOffset(Offset + NtxPageSize);
  FPages.MarkDirty(Offset);
  return Offset;
}

void TVxNtxTree::FreePage(uint32_t Offset) {
  TNtxPage P = Page(Offset);
  P.SetCount(0);
  P.SetChild(0, NtxGetU32(FHeader + NtxHdrFreeList));
  FPages.MarkDirty(Offset);
  NtxSetU32(FHeader + NtxHdrFreeList, Offset);
}

void TVxNtxTree::Zap() {
  BeforeWrite();
  const uint16_t OldCounter = Counter();
  FStream->Seek(0, 0);
  FStream->Truncate();
  FPages.Clear();
  FPages.RefreshFileSize();
  // Counter 1, or 2 when it was 1: every reader must see the change.
  NtxSetU16(FHeader + NtxHdrCounter, OldCounter == 1 ? 2 : 1);
  SetRoot(NtxPageSize);
  NtxSetU32(FHeader + NtxHdrFreeList, 0);
  FHeader[NtxHdrReserved1] = 0;
  FHeader[NtxHdrReserved2] = 0;
  WriteHeader();
  SetNextPageOffset(NtxPageSize);
  AllocatePage();
  // Outside an update nothing else would write the new root.
  if (!InUpdate) FPages.Flush();
  Follower().Written(false);
}

int TVxNtxTree::InsertPosition(const TNtxPage& P, const unsigned char* Item) const {
  int n = P.Count();
  if (n == 0) return 0;
  std::string_view Key(reinterpret_cast<const char*>(Item + 8), static_cast<size_t>(FLayout.KeySize));
  uint32_t RecNo = NtxGetU32(Item + 4);
  auto After = [&](int Slot) {
    int c = Compare(Key, KeyOf(P, Slot, FLayout.KeySize), FLayout.KeySize);
    return c > 0 || (c == 0 && P.RecNo(Slot) < RecNo);
  };
  if (!After(0)) return 0;
  int lo = 0, hi = n;
  do {
    int mid = (lo + hi) / 2;
    if (After(mid)) lo = mid;
    else hi = mid;
  } while (hi - lo > 1);
  return hi;
}

void TVxNtxTree::Insert(std::string_view Key, uint32_t RecNo) {
  unsigned char Item[MaxItemSize] = {};
  NtxSetU32(Item + 4, RecNo);
  // A key of the key size (the index hands its keys so) goes in as it is.
  if (Key.size() == static_cast<size_t>(FLayout.KeySize)) {
    std::memcpy(Item + 8, Key.data(), Key.size());
  } else {
    const std::string Fitted = FitKey(Key);
    std::memcpy(Item + 8, Fitted.data(), Fitted.size());
  }
  TUp Up;
  uint32_t OldRoot = Root();
  if (!InsertWalk(OldRoot, Item, Up, 1)) return;
  uint32_t NewRoot = AllocatePage();
  TNtxPage P = Page(NewRoot);
  P.InsertSlot(0);
  P.SetItem(0, Up.Item);
  P.SetChild(1, Up.Right);
  FPages.MarkDirty(NewRoot);
  SetRoot(NewRoot);
}

bool TVxNtxTree::InsertWalk(uint32_t Offset, const unsigned char* Item, TUp& Up, int Depth) {
  if (Depth > MaxDepth) Damaged(Format("the tree is deeper than %d levels", {MaxDepth}));
  TNtxPage P = Page(Offset);
  int Pos = InsertPosition(P, Item);
  if (uint32_t Child = P.Child(Pos)) {
    TUp Below;
    if (!InsertWalk(Child, Item, Below, Depth + 1)) return false;
    return InsertHere(Offset, Pos, Below.Item, Below.Right, Up);
  }
  return InsertHere(Offset, Pos, Item, 0, Up);
}

// Puts Item into slot Pos of the page, Right (when not 0) as the child of the
// slot behind it; a full page is split and true returned with the item that
// goes up in Up.
bool TVxNtxTree::InsertHere(uint32_t Offset, int Pos, const unsigned char* Item, uint32_t Right, TUp& Up) {
  TNtxPage P = Page(Offset);
  auto Put = [&](TNtxPage& Into, int At) {
    Into.InsertSlot(At);
    Into.SetItem(At, Item);
    if (Right) Into.SetChild(At + 1, Right);
  };
  if (P.Count() < FLayout.MaxItems) {
    Put(P, Pos);
    FPages.MarkDirty(Offset);
    return false;
  }
  const int Half = FLayout.Half, Max = FLayout.MaxItems;
  uint32_t RightOffset = AllocatePage();
  TNtxPage R = Page(RightOffset);
  std::memcpy(R.Data(), P.Data(), NtxPageSize);
  for (int j = 0; j <= Max; ++j) R.SetSlotOffset(j, P.SlotOffset((j + Half) % (Max + 1)));
  R.SetCount(Half);
  P.SetCount(Half);
  if (Pos < Half) Put(P, Pos);
  else Put(R, Pos - Half);
  if (P.Count() >= R.Count()) {
    P.SetCount(P.Count() - 1);
    std::memcpy(Up.Item, P.Item(P.Count()), static_cast<size_t>(FLayout.ItemSize));
  } else {
    std::memcpy(Up.Item, R.Item(0), static_cast<size_t>(FLayout.ItemSize));
    R.RemoveSlot(0);
  }
  NtxSetU32(Up.Item, Offset);
  Up.Right = RightOffset;
  FPages.MarkDirty(Offset);
  FPages.MarkDirty(RightOffset);
  return true;
}

bool TVxNtxTree::Delete(std::string_view Key, uint32_t RecNo, bool Apollo) {
  unsigned char Search[MaxItemSize] = {};
  NtxSetU32(Search + 4, RecNo);
  std::string Fitted = FitKey(Key);
  std::memcpy(Search + 8, Fitted.data(), Fitted.size());
  for (bool ByRecNo : {true, false}) {
    TByRecNo Scope(FByRecNo, ByRecNo);
    if (Apollo ? ApolloWalk(Root(), 0, 0, Search, 1) : DeleteWalk(Root(), 0, 0, Search, 1)) return true;
  }
  return false;
}

bool TVxNtxTree::DeleteWalk(uint32_t Offset, uint32_t Parent, int Pos, const unsigned char* Search, int Depth) {
  if (Depth > MaxDepth) Damaged(Format("the tree is deeper than %d levels", {MaxDepth}));
  TNtxPage P = Page(Offset);
  std::string_view Key(reinterpret_cast<const char*>(Search + 8), static_cast<size_t>(FLayout.KeySize));
  uint32_t RecNo = NtxGetU32(Search + 4);
  int n = P.Count();
  for (int i = 0; i < n; ++i) {
    int c = EntryCompare(Key, RecNo, P, i);
    if (c > 0) continue;
    uint32_t Child = P.Child(i);
    if (Child && DeleteWalk(Child, Offset, i, Search, Depth + 1)) {
      Rebalance(Offset, Parent, Pos);
      return true;
    }
    if (c == 0 && P.RecNo(i) == RecNo) {
      if (Child == 0) {
        P.RemoveSlot(i);
        FPages.MarkDirty(Offset);
      } else {
        // The predecessor, the last entry of the rightmost leaf below, takes
        // the entry's place and is removed from its leaf.
        uint32_t At = Child;
        for (int d = Depth + 1;; ++d) {
          if (d > MaxDepth) Damaged(Format("the tree is deeper than %d levels", {MaxDepth}));
          TNtxPage L = Page(At);
          if (uint32_t Right = L.Child(L.Count())) {
            At = Right;
            continue;
          }
          if (L.Count() == 0) Damaged(Format("empty page at %u", {At}));
          unsigned char Pred[MaxItemSize];
          std::memcpy(Pred, L.Item(L.Count() - 1), static_cast<size_t>(FLayout.ItemSize));
          P.SetKeyAndRecNo(i, Pred);
          FPages.MarkDirty(Offset);
          bool Removed = DeleteWalk(Child, Offset, i, Pred, Depth + 1);
          if (!Removed && FByRecNo) {
            FByRecNo = false;
            Removed = DeleteWalk(Child, Offset, i, Pred, Depth + 1);
            FByRecNo = true;
          }
          if (!Removed) Damaged("keys out of order");
          break;
        }
      }
      Rebalance(Offset, Parent, Pos);
      return true;
    }
    // Every later entry sorts after the key sought.
    if (c < 0) return false;
  }
  uint32_t Child = P.Child(n);
  if (Child && DeleteWalk(Child, Offset, n, Search, Depth + 1)) {
    Rebalance(Offset, Parent, Pos);
    return true;
  }
  return false;
}

// After a removal below: a page (not the root) left with fewer than half
// items borrows from a neighbour with more than half, else merges with it.
void TVxNtxTree::Rebalance(uint32_t Offset, uint32_t Parent, int Pos) {
  const int Half = FLayout.Half;
  if (Parent == 0) return;
  TNtxPage P = Page(Offset);
  if (P.Count() >= Half) return;
  TNtxPage Q = Page(Parent);
  const int Pc = P.Count();
  if (Pos > 0) {
    uint32_t LeftOffset = Q.Child(Pos - 1);
    if (LeftOffset == 0) return;
    TNtxPage L = Page(LeftOffset);
    const int Lc = L.Count();
    if (Lc > Half) {
      // Half of the surplus, rounded up, passes through the separator.
      int k = (Lc - Half + 1) / 2;
      for (int j = 0; j < k; ++j) P.InsertSlot(0);
      P.SetKeyAndRecNo(k - 1, Q.Item(Pos - 1));
      P.SetChild(k - 1, L.Child(Lc));
      for (int j = 0; j <= k - 2; ++j) P.SetItem(j, L.Item(Lc - k + 1 + j));
      L.SetCount(Lc - k);
      Q.SetKeyAndRecNo(Pos - 1, L.Item(Lc - k));
      FPages.MarkDirty(LeftOffset);
    } else {
      L.SetKeyAndRecNo(Lc, Q.Item(Pos - 1));
      for (int j = 0; j <= Pc; ++j) L.SetItem(Lc + 1 + j, P.Item(j));
      L.SetCount(Lc + 1 + Pc);
      Q.SetChild(Pos, LeftOffset);
      Q.RemoveSlot(Pos - 1);
      FPages.MarkDirty(LeftOffset);
      FreePage(Offset);
      if (Q.Count() == 0 && Parent == Root()) {
        SetRoot(LeftOffset);
        FreePage(Parent);
      }
    }
  } else {
    if (Q.Count() < 1) return;
    uint32_t RightOffset = Q.Child(1);
    if (RightOffset == 0) return;
    TNtxPage R = Page(RightOffset);
    const int Rc = R.Count();
    if (Rc > Half) {
      int k = (Rc - Half + 1) / 2;
      P.SetKeyAndRecNo(Pc, Q.Item(0));
      for (int j = 0; j <= k - 2; ++j) P.SetItem(Pc + 1 + j, R.Item(j));
      P.SetChild(Pc + k, R.Child(k - 1));
      Q.SetKeyAndRecNo(0, R.Item(k - 1));
      for (int j = 0; j < k; ++j) R.RemoveSlot(0);
      P.SetCount(Pc + k);
      FPages.MarkDirty(RightOffset);
    } else {
      P.SetKeyAndRecNo(Pc, Q.Item(0));
      for (int j = 0; j <= Rc; ++j) P.SetItem(Pc + 1 + j, R.Item(j));
      P.SetCount(Pc + 1 + Rc);
      Q.SetChild(1, Offset);
      Q.RemoveSlot(0);
      FreePage(RightOffset);
      if (Q.Count() == 0 && Parent == Root()) {
        SetRoot(Offset);
        FreePage(Parent);
      }
    }
  }
  FPages.MarkDirty(Offset);
  FPages.MarkDirty(Parent);
}

bool TVxNtxTree::ApolloWalk(uint32_t Offset, uint32_t Parent, int Pos, const unsigned char* Search, int Depth) {
  if (Depth > MaxDepth) Damaged(Format("the tree is deeper than %d levels", {MaxDepth}));
  TNtxPage P = Page(Offset);
  std::string_view Key(reinterpret_cast<const char*>(Search + 8), static_cast<size_t>(FLayout.KeySize));
  uint32_t RecNo = NtxGetU32(Search + 4);
  int n = P.Count();
  for (int i = 0; i < n; ++i) {
    int c = EntryCompare(Key, RecNo, P, i);
    if (c > 0) continue;
    uint32_t Child = P.Child(i);
    if (Child && ApolloWalk(Child, Offset, i, Search, Depth + 1)) return true;
    if (c == 0 && P.RecNo(i) == RecNo) {
      if (Child) {
        unsigned char Last[MaxItemSize];
        TakeLastFromRightmostLeaf(Child, Offset, i, Last, Depth + 1);
        P.SetKeyAndRecNo(i, Last);
        FPages.MarkDirty(Offset);
      } else {
        P.RemoveSlot(i);
        FPages.MarkDirty(Offset);
        if (P.Count() == 0 && P.Child(0) == 0 && Offset != Root() && Parent != 0) {
          FreePage(Offset);
          Page(Parent).SetChild(Pos, 0);
          FPages.MarkDirty(Parent);
        }
      }
      return true;
    }
    if (c < 0) return false;
  }
  uint32_t Child = P.Child(n);
  return Child && ApolloWalk(Child, Offset, n, Search, Depth + 1);
}

void TVxNtxTree::TakeLastFromRightmostLeaf(uint32_t Offset, uint32_t Parent, int Pos, unsigned char* Into,
                                           int Depth) {
  if (Depth > MaxDepth) Damaged(Format("the tree is deeper than %d levels", {MaxDepth}));
  TNtxPage P = Page(Offset);
  int n = P.Count();
  if (uint32_t Right = P.Child(n)) return TakeLastFromRightmostLeaf(Right, Offset, n, Into, Depth + 1);
  if (n == 0) Damaged(Format("empty page at %u", {Offset}));
  std::memcpy(Into, P.Item(n - 1), static_cast<size_t>(FLayout.ItemSize));
  P.SetCount(n - 1);
  FPages.MarkDirty(Offset);
  if (n == 1 && P.Child(0) == 0 && Offset != Root()) {
    FreePage(Offset);
    Page(Parent).SetChild(Pos, 0);
    FPages.MarkDirty(Parent);
  }
}

}  // namespace vx
