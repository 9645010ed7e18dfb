// The DOS programs' own answers on one table of many number shapes
// (testing/fixtures/clipper/numbers, whose README gives the formats): every
// STR text, every index key's size, decimals, type, stored bytes and walk,
// and every SEEK, byte for byte. A line that meets a difference the design
// keeps on purpose is checked against the design's answer instead, and the
// difference is named (the ruled differences below); a failure names the
// file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "NtxTestSupport.h"
#include "dbf/DbfExprParser.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxFormat.h"
#include "dbf/NtxIndex.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::FixturePath;

// --- The files ----------------------------------------------------------------------

struct TLine {
  int Number = 0;  // in its file, from 1
  std::vector<std::string> Columns;
};

// The lines of a file of the fixture that are not comments, split on tabs.
std::vector<TLine> ReadLines(const std::string& Name) {
  std::ifstream In(FixturePath("clipper/numbers/" + Name));
  std::vector<TLine> Lines;
  std::string Text;
  for (int Number = 1; std::getline(In, Text); ++Number) {
    if (Text.empty() || Text[0] == '#') continue;
    TLine Line{Number, {}};
    for (size_t Start = 0;;) {
      const size_t Tab = Text.find('\t', Start);
      Line.Columns.push_back(Text.substr(Start, Tab - Start));
      if (Tab == std::string::npos) break;
      Start = Tab + 1;
    }
    Lines.push_back(std::move(Line));
  }
  EXPECT_FALSE(Lines.empty()) << Name;
  return Lines;
}

