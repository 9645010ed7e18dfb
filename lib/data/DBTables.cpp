/*
 * Implements datasets whose rows come from a driver cursor: one driver is installed per process,
 * and each table or query asks it for a cursor when it opens. Each record buffer is a heap record
 * holding a row number, values as optional strings, a changed flag per field, and a
 * calculated-field area. Navigation keeps a place (before the first row, on a row, or after the
 * last) plus the current row, steps the cursor, and filters each row in the dsFilter state. Field
 * reads and writes go to the buffer chosen by the current state, and posting passes the values and
 * changed flags to the cursor's Insert or Update. The session holds a lock file in its private
 * directory and a map from table files to index files.
 */
#include "data/DBTables.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "data/BlobField.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "data/FieldTypes.h"
#include "data/PresenceSlot.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/NumConv.h"
#include "rtl/PathMapper.h"
#include "rtl/SingleInstance.h"

namespace vx {

VX_CLASS_IMPL(TSession) {
  P.Prop("NetFileDir", &TSession::NetFileDir, &TSession::SetNetFileDir);
  P.Prop("PrivateDir", &TSession::PrivateDir, &TSession::SetPrivateDir);
}
VX_CLASS_IMPL(TDBDataSet) {
  P.Prop("Active", &TDBDataSet::Active, &TDBDataSet::SetActive).Default(false);
  P.Prop("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName);
  P.Prop("Filter", &TDBDataSet::Filter, &TDBDataSet::SetFilter);
  P.Prop("Filtered", &TDBDataSet::Filtered, &TDBDataSet::SetFiltered).Default(false);
  P.Prop("AfterClose", &TDBDataSet::AfterClose);
  P.Prop("AfterOpen", &TDBDataSet::AfterOpen);
  P.Prop("BeforeClose", &TDBDataSet::BeforeClose);
  P.Prop("BeforeOpen", &TDBDataSet::BeforeOpen);
  P.Prop("OnCalcFields", &TDBDataSet::OnCalcFields);
  P.Prop("OnFilterRecord", &TDBDataSet::OnFilterRecord);
}
VX_CLASS_IMPL(TTable) {
  P.Prop("Exclusive", &TTable::Exclusive, &TTable::SetExclusive).Default(false);
  P.Prop("IndexFiles", &TTable::IndexFiles, &TTable::SetIndexFiles);
  P.Prop("IndexName", &TTable::IndexName, &TTable::SetIndexName);
  P.Prop("MasterFields", &TTable::MasterFields, &TTable::SetMasterFields);
  P.Prop("MasterSource", &TTable::MasterSource, &TTable::SetMasterSource);
  P.Prop("ReadOnly", &TTable::ReadOnly, &TTable::SetReadOnly).Default(false);
  P.Prop("TableName", &TTable::TableName, &TTable::SetTableName);
  P.Prop("TableType", &TTable::TableType, &TTable::SetTableType).Default(ttDefault);
}
VX_CLASS_IMPL(TQuery) {
  P.Prop("DataSource", &TQuery::DataSource, &TQuery::SetDataSource);
  P.Prop("ParamCheck", &TQuery::ParamCheck, &TQuery::SetParamCheck).Default(true);
  P.Prop("Params", &TQuery::Params, &TQuery::SetParams);
  P.Prop("SQL", &TQuery::SQL, &TQuery::SetSQL);
}

// --- The driver ------------------------------------------------------------------------

namespace {

// The function-local static owns the driver; SetBdeDriver replaces it and destroys any previous
// driver.
std::unique_ptr<TBdeDriver>& DriverSlot() {
  static std::unique_ptr<TBdeDriver> Driver;
  return Driver;
}

}  // namespace

TBdeDriver* BdeDriver() { return DriverSlot().get(); }
void SetBdeDriver(std::unique_ptr<TBdeDriver> Driver) { DriverSlot() = std::move(Driver); }

void TBdeCursor::CheckWritable() {
  if (!CanModify()) DatabaseError(SDataSetReadOnly);
}

// By default each cursor write operation raises the read-only error.
int64_t TBdeCursor::Insert(const TBdeRow&, const std::vector<bool>&) { DatabaseError(SDataSetReadOnly); }
void TBdeCursor::Update(int64_t, const TBdeRow&, const std::vector<bool>&) { DatabaseError(SDataSetReadOnly); }
void TBdeCursor::Delete(int64_t) { DatabaseError(SDataSetReadOnly); }

// --- TSession --------------------------------------------------------------------------

TSession::TSession(TComponent* AOwner) : TComponent(AOwner) {}
TSession::~TSession() = default;

TSession* Session() {
  static TSession DefaultSession(nullptr);
  return &DefaultSession;
}

void TSession::SetPrivateDir(const std::string& Value) {
  // An empty value releases the lock and clears the folder.
  if (Value.empty()) {
    FPrivateLock.reset();
    FPrivateDir.clear();
    return;
  }
  if (!DirectoryExists(Value)) DatabaseErrorFmt("Directory %s does not exist", {Value});
  // The lock is taken in the mapped folder and kept only once acquired, so a failed change keeps
  // the previous lock and folder.
  auto Lock = std::make_unique<TLockFileHolder>(IncludeTrailingPathDelimiter(MapPath(Value)) + "Vornel.lck");
  if (!Lock->Acquired()) DatabaseErrorFmt("Directory %s is in use as the private directory of another program", {Value});
  FPrivateLock = std::move(Lock);
  FPrivateDir = Value;
}

void TSession::SetTableIndexFiles(const std::string& TableFile, const std::vector<std::string>& IndexFiles) {
  // The key is the mapped path, so different spellings of the same disk file share one entry.
  FIndexFiles[MapPath(TableFile)] = IndexFiles;
}

const std::vector<std::string>* TSession::TableIndexFiles(const std::string& TableFile) const {
  std::string Disk;
  // A name that cannot be mapped is reported like an unknown table, with nullptr.
  if (!TryMapPath(TableFile, Disk)) return nullptr;
  auto It = FIndexFiles.find(Disk);
  return It == FIndexFiles.end() ? nullptr : &It->second;
}

// --- Record buffers --------------------------------------------------------------------

namespace {

// A record buffer of a BDE dataset: the row it shows, its flag, the values
// by field number - 1 (with the fields given a value since it was read), and
// the calculated-field area (a presence byte, then the value, at each
// calculated field's offset).
struct TBdeRecord {
  // Row 0 means the buffer shows no stored row yet, as for a record being inserted; the cursor's
  // Step also uses 0 for "past the end".
  int64_t Row = 0;
  TBookmarkFlag Flag = bfCurrent;
  TBdeRow Values;
  // Same length as Values; it is passed to the cursor so Insert and Update can tell which fields
  // were assigned.
  std::vector<bool> Changed;
  std::vector<char> Calc;
};

// Valid only for buffers from AllocRecordBuffer, which really hold a TBdeRecord.
TBdeRecord& Rec(TRecordBuffer Buffer) { return *reinterpret_cast<TBdeRecord*>(Buffer); }

bool IsCalculated(const TField* Field) {
  return Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup;
}

bool IsText(const TField* Field) { return Field->DataType() == ftString || Field->DataType() == ftFixedChar; }

}  // namespace

// --- TDBDataSet ------------------------------------------------------------------------

TDBDataSet::TDBDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TDBDataSet::~TDBDataSet() { Close(); }

void TDBDataSet::SetDatabaseName(const std::string& Value) {
  CheckInactive();
  FDatabaseName = Value;
}

TBdeDriver* TDBDataSet::Driver() {
  TBdeDriver* D = BdeDriver();
  // Raises, naming this dataset, when no driver is installed, so callers never receive null.
  if (!D) DatabaseError("The database engine (BDE driver) is not installed in this program", this);
  return D;
}

TRecordBuffer TDBDataSet::AllocRecordBuffer() {
  auto* R = new TBdeRecord;
  // Values and Changed are sized from the field definitions when the buffer is allocated; every
  // value starts null.
  const size_t Count = static_cast<size_t>(FieldDefs()->Count());
  R->Values.resize(Count);
  R->Changed.assign(Count, false);
  R->Calc.assign(static_cast<size_t>(CalcFieldsSize()), '\0');
  return reinterpret_cast<TRecordBuffer>(R);
}

void TDBDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  delete reinterpret_cast<TBdeRecord*>(Buffer);
  Buffer = nullptr;
}

void TDBDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  TBdeRecord& R = Rec(Buffer);
  R.Row = 0;
  std::fill(R.Values.begin(), R.Values.end(), std::nullopt);
  std::fill(R.Changed.begin(), R.Changed.end(), false);
  std::fill(R.Calc.begin(), R.Calc.end(), '\0');
}

void TDBDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  std::fill(Rec(Buffer).Calc.begin(), Rec(Buffer).Calc.end(), '\0');
}

// The bookmark is the raw 8-byte row number, which matches the SetBookmarkSize(8) call on open.
void TDBDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) { std::memcpy(Data, &Rec(Buffer).Row, 8); }
void TDBDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) { std::memcpy(&Rec(Buffer).Row, Data, 8); }
TBookmarkFlag TDBDataSet::GetBookmarkFlag(TRecordBuffer Buffer) { return Rec(Buffer).Flag; }
void TDBDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) { Rec(Buffer).Flag = Value; }

// --- Open and close ---------------------------------------------------------------------

void TDBDataSet::InternalOpen() {
  // The cursor is created first because InternalInitFieldDefs reads the definitions from FCursor;
  // on any failure, InternalClose undoes the partial open and the error is rethrown.
  FCursor = CreateCursor();
  try {
    FieldDefs()->SetUpdated(false);
    InitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(8);
    if (Filtered()) CompileFilter();
    // Starting before the first row lets the first gmNext step from row 0.
    FPlace = cpBOF;
  } catch (...) {
    InternalClose();
    throw;
  }
}

void TDBDataSet::InternalClose() {
  // Fields are destroyed only when they were created by default on open; the cursor goes last.
  FFilter.reset();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FCursor.reset();
}

