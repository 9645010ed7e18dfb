// TVxNtxIndex: building the index file from the whole table. Every build
// sorts the keys and writes the file bottom-up with full pages (NtxBuild.h),
// in one run as long as the table while the build's memory budget holds
// it; CreateCompactIndex checks the block size its caller gives as the run
// block. The table file is read directly, in large blocks, each
// record in turn made the table's scratch record so that the key and FOR
// expressions read its fields. A build compiles and checks its key and FOR
// condition and takes the index's lock before anything of the file
// changes, and has every key before it writes; afterwards the index is
// opened again from the file. A build that fails before it writes (an
// expression, the lock, a key no index holds, a key that cannot be made)
// leaves the file byte for byte and the index as it was.
#include <algorithm>
#include <cstring>

#include "dbf/DbfExprParser.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfMemMgr.h"
#include "dbf/NtxBag.h"
#include "dbf/NtxBuild.h"
#include "dbf/NtxIndex.h"
#include "dbf/SmartDbf.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"

namespace vx {

namespace {

constexpr char CreateIndexPrefix[] = "TVxNtxIndex.CreateIndex: ";
constexpr char CompactPrefix[] = "TVxNtxIndex.CreateCompactIndex: ";

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

// The counter a rewritten file gets: the build's own value (0 for a compact
// build, 1 for a build by insertion), moved on by one when the old file had
// that value already, so that every reader drops its pages.
uint16_t NewCounter(uint16_t Built, int OldCounter) {
  return static_cast<uint16_t>(OldCounter == Built ? Built + 1 : Built);
}

// The run block of a build whose runs hold as many entries as the table has
// records, or as many as a block may hold (an even number, at least two).
int SortBlockFor(int KeySize, int Records) {
  const int64_t Entry = KeySize + 4;
  const int64_t Items = std::clamp<int64_t>((static_cast<int64_t>(Records) + 2) & ~int64_t{1}, 2, 65534);
  return static_cast<int>((Entry + 2) * Items + Entry + 4);
}

}  // namespace

// The table's scratch record for the length of a build: a block of records
// read from the table file, each made the active record in turn.
class TVxNtxIndex::TBuildScratch {
 public:
  TBuildScratch(TVxSmartDbf* Table, TObject* Owner, int Size) : FTable(Table) {
    FBuffer = static_cast<char*>(DbfMemMgr().Alloc(Owner, std::max(Size, Table->RecordSize())));
    std::memset(FBuffer, ' ', static_cast<size_t>(std::max(Size, Table->RecordSize())));
    FTable->FScratchRecord = FBuffer;
    FTable->FScratchActive = true;
  }
  ~TBuildScratch() {
    FTable->FScratchActive = false;
    FTable->FScratchRecord = nullptr;
    DbfMemMgr().Release(FBuffer);
  }
  TBuildScratch(const TBuildScratch&) = delete;
  TBuildScratch& operator=(const TBuildScratch&) = delete;
  char* Buffer() const { return FBuffer; }
  void Point(char* Record) { FTable->FScratchRecord = Record; }

