/*
 * Implements the published NTX table on top of TVxSmartDbf. It owns two lists, the indexes and the
 * index files, and hands both to the base class. Settings read from a form (IndexName, CreateNow)
 * are held until ApplyStreamedSettings runs, then applied. Ranges go through the index whose key
 * covers exactly the given fields, and key searches go through the active index. The field and
 * index definitions are streamed through DefineProperties as collections.
 */
#include "dbf/DbfNtx.h"

#include "data/DataSource.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfIndexDefs.h"
#include "dbf/NtxBag.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"
#include "rtl/Prompt.h"
#include "rtl/Reader.h"
#include "rtl/Writer.h"

namespace vx {

VX_CLASS_IMPL(TVxDbfNtx) {
  P.Prop("StorageType", &TVxDbfNtx::StorageType, &TVxDbfNtx::SetStorageType);
  // The three lists are not stored as plain properties; the two definition lists are written by
  // DefineProperties below.
  P.Prop("DBFFieldDefs", &TVxDbfNtx::DBFFieldDefs, &TVxDbfNtx::SetDBFFieldDefs).Stored(false);
  P.Prop("DBFIndexDefs", &TVxDbfNtx::DBFIndexDefs, &TVxDbfNtx::SetDBFIndexDefsValue).Stored(false);
  P.Prop("Indexes", &TVxDbfNtx::Indexes, &TVxDbfNtx::SetIndexesValue).Stored(false);
  P.Prop("IndexName", &TVxDbfNtx::IndexName, &TVxDbfNtx::SetIndexName);
  P.Prop("DBFFileName", &TVxDbfNtx::DBFFileName, &TVxDbfNtx::SetDBFFileName);
  P.Prop("AccessMode", &TVxDbfNtx::AccessMode, &TVxDbfNtx::SetAccessMode);
  P.Prop("Crypt", &TVxDbfNtx::Crypt, &TVxDbfNtx::SetCrypt);
  P.Prop("BufferSize", &TVxDbfNtx::BufferSize, &TVxDbfNtx::SetBufferSize);
  P.Prop("WaitBusyRes", &TVxDbfNtx::WaitBusyRes, &TVxDbfNtx::SetWaitBusyRes);
  P.Prop("DataSource", &TVxDbfNtx::DataSource, &TVxDbfNtx::SetDataSource);
  P.Prop("CreateNow", &TVxDbfNtx::CreateNow, &TVxDbfNtx::SetCreateNow);
  P.Prop("MasterFields", &TVxDbfNtx::MasterFields, &TVxDbfNtx::SetMasterFields);
}

TVxDbfNtx::TVxDbfNtx(TComponent* AOwner)
    : TVxSmartDbf(AOwner),
      FIndexList(std::make_unique<TIndexes>(this, TVxNtxIndex::StaticClass())),
      FIndexDefs(std::make_unique<TVxDbfIndexDefs>(this, TVxNtxBag::StaticClass())) {
  // The base class gets raw pointers, while the unique_ptr members keep ownership.
  SetIndexes(FIndexList.get());
  SetDBFIndexDefs(FIndexDefs.get());
}

TVxDbfNtx::~TVxDbfNtx() {
  // A destructor must not throw, so any failure of Close is dropped.
  try {
    Close();
  } catch (...) {
    // The files are let go with the lists below.
  }
  // Each base pointer is cleared before its list is freed, so the base never holds a freed list.
  SetIndexes(nullptr);
  FIndexList.reset();
  SetDBFIndexDefs(nullptr);
  FIndexDefs.reset();
}

void TVxDbfNtx::SetIndexesValue(TIndexes* Value) { FIndexList->Assign(Value); }

void TVxDbfNtx::SetDBFIndexDefsValue(TVxDbfIndexDefs* Value) { FIndexDefs->Assign(Value); }

std::string TVxDbfNtx::IndexName() const {
  TIndex* Active = FIndexList->ActiveIndex();
  // The name is cut to at most 255 characters.
  return Active ? Active->Name().substr(0, 255) : std::string();
}

void TVxDbfNtx::SetIndexName(const std::string& Value) {
  // While reading, the name is only kept; ApplyStreamedSettings applies it later.
  if (ComponentState().Contains(csReading)) {
    FStreamedIndexName = Value;
    FHasStreamedIndexName = true;
    return;
  }
  ApplyIndexName(Value);
}

void TVxDbfNtx::ApplyIndexName(const std::string& Name) {
  // The loop does not stop at a match: every index of that name is made active in turn, so the
  // last one stays active.
  for (int i = 0; i < FIndexList->Count(); ++i) {
    TIndex* Index = FIndexList->GetItem(i);
    if (SameText(Index->Name(), Name)) Index->SetActive(true);
  }
}

void TVxDbfNtx::SetCreateNow(bool Value) {
  // While reading, creation waits for ApplyStreamedSettings.
  if (ComponentState().Contains(csReading)) {
    FStreamedCreateNow = Value;
    return;
  }
  // False only records the flag; nothing is removed.
  if (Value) {
    CreateTable();
    if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading))
      PromptUser(Format("Table %s create successfully!", {DBFFileName()}), mtInformation, {mbOK});
  }
  // The flag is set after CreateTable, so an exception leaves it unchanged.
  FCreateNow = Value;
}

