// TVxSmartDbf: life cycle, table file, record buffers, field data and locks.
// The record cache, navigation and searching are in SmartDbfCache.cpp.
#include "dbf/SmartDbf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "core/CalcFields.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "data/FieldTypes.h"
#include "data/PresenceSlot.h"
#include "dbf/DbfExprParser.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfIndex.h"
#include "dbf/DbfIndexDefs.h"
#include "dbf/NestedDbf.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfMemMgr.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/CodePages.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/OSErrors.h"
#include "rtl/Reader.h"
#include "rtl/Writer.h"

namespace vx {

namespace {

// The trailer of a record buffer, after the record image.
constexpr int RecNoOffset = 0;
constexpr int StatusOffset = 4;
constexpr int FlagOffset = 5;
// A record buffer is the record image (FRecordSize bytes), then this 6-byte trailer, then the
// calculated-field area. With a record length of 100, the record number sits at bytes 100 to 103,
// the status at 104 and the bookmark flag at 105, and calculated fields start at 106.
constexpr int TrailerSize = 6;

// The dataset field type of a descriptor, by the table of the file layout.
TFieldType DbfFieldType(const TVxDbfFieldDef& Def) {
  // An 'N' field without decimals fits a 32-bit integer up to 9 digits (999,999,999 < 2^31), so
  // N(9,0) is ftInteger, N(10,0) is ftLargeint and N(12,2) is ftFloat. 'E' falls through to the
  // extended type; any other letter gives ftUnknown, which ReadFieldDescriptors skips.
  switch (Def.field_type()) {
    case 'C': return ftString;
    case 'N':
      if (Def.dec > 0) return ftFloat;
      return Def.len <= 9 ? ftInteger : ftLargeint;
    case 'D': return ftDate;
    case 'L': return ftBoolean;
    case 'M': return ftMemo;
    case 'E': break;
    default: return ftUnknown;
  }
  switch (Def.extend_type()) {
    case dbftS1: case dbftS1_N: case dbftS2: case dbftS2_N: return ftSmallint;
    case dbftU1: case dbftU1_N: case dbftU2: case dbftU2_N: case dbftU1_NB: case dbftU2_NB: return ftWord;
    case dbftS4: case dbftS4_N: case dbftU4: case dbftU4_N: case dbftU4_NB: return ftInteger;
    case dbftS8: case dbftS8_N: return ftLargeint;
    case dbftR4: case dbftR4_N: case dbftR6: case dbftR6_N: case dbftR8: case dbftR8_N: case dbftR10:
    case dbftR10_N: case dbftR4_NB: case dbftR6_NB: case dbftR8_NB: return ftFloat;
    case dbftD1: case dbftD1_N: case dbftD2: case dbftD2_N: case dbftD3: case dbftD3_N: case dbftD1_NB:
    case dbftD2_NB: case dbftD3_NB: return ftDateTime;
    case dbftString: case dbftString_N: return ftString;
    case dbftFixedChar: return ftFixedChar;
    case dbftWideString: return ftWideString;
    case dbftCurrency: case dbftCurrency_N: case dbftCurrency_NB: return ftCurrency;
    case dbftClob: case dbftFmtMemo: case dbftClob_NB: case dbftFmtMemo_NB: return ftMemo;
    case dbftBlob: case dbftGraphic: case dbftBlob_NB: case dbftGraphic_NB: return ftBlob;
    case dbftBCD: return ftBCD;
    case dbftDate: case dbftDate_N: case dbftDate_NB: return ftDate;
    case dbftTime: case dbftTime_N: case dbftTime_NB: return ftTime;
    case dbftDBFDataSet: case dbftDBFDataSet_NB: return ftDataSet;
    default: return ftUnknown;
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool IsCalcKind(const TField* Field) {
  return Field->FieldKind() == fkCalculated || Field->FieldKind() == fkInternalCalc;
}

}  // namespace

// The published properties. The cipher's four events are published here
// too, under the table's own names: a form that names them on the table
// sets Crypt's, and a form written names them once, in Crypt.
VX_CLASS_IMPL(TVxSmartDbf) {
  P.Prop("Active", &TVxSmartDbf::Active, &TVxSmartDbf::SetActive).Default(false);
  P.Prop("CalcFields", &TVxSmartDbf::CalcFields, &TVxSmartDbf::SetCalcFields).Stored(&TVxSmartDbf::CalcFieldsStored);
  P.Prop("OEM", &TVxSmartDbf::OEM, &TVxSmartDbf::SetOEM).Default(false);
  P.Prop("SetDeleted", &TVxSmartDbf::SetDeleted, &TVxSmartDbf::SetSetDeleted);
  P.Prop("FastPostRecord", &TVxSmartDbf::FastPostRecord, &TVxSmartDbf::SetFastPostRecord);
  P.Prop("UpperFold", &TVxSmartDbf::UpperFold, &TVxSmartDbf::SetUpperFold).Default(ufAuto);
  P.Prop("DosUpperFold", &TVxSmartDbf::DosUpperFold, &TVxSmartDbf::SetDosUpperFold).Default(ufLocale);
  P.Prop("LookupOptions", &TVxSmartDbf::LookupOptions, &TVxSmartDbf::SetLookupOptions);
  P.Prop("Filter", &TVxSmartDbf::Filter, &TVxSmartDbf::SetFilter);
  P.Prop("Filtered", &TVxSmartDbf::Filtered, &TVxSmartDbf::SetFiltered).Default(false);
  P.Prop("FilterOptions", &TVxSmartDbf::FilterOptions, &TVxSmartDbf::SetFilterOptions).Default(TFilterOptions{});
  P.Prop("BeforeOpen", &TVxSmartDbf::BeforeOpen);
  P.Prop("AfterOpen", &TVxSmartDbf::AfterOpen);
  P.Prop("BeforeClose", &TVxSmartDbf::BeforeClose);
  P.Prop("AfterClose", &TVxSmartDbf::AfterClose);
  P.Prop("BeforeInsert", &TVxSmartDbf::BeforeInsert);
  P.Prop("AfterInsert", &TVxSmartDbf::AfterInsert);
  P.Prop("BeforeEdit", &TVxSmartDbf::BeforeEdit);
  P.Prop("AfterEdit", &TVxSmartDbf::AfterEdit);
  P.Prop("BeforePost", &TVxSmartDbf::BeforePost);
  P.Prop("AfterPost", &TVxSmartDbf::AfterPost);
  P.Prop("BeforeCancel", &TVxSmartDbf::BeforeCancel);
  P.Prop("AfterCancel", &TVxSmartDbf::AfterCancel);
  P.Prop("BeforeDelete", &TVxSmartDbf::BeforeDelete);
  P.Prop("AfterDelete", &TVxSmartDbf::AfterDelete);
  P.Prop("BeforeScroll", &TVxSmartDbf::BeforeScroll);
  P.Prop("AfterScroll", &TVxSmartDbf::AfterScroll);
  P.Prop("OnCalcFields", &TVxSmartDbf::OnCalcFields);
  P.Prop("OnNewRecord", &TVxSmartDbf::OnNewRecord);
  P.Prop("OnDeleteError", &TVxSmartDbf::OnDeleteError);
  P.Prop("OnEditError", &TVxSmartDbf::OnEditError);
  P.Prop("OnPostError", &TVxSmartDbf::OnPostError);
  P.Prop("OnFilterRecord", &TVxSmartDbf::OnFilterRecord);
  P.Prop("OnDBEval", &TVxSmartDbf::OnDBEval);
  P.Prop("OnOuterStreamLock", &TVxSmartDbf::OnOuterStreamLock);
  P.Prop("OnOuterStreamUnlock", &TVxSmartDbf::OnOuterStreamUnlock);
  P.Prop("OnEncrypt", [](TVxSmartDbf& T) -> TOnCrypt& { return T.Crypt()->OnEncrypt; }).Stored(false);
  P.Prop("OnDecrypt", [](TVxSmartDbf& T) -> TOnCrypt& { return T.Crypt()->OnDecrypt; }).Stored(false);
  P.Prop("OnCryptActivate", [](TVxSmartDbf& T) -> TNotifyEvent& { return T.Crypt()->OnActivateCrypt; }).Stored(false);
  P.Prop("OnCryptDeActivate", [](TVxSmartDbf& T) -> TNotifyEvent& { return T.Crypt()->OnDeactivateCrypt; }).Stored(false);
}

// The collection is written to a form only when it holds at least one field.
bool TVxSmartDbf::CalcFieldsStored() const { return FCalcFields->Count() > 0; }

// --- Master link -------------------------------------------------------------------

void tVxDbfDatalink::DataEvent(TDataEvent Event, intptr_t Info) {
  TDataLink::DataEvent(Event, Info);
  // FDataSet is the table that owns this link, and DataSet() is the master's dataset. Only a
  // dataset change while the table is active matters. With a master range the table follows it;
  // otherwise a master at its start or end moves the table to its first or last record, and a
  // master in between moves nothing.
  if (Event != deDataSetChange || !FDataSet->Active()) return;
  if (FDataSet->FMasterRange) {
    FDataSet->FollowMasterRange();
  } else if (DataSet() != nullptr) {
    if (DataSet()->Bof()) {
      FDataSet->First();
    } else if (DataSet()->Eof()) {
      FDataSet->Last();
    }
  }
}

// Without a master range the table moves as far as the master did: a master scrolled 3 forward
// gives MoveBy(3).
void tVxDbfDatalink::DataSetScrolled(int Distance) {
  TDataLink::DataSetScrolled(Distance);
  if (!FDataSet->Active()) return;
  if (FDataSet->FMasterRange) {
    FDataSet->FollowMasterRange();
  } else {
    FDataSet->MoveBy(Distance);
  }
}

// --- Life cycle ---------------------------------------------------------------------

TVxSmartDbf::TVxSmartDbf(TComponent* AOwner)
    : TDataSet(AOwner),
      FCalcFields(std::make_unique<TCalcFields>(this)),
      FMasterLink(std::make_unique<tVxDbfDatalink>(this)),
      FDBFFieldDefs(std::make_unique<TVxDbfFieldDefs>(this)),
      FFilterParser(std::make_unique<TVxDbfExprParser>(this, poExtSyntax, TFilterOptions(), "", "")),
      FTableStream(std::make_unique<TProxyStream>()),
      FAccessMode(std::make_unique<TAccessMode>()),
      FCrypt(std::make_unique<TVxDbfCrypt>()) {
  // Text translation follows FOEM's initial value. Nested dataset fields get TVxNestedDBF
  // instances through the factory below.
  SetTranslatesTexts(FOEM);
  FCalcFields->SetDataSet(this);
  FCrypt->SetDataset(this);
  SetObjectView(true);
  NestedDataSetClass = [](TComponent* Owner) -> TDataSet* { return new TVxNestedDBF(Owner); };
}

TVxSmartDbf::~TVxSmartDbf() {
  // Each step has its own try because a destructor must not throw, so a failing Close still lets
  // the memo and table files go.
  try {
    Close();
  } catch (...) {
    // Closing failed half-way: at least let go of the files.
  }
  try {
    CloseMemoFile();
  } catch (...) {
  }
  // The table stream closes even when both steps above failed; its Close does nothing if Close
  // already closed it. The open buffers go last.
  FTableStream->Close();
  ReleaseOpenBuffers();
}

void TVxSmartDbf::SetActive(bool Value) {
  // While a form is read, the value is only kept. Loaded applies it after ApplyStreamedSettings,
  // so the table opens with every streamed setting in place.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
    FStreamedActive = Value;
    return;
  }
  TDataSet::SetActive(Value);
}

void TVxSmartDbf::Loaded() {
  TDataSet::Loaded();
  ApplyStreamedSettings();
  if (FStreamedActive) {
    FStreamedActive = false;
    SetActive(true);
  }
}

// Copied into the owned collection; the caller keeps Value.
void TVxSmartDbf::SetCalcFields(TCalcFields* Value) { FCalcFields->Assign(Value); }

void TVxSmartDbf::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  // A removed component may be a calculated field's lookup dataset; the collection forgets it so
  // no pointer to it stays.
  if (Operation == opRemove && FCalcFields) FCalcFields->ForgetLookupDataset(AComponent);
}

void TVxSmartDbf::DefineProperties(TFiler* Filer) {
  TDataSet::DefineProperties(Filer);
  // IndexData is written only when there are indexes. When a form that has it is read into a table
  // with no FIndexes, it goes into a scratch collection that is dropped, which keeps the reader in
  // step with the stream.
  Filer->DefineProperty(
      "IndexData",
      [this](TReader* Reader) {
        Reader->CheckValue(vaCollection);
        if (FIndexes) {
          Reader->ReadCollection(FIndexes);
        } else {
          TIndexes scratch(this, TIndex::StaticClass());  // a form for a table without indexes
          Reader->ReadCollection(&scratch);
        }
      },
      [this](TWriter* Writer) { Writer->WriteCollection(FIndexes); }, FIndexes != nullptr && FIndexes->Count() > 0);
}

void TVxSmartDbf::CreateFields() {
  TDataSet::CreateFields();
  // Calculated fields come after the base's fields.
  FCalcFields->CreateFields();
}

void TVxSmartDbf::DoAfterOpen() {
  // Each nested dataset is closed and reopened so it reads from the freshly opened table before
  // any AfterOpen handler runs.
  for (TDataSet* nested : NestedDataSets()) {
    nested->Close();
    nested->Open();
  }
  TDataSet::DoAfterOpen();
}

void TVxSmartDbf::InternalHandleException() {
  // The engine has no application object: the exception goes to the caller.
}

// The cursor is open exactly when the table stream is.
bool TVxSmartDbf::IsCursorOpen() { return FTableStream->IsOpen(); }

bool TVxSmartDbf::GetCanModify() {
  // Checks bit 0x01 (OpenWrite) or 0x02 (OpenReadWrite) of the cached byte: 0x10 gives false, 0x12
  // true. SetupTableStream refreshes the cache, so flag changes show only at the next open.
  const unsigned mode = FAccessMode->Mode();
  return (mode & 0x03) != 0;
}

TDataSource* TVxSmartDbf::GetDataSource() const { return FMasterLink->DataSource(); }

// --- Opening and closing ----------------------------------------------------------------

void TVxSmartDbf::SetupTableStream() {
  FTableStream->SetFileName(FDBFFileName);
  // This must come before SetAccessMode, which copies the cache too, so that the stream's Mode()
  // matches the flags. The event handlers are copied, so a handler set on the table later reaches
  // the stream only at the next setup.
  FAccessMode->AccessMode();  // refreshes the mode byte the lock protocol reads
  FTableStream->SetAccessMode(FAccessMode.get());
  FTableStream->SetProxyStreamType(FStorageType);
  FTableStream->SetOuterStream(FOuterStream);
  FTableStream->OnLockEvent = OnOuterStreamLock;
  FTableStream->OnUnlockEvent = OnOuterStreamUnlock;
}

TRecordBuffer TVxSmartDbf::AllocBuffer(int Size) {
  // Asks for at least one byte, so a zero-size request still gets a buffer; DbfMemMgr tags it with
  // this table.
  return static_cast<TRecordBuffer>(DbfMemMgr().Alloc(this, std::max(Size, 1)));
}

void TVxSmartDbf::FreeBuffer(TRecordBuffer& Buffer) {
  // The reference is set to null, so the table sees the buffer as gone.
  DbfMemMgr().Release(Buffer);
  Buffer = nullptr;
}

void TVxSmartDbf::ReleaseOpenBuffers() {
  FreeBuffer(FReadBuffer);
  // FreeBuffer takes a TRecordBuffer reference, so FRecNos is freed through a char* alias and then
  // nulled itself.
  char* recNos = reinterpret_cast<char*>(FRecNos);
  FreeBuffer(recNos);
  FRecNos = nullptr;
  FreeBuffer(FSecondBuffer);
  FreeBuffer(FKeptRecord);
  FKeptRecNo = 0;
  FreeBuffer(FTemplateBuffer);
  FreeBuffer(FFilterBuffer);
  FreeBuffer(FSetKeyBuffer);
  FreeBuffer(FCipherBuffer);
  FreeBuffer(FLookupBuffer);
  // With the cache emptied and its capacity 0, cache code finds no slot in the freed buffers.
  // Called on close, after a failed open and by the destructor.
  EmptyCache();
  FCacheCapacity = 0;
  FSecondBufferSize = 0;
}

void TVxSmartDbf::InternalOpen() {
  // A memo file left open from an earlier open is closed before the stream settings are taken
  // again.
  CloseMemoFile();
  SetupTableStream();
  FTableStream->Open();
  // DbfOpenFault turns the stored error number into the fault kind of the raised error.
  if (!FTableStream->IsOpen())
    throw EDbfFileError(DbfOpenFault(FTableStream->OpenError()), FDBFFileName,
                        "TVxSmartDbf.InternalOpen: Open error " + Quoted(FDBFFileName));
  try {
    // Shared opens lock the header per append; the others hold it while open (DbfLocks.h).
    if (SharingLocksNothing() && !DbfTakeLock(*FTableStream, DbfHeaderLock, true, FWaitBusyRes))
      throw EDbfFileError(dffHeld, FDBFFileName,
                          "TVxSmartDbf.InternalOpen: Can not lock DBF header " + Quoted(FDBFFileName));
    FTableStream->Seek(0, 0);
    // A short header or a version byte that is not accepted means the file is not DBF.
    if (FTableStream->Read(FHeader.Bytes, DbfHeaderSize) != DbfHeaderSize || !DbfVersionAccepted(FHeader.Version()))
      throw EDbfFileError(dffDamaged, FDBFFileName,
                          "TVxSmartDbf.InternalOpen: File " + Quoted(FDBFFileName) + " is not DBF file");
    auto damaged = [this](const std::string& why) {
      return EDbfFileError(dffDamaged, FDBFFileName,
                           "TVxSmartDbf.InternalOpen: File " + Quoted(FDBFFileName) + " is damaged: " + why);
    };
    // A record length of 0 would divide by zero in the cache capacity below. The header length
    // must exceed the fixed header because the field descriptors follow it.
    if (FHeader.RecordLength() < 1) throw damaged("the record length is 0");
    if (FHeader.HeaderLength() <= DbfHeaderSize) throw damaged("the header length is " + std::to_string(FHeader.HeaderLength()));
    // A count past 2^31 - 1 is clamped: 0xFFFFFFFF becomes 2,147,483,647.
    FKnownRecordCount = static_cast<int>(std::min<uint32_t>(FHeader.RecordCount(), INT32_MAX));

    if (!FMemoStream) CreateMemoStream();
    OpenMemoFile(FHeader.Version());

    FRecordSize = FHeader.RecordLength();
    // A DOS program's record may be longer than the buffer (up to 65,535
    // bytes): the buffer grows to hold one, so that every such table opens.
    FBufferSize = std::max(FBufferSize, FRecordSize);
    FReadBuffer = AllocBuffer(FBufferSize + 10);
    // Whole records per buffer: a 32,768-byte buffer and 100-byte records give 327 slots, while a
    // 40,000-byte record grows the buffer to 40,000 and leaves 1 slot.
    FCacheCapacity = FBufferSize / FRecordSize;
    EmptyCache();
    // One 32-bit record number per cache slot.
    FRecNos = reinterpret_cast<uint32_t*>(AllocBuffer(FCacheCapacity * static_cast<int>(sizeof(uint32_t))));
    // Of the read buffer's size: the two trade places (ReadNextBlock).
    FSecondBufferSize = FBufferSize;
    FSecondBuffer = AllocBuffer(FBufferSize + 10);
    FKeptRecord = AllocBuffer(FRecordSize);

    try {
      // A database error passes through unchanged; any other Exception from reading the
      // descriptors becomes a dffDamaged error carrying its message.
      FieldDefs()->SetUpdated(false);
      InitFieldDefs();
    } catch (const EDatabaseError&) {
      throw;
    } catch (const Exception& e) {
      throw damaged(e.Message());
    }
    // Default fields exist only when there are no persistent ones. Engine data is bound after
    // BindFields so each field can find its descriptor.
    if (DefaultFields()) CreateFields();
    BindFields(true);
    BindEngineData();

    if (FCrypt->Active()) {
      // Turned off and on again, so an active cipher activates afresh against the table just
      // opened.
      FCrypt->SetActive(false);
      FCrypt->SetActive(true);
    }

    // CreateTable sets FCreating because the index files do not exist yet; CreateIndexFiles makes
    // them after this open.
    if (!FCreating) OpenIndexes();

    ApplyMasterRange();
    // These buffers come after the fields because their size includes CalcFieldsSize.
    FTemplateBuffer = AllocRecordBuffer();
    FFilterBuffer = AllocRecordBuffer();
    FSetKeyBuffer = AllocRecordBuffer();
    FCipherBuffer = AllocRecordBuffer();
    FLookupBuffer = AllocRecordBuffer();
    BlankRecordBuffer(FTemplateBuffer);
    InternalFirst();
    // The filter is compiled only when it is both enabled and non-empty.
    if (Filtered() && !Filter().empty()) CompileFilter();
  } catch (...) {
    // Nothing of a failed open stays behind: buffers, fields, files.
    ReleaseOpenBuffers();
    // The cleanup steps swallow their own errors, so the exception rethrown below is the one that
    // failed the open; the table stream closes last.
    try {
      BindFields(false);
      if (DefaultFields()) DestroyFields();
      if (FIndexes) FIndexes->CloseAll();
      CloseMemoFile();
    } catch (...) {
    }
    FTableStream->Close();
    throw;
  }
  // A bookmark is the 4-byte record number from the trailer.
  SetBookmarkSize(4);
}

void TVxSmartDbf::OpenIndexes() {
  if (!FIndexes) return;
  for (int i = 0; i < FIndexes->Count(); ++i) {
    TIndex* index = FIndexes->GetItem(i);
    // Indexes already open stay as they are. The first one that fails to open raises, and
    // InternalOpen's catch closes them all.
    if (!index->IsOpen() && !index->Open())
      throw Exception("TVxSmartDbf.InternalOpen: Can not open index " + Quoted(index->Name()) + " of table " +
                      Quoted(FDBFFileName));
  }
}

void TVxSmartDbf::BindEngineData() {
  for (int i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    // Calculated and lookup fields are read by GetFieldData's own paths.
    if (field->FieldKind() != fkData) continue;
    // Only top-level descriptors make dataset fields.
    TVxDbfFieldDef* def = nullptr;
    // Names are matched against the field's full name, without regard to case.
    for (int d = 0; d < FDBFFieldDefs->Count() && !def; ++d)
      if (SameText((*FDBFFieldDefs)[d].Name(), field->FullName())) def = &(*FDBFFieldDefs)[d];
    TField::TDirectRead read = nullptr;
    // The five plain types get a reader fixed at compile time. Extended types and fields without a
    // descriptor get none and go through GetFieldData, which returns false when the descriptor is
    // null.
    if (def) switch (def->field_type()) {
        case 'C': read = DirectRead<'C'>; break;
        case 'N': read = DirectRead<'N'>; break;
        case 'D': read = DirectRead<'D'>; break;
        case 'L': read = DirectRead<'L'>; break;
        case 'M': read = DirectRead<'M'>; break;
        default: break;
      }
    field->SetEngineData(def, read);
  }
}

void TVxSmartDbf::InternalClose() {
  // The indexes' pending pages go first. A write that fails there is raised
  // once everything else has been let go; but not the refusal of a file
  // replaced or removed beneath the table once a refusal of one of its
  // files was raised: the user was told to open the table again, and the
  // pages of any of its files have nowhere to go.
  bool told = FTableStream->ReplacementTold() || (FMemoStream && FMemoStream->ReplacementTold());
  if (FDBFIndexDefs)
    for (int i = 0; i < FDBFIndexDefs->Count(); ++i)
      if (TVxDbfIndexBag* bag = FDBFIndexDefs->GetItem(i); bag->IsOpen() && bag->Stream()->ReplacementTold())
        told = true;
  // Only the first failure is kept; every open index still gets its EndUpdate.
  std::exception_ptr failure;
  if (FIndexes)
    for (int i = 0; i < FIndexes->Count(); ++i) try {
        if (FIndexes->GetItem(i)->IsOpen()) FIndexes->GetItem(i)->EndUpdate();
      } catch (const EDbfFileError& e) {
        if (!failure && !(told && e.Fault() == dffReplaced)) failure = std::current_exception();
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
  ReleaseOpenBuffers();
  // No field keeps a descriptor pointer past the close.
  for (int i = 0; i < FieldCount(); ++i) Fields()->Fields(i)->SetEngineData(nullptr);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  {
    // Its destructor runs at the end of the block, whether the block ends normally or by an
    // exception from CloseAll. It closes the memo, writes the end mark, then closes the table
    // stream, and each step is attempted.
    struct AlwaysClose {
      TVxSmartDbf* self;
      ~AlwaysClose() {
        try {
          self->CloseMemoFile();
        } catch (...) {
        }
        try {
          self->WriteEndMark();
        } catch (...) {
        }
        self->FTableStream->Close();
      }
    } always{this};
    if (FIndexes) FIndexes->CloseAll();
    FLockedRecords.clear();
  }
  // The first index write failure is raised only now, after everything has been let go.
  if (failure) std::rethrow_exception(failure);
}

void TVxSmartDbf::WriteEndMark() {
  // Only an open table with bit 0x02 (OpenReadWrite) gets the mark, and an empty file gets
  // nothing.
  if (!FTableStream->IsOpen() || !(FAccessMode->Mode() & 0x02)) return;
  int64_t end = FTableStream->Seek(0, 2);
  if (end <= 0) return;
  unsigned char last = 0;
  FTableStream->Seek(end - 1, 0);
  // The last byte is read first, so a file that already ends with the mark is left alone and
  // repeated closes append it at most once.
  if (FTableStream->Read(&last, 1) == 1 && last != DbfEndOfFile) {
    FTableStream->Seek(0, 2);
    FTableStream->Write(&DbfEndOfFile, 1);
  }
}

// --- Descriptors -------------------------------------------------------------------------

void TVxSmartDbf::InternalInitFieldDefs() {
  // Descriptors are read from the open file, so a closed table refuses.
  if (!FTableStream->IsOpen())
    throw Exception("TVxSmartDbf.InternalInitFieldDefs: Can not define fields while DataSet is closed!");
  ReadFieldDescriptors();
}

void TVxSmartDbf::ReadFieldDescriptors() {
  FieldDefs()->Clear();
  FDBFFieldDefs->Clear();
  const int headerLength = FHeader.HeaderLength();
  std::string header(static_cast<size_t>(headerLength), '\0');
  FTableStream->Seek(0, 0);
  // Reads the whole header, HeaderLength bytes, from the start, and parses only the bytes actually
  // read. Fewer than the fixed header raise, and InternalOpen turns that into a damaged-file
  // error.
  int n = FTableStream->Read(header.data(), headerLength);
  if (n < DbfHeaderSize) throw Exception("the file is shorter than its header");
  DbfReadFieldDescriptors(reinterpret_cast<const unsigned char*>(header.data()), n, *FDBFFieldDefs);
  for (int i = 0; i < FDBFFieldDefs->Count(); ++i) {
    const TVxDbfFieldDef& def = (*FDBFFieldDefs)[i];
    TFieldType type = DbfFieldType(def);
    // Unknown types and unnamed descriptors make no dataset field.
    if (type == ftUnknown || def.Name().empty()) continue;
    int size = 0;
    // Only strings carry a size: 'C' and the extended types from dbftString to dbftWideString in
    // enum order.
    if (def.field_type() == 'C' || (def.field_type() == 'E' && def.extend_type() >= dbftString &&
                                    def.extend_type() <= dbftWideString))
      size = def.len;
    if (FieldDefs()->Find(def.Name())) continue;  // a damaged file may repeat a name
    TFieldDef* fd = FieldDefs()->Add(def.Name(), type, size, false);
    // N(12,2), for example, becomes ftFloat with precision 2.
    if (def.field_type() == 'N' && def.dec > 0) fd->SetPrecision(def.dec);
  }
}

int TVxSmartDbf::GetFieldStorageSize(const TVxDbfFieldDef& Item) {
  return DbfFieldStorageSize(Item.field_type(), Item.extend_type(), Item.len);
}

// --- Creating a table -------------------------------------------------------------------

void TVxSmartDbf::CreateTable() {
  // Builds the table file from FDBFFieldDefs with a header dated today. When the header's first
  // byte is 0x83 it also makes a memo file, and when FIndexes is set it opens the table to create
  // the index files.
  if (Active()) throw Exception("TVxSmartDbf.CreateTable: Can not create table while dataset is open");
  SetupTableStream();
  FTableStream->CreateFile();
  if (!FTableStream->IsOpen())
    throw Exception("TVxSmartDbf.CreateTable: Create error \"" + DBFFileName() + "\": " + FTableStream->OpenFailure());
  std::string header;
  try {
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(), y, m, d);
    header = DbfBuildHeader(*FDBFFieldDefs, y, m, d);
  } catch (...) {
    // A header that cannot be built leaves no open file behind.
    FTableStream->Close();
    throw;
  }
  const int written = FTableStream->Write(header.data(), static_cast<int>(header.size()));
  // errno is taken at once, before Truncate and Close can change it.
  const int writeError = errno;
  // The file ends right after the header, so nothing of an earlier, longer file stays.
  FTableStream->Truncate();
  FTableStream->Close();
  if (written != static_cast<int>(header.size()))
    throw Exception("TVxSmartDbf.CreateTable: Create error \"" + DBFFileName() + "\": " +
                    (written < 0 ? SysErrorMessage(writeError)
                                 : "the header was written short (" + std::to_string(written) + " of " +
                                       std::to_string(header.size()) + " bytes)"));
  const uint8_t version = static_cast<uint8_t>(header[0]);
  if (version == 0x83) {
    if (!FMemoStream) CreateMemoStream();
    CreateMemoFile(version);
  }
  if (FIndexes != nullptr) {
    // FCreating keeps InternalOpen from opening index files that do not exist yet. Done's
    // destructor clears it and closes the table whether CreateIndexFiles succeeds or throws.
    FCreating = true;
    struct Done {
      TVxSmartDbf* self;
      ~Done() {
        self->FCreating = false;
        try {
          self->Close();
        } catch (...) {
        }
      }
    } done{this};
    Open();
    CreateIndexFiles();
  }
}

// --- Record buffers ---------------------------------------------------------------------

TRecordBuffer TVxSmartDbf::AllocRecordBuffer() {
  // Record image, trailer and calculated area, all blanked.
  TRecordBuffer b = AllocBuffer(FRecordSize + TrailerSize + CalcFieldsSize());
  BlankRecordBuffer(b);
  return b;
}

void TVxSmartDbf::FreeRecordBuffer(TRecordBuffer& Buffer) { FreeBuffer(Buffer); }

void TVxSmartDbf::BlankRecordBuffer(TRecordBuffer Buffer) const {
  if (Buffer == nullptr) return;
  // A blank record is all spaces.
  std::memset(Buffer, ' ', FRecordSize);
  // The trailer zeroed, every calculated field's presence slot Null.
  std::memset(Buffer + FRecordSize, 0, static_cast<size_t>(TrailerSize + CalcFieldsSize()));
}

void TVxSmartDbf::ClearCalcFields(TRecordBuffer Buffer) {
  // Every presence slot Null.
  if (CalcFieldsSize() > 0) std::memset(Buffer + FRecordSize + TrailerSize, 0, CalcFieldsSize());
}

void TVxSmartDbf::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  // The bookmark is the record number kept in the trailer.
  std::memcpy(Data, Buffer + FRecordSize + RecNoOffset, 4);
}

