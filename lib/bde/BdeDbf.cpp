#include "bde/BdeDbf.h"

#include <cstring>
#include <utility>

#include "core/PathUtil.h"
#include "data/DBTables.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfIndex.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
#include "rtl/FindFiles.h"
#include "rtl/Finally.h"
#include "rtl/Stream.h"

namespace vx {

bool NamedIndexFiles(const std::string& TableFile, const std::vector<std::string>& Named, const std::string& Folder,
                     std::vector<std::string>& IndexFiles) {
  IndexFiles.clear();
  auto Add = [&](const std::string& Base, const std::string& Name) {
    std::string File = Trim(Name);
    if (File.empty()) return;
    if (ExtractFileExt(File).empty()) File += ".NTX";
    IndexFiles.push_back(ExpandPathFrom(Base, File));
  };
  bool Any = false;
  for (const std::string& Name : Named) Any = Any || !Trim(Name).empty();
  if (Any) {
    for (const std::string& Name : Named) Add(Folder, Name);
    return true;
  }
  if (const std::vector<std::string>* List = Session()->TableIndexFiles(TableFile)) {
    for (const std::string& Name : *List) Add(ExtractFilePath(TableFile), Name);
    return true;
  }
  return false;
}

std::unique_ptr<TVxDbfNtx> OpenBdeDbf(const std::string& TableFile, const TBdeDbfOptions& Options) {
  auto T = std::make_unique<TVxDbfNtx>(nullptr);
  T->SetDBFFileName(TableFile);
  T->SetOEM(true);
  T->SetSetDeleted(true);
  T->SetDosUpperFold(Session()->DosUpperAscii() ? ufAscii : ufLocale);
  unsigned Access = Options.Write ? fmOpenReadWrite : fmOpenRead;
  Access |= Options.Exclusive ? fmShareExclusive : fmShareDenyNone;
  T->AccessMode()->SetAccessMode(Access);
  for (const std::string& File : Options.IndexFiles) {
    auto* Index = static_cast<TVxNtxIndex*>(T->Indexes()->Add());
    Index->SetNTXFileName(File);
  }
  if (!Options.IndexName.empty()) T->SetIndexName(Options.IndexName);
  T->Open();
  if (!T->Active()) DatabaseErrorFmt("Table %s could not be opened", {TableFile});
  if (!Options.IndexName.empty() && !SameText(T->IndexName(), Options.IndexName))
    DatabaseErrorFmt("Index '%s' not found", {Options.IndexName});
  return T;
}

std::string DbfWriteRefusal(const std::string& TableFile, const TBdeDbfOptions& Options) {
  if (Options.IndexFilesNamed) return {};
  // Any NTX file of the folder may be the table's: the DOS programs name
  // their index files freely (P_NAME.NTX beside PEOPLE.DBF).
  std::string Found;
  TSearchRec F;
  if (FindFirst(ExtractFilePath(TableFile) + "*.NTX", 0, F) == 0) {
    do Found += (Found.empty() ? "" : ", ") + F.Name;
    while (FindNext(F) == 0);
    FindClose(F);
  }
  if (Found.empty()) return {};
  return "Table " + TableFile + " is not changed: its index files are not named, and " + Found +
         " beside it may be its indexes, which a change would leave wrong (name the indexes to keep in the "
         "table's IndexFiles or for the session, or name none for the session when none of them is the table's)";
}

std::string TrimFieldText(std::string Text) {
  size_t End = Text.find_last_not_of(' ');
  Text.erase(End == std::string::npos ? 0 : End + 1);
  return Text;
}

void DbfDescriptorOf(const std::string& Name, TFieldType Type, int Size, int Precision, TVxDbfFieldDef& Def) {
  if (Name.empty() || Name.size() > 10)
    DatabaseErrorFmt("Field name '%s' does not fit a dBASE table (1 to 10 characters)", {Name});
  Def.SetName(UpperCase(Name));
  auto Set = [&](char Letter, int Length, int Decimals) {
    Def.Setfield_type(Letter);
    Def.len = static_cast<uint16_t>(Length);
    Def.dec = static_cast<uint16_t>(Decimals);
  };
  switch (Type) {
    case ftString:
    case ftFixedChar:
      if (Size < 1 || Size > 254)
        DatabaseErrorFmt("Field '%s' of %d characters does not fit a dBASE table (1 to 254)", {Name, Size});
      Set('C', Size, 0);
      break;
    case ftSmallint:
    case ftWord: Set('N', 6, 0); break;
    case ftInteger:
    case ftAutoInc: Set('N', 11, 0); break;
    case ftLargeint: Set('N', 20, 0); break;
    case ftFloat:
    case ftCurrency: Set('N', 20, Precision > 0 ? std::min(Precision, 15) : (Type == ftCurrency ? 4 : 6)); break;
    case ftBCD: Set('N', 20, std::min(Size, 15)); break;
    case ftDate: Set('D', 8, 0); break;
    case ftBoolean: Set('L', 1, 0); break;
    case ftMemo:
    case ftFmtMemo: Set('M', 10, 0); break;
    default:
      DatabaseErrorFmt("Field '%s' of type %s has no dBASE type", {Name, std::string(FieldTypeName(Type))});
  }
}

namespace {

// Runs a step of the engine; its errors reach the BDE classes as database
// errors (the class the BDE gives every error of its engine), message kept.
template <typename F>
auto EngineStep(F Body) -> decltype(Body()) {
  try {
    return Body();
  } catch (const EDatabaseError&) {
    throw;
  } catch (const Exception& E) {
    throw EDatabaseError(E.Message());
  }
}

// The rows of a TTable: the table's records in the order of its index (or
// physically); a row id is the record number.
class TDbfTableCursor : public TBdeCursor {
 public:
  TDbfTableCursor(const std::string& TableFile, const TBdeDbfOptions& Options)
      : FTable(OpenBdeDbf(TableFile, Options)),
        FWrite(Options.Write),
        FRefusal(Options.Write ? DbfWriteRefusal(TableFile, Options) : std::string()) {
    for (int i = 0; i < FTable->FieldDefs()->Count(); ++i) FFields.push_back(FTable->FieldByNumber(i + 1));
  }