void TVxDbfNtx::ApplyStreamedSettings() {
  if (FHasStreamedIndexName) {
    // Each flag is cleared before it is applied, so a second call applies nothing again.
    FHasStreamedIndexName = false;
    ApplyIndexName(FStreamedIndexName);
  }
  if (FStreamedCreateNow) {
    FStreamedCreateNow = false;
    SetCreateNow(true);
  }
}

void TVxDbfNtx::OpenIndexes() {
  // The base opens the listed indexes first; each file not yet open then gets a new index item. A
  // file that fails to open raises dffUnreadable.
  TVxSmartDbf::OpenIndexes();
  for (int i = 0; i < FIndexDefs->Count(); ++i) {
    TVxDbfIndexBag* Bag = FIndexDefs->GetItem(i);
    if (Bag->IsOpen()) continue;
    auto* Index = static_cast<TIndex*>(FIndexList->Add());
    Index->SetBagName(Bag->Name);
    if (!Index->Open())
      throw EDbfFileError(dffUnreadable, Bag->IndexFileName(),
                          "TVxSmartDbf.InternalOpen: Can not open index \"" + Bag->IndexFileName() + "\" of table \"" +
                              DBFFileName() + "\"");
  }
}

void TVxDbfNtx::CreateIndexFiles() {
  // The table reads in physical order while the files are made.
  TIndex* Active = FIndexList->ActiveIndex();
  FIndexList->SetActiveIndex(nullptr);
  // The active index comes back on every exit, including a throw from CreateBag or CreateOrder.
  TFinally Restore([&] { FIndexList->SetActiveIndex(Active); });
  for (int i = 0; i < FIndexDefs->Count(); ++i) {
    TVxDbfIndexBag* Bag = FIndexDefs->GetItem(i);
    // Each bag is closed after its orders are built, or when building fails.
    TFinally CloseBag([Bag] { Bag->Close(); });
    if (!Bag->CreateBag())
      throw Exception("TVxSmartDbf.CreateTable: Create error \"" + Bag->IndexFileName() + "\": " +
                      Bag->Stream()->OpenFailure());
    for (int j = 0; j < Bag->Orders()->Count(); ++j) Bag->Orders()->GetItem(j)->CreateOrder();
  }
}

TIndex* TVxDbfNtx::IndexForRange(const std::string& Fields) {
  int Names = 0;
  size_t Start = 0;
  // Names are counted by ';' separators. "NAME;CITY" gives 2, "NAME;" gives 1 and an empty string
  // gives 0, which fails the check below.
  while (Start < Fields.size()) {
    size_t Cut = Fields.find(';', Start);
    if (Cut == std::string::npos) Cut = Fields.size();
    ++Names;
    Start = Cut + 1;
  }
  int Covered = 0;
  TIndex* Best = FIndexList->Covering(Fields, Covered);
  // Example: for "NAME;CITY" with the best index keyed on NAME alone, Covered is 1 against 2
  // names, so it raises.
  if (Covered < 1 || Covered != Names) throw Exception("TVxSmartDbf: There is no suitable index for range!");
  return Best;
}

void TVxDbfNtx::SetRangeConst(const std::string& Fields, const std::vector<Variant>& Values) {
  IndexForRange(Fields)->SetRangeConst(Fields, Values);
}

void TVxDbfNtx::SetRange(const std::string& Fields, const Variant& Values) {
  IndexForRange(Fields)->SetRangeVariant(Fields, Values);
}

void TVxDbfNtx::CancelRange() {
  // Only an NTX index has NTXRange; with no active index, or another kind, nothing happens.
  if (auto* Active = dynamic_cast<TVxNtxIndex*>(FIndexList->ActiveIndex())) Active->NTXRange()->SetActive(false);
}

bool TVxDbfNtx::FindKey(const std::vector<Variant>& KeyValues) {
  return FindKeyValues(KeyValues.data(), static_cast<int>(KeyValues.size()));
}

bool TVxDbfNtx::FindKey(std::initializer_list<Variant> KeyValues) {
  return FindKeyValues(KeyValues.begin(), static_cast<int>(KeyValues.size()));
}

bool TVxDbfNtx::FindKey(const Variant& KeyValue) { return FindKeyValues(&KeyValue, 1); }

bool TVxDbfNtx::FindKeyValues(const Variant* Values, int Count) {
  TIndex* Active = FIndexList->ActiveIndex();
  if (Active == nullptr) return false;
  int R = Active->FindKeyValues(Values, Count, false);
  // A positive R is taken as the found record; 0 or less means no match, and the table is not
  // moved.
  if (R <= 0) return false;
  // A record gone from view before the move: the one the same seek finds now.
  return MoveToFoundRecord(R, [&] { return Active->FindKeyValues(Values, Count, false); });
}

void TVxDbfNtx::DefineProperties(TFiler* Filer) {
  TVxSmartDbf::DefineProperties(Filer);
  Filer->DefineProperty(
      "DBFFieldDefs",
      [this](TReader* Reader) {
        Reader->CheckValue(vaCollection);
        Reader->ReadCollection(DBFFieldDefs());
      },
      [this](TWriter* Writer) { Writer->WriteCollection(DBFFieldDefs()); }, DBFFieldDefs()->Count() > 0);
  Filer->DefineProperty(
      "DBFIndexDefs",
      [this](TReader* Reader) {
        Reader->CheckValue(vaCollection);
        Reader->ReadCollection(FIndexDefs.get());
      },
      [this](TWriter* Writer) { Writer->WriteCollection(FIndexDefs.get()); }, FIndexDefs->Count() > 0);
}

}  // namespace vx