// A text written between brackets, its \xNN escapes decoded.
std::string Bracketed(const std::string& Column) {
  const size_t Open = Column.find('['), Close = Column.rfind(']');
  EXPECT_TRUE(Open != std::string::npos && Close != std::string::npos && Open < Close) << Column;
  std::string Text;
  for (size_t i = Open + 1; i < Close; ++i) {
    if (Column[i] == '\\' && i + 3 < Close && Column[i + 1] == 'x') {
      Text += static_cast<char>(std::stoi(Column.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      Text += Column[i];
    }
  }
  return Text;
}

std::string Where(const char* File, const TLine& Line) {
  return std::string(File) + " line " + std::to_string(Line.Number) + ": ";
}

// --- The ruled differences ------------------------------------------------------------

// Where the design keeps another answer than the DOS programs', on purpose:
// a line that meets one of these is checked against the design's answer,
// and a failure names it.
constexpr const char* SignBeforeOperand =
    "(ruled: a sign before a field or a group is refused, a sign belongs to a number literal only) ";
constexpr const char* StrZeroThreeArguments = "(ruled: STRZERO with three arguments is Empty) ";
constexpr const char* StrZeroMinus =
    "(ruled: STRZERO of a negative number keeps the minus where STR put it, 00000-81 for -0000081) ";
// FindKey gives a value the type of the key's field, as the class
// library's FindKey does; the DOS programs' SEEK writes it as a key of its
// own type, which no key of another type equals. Only a number field
// writes a value as their SEEK does.
constexpr const char* FindKeyTakesTheFieldsType =
    "(ruled: FindKey gives a value the type and width of the key's field: 12 sought through a text field is the "
    "text 12, '    3' through a number field the number 3, a text longer than a text field is cut to it) ";
// The DOS programs' SEEK of a text shorter than the key finds the keys that
// begin with it; the design's FindKey with every field given is exact.
constexpr const char* ExactLookupIsExact =
    "(ruled: FindKey with every key field given is an exact lookup, the text padded to the field's width) ";

// Whether Text has a sign before a field name or a parenthesis.
bool HasSignBeforeOperand(const std::string& Text) {
  char Before = '(';  // the text's start counts as an opening
  for (size_t i = 0; i < Text.size(); ++i) {
    const char C = Text[i];
    if (C == ' ') continue;
    if (C == '-' && std::string("(,+-*/<>=").find(Before) != std::string::npos) {
      const size_t Next = Text.find_first_not_of(' ', i + 1);
      if (Next != std::string::npos && (std::isalpha(static_cast<unsigned char>(Text[Next])) || Text[Next] == '('))
        return true;
    }
    Before = C;
  }
  return false;
}

// A DOS STRZERO text of a negative number (-0000081, -000.5) as the design
// writes it (00000-81, 000-0.5); any other text as it is.
std::string StrZeroAsDesigned(const std::string& Text) {
  if (Text.empty() || Text[0] != '-') return Text;
  size_t First = 1;
  while (First + 1 < Text.size() && Text[First] == '0' && Text[First + 1] != '.') ++First;
  return std::string(First - 1, '0') + "-" + Text.substr(First);
}

// --- The table ------------------------------------------------------------------------

// A copy of nums.dbf, opened exclusively, its bytes as they are (no code
// page conversion: the keys are compared as the DOS programs store them).
class NumbersFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Table.SetDBFFileName(Dir.CopyIn(FixturePath("clipper/numbers/nums.dbf")));
    Table.SetOEM(false);
    Table.AccessMode()->SetAccessMode(0x12);
    Table.Open();
  }
  // A parser of Text in key mode.
  std::unique_ptr<TVxDbfExprParser> Parser(const std::string& Text) {
    auto P = std::make_unique<TVxDbfExprParser>(&Table, poExtSyntax, TFilterOptions(), "", "");
    P->SetKeyMode(true);
    P->SetKeyExpr(Text, TFilterOptions(), "", poExtSyntax);
    return P;
  }
  // The value of Text on record RecNo.
  Variant ValueOn(const std::string& Text, int RecNo, bool KeyMode) {
    Table.SetRecNo(RecNo);
    std::unique_ptr<TVxDbfExprParser> P = Parser(Text);
    P->SetKeyMode(KeyMode);
    return P->Evaluate();
  }
  // A new index on Key, built and active.
  TVxNtxIndex* Build(const std::string& Key) {
    auto* Index = static_cast<TVxNtxIndex*>(Table.Indexes()->Add());
    Index->SetNTXFileName(Dir.File("k" + std::to_string(++FIndexes) + ".ntx"));
    Index->SetKeyExpresion(Key);
    Index->CreateIndex(true);
    return Index;
  }
  testing::TempDir Dir;
  TVxDbfNtx Table{nullptr};

 private:
  int FIndexes = 0;
};

// --- STR ------------------------------------------------------------------------------

// Each line: STR(x), STR(x, w), STR(x, w, d) and STRZERO(x, w, d) of the
// expression x on a record.
TEST_F(NumbersFixture, StrWritesWhatTheDosProgramsWrite) {
  for (const TLine& Line : ReadLines("str-answers.txt")) {
    ASSERT_EQ(Line.Columns.size(), 10u) << Where("str-answers.txt", Line);
    const std::string& X = Line.Columns[0];
    const int RecNo = std::stoi(Line.Columns[1]);
    const std::string& W = Line.Columns[2];
    const std::string& D = Line.Columns[3];
    const std::string Strs[] = {"STR(" + X + ")", "STR(" + X + ", " + W + ")", "STR(" + X + ", " + W + ", " + D + ")"};
    const std::string Context = Where("str-answers.txt", Line) + " on record " + Line.Columns[1] + ": ";
    if (HasSignBeforeOperand(X)) {
      EXPECT_THROW(Parser(X), EDatabaseError) << Context << SignBeforeOperand << X;
      continue;
    }
    auto Text = [&](const std::string& Call) {
      try {
        const Variant V = ValueOn(Call, RecNo, false);
        return VarIsEmpty(V) ? std::string("Empty") : VarToStr(V);
      } catch (const Exception& E) {
        return "error: " + E.Message();
      }
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(Strs[i]), Bracketed(Line.Columns[5 + i])) << Context << Strs[i];
    const std::string StrZero = "STRZERO(" + X + ", " + W + ", " + D + ")";
    EXPECT_EQ(Text(StrZero), "Empty") << Context << StrZeroThreeArguments << StrZero;
  }
}