void TVxSmartDbf::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(Buffer + FRecordSize + RecNoOffset, Data, 4);
}

TBookmarkFlag TVxSmartDbf::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(Buffer[FRecordSize + FlagOffset]);
}

void TVxSmartDbf::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  Buffer[FRecordSize + FlagOffset] = static_cast<char>(Value);
}

namespace {

int BookmarkRecNo(const TBookmark& B) {
  // Read in the machine's byte order; callers check first that the bookmark has 4 bytes.
  uint32_t n = 0;
  std::memcpy(&n, B.data(), 4);
  return static_cast<int>(n);
}

}  // namespace

bool TVxSmartDbf::BookmarkValid(const TBookmark& Bookmark) {
  if (Bookmark.size() < 4) return false;
  int n = BookmarkRecNo(Bookmark);
  // With 50 known records, 1 to 50 are valid; 0 and 51 are not.
  return n >= 1 && n <= FKnownRecordCount;
}

int TVxSmartDbf::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  const bool null1 = Bookmark1.size() < 4, null2 = Bookmark2.size() < 4;
  // Bookmarks shorter than 4 bytes count as null and sort first, and two nulls are equal.
  // Otherwise they compare by record number: 7 against 12 gives -1.
  if (null1 || null2) return null1 == null2 ? 0 : null1 ? -1 : 1;
  int a = BookmarkRecNo(Bookmark1), b = BookmarkRecNo(Bookmark2);
  return a < b ? -1 : a > b ? 1 : 0;
}

