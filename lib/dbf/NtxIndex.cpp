#include "dbf/NtxIndex.h"

#include <cstring>

#include "dbf/DbfExprParser.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfIndexDefs.h"
#include "dbf/NtxBag.h"
#include "dbf/SmartDbf.h"
#include "dbf/SmartDbfScope.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"
#include "rtl/Prompt.h"

namespace vx {

VX_CLASS_IMPL(TVxNtxRange) {
  P.Prop("Active", &TVxNtxRange::Active, &TVxNtxRange::SetActive);
  P.Prop("HiKey", &TVxNtxRange::HiKey, &TVxNtxRange::HiKey);
  P.Prop("LoKey", &TVxNtxRange::LoKey, &TVxNtxRange::LoKey);
}

VX_CLASS_IMPL(TVxNtxIndex) {
  P.Prop("NTXFileName", &TVxNtxIndex::NTXFileName, &TVxNtxIndex::SetNTXFileName);
  P.Prop("KeyExpresion", &TVxNtxIndex::KeyExpresion, &TVxNtxIndex::SetKeyExpresion).Stored(false);
  P.Prop("ForExpresion", &TVxNtxIndex::ForExpresion, &TVxNtxIndex::SetForExpresion).Stored(false);
  P.Prop("KeyTranslate", &TVxNtxIndex::KeyTranslate, &TVxNtxIndex::KeyTranslate).Default(true);
  P.Prop("Clipper501RusOrder", &TVxNtxIndex::Clipper501RusOrder, &TVxNtxIndex::Clipper501RusOrder);
  P.Prop("Unique", [](TVxNtxIndex& I) { return I.Unique(); }, &TVxNtxIndex::SetUnique);
  P.Prop("Desc", [](TVxNtxIndex& I) { return I.Desc(); }, &TVxNtxIndex::SetDesc);
  P.Prop("Order", [](TVxNtxIndex& I) { return I.GetOrder(); }, &TVxNtxIndex::SetOrder);
  P.Prop("Temp", &TVxNtxIndex::Temp, &TVxNtxIndex::Temp);
  P.Prop("NTXRange", &TVxNtxIndex::NTXRange);
  P.Prop("ClipperVer", &TVxNtxIndex::ClipperVer, &TVxNtxIndex::ClipperVer).Default(v500);
  P.Prop("CreateNow", &TVxNtxIndex::CreateNow, &TVxNtxIndex::SetCreateNow);
  P.Prop("DeleteKeyStyle", &TVxNtxIndex::DeleteKeyStyle, &TVxNtxIndex::DeleteKeyStyle);
  P.Prop("OnCreateIndex", &TVxNtxIndex::OnCreateIndex);
  P.Prop("OnSubIndex", &TVxNtxIndex::OnSubIndex);
  P.Prop("OnEvaluteKey", &TVxNtxIndex::OnEvaluteKey);
  P.Prop("OnEvaluteFor", &TVxNtxIndex::OnEvaluteFor);
  P.Prop("OnCompareKeys", &TVxNtxIndex::OnCompareKeys);
  P.Prop("OnSubNtx", &TVxNtxIndex::OnSubNtx);
}

namespace {

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

bool HasControlCharacter(const std::string& S) {
  for (char c : S)
    if (static_cast<unsigned char>(c) < 32) return true;
  return false;
}

TStepResult ToStepResult(TNtxStep S) {
  switch (S) {
    case TNtxStep::Ok: return srOK;
    case TNtxStep::Bof: return srBOF;
    case TNtxStep::Eof: return srEOF;
    case TNtxStep::Error: return srError;
  }
  return srError;
}

int ValueCount(const Variant& Values) {
  return VarIsArray(Values) ? VarArrayHighBound(Values, 1) - VarArrayLowBound(Values, 1) + 1 : 1;
}

}  // namespace

// --- TVxNtxRange --------------------------------------------------------------------------

void TVxNtxRange::SetActive(bool Value) {
  bool Old = FActive;
  // The owner becomes the active index before the new bounds apply: the
  // table goes to the range's first record anyway, and the old position
  // must not be searched for under bounds it lies outside of.
  if (FOwner) FOwner->TIndex::SetActive(true);
  FActive = Value;
  if (FOwner == nullptr) return;
  TVxSmartDbf* Table = FOwner->Dbf();
  if (Value != Old && Table && Table->Active()) Table->First();
}

void TVxNtxRange::Activate() {
  if (!FActive) {
    SetActive(true);
    return;
  }
  if (FOwner == nullptr) return;
  FOwner->TIndex::SetActive(true);
  TVxSmartDbf* Table = FOwner->Dbf();
  if (Table && Table->Active()) Table->First();
}

bool TVxNtxRange::InRange(const std::string& Key) {
  if (FOwner == nullptr) return false;
  const TVxNtxTree& T = FOwner->Tree();
  std::string K = FOwner->KeyToStored(Key), Hi = FOwner->KeyToStored(HiKey);
  if (T.CompareRaw(Hi, K, static_cast<int>(Hi.size())) < 0) return false;
  if (LoKey.empty()) return true;
  std::string Lo = FOwner->KeyToStored(LoKey);
  return T.CompareRaw(Lo, K, static_cast<int>(Lo.size())) <= 0;
}

// --- Creation and properties ----------------------------------------------------------------

TVxNtxIndex::TVxNtxIndex(TCollection* Collection)
    : TIndex(Collection), FNTXRange(std::make_unique<TVxNtxRange>(this)) {}

TVxNtxIndex::~TVxNtxIndex() {
  FDestroying = true;
  try {
    Close();
  } catch (...) {
    // Closing failed: the files are let go below anyway.
  }
  FTree.Detach();
}

TVxSmartDbf* TVxNtxIndex::Dbf() const { return Table(); }

bool TVxNtxIndex::TableLocksNothing() const {
  TVxSmartDbf* T = Dbf();
  return T && T->SharingLocksNothing();
}

void TVxNtxIndex::SetNTXFileName(const std::string& Value) {
  FNTXFileName = Value;
  std::string File = ExtractFileName(Value);
  SetName(File.substr(0, File.find('.')));
}

// A parser made for the table on first use, compiled when its text changed
// and the table is open (the expression reads the table's fields).
TVxDbfExprParser* TVxNtxIndex::Compiled(std::unique_ptr<TVxDbfExprParser>& Parser, bool& IsCompiled,
                                        const std::string& Text) {
  if (!Parser) {
    Parser = std::make_unique<TVxDbfExprParser>(Dbf(), poExtSyntax, TFilterOptions(), "", "");
    Parser->SetKeyMode(true);
    Parser->SetUpperFold(ufAuto, [this] { return UpperFold(); });
  }
  // An empty text compiles too: the parser then holds no expression, never
  // the one compiled before.
  if (!IsCompiled && Dbf() && Dbf()->Active()) {
    Parser->SetTableName(Dbf()->DBFFileName());
    Parser->SetKeyExpr(Text, TFilterOptions(), "", poExtSyntax);
    IsCompiled = true;
    if (&Parser == &FKeyParser) FPlanStale = true;
  }
  return Parser.get();
}

TVxDbfExprParser* TVxNtxIndex::ForParser() { return Compiled(FForParser, FForCompiled, FForInForce); }

// An open index keeps its file's texts in force: the text set waits for a
// build, which compiles it as it starts.
void TVxNtxIndex::SetKeyExpresion(const std::string& Value) {
  FKeyExpresion = HasControlCharacter(Value) ? std::string() : Value;
  if (IsOpen()) return;
  UseExpressions(FKeyExpresion, FForExpresion);
  KeyParser();
}

void TVxNtxIndex::SetForExpresion(const std::string& Value) {
  FForExpresion = HasControlCharacter(Value) ? std::string() : Value;
  if (IsOpen()) return;
  UseExpressions(FKeyExpresion, FForExpresion);
  ForParser();
}

void TVxNtxIndex::UseExpressions(std::string Key, std::string For) {
  FKeyInForce = std::move(Key);
  FForInForce = std::move(For);
  FKeyCompiled = false;
  FForCompiled = false;
  FPlanStale = true;
}

bool TVxNtxIndex::Unique() { return IsOpen() ? FOrder->Header[NtxHdrUnique] != 0 : FPendingUnique; }

void TVxNtxIndex::SetUnique(bool Value) {
  if (IsOpen()) FOrder->Header[NtxHdrUnique] = Value ? 1 : 0;
  else FPendingUnique = Value;
}

bool TVxNtxIndex::Desc() { return IsOpen() ? FOrder->Header[NtxHdrDesc] != 0 : FPendingDesc; }

void TVxNtxIndex::SetDesc(bool Value) {
  if (IsOpen()) FOrder->Header[NtxHdrDesc] = Value ? 1 : 0;
  else FPendingDesc = Value;
}

std::string TVxNtxIndex::GetOrder() {
  if (!IsOpen()) return FPendingOrder;
  std::string Stored = NtxHeaderText(FOrder->Header, NtxHdrOrderName, NtxOrderNameSize);
  return Stored.empty() ? Name() : Stored;
}

void TVxNtxIndex::SetOrder(const std::string& Value) {
  if (!IsOpen()) {
    FPendingOrder = Value;
    return;
  }
  std::string Stored = HasControlCharacter(Value) ? std::string() : Value.substr(0, NtxOrderNameSize);
  NtxSetHeaderText(FOrder->Header, NtxHdrOrderName, NtxOrderNameSize + 1, Stored);
  SetName(Stored);
}

void TVxNtxIndex::SetCreateNow(bool Value) {
  if (!Value) return;
  CreateIndex(true);
  TVxSmartDbf* T = Dbf();
  if (T && T->ComponentState().Contains(csDesigning))
    PromptUser(Format("Index %s create successfully!", {FNTXFileName}), mtInformation, {mbOK});
}

void TVxNtxIndex::Assign(TPersistent* Source) {
  if (auto* Other = dynamic_cast<TVxNtxIndex*>(Source)) {
    SetName(Other->Name());
    SetNTXFileName(Other->NTXFileName());
    return;
  }
  TIndex::Assign(Source);
}

bool TVxNtxIndex::IsSameIndex(TIndex* Other) {
  auto* O = dynamic_cast<TVxNtxIndex*>(Other);
  return O && O->Name() == Name() && O->NTXFileName() == NTXFileName();
}

std::string TVxNtxIndex::KeyToStored(const std::string& Key) const {
  std::string Room;
  return StoredForm(Key, Room);
}

const std::string& TVxNtxIndex::StoredForm(const std::string& Key, std::string& Room) const {
  TVxSmartDbf* T = Dbf();
  if (!KeyTranslate || T == nullptr || !T->OEM()) return Key;
  Room.resize(Key.size());
  T->TranslateBuffer(Key.data(), Room.data(), static_cast<int>(Key.size()), true);
  return Room;
}

std::string_view TVxNtxIndex::TreeKey(const std::string& Key, std::string& Room) const {
  const std::string& Stored = StoredForm(Key, Room);
  if (Stored.size() == static_cast<size_t>(FTree.KeySize())) return Stored;
  Room = FTree.FitKey(Stored);
  return Room;
}

std::string TVxNtxIndex::KeyToText(const std::string& StoredKey) const {
  std::string Text;
  KeyToText(StoredKey, Text);
  return Text;
}

void TVxNtxIndex::KeyToText(const std::string& StoredKey, std::string& Text) const {
  TVxSmartDbf* T = Dbf();
  if (!KeyTranslate || T == nullptr || !T->OEM()) {
    Text = StoredKey;
    return;
  }
  Text.resize(StoredKey.size());
  T->TranslateBuffer(StoredKey.data(), Text.data(), static_cast<int>(StoredKey.size()), false);
}

// --- Bag, order, open and close ---------------------------------------------------------------

std::string TVxNtxIndex::WantedBagName() {
  std::string Wanted = DbfIndexBaseName(FNTXFileName);
  if (Wanted.empty()) Wanted = GetOrder();
  if (Wanted.empty()) Wanted = Name();
  return Wanted;
}

void TVxNtxIndex::DefineBag() {
  TVxSmartDbf* T = Dbf();
  TVxDbfIndexDefs* Defs = T ? T->DBFIndexDefs() : nullptr;
  if (Defs == nullptr) throw Exception("TVxNtxIndex.DefineBag: The table has no index file list");
  const std::string Wanted = WantedBagName();
  FBag = nullptr;
  FOrder = nullptr;
  TVxDbfIndexBag* Found = nullptr;
  for (int i = 0; i < Defs->Count() && !Found; ++i) {
    TVxDbfIndexBag* B = Defs->GetItem(i);
    std::string BagName = B->Name.empty() ? DbfIndexBaseName(B->IndexFileName()) : B->Name;
    if (!this->BagName().empty() ? AnsiSameText(BagName, this->BagName()) : AnsiSameText(BagName, Wanted)) Found = B;
  }
  if (Found == nullptr) {
    Found = static_cast<TVxDbfIndexBag*>(Defs->Add());
    Found->Name = DbfIndexBaseName(FNTXFileName);
    Found->SetIndexFileName(FNTXFileName);
    Found->StorageType = T->StorageType();
  }
  FBag = dynamic_cast<TVxNtxBag*>(Found);
  if (FBag == nullptr) throw Exception("TVxNtxIndex.DefineBag: " + Quoted(Found->Name) + " is not an NTX bag");
  FBag->PrepareStream();
  if (FBag->Orders()->Count() == 0) FBag->Orders()->Add();
  FOrder = FBag->NtxOrder();
  // An open bag's order holds the header of its file; only a closed one starts afresh.
  if (!FBag->IsOpen()) {
    std::memset(FOrder->Header, 0, sizeof FOrder->Header);
    std::string File = DbfIndexBaseName(FBag->IndexFileName());
    FOrder->Name = File.empty() ? FBag->Name : File;
  }
}

void TVxNtxIndex::DefineBagAndOrder() {
  const std::string Wanted = WantedBagName();
  DefineBag();
  if (!FBag->IsOpen()) FBag->Open();
  for (int i = 0; i < FBag->Orders()->Count(); ++i) {
    auto* O = dynamic_cast<TVxNtxOrder*>(FBag->Orders()->GetItem(i));
    if (O && AnsiSameText(O->Name, Wanted)) FOrder = O;
  }
}

void TVxNtxIndex::SyncTreeSettings() {
  TVxSmartDbf* T = Dbf();
  FTree.Crypt = T ? T->Crypt() : nullptr;
  FTree.NoLockBytes = TableLocksNothing();
  FTree.WaitBusyRes = T ? T->WaitBusyRes() : 3000;
  FTree.RusOrder = Clipper501RusOrder;
  if (OnCompareKeys) {
    FTree.CompareKeys = [this](const char* A, const char* B, unsigned Len) {
      int c = 0;
      OnCompareKeys(this, A, B, Len, c);
      return c;
    };
  } else {
    FTree.CompareKeys = nullptr;
  }
}

void TVxNtxIndex::AttachTree() {
  SyncTreeSettings();
  std::string File = FNTXFileName.empty() ? FBag->IndexFileName() : FNTXFileName;
  FTree.Attach(FBag->Stream(), FOrder->Header, File);
}

void TVxNtxIndex::ReadHeaderExpressions() {
  auto Text = [this](int At) {
    std::string T = NtxHeaderText(FOrder->Header, At, NtxExprSize);
    return HasControlCharacter(T) ? std::string() : T;
  };
  FKeyExpresion = Text(NtxHdrKeyExpr);
  FForExpresion = Text(NtxHdrForExpr);
  UseExpressions(FKeyExpresion, FForExpresion);
  KeyParser();
  ForParser();
  FHasFor = !FForExpresion.empty();
}

bool TVxNtxIndex::Open() {
  DefineBagAndOrder();
  FTree.Detach();
  const std::string File = FNTXFileName.empty() ? FBag->IndexFileName() : FNTXFileName;
  uint16_t Signature = NtxGetU16(FOrder->Header + NtxHdrSignature);
  if (Signature != 6 && Signature != 7) {
    FBag->Close();
    throw EDbfFileError(dffDamaged, File, "TVxNtxIndex.Open: File " + Quoted(File) + " is not NTX file");
  }
  if (!FBag->IsOpen()) return false;
  try {
    AttachTree();
    // A table that locks nothing keeps its indexes in one update until it
    // closes; one that cannot write has nothing to update.
    if (TableLocksNothing() && (Dbf()->AccessMode()->Mode() & 0x03) != 0) BeginUpdate(true);
    First();
    try {
      ReadHeaderExpressions();
      CheckOpenedKey();
      SetNumberKeySize(FTree.KeySize(), NtxGetU16(FOrder->Header + NtxHdrDecimals));
    } catch (const Exception& E) {
      // A key this table cannot evaluate, or no index can hold: the index
      // is damaged, or another table's.
      throw EDbfFileError(dffDamaged, File, E.Message());
    }
    FFoundFold = ufAuto;
  } catch (...) {
    FTree.Detach();
    FBag->Close();
    throw;
  }
  return true;
}

void TVxNtxIndex::Close() {
  if (!IsOpen()) return;
  {
    TFinally LetGo([this] {
      FTree.Detach();
      FBag->Close();
      FHasFor = false;
      FFoundFold = ufAuto;
      UseExpressions(FKeyExpresion, FForExpresion);
    });
    EndUpdate();
  }
  if (Temp) {
    DeleteFile(FNTXFileName);
    // A temporary index leaves its table's list as it closes.
    if (!FDestroying && Collection()) delete this;
  }
}

bool TVxNtxIndex::IsOpen() { return FBag && FBag->IsOpen() && FTree.Attached(); }

// --- Locks and updates ------------------------------------------------------------------------

// As every locked operation, the lock reads the header anew: a file that
// now holds another index is refused before the table writes a record
// whose keys would go into it (a file moved over the name is refused then
// too, by BeforeWrite).
bool TVxNtxIndex::LockIndex() { return LockTree(false); }

bool TVxNtxIndex::LockIndexForChange() { return LockTree(true); }

bool TVxNtxIndex::LockTree(bool ForChange) {
  ForgetFound();
  if (!IsOpen()) return false;
  if (TVxSmartDbf* T = Dbf()) FTree.WaitBusyRes = T->WaitBusyRes();
  return FTree.LockFresh(ForChange);
}

bool TVxNtxIndex::UnlockIndex() {
  ForgetFound();
  return IsOpen() && FTree.Unlock();
}

void TVxNtxIndex::BeforeWrite() {
  if (IsOpen()) FTree.BeforeWrite();
}

bool TVxNtxIndex::EmptiedBeneath(const EDbfFileError& Error) { return IsOpen() && FTree.EmptiedBeneath(Error); }

void TVxNtxIndex::BeginUpdate(bool UnlockAfter) {
  if (IsOpen()) FTree.BeginUpdate(UnlockAfter);
}

void TVxNtxIndex::EndUpdate() {
  if (IsOpen()) FTree.EndUpdate();
}

void TVxNtxIndex::DropUpdate() {
  if (IsOpen()) FTree.DropUpdate();
}

// --- Cursor -------------------------------------------------------------------------------------

TStepResult TVxNtxIndex::Step(TNtxStep Result) {
  ForgetFound();
  if (Result == TNtxStep::Ok) FCursorTextMade = false;
  return ToStepResult(Result);
}

template <typename F>
auto TVxNtxIndex::FromCursor(F Walk) -> decltype(Walk(false)) {
  auto Result = Walk(false);
  if (FollowRecord()) Result = Walk(true);
  return Result;
}

bool TVxNtxIndex::FollowRecord() {
  TVxSmartDbf* T = Dbf();
  std::string Key;
  if (!FTree.CursorMissed() || T == nullptr || !T->KeyAsInFile(*this, static_cast<int>(FCursor.RecNo), Key))
    return false;
  std::string Room;
  FCursor.Key.assign(TreeKey(Key, Room));
  FCursorTextMade = false;
  return true;
}

TStepResult TVxNtxIndex::First() { return IsOpen() ? Step(FTree.First(FCursor)) : srError; }
TStepResult TVxNtxIndex::Last() { return IsOpen() ? Step(FTree.Last(FCursor)) : srError; }
TStepResult TVxNtxIndex::Next() {
  return IsOpen() ? Step(FromCursor([&](bool FromPlace) { return FTree.Next(FCursor, FromPlace); })) : srError;
}
TStepResult TVxNtxIndex::Prior() {
  return IsOpen() ? Step(FromCursor([&](bool FromPlace) { return FTree.Prior(FCursor, FromPlace); })) : srError;
}

std::string TVxNtxIndex::GetKey() { return CursorText(); }

const std::string& TVxNtxIndex::CursorText() {
  if (!FCursorTextMade) {
    KeyToText(FCursor.Key, FCursorText);
    FCursorTextMade = true;
  }
  return FCursorText;
}

int TVxNtxIndex::GetRecNo() { return static_cast<int>(FCursor.RecNo); }

bool TVxNtxIndex::SetToKey(const std::string& Key, int RecNo) {
  if (!PlaceCursor(Key, RecNo)) return false;
  if (!Unique() && !FHasFor) return true;
  // The record need not have an entry: the cursor goes to the entry of its
  // key, or to the next key.
  FTree.LocateKey(FTree.FitKey(FCursor.Key), true);
  if (!FTree.Found()) return false;
  if (FTree.FoundEntry().Key != FTree.FitKey(FCursor.Key)) {
    FCursor = FTree.FoundEntry();
    FCursorTextMade = false;
  }
  return true;
}

bool TVxNtxIndex::PlaceCursor(const std::string& Key, int RecNo) {
  ForgetFound();
  // The key given back as GetKey gave it keeps its stored form: not every
  // byte of the DOS code page comes back through the program's.
  if (Key != CursorText() || FCursor.Key.empty()) {
    FCursor.Key = KeyToStored(Key);
    FCursorText = Key;
    // Held as the entries are stored, cut or padded with blanks to the key
    // size: a shorter key would sort before its own entry. The size is
    // asked first: every seek comes here, and asking whether the file is
    // open costs more.
    if (FCursor.Key.size() != static_cast<size_t>(FTree.KeySize()) && IsOpen()) {
      FCursor.Key = FTree.FitKey(FCursor.Key);
      FCursorTextMade = false;
    }
  }
  FCursor.RecNo = static_cast<uint32_t>(RecNo);
  return IsOpen();
}

bool TVxNtxIndex::SetToFoundEntry(int RecNo, const char* Record) {
  const bool Stands = FFoundStands;
  ForgetFound();
  const char* Found = Stands && RecNo > 0 ? FTree.SoughtKey(static_cast<uint32_t>(RecNo)) : nullptr;
  // A shared open takes no lock between the seek and the move: another
  // program may have written the record meanwhile, which the tree's pages
  // show only from their next locked reading. The entry is the record's
  // while the record as the move read it has the entry's key (and passes
  // the FOR condition). Nobody else writes the table of an open that locks
  // nothing, and its own writes forget the entry.
  if (Found == nullptr || (!FTree.NoLockBytes && !RecordHasKey(Record, Found))) return false;
  const size_t K = static_cast<size_t>(FTree.KeySize());
  // The room of a cursor's key is of the key size already.
  if (FCursor.Key.size() == K) std::memcpy(FCursor.Key.data(), Found, K);
  else FCursor.Key.assign(Found, K);
  FCursor.RecNo = static_cast<uint32_t>(RecNo);
  FCursorTextMade = false;
  return true;
}

bool TVxNtxIndex::RecordHasKey(const char* Record, const char* Key) {
  const int K = FTree.KeySize();
  StoredKeyOf(Record, K, FRecordKey);
  return std::memcmp(FRecordKey.data(), Key, static_cast<size_t>(K)) == 0 && (!FHasFor || EvaluateFor());
}

bool TVxNtxIndex::SetToCurrentRecord() {
  TVxSmartDbf* T = Dbf();
  return SetToKey(EvaluateKey(), T ? T->RecNo() : 0);
}

bool TVxNtxIndex::SetToRecNo(int RecNo) { return PlaceAtDelivered(RecNo) || SetToKey(EvaluateKey(), RecNo); }

bool TVxNtxIndex::PlaceAtRecNo(int RecNo) { return PlaceAtDelivered(RecNo) || PlaceCursor(EvaluateKey(), RecNo); }

bool TVxNtxIndex::PlaceAtDelivered(int RecNo) {
  ForgetFound();
  if (IsOpen() && !FDeliveredRecNos.empty()) {
    FTree.RefreshHeader();
    // The latest delivery first: where a damaged index names one record
    // twice, the block's last entry is the one its next block follows.
    if (FTree.Changes() == FDeliveredChanges)
      for (size_t i = FDeliveredRecNos.size(); i-- > 0;)
        if (FDeliveredRecNos[i] == static_cast<uint32_t>(RecNo)) {
          const size_t K = static_cast<size_t>(FTree.KeySize());
          FCursor = {FDeliveredKeys.substr(i * K, K), FDeliveredRecNos[i]};
          FCursorTextMade = false;
          return true;
        }
  }
  return false;
}

void TVxNtxIndex::StartDelivery() {
  ForgetFound();
  if (FReadDepth == 0) {
    ForgetDelivered();
    FDeliveredChanges = FTree.Changes();
  }
}

void TVxNtxIndex::Deliver(const char* Key, uint32_t RecNo) {
  FDeliveredKeys.append(Key, static_cast<size_t>(FTree.KeySize()));
  FDeliveredRecNos.push_back(RecNo);
}

void TVxNtxIndex::ForgetDelivered() {
  FDeliveredKeys.clear();
  FDeliveredRecNos.clear();
}

void TVxNtxIndex::TableGoTo(int RecNo) {
  if (TVxSmartDbf* T = Dbf()) T->SetRecNo(RecNo);
}

TStepResult TVxNtxIndex::GetRecordByMode(TStepMode Mode, int& RecNo) {
  TStepResult Result = srOK;
  TVxSmartDbf* T = Dbf();
  switch (Mode) {
    case smNext: Result = RecNo == -1 ? First() : Next(); break;
    case smPrior: Result = T && RecNo == T->RecordCount() ? Last() : Prior(); break;
    case smCurrent: break;
  }
  switch (Result) {
    case srOK: RecNo = static_cast<int>(FCursor.RecNo); break;
    case srBOF: RecNo = -1; break;
    default: RecNo = T ? T->RecordCount() : 0; break;
  }
  return Result;
}

TStepResult TVxNtxIndex::FirstRecNo(int& RecNo) {
  TStepResult R = First();
  RecNo = static_cast<int>(FCursor.RecNo);
  return R;
}

TStepResult TVxNtxIndex::LastRecNo(int& RecNo) {
  TStepResult R = Last();
  RecNo = static_cast<int>(FCursor.RecNo);
  return R;
}

void TVxNtxIndex::GotoFirst() {
  if (First() == srOK) TableGoTo(static_cast<int>(FCursor.RecNo));
}
void TVxNtxIndex::GotoNext() {
  if (Next() == srOK) TableGoTo(static_cast<int>(FCursor.RecNo));
}
void TVxNtxIndex::GotoPrior() {
  if (Prior() == srOK) TableGoTo(static_cast<int>(FCursor.RecNo));
}
void TVxNtxIndex::GotoLast() {
  if (Last() == srOK) TableGoTo(static_cast<int>(FCursor.RecNo));
}

bool TVxNtxIndex::GetLastKey(std::string& Key, int& RecNo) {
  Key.clear();
  RecNo = -1;
  TNtxEntry Entry;
  if (!IsOpen() || !FTree.GetLastEntry(Entry)) return false;
  Key = KeyToText(Entry.Key);
  RecNo = static_cast<int>(Entry.RecNo);
  return true;
}

// --- Keys and lookups -----------------------------------------------------------------------------

std::string TVxNtxIndex::EvaluateKey() {
  if (OnEvaluteKey) {
    std::string Key;
    OnEvaluteKey(this, Key);
    return Key;
  }
  TVxSmartDbf* T = Dbf();
  if (const TVxNtxKeyPlan* Plan = KeyPlan(T)) {
    TRecordBuffer Record = nullptr;
    std::string Key(static_cast<size_t>(Plan->Size()), ' ');
    if (T->GetActiveRecBuf(Record) && Plan->Make(Record, Key.data(), false, KnownFold(T), FResolveFold))
      return Key;
  }
  TVxDbfExprParser* P = KeyParser();
  return P->Root() ? P->KeyString() : std::string();
}

void TVxNtxIndex::SetNumberKeySize(int Size, int Decimals) {
  KeyParser()->SetKeySize(Size, Decimals);
  FPlanStale = true;
}

const TVxNtxKeyPlan* TVxNtxIndex::KeyPlan() { return KeyPlan(Dbf()); }

// The plan is made and given its code pages apart (PlanKey,
// PlanCodePages): every key made through the plan asks here first.
const TVxNtxKeyPlan* TVxNtxIndex::KeyPlan(TVxSmartDbf* T) {
  if (OnEvaluteKey) return nullptr;
  // A key expression compiled and planned stays so until its text changes.
  if (!FKeyCompiled || !FKeyParser || FPlanStale) PlanKey();
  if (!FPlan.Ready() || T == nullptr) return nullptr;
  const int Pages = (T->OEM() ? 1 : 0) | (KeyTranslate ? 2 : 0);
  if (Pages != FPlanPages) PlanCodePages(*T, Pages);
  return &FPlan;
}

void TVxNtxIndex::PlanKey() {
  TVxDbfExprParser* P = KeyParser();
  if (!FPlanStale) return;
  FPlanStale = false;
  FPlanPages = -1;
  FPlan.Compile(P->Root());
  // The plan makes keys as long as its parts, a number field's with the
  // field's decimals: not those of an index whose number keys are written
  // in another key size or with other decimals.
  if (P->KeySize() != 0 && (P->KeySize() != FPlan.Size() ||
                            (FPlan.NumberDecimals() >= 0 && FPlan.NumberDecimals() != P->KeySizeDecimals())))
    FPlan.Clear();
  if (!FResolveFold) FResolveFold = [this] { return UpperFold(); };
}

void TVxNtxIndex::PlanCodePages(TVxSmartDbf& T, int Pages) {
  std::string All(256, '\0');
  for (int b = 0; b < 256; ++b) All[static_cast<size_t>(b)] = static_cast<char>(b);
  std::string FieldText(256, '\0');
  T.TranslateBuffer(All.data(), FieldText.data(), 256, false);
  const std::string Stored = KeyToStored(All);
  FPlan.SetCodePages(reinterpret_cast<const unsigned char*>(FieldText.data()),
                     reinterpret_cast<const unsigned char*>(Stored.data()));
  FPlanPages = Pages;
}

TDbfUpperFold TVxNtxIndex::KnownFold() const { return KnownFold(Dbf()); }

TDbfUpperFold TVxNtxIndex::KnownFold(const TVxSmartDbf* T) const {
  return T && T->UpperFold() != ufAuto ? T->UpperFold() : FFoundFold;
}

void TVxNtxIndex::StoredKeyOf(const char* Record, int KeySize, std::string& Key) {
  Key.resize(static_cast<size_t>(KeySize));
  TVxSmartDbf* T = Dbf();
  const TVxNtxKeyPlan* Plan = KeyPlan(T);
  if (Plan && Plan->Size() == KeySize && Plan->Make(Record, Key.data(), true, KnownFold(T), FResolveFold)) return;
  EvaluatedStoredKey(KeySize, Key);
}

void TVxNtxIndex::EvaluatedStoredKey(int KeySize, std::string& Key) {
  Key = KeyToStored(EvaluateKey());
  Key.resize(static_cast<size_t>(KeySize), ' ');
}

bool TVxNtxIndex::ForValue() {
  TVxDbfExprParser* P = ForParser();
  if (P->Root() == nullptr) return true;
  Variant V = P->Evaluate();
  return !VarIsNull(V) && !VarIsEmpty(V) && V.AsBoolean();
}

bool TVxNtxIndex::EvaluateFor() {
  if (OnEvaluteFor) {
    bool Value = false;
    OnEvaluteFor(this, Value);
    return Value;
  }
  return ForValue();
}

bool TVxNtxIndex::HidesRecords(TVxSmartDbf& T) {
  TIndex* Active = T.Indexes() ? T.Indexes()->ActiveIndex() : nullptr;
  return T.Filtered() || !T.Filter().empty() || T.SetDeleted() || (Active && Active->GetRangeActive());
}

bool TVxNtxIndex::HoldsRecord(int RecNo) {
  ForgetFound();
  if (!IsOpen() || RecNo <= 0) return false;
  const uint32_t R = static_cast<uint32_t>(RecNo);
  return FTree.SeekKey(FTree.FitKey(KeyToStored(EvaluateKey())), false, false, 0,
                       [R](uint32_t Entry) { return Entry == R; }) == R;
}

bool TVxNtxIndex::RecordEntryKey(int RecNo, std::string& Key) {
  ForgetFound();
  const uint32_t R = static_cast<uint32_t>(RecNo);
  TNtxEntry Entry;
  if (!IsOpen() || !FTree.FindEntry([R](const char*, uint32_t N) { return N == R; }, Entry)) return false;
  KeyToText(Entry.Key, Key);
  return true;
}

int TVxNtxIndex::SeekKey(const std::string& Key, bool Partial, bool Soft, int RecNo) {
  ForgetFound();
  TVxSmartDbf* T = Dbf();
  if (T == nullptr || !T->Active() || !IsOpen()) return 0;
  std::string Room;
  // The walk asks the table about an entry's record only when something
  // may hide it, and then reads it.
  std::function<bool(uint32_t)> Accept;
  if (HidesRecords(*T)) Accept = [T](uint32_t R) { return T->AcceptRecordNo(static_cast<int>(R)); };
  const uint32_t Found = FTree.SeekKey(StoredForm(Key, Room), Partial, Soft,
                                       RecNo > 0 ? static_cast<uint32_t>(RecNo) : 0, Accept);
  FFoundStands = true;
  return static_cast<int>(Found);
}

bool TVxNtxIndex::SeekAndGo(const std::string& Key, bool Soft) { return SeekAndGoEx(Key, Soft, false); }

bool TVxNtxIndex::SeekAndGoEx(const std::string& Key, bool Soft, bool Partial) {
  int R = SeekKey(Key, Partial, Soft, 0);
  if (R <= 0) return false;
  // The move keeps the entry found only when the table reads through this index.
  TVxSmartDbf* T = Dbf();
  TFlagScope Found(T->FMoveFollowsSeek, Active());
  return T->MoveToShownRecord(R);
}

int TVxNtxIndex::SeekKeyText(const std::string& Key, bool Soft, bool Partial) { return SeekKey(Key, Partial, Soft, 0); }

int TVxNtxIndex::KeyFieldCount(const std::string& Fields, int& FieldCount) {
  FieldCount = 0;
  if (Temp) return 0;
  TVxDbfExprParser* P = KeyParser();
  if (P->Root() == nullptr) return 0;
  return P->CoveredFieldCount(Fields, FieldCount);
}

int TVxNtxIndex::FindKeyFields(const std::string& Fields, const Variant& Values, bool Soft, bool Partial) {
  int FieldCount = 0;
  if (KeyFieldCount(Fields, FieldCount) <= 0) return 0;
  std::string Key;
  if (Partial) {
    KeyParser()->KeyPrefixFromValues(Fields, Values, Key);
    Key = TrimRight(Key);
  } else {
    KeyParser()->KeyStringFromValues(Fields, Values, Key, ' ');
  }
  return SeekKeyText(Key, Soft, Partial);
}

int TVxNtxIndex::FindKeyVariant(const std::string& Fields, const Variant& Values, bool Partial) {
  std::string Names = Fields.empty() ? KeyParser()->KeyFieldNames() : Fields;
  int FieldCount = 0;
  int N = KeyFieldCount(Names, FieldCount);
  if (N <= 0) return 0;
  std::string Key;
  const bool Whole = KeyParser()->KeyPrefixFromValues(Names, Values, Key);
  // Fewer values than named key fields: the keys that begin with the
  // given ones' part of the key.
  if (Partial || ValueCount(Values) < N) return SeekKey(TrimRight(Key), true, false, 0);
  // A value for every named field: an exact search of the whole key, or,
  // when the names are only the key's leading fields, of the part of the key
  // they make, each value whole.
  return SeekKey(Key, !Whole, false, 0);
}

int TVxNtxIndex::FindKeyConst(const std::string& Fields, const std::vector<Variant>& Values, bool Partial) {
  if (!Fields.empty()) return FindKeyVariant(Fields, TIndex::ConstsToVariant(Values), Partial);
  return FindKeyValues(Values.data(), static_cast<int>(Values.size()), Partial);
}

int TVxNtxIndex::FindKeyValues(const Variant* Values, int Count, bool Partial) {
  // The values of the key's own fields, in the order of the key's text:
  // what FindKeyVariant does for them, without naming the fields.
  if (Temp) return 0;
  TVxDbfExprParser* P = KeyParser();
  const int N = P->KeyFieldNodeCount();
  if (N <= 0) return 0;
  if (Partial || Count < N) {
    P->KeyPrefixFromKeyValues(Values, Count, FSoughtKey);
    return SeekKey(TrimRight(FSoughtKey), true, false, 0);
  }
  P->KeyStringFromKeyValues(Values, Count, FSoughtKey);
  return SeekKey(FSoughtKey, false, false, 0);
}

int TVxNtxIndex::FindCurrentKey(bool Partial) {
  TVxDbfExprParser* P = KeyParser();
  if (P->Root() == nullptr) return 0;
  std::string Key = P->KeyString();
  if (Partial) Key = TrimRight(Key);
  return SeekKey(Key, Partial, false, 0);
}

// --- Key parts: ranges and the fold of UPPER -----------------------------------------------------

namespace {

bool UsesUpper(const TDBFExprNode* Node) {
  if (Node == nullptr) return false;
  if (Node->Kind == enFunc && UpperCase(VarToStr(Node->Data)) == "UPPER") return true;
  if (UsesUpper(Node->Left) || UsesUpper(Node->Right)) return true;
  return std::any_of(Node->Args.begin(), Node->Args.end(), UsesUpper);
}

// How a key expression folds the letters of a field where the field occurs:
// 1 as it stands, 2 inside UPPER, 4 inside LOWER (the outermost
// of the two decides).
enum : unsigned { FoldNone = 1, FoldUpper = 2, FoldLower = 4 };

unsigned FieldFolds(const TDBFExprNode* Node, const std::string& Field, unsigned Context = FoldNone) {
  if (Node == nullptr) return 0;
  if (Node->Kind == enField) return UpperCase(VarToStr(Node->Data)) == Field ? Context : 0;
  if (Node->Kind == enFunc && Context == FoldNone) {
    const std::string Name = UpperCase(VarToStr(Node->Data));
    if (Name == "UPPER") Context = FoldUpper;
    if (Name == "LOWER") Context = FoldLower;
  }
  unsigned Folds = FieldFolds(Node->Left, Field, Context) | FieldFolds(Node->Right, Field, Context);
  for (const TDBFExprNode* Arg : Node->Args) Folds |= FieldFolds(Arg, Field, Context);
  return Folds;
}

}  // namespace

bool TVxNtxIndex::AnswersSearch(const std::string& Fields, bool CaseInsensitive) {
  if (Temp || !IsOpen() || ((IsUnique() || HasForExpression()) && !Active())) return false;
  TVxDbfExprParser* P = KeyParser();
  TVxSmartDbf* T = Dbf();
  if (P->Root() == nullptr || T == nullptr) return false;
  for (const std::string& Name : DbfSplitFieldNames(Fields)) {
    TField* F = T->FindField(Name);
    if (F == nullptr || !(F->DataType() == ftString || F->DataType() == ftFixedChar ||
                          F->DataType() == ftWideString || F->DataType() == ftMemo))
      continue;
    const unsigned Folds = FieldFolds(P->Root(), Name);
    if (CaseInsensitive ? Folds != FoldUpper || UpperFold() != ufLocale : (Folds & (FoldUpper | FoldLower)) != 0)
      return false;
  }
  return true;
}

TDbfUpperFold TVxNtxIndex::DosFold() const {
  const TVxSmartDbf* T = Dbf();
  return T && T->DosUpperFold() == ufAscii ? ufAscii : ufLocale;
}

TDbfUpperFold TVxNtxIndex::UpperFold() {
  TVxSmartDbf* T = Dbf();
  if (T && T->UpperFold() != ufAuto) return T->UpperFold();
  if (FFoundFold != ufAuto) return FFoundFold;
  // Only the ASCII fold shows in the keys (a small accented letter where
  // UPPER stands): when the DOS suite folds so, there is nothing to find.
  if (!IsOpen() || DosFold() == ufAscii) return DosFold();
  // The walk below evaluates key parts: they fold as the locale meanwhile.
  // A walk that raises finds nothing out: the next asking walks again.
  FFoundFold = ufLocale;
  try {
    FFoundFold = StoredKeysFoldAsciiOnly() ? ufAscii : DosFold();
  } catch (...) {
    FFoundFold = ufAuto;
    throw;
  }
  return FFoundFold;
}

bool TVxNtxIndex::StoredKeysFoldAsciiOnly() {
  TVxDbfExprParser* P = KeyParser();
  TVxSmartDbf* T = Dbf();
  if (P->Root() == nullptr || T == nullptr || !T->Active()) return false;
  // Where the UPPER parts stand in the key: the width of each joined part
  // is that of its value on a blank record.
  std::vector<std::pair<int, int>> Spans;
  int Width = 0;
  {
    TRecordBuffer Blank = T->AllocRecordBuffer();
    TFinally Free([&] { T->FreeRecordBuffer(Blank); });
    T->BlankRecordBuffer(Blank);
    TScratchScope OnBlank(T->FScratchActive, T->FScratchRecord, Blank);
    std::vector<TDBFExprNode*> Parts;
    DbfJoinedParts(P->Root(), Parts);
    for (TDBFExprNode* Part : Parts) {
      const int W = static_cast<int>(VarToStr(P->EvaluateNode(Part)).size());
      if (UsesUpper(Part)) Spans.push_back({Width, W});
      Width += W;
    }
  }
  if (Spans.empty()) return false;
  if (Width != FTree.KeySize()) Spans = {{0, FTree.KeySize()}};
  // The stored bytes that are small accented letters in the program's code page.
  std::string Bytes(256, '\0');
  for (int b = 0; b < 256; ++b) Bytes[static_cast<size_t>(b)] = static_cast<char>(b);
  const std::string Text = KeyToText(Bytes);
  bool Small[256] = {};
  for (int b = 128; b < 256; ++b) {
    const std::string C(1, Text[static_cast<size_t>(b)]);
    Small[b] = static_cast<unsigned char>(C[0]) >= 128 && AnsiUpperCase(C) != C;
  }
  TNtxEntry Entry;
  bool Busy = false;
  const bool Shown = FTree.FindEntry(
      [&](const char* Key, uint32_t) {
        for (const auto& [From, Count] : Spans)
          for (int i = From; i < From + Count && i < FTree.KeySize(); ++i)
            if (Small[static_cast<unsigned char>(Key[i])]) return true;
        return false;
      },
      Entry, &Busy);
  // Another program holds the lock, and may be writing the keys that show
  // the fold: a key this open made meanwhile could fold otherwise.
  if (Busy) {
    const std::string File = FNTXFileName.empty() ? FBag->IndexFileName() : FNTXFileName;
    throw EDbfFileError(dffHeld, File, "TVxNtxIndex: Can not lock index file " + Quoted(File));
  }
  return Shown;
}

TDbfUpperFold TVxNtxIndex::BuildFold(const std::string& KeyText) {
  TVxSmartDbf* T = Dbf();
  if (T && T->UpperFold() != ufAuto) return T->UpperFold();
  if (!IsOpen() || NtxHeaderText(FOrder->Header, NtxHdrKeyExpr, NtxExprSize) != KeyText) return DosFold();
  try {
    return UpperFold();
  } catch (const Exception& E) {
    // A file another program holds the lock of is refused as busy, as the
    // build would be; one too damaged to walk tells nothing: the rebuild
    // takes the DOS suite's fold, as a new index does.
    if (const auto* File = dynamic_cast<const EDbfFileError*>(&E); File && File->Fault() == dffHeld) throw;
    return DosFold();
  }
}

void TVxNtxIndex::SetRangeConst(const std::string& Fields, const std::vector<Variant>& Values) {
  SetRangeVariant(Fields, TIndex::ConstsToVariant(Values));
}

void TVxNtxIndex::SetRangeVariant(const std::string& Fields, const Variant& Values) {
  // The whole value of each given field, later fields free.
  std::string Key;
  KeyParser()->KeyPrefixFromValues(Fields, Values, Key);
  FNTXRange->HiKey = Key;
  FNTXRange->LoKey = Key;
  FNTXRange->Activate();
}

bool TVxNtxIndex::GetRangeActive() { return FNTXRange->Active(); }

bool TVxNtxIndex::KeyInRange(const std::string& Key) { return FNTXRange->InRange(Key); }

bool TVxNtxIndex::CurrentInRange() { return KeyInRange(EvaluateKey()); }

bool TVxNtxIndex::ScanKeyRange(const std::string& LoKey, const std::string& HiKey) {
  if (!IsOpen()) return false;
  return FTree.ScanKeyRange(KeyToStored(LoKey), KeyToStored(HiKey), [this](const char* Key, uint32_t RecNo) {
    std::string ItemKey(Key, static_cast<size_t>(FTree.KeySize()));
    if (OnSubIndex) OnSubIndex(this, ItemKey, RecNo);
  });
}

// --- Block reads -------------------------------------------------------------------------------------

namespace {

// A read that goes on inside another one (the entries join the same block).
struct TNested {
  explicit TNested(int& Depth) : D(Depth) { ++D; }
  ~TNested() { --D; }
  int& D;
};

}  // namespace

// Reads the record of an entry into a slot of the table's block.
struct TVxNtxIndex::TBlockReader {
  TProxyStream* Stream;
  char* Buffer;
  int RecordSize;
  uint32_t* RecNos;
  uint16_t HeaderLen;
  TVxDbfCrypt* Crypt;
  void Read(int Slot, uint32_t RecNo) const {
    RecNos[Slot] = RecNo;
    char* Record = Buffer + static_cast<size_t>(Slot) * static_cast<size_t>(RecordSize);
    int64_t At = HeaderLen + (static_cast<int64_t>(RecNo) - 1) * RecordSize;
    int Got = Stream->ReadAt(At, Record, RecordSize);
    if (Got < RecordSize) std::memset(Record + std::max(Got, 0), ' ', static_cast<size_t>(RecordSize - std::max(Got, 0)));
    if (Crypt && Crypt->Active()) Crypt->Decrypt(RecNo, Record, RecordSize);
  }
};

int TVxNtxIndex::ReadFirstInRange(TProxyStream* Stream, char* Buffer, int MaxCount, int RecordSize, uint32_t* RecNos,
                                  int HeaderLen) {
  if (!IsOpen() || MaxCount <= 0) return 0;
  TBlockReader Reader{Stream, Buffer, RecordSize, RecNos, static_cast<uint16_t>(HeaderLen), Dbf()->Crypt()};
  StartDelivery();
  if (!FNTXRange->Active()) {
    int n = 0;
    return FTree.ReadFirst(MaxCount, [&](const char* Key, uint32_t RecNo) {
      Deliver(Key, RecNo);
      Reader.Read(n++, RecNo);
    });
  }
  FTree.LocateKey(KeyToStored(FNTXRange->LoKey), true);
  if (!TakeFoundInRange()) return 0;
  Reader.Read(0, FCursor.RecNo);
  TNested Nested(FReadDepth);
  return 1 + ReadNextRecords(Stream, Buffer + RecordSize, MaxCount - 1, RecordSize, RecNos + 1, HeaderLen);
}

int TVxNtxIndex::ReadLastInRange(TProxyStream* Stream, char* Buffer, int MaxCount, int RecordSize, uint32_t* RecNos,
                                 int HeaderLen) {
  if (!IsOpen() || MaxCount <= 0) return 0;
  TBlockReader Reader{Stream, Buffer, RecordSize, RecNos, static_cast<uint16_t>(HeaderLen), Dbf()->Crypt()};
  StartDelivery();
  if (!FNTXRange->Active() || FNTXRange->LoKey.empty()) {
    int n = 0;
    return FTree.ReadLast(MaxCount, [&](const char* Key, uint32_t RecNo) {
      Deliver(Key, RecNo);
      Reader.Read(MaxCount - 1 - n++, RecNo);
    });
  }
  FTree.LocateLast(KeyToStored(FNTXRange->HiKey), true);
  if (!TakeFoundInRange()) return 0;
  Reader.Read(MaxCount - 1, FCursor.RecNo);
  TNested Nested(FReadDepth);
  return 1 + ReadPriorRecords(Stream, Buffer, MaxCount - 1, RecordSize, RecNos, HeaderLen);
}

// The entry a search for a range's bound found, when it lies within both
// bounds (each compared on its length), becomes the cursor.
bool TVxNtxIndex::TakeFoundInRange() {
  if (!FTree.Found()) return false;
  const std::string Lo = KeyToStored(FNTXRange->LoKey), Hi = KeyToStored(FNTXRange->HiKey);
  const TNtxEntry& Found = FTree.FoundEntry();
  if (FTree.Compare(Found.Key, Lo, static_cast<int>(Lo.size())) < 0) return false;
  if (Hi.empty() || FTree.Compare(Found.Key, Hi, static_cast<int>(Hi.size())) > 0) return false;
  FCursor = Found;
  FCursorTextMade = false;
  Deliver(FCursor.Key.data(), FCursor.RecNo);
  return true;
}

int TVxNtxIndex::ReadNextRecords(TProxyStream* Stream, char* Buffer, int MaxCount, int RecordSize, uint32_t* RecNos,
                                 int HeaderLen) {
  if (!IsOpen() || MaxCount <= 0) return 0;
  TBlockReader Reader{Stream, Buffer, RecordSize, RecNos, static_cast<uint16_t>(HeaderLen), Dbf()->Crypt()};
  std::string Hi = FNTXRange->Active() ? KeyToStored(FNTXRange->HiKey) : std::string();
  StartDelivery();
  int n = 0;
  const TVxNtxTree::TEntrySink Sink = [&](const char* Key, uint32_t RecNo) {
    Deliver(Key, RecNo);
    Reader.Read(n++, RecNo);
  };
  return FromCursor([&](bool FromPlace) { return FTree.ReadNext(FCursor, MaxCount, Hi, Sink, FromPlace); });
}

int TVxNtxIndex::ReadPriorRecords(TProxyStream* Stream, char* Buffer, int MaxCount, int RecordSize, uint32_t* RecNos,
                                  int HeaderLen) {
  if (!IsOpen() || MaxCount <= 0) return 0;
  TBlockReader Reader{Stream, Buffer, RecordSize, RecNos, static_cast<uint16_t>(HeaderLen), Dbf()->Crypt()};
  bool Range = FNTXRange->Active();
  std::string Lo = Range ? KeyToStored(FNTXRange->LoKey) : std::string();
  StartDelivery();
  int n = 0;
  const TVxNtxTree::TEntrySink Sink = [&](const char* Key, uint32_t RecNo) {
    Deliver(Key, RecNo);
    Reader.Read(MaxCount - 1 - n++, RecNo);
  };
  return FromCursor([&](bool FromPlace) { return FTree.ReadPrior(FCursor, MaxCount, Range, Lo, Sink, FromPlace); });
}

// --- Changes -------------------------------------------------------------------------------------------

void TVxNtxIndex::AddKey(const std::string& Key, int RecNo) {
  if (!IsOpen()) return;
  ForgetDelivered();
  ForgetFound();
  std::string Room;
  const std::string_view Stored = TreeKey(Key, Room);
  bool Ok = true;
  if (FOrder->Header[NtxHdrUnique] != 0 && FTree.LocateKey(Stored, false)) Ok = false;
  if (Ok && FHasFor) Ok = ForValue();
  if (Ok) FTree.Insert(Stored, static_cast<uint32_t>(RecNo));
}

void TVxNtxIndex::AddCurrentKey(int RecNo) { AddKey(EvaluateKey(), RecNo); }

void TVxNtxIndex::DeleteKey(const std::string& Key, int RecNo) {
  if (!IsOpen()) return;
  ForgetDelivered();
  ForgetFound();
  const uint32_t R = static_cast<uint32_t>(RecNo);
  const bool Apollo = DeleteKeyStyle == dksApolloHalcyon;
  std::string Room;
  const std::string_view Stored = TreeKey(Key, Room);
  if (FTree.Delete(Stored, R, Apollo)) return;
  // The entry is not under the key the engine computes (its writer folded
  // or converted otherwise): it is found by its record number, so that a
  // change never leaves the record a second entry. A unique index holds no
  // entry of a record whose key another record holds.
  if (Unique() && FTree.LocateKey(Stored, false) && FTree.FoundEntry().RecNo != R) return;
  TNtxEntry Entry;
  if (FTree.FindEntry([R](const char*, uint32_t N) { return N == R; }, Entry)) FTree.Delete(Entry.Key, R, Apollo);
}

void TVxNtxIndex::Zap() {
  if (!IsOpen()) return;
  FTree.Zap();
  ForgetDelivered();
  ForgetFound();
  FCursor = TNtxEntry();
  FCursorTextMade = false;
}

bool TVxNtxIndex::BeginBulkLoad() {
  bool Previous = FTree.InUpdate;
  Zap();
  FTree.BulkLoading = true;
  FSavedInUpdate = FTree.InUpdate;
  FTree.InUpdate = true;
  return Previous;
}

void TVxNtxIndex::EndBulkLoad() {
  if (!IsOpen()) return;
  FTree.EndUpdate();
  FTree.InUpdate = FSavedInUpdate;
  FTree.WriteHeader();
  FTree.Pages().Clear();
  FTree.BulkLoading = false;
}

}  // namespace vx