  void GetFieldDefs(TFieldDefs* Defs) override {
    Defs->Clear();
    for (int i = 0; i < FTable->FieldDefs()->Count(); ++i) {
      TFieldDef* From = FTable->FieldDefs()->Items(i);
      TFieldDef* To = Defs->Add(From->Name(), From->DataType(), From->Size(), From->Required());
      To->SetPrecision(From->Precision());
    }
  }

  int64_t Step(int64_t Row, bool Forward) override {
    return EngineStep([&] { return StepFrom(Row, Forward); });
  }
  bool Read(int64_t Row, TBdeRow& Values) override {
    return EngineStep([&] { return ReadRow(Row, Values); });
  }
  int RecordCount() override { return FTable->RecordCount(); }
  int RecNo(int64_t Row) override { return static_cast<int>(Row); }
  int64_t RowOfRecNo(int RecNo) override { return RecNo > 0 && FTable->AcceptRecordNo(RecNo) ? RecNo : 0; }

  bool CanModify() override { return FWrite; }
  void CheckWritable() override {
    TBdeCursor::CheckWritable();
    if (!FRefusal.empty()) DatabaseError(FRefusal);
  }

  int64_t Insert(const TBdeRow& Values, const std::vector<bool>& Changed) override {
    CheckWritable();
    return EngineStep([&] {
      FTable->Append();
      Store(Values, Changed);
      return static_cast<int64_t>(FTable->RecNo());
    });
  }

  void Update(int64_t Row, const TBdeRow& Values, const std::vector<bool>& Changed) override {
    CheckWritable();
    EngineStep([&] {
      if (!Position(Row)) DatabaseError(SRecordNotFound);
      FTable->Edit();
      Store(Values, Changed);
    });
  }