void TVxSmartDbf::InternalGotoBookmark(const void* Bookmark) {
  uint32_t n = 0;
  std::memcpy(&n, Bookmark, 4);
  GoToRecord(static_cast<int>(n));
}

void TVxSmartDbf::InternalSetToRecord(TRecordBuffer Buffer) {
  uint32_t n = 0;
  std::memcpy(&n, Buffer + FRecordSize + RecNoOffset, 4);
  FindInCache(static_cast<int>(n));
  // The cache is tried first. The record is read again only when the cache sits at either end, has
  // no current slot, or holds another number in that slot.
  if (FCacheBOF || FCacheEOF || FCacheCurrent < 0 || FRecNos[FCacheCurrent] != n) GoToRecord(static_cast<int>(n));
}

void TVxSmartDbf::InternalRefresh() {
  TRecordBuffer active = nullptr;
  if (!IsEmpty() && (active = ActiveBuffer()) != nullptr) {
    uint32_t n = 0;
    std::memcpy(&n, active + FRecordSize + RecNoOffset, 4);
    // A record number of 0 in the trailer is not gone to.
    if (n > 0) GoToRecord(static_cast<int>(n));
  }
}

Variant TVxSmartDbf::GetStateFieldValue(TDataSetState State, TField* Field) {
  // Only these three value states use the base; any other state reads as Null.
  if (State == dsNewValue || State == dsOldValue || State == dsCurValue)
    return TDataSet::GetStateFieldValue(State, Field);
  return Null();
}