// --- Whole numbers --------------------------------------------------------------------

// Whole numbers kept apart from reals, as the DOS programs keep them, past
// 2^53 where a double no longer holds every one: their answers, on a small
// table of the values they were asked on, in STR's texts and in keys
// alike. A field with decimals is a real, blank or not; a date minus a date
// is a whole number of days; a product of two whole numbers is exact where
// both fit 32 bits, else the whole number its double holds, and past 64
// bits a real with a quotient's 2 decimals; a sum past 64 bits is a real.
TEST_F(NumbersFixture, WholeNumbersPast2To53AreComputedAsTheDosProgramsComputeThem) {
  const std::string File = Dir.File("whole.dbf");
  testing::MakeDbf(File, {{"N19", 'N', 19}, {"N82", 'N', 8, 2}, {"D1", 'D', 8}, {"D2", 'D', 8}},
                   {{{"-999999999999999999", "", "19000105", "19850803"}},  // D2 - D1 = 31256
                    {{"9007199254740993", "0.00", "19961212", "20200517"}},  // D2 - D1 = 8557
                    {{"3037000500", "", "", ""}},
                    {{"3037000499", "", "", ""}},
                    {{"2147483647", "", "", ""}},
                    {{"2147483649", "", "", ""}},
                    {{"9000000000000000000", "", "", ""}}});
  Table.Close();
  Table.SetDBFFileName(File);
  Table.Open();
  const struct {
    const char* Expression;
    int RecNo;
    const char* Text;
  } Cases[] = {{"STR(N19 + N82, 20)", 1, "-1000000000000000000"},
               {"STR(892712081262 * (D2 - D1))", 1, "   27902608811925072"},
               {"STR(892712081262 * (D2 - D1))", 2, "    7638937279358934"},
               {"STR(N19 * 1, 20)", 2, "    9007199254740992"},
               {"STR(DAY(D2) * N19)", 1, "-3000000000000000000"},
               {"STR(N19 * N19)", 3, " 9223372037000250000.00"},
               {"STR(N19 * (0 - N19))", 3, "-9223372037000250000.00"},
               {"STR(N19 * N19)", 4, " 9223372030926248960"},
               {"STR(N19 * N19)", 5, " 4611686014132420609"},
               {"STR(N19 * N19)", 6, " 4611686022722355200"},
               {"STR(N19 + N19)", 7, "18000000000000000000"}};
  for (const auto& [Expression, RecNo, Text] : Cases)
    for (const bool KeyMode : {false, true})
      EXPECT_EQ(VarToStr(ValueOn(Expression, RecNo, KeyMode)), Text)
          << Expression << " on record " << RecNo << (KeyMode ? ", as a key" : "");
}

// --- Keys -----------------------------------------------------------------------------

struct TKeyAnswer {
  TLine Head;  // KEY <n> <expression>
  std::string Expression;
  int Size = 0, Decimals = 0;
  char Type = ' ';
  std::vector<uint32_t> Walk;
  std::map<uint32_t, std::string> Keys;  // by record number
};

std::vector<TKeyAnswer> ReadKeyAnswers() {
  std::vector<TKeyAnswer> Answers;
  for (const TLine& Line : ReadLines("keys-answers.txt")) {
    const std::string& Tag = Line.Columns[0];
    if (Tag == "KEY") {
      Answers.emplace_back();
      Answers.back().Head = Line;
      Answers.back().Expression = Line.Columns.at(2);
    } else if (Tag == "SIZE") {
      Answers.back().Size = std::stoi(Line.Columns.at(1));
      Answers.back().Decimals = std::stoi(Line.Columns.at(2));
      Answers.back().Type = Line.Columns.at(3).at(0);
    } else if (Tag == "WALK") {
      std::istringstream In(Line.Columns.at(1));
      for (uint32_t R = 0; In >> R;) Answers.back().Walk.push_back(R);
    } else if (Tag == "K") {
      Answers.back().Keys[static_cast<uint32_t>(std::stoul(Line.Columns.at(1)))] = Bracketed(Line.Columns.at(2));
    }
  }
  return Answers;
}

