// A value that cannot be read (an invalid date, a damaged number, a logical
// of another letter) is Null on every road to a table: the DBF engine's
// filter, its index FOR conditions and its conditions, TTable's filter, and
// SQL. An integer past 64 bits can be read, as its real: it is a value on
// every road, and TTable reads and writes it as the engine does.
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/CalcFields.h"
#include "data/FieldDefs.h"
#include "data/FieldTypes.h"
#include "dbf/DbfExprParser.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "testing/bde/BdeTestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx::testing {
namespace {

class UnreadableValue : public DosSuiteTest {
 protected:
  // Record 1 reads whole; 2 and 3 hold slots that read as no value; 4 is
  // blank; 5 holds a date that no calendar has. N20 holds integers past 64
  // bits in records 1 and 2, and in record 3 a real, which no integer
  // field reads.
  UnreadableValue() : File((Dir.Path() / "BER" / "2024" / "NULLAK.DBF").string()) {
    MakeDbf(File, {{"ID", 'N', 3}, {"D1", 'D', 8}, {"N1", 'N', 5}, {"L1", 'L', 1}, {"N20", 'N', 20}},
            {{{"1", "20240131", "7", "T", "12345678901234567890"}},
             {{"2", "20241345", "12a", "?", "-9900000000000000000"}},
             {{"3", "20240229", "1.5.3", std::string(1, '\0'), "1E19"}},
             {{"4", "", "", "", ""}},
             {{"5", "20230229", "-5", "F", "7"}}});
  }

  // The record numbers a condition takes in through the engine's own
  // filter, checked to be those of its conditions and of an index FOR
  // condition of the same text.
  std::string ByEngine(const std::string& Condition) {
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(File);
    T.Open();
    TVxDbfExprParser Parser(&T, poExtSyntax, {}, "", "");
    Parser.SetFilterExpr(Condition, {}, "", poExtSyntax);
    std::string ByCondition;
    for (T.First(); !T.Eof(); T.Next())
      if (Parser.EvaluateCondition()) ByCondition += std::to_string(T.RecNo());
    T.SetFilter(Condition);
    T.SetFiltered(true);
    const std::string Filtered = RecNos(T);
    T.Close();

    TVxDbfNtx Indexed(nullptr);
    Indexed.SetDBFFileName(File);
    Indexed.AccessMode()->SetAccessMode(0x12);
    Indexed.Open();
    auto* Index = static_cast<TVxNtxIndex*>(Indexed.Indexes()->Add());
    Index->SetNTXFileName((Dir.Path() / "nullak.ntx").string());
    Index->SetKeyExpresion("STR(ID, 3)");
    Index->SetForExpresion(Condition);
    Index->CreateIndex(true);
    EXPECT_EQ(RecNos(Indexed), Filtered) << Condition << " as a FOR condition";
    EXPECT_EQ(ByCondition, Filtered) << Condition << " as a condition";
    return Filtered;
  }

  std::string ByTable(const std::string& Filter) {
    TTable T(nullptr);
    T.SetDatabaseName("C:\\BER\\2024");
    T.SetTableName("NULLAK.DBF");
    T.SetReadOnly(true);
    T.SetFilter(Filter);
    T.SetFiltered(true);
    T.Open();
    return RecNos(T);
  }

  std::string BySql(const std::string& Where) {
    TQuery Q(nullptr);
    Q.SetDatabaseName("C:\\BER\\2024");
    Q.SQL()->SetText("SELECT ID FROM NULLAK WHERE " + Where + " ORDER BY ID");
    Q.Open();
    std::string Ids;
    for (; !Q.Eof(); Q.Next()) Ids += Q.Fields()->Fields(0)->AsString();
    return Ids;
  }

  // A condition and the records it takes in.
  struct TCase {
    const char* Condition;
    const char* Records;
  };
  void ExpectThroughTheEngineAndTTable(const TCase& C) {
    EXPECT_EQ(ByEngine(C.Condition), C.Records) << C.Condition << " through the engine";
    EXPECT_EQ(ByTable(C.Condition), C.Records) << C.Condition << " through TTable";
  }

  static std::string RecNos(TDataSet& D) {
    std::string Out;
    for (D.First(); !D.Eof(); D.Next()) Out += std::to_string(D.RecNo());
    return Out;
  }