// --- Field data -----------------------------------------------------------------------------

bool TVxSmartDbf::GetOtherRecBuf(TRecordBuffer& Buffer) {
  Buffer = nullptr;
  // The order is the scratch record, then a cache slot, then the template, then the buffer that
  // goes with the dataset's state.
  if (FScratchActive) {
    Buffer = FScratchRecord;
  } else if (FCacheSlotActive) {
    // A cache slot is used only when it lies between FirstSlot and LastSlot of a non-empty cache.
    if (FCacheCurrent >= FirstSlot() && FCacheCurrent <= LastSlot() && FCacheCount > 0)
      Buffer = SlotRecord(FCacheCurrent);
  } else if (FTemplateActive) {
    Buffer = FTemplateBuffer;
  } else {
    switch (State()) {
      case dsBrowse:
        // Browsing an empty table gives no buffer, so field reads return false.
        if (!IsEmpty()) Buffer = ActiveBuffer();
        break;
      case dsEdit:
      case dsInsert:
      case dsNewValue:
      case dsOldValue:
      case dsCurValue: Buffer = ActiveBuffer(); break;
      case dsSetKey: Buffer = FSetKeyBuffer; break;
      case dsCalcFields: Buffer = CalcBuffer(); break;
      case dsFilter: Buffer = FFilterBuffer; break;
      default: break;
    }
  }
  return Buffer != nullptr;
}