void TDBDataSet::InternalInitFieldDefs() {
  if (FCursor) {
    FCursor->GetFieldDefs(FieldDefs());
    return;
  }
  // Asked for the definitions while closed: the cursor is opened for them.
  std::unique_ptr<TBdeCursor> Cursor = CreateCursor();
  Cursor->GetFieldDefs(FieldDefs());
}

// --- Navigation -------------------------------------------------------------------------

void TDBDataSet::CompileFilter() {
  FFilter.reset();
  // Empty filter text leaves FFilter null, which Accepts treats as accepting every row.
  if (!Filter().empty()) FFilter = Driver()->CreateFilter(this, Filter(), FilterOptions());
}

bool TDBDataSet::Accepts(int64_t Row, TRecordBuffer Buffer, bool Forced) {
  TBdeRecord& R = Rec(Buffer);
  // The row is read into the buffer; an unreadable row is rejected. The resize keeps Values
  // aligned with Changed whatever count the cursor returned.
  if (!FCursor->Read(Row, R.Values)) return false;
  R.Row = Row;
  R.Flag = bfCurrent;
  R.Values.resize(R.Changed.size());
  std::fill(R.Changed.begin(), R.Changed.end(), false);
  // Forced filters even when Filtered is off; FindRecord uses it.
  if (Filtered() || Forced) {
    // The buffer and the dsFilter state are swapped in so field reads during filtering reach this
    // row through StateBuffer; TFinally restores both even if the filter throws.
    TRecordBuffer Saved = FFilterBuffer;
    FFilterBuffer = Buffer;
    TDataSetState Old = SetTempState(dsFilter);
    TFinally Restore([&] {
      RestoreState(Old);
      FFilterBuffer = Saved;
    });
    bool Accept = !FFilter || FFilter->Accepts();
    // OnFilterRecord runs only for rows that the compiled filter accepted.
    if (Accept && OnFilterRecord) OnFilterRecord(this, Accept);
    if (!Accept) return false;
  }
  // Calculated fields are computed only for accepted rows.
  GetCalcFields(Buffer);
  return true;
}

int64_t TDBDataSet::NextAccepted(bool Forward, TRecordBuffer Buffer) {
  if ((Forward && FPlace == cpEOF) || (!Forward && FPlace == cpBOF)) return 0;
  // When not on a row, stepping starts from 0; GetRecordCount's Step(0, true) shows that this
  // yields the first row.
  int64_t Row = FPlace == cpOn ? FRow : 0;
  for (;;) {
    Row = FCursor->Step(Row, Forward);
    // Past the end, the place moves to that end, so the next call in the same direction returns 0
    // without touching the cursor.
    if (Row == 0) {
      FPlace = Forward ? cpEOF : cpBOF;
      return 0;
    }
    if (Accepts(Row, Buffer, FForceFilter)) {
      FPlace = cpOn;
      FRow = Row;
      return Row;
    }
  }
}

