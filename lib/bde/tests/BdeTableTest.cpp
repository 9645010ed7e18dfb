// TTable over the DBF engine on the DOS suite's tables: reading (deleted
// records hidden, texts decoded and without their padding), the order of a
// named index, filters, editing with the index files kept sound, the
// refusal to write a table whose index files are not named, and new tables.
#include <functional>

#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "rtl/DateTime.h"
#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "testing/bde/BdeTestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx::testing {
namespace {

class BdeTable : public DosSuiteTest {
 protected:
  std::unique_ptr<TTable> Table(const std::string& Folder, const std::string& Name) {
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName(Folder);
    T->SetTableName(Name);
    return T;
  }
};

TEST_F(BdeTable, ReadsTheDosSuitesTable) {
  auto T = Table("C:\\BER\\CEGEK\\ALFA", "SZEMELY.DBF");
  T->SetReadOnly(true);
  T->Open();
  ASSERT_EQ(T->FieldCount(), 4);
  EXPECT_EQ(T->FieldByName("TSZAM")->DataType(), ftInteger);
  EXPECT_EQ(T->FieldByName("NEV")->DataType(), ftString);
  EXPECT_EQ(T->FieldByName("NEV")->Size(), 30);
  EXPECT_EQ(T->FieldByName("SZULDAT")->DataType(), ftDate);
  EXPECT_EQ(T->FieldByName("AKTIV")->DataType(), ftBoolean);
  EXPECT_EQ(Rows(*T),
            "1|Kovács Éva|1980.05.17.|True\n"
            "2|Nagy Ödön|1975.11.02.|True\n"
            "3|Szűts Gábor|1990.01.30.|False\n");
  EXPECT_FALSE(T->CanModify());
  T->First();
  EXPECT_THROW(T->Edit(), EDatabaseError);
}

TEST_F(BdeTable, HidesDeletedRecordsAndFollowsANamedIndex) {
  auto T = Table("C:\\BER\\2024", "tuldat");
  T->SetTableType(ttDBase);
  T->IndexFiles()->Add("TULDATX");
  T->SetIndexName("TULDATX");
  T->Open();
  // The key is STR(TSZAM,5)+EAZON; record 5 (3, C01) is deleted.
  T->Last();
  EXPECT_EQ(T->FieldByName("ERTEK")->AsString(), "298000");
  T->First();
  EXPECT_EQ(Rows(*T),
            "1|A01|350000\n"
            "1|A02|25000\n"
            "2|A01|410000\n"
            "2|B01|12000\n"
            "3|A01|298000\n");
  T->Close();
  T->SetIndexName("NINCS");
  EXPECT_THROW(T->Open(), EDatabaseError);
}

TEST_F(BdeTable, EditsKeepTheIndexSoundAndReachTheDisk) {
  auto T = Table("C:\\BER\\2024", "TULDAT.DBF");
  T->IndexFiles()->Add("TULDATX.NTX");
  T->Open();
  ASSERT_TRUE(T->Locate("TSZAM;EAZON", VarArrayOf({2, "B01"}), {}));
  T->Edit();
  T->FieldByName("EAZON")->SetAsString("A00");
  T->FieldByName("ERTEK")->SetAsString("O'Brien");
  T->Post();
  T->AppendRecord({4, "A01", "új"});
  ASSERT_TRUE(T->Locate("TSZAM;EAZON", VarArrayOf({1, "A02"}), {}));
  T->Delete();
  T->Close();

  const std::string Data = "C:\\BER\\2024\\TULDAT.DBF";
  EXPECT_EQ(IndexProblems("C:\\BER\\2024\\TULDATX.NTX", Data), "");
  auto Again = Table("C:\\BER\\2024", "TULDAT.DBF");
  Again->IndexFiles()->Add("TULDATX");
  Again->SetIndexName("TULDATX");
  Again->SetReadOnly(true);
  Again->Open();
  EXPECT_EQ(Rows(*Again),
            "1|A01|350000\n"
            "2|A00|O'Brien\n"
            "2|A01|410000\n"
            "3|A01|298000\n"
            "4|A01|új\n");
}

TEST_F(BdeTable, AChangeThatItsIndexesWouldNotFollowIsRefused) {
  auto T = Table("C:\\BER\\2024", "TULDAT.DBF");
  T->Open();
  T->First();
  try {
    T->Edit();
    FAIL() << "edited a table whose index files are not named";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message().find("TULDATX.NTX"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("index files are not named"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(T->State(), dsBrowse);
  T->Close();
  // Named for the session, they are opened and kept.
  NameIndexFiles();
  T->Open();
  T->Edit();
  T->FieldByName("EAZON")->SetAsString("Z99");
  T->Post();
  T->Close();
  EXPECT_EQ(IndexProblems("C:\\BER\\2024\\TULDATX.NTX", "C:\\BER\\2024\\TULDAT.DBF"), "");
}

// The DOS programs name their index files freely: an NTX file of any name
// beside the table (p_name.ntx beside people.dbf) keeps SQL and the TTable
// from writing the table until its indexes are named, or the session says
// that it has none.
TEST_F(BdeTable, AnIndexOfAnyNameBesideTheTableStopsWritesUntilNamed) {
  std::filesystem::create_directory(Dir.Path() / "PEOPLE");
  for (const std::string File : {"people.dbf", "people.dbt", "p_name.ntx", "orders.dbf"})
    std::filesystem::copy_file(FixturePath("clipper/" + File), Dir.Path() / "PEOPLE" / File);
  auto Sql = [](const std::string& Text) {
    TQuery Q(nullptr);
    Q.SetDatabaseName("C:\\PEOPLE");
    Q.SQL()->SetText(Text);
    Q.ExecSQL();
    return Q.RowsAffected();
  };
  auto Edit = [this](const std::string& Name) {
    auto T = Table("C:\\PEOPLE", Name);
    T->Open();
    T->First();
    T->Edit();
    T->Fields()->Fields(0)->SetAsString("Zoltán");
    T->Post();
  };
  const std::function<void()> Writes[] = {[&] { Sql("UPDATE PEOPLE SET NAME = 'Zoltán' WHERE rowid = 2"); },
                                          [&] { Edit("PEOPLE.DBF"); }, [&] { Edit("ORDERS.DBF"); }};
  for (const auto& Write : Writes) {
    try {
      Write();
      ADD_FAILURE() << "written beside an index that is not named";
    } catch (const EDatabaseError& E) {
      EXPECT_NE(E.Message().find("p_name.ntx"), std::string::npos) << E.Message();
    }
  }
  Session()->SetTableIndexFiles("C:\\PEOPLE\\PEOPLE.DBF", {"P_NAME"});
  Session()->SetTableIndexFiles("C:\\PEOPLE\\ORDERS.DBF", {});
  for (const auto& Write : Writes) Write();
  EXPECT_EQ(IndexProblems("C:\\PEOPLE\\P_NAME.NTX", "C:\\PEOPLE\\PEOPLE.DBF"), "");
}

// The session names the DOS suite's fold of UPPER(): a key written through
// a TTable into an index that shows no fold yet folds so.
TEST_F(BdeTable, TheSessionNamesTheDosSuitesUpperFold) {
  std::filesystem::create_directory(Dir.Path() / "FOLD");
  auto T = Table("C:\\FOLD", "NEVEK.DBF");
  T->FieldDefs()->Add("NEV", ftString, 10);
  T->CreateTable();
  {
    TVxDbfNtx Dos(nullptr);
    Dos.SetDBFFileName("C:\\FOLD\\NEVEK.DBF");
    Dos.AccessMode()->SetAccessMode(fmOpenReadWrite | fmShareExclusive);
    Dos.Open();
    auto* I = static_cast<TVxNtxIndex*>(Dos.Indexes()->Add());
    I->SetNTXFileName("C:\\FOLD\\NEVU.NTX");
    I->SetKeyExpresion("UPPER(NEV)");
    I->CreateIndex(false);
  }
  Session()->SetTableIndexFiles("C:\\FOLD\\NEVEK.DBF", {"NEVU"});
  Session()->SetDosUpperAscii(true);
  T->Open();
  T->AppendRecord({"ádám"});
  T->Close();
  Session()->SetDosUpperAscii(false);
  TVxDbfNtx Check(nullptr);
  Check.SetDBFFileName("C:\\FOLD\\NEVEK.DBF");
  Check.SetOEM(true);
  auto* I = static_cast<TVxNtxIndex*>(Check.Indexes()->Add());
  I->SetNTXFileName("C:\\FOLD\\NEVU.NTX");
  Check.Open();
  EXPECT_EQ(I->SeekKey("áDáM      ", false, false, 0), 1) << "only a to z folded";
}

TEST_F(BdeTable, FiltersInTheEnginesLanguageAndByHandler) {
  auto T = Table("C:\\BER\\2024", "TULDAT.DBF");
  T->SetReadOnly(true);
  T->SetFilter("TSZAM = 2 .OR. EAZON = 'A02'");
  T->SetFiltered(true);
  T->Open();
  EXPECT_EQ(Rows(*T), "1|A02|25000\n2|A01|410000\n2|B01|12000\n");
  EXPECT_EQ(T->RecordCount(), 3);
  T->OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("TSZAM")->AsInteger() == 2; };
  T->SetFilter("");
  EXPECT_EQ(Rows(*T), "2|A01|410000\n2|B01|12000\n");
  // A text ending in "*" matches the values that begin with the rest of it;
  // a value shorter than that rest (the field comes without its padding)
  // does not.
  T->OnFilterRecord = nullptr;
  T->SetFilter("EAZON = 'A0*'");
  EXPECT_EQ(Rows(*T), "1|A01|350000\n1|A02|25000\n2|A01|410000\n3|A01|298000\n");
  T->SetFilter("EAZON = 'A01X*'");
  EXPECT_EQ(Rows(*T), "");
  // FindFirst and FindNext apply the filter while it is off.
  T->SetFiltered(false);
  T->SetFilter("EAZON = 'A01'");
  T->OnFilterRecord = nullptr;
  ASSERT_TRUE(T->FindFirst());
  EXPECT_EQ(T->RecNo(), 1);
  ASSERT_TRUE(T->FindNext());
  EXPECT_EQ(T->RecNo(), 3);
  ASSERT_TRUE(T->FindNext());
  EXPECT_EQ(T->RecNo(), 6);
  EXPECT_FALSE(T->FindNext());
  EXPECT_EQ(T->RecNo(), 6);
  T->SetFilter("NINCS = 1");
  EXPECT_THROW(T->FindFirst(), EDatabaseError);
}

// The engine's language reads numbers as the DOS programs do: a field's
// 0.30 is the literal 0.3, a literal is a number wherever it stands, a
// blank N and L count as 0 and false and a blank D is the empty date.
TEST_F(BdeTable, FiltersReadNumbersAsTheDosPrograms) {
  auto T = Table("C:\\BER", "SZAMOK.DBF");
  T->FieldDefs()->Add("AR", ftFloat)->SetPrecision(2);
  T->FieldDefs()->Add("DB", ftInteger);
  T->FieldDefs()->Add("JO", ftBoolean);
  T->FieldDefs()->Add("NAP", ftDate);
  T->CreateTable();
  T->Open();
  T->AppendRecord({0.1, 3, true, VarFromDateTime(EncodeDate(2004, 3, 15))});
  T->AppendRecord({0.3, -2, false, Null()});
  T->AppendRecord({Null(), Null(), Null(), Null()});
  struct Case {
    const char* Filter;
    const char* Rows;
  } Cases[] = {
      {"AR = 0.1", "0,1|3|True|2004.03.15.\n"},
      {"AR >= 0.3", "0,3|-2|False|\n"},
      {"AR + 0.2 = 0.5", "0,3|-2|False|\n"},
      {"DB < 0", "0,3|-2|False|\n"},
      {"DB = 0 .AND. AR = 0", "|||\n"},
      {"JO = .F.", "0,3|-2|False|\n|||\n"},
      {"JO", "0,1|3|True|2004.03.15.\n"},
      {"DB = 1 + 2", "0,1|3|True|2004.03.15.\n"},
      {"AR = 0.1 + 0.2", "0,3|-2|False|\n"},
      {"NAP + 1 = GETDATE('2004.03.16.')", "0,1|3|True|2004.03.15.\n"},
      {"YEAR(NAP) = 0", "0,3|-2|False|\n|||\n"},
  };
  T->SetFiltered(true);
  for (const Case& C : Cases) {
    T->SetFilter(C.Filter);
    T->First();
    EXPECT_EQ(Rows(*T), C.Rows) << C.Filter;
  }
}

// An integer N field whose digits pass 64 bits (N(20) holding
// 99999999999999999999) reads as Null in the field, but as the real it is
// in a condition, as the DOS programs read it; a blank one counts as 0.
TEST_F(BdeTable, FiltersReadIntegersPastSixtyFourBitsAsReals) {
  MakeDbf((Dir.Path() / "BER" / "NAGY.DBF").string(), {{"N20", 'N', 20}},
          {{{"99999999999999999999"}}, {{"-9999999999999999999"}}, {{"5"}}, {{"0"}}, {{""}}, {{"-1"}}});
  auto T = Table("C:\\BER", "NAGY.DBF");
  T->SetReadOnly(true);
  T->Open();
  EXPECT_EQ(T->FieldByName("N20")->AsString(), "99999999999999999999") << "the field's own value";
  struct Case {
    const char* Filter;
    const char* RecNos;
  } Cases[] = {
      {"N20 > 0", "13"},
      {"N20 = 0", "45"},
      {"N20 < 0", "26"},
      {"N20 = 99999999999999999999", "1"},
      {"N20 < -9223372036854775807", "2"},
  };
  T->SetFiltered(true);
  for (const Case& C : Cases) {
    T->SetFilter(C.Filter);
    std::string Shown;
    for (T->First(); !T->Eof(); T->Next()) Shown += std::to_string(T->RecNo());
    EXPECT_EQ(Shown, C.RecNos) << C.Filter;
  }
}

TEST_F(BdeTable, CreatesATableFromFieldDefinitions) {
  auto T = Table("C:\\BER", "UJ.DBF");
  EXPECT_FALSE(T->Exists());
  T->FieldDefs()->Add("NEV", ftString, 20);
  T->FieldDefs()->Add("DB", ftInteger);
  T->FieldDefs()->Add("AR", ftFloat)->SetPrecision(2);
  T->FieldDefs()->Add("NAP", ftDate);
  T->FieldDefs()->Add("JO", ftBoolean);
  T->FieldDefs()->Add("MEGJ", ftMemo);
  T->CreateTable();
  EXPECT_TRUE(T->Exists());
  T->Open();
  T->Append();
  T->FieldByName("NEV")->SetAsString("Őszibarack");
  T->FieldByName("DB")->SetAsInteger(12);
  T->FieldByName("AR")->SetAsFloat(349.5);
  T->FieldByName("NAP")->SetAsDateTime(EncodeDate(2024, 2, 29));
  T->FieldByName("JO")->SetAsBoolean(true);
  T->FieldByName("MEGJ")->SetAsString("hosszú megjegyzés");
  T->Post();
  T->Close();
  T->FieldDefs()->Clear();
  T->Open();
  EXPECT_EQ(T->FieldByName("AR")->DataType(), ftFloat);
  EXPECT_EQ(Rows(*T), "Őszibarack|12|349,5|2024.02.29.|True|hosszú megjegyzés\n");

  // What a dBASE table cannot hold is refused before anything is written.
  auto Bad = Table("C:\\BER", "ROSSZ.DBF");
  Bad->FieldDefs()->Add("PONT", ftDateTime);
  EXPECT_THROW(Bad->CreateTable(), EDatabaseError);
  Bad->FieldDefs()->Clear();
  Bad->FieldDefs()->Add("NAGYON_HOSSZU", ftString, 5);
  EXPECT_THROW(Bad->CreateTable(), EDatabaseError);
  EXPECT_FALSE(Bad->Exists());
}

// Another program's edit of the row a TTable stands on shows after a
// Refresh, and after a move to that row during which a BeforeScroll handler
// had it written.
TEST_F(BdeTable, ARowIsShownAsTheFileHoldsItAfterARefreshAndAfterAHandler) {
  auto Open = [&] {
    auto T = Table("C:\\BER\\2024", "TULDAT.DBF");
    T->IndexFiles()->Add("TULDATX");
    T->SetIndexName("TULDATX");
    T->Open();
    return T;
  };
  auto Shown = Open(), Other = Open();
  auto Write = [&](int Tszam, const char* Eazon, const char* Ertek) {
    ASSERT_TRUE(Other->Locate("TSZAM;EAZON", VarArrayOf({Tszam, Eazon}), {}));
    Other->Edit();
    Other->FieldByName("ERTEK")->SetAsString(Ertek);
    Other->Post();
  };
  Shown->First();
  ASSERT_EQ(Shown->FieldByName("ERTEK")->AsString(), "350000");
  Write(1, "A01", "351000");
  Shown->Refresh();
  EXPECT_EQ(Shown->FieldByName("ERTEK")->AsString(), "351000");

  ASSERT_TRUE(Shown->Locate("TSZAM;EAZON", VarArrayOf({2, "B01"}), {}));
  const int RecNo = Shown->RecNo();
  Shown->First();
  Shown->BeforeScroll = [&](TDataSet*) {
    Shown->BeforeScroll = nullptr;
    Write(2, "B01", "12500");
  };
  Shown->SetRecNo(RecNo);
  EXPECT_EQ(Shown->RecNo(), RecNo);
  EXPECT_EQ(Shown->FieldByName("ERTEK")->AsString(), "12500");
}

TEST_F(BdeTable, AnExclusiveTableKeepsOthersOut) {
  auto First = Table("C:\\BER\\DATA", "TULDEF.DBF");
  First->SetExclusive(true);
  First->IndexFiles()->Add("TULDEFI1");
  First->Open();
  auto Second = Table("C:\\BER\\DATA", "TULDEF.DBF");
  Second->SetReadOnly(true);
  EXPECT_ANY_THROW(Second->Open());
  First->Close();
  Second->Open();
  EXPECT_EQ(Second->FieldByName("MEGNEV")->AsString(), "Alapbér");
}

}  // namespace
}  // namespace vx::testing