char* TVxSmartDbf::CalcSlot(const TField* Field) {
  TRecordBuffer rec = nullptr;
  // A raw record (the cache slot) has no calculated area.
  if (!GetActiveRecBuf(rec) || FCacheSlotActive) return nullptr;
  // Example: a 100-byte record and a field offset of 8 put the slot at byte 114.
  return rec + FRecordSize + TrailerSize + Field->Offset();
}

bool TVxSmartDbf::CalcFieldData(TField* Field, void* Buffer) {
  const char* slot = CalcSlot(Field);
  if (slot == nullptr) return false;
  const int size = Field->DataSize();
  // A null Buffer only asks whether the field has a value.
  if (Buffer == nullptr) return ReadSlot(slot, size, nullptr);
  if (ComponentState().Contains(csDesigning)) {
    // At design time the buffer is blanked and the field reads as having no value.
    std::memset(Buffer, ' ', size);
    return false;
  }
  // A number past 64 bits has no native value (GetFieldReal gives it).
  if (!ReadSlot(slot, size, Buffer)) return false;
  // A text's data size counts its terminating zero: make sure it is there.
  const TFieldType t = Field->DataType();
  if ((t == ftString || t == ftFixedChar) && size > 0) static_cast<char*>(Buffer)[size - 1] = 0;
  return true;
}