TGetResult TDBDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  switch (GetMode) {
    case gmCurrent:
      // The current row is read again from the cursor and must still pass the filter.
      if (FPlace == cpOn && Accepts(FRow, Buffer, FForceFilter)) return grOK;
      if (DoCheck) DatabaseError(SRecordNotFound, this);
      return grError;
    case gmNext: return NextAccepted(true, Buffer) ? grOK : grEOF;
    case gmPrior: return NextAccepted(false, Buffer) ? grOK : grBOF;
  }
  return grError;
}

// First and Last only move the place; the next gmNext or gmPrior fetches the row.
void TDBDataSet::InternalFirst() { FPlace = cpBOF; }
void TDBDataSet::InternalLast() { FPlace = cpEOF; }

void TDBDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
  // A buffer with no stored row, such as an inserted record, leaves the position unchanged.
  if (Rec(Buffer).Row == 0) return;
  FRow = Rec(Buffer).Row;
  FPlace = cpOn;
}

void TDBDataSet::InternalGotoBookmark(const void* Bookmark) {
  std::memcpy(&FRow, Bookmark, 8);
  FPlace = cpOn;
}

void TDBDataSet::InternalRefresh() {}

bool TDBDataSet::BookmarkValid(const TBookmark& Bookmark) {
  // A bookmark is valid only if it has 8 bytes, holds a positive row, and that row can still be
  // read.
  if (!FCursor || Bookmark.size() != 8) return false;
  int64_t Row;
  std::memcpy(&Row, Bookmark.data(), 8);
  TBdeRow Values;
  return Row > 0 && FCursor->Read(Row, Values);
}

int TDBDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  // Bookmarks of the wrong size are ordered by length alone; two malformed bookmarks of equal size
  // compare equal.
  if (Bookmark1.size() != 8 || Bookmark2.size() != 8)
    return Bookmark1.size() == Bookmark2.size() ? 0 : (Bookmark1.size() < Bookmark2.size() ? -1 : 1);
  int64_t A, B;
  std::memcpy(&A, Bookmark1.data(), 8);
  std::memcpy(&B, Bookmark2.data(), 8);
  return A < B ? -1 : A > B ? 1 : 0;
}

int TDBDataSet::GetRecNo() {
  TRecordBuffer B = ActiveBuffer();
  // Gives -1 with no cursor, an empty dataset, no buffer, or a record not yet posted.
  if (!FCursor || IsEmpty() || !B || Rec(B).Flag != bfCurrent) return -1;
  return FCursor->RecNo(Rec(B).Row);
}

void TDBDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  const int64_t Row = FCursor ? FCursor->RowOfRecNo(Value) : 0;
  // With no such row, or a row the active filter rejects, the method returns without moving.
  if (Row == 0 || !Accepts(Row, TempBuffer(), false)) return;
  DoBeforeScroll();
  FRow = Row;
  FPlace = cpOn;
  Resync({rmCenter});
  DoAfterScroll();
}

int TDBDataSet::GetRecordCount() {
  if (!FCursor) return -1;
  // Without a filter the cursor's count is used; with one, every row is read and filtered into a
  // scratch buffer.
  if (!Filtered()) return FCursor->RecordCount();
  TRecordBuffer Scratch = AllocRecordBuffer();
  TFinally Free([&] { FreeRecordBuffer(Scratch); });
  int Count = 0;
  for (int64_t Row = FCursor->Step(0, true); Row != 0; Row = FCursor->Step(Row, true))
    if (Accepts(Row, Scratch, false)) ++Count;
  return Count;
}

void TDBDataSet::SetFilterText(const std::string& Value) {
  // While closed or unfiltered, the text is only stored; it is compiled when the filter takes
  // effect.
  if (!Active() || !Filtered()) {
    TDataSet::SetFilterText(Value);
    return;
  }
  CheckBrowseMode();
  TDataSet::SetFilterText(Value);
  CompileFilter();
  First();
}

