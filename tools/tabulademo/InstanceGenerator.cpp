/*
 * Generates and deletes form instances the way the suite's generator and delete programs would,
 * writing into TulDatF (one record per instance), TulDatL (its items) and TulDat (each item's
 * typed values). A command tail becomes a TInstanceRequest. GenerateInstance looks the kind up in
 * NyVany, fills inputs from a /K key and checks them against the kind's INPUT list, then builds
 * the instance key. It then reads the months from bIdoszak and the persons in scope from Szemely,
 * and turns the kind's TulDef rows into items whose values come from person or company sources. An
 * instance with the same kind and key is rewritten and keeps its serial. Every table is opened
 * through SystemCtrl, so OpenDemoSystem and SelectDemoCompany must run first; they decide whose
 * tables are used.
 */
#include "InstanceGenerator.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "DemoSchema.h"
#include "core/StrUtil.h"
#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/CodePages.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"

namespace vx::demo {

namespace {

// KindWidth matches the 10-character NYOMT_ID columns and KeyWidth the 20-character TulDatF
// COMMENT. Kinds and keys are padded to these widths so they compare equal to the stored,
// blank-padded values.
constexpr int KindWidth = 10;
constexpr int KeyWidth = 20;

std::string Field(TDataSet& T, const char* Name) { return T.FieldByName(Name)->AsString(); }
std::string Trimmed(TDataSet& T, const char* Name) { return AllTrimStr(Field(T, Name)); }

// --- The command tail -------------------------------------------------------------

// DOS words: blanks separate, double quotes group and are dropped.
std::vector<std::string> TailWords(const std::string& Tail) {
  std::vector<std::string> Words;
  std::string Word;
  // A quote sets InWord, so a word made only of quotes still counts as an empty word. Input a "b
  // c" d gives the three words a, b c and d.
  bool InWord = false, Quoted = false;
  for (char C : Tail) {
    if (C == '"') {
      Quoted = !Quoted;
      InWord = true;
    } else if ((C == ' ' || C == '\t') && !Quoted) {
      if (InWord) Words.push_back(Word);
      Word.clear();
      InWord = false;
    } else {
      Word += C;
      InWord = true;
    }
  }
  if (InWord) Words.push_back(Word);
  return Words;
}

// "a-b" into a and b; "a" into a and "".
void SplitRange(const std::string& Text, std::string& From, std::string& To) {
  // Only the first dash splits. "2401-2412" gives 2401 and 2412. "2401" has no dash, so substr
  // takes the whole text and To stays empty.
  size_t Dash = Text.find('-');
  From = AllTrimStr(Text.substr(0, Dash));
  To = Dash == std::string::npos ? std::string() : AllTrimStr(Text.substr(Dash + 1));
}

// --- Inputs and keys --------------------------------------------------------------

struct TInputs {
  bool PeriodRange = false, Period = false, PersonRange = false, Person = false, ExamDate = false;
};

TInputs ParseInputList(const std::string& Input) {
  TInputs In;
  // The token count is the number of semicolons plus one, and unknown tokens are ignored.
  // "$Idoszak_tolig;$Tszam" sets PeriodRange and Person. Whole-token comparison keeps $Idoszak
  // from matching $Idoszak_tolig.
  for (int i = 1; i <= CountChar(';', Input) + 1; ++i) {
    std::string Token = AllTrimStr(ExtractToken(Input, ";", i));
    if (SameText(Token, "$Idoszak_tolig")) In.PeriodRange = true;
    else if (SameText(Token, "$Idoszak")) In.Period = true;
    else if (SameText(Token, "$Tszam_tolig")) In.PersonRange = true;
    else if (SameText(Token, "$Tszam")) In.Person = true;
    else if (SameText(Token, "$Muvisz")) In.ExamDate = true;
  }
  return In;
}

// --- Values -----------------------------------------------------------------------

struct TPerson {
  // Born and Entered are yyyymmdd text for D values; EnteredDate and LeftDate are there for
  // comparing against months.
  std::string Tszam, Name, TaxId, Taj, Born, BirthPlace, Mother, Address, Job, Entered;
  TDateTime EnteredDate = 0, LeftDate = 0;  // 0: none
  bool HasLeft = false, Pensioner = false;
  int64_t Salary = 0;
  // Income is Salary summed over the requested months the person was employed. Quarter adds the
  // same amounts by calendar quarter of the month.
  int64_t Income = 0, Quarter[4] = {0, 0, 0, 0};
  int Months = 0;
};

struct TMonth {
  int Year, Month;
};

// Applies a per-thousand rate, rounding half up for non-negative amounts. Percent(333333, 150) =
// (49999950 + 500) / 1000 = 50000.
int64_t Percent(int64_t Amount, int64_t PerThousand) { return (Amount * PerThousand + 500) / 1000; }

std::string DateDigits(TDateTime D) { return FormatDateTime("yyyymmdd", D); }

// The typed text of a value: its type letter, a blank, the value.
struct TValue {
  // An empty Text means no value, and every caller skips such values. Typed gives the stored form:
  // Num(12) becomes "N 12", and Flag(true) becomes "L 1".
  char Type = 'C';
  std::string Text;
  bool Empty() const { return Text.empty(); }
  std::string Typed() const { return std::string(1, Type) + " " + Text; }
};

TValue Num(int64_t N) { return {'N', std::to_string(N)}; }
TValue Flag(bool B) { return {'L', B ? "1" : "0"}; }

bool IsPersonSource(const std::string& Source) {
  // This list alone sends a source to PersonValue rather than CompanyValue in BuildItems. A new
  // person source needs a case in PersonValue and a name here, or CompanyValue will reject it.
  static const char* const Names[] = {"NEV",     "ADOAZON", "TAJSZAM", "SZULDAT", "SZULHELY", "ANYJANEVE", "LAKCIM",
                                      "MUNKAKOR", "BELEPES", "NYUGDIJAS", "BER",   "JOVEDELEM", "SZJA",   "TBJ",
                                      "JOV_Q1",  "JOV_Q2",  "JOV_Q3",  "JOV_Q4",  "SZJA_Q1",  "SZJA_Q2",  "SZJA_Q3",
                                      "SZJA_Q4"};
  for (const char* N : Names)
    if (Source == N) return true;
  return false;
}

TValue PersonValue(const std::string& Source, const TPerson& P) {
  if (Source == "NEV") return {'C', P.Name};
  if (Source == "ADOAZON") return {'C', P.TaxId};
  if (Source == "TAJSZAM") return {'C', P.Taj};
  if (Source == "SZULDAT") return {'D', P.Born};
  if (Source == "SZULHELY") return {'C', P.BirthPlace};
  if (Source == "ANYJANEVE") return {'C', P.Mother};
  if (Source == "LAKCIM") return {'C', P.Address};
  if (Source == "MUNKAKOR") return {'C', P.Job};
  if (Source == "BELEPES") return {'D', P.Entered};
  if (Source == "NYUGDIJAS") return Flag(P.Pensioner);
  if (Source == "BER") return Num(P.Salary);
  if (Source == "JOVEDELEM") return Num(P.Income);
  // SZJA is 150 and TBJ 185 per thousand of the person's income, each rounded per person.
  if (Source == "SZJA") return Num(Percent(P.Income, 150));
  if (Source == "TBJ") return Num(Percent(P.Income, 185));
  // The digit after the prefix picks the quarter: JOV_Q3 reads Quarter[2], and SZJA_Q3 applies 150
  // per thousand to it.
  if (Source.size() == 6 && Source.compare(0, 5, "JOV_Q") == 0) return Num(P.Quarter[Source[5] - '1']);
  if (Source.size() == 7 && Source.compare(0, 6, "SZJA_Q") == 0) return Num(Percent(P.Quarter[Source[6] - '1'], 150));
  return {};
}

struct TContext {
  const TInstanceRequest* Request;
  std::vector<TPerson> Persons;  // in scope, in Tszam order
  std::string PeriodText;
};

TValue CompanyValue(const std::string& Source, const TContext& C) {
  // With no company list there is no company, so CEGNEV, CEGADOSZAM and CEGCIM come out empty and
  // are skipped.
  TVxSysCompany* Company = SystemCtrl()->HasCompanyList() ? SystemCtrl()->CurrentCompany() : nullptr;
  int64_t Income = 0, Tax = 0, Contribution = 0;
  // The totals are recomputed on every call. Tax and contribution sum each person's rounded
  // amount: two persons with 1003 each give 150 + 150 = 300, while 150 per thousand of the total
  // 2006 would round to 301.
  for (const TPerson& P : C.Persons) {
    Income += P.Income;
    Tax += Percent(P.Income, 150);
    Contribution += Percent(P.Income, 185);
  }
  if (Source == "CEGNEV") return {'C', Company ? Company->Name() : std::string()};
  if (Source == "CEGADOSZAM") {
    std::string Digits;
    // Only the digits of the tax number are kept, so separators in the company file do not reach
    // the form.
    if (Company)
      for (char Ch : Company->TaxNumber())
        if (Ch >= '0' && Ch <= '9') Digits += Ch;
    return {'C', Digits};
  }
  if (Source == "CEGCIM")
    return {'C', Company ? AllTrimStr(Company->PostCode() + " " + Company->City() + ", " + Company->Address()) : ""};
  if (Source == "IDOSZAK") return {'C', C.PeriodText};
  if (Source == "LETSZAM") return Num(static_cast<int64_t>(C.Persons.size()));
  if (Source == "OSSZJOV") return Num(Income);
  if (Source == "OSSZSZJA") return Num(Tax);
  if (Source == "OSSZTBJ") return Num(Contribution);
  // SZOCHO is rounded once, on the total income.
  if (Source == "SZOCHO") return Num(Percent(Income, 130));
  const TInstanceRequest& R = *C.Request;
  // The exam date loses its dots: 2024.05.15 becomes D 20240515.
  if (Source == "MUVISZ") return {'D', ReplaceAllStr(R.ExamDate, ".", "")};
  // Both employment flags are written only when an exam date was given; without one the value is
  // empty and skipped.
  if (Source == "MUVISZBAN") return R.ExamDate.empty() ? TValue{} : Flag(R.InEmployment);
  if (Source == "MUVISZKIVUL") return R.ExamDate.empty() ? TValue{} : Flag(R.OutOfEmployment);
  // A source in single quotes is a literal: 'X' yields the text X.
  if (Source.size() >= 2 && Source.front() == '\'' && Source.back() == '\'') return {'C', Source.substr(1, Source.size() - 2)};
  // Any other source throws. This aborts generation before the instance tables are opened, since
  // BuildItems runs first.
  throw Exception("Ismeretlen adatforrás: " + Source);
}

// --- The tables -------------------------------------------------------------------

struct TDefinition {
  std::string Eazon, Page, Source;
  bool Dynamic = false;
};

std::vector<TDefinition> ReadDefinitions(const std::string& Kind) {
  auto TulDef = OpenDemoTable("TulDef", {"TulDefI1"}, TOpenMode::omRead);
  std::vector<TDefinition> Definitions;
  // Kind arrives padded to KindWidth, matching the fixed-width NYOMT_ID at the front of the
  // TulDefI1 key. Rows are read in index order, so by EAZON, until NYOMT_ID changes. An empty or
  // missing DINAMIKUS counts as dynamic, because only "F" means static.
  if (!TulDef->FindKey({Variant(Kind)})) return Definitions;
  for (; !TulDef->Eof() && Trimmed(*TulDef, "NYOMT_ID") == AllTrimStr(Kind); TulDef->Next())
    Definitions.push_back({Trimmed(*TulDef, "EAZON"), Trimmed(*TulDef, "NYOMT_LAP"), Trimmed(*TulDef, "FORRAS"),
                           Trimmed(*TulDef, "DINAMIKUS") != "F"});
  return Definitions;
}

std::vector<TMonth> ReadMonths(const TInstanceRequest& R, std::string& Text) {
  std::vector<TMonth> Months;
  // A request without a period yields no months, and ReadPersons then keeps everyone in the Tszam
  // scope.
  if (R.PeriodFrom.empty()) return Months;
  std::string To = R.PeriodTo.empty() ? R.PeriodFrom : R.PeriodTo;
  // yymm codes have a fixed width of four digits, so text order equals time order: "2401" <=
  // "2406" <= "2412".
  if (To < R.PeriodFrom) throw Exception("Az időszak vége (" + To + ") megelőzi a kezdetét (" + R.PeriodFrom + ")");
  auto Periods = OpenDemoTable("bIdoszak", {}, TOpenMode::omRead);
  std::string FromName, ToName;
  bool FromFound = false, ToFound = false;
  for (Periods->First(); !Periods->Eof(); Periods->Next()) {
    std::string Code = Trimmed(*Periods, "IDOSZAK");
    if (Code == R.PeriodFrom) FromFound = true, FromName = Trimmed(*Periods, "NEV");
    if (Code == To) ToFound = true, ToName = Trimmed(*Periods, "NEV");
    if (Code >= R.PeriodFrom && Code <= To) {
      int Y, M, D;
      DecodeDate(Periods->FieldByName("KEZDET")->AsDateTime(), Y, M, D);
      Months.push_back({Y, M});
    }
  }
  // Both ends must exist in bIdoszak, even when other codes lie between them. The text is one name
  // when both ends share it, otherwise "from - to".
  if (!FromFound) throw Exception("Nincs ilyen időszak: " + R.PeriodFrom);
  if (!ToFound) throw Exception("Nincs ilyen időszak: " + To);
  Text = FromName == ToName ? FromName : FromName + " - " + ToName;
  return Months;
}

std::vector<TPerson> ReadPersons(const TInstanceRequest& R, const std::vector<TMonth>& Months) {
  auto Szemely = OpenDemoTable("Szemely", {}, TOpenMode::omRead);
  std::vector<TPerson> Persons;
  for (Szemely->First(); !Szemely->Eof(); Szemely->Next()) {
    TPerson P;
    P.Tszam = Trimmed(*Szemely, "TSZAM");
    if (!R.PersonFrom.empty()) {
      std::string To = R.PersonTo.empty() ? R.PersonFrom : R.PersonTo;
      // Tszam is compared as text, so range ends must be written with the same five-digit width as
      // the table.
      if (P.Tszam < R.PersonFrom || P.Tszam > To) continue;
    }
    P.Name = Trimmed(*Szemely, "NEV");
    P.TaxId = Trimmed(*Szemely, "ADOAZON");
    P.Taj = Trimmed(*Szemely, "TAJSZAM");
    P.BirthPlace = Trimmed(*Szemely, "SZULHELY");
    P.Mother = Trimmed(*Szemely, "ANYJANEVE");
    P.Address = Trimmed(*Szemely, "IRSZAM") + " " + Trimmed(*Szemely, "VAROS") + ", " + Trimmed(*Szemely, "UTCA");
    P.Job = Trimmed(*Szemely, "MUNKAKOR");
    P.Salary = Szemely->FieldByName("BER")->AsInteger();
    P.Pensioner = Szemely->FieldByName("NYUGDIJAS")->AsBoolean();
    if (!Szemely->FieldByName("SZULDAT")->IsNull()) P.Born = DateDigits(Szemely->FieldByName("SZULDAT")->AsDateTime());
    if (!Szemely->FieldByName("BELEPES")->IsNull()) {
      P.EnteredDate = Szemely->FieldByName("BELEPES")->AsDateTime();
      P.Entered = DateDigits(P.EnteredDate);
    }
    P.HasLeft = !Szemely->FieldByName("KILEPES")->IsNull();
    if (P.HasLeft) P.LeftDate = Szemely->FieldByName("KILEPES")->AsDateTime();
    for (const TMonth& M : Months) {
      TDateTime First = EncodeDate(M.Year, M.Month, 1);
      TDateTime Last = EncodeDate(M.Year, M.Month, DaysInAMonth(M.Year, M.Month));
      // A month counts unless the person entered after its last day or left before its first. A
      // null BELEPES leaves EnteredDate at 0, so entry never excludes. Someone who entered on
      // 2024-03-15, over 2401-2406, counts March to June: Months 4, Quarter[0] one salary,
      // Quarter[1] three.
      if (P.EnteredDate > Last || (P.HasLeft && P.LeftDate < First)) continue;
      ++P.Months;
      P.Income += P.Salary;
      P.Quarter[(M.Month - 1) / 3] += P.Salary;
    }
    if (!Months.empty() && P.Months == 0) continue;  // not employed in the periods
    Persons.push_back(P);
  }
  // Sorting by Tszam fixes the copy numbers on dynamic pages and the order of per-person items.
  std::sort(Persons.begin(), Persons.end(), [](const TPerson& A, const TPerson& B) { return A.Tszam < B.Tszam; });
  // Only a single-person request fails on finding nobody; an empty range yields no persons
  // silently.
  if (!R.PersonFrom.empty() && R.PersonTo.empty() && Persons.empty())
    throw Exception("Nincs ilyen dolgozó: " + R.PersonFrom);
  return Persons;
}

// The identifier of copy N of a field of a dynamic page.
std::string CopyIdent(const std::string& Eazon, int N) {
  // The copy number replaces characters 2 to 5 and keeps the rest: CopyIdent("A0000101001A", 3)
  // gives "A0000301001A".
  return Eazon.substr(0, 2) + ZeroPadInt(N, 4) + (Eazon.size() > 6 ? Eazon.substr(6) : std::string());
}

struct TItem {
  std::string Comment;
  std::vector<std::pair<std::string, TValue>> Values;  // identifier, value
};

std::vector<TItem> BuildItems(const std::vector<TDefinition>& Definitions, const TContext& C) {
  // Three shapes are possible. A single requested person, or any static field with a person
  // source, gives one item per person. Otherwise there is one summary item, in which each dynamic
  // person field repeats per person under copy numbers 1 to n.
  bool PerPerson = C.Request->PersonTo.empty() && !C.Request->PersonFrom.empty();
  bool PersonItems = !PerPerson && std::any_of(Definitions.begin(), Definitions.end(), [](const TDefinition& D) {
    return !D.Dynamic && IsPersonSource(D.Source);
  });
  // Company values are evaluated for every item, so each per-person item repeats the company
  // fields. Inside a per-person item, dynamic person fields use the plain identifier.
  auto Fill = [&](TItem& Item, const TPerson* Person) {
    for (const TDefinition& D : Definitions) {
      if (!IsPersonSource(D.Source)) {
        TValue V = CompanyValue(D.Source, C);
        if (!V.Empty()) Item.Values.push_back({D.Eazon, V});
      } else if (D.Dynamic && Person == nullptr) {
        for (size_t n = 0; n < C.Persons.size(); ++n) {
          TValue V = PersonValue(D.Source, C.Persons[n]);
          if (!V.Empty()) Item.Values.push_back({CopyIdent(D.Eazon, static_cast<int>(n) + 1), V});
        }
      } else if (Person != nullptr) {
        TValue V = PersonValue(D.Source, *Person);
        if (!V.Empty()) Item.Values.push_back({D.Eazon, V});
      }
    }
  };
  std::vector<TItem> Items;
  if (PerPerson || PersonItems) {
    for (const TPerson& P : C.Persons) {
      Items.push_back({P.Name, {}});
      Fill(Items.back(), &P);
    }
  } else {
    Items.push_back({"Összesítő", {}});
    Fill(Items.back(), nullptr);
  }
  return Items;
}

// Marks every record of Table from the current one on whose Field equals
// Value deleted (the table hides deleted records, so each delete moves on).
int DeleteWhile(TDataSet& Table, const char* FieldName, const std::string& Value) {
  // Relies on the rows of one serial being adjacent in the active index, whose key starts with
  // TULD_SORSZ.
  int Count = 0;
  while (!Table.Eof() && Trimmed(Table, FieldName) == Value) {
    Table.Delete();
    ++Count;
  }
  return Count;
}

struct TInstanceTables {
  TInstanceTables()
      : Instances(OpenDemoTable("TulDatF", {"TulDatFX"}, TOpenMode::omWrite)),
        Items(OpenDemoTable("TulDatL", {"TulDatL1"}, TOpenMode::omWrite)),
        Values(OpenDemoTable("TulDat", {"TulDatX"}, TOpenMode::omWrite)) {}
  bool FindInstance(const std::string& Kind, const std::string& Key) {
    // Both values are compared with their padded stored form, which is why Kind.Id and the key
    // carry blank padding.
    return Instances->Locate("NYOMT_ID;COMMENT", VarArrayOf({Variant(Kind), Variant(Key)}), {});
  }
  // Removes the instance's items and values (the instance record stays).
  void DeleteContent(const std::string& Serial, TInstanceResult& Result) {
    // The seek on the serial alone lands on that serial's first row, and the counts of removed
    // rows go into Result.
    if (Items->FindKey({Variant(Serial)})) Result.Items = DeleteWhile(*Items, "TULD_SORSZ", Serial);
    if (Values->FindKey({Variant(Serial)})) Result.Values = DeleteWhile(*Values, "TULD_SORSZ", Serial);
  }
  std::string NextSerial() {
    // Scans every visible instance. Serials 00001 and 00007 give 00008, and an empty table gives
    // 00001.
    int Highest = 0;
    for (Instances->First(); !Instances->Eof(); Instances->Next())
      Highest = std::max(Highest, ValInt(Field(*Instances, "TULD_SORSZ")));
    return ZeroPadInt(Highest + 1, 5);
  }
  std::unique_ptr<TVxDbfNtx> Instances, Items, Values;
};

struct TKindRecord {
  std::string Id, Input;
};

TKindRecord FindKind(const std::string& Kind) {
  auto NyVany = OpenDemoTable("NyVany", {}, TOpenMode::omRead);
  // A padded comparison lets "2458" match "2458      ". The padded Id is what TulDef and TulDatF
  // are searched with.
  std::string Padded = PadRStr(Kind, KindWidth, " ");
  for (NyVany->First(); !NyVany->Eof(); NyVany->Next())
    if (PadRStr(Field(*NyVany, "NYOMT_ID"), KindWidth, " ") == Padded) return {Padded, Field(*NyVany, "INPUT")};
  throw Exception("Ismeretlen nyomtatványfajta: " + Kind);
}

// The request with its inputs complete and its key, for the kind's Input.
TInstanceRequest Complete(const TInstanceRequest& Request, const TKindRecord& Kind, std::string& Key) {
  TInstanceRequest R = Request;
  // Inputs from a /K key overwrite the switches for every input the kind lists. The checks then
  // run, and the key is rebuilt from the result.
  if (!R.Key.empty()) ReadInstanceKey(Kind.Input, R.Key, R);
  TInputs In = ParseInputList(Kind.Input);
  if ((In.PeriodRange || In.Period) && R.PeriodFrom.empty()) throw Exception("Hiányzó paraméter: időszak");
  if (In.PeriodRange && R.PeriodTo.empty()) throw Exception("Hiányzó paraméter: az időszak vége");
  if ((In.PersonRange || In.Person) && R.PersonFrom.empty()) throw Exception("Hiányzó paraméter: törzsszám");
  if (In.ExamDate && R.ExamDate.empty()) throw Exception("Hiányzó paraméter: a vizsgálat dátuma");
  Key = BuildInstanceKey(Kind.Input, R);
  return R;
}

}  // namespace

TInstanceRequest ParseCommandTail(const std::string& OemTail) {
  TInstanceRequest R;
  // The OEM text is converted back first. The switch letter is upper-cased, so /i: works like /I:.
  for (const std::string& Word : TailWords(OemToChar(OemTail))) {
    if (Word.size() >= 3 && Word[0] == '/' && Word[2] == ':') {
      std::string Value = Word.substr(3);
      switch (HunUpperChar(Word[1])) {
        case 'I': SplitRange(Value, R.PeriodFrom, R.PeriodTo); break;
        case 'T': SplitRange(Value, R.PersonFrom, R.PersonTo); break;
        // "/M:2024.05.1510" gives the date 2024.05.15, InEmployment true (character 10 is '1') and
        // OutOfEmployment false (character 11 is '0').
        case 'M':
          R.ExamDate = Value.substr(0, 10);
          R.InEmployment = Value.size() > 10 && Value[10] == '1';
          R.OutOfEmployment = Value.size() > 11 && Value[11] == '1';
          break;
        case 'K': R.Key = Value; break;
        case 'C': R.Company = AllTrimStr(Value); break;
        default: throw Exception("Ismeretlen kapcsoló: " + Word);
      }
    } else if (R.Kind.empty() && !Word.empty() && Word[0] != '/') {
      R.Kind = Word;
    } else {
      throw Exception("Fölösleges paraméter: " + Word);
    }
  }
  if (R.Kind.empty()) throw Exception("Hiányzik a nyomtatványfajta: KIND [/I:tól-ig] [/T:tól-ig] [/M:dátum] [/K:kulcs] [/C:cég]");
  return R;
}

std::string BuildInstanceKey(const std::string& Input, const TInstanceRequest& R) {
  TInputs In = ParseInputList(Input);
  std::string Key;
  // Parts are joined by ";" in a fixed order. For "$Idoszak_tolig" with 2401 and 2412, the key is
  // "2401-2412" followed by 11 blanks.
  auto Add = [&](const std::string& Part) {
    if (!IsBlank(Key)) Key += ";";
    Key += Part;
  };
  if (In.PeriodRange) Add(R.PeriodFrom + "-" + R.PeriodTo);
  if (In.Period) Add(R.PeriodFrom);
  if (In.PersonRange) Add(R.PersonFrom + "-" + R.PersonTo);
  if (In.Person) Add(R.PersonFrom);
  if (In.ExamDate) Add(R.ExamDate);
  return PadRStr(Key, KeyWidth, " ");
}

void ReadInstanceKey(const std::string& Input, const std::string& Key, TInstanceRequest& R) {
  TInputs In = ParseInputList(Input);
  // Mirrors BuildInstanceKey by fixed widths: 4-digit periods, 5-digit Tszam, a 10-character date,
  // and one separator after each part. At is the 1-based start of the next part, so "2401-2412"
  // reads 2401 at 1 and 2412 at 6.
  int At = 1;
  auto Take = [&](int From, int Count) { return AllTrimStr(MidStr(Key, At + From - 1, Count)); };
  if (In.PeriodRange) {
    R.PeriodFrom = Take(1, 4), R.PeriodTo = Take(6, 4);
    At += 10;
  }
  if (In.Period) {
    R.PeriodFrom = Take(1, 4);
    At += 5;
  }
  if (In.PersonRange) {
    R.PersonFrom = Take(1, 5), R.PersonTo = Take(7, 5);
    At += 12;
  }
  if (In.Person) {
    R.PersonFrom = Take(1, 5);
    At += 6;
  }
  if (In.ExamDate) R.ExamDate = Take(1, 10);
}

TInstanceResult GenerateInstance(const TInstanceRequest& Request, TDateTime Today) {
  TKindRecord Kind = FindKind(Request.Kind);
  TInstanceResult Result;
  TContext C;
  // Every read and every value is built before the instance tables are opened, so a failure up to
  // here leaves TulDatF, TulDatL and TulDat untouched.
  TInstanceRequest R = Complete(Request, Kind, Result.Key);
  C.Request = &R;
  std::vector<TMonth> Months = ReadMonths(R, C.PeriodText);
  C.Persons = ReadPersons(R, Months);
  std::vector<TItem> Items = BuildItems(ReadDefinitions(Kind.Id), C);

  // Values first, then items, then the instance record: a reader finds the
  // instance only once it is whole.
  TInstanceTables T;
  Result.Replaced = T.FindInstance(Kind.Id, Result.Key);
  if (Result.Replaced) {
    Result.Serial = Trimmed(*T.Instances, "TULD_SORSZ");
    // The counts of removed content are discarded; Result counts only what is written.
    TInstanceResult Old;
    T.DeleteContent(Result.Serial, Old);
  } else {
    Result.Serial = T.NextSerial();
  }
  int Number = 0;
  for (const TItem& Item : Items) {
    // Items are numbered 00001, 00002 and so on in BuildItems order; each value row carries its
    // item's number.
    std::string Tetel = ZeroPadInt(++Number, 5);
    for (const auto& [Ident, Value] : Item.Values) {
      T.Values->Append();
      T.Values->FieldByName("TULD_SORSZ")->SetAsString(Result.Serial);
      T.Values->FieldByName("TULD_TETEL")->SetAsString(Tetel);
      T.Values->FieldByName("EAZON")->SetAsString(Ident);
      T.Values->FieldByName("TUL_ADAT")->SetAsString(Value.Typed());
      T.Values->Post();
      ++Result.Values;
    }
    T.Items->Append();
    T.Items->FieldByName("TULD_SORSZ")->SetAsString(Result.Serial);
    T.Items->FieldByName("TULD_TETEL")->SetAsString(Tetel);
    T.Items->FieldByName("COMMENT")->SetAsString(Item.Comment);
    T.Items->Post();
    ++Result.Items;
  }
  if (Result.Replaced) {
    // On a replaced instance only DATE changes; its kind, key and serial stay.
    T.FindInstance(Kind.Id, Result.Key);
    T.Instances->Edit();
  } else {
    T.Instances->Append();
    T.Instances->FieldByName("NYOMT_ID")->SetAsString(Kind.Id);
    T.Instances->FieldByName("COMMENT")->SetAsString(Result.Key);
    T.Instances->FieldByName("TULD_SORSZ")->SetAsString(Result.Serial);
  }
  // The date comes from the caller, so demo runs produce fixed dates.
  T.Instances->FieldByName("DATE")->SetAsDateTime(Today);
  T.Instances->Post();
  return Result;
}

bool DeleteInstance(const TInstanceRequest& Request, TInstanceResult& Deleted) {
  TKindRecord Kind = FindKind(Request.Kind);
  // Complete still runs here, so missing inputs throw. An instance not found returns false with
  // nothing removed.
  Complete(Request, Kind, Deleted.Key);
  TInstanceTables T;
  if (!T.FindInstance(Kind.Id, Deleted.Key)) return false;
  Deleted.Serial = Trimmed(*T.Instances, "TULD_SORSZ");
  T.DeleteContent(Deleted.Serial, Deleted);
  T.FindInstance(Kind.Id, Deleted.Key);
  T.Instances->Delete();
  return true;
}

void OpenDemoSystem(const std::string& SystemFile, const std::string& Company) {
  // Drops whatever system was open, registers an INI-based system, opens the given system file,
  // then selects the company.
  SystemCtrl()->Clear();
  SystemCtrl()->AddSystem(new TVxSystemIni);
  SystemCtrl()->SetSystemFile(SystemFile);
  SystemCtrl()->OpenSystem();
  SelectDemoCompany(Company);
}

void SelectDemoCompany(const std::string& Company) {
  if (!SystemCtrl()->HasCompanyList()) {
    if (!Company.empty()) throw Exception("A rendszer nem sorol fel cégeket: " + Company);
    return;
  }
  TSystemCtrlItem* System = SystemCtrl()->CurrentSystem();
  for (int i = 0; i < System->Companies()->Count(); ++i) {
    // An empty name picks the first listed company; otherwise Ident must equal the name exactly.
    if (Company.empty() || System->Companies()->Items(i)->Ident() == Company) {
      System->SetCompanyIndex(i);
      return;
    }
  }
  throw Exception("Nincs ilyen cég: " + Company);
}

}  // namespace vx::demo