bool TVxSmartDbf::LookupFieldData(TField* Field, void* Buffer) {
  TDataSet* lookup = Field->LookupDataSet();
  // An inactive lookup dataset gives no value; with no active record the buffer is blanked first.
  if (lookup == nullptr || !lookup->Active()) return false;
  TRecordBuffer rec = nullptr;
  if (!GetActiveRecBuf(rec)) {
    if (Buffer) std::memset(Buffer, ' ', Field->DataSize());
    return false;
  }
  Variant v = LookupResult(Field);
  if (VarIsNull(v) || VarIsEmpty(v)) return false;
  // With a null Buffer, a found value only reports presence.
  if (Buffer == nullptr) return true;
  auto* out = static_cast<char*>(Buffer);
  switch (Field->DataType()) {
    case ftString:
    case ftFixedChar: {
      std::string s = VarToStr(v);
      // The text is cut to DataSize - 1 to leave room for the zero: a 15-character result in a
      // field of DataSize 11 keeps 10.
      size_t n = std::min<size_t>(s.size(), Field->DataSize() > 0 ? Field->DataSize() - 1 : 0);
      std::memcpy(out, s.data(), n);
      out[n] = 0;
      return true;
    }
    case ftSmallint:
    case ftWord:
    case ftBoolean: {
      // A boolean is stored in 16 bits, -1 for true and 0 for false.
      int16_t x = Field->DataType() == ftBoolean ? (v.AsBoolean() ? -1 : 0) : static_cast<int16_t>(v.AsInteger());
      std::memcpy(out, &x, 2);
      return true;
    }
    case ftInteger:
    case ftAutoInc: {
      int32_t x = v.AsInteger();
      std::memcpy(out, &x, 4);
      return true;
    }
    case ftLargeint: {
      // A number past 64 bits has no native value (GetFieldReal gives it).
      double real = 0;
      if (VarPastInt64(v, real)) return false;
      int64_t x = v.AsInt64();
      std::memcpy(out, &x, 8);
      return true;
    }
    case ftFloat:
    case ftCurrency: {
      double x = v.AsDouble();
      std::memcpy(out, &x, 8);
      return true;
    }
    case ftDate: {
      // A date keeps the time stamp's day part and a time keeps its time part; a date-time is
      // stored as milliseconds in a double.
      int32_t x = DateTimeToTimeStamp(v.AsDateTime()).Date;
      std::memcpy(out, &x, 4);
      return true;
    }
    case ftTime: {
      int32_t x = DateTimeToTimeStamp(v.AsDateTime()).Time;
      std::memcpy(out, &x, 4);
      return true;
    }
    case ftDateTime: {
      double x = TimeStampToMSecs(DateTimeToTimeStamp(v.AsDateTime()));
      std::memcpy(out, &x, 8);
      return true;
    }
    default: return false;
  }
}