void TDBDataSet::SetFiltered(bool Value) {
  if (!Active()) {
    TDataSet::SetFiltered(Value);
    return;
  }
  CheckBrowseMode();
  // Compiling before the equality check means setting Filtered to true while it is already on
  // recompiles the current text.
  if (Value) CompileFilter();
  if (Value == Filtered()) return;
  TDataSet::SetFiltered(Value);
  First();
}

bool TDBDataSet::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  UpdateCursorPos();
  CursorPosChanged();
  // When not filtered, the filter text is compiled here so the search can apply it.
  if (!Filtered()) CompileFilter();
  const TCursorPlace SavedPlace = FPlace;
  const int64_t SavedRow = FRow;
  int64_t Row = 0;
  {
    // FForceFilter makes NextAccepted filter every row; TFinally clears it even on an exception.
    FForceFilter = true;
    TFinally Unforce([&] { FForceFilter = false; });
    if (Restart) FPlace = GoForward ? cpBOF : cpEOF;
    Row = NextAccepted(GoForward, TempBuffer());
  }
  if (Row == 0) {
    // When nothing is found, the saved place and row are restored, so the dataset stays where it
    // was.
    FPlace = SavedPlace;
    FRow = SavedRow;
    return false;
  }
  SetFound(true);
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

// --- Editing ----------------------------------------------------------------------------

bool TDBDataSet::GetCanModify() { return FCursor && FCursor->CanModify(); }

void TDBDataSet::InternalEdit() { FCursor->CheckWritable(); }
void TDBDataSet::InternalInsert() { FCursor->CheckWritable(); }

void TDBDataSet::InternalPost() {
  // The base class's post steps run before anything is sent to the cursor.
  TDataSet::InternalPost();
  TBdeRecord& R = Rec(ActiveBuffer());
  if (State() == dsInsert) {
    // Insert returns the new row number, which makes the buffer a stored record with a usable
    // bookmark.
    R.Row = FCursor->Insert(R.Values, R.Changed);
    R.Flag = bfCurrent;
  } else {
    FCursor->Update(R.Row, R.Values, R.Changed);
  }
  // The changed flags are cleared only after the cursor write returns; if it throws, they remain
  // set.
  std::fill(R.Changed.begin(), R.Changed.end(), false);
  FRow = R.Row;
  FPlace = cpOn;
}

void TDBDataSet::InternalDelete() {
  FCursor->CheckWritable();
  FCursor->Delete(Rec(ActiveBuffer()).Row);
}

// --- Field data -------------------------------------------------------------------------

TRecordBuffer TDBDataSet::StateBuffer() const {
  // In dsBrowse an empty dataset has no buffer; in dsFilter the buffer is the one Accepts set; any
  // state not listed gives no buffer, so field access fails.
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return FFilterBuffer;
    default: return nullptr;
  }
}

bool TDBDataSet::GetFieldData(TField* Field, void* Buffer) {
  TRecordBuffer B = StateBuffer();
  if (!B) return false;
  TBdeRecord& R = Rec(B);
  const size_t Size = static_cast<size_t>(Field->DataSize());
  // Calculated and lookup fields read from the Calc area at the field's offset.
  if (IsCalculated(Field)) return ReadSlot(R.Calc.data() + Field->Offset(), Field->DataSize(), Buffer);
  const int Index = Field->FieldNo() - 1;
  // A null optional value means a null field.
  if (Index < 0 || Index >= static_cast<int>(R.Values.size()) || !R.Values[Index]) return false;
  if (Buffer && !Field->IsBlob()) {
    const std::string& V = *R.Values[Index];
    // Values the driver classes as digit text are not copied into the binary buffer; they are read
    // through GetFieldReal or GetFieldDigits.
    if (BdeValueIsDigits(Field->DataType(), V)) return false;
    // Text keeps one byte for the terminating zero. For Size 11 and a 15-character value, 10 bytes
    // are copied and the last byte is zero.
    const size_t Copied = std::min(V.size(), IsText(Field) ? Size - 1 : Size);
    std::memcpy(Buffer, V.data(), Copied);
    std::memset(static_cast<char*>(Buffer) + Copied, 0, Size - Copied);
  }
  return true;
}