 private:
  TVxSmartDbf* FTable;
  char* FBuffer;
};

// Gives the index file back when a build that has it (Holds: TakeFile)
// ends. Until the build writes (Write), the file is as it was: an open
// index keeps it and lets its lock go, a file opened for the build is
// closed (and removed again when the build made it). Once the build
// writes, the file no longer holds the index the open kept: the tree and
// the bag's stream (with the lock) are let go; Release does so at once.
struct TVxNtxIndex::TLetGo {
  TVxNtxIndex* Self;
  bool WasOpen;
  bool Holds = false;
  bool Created = false;
  bool Writing = false;
  void Write() {
    Writing = true;
    if (!WasOpen) return;
    // The file is rewritten whole: changes still in the cache are void.
    Self->FTree.InUpdate = false;
    Self->FTree.Pages().Clear();
  }
  void Release() {
    Holds = false;
    Self->FTree.Detach();
    Self->FBag->Close();
  }
  ~TLetGo() {
    if (!Holds) return;
    if (WasOpen && !Writing) {
      Self->FTree.Unlock();
      return;
    }
    Release();
    if (Created && !Writing) DeleteFile(Self->FBag->Stream()->FileName());
  }
};

// The key and FOR condition set are in force from the start of a build,
// which compiles them at once and makes its keys by them; an open index
// whose build ends before it writes goes back to its file's, whose keys it
// goes on making.
struct TVxNtxIndex::TBuildExpressions {
  explicit TBuildExpressions(TVxNtxIndex* Index) : Self(Index), Key(Index->FKeyInForce), For(Index->FForInForce) {
    Self->UseExpressions(Self->FKeyExpresion, Self->FForExpresion);
    try {
      Self->KeyParser();
      Self->ForParser();
    } catch (...) {
      Self->UseExpressions(std::move(Key), std::move(For));
      throw;
    }
  }
  ~TBuildExpressions() {
    if (!Taken) Self->UseExpressions(std::move(Key), std::move(For));
  }
  TBuildExpressions(const TBuildExpressions&) = delete;
  TBuildExpressions& operator=(const TBuildExpressions&) = delete;
  TVxNtxIndex* Self;
  std::string Key, For;
  bool Taken = false;
};

template <typename Hand>
void TVxNtxIndex::ReadTable(const char* Operation, int KeySize, int Decimals, Hand&& HandOn) {
  TVxSmartDbf* T = Dbf();
  const int RecordSize = T->RecordSize();
  if (T->BufferSize() / RecordSize < 1) throw Exception(std::string(Operation) + "Record size too lage");
  // The table is read in large blocks, whatever its buffer size.
  constexpr int ReadSize = 1 << 20;
  const int N = std::max(T->BufferSize(), ReadSize) / RecordSize;
  TBuildScratch Scratch(T, this, N * RecordSize);
  TProxyStream* Stream = T->TableStream();
  TVxDbfCrypt* Crypt = T->Crypt();
  const int64_t Start = T->Header().HeaderLength();
  if (Stream->Seek(Start, 0) != Start) return;
  uint32_t R = 0;
  const int Want = N * RecordSize;
  std::string Key(static_cast<size_t>(KeySize), ' ');
  // Number keys in the size and decimals of the keys read.
  const int WasSize = KeyParser()->KeySize(), WasDecimals = KeyParser()->KeySizeDecimals();
  TFinally Restore([=, this] { SetNumberKeySize(WasSize, WasDecimals); });
  SetNumberKeySize(KeySize, Decimals);
  const TVxNtxKeyPlan* Plan = KeyPlan();
  if (Plan && Plan->Size() != KeySize) Plan = nullptr;
  const TDbfUpperFold Fold = KnownFold();
  for (;;) {
    int Got = 0;
    while (Got < Want) {
      int n = Stream->Read(Scratch.Buffer() + Got, Want - Got);
      if (n <= 0) break;
      Got += n;
    }
    const int M = Got / RecordSize;
    for (int i = 0; i < M; ++i) {
      char* Record = Scratch.Buffer() + static_cast<size_t>(i) * static_cast<size_t>(RecordSize);
      ++R;
      if (Crypt->Active()) Crypt->Decrypt(R, Record, RecordSize);
      Scratch.Point(Record);
      if (!(Plan && Plan->Make(Record, Key.data(), true, Fold, FResolveFold))) StoredKeyOf(Record, KeySize, Key);
      HandOn(Key.data(), R);
    }
    if (Got < Want) return;
  }
}

// A header page for a new file: the sizes by the sizing rule.
void TVxNtxIndex::FillHeader(unsigned char* Header, const char* Operation, const TNewFile& Spec,
                             uint16_t Counter) const {
  NtxCheckKeySize(Spec.KeySize, Operation, Spec.KeyText);
  TNtxLayout Layout = NtxLayoutForKeySize(Spec.KeySize);
  std::memset(Header, 0, NtxPageSize);
  NtxInitHeader(Header, NtxNewSignature(ClipperVer == v520 || ClipperVer == v530, !Spec.ForText.empty()), Layout,
                Spec.Decimals);
  NtxSetU16(Header + NtxHdrCounter, Counter);
  NtxSetHeaderText(Header, NtxHdrKeyExpr, NtxExprSize, Spec.KeyText);
  NtxSetHeaderText(Header, NtxHdrForExpr, NtxExprSize, Spec.ForText);
}

std::string TVxNtxIndex::BlankRecordKey() {
  TVxSmartDbf* T = Dbf();
  TBuildScratch Blank(T, this, T->RecordSize());
  return EvaluateKey();
}

void TVxNtxIndex::CheckOpenedKey() {
  std::string Key;
  if (OnEvaluteKey) {
    Key = BlankRecordKey();
  } else if (!FKeyExpresion.empty()) {
    // While the table opens its indexes it is not active yet, so the index's
    // own parser compiles on first use; the fields are bound already.
    TVxSmartDbf* T = Dbf();
    TVxDbfExprParser Parser(T, poExtSyntax, TFilterOptions(), "", "");
    Parser.SetKeyMode(true);
    Parser.SetTableName(T->DBFFileName());
    Parser.SetKeyExpr(FKeyExpresion, TFilterOptions(), "", poExtSyntax);
    TBuildScratch Blank(T, this, T->RecordSize());
    Key = Parser.KeyString();
  }
  if (Key.size() > static_cast<size_t>(NtxMaxKeySize))
    NtxCheckKeySize(static_cast<int>(Key.size()), "TVxNtxIndex.Open: ", FKeyExpresion);
}

// What a new file's header takes: the key size and decimals of the key of a
// blank record (or what OnCreateIndex gives), and the expressions' texts.
TVxNtxIndex::TNewFile TVxNtxIndex::NewFileSpec() {
  TNewFile Spec;
  if (OnCreateIndex) {
    TIndexAttributes A;
    OnCreateIndex(this, A);
    return {A.KeySize, A.KeyDec, A.KeyExpr, A.ForExpr};
  }
  TVxDbfExprParser* P = KeyParser();
  // The new file's key size and decimals are the key's own.
  const int WasSize = P->KeySize(), WasDecimals = P->KeySizeDecimals();
  TFinally Restore([=, this] { SetNumberKeySize(WasSize, WasDecimals); });
  SetNumberKeySize(0, 0);
  if (OnEvaluteKey || P->Root() == nullptr) {
    Spec.KeySize = static_cast<int>(BlankRecordKey().size());
    Spec.Decimals = P->Root() ? P->KeyDecimals() : 0;
  } else {
    // The evaluator itself: the decimals are those its last key left.
    TVxSmartDbf* T = Dbf();
    TBuildScratch Blank(T, this, T->RecordSize());
    Spec.KeySize = static_cast<int>(P->KeyString().size());
    Spec.Decimals = P->KeyDecimals();
  }
  Spec.KeyText = FKeyExpresion;
  Spec.ForText = FForExpresion;
  return Spec;
}

void TVxNtxIndex::StartBuild(const char* Operation) {
  ForgetDelivered();
  TVxSmartDbf* T = Dbf();
  if (T == nullptr || !T->Active()) throw Exception(std::string(Operation) + "Create index only on active DataSet");
}

// Builds the file through the sorted runs (NtxBuild.h): a new file gets the
// header of the key and flags now set, a rebuild keeps the file's header.
// The table is read under the index's lock (a writer that appends waits for
// it, and its key goes into the new file), and the file is written
// bottom-up with full pages at the end.
void TVxNtxIndex::CreateIndex(bool Activate) {
  StartBuild(CreateIndexPrefix);
  const bool WasOpen = IsOpen();
  // The file's header stays only while the key and FOR condition are the file's.
  const bool Rebuild = FRebuilding && WasOpen && !ExpressionsChanged();
  TBuildExpressions Expressions(this);
  // The new header, apart from the open file's until the build writes it:
  // the flags and name a new file takes are those of the open file, else
  // the ones set while the index was closed.
  unsigned char H[NtxPageSize];
  std::string KeyText, NewName;
  if (Rebuild) {
    std::memcpy(H, FOrder->Header, NtxPageSize);
    NtxSetU16(H + NtxHdrSignature, NtxNewSignature(ClipperVer == v520 || ClipperVer == v530, !FForExpresion.empty()));
    NtxSetU32(H + NtxHdrRoot, NtxPageSize);
    NtxSetU32(H + NtxHdrFreeList, 0);
    H[NtxHdrReserved1] = 0;
    H[NtxHdrReserved2] = 0;
    KeyText = FKeyExpresion;
  } else {
    // A key no index holds is refused here, before the file is taken.
    const TNewFile Spec = NewFileSpec();
    FillHeader(H, CreateIndexPrefix, Spec, 1);
    H[NtxHdrUnique] = Unique() ? 1 : 0;
    H[NtxHdrDesc] = Desc() ? 1 : 0;
    NewName = WasOpen ? NtxHeaderText(FOrder->Header, NtxHdrOrderName, NtxOrderNameSize)
                      : FPendingOrder.substr(0, NtxOrderNameSize);
    NtxSetHeaderText(H, NtxHdrOrderName, NtxOrderNameSize + 1, NewName);
    KeyText = Spec.KeyText;
  }
  TNtxLayout Layout;
  std::string Why;
  if (!NtxLayoutFromHeader(H, Layout, Why))
    throw Exception(std::string(CreateIndexPrefix) + "Create error " + Quoted(Name()) + ": " + Why);
  // Decided before the file is taken: a rebuild keeps the fold its keys show.
  const TDbfUpperFold Fold = BuildFold(KeyText);
  if (!WasOpen) DefineBag();
  int OldCounter = -1;
  TLetGo LetGo{this, WasOpen};
  TakeFile(CreateIndexPrefix, std::string(CreateIndexPrefix) + "Create error " + Quoted(Name()), LetGo, OldCounter);
  const int Records = Dbf()->RecordCount();
  TVxNtxRuns Runs(Layout.KeySize, SortBlockFor(Layout.KeySize, Records), H[NtxHdrDesc] != 0, H[NtxHdrUnique] != 0,
                  RunsCompare(Layout.KeySize), Records);
  CollectRuns(CreateIndexPrefix, Runs, NtxGetU16(H + NtxHdrDecimals), Fold);
  LetGo.Write();
  Expressions.Taken = true;
  WriteRuns(Runs, H, NewCounter(1, OldCounter));
  LetGo.Release();
  if (!NewName.empty()) SetName(NewName);
  Open();
  FFoundFold = Fold;
  if (Activate) TIndex::SetActive(true);
}

// Takes the index file for a build under its lock (LetGo gives it back):
// the open file (OldCounter: its change counter), or the file of the name
// opened, or created when there is none, nothing of it emptied. Refused, it
// leaves the index and the file as they were.
void TVxNtxIndex::TakeFile(const char* Operation, const std::string& CreateError, TLetGo& LetGo, int& OldCounter) {
  const std::string Busy = std::string(Operation) + "Can not lock index file " + Quoted(FNTXFileName);
  if (LetGo.WasOpen) {
    if (!FTree.Lock()) throw Exception(Busy);
    LetGo.Holds = true;
    OldCounter = FTree.Counter();
    return;
  }
  LetGo.Holds = FBag->OpenOrCreateBag(LetGo.Created);
  if (!LetGo.Holds) throw Exception(CreateError);
  if (!DbfLockIndex(*FBag->Stream(), TableLocksNothing(), Dbf()->WaitBusyRes())) throw Exception(Busy);
}

// The comparison of the file's keys in the runs: bytes, unless a collation
// or a handler orders them.
std::function<int(const char*, const char*)> TVxNtxIndex::RunsCompare(int KeySize) {
  SyncTreeSettings();
  if (!FTree.RusOrder && !FTree.CompareKeys) return nullptr;
  return [this, KeySize](const char* A, const char* B) {
    return FTree.CompareRaw(std::string_view(A, static_cast<size_t>(KeySize)),
                            std::string_view(B, static_cast<size_t>(KeySize)), KeySize);
  };
}

void TVxNtxIndex::CollectRuns(const char* Operation, TVxNtxRuns& Runs, int Decimals, TDbfUpperFold Fold) {
  // The keys are made with the new file's fold; the open file keeps its
  // own until the build has written.
  const TDbfUpperFold FileFold = FFoundFold;
  FFoundFold = Fold;
  TFinally Back([&] { FFoundFold = FileFold; });
  const bool HasFor = !FForExpresion.empty();
  ReadTable(Operation, Runs.KeySize(), Decimals, [&](const char* Key, uint32_t R) {
    if (!HasFor || ForValue()) Runs.Add(Key, R);
  });
}

void TVxNtxIndex::WriteRuns(TVxNtxRuns& Runs, const unsigned char* Header, uint16_t Counter) {
  TVxNtxCompactIndex Writer(FBag->Stream(), Dbf()->Crypt(), FNTXFileName.empty() ? FBag->IndexFileName() : FNTXFileName);
  Writer.CreateEmptyIndex(Header, Counter);
  Runs.MergeInto(Writer);
  Writer.Finish();
  // A file moved over the index's name meanwhile does not hold the build.
  FBag->Stream()->CheckFileOnDisk("TVxNtxIndex: ");
}

TNtxCheckResult TVxNtxIndex::Check() {
  TNtxCheckResult Result;
  TVxSmartDbf* T = Dbf();
  if (!IsOpen() || T == nullptr || !T->Active()) {
    Result.Problems.push_back("the index or its table is not open");
    return Result;
  }
  std::vector<TNtxEntry> Expected;
  const size_t KeySize = static_cast<size_t>(FTree.KeySize());
  ReadTable("TVxNtxIndex.Check: ", FTree.KeySize(), NtxGetU16(FOrder->Header + NtxHdrDecimals),
            [&](const char* Key, uint32_t R) {
    if (!FHasFor || ForValue()) Expected.push_back({std::string(Key, KeySize), R});
  });
  TNtxCheckOptions Options;
  Options.Expected = &Expected;
  Options.ExpectedSubset = Unique();
  Options.AllowEmptyChildren = DeleteKeyStyle == dksApolloHalcyon;
  return NtxCheck(FTree, Options);
}

void TVxNtxIndex::RebuildIndex(bool Activate) {
  FRebuilding = true;
  TFinally Reset([this] { FRebuilding = false; });
  CreateIndex(Activate);
}

void TVxNtxIndex::CreateCompactIndex(int BlockBufferSize, bool Activate) {
  StartBuild(CompactPrefix);
  const bool WasOpen = IsOpen();
  TBuildExpressions Expressions(this);
  const bool NewUnique = Unique(), NewDesc = Desc();
  const TNewFile Spec = NewFileSpec();
  const TDbfUpperFold Fold = BuildFold(Spec.KeyText);
  if (!WasOpen) DefineBag();
  unsigned char Header[NtxPageSize];
  FillHeader(Header, CompactPrefix, Spec, 0);
  Header[NtxHdrUnique] = NewUnique ? 1 : 0;
  Header[NtxHdrDesc] = NewDesc ? 1 : 0;
  TVxNtxRuns Runs(Spec.KeySize, BlockBufferSize, NewDesc, NewUnique, RunsCompare(Spec.KeySize),
                  Dbf()->RecordCount());
  CollectRuns(CompactPrefix, Runs, Spec.Decimals, Fold);
  // The file is rewritten under the index's lock.
  int OldCounter = -1;
  TLetGo LetGo{this, WasOpen};
  TakeFile(CompactPrefix, "TVxNtxCompactIndex.CreateEmptyIndex: Index create error", LetGo, OldCounter);
  LetGo.Write();
  Expressions.Taken = true;
  WriteRuns(Runs, Header, NewCounter(0, OldCounter));
  LetGo.Release();
  Open();
  FFoundFold = Fold;
  if (Activate) TIndex::SetActive(true);
}

}  // namespace vx