Variant TVxSmartDbf::LookupResult(TField* Field) {
  TDataSet* lookup = Field->LookupDataSet();
  TRecordBuffer rec = nullptr;
  if (lookup == nullptr || !lookup->Active() || !GetActiveRecBuf(rec)) return Null();
  // Looks up this record's key field values in the lookup dataset's key fields and returns the
  // result field.
  return lookup->Lookup(Field->LookupKeyFields(), FieldValues(Field->KeyFields()), Field->LookupResultField());
}

bool TVxSmartDbf::GetFieldData(TField* Field, void* Buffer) {
  switch (Field->FieldKind()) {
    case fkCalculated:
    case fkInternalCalc: return CalcFieldData(Field, Buffer);
    case fkLookup: return LookupFieldData(Field, Buffer);
    default: break;
  }
  // Data fields need the descriptor bound by BindEngineData; without one the field reads as having
  // no value.
  const auto* def = static_cast<const TVxDbfFieldDef*>(Field->EngineData());
  if (def == nullptr) return false;
  // The direct path reads the active buffer; every other state goes through GetOtherRecBuf.
  if (BrowsingActiveBuffer()) {
    const TRecordBuffer rec = IsEmpty() ? nullptr : ActiveBuffer();
    return rec != nullptr && DbfGetFieldData(*def, reinterpret_cast<const unsigned char*>(rec), Buffer);
  }
  return OtherFieldData(*def, Buffer);
}

bool TVxSmartDbf::GetFieldReal(TField* Field, double& Value) {
  // Only ftLargeint lookup and calculated fields take their own path here. Data fields of any type
  // read the number from the active record, and other kinds give false.
  if (Field->DataType() == ftLargeint) {
    if (Field->FieldKind() == fkLookup) return VarPastInt64(LookupResult(Field), Value);
    if (IsCalcKind(Field)) {
      const char* slot = CalcSlot(Field);
      return slot != nullptr && ReadSlotReal(slot, Value);
    }
  }
  const auto* Def = Field->FieldKind() == fkData ? static_cast<const TVxDbfFieldDef*>(Field->EngineData()) : nullptr;
  TRecordBuffer Record = nullptr;
  return Def != nullptr && GetActiveRecBuf(Record) &&
         DbfGetFieldReal(*Def, reinterpret_cast<const unsigned char*>(Record), Value);
}

bool TVxSmartDbf::GetFieldDigits(TField* Field, std::string& Digits) {
  // Only data fields keep digits.
  const auto* Def = Field->FieldKind() == fkData ? static_cast<const TVxDbfFieldDef*>(Field->EngineData()) : nullptr;
  TRecordBuffer Record = nullptr;
  return Def != nullptr && GetActiveRecBuf(Record) &&
         DbfGetFieldDigits(*Def, reinterpret_cast<const unsigned char*>(Record), Digits);
}

template <typename W>
bool TVxSmartDbf::WriteNumberPastInt64(TField* Field, W Write) {
  const auto* Def = Field->FieldKind() == fkData ? static_cast<const TVxDbfFieldDef*>(Field->EngineData()) : nullptr;
  // Only 'N' fields without decimals take this path; returning false sends the caller elsewhere.
  if (Def == nullptr || Def->field_type() != 'N' || Def->dec != 0) return false;
  CheckFieldModifiable(Field);
  TRecordBuffer Record = nullptr;
  // With no active record nothing is written, yet the call counts as handled.
  if (!GetActiveRecBuf(Record)) return true;
  auto* Bytes = reinterpret_cast<unsigned char*>(Record);
  unsigned char* Slot = Bytes + Def->Offset();
  const std::string Before(reinterpret_cast<const char*>(Slot), static_cast<size_t>(Def->Storage()));
  Write(*Def, Bytes);
  // The slot's bytes were saved before the write; EndWritePastInt64 is handed a lambda that puts
  // them back.
  EndWritePastInt64(Field, true, [&] { std::memcpy(Slot, Before.data(), Before.size()); });
  return true;
}

bool TVxSmartDbf::SetFieldReal(TField* Field, double Value) {
  if (Field->DataType() == ftLargeint) {
    // A lookup field's value is looked up whenever it is read; SetFieldData
    // keeps none either.
    if (Field->FieldKind() == fkLookup) return true;
    if (IsCalcKind(Field)) {
      CheckFieldModifiable(Field);
      // A calculated field keeps the number in its slot, when it has one.
      if (char* slot = CalcSlot(Field)) WriteSlotReal(Field, slot, Value, true);
      return true;
    }
  }
  return WriteNumberPastInt64(
      Field, [&](const TVxDbfFieldDef& Def, unsigned char* Record) { DbfSetFieldReal(Def, Record, Value); });
}

bool TVxSmartDbf::SetFieldDigits(TField* Field, const std::string& Digits) {
  // A calculated field keeps such a number as its real only.
  return WriteNumberPastInt64(
      Field, [&](const TVxDbfFieldDef& Def, unsigned char* Record) { DbfSetFieldDigits(Def, Record, Digits); });
}