bool TDBDataSet::GetFieldReal(TField* Field, double& Value) {
  TRecordBuffer B = StateBuffer();
  if (B && IsCalculated(Field)) return ReadSlotReal(Rec(B).Calc.data() + Field->Offset(), Value);
  const std::string* Digits = DigitsValue(Field);
  if (Digits == nullptr) return false;
  // Read as the table's reader reads such a slot: by the run-time's Val.
  int Code = 0;
  Val(*Digits, Value, Code);
  // A nonzero Code from Val means the text did not parse, so the value is reported as absent.
  return Code == 0;
}

bool TDBDataSet::GetFieldDigits(TField* Field, std::string& Digits) {
  const std::string* Value = DigitsValue(Field);
  if (Value == nullptr) return false;
  Digits = *Value;
  return true;
}

const std::string* TDBDataSet::DigitsValue(TField* Field) {
  TRecordBuffer B = StateBuffer();
  const int Index = Field->FieldNo() - 1;
  if (!B || IsCalculated(Field) || Index < 0 || Index >= static_cast<int>(Rec(B).Values.size())) return nullptr;
  const TBdeValue& V = Rec(B).Values[Index];
  // Only non-null values that the driver classes as digits for the field's type qualify.
  return V && BdeValueIsDigits(Field->DataType(), *V) ? &*V : nullptr;
}

void TDBDataSet::CheckModifiable(TField* Field) {
  // Read-only fields may still be assigned in the dsSetKey and dsFilter states.
  if (Field->ReadOnly() && State() != dsSetKey && State() != dsFilter)
    DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
}

bool TDBDataSet::SetFieldReal(TField* Field, double Value) {
  TRecordBuffer B = StateBuffer();
  if (B && IsCalculated(Field)) {
    WriteSlotReal(Field, Rec(B).Calc.data() + Field->Offset(), Value, false);
    return true;
  }
  std::string Digits;
  // The cursor turns the real into the column's digit text; if it cannot, the field is left as it
  // was.
  if (!DigitsSlot(Field) || !FCursor->DigitsOfReal(Field->FieldNo() - 1, Value, Digits)) return false;
  StoreDigits(Field, std::move(Digits));
  return true;
}

bool TDBDataSet::SetFieldDigits(TField* Field, const std::string& Digits) {
  if (!DigitsSlot(Field) || !FCursor->CheckDigits(Field->FieldNo() - 1, Digits)) return false;
  StoreDigits(Field, Digits);
  return true;
}

bool TDBDataSet::DigitsSlot(TField* Field) {
  TRecordBuffer B = StateBuffer();
  const int Index = Field->FieldNo() - 1;
  if (!B || !FCursor || IsCalculated(Field) || Index < 0 || Index >= static_cast<int>(Rec(B).Values.size()))
    return false;
  CheckModifiable(Field);
  return true;
}

void TDBDataSet::StoreDigits(TField* Field, std::string Digits) {
  TBdeRecord& R = Rec(StateBuffer());
  const size_t Index = static_cast<size_t>(Field->FieldNo() - 1);
  // The previous value and flag are kept so the callback given to EndWritePastInt64 can put them
  // back.
  TBdeValue Before = std::exchange(R.Values[Index], std::move(Digits));
  const bool WasChanged = R.Changed[Index];
  R.Changed[Index] = true;
  EndWritePastInt64(Field, true, [&] {
    R.Values[Index] = std::move(Before);
    R.Changed[Index] = WasChanged;
  });
}

void TDBDataSet::SetFieldData(TField* Field, const void* Buffer) {
  TRecordBuffer B = StateBuffer();
  if (!B) return;
  TBdeRecord& R = Rec(B);
  const size_t Size = static_cast<size_t>(Field->DataSize());
  if (IsCalculated(Field)) {
    // Calculated fields are written without the read-only check or validation.
    WriteSlot(R.Calc.data() + Field->Offset(), Field->DataSize(), Buffer);
  } else {
    CheckModifiable(Field);
    // Validation runs before the store, so a rejected value leaves the record unchanged.
    Field->Validate(Buffer);
    const int Index = Field->FieldNo() - 1;
    if (Index < 0 || Index >= static_cast<int>(R.Values.size())) return;
    if (!Buffer)
      R.Values[Index].reset();
    else if (IsText(Field))
      R.Values[Index] = std::string(static_cast<const char*>(Buffer), strnlen(static_cast<const char*>(Buffer), Size));
    else
      R.Values[Index] = std::string(static_cast<const char*>(Buffer), Size);
    R.Changed[Index] = true;
  }
  // Field-change notice for both calculated and stored fields; an out-of-range index returns
  // before it.
  FieldDataChanged(Field);
}

