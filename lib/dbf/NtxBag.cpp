/*
 * An NTX file holds a single order, and that order keeps the file's first page as its header
 * image. The bag prepares its proxy stream from the table (folder, access mode, lock handlers) and
 * then creates, opens or closes the file. Open adds order 0 when it is missing, reads the header
 * under the index lock with retries, and takes the order's name, expressions and flags from it.
 * CreateOrder fills the header from the key expression or the OnCreateIndex handler. It then
 * writes the header page and an empty root page at offset 0.
 */
#include "dbf/NtxBag.h"

#include "dbf/DbfExprParser.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfLocks.h"
#include "dbf/SmartDbf.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"

namespace vx {

VX_CLASS_IMPL(TVxNtxOrder) {}
VX_CLASS_IMPL(TVxNtxBag) {}

namespace {

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

}  // namespace

// --- TVxNtxOrder ------------------------------------------------------------------------

TVxNtxOrder::TVxNtxOrder(TCollection* Collection) : TVxDbfOrder(Collection) {
  // A collection that already holds an order has Index() above 0, so the throw happens while a
  // second order is being built.
  if (Index() > 0) throw Exception("TVxNtxOrder.Create: NTX bag can not content more then one order!");
}

bool TVxNtxOrder::CreateOrder() {
  auto* NtxBag = dynamic_cast<TVxNtxBag*>(Bag());
  TVxSmartDbf* Table = NtxBag ? dynamic_cast<TVxSmartDbf*>(NtxBag->Table()) : nullptr;
  // Without an NTX bag whose table is a TVxSmartDbf, nothing is written and the result is false.
  if (Table == nullptr) return false;
  std::memset(Header, 0, sizeof Header);
  int KeySize = 0, Decimals = 0;
  std::string Key, For = ForExpresion, KeyText = KeyExpresion;
  // OnCreateIndex supplies every attribute. Otherwise the key is evaluated on the current record,
  // and its string length becomes KeySize: a 10-character key gives 10.
  if (OnCreateIndex) {
    TIndexAttributes Attributes;
    OnCreateIndex(this, Attributes);
    KeySize = Attributes.KeySize;
    Decimals = Attributes.KeyDec;
    KeyText = Attributes.KeyExpr;
    For = Attributes.ForExpr;
  } else {
    TVxDbfExprParser Parser(Table, poExtSyntax, TFilterOptions(), "", "");
    Parser.SetKeyMode(true);
    Parser.SetTableName(Table->DBFFileName());
    Parser.SetKeyExpr(KeyExpresion, TFilterOptions(), "", poExtSyntax);
    if (OnEvaluteKey) {
      // The handler's key replaces only the string; Decimals still comes from the parser.
      OnEvaluteKey(this, Key);
    } else {
      Key = Parser.KeyString();
    }
    KeySize = static_cast<int>(Key.size());
    Decimals = Parser.KeyDecimals();
  }
  // The size is checked before it chooses the page layout.
  NtxCheckKeySize(KeySize, "TVxNtxOrder.CreateOrder: ", KeyText);
  TNtxLayout Layout = NtxLayoutForKeySize(KeySize);
  NtxInitHeader(Header, NtxNewSignature(ClipperVer == v520 || ClipperVer == v530, !For.empty()), Layout, Decimals);
  NtxSetHeaderText(Header, NtxHdrKeyExpr, NtxExprSize, KeyText);
  NtxSetHeaderText(Header, NtxHdrForExpr, NtxExprSize, For);
  NtxSetHeaderText(Header, NtxHdrOrderName, NtxOrderNameSize + 1, Name);
  Header[NtxHdrDesc] = Desc ? 1 : 0;
  Header[NtxHdrUnique] = Unique ? 1 : 0;
  unsigned char Root[NtxPageSize] = {};
  TNtxPage(Root, Layout).Format();
  TProxyStream* Stream = NtxBag->Stream();
  Stream->Seek(0, 0);
  // The header goes at offset 0 and the root at NtxPageSize. Truncate then drops any old content
  // past these two pages.
  if (Stream->Write(Header, NtxPageSize) != NtxPageSize || Stream->Write(Root, NtxPageSize) != NtxPageSize)
    throw Exception("TVxNtxOrder.CreateOrder: Write error " + Quoted(NtxBag->IndexFileName()));
  Stream->Truncate();
  return true;
}

// --- TVxNtxBag ----------------------------------------------------------------------------

TVxNtxBag::TVxNtxBag(TCollection* Collection) : TVxDbfIndexBag(Collection) {
  // With this class set, Orders()->Add in Open makes a TVxNtxOrder.
  SetOrderClass(TVxNtxOrder::StaticClass());
}

TVxNtxOrder* TVxNtxBag::NtxOrder() const {
  // The result is nullptr when the bag has no order, or when its first item is not a TVxNtxOrder.
  return Orders()->Count() > 0 ? dynamic_cast<TVxNtxOrder*>(Orders()->GetItem(0)) : nullptr;
}

TVxSmartDbf* TVxNtxBag::Dbf() const { return dynamic_cast<TVxSmartDbf*>(Table()); }

void TVxNtxBag::PrepareStream() {
  TProxyStream* S = Stream();
  S->SetFileName(IndexFileName());
  S->SetProxyStreamType(StorageType);
  S->SetOuterStream(OuterStream);
  if (TVxSmartDbf* Table = Dbf()) {
    S->ShareFolder(*Table->TableStream());
    Table->AccessMode()->AccessMode();
    S->SetAccessMode(Table->AccessMode());
    S->OnLockEvent = Table->OnOuterStreamLock;
    S->OnUnlockEvent = Table->OnOuterStreamUnlock;
  }
}

void TVxNtxBag::CheckOuterStream(const char* Operation) {
  if (StorageType == pstOuterStream && OuterStream == nullptr)
    throw Exception(std::string("TVxNtxBag.") + Operation + ": StorageType = pstOuterStream but OuterStream = nil!");
}

bool TVxNtxBag::CreateBag() {
  CheckOuterStream("CreateBag");
  PrepareStream();
  Stream()->CreateFile();
  return Stream()->IsOpen();
}

bool TVxNtxBag::OpenOrCreateBag(bool& Created) {
  CheckOuterStream("CreateBag");
  PrepareStream();
  Created = Stream()->OpenOrCreateFile();
  return Stream()->IsOpen();
}

bool TVxNtxBag::Open() {
  CheckOuterStream("Open");
  PrepareStream();
  Stream()->Open();
  if (!Stream()->IsOpen())
    throw EDbfFileError(DbfOpenFault(Stream()->OpenError()), IndexFileName(),
                        "TVxNtxBag.Open: Open error " + Quoted(IndexFileName()));
  // Another program may be rewriting the file: the header is read under
  // the index lock, like every other read of the tree. A DOS program's
  // rebuild empties the file before it takes the lock: a header that does
  // not read whole counts as the lock held by another program, tried as
  // often; one that never does is left to the index's check of it. An
  // exclusive or deny-write table holds the lock until the file closes.
  if (Orders()->Count() == 0) Orders()->Add();
  TVxNtxOrder* Order = NtxOrder();
  TVxSmartDbf* T = Dbf();
  // Held is passed to the lock call and also stops the unlock at the end.
  const bool Held = T && T->SharingLocksNothing();
  // Why the last attempt failed: the header short (else the lock).
  bool Short = false;
  // Each attempt clears Short, takes the lock and reads the header into a zeroed image. A
  // table-less bag accepts any read. A short read with a table releases the lock and marks Short,
  // so another attempt follows, up to WaitBusyRes attempts (one without a table).
  const bool Locked = DbfLockWithRetry(
      [&] {
        Short = false;
        if (T && !DbfLockIndex(*Stream(), Held, 1)) return false;
        std::memset(Order->Header, 0, sizeof Order->Header);
        if (Stream()->ReadAt(0, Order->Header, NtxPageSize) == NtxPageSize || !T) return true;
        DbfUnlockIndex(*Stream());
        Short = true;
        return false;
      },
      T ? T->WaitBusyRes() : 1);
  // When the last attempt failed on a short header, opening goes on without the lock, using the
  // zeroed or partial image. Only a lock that was never taken closes the stream and raises.
  if (!Locked && !Short) {
    Stream()->Close();
    throw EDbfFileError(dffHeld, IndexFileName(), "TVxNtxBag.Open: Can not lock index file " + Quoted(IndexFileName()));
  }
  // This releases the lock on every exit below, but only if it was taken here and is not held for
  // the life of the file.
  TFinally Release([&] {
    if (Locked && T && !Held) DbfUnlockIndex(*Stream());
  });
  std::string OrderName = NtxHeaderText(Order->Header, NtxHdrOrderName, NtxOrderNameSize);
  // An empty name in the header falls back to the index file's base name.
  Order->Name = OrderName.empty() ? DbfIndexBaseName(IndexFileName()) : OrderName;
  Order->KeyExpresion = NtxHeaderText(Order->Header, NtxHdrKeyExpr, NtxExprSize);
  Order->ForExpresion = NtxHeaderText(Order->Header, NtxHdrForExpr, NtxExprSize);
  // Any nonzero byte counts as set.
  Order->Unique = Order->Header[NtxHdrUnique] != 0;
  Order->Desc = Order->Header[NtxHdrDesc] != 0;
  return Stream()->IsOpen();
}

bool TVxNtxBag::IsOpen() { return Stream()->IsOpen(); }

void TVxNtxBag::Close() { Stream()->Close(); }

}  // namespace vx
