// TVxNtxIndex: building the index file from the whole table, record by
// record through the B-tree (CreateIndex, RebuildIndex) or by external merge
// sort (CreateCompactIndex). Both read the table file directly, block by
// block, each record in turn made the table's scratch record so that the key
// and FOR expressions read its fields. A build holds the index's lock while
// it rewrites the file; afterwards the index is opened again from it.
#include <cstring>

#include "dbf/DbfExprParser.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfMemMgr.h"
#include "dbf/NtxBag.h"
#include "dbf/NtxBuild.h"
#include "dbf/NtxIndex.h"
#include "dbf/SmartDbf.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"

namespace vx {

namespace {

constexpr char CreateIndexPrefix[] = "TVxNtxIndex.CreateIndex: ";
constexpr char CompactPrefix[] = "TVxNtxIndex.CreateCompactIndex: ";

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

// The counter a rewritten file gets: the designed value, moved on by one when
// the old file had that value already, so that every reader drops its pages.
uint16_t NewCounter(uint16_t Designed, int OldCounter) {
  return static_cast<uint16_t>(OldCounter == Designed ? Designed + 1 : Designed);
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

// Lets the index file go (the tree, the bag's stream and with it the lock)
// when a build ends; Release does it at once.
struct TVxNtxIndex::TLetGo {
  TVxNtxIndex* Self;
  bool Done = false;
  void Release() {
    Done = true;
    Self->FTree.Detach();
    Self->FBag->Close();
  }
  ~TLetGo() {
    if (!Done) {
      Self->FTree.Detach();
      Self->FBag->Close();
    }
  }
};

template <typename Hand>
void TVxNtxIndex::ReadTable(const char* Operation, Hand&& HandOn) {
  TVxSmartDbf* T = Dbf();
  const int RecordSize = T->RecordSize();
  const int N = T->BufferSize() / RecordSize;
  if (N < 1) throw Exception(std::string(Operation) + "Record size too lage");
  TBuildScratch Scratch(T, this, N * RecordSize);
  TProxyStream* Stream = T->TableStream();
  TVxDbfCrypt* Crypt = T->Crypt();
  const int64_t Start = T->Header().HeaderLength();
  if (Stream->Seek(Start, 0) != Start) return;
  uint32_t R = 0;
  const int Want = N * RecordSize;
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
      HandOn(EvaluateKey(), R);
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
  Spec.KeySize = static_cast<int>(BlankRecordKey().size());
  Spec.Decimals = KeyParser()->Root() ? KeyParser()->KeyDecimals() : 0;
  Spec.KeyText = FKeyExpresion;
  Spec.ForText = FForExpresion;
  return Spec;
}

void TVxNtxIndex::StartBuild(const char* Operation) {
  ForgetDelivered();
  TVxSmartDbf* T = Dbf();
  if (T == nullptr || !T->Active()) throw Exception(std::string(Operation) + "Create index only on active DataSet");
}

void TVxNtxIndex::CreateIndex(bool Activate) {
  StartBuild(CreateIndexPrefix);
  const bool WasOpen = IsOpen();
  const bool Rebuild = FRebuilding && WasOpen;
  // The flags and name a new file takes: those of the open file, else the
  // ones set while the index was closed.
  const bool NewUnique = Unique(), NewDesc = Desc();
  const std::string NewOrder =
      WasOpen ? NtxHeaderText(FOrder->Header, NtxHdrOrderName, NtxOrderNameSize) : FPendingOrder;
  TNewFile Spec;
  if (!Rebuild) Spec = NewFileSpec();
  // Decided before the file is emptied: a rebuild keeps the fold its keys show.
  const TDbfUpperFold Fold = BuildFold(Rebuild ? FKeyExpresion : Spec.KeyText);
  FFoundFold = Fold;
  FHasFor = !FForExpresion.empty();
  int OldCounter = -1;
  if (WasOpen) {
    if (!FTree.Lock()) throw Exception(std::string(CreateIndexPrefix) + "Can not lock index file " + Quoted(FNTXFileName));
    // The file is rewritten whole: changes still in the cache are void.
    FTree.InUpdate = false;
    FTree.Pages().Clear();
    OldCounter = FTree.Counter();
    FBag->Stream()->Seek(0, 0);
    FBag->Stream()->Truncate();
  }
  if (Rebuild) {
    unsigned char* H = FOrder->Header;
    NtxSetU16(H + NtxHdrSignature, NtxNewSignature(ClipperVer == v520 || ClipperVer == v530, FHasFor));
    NtxSetU32(H + NtxHdrRoot, NtxPageSize);
    NtxSetU32(H + NtxHdrFreeList, 0);
    H[NtxHdrReserved1] = 0;
    H[NtxHdrReserved2] = 0;
  } else {
    if (!WasOpen) {
      DefineBag();
      if (!FBag->CreateBag()) throw Exception(std::string(CreateIndexPrefix) + "Create error " + Quoted(Name()));
    }
    FillHeader(FOrder->Header, CreateIndexPrefix, Spec, 1);
    // An open file takes the new key's page size.
    if (WasOpen) FTree.HeaderChanged();
    FOrder->Header[NtxHdrUnique] = NewUnique ? 1 : 0;
    FOrder->Header[NtxHdrDesc] = NewDesc ? 1 : 0;
    NtxSetHeaderText(FOrder->Header, NtxHdrOrderName, NtxOrderNameSize + 1, NewOrder.substr(0, NtxOrderNameSize));
    if (!NewOrder.empty()) SetName(NewOrder.substr(0, NtxOrderNameSize));
  }
  NtxSetU16(FOrder->Header + NtxHdrCounter, NewCounter(1, OldCounter));
  // Built or failed, the file is let go; a finished build opens it afresh.
  TLetGo LetGo{this};
  if (WasOpen) {
    FTree.WriteHeader();
  } else {
    // The header and an empty root, so that the file is whole from the start.
    TProxyStream* S = FBag->Stream();
    unsigned char Root[NtxPageSize] = {};
    TNtxLayout Layout = NtxLayoutForKeySize(Spec.KeySize);
    TNtxPage(Root, Layout).Format();
    S->Seek(0, 0);
    if (S->Write(FOrder->Header, NtxPageSize) != NtxPageSize || S->Write(Root, NtxPageSize) != NtxPageSize)
      throw Exception(std::string(CreateIndexPrefix) + "Create error " + Quoted(Name()));
    AttachTree();
    if (!FTree.Lock()) throw Exception(std::string(CreateIndexPrefix) + "Can not lock index file " + Quoted(FNTXFileName));
  }
  FTree.Pages().Clear();
  FTree.SetNextPageOffset(NtxPageSize);
  FTree.BulkLoading = true;
  FTree.InUpdate = true;
  {
    // What a failed build still writes: its pages and the header.
    struct TFinish {
      TVxNtxTree& Tree;
      bool Done = false;
      ~TFinish() {
        if (!Done) {
          try {
            Tree.EndUpdate();
            Tree.WriteHeader();
          } catch (...) {
          }
        }
        Tree.Pages().Clear();
        Tree.BulkLoading = false;
        Tree.InUpdate = false;
      }
    } Finish{FTree};
    FTree.AllocatePage();
    ReadTable(CreateIndexPrefix, [this](const std::string& Key, uint32_t R) { AddKey(Key, static_cast<int>(R)); });
    FTree.EndUpdate();
    FTree.WriteHeader();
    Finish.Done = true;
  }
  LetGo.Release();
  Open();
  FFoundFold = Fold;
  if (Activate) TIndex::SetActive(true);
}

TNtxCheckResult TVxNtxIndex::Check() {
  TNtxCheckResult Result;
  TVxSmartDbf* T = Dbf();
  if (!IsOpen() || T == nullptr || !T->Active()) {
    Result.Problems.push_back("the index or its table is not open");
    return Result;
  }
  std::vector<TNtxEntry> Expected;
  ReadTable("TVxNtxIndex.Check: ", [&](const std::string& Key, uint32_t R) {
    if (FHasFor && !ForValue()) return;
    Expected.push_back({FTree.FitKey(KeyToStored(Key)), R});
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
  TVxSmartDbf* T = Dbf();
  const bool WasOpen = IsOpen();
  const bool NewUnique = Unique(), NewDesc = Desc();
  const TNewFile Spec = NewFileSpec();
  const TDbfUpperFold Fold = BuildFold(Spec.KeyText);
  FFoundFold = Fold;
  FHasFor = !FForExpresion.empty();
  if (!WasOpen) DefineBag();
  unsigned char Header[NtxPageSize];
  FillHeader(Header, CompactPrefix, Spec, 0);
  Header[NtxHdrUnique] = NewUnique ? 1 : 0;
  Header[NtxHdrDesc] = NewDesc ? 1 : 0;
  const int KeySize = Spec.KeySize;
  // The comparison of the file's keys, in its order.
  SyncTreeSettings();
  std::function<int(const char*, const char*)> Compare;
  if (FTree.RusOrder || FTree.CompareKeys)
    Compare = [this, KeySize](const char* A, const char* B) {
      return FTree.CompareRaw(std::string_view(A, static_cast<size_t>(KeySize)),
                              std::string_view(B, static_cast<size_t>(KeySize)), KeySize);
    };
  TVxNtxRuns Runs(KeySize, BlockBufferSize, NewDesc, NewUnique, Compare);
  ReadTable(CompactPrefix, [&](const std::string& Key, uint32_t R) {
    if (FHasFor && !ForValue()) return;
    std::string Stored = KeyToStored(Key);
    Stored.resize(static_cast<size_t>(KeySize), ' ');
    Runs.Add(Stored.data(), R);
  });
  // The file is rewritten under the index's lock.
  int OldCounter = -1;
  TProxyStream* S = FBag->Stream();
  bool Locked = false;
  TLetGo LetGo{this};
  if (WasOpen) {
    if (!FTree.Lock()) throw Exception(std::string(CompactPrefix) + "Can not lock index file " + Quoted(FNTXFileName));
    FTree.InUpdate = false;
    FTree.Pages().Clear();
    OldCounter = FTree.Counter();
  } else {
    if (!FBag->CreateBag()) throw Exception("TVxNtxCompactIndex.CreateEmptyIndex: Index create error");
    Locked = TableLocksNothing() || DbfLockWithRetry([S] { return S->Lock(DbfLockBase, 1); }, T->WaitBusyRes());
    if (!Locked) throw Exception(std::string(CompactPrefix) + "Can not lock index file " + Quoted(FNTXFileName));
  }
  TVxNtxCompactIndex Writer(S, T->Crypt(), FNTXFileName.empty() ? FBag->IndexFileName() : FNTXFileName);
  Writer.CreateEmptyIndex(Header, NewCounter(0, OldCounter));
  Runs.MergeInto(Writer);
  Writer.Finish();
  LetGo.Release();
  Open();
  FFoundFold = Fold;
  if (Activate) TIndex::SetActive(true);
}

}  // namespace vx