template <char Type>
bool TVxSmartDbf::DirectRead(const TField* Field, void* Buffer) {
  // BindEngineData installs this only for fields with a descriptor, so EngineData is not null
  // here; the table is found through the field.
  auto* self = static_cast<TVxSmartDbf*>(Field->DataSet());
  const auto& def = *static_cast<const TVxDbfFieldDef*>(Field->EngineData());
  if (!self->BrowsingActiveBuffer()) return self->OtherFieldData(def, Buffer);
  const TRecordBuffer rec = self->IsEmpty() ? nullptr : self->ActiveBuffer();
  return rec != nullptr && DbfGetTypedFieldData<Type>(def, reinterpret_cast<const unsigned char*>(rec), Buffer);
}

bool TVxSmartDbf::OtherFieldData(const TVxDbfFieldDef& Def, void* Buffer) {
  TRecordBuffer rec = nullptr;
  return GetOtherRecBuf(rec) && DbfGetFieldData(Def, reinterpret_cast<const unsigned char*>(rec), Buffer);
}

void TVxSmartDbf::CheckFieldModifiable(const TField* Field) const {
  // A read-only field can still be set in the key and filter buffers, which are not records.
  if (Field->ReadOnly() && State() != dsSetKey && State() != dsFilter)
    DatabaseErrorFmt("Field '%s' cannot be modified", {Field->DisplayName()});
}

void TVxSmartDbf::SetFieldData(TField* Field, const void* Buffer) {
  CheckFieldModifiable(Field);
  // Validation runs before anything is written.
  Field->Validate(Buffer);
  TRecordBuffer rec = nullptr;
  if (!GetActiveRecBuf(rec)) return;
  switch (Field->FieldKind()) {
    case fkCalculated:
    case fkInternalCalc: {
      // A raw cache slot has no calculated area, so nothing is written and no change is reported.
      if (FCacheSlotActive) return;
      WriteSlot(rec + FRecordSize + TrailerSize + Field->Offset(), Field->DataSize(), Buffer);
      break;
    }
    // Lookup values are never stored, and no change is reported.
    case fkLookup: return;
    default: {
      const auto* def = static_cast<const TVxDbfFieldDef*>(Field->EngineData());
      if (def == nullptr) return;
      DbfSetFieldData(*def, reinterpret_cast<unsigned char*>(rec), Buffer);
      break;
    }
  }
  // Reported only after a write.
  FieldDataChanged(Field);
}

int TVxSmartDbf::Translate(const char* Src, char* Dest, bool ToOem) {
  // Returns the text's length; a null Src gives 0 and leaves Dest alone.
  if (Src == nullptr) return 0;
  const size_t n = std::strlen(Src);
  if (!FOEM) {
    // The base's copy, without measuring the text again.
    if (Dest != Src) std::memmove(Dest, Src, n + 1);
  } else if (ToOem) {
    CharToOemBuff(Src, Dest, n);
  } else {
    OemToCharBuff(Src, Dest, n);
  }
  // The OEM conversions work on n bytes only, so the terminator is set here.
  Dest[n] = 0;
  return static_cast<int>(n);
}

int TVxSmartDbf::TranslateBuffer(const char* Src, char* Dest, int Length, bool ToOem) {
  // Works on a counted buffer with no terminator; a negative length or a null Src gives 0. memmove
  // allows Dest to overlap Src.
  if (Src == nullptr || Length < 0) return 0;
  if (!FOEM) {
    if (Dest != Src) std::memmove(Dest, Src, Length);
    return Length;
  }
  if (ToOem) {
    CharToOemBuff(Src, Dest, static_cast<size_t>(Length));
  } else {
    OemToCharBuff(Src, Dest, static_cast<size_t>(Length));
  }
  return Length;
}

// --- Locks ---------------------------------------------------------------------------------

bool TVxSmartDbf::SharingLocksNothing() const { return DbfSharingLocksNothing(FAccessMode->Mode()); }

// Whether it waits for a busy lock is set by FWaitBusyRes; UnlockByte releases DbfLockLength
// bytes.
bool TVxSmartDbf::LockByte(int64_t Offset) { return DbfTakeLock(*FTableStream, Offset, false, FWaitBusyRes); }

bool TVxSmartDbf::UnlockByte(int64_t Offset) { return FTableStream->Unlock(Offset, DbfLockLength); }

bool TVxSmartDbf::LockRecord(int RecNo) {
  if (SharingLocksNothing()) return true;
  // A record this table already locked is not locked again: calling LockRecord(5) twice takes one
  // lock and keeps one entry.
  if (std::find(FLockedRecords.begin(), FLockedRecords.end(), RecNo) != FLockedRecords.end()) return true;
  if (!LockByte(DbfRecordLock(RecNo))) return false;
  FLockedRecords.push_back(RecNo);
  return true;
}

bool TVxSmartDbf::UnlockRecord(int RecNo) {
  if (SharingLocksNothing()) return true;
  // The byte is released even for a record not in the list; the entry is removed only after a
  // successful unlock.
  if (!UnlockByte(DbfRecordLock(RecNo))) return false;
  auto it = std::find(FLockedRecords.begin(), FLockedRecords.end(), RecNo);
  if (it != FLockedRecords.end()) FLockedRecords.erase(it);
  return true;
}

// Opens whose sharing locks nothing report success without locking.
bool TVxSmartDbf::LockHeader() { return SharingLocksNothing() || LockByte(DbfHeaderLock); }

bool TVxSmartDbf::UnlockHeader() { return SharingLocksNothing() || UnlockByte(DbfHeaderLock); }

// --- Hooks of the memo and index layers -------------------------------------------------

void TVxSmartDbf::SetRangeConst(const std::string&, const std::vector<Variant>&) {}
// The range hooks do nothing in this class.
void TVxSmartDbf::SetRange(const std::string&, const Variant&) {}
void TVxSmartDbf::CancelRange() {}

// Replaces any existing memo stream; the old one is destroyed, and its destructor closes it.
void TVxSmartDbf::CreateMemoStream() { FMemoStream = std::make_unique<TProxyStream>(); }
void TVxSmartDbf::CloseMemoFile() {
  // Closing keeps the stream object for the next open.
  if (FMemoStream) FMemoStream->Close();
}
void TVxSmartDbf::DestroyMemoStream() { FMemoStream.reset(); }
// The pack memo stream is kept apart from the table's memo stream.
void TVxSmartDbf::CreatePackMemoStream() { FPackMemoStream = std::make_unique<TProxyStream>(); }
void TVxSmartDbf::DestroyPackMemoStream() { FPackMemoStream.reset(); }
TProxyStream* TVxSmartDbf::GetPackMemoStream() { return FPackMemoStream.get(); }

}  // namespace vx