// The type of a key's value: C, N or D.
char KeyType(const TDBFExprNode* Root) {
  switch (Root->DataType) {
    case ftString: case ftFixedChar: case ftWideString: return 'C';
    case ftDate: case ftDateTime: return 'D';
    case ftBoolean: return 'L';
    default: return 'N';
  }
}

// Whether a node of the tree at Node is a call of Name with Count arguments.
bool Calls(const TDBFExprNode* Node, const char* Name, size_t Count) {
  if (Node == nullptr) return false;
  if (Node->Kind == enFunc && VarToStr(Node->Data) == Name && Node->Args.size() == Count) return true;
  return Calls(Node->Left, Name, Count) || Calls(Node->Right, Name, Count) ||
         std::any_of(Node->Args.begin(), Node->Args.end(), [&](auto* Arg) { return Calls(Arg, Name, Count); });
}

// The key size and decimals an index file's header holds, and its entries
// in index order.
struct TBuiltFile {
  explicit TBuiltFile(const TVxNtxIndex* Index)
      : Bytes(testing::ReadFileBytes(Index->NTXFileName())), File(Bytes, 0) {
    const auto* H = reinterpret_cast<const unsigned char*>(Bytes.data());
    Size = NtxGetU16(H + NtxHdrKeySize);
    Decimals = NtxGetU16(H + NtxHdrDecimals);
    Entries = File.Entries();
  }
  std::string Bytes;
  testing::TNtxTestFile File;
  int Size = 0, Decimals = 0;
  std::vector<TNtxEntry> Entries;
};

// Each block: INDEX ON the key over the whole table.
TEST_F(NumbersFixture, KeysAreTheKeysTheDosProgramsStore) {
  const std::vector<TKeyAnswer> Answers = ReadKeyAnswers();
  ASSERT_EQ(Answers.size(), 150u);
  for (const TKeyAnswer& A : Answers) {
    const std::string Context = Where("keys-answers.txt", A.Head) + A.Expression + ": ";
    if (HasSignBeforeOperand(A.Expression)) {
      EXPECT_THROW(Build(A.Expression), EDatabaseError) << Context << SignBeforeOperand;
      continue;
    }
    std::unique_ptr<TVxDbfExprParser> Key;
    TVxNtxIndex* Index = nullptr;
    try {
      Key = Parser(A.Expression);
      if (Calls(Key->Root(), "STRZERO", 3)) {
        // Empty makes no key.
        EXPECT_THROW(Build(A.Expression), Exception) << Context << StrZeroThreeArguments;
        continue;
      }
      Index = Build(A.Expression);
    } catch (const Exception& E) {
      ADD_FAILURE() << Context << "refused: " << E.Message();
      continue;
    }
    EXPECT_EQ(KeyType(Key->Root()), A.Type) << Context << "the key's type";
    // The keys expected; a STRZERO's minus moves, and the walk is then the
    // order of the keys so written (equal keys by record).
    std::map<uint32_t, std::string> Expected = A.Keys;
    std::vector<uint32_t> Walk = A.Walk;
    const char* Ruled = "";
    if (Calls(Key->Root(), "STRZERO", 1) || Calls(Key->Root(), "STRZERO", 2)) {
      Ruled = StrZeroMinus;
      for (auto& [RecNo, Text] : Expected) Text = StrZeroAsDesigned(Text);
      std::sort(Walk.begin(), Walk.end(),
                [&](uint32_t L, uint32_t R) { return std::tie(Expected[L], L) < std::tie(Expected[R], R); });
    }
    const TBuiltFile File(Index);
    EXPECT_EQ(File.Size, A.Size) << Context << "the key size";
    EXPECT_EQ(File.Decimals, A.Decimals) << Context << "the decimals";
    std::vector<uint32_t> Order;
    for (const TNtxEntry& E : File.Entries) {
      Order.push_back(E.RecNo);
      EXPECT_EQ(E.Key, Expected[E.RecNo]) << Context << Ruled << "the key of record " << E.RecNo;
    }
    EXPECT_EQ(Order, Walk) << Context << Ruled << "the walk";
  }
}