  void Delete(int64_t Row) override {
    CheckWritable();
    EngineStep([&] {
      if (!Position(Row)) DatabaseError(SRecordNotFound);
      FTable->Delete();
    });
  }

  // Written into a record of the field alone, as the engine writes it, and
  // read back as Read reads it.
  bool DigitsOfReal(int Field, double Value, std::string& Digits) override {
    return WrittenDigits(
        Field, [&](const TVxDbfFieldDef& Def, unsigned char* Record) { DbfSetFieldReal(Def, Record, Value); }, Digits);
  }
  bool CheckDigits(int Field, const std::string& Digits) override {
    std::string Written;
    return WrittenDigits(
        Field, [&](const TVxDbfFieldDef& Def, unsigned char* Record) { DbfSetFieldDigits(Def, Record, Digits); },
        Written);
  }

 private:
  // The digits Write leaves in the integer N slot of the field of number
  // Field + 1; false for any other field.
  template <typename W>
  bool WrittenDigits(int Field, W Write, std::string& Digits) {
    TField* F = Field >= 0 && Field < static_cast<int>(FFields.size()) ? FFields[static_cast<size_t>(Field)] : nullptr;
    const auto* Def = F != nullptr ? static_cast<const TVxDbfFieldDef*>(F->EngineData()) : nullptr;
    if (Def == nullptr || Def->field_type() != 'N' || Def->dec != 0) return false;
    std::vector<unsigned char> Record(static_cast<size_t>(Def->Offset() + Def->Storage()), ' ');
    EngineStep([&] { Write(*Def, Record.data()); });
    return DbfGetFieldDigits(*Def, Record.data(), Digits);
  }

  int64_t StepFrom(int64_t Row, bool Forward) {
    if (Row == 0 || !Position(Row)) {
      // From a row that is gone (another program deleted it) the walk
      // starts again from its end.
      Forward ? FTable->First() : FTable->Last();
      return FTable->IsEmpty() ? 0 : FTable->RecNo();
    }
    Forward ? FTable->Next() : FTable->Prior();
    if (Forward ? FTable->Eof() : FTable->Bof()) return 0;
    return FStepped = FTable->RecNo();
  }

  // A row that a step has just read is read as the step found it; any other
  // read of a row, the one the table stands on too, reads it as the file
  // holds it now (code of the program may have run since: a handler that
  // had it written, or a refresh that asks for another program's edit).
  bool ReadRow(int64_t Row, TBdeRow& Values) {
    const bool Stepped = std::exchange(FStepped, 0) == Row;
    if (!(Stepped ? Position(Row) : Reread(Row))) return false;
    Values.assign(FFields.size(), std::nullopt);
    for (size_t i = 0; i < FFields.size(); ++i) {
      TField* F = FFields[i];
      if (!F) continue;
      if (F->IsBlob()) {
        std::unique_ptr<TStream> S = FTable->CreateBlobStream(F, bmRead);
        std::string Content(static_cast<size_t>(S->Size()), '\0');
        if (!Content.empty()) S->ReadBuffer(Content.data(), static_cast<int>(Content.size()));
        if (!Content.empty()) Values[i] = std::move(Content);
        continue;
      }
      std::vector<char> Native(static_cast<size_t>(F->DataSize()) + 1, '\0');
      if (!F->GetData(Native.data())) {
        // A number past the 64 bits of the field's native value travels
        // as its digits.
        std::string Digits;
        if (F->DataType() == ftLargeint && FTable->GetFieldDigits(F, Digits)) Values[i] = std::move(Digits);
        continue;
      }
      if (F->DataType() == ftString) {
        FTable->Translate(Native.data(), Native.data(), false);
        Values[i] = TrimFieldText(std::string(Native.data(), strnlen(Native.data(), Native.size())));
      } else {
        Values[i] = std::string(Native.data(), static_cast<size_t>(F->DataSize()));
      }
    }
    return true;
  }