std::unique_ptr<TStream> TDBDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  TRecordBuffer B = StateBuffer();
  const int Index = Field->FieldNo() - 1;
  std::string Value;
  // A null or out-of-range value starts the stream empty.
  if (B && Index >= 0 && Index < static_cast<int>(Rec(B).Values.size()) && Rec(B).Values[Index])
    Value = *Rec(B).Values[Index];
  // The store callback captures this and Field and runs only when the stream is committed.
  return std::make_unique<TBlobMemoryStream>(Value, Mode, [this, Field](std::string V) { StoreBlob(Field, std::move(V)); });
}

void TDBDataSet::StoreBlob(TField* Field, std::string Value) {
  TRecordBuffer B = StateBuffer();
  const int Index = Field->FieldNo() - 1;
  if (!B || Index < 0 || Index >= static_cast<int>(Rec(B).Values.size())) return;
  if (Field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
  // An empty blob is stored as null.
  if (Value.empty())
    Rec(B).Values[Index].reset();
  else
    Rec(B).Values[Index] = std::move(Value);
  Rec(B).Changed[Index] = true;
  DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
}

// --- TTable -----------------------------------------------------------------------------

TTable::TTable(TComponent* AOwner)
    : TDBDataSet(AOwner),
      FIndexFiles(std::make_unique<TStringList>()),
      FMasterLink(std::make_unique<TMasterDataLink>(this)) {}

TTable::~TTable() {
  Close();
  FMasterLink.reset();
}

void TTable::SetTableName(const std::string& Value) {
  CheckInactive();
  FTableName = Value;
}

void TTable::SetTableType(TTableType Value) {
  CheckInactive();
  FTableType = Value;
}

void TTable::SetIndexFiles(TStrings* Value) {
  CheckInactive();
  FIndexFiles->Assign(Value);
}

void TTable::SetIndexName(const std::string& Value) {
  CheckInactive();
  FIndexName = Value;
}

void TTable::SetExclusive(bool Value) {
  CheckInactive();
  FExclusive = Value;
}

void TTable::SetReadOnly(bool Value) {
  CheckInactive();
  FReadOnly = Value;
}

void TTable::SetMasterSource(TDataSource* Value) {
  if (Value && Value->IsLinkedTo(this)) DatabaseError(SCircularDataLink, this);
  FMasterLink->SetDataSource(Value);
}

namespace {

bool IsAbsolutePath(const std::string& Path) {
  // Absolute means a leading separator or a drive letter, as in "C:".
  return (!Path.empty() && IsPathSeparator(Path[0])) || (Path.size() >= 2 && Path[1] == ':');
}

}  // namespace

std::string TTable::TableFileName() const {
  std::string Name = FTableName;
  // With TableName "CUST", type ttDBase and DatabaseName "D:\DATA", the result is
  // "D:\DATA\CUST.DBF"; with ttDefault, no extension is added.
  if (ExtractFileExt(Name).empty() && FTableType == ttDBase) Name += ".DBF";
  if (IsAbsolutePath(Name) || DatabaseName().empty()) return Name;
  return IncludeTrailingPathDelimiter(DatabaseName()) + Name;
}

TTableType TTable::CheckedTableType() const {
  TTableType Type = FTableType;
  if (Type == ttDefault) {
    const std::string Ext = UpperCase(ExtractFileExt(FTableName));
    // The default type is taken from the extension: .DBF gives ttDBase, .TXT gives ttASCII, any
    // other gives ttParadox; any type but ttDBase then raises.
    Type = Ext == ".DBF" ? ttDBase : Ext == ".TXT" ? ttASCII : ttParadox;
  }
  if (Type != ttDBase) {
    // Names for the error text, indexed by the type value.
    static const char* const Formats[] = {"", "Paradox", "dBASE", "FoxPro", "ASCII"};
    DatabaseErrorFmt("Table '%s' is of %s type: only dBASE tables (.DBF) are supported",
                     {FTableName, Formats[Type]}, const_cast<TTable*>(this));
  }
  return Type;
}

bool TTable::Exists() const { return FileExists(TableFileName()); }

void TTable::CreateTable() {
  CheckInactive();
  // The type is checked before the driver is asked to create anything.
  CheckedTableType();
  Driver()->CreateTable(this);
}

void TTable::FlushBuffers() {
  // While closed there is no cursor, and nothing is flushed.
  if (Cursor()) Cursor()->Flush();
}

std::unique_ptr<TBdeCursor> TTable::CreateCursor() {
  CheckedTableType();
  // A master source with no master fields is allowed; adding fields makes opening fail.
  if (MasterSource() && !MasterFields().empty())
    DatabaseError("Master/detail links of tables are not supported", this);
  return Driver()->OpenTable(this);
}

// --- TQuery -----------------------------------------------------------------------------

namespace {

// The link to the dataset whose fields give the parameters their values: an
// open query runs again when that dataset opens or moves to another record.
class TQueryDataLink : public TDataLink {
 public:
  explicit TQueryDataLink(TQuery* Query) : FQuery(Query) {}

 protected:
  // Opening, closing and whole-record moves (Field null) rerun the query; changes to single fields
  // do not.
  void ActiveChanged() override { Refresh(); }
  void RecordChanged(TField* Field) override {
    if (!Field) Refresh();
  }

 private:
  void Refresh() {
    TDataSet* Master = DataSet();
    // The query reruns only when it is open and its master is open and not in dsSetKey.
    if (!FQuery->Active() || !Master || !Master->Active() || Master->State() == dsSetKey) return;
    // Controls are disabled around the close and reopen so they see one update; TFinally enables
    // them again even if Open throws.
    FQuery->DisableControls();
    TFinally Enable([this] { FQuery->EnableControls(); });
    FQuery->Close();
    FQuery->Open();
  }

  TQuery* FQuery;
};

}  // namespace

TQuery::TQuery(TComponent* AOwner)
    : TDBDataSet(AOwner),
      FSQL(std::make_unique<TStringList>()),
      FParams(std::make_unique<TParams>(this)),
      FDataLink(std::make_unique<TQueryDataLink>(this)) {
  // The handler captures this; the destructor clears it before the list goes.
  FSQL->OnChange = [this](TObject*) { SQLChanged(); };
}

TQuery::~TQuery() {
  Close();
  FSQL->OnChange = nullptr;
  // The data link is freed explicitly, after Close, before the base destructors run.
  FDataLink.reset();
}

void TQuery::SetSQL(TStrings* Value) { FSQL->Assign(Value); }

void TQuery::SQLChanged() {
  Close();
  // With ParamCheck off, the parameters are left exactly as they were.
  if (!FParamCheck) return;
  // The old parameters are copied before the SQL is parsed again, then their values are applied
  // back through AssignValues.
  TParams Old;
  Old.Assign(FParams.get());
  FParams->ParseSQL(FSQL->Text());
  FParams->AssignValues(&Old);
}

void TQuery::SetDataSource(TDataSource* Value) {
  if (Value && Value->IsLinkedTo(this)) DatabaseError(SCircularDataLink, this);
  FDataLink->SetDataSource(Value);
}

Variant TQuery::ParamValue(const std::string& Name) {
  TParam* P = FParams->FindParam(Name);
  // A bound parameter wins; otherwise a field of the same name in the open data source's dataset
  // supplies the value; otherwise the method raises.
  if (P && P->Bound()) return P->Value();
  TDataSource* Source = DataSource();
  if (Source && Source->DataSet() && Source->DataSet()->Active())
    if (TField* F = Source->DataSet()->FindField(Name)) return F->Value();
  DatabaseErrorFmt("No value for parameter '%s'", {Name}, this);
}

std::unique_ptr<TBdeCursor> TQuery::CreateCursor() {
  // SQL text that is empty or only whitespace is rejected before the driver is called.
  if (Trim(FSQL->Text()).empty()) DatabaseError("No SQL statement available", this);
  return Driver()->OpenQuery(this);
}

void TQuery::ExecSQL() {
  if (Trim(FSQL->Text()).empty()) DatabaseError("No SQL statement available", this);
  // The driver runs the statement, and the count it returns is kept as the rows affected.
  FRowsAffected = Driver()->ExecQuery(this);
}

}  // namespace vx