// --- Seeks ----------------------------------------------------------------------------

// What SEEK leaves, as the fixture writes it: FOUND(), RECNO() (121 at the
// end) and EOF().
std::string SeekOutcome(bool Found, uint32_t RecNo, bool Eof) {
  return std::string(Found ? "T " : "F ") + std::to_string(RecNo) + (Eof ? " T" : " F");
}

// SEEK without and with SOFTSEEK, from the exact search's record (0: none)
// and the soft search's (0, or the last entry when no key sorts after the
// one sought, as the engine's soft search gives it).
std::pair<std::string, std::string> DosSeek(const TBuiltFile& File, const std::string& Key, uint32_t Exact,
                                            uint32_t Soft) {
  if (Exact > 0) return {SeekOutcome(true, Exact, false), SeekOutcome(true, Exact, false)};
  const std::string Missed = SeekOutcome(false, 121, true);
  for (const TNtxEntry& E : File.Entries)
    if (E.RecNo == Soft) {
      const size_t L = std::min(Key.size(), E.Key.size());
      return {Missed, E.Key.compare(0, L, Key, 0, L) > 0 ? SeekOutcome(false, Soft, false) : Missed};
    }
  return {Missed, Missed};
}

// Each group: an index; each line a value sought through it, by its key
// text and, for a number or a date, also by FindKey of the value.
TEST_F(NumbersFixture, SeeksFindWhatTheDosProgramsFind) {
  TVxNtxIndex* Index = nullptr;
  std::unique_ptr<TBuiltFile> File;
  std::string Field;
  for (const TLine& Line : ReadLines("seek-answers.txt")) {
    const std::string Context = Where("seek-answers.txt", Line);
    if (Line.Columns[0] == "INDEX") {
      Field = Line.Columns.at(1);
      Index = Build(Field);
      File = std::make_unique<TBuiltFile>(Index);
      EXPECT_EQ(File->Size, std::stoi(Line.Columns.at(2))) << Context << "the key size";
      EXPECT_EQ(File->Decimals, std::stoi(Line.Columns.at(3))) << Context << "the decimals";
      continue;
    }
    ASSERT_EQ(Line.Columns.size(), 10u) << Context;
    const std::string& How = Line.Columns[1];
    const char Type = Line.Columns[2].at(0);
    const std::string Shown = Bracketed(Line.Columns[3]);
    const std::string Exact = Line.Columns[4] + " " + Line.Columns[5] + " " + Line.Columns[6];
    const std::string Soft = Line.Columns[7] + " " + Line.Columns[8] + " " + Line.Columns[9];
    const std::string Sought = Context + How + " [" + Shown + "]: ";
    // The value: a literal, or an expression on a record.
    Variant Value;
    if (How == "lit") {
      if (Type == 'C') Value = Variant(Shown);
      if (Type == 'N') Value = ValueOn(Shown, 1, true);
      if (Type == 'D' && Shown != "        ")
        Value = VarFromDateTime(
            EncodeDate(std::stoi(Shown.substr(0, 4)), std::stoi(Shown.substr(4, 2)), std::stoi(Shown.substr(6, 2))));
      if (Type == 'D' && Shown == "        ") Value = Null();
    } else {
      const size_t At = How.rfind('@');
      ASSERT_TRUE(How.rfind("E:", 0) == 0 && At != std::string::npos) << Context;
      try {
        Value = ValueOn(How.substr(2, At - 2), std::stoi(How.substr(At + 1)), true);
      } catch (const Exception& E) {
        ADD_FAILURE() << Sought << E.Message();
        continue;
      }
      if (Type == 'C') {
        EXPECT_EQ(VarToStr(Value), Shown) << Sought << "the value";
      }
    }
    // By the key text: a text as it is; a number or a date in the key
    // the index writes for it, or, through a key of another type, in its
    // own key (a number's in its width).
    const bool OwnType = KeyType(Parser(Field)->Root()) == Type;
    auto SeekText = [&](const std::string& Key) {
      const bool Partial = static_cast<int>(Key.size()) < File->Size;
      return DosSeek(*File, Key, static_cast<uint32_t>(Index->SeekKey(Key, Partial, false, 0)),
                     static_cast<uint32_t>(Index->SeekKey(Key, Partial, true, 0)));
    };
    std::string Key = Type == 'C' ? VarToStr(Value) : "";
    if (Type != 'C' && OwnType) Parser(Field)->KeyStringFromValues(Field, Value, Key, ' ');
    if (Type != 'C' && !OwnType) Key = Parser(VarToStr(Value))->KeyString();
    const auto ByKey = SeekText(Key);
    EXPECT_EQ(ByKey.first, Exact) << Sought << "SEEK of the key [" << Key << "]";
    EXPECT_EQ(ByKey.second, Soft) << Sought << "soft SEEK of the key [" << Key << "]";
    // By FindKey of the value, as the class library's FindKey takes it:
    // the value of the key's first field, a prefix search where the key
    // has more fields. Where the design answers otherwise than SEEK, the
    // answer is the design's key sought: the value of the field's type and
    // width, exact where every field has a value.
    const std::string Names = Parser(Field)->KeyFieldNames();
    const TField* First = Table.FieldByName(Names.substr(0, Names.find(';')));
    const char FieldType = First->DataType() == ftString ? 'C' : First->DataType() == ftDate ? 'D' : 'N';
    const bool OneField = std::count(Names.begin(), Names.end(), ';') == 1;  // each name ends in ';'
    const Variant Values = OneField ? Value : VarArrayOf({Value});
    const char* Ruled = "";
    if (FieldType != Type)
      Ruled = FindKeyTakesTheFieldsType;
    else if (Type == 'C' && static_cast<int>(Shown.size()) > First->Size())
      Ruled = FindKeyTakesTheFieldsType;
    else if (Type == 'C' && OneField && static_cast<int>(Shown.size()) < File->Size)
      Ruled = ExactLookupIsExact;
    auto Expected = std::pair{Exact, Soft};
    // A refusal, by what it names (the message goes on to name the table).
    auto Raised = [](const Exception& E) {
      const std::string Message = E.Message();
      return std::pair<std::string, std::string>{"raises " + Message.substr(0, Message.find(" in expression")), ""};
    };
    if (*Ruled != 0) try {
        Parser(Field)->KeyPrefixFromValues(Names, Values, Key);
        Expected = SeekText(Key);
      } catch (const Exception& E) {
        Expected = Raised(E);
      }
    std::pair<std::string, std::string> ByValue;
    try {
      Table.First();
      const bool Found = Table.FindKey(Value);
      ByValue = DosSeek(*File, Key, Found ? static_cast<uint32_t>(Table.RecNo()) : 0,
                        static_cast<uint32_t>(Index->FindKeyFields(Names, Values, true, false)));
    } catch (const Exception& E) {
      ByValue = Raised(E);
    }
    EXPECT_EQ(ByValue.first, Expected.first) << Sought << Ruled << "FindKey";
    EXPECT_EQ(ByValue.second, Expected.second) << Sought << Ruled << "FindKeyFields, soft";
  }
}

}  // namespace
}  // namespace vx