  // Puts the table on a record that it shows; false when it shows none of
  // that number (deleted, or never there).
  bool Position(int64_t Row) { return (!FTable->IsEmpty() && FTable->RecNo() == Row) || Reread(Row); }
  // Position, reading the record again also when the table stands on it.
  bool Reread(int64_t Row) {
    return Row > 0 && Row <= INT32_MAX && FTable->MoveToShownRecord(static_cast<int>(Row)) && FTable->RecNo() == Row;
  }

  // Writes the given fields into the record being edited or appended and
  // posts it; a failure cancels the record.
  void Store(const TBdeRow& Values, const std::vector<bool>& Changed) {
    try {
      for (size_t i = 0; i < FFields.size() && i < Values.size(); ++i) {
        TField* F = FFields[i];
        if (!F || i >= Changed.size() || !Changed[i]) continue;
        if (F->IsBlob()) {
          std::unique_ptr<TStream> S = FTable->CreateBlobStream(F, bmWrite);
          if (Values[i]) S->WriteBuffer(Values[i]->data(), static_cast<int>(Values[i]->size()));
          CommitBlobStream(S.get());
        } else if (!Values[i]) {
          F->SetData(nullptr);
        } else if (BdeValueIsDigits(F->DataType(), *Values[i])) {
          if (!FTable->SetFieldDigits(F, *Values[i]))
            DatabaseErrorFmt(SInvalidIntegerValue, {*Values[i], F->DisplayName()});
        } else {
          std::vector<char> Native(static_cast<size_t>(F->DataSize()) + 1, '\0');
          std::memcpy(Native.data(), Values[i]->data(), std::min(Values[i]->size(), Native.size() - 1));
          if (F->DataType() == ftString) FTable->Translate(Native.data(), Native.data(), true);
          F->SetData(Native.data());
        }
      }
      FTable->Post();
    } catch (...) {
      FTable->Cancel();
      throw;
    }
  }

  std::unique_ptr<TVxDbfNtx> FTable;
  std::vector<TField*> FFields;
  bool FWrite;
  std::string FRefusal;
  // The row the last step read (0: none since).
  int64_t FStepped = 0;
};

TBdeDbfOptions OptionsOf(TTable* Table) {
  TBdeDbfOptions Options;
  Options.Write = !Table->ReadOnly();
  Options.Exclusive = Table->Exclusive();
  Options.IndexName = Table->IndexName();
  std::vector<std::string> Named;
  for (int i = 0; i < Table->IndexFiles()->Count(); ++i) Named.push_back(Table->IndexFiles()->Strings(i));
  Options.IndexFilesNamed = NamedIndexFiles(Table->TableFileName(), Named, Table->DatabaseName(), Options.IndexFiles);
  return Options;
}

}  // namespace

std::unique_ptr<TBdeCursor> OpenDbfTableCursor(TTable* Table) {
  return EngineStep([&]() -> std::unique_ptr<TBdeCursor> {
    return std::make_unique<TDbfTableCursor>(Table->TableFileName(), OptionsOf(Table));
  });
}

void CreateDbfTable(TTable* Table) {
  // A new table does not fit the index files of the one it replaces (nor
  // files that may be its indexes): they would be left wrong.
  const TBdeDbfOptions Options = OptionsOf(Table);
  if (!Options.IndexFiles.empty())
    DatabaseErrorFmt("Table %s is not created: its index files would no longer fit it", {Table->TableFileName()},
                     Table);
  const std::string Refusal = DbfWriteRefusal(Table->TableFileName(), Options);
  if (!Refusal.empty()) DatabaseError(Refusal, Table);
  EngineStep([&] {
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table->TableFileName());
    T.SetOEM(true);
    T.AccessMode()->SetAccessMode(fmOpenReadWrite | fmShareExclusive);
    TFieldDefs* Defs = Table->FieldDefs();
    if (Defs->Count() == 0) DatabaseError("A table needs at least one field", Table);
    for (int i = 0; i < Defs->Count(); ++i) {
      TFieldDef* D = Defs->Items(i);
      DbfDescriptorOf(D->Name(), D->DataType(), D->Size(), D->Precision(), T.DBFFieldDefs()->Add());
    }
    T.CreateTable();
  });
}

}  // namespace vx