  std::string File;
};

TEST_F(UnreadableValue, IsNullOnEveryRoad) {
  for (const TCase& C : std::initializer_list<TCase>{
           {"D1 IS NULL", "245"},
           {"D1 IS NOT NULL", "13"},
           {"N1 IS NULL", "234"},
           {"N1 IS NOT NULL", "15"},
           {"L1 IS NULL", "234"},
           {"L1 IS NOT NULL", "15"},
           {"D1 IS NULL AND N1 IS NOT NULL", "5"},
           {"N20 IS NULL", "34"},
           {"N20 IS NOT NULL", "125"},
           {"N20 > 1E19", "1"},
           {"N20 < -1E18", "2"},
       }) {
    ExpectThroughTheEngineAndTTable(C);
    EXPECT_EQ(BySql(C.Condition), C.Records) << C.Condition << " through SQL";
  }
}

// In the engine's comparisons a Null number still counts as 0 and a Null
// logical as false, as the DOS programs read a blank one; only IS NULL
// tells them apart.
TEST_F(UnreadableValue, ComparisonsReadNullAsTheDosProgramsReadABlank) {
  for (const TCase& C : std::initializer_list<TCase>{
           {"N1 = 0", "234"},
           {"N1 < 0", "5"},
           {"L1 = .F.", "2345"},
           {"NOT L1", "2345"},
           {"N1 = 0 AND N1 IS NOT NULL", ""},
           {"N20 = 0", "34"},
           {"N20 = 12345678901234567890", "1"},
       })
    ExpectThroughTheEngineAndTTable(C);
}

// The large integer field of each road reads the same, record by record:
// the digits and the real of a number past 64 bits, Null for the real and
// the blank slot. Its AsLargeInt and AsInteger refuse such a number with
// the field's range error; they never read it as 0.
TEST_F(UnreadableValue, ANumberPastSixtyFourBitsReadsAlikeOnEveryRoad) {
  TVxDbfNtx Engine(nullptr);
  Engine.SetDBFFileName(File);
  Engine.AccessMode()->SetAccessMode(0x40);
  Engine.Open();
  TTable Table(nullptr);
  Table.SetDatabaseName("C:\\BER\\2024");
  Table.SetTableName("NULLAK.DBF");
  Table.SetReadOnly(true);
  Table.Open();
  TQuery Sql(nullptr);
  Sql.SetDatabaseName("C:\\BER\\2024");
  Sql.SQL()->SetText("SELECT N20 FROM NULLAK ORDER BY ID");
  Sql.Open();
  const char* const Digits[] = {"12345678901234567890", "-9900000000000000000", "", "", "7"};
  for (int RecNo = 1; RecNo <= 5; ++RecNo, Sql.Next()) {
    Engine.SetRecNo(RecNo);
    Table.SetRecNo(RecNo);
    const std::string Record = "record " + std::to_string(RecNo);
    TField* Read = Engine.FieldByName("N20");
    const double Real = std::strtod(Digits[RecNo - 1], nullptr);
    EXPECT_EQ(Sql.Fields()->Fields(0)->IsNull(), !*Digits[RecNo - 1]) << Record << " through SQL";
    EXPECT_EQ(Sql.Fields()->Fields(0)->AsFloat(), Real) << Record << " through SQL";
    for (TField* F : {Read, Table.FieldByName("N20")}) {
      const std::string Road = Record + (F == Read ? " through the engine" : " through TTable");
      EXPECT_EQ(F->IsNull(), !*Digits[RecNo - 1]) << Road;
      EXPECT_EQ(F->AsString(), Digits[RecNo - 1]) << Road;
      EXPECT_EQ(F->DisplayText(), Digits[RecNo - 1]) << Road;
      EXPECT_EQ(F->AsFloat(), Real) << Road;
      EXPECT_EQ(VarIsNull(F->Value()) ? 0.0 : F->Value().AsDouble(), Real) << Road;
      if (RecNo > 2) continue;
      for (const auto& AsInteger : {std::function<void()>([F] { static_cast<TLargeintField*>(F)->AsLargeInt(); }),
                                    std::function<void()>([F] { F->AsInteger(); })}) {
        try {
          AsInteger();
          ADD_FAILURE() << Road << ": read as an integer";
        } catch (const EDatabaseError& E) {
          EXPECT_EQ(std::string(E.what()), std::string(Digits[RecNo - 1]) +
                                               " is not a valid value for field 'N20'. The allowed range is "
                                               "-9223372036854775808 to 9223372036854775807")
              << Road;
        }
      }
    }
  }
}

// Through TTable such a number written back as it was read (as its digits,
// its real, its Value) stores the same slot; a real or digits given store
// what the engine stores for them, one too wide for the field is refused
// naming it, and the field's validation sees the number written.
TEST_F(UnreadableValue, TTableWritesANumberPastSixtyFourBitsAsTheEngineDoes) {
  Session()->SetTableIndexFiles("C:\\BER\\2024\\NULLAK.DBF", {});
  auto Records = [&] {
    const std::string Bytes = ReadFileBytes(File);
    return Bytes.substr(static_cast<unsigned char>(Bytes[8]) | static_cast<unsigned char>(Bytes[9]) << 8);
  };
  auto EngineReads = [&](int RecNo) {
    TVxDbfNtx Engine(nullptr);
    Engine.SetDBFFileName(File);
    Engine.AccessMode()->SetAccessMode(0x40);
    Engine.Open();
    Engine.SetRecNo(RecNo);
    return Engine.FieldByName("N20")->AsString();
  };
  const std::string Before = Records();
  TTable Table(nullptr);
  Table.SetDatabaseName("C:\\BER\\2024");
  Table.SetTableName("NULLAK.DBF");
  Table.Open();
  TField* N20 = Table.FieldByName("N20");
  for (int RecNo : {1, 2, 5}) {
    Table.SetRecNo(RecNo);
    Table.Edit();
    N20->SetAsString(N20->AsString());
    N20->SetValue(Variant(N20->AsString()));
    // The real of record 1 is not its number: only the others go back as reals.
    if (RecNo != 1) {
      N20->SetAsFloat(N20->AsFloat());
      N20->SetValue(N20->Value());
    }
    Table.Post();
  }
  EXPECT_EQ(Records(), Before);

  Table.SetRecNo(4);
  Table.Edit();
  N20->SetAsFloat(1E19);
  EXPECT_EQ(N20->AsString(), "10000000000000000000") << "before the post";
  Table.Post();
  EXPECT_EQ(EngineReads(4), "10000000000000000000");
  Table.Edit();
  N20->SetValue(Variant("-9223372036854775809"));
  EXPECT_EQ(N20->AsFloat(), -9223372036854775809.0) << "before the post";
  Table.Post();
  EXPECT_EQ(N20->AsString(), "-9223372036854775809");
  EXPECT_EQ(EngineReads(4), "-9223372036854775809");

  Table.Edit();
  for (const std::function<void()>& TooWide : {std::function<void()>([&] { N20->SetAsFloat(-1E20); }),
                                              std::function<void()>([&] { N20->SetAsString("123456789012345678901"); })}) {
    try {
      TooWide();
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& E) {
      EXPECT_NE(std::string(E.what()).find("N20"), std::string::npos) << E.what();
    }
  }
  EXPECT_EQ(N20->AsString(), "-9223372036854775809") << "the refused values left it";
  std::string Validated;
  N20->OnValidate = [&](TField* F) {
    Validated = F->AsString();
    throw EDatabaseError("refused");
  };
  EXPECT_THROW(N20->SetAsFloat(1E19), EDatabaseError);
  EXPECT_EQ(Validated, "10000000000000000000");
  EXPECT_EQ(N20->AsString(), "-9223372036854775809");
  Table.Cancel();
  EXPECT_EQ(EngineReads(4), "-9223372036854775809");
}

// A calculated field and a lookup field that copy such a number, over the
// engine's table and over TTable, show it: as its real, and as the real's
// digits.
TEST_F(UnreadableValue, CalculatedAndLookupFieldsCarryANumberPastSixtyFourBits) {
  TVxDbfNtx Source(nullptr);
  Source.SetDBFFileName(File);
  Source.AccessMode()->SetAccessMode(0x40);
  Source.Open();
  // The engine's calculated fields are its own definitions; TTable's are
  // fields beside the table's.
  TVxDbfNtx Engine(nullptr);
  Engine.SetDBFFileName(File);
  Engine.AccessMode()->SetAccessMode(0x40);
  for (TFieldKind Kind : {fkCalculated, fkLookup}) {
    TCalcField* C = Engine.CalcFields()->Add();
    C->SetFieldName(Kind == fkCalculated ? "COPY" : "FOUND");
    C->SetFieldKind(Kind);
    C->SetDataType(ftLargeint);
    if (Kind == fkCalculated) continue;
    C->SetLookupDataset(&Source);
    C->SetKeyFields("ID");
    C->SetLookupKeyFields("ID");
    C->SetLookupResultField("N20");
  }
  TTable Table(nullptr);
  Table.SetDatabaseName("C:\\BER\\2024");
  Table.SetTableName("NULLAK.DBF");
  Table.SetReadOnly(true);
  Table.FieldDefs()->Update();
  for (const char* Name : {"ID", "N20"}) Table.FieldDefs()->Find(Name)->CreateField(&Table);
  for (TFieldKind Kind : {fkCalculated, fkLookup}) {
    auto* F = new TLargeintField(&Table);
    F->SetFieldName(Kind == fkCalculated ? "COPY" : "FOUND");
    F->SetFieldKind(Kind);
    if (Kind == fkLookup) {
      F->SetLookupDataSet(&Source);
      F->SetKeyFields("ID");
      F->SetLookupKeyFields("ID");
      F->SetLookupResultField("N20");
    }
    F->SetDataSet(&Table);
  }
  for (TDataSet* D : std::initializer_list<TDataSet*>{&Engine, &Table}) {
    D->OnCalcFields = [](TDataSet* S) { S->FieldByName("COPY")->SetValue(S->FieldByName("N20")->Value()); };
    D->Open();
    const std::string Name = D == &Engine ? "the engine's " : "TTable's ";
    for (const char* Field : {"COPY", "FOUND"}) {
      std::vector<std::string> Shown;
      for (D->First(); !D->Eof(); D->Next()) {
        TField* F = D->FieldByName(Field);
        Shown.push_back(F->IsNull() ? "-" : F->AsString());
        EXPECT_EQ(F->AsFloat(), D->FieldByName("N20")->AsFloat()) << Name << Field << " of " << D->RecNo();
      }
      EXPECT_EQ(Shown, (std::vector<std::string>{"12345678901234567168", "-9900000000000000000", "-", "-", "7"}))
          << Name << Field;
    }
    D->Close();
  }
}

}  // namespace
}  // namespace vx::testing
