// The grouping dataset over a memory dataset: the order of head, data and
// footer rows, sums and carried values, the events, the switches and
// expressions that hide rows and values, the texts of head and footer lines,
// the result fields' definitions, expression errors, following the source,
// and the framework's model test of the buffer window over it.
#include <gtest/gtest.h>

#include <random>

#include "core/ExprState.h"
#include "core/MessageTable.h"
#include "core/SystemCtrl.h"
#include "data/DataSource.h"
#include "data/FieldDefs.h"
#include "datasets/GroupDataSet.h"
#include "datasets/MemoryDataSet.h"
#include "rtl/AnsiStrings.h"
#include "rtl/NumConv.h"
#include "rtl/Prompt.h"
#include "testing/data/DataSetModel.h"
#include "testing/data/TestDataSet.h"

namespace vx {
namespace {

using TRows = std::vector<std::vector<Variant>>;

// Copies A and appends B, so the result is A followed by B; the tests build their expected row
// texts and expressions with it.
std::string Joined(const std::string& A, const std::string& B) {
  std::string S = A;
  S += B;
  return S;
}

// Each test gets a source memory dataset Src with the fields ID, O, C and AMT, and a grouping
// dataset G. A test adds levels and sums to G, fills Src, and then attaches Src with SetDataset,
// which the tests show is enough to open G.
class GroupTest : public ::testing::Test {
 protected:
  // StartSystemCtrl comes before any dataset work and is matched by StopSystemCtrl in TearDown.
  // The field types follow the first letter: "ID" gives ftInteger size 0, "AMT" gives ftFloat size
  // 0, and "O" and "C" give ftString size 5.
  void SetUp() override {
    StartSystemCtrl();
    Src.SetName("Source");
    for (const char* Name : {"ID", "O", "C", "AMT"})
      Src.FieldDefs()->Add(Name, Name[0] == 'I' ? ftInteger : Name[0] == 'A' ? ftFloat : ftString, Name[0] == 'A' || Name[0] == 'I' ? 0 : 5);
    G.SetName("Grouped");
  }
  void TearDown() override {
    // Detaching the source first leaves G closed before the system control stops.
    G.SetDataset(nullptr);
    StopSystemCtrl();
  }
  // Rows of (O, C, AMT); ID counts from 1.
  void Fill(const TRows& Rows) {
    // Src must be closed or empty beforehand, which is why the looping tests close it first. A
    // missing C or AMT becomes Null: {{"A"}} appends {1, "A", Null, Null}.
    Src.Open();
    int Id = 0;
    for (const auto& R : Rows) Src.AppendRecord({++Id, R.at(0), R.size() > 1 ? R[1] : Null(), R.size() > 2 ? R[2] : Null()});
  }
  // A level on a field, or with "=" in front on an expression; its head
  // and footer show the group.
  TVxGroupField* Level(const std::string& By) {
    // By must not be empty. "O" groups on field O with the head and footer text "ALLTRIM(O)",
    // while "=ID > 1" groups on the expression "ID > 1" and shows that same expression. Each call
    // adds one level after the existing ones, so the first call is level 1, the innermost.
    TVxGroupField* L = G.GroupFields()->Add();
    std::string Text = By[0] == '=' ? By.substr(1) : Joined("ALLTRIM(", Joined(By, ")"));
    if (By[0] == '=')
      L->SetGroupExpression(Text);
    else
      L->SetGroupField(By);
    L->Head()->Expression()->Add(Text);
    L->Footer()->Expression()->Add(Text);
    return L;
  }
  TVxSumField* Sum(const std::string& Field, const std::string& Result, TGrSumAction Action = saSum) {
    TVxSumField* S = G.SumFields()->Add();
    S->SetSumField(Field);
    S->SetAction(Action);
    S->CalcField()->SetFieldName(Result);
    return S;
  }
  // Each row shown: "H<level> <text>", "D<id>" or "F<level> <text>".
  std::vector<std::string> Rows() {
    // Checks on every row that IsHeadRow and IsFooterRow agree with the RecordState field. A head
    // row at level 1 with the text "A" becomes "H1 A". The walk leaves G at Eof.
    std::vector<std::string> R;
    for (G.First(); !G.Eof(); G.Next()) {
      std::string State = G.FieldByName("RecordState")->AsString();
      EXPECT_EQ(G.IsHeadRow(), State == "Head");
      EXPECT_EQ(G.IsFooterRow(), State == "Footer");
      if (State == "Data")
        R.push_back(Joined("D", G.FieldByName("ID")->AsString()));
      else
        R.push_back(Joined(Joined(State.substr(0, 1), G.FieldByName("GroupLevel")->AsString()),
                           Joined(" ", G.FieldByName("GroupText")->AsString())));
    }
    return R;
  }
  // One field's value on every row shown, as text ("-" for Null).
  std::vector<std::string> Column(const std::string& Name) {
    std::vector<std::string> R;
    for (G.First(); !G.Eof(); G.Next()) {
      // Reads Value rather than AsString, so a Null shows as "-" and not as an empty text or a
      // zero.
      Variant V = G.FieldByName(Name)->Value();
      R.push_back(VarIsNull(V) ? "-" : VarToStr(V));
    }
    return R;
  }

  TVxMemoryDataSet Src{nullptr};
  TVxGroupDataset G{nullptr};
};

using Strings = std::vector<std::string>;

TEST_F(GroupTest, HeadDataAndFooterRowsComeInGroupOrder) {
  // Each case is run from scratch: no levels, a closed source, a detached G.
  struct TCase {
    const char* Name;
    std::vector<std::string> Levels;  // innermost first
    TRows Rows;
    Strings Expected;
  } Cases[] = {
      {"one level", {"O"}, {{"A"}, {"A"}, {"B"}, {"B"}}, {"H1 A", "D1", "D2", "F1 A", "H1 B", "D3", "D4", "F1 B"}},
      {"two levels",
       {"C", "O"},
       {{"O1", "C1"}, {"O1", "C2"}, {"O2", "C2"}},
       {"H2 O1", "H1 C1", "D1", "F1 C1", "H1 C2", "D2", "F1 C2", "F2 O1", "H2 O2", "H1 C2", "D3", "F1 C2", "F2 O2"}},
      {"a value that comes back is a new group", {"O"}, {{"A"}, {"B"}, {"A"}},
       {"H1 A", "D1", "F1 A", "H1 B", "D2", "F1 B", "H1 A", "D3", "F1 A"}},
      {"an expression", {"=ID > 1"}, {{"A"}, {"A"}, {"A"}}, {"H1 .F.", "D1", "F1 .F.", "H1 .T.", "D2", "D3", "F1 .T."}},
      {"no levels", {}, {{"A"}, {"B"}}, {"D1", "D2"}},
      {"an empty source", {"O"}, {}, {}},
  };
  for (const TCase& C : Cases) {
    // Detaching, clearing the levels and closing Src lets each case define its own levels and
    // refill an empty source.
    G.SetDataset(nullptr);
    G.GroupFields()->Clear();
    Src.Close();
    // Levels are added in list order, so in "two levels" C is level 1 and O is level 2: H2 comes
    // before H1 and F1 before F2.
    for (const std::string& L : C.Levels) Level(L);
    Fill(C.Rows);
    G.SetDataset(&Src);
    // The "an empty source" case opens too and simply shows no rows, and "no levels" shows only
    // data rows.
    ASSERT_TRUE(G.Active()) << C.Name;
    EXPECT_EQ(Rows(), C.Expected) << C.Name;
    // Nothing is hidden here, so the record count equals the number of rows shown.
    EXPECT_EQ(G.RecordCount(), static_cast<int>(C.Expected.size())) << C.Name;
  }
}

// Traced for group A (amounts 1, 2, Null, 3): TOTAL reads 1, 3, 3, 6 on the data rows and 6 on the
// footer. The Null adds nothing, and head rows read Null.
TEST_F(GroupTest, SumsAddCarriedValuesKeepTheLastAndDataRowsRunWithTheInnermostGroup) {
  Level("O");
  Sum("AMT", "TOTAL");
  // saCalculate keeps the last value instead of adding, so LASTID ends at the group's last ID (4
  // for A, 5 for B).
  Sum("ID", "LASTID", saCalculate)->CalcField()->SetDataType(ftInteger);
  // A sum with no field but an expression: AMT * 2 gives 2, 6, 6, 12 for group A, since the Null
  // row adds nothing.
  TVxSumField* Twice = Sum("", "TWICE");
  Twice->SetExpression("AMT * 2");
  Fill({{"A", "", 1}, {"A", "", 2}, {"A", "", Null()}, {"A", "", 3}, {"B", "", 10}});
  G.SetDataset(&Src);
  EXPECT_EQ(Rows(), (Strings{"H1 A", "D1", "D2", "D3", "D4", "F1 A", "H1 B", "D5", "F1 B"}));
  EXPECT_EQ(Column("TOTAL"), (Strings{"-", "1", "3", "3", "6", "6", "-", "10", "10"}));
  EXPECT_EQ(Column("AMT"), (Strings{"-", "1", "2", "-", "3", "6", "-", "10", "10"}));
  EXPECT_EQ(Column("LASTID"), (Strings{"-", "1", "2", "3", "4", "4", "-", "5", "5"}));
  // On footers the summed source fields show group results: AMT is the sum 6, and ID is the
  // carried 4.
  EXPECT_EQ(Column("ID"), (Strings{"-", "1", "2", "3", "4", "4", "-", "5", "5"})) << "the footer's ID is the carried value";
  EXPECT_EQ(Column("TWICE"), (Strings{"-", "2", "6", "6", "12", "12", "-", "20", "20"}));
  // A source field that no sum covers reads Null on head and footer rows.
  EXPECT_EQ(Column("O"), (Strings{"-", "A", "A", "A", "A", "-", "-", "B", "-"})) << "a source field that is not summed";
}

// Traced order: the item's event runs first, then the dataset's. The group value "a" becomes "A"
// and then "A!", so "a" and "A" are one group. The head text "a" gets "<" and then the group
// value, giving "a<A!". A sum of 1 becomes 10 and then 11, a sum of 2 becomes 21, and the total is
// 32.
TEST_F(GroupTest, ItemEventsHaveTheFirstWordAndTheDatasetsEventsTheLast) {
  TVxGroupField* L = Level("O");
  Sum("AMT", "TOTAL");
  L->OnValue = [](TObject*, Variant& V, TVxGroupField*) { V = AnsiUpperCase(VarToStr(V)); };
  G.OnGroupValue = [](TObject*, Variant& V, TVxGroupField*) { V = Joined(VarToStr(V), "!"); };
  G.SumFields()->Items(0)->OnValue = [](TObject*, Variant& V, TVxSumField*) { V = V * 10; };
  G.OnSumValue = [](TObject*, Variant& V, TVxSumField*) { V = V + 1; };
  L->OnHeadValue() = [](TObject*, std::string& T, TVxGroupField*) { T += "<"; };
  G.OnHeadValue = [](TObject*, std::string& T, TVxGroupField* Group) { T += Group->GroupValue().AsString(); };
  L->OnFooterValue() = [](TObject*, std::string& T, TVxGroupField*) { T += ">"; };
  G.OnFooterValue = [](TObject*, std::string& T, TVxGroupField*) { T += "."; };
  Fill({{"a", "", 1}, {"A", "", 2}, {"b", "", 3}});
  G.SetDataset(&Src);
  // The footer text comes from the group's last row ("A"), while the head text comes from its
  // first row ("a").
  EXPECT_EQ(Rows(), (Strings{"H1 a<A!", "D1", "D2", "F1 A>.", "H1 b<B!", "D3", "F1 b>."}));
  EXPECT_EQ(Column("TOTAL"), (Strings{"-", "11", "32", "32", "-", "31", "31"}));
}

// The expected count stays 7 in every case: hidden head and footer rows still count in
// RecordCount.
TEST_F(GroupTest, SwitchesExpressionsAndEventsHideHeadAndFooterRows) {
  struct TCase {
    const char* Name;
    std::function<void(TVxGroupDataset&)> Set;
    Strings Expected;
  } Cases[] = {
      {"nothing hidden", [](TVxGroupDataset&) {}, {"H1 A", "D1", "D2", "F1 A", "H1 B", "D3", "F1 B"}},
      {"no headers", [](TVxGroupDataset& G) { G.SetVisibleHeaders(false); }, {"D1", "D2", "F1 A", "D3", "F1 B"}},
      {"no footers", [](TVxGroupDataset& G) { G.SetVisibleFooters(false); }, {"H1 A", "D1", "D2", "H1 B", "D3"}},
      {"the head line not visible", [](TVxGroupDataset& G) { G.GroupFields()->Items(0)->Head()->SetVisible(false); },
       {"D1", "D2", "F1 A", "D3", "F1 B"}},
      {"a Hidden expression of the grouped row",
       [](TVxGroupDataset& G) { G.GroupFields()->Items(0)->Footer()->SetHidden("ALLTRIM(GroupText) = 'A'"); },
       {"H1 A", "D1", "D2", "H1 B", "D3", "F1 B"}},
      {"an OnHidden event",
       [](TVxGroupDataset& G) {
         // This event is set after the open, so the Refresh below is needed for it to take effect.
         // The test reads GroupText from the row being decided.
         G.GroupFields()->Items(0)->OnHeadHidden() = [&G](TObject*, bool& Hidden, TVxGroupField*) {
           Hidden = G.FieldByName("GroupText")->AsString() == "B";
         };
         G.Refresh();
       },
       {"H1 A", "D1", "D2", "F1 A", "D3", "F1 B"}},
      {"OnFilterRecord with Filtered",
       [](TVxGroupDataset& G) {
         G.OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("RecordState")->AsString() == "Data"; };
         // With Filtered on, the filter drops all head and footer rows.
         G.SetFiltered(true);
       },
       {"D1", "D2", "D3"}},
      {"OnFilterRecord without Filtered",
       [](TVxGroupDataset& G) {
         // Without SetFiltered the filter has no effect; only the header switch hides rows here.
         G.OnFilterRecord = [](TDataSet*, bool& Accept) { Accept = false; };
         G.SetVisibleHeaders(false);
       },
       {"D1", "D2", "F1 A", "D3", "F1 B"}},
  };
  Level("O");
  Fill({{"A"}, {"A"}, {"B"}});
  // Resetting switches, filter and levels before reattaching keeps one case's settings out of the
  // next. C.Set runs after the open.
  for (const TCase& C : Cases) {
    G.SetDataset(nullptr);
    G.SetVisibleHeaders(true);
    G.SetVisibleFooters(true);
    G.SetFiltered(false);
    G.OnFilterRecord = nullptr;
    G.GroupFields()->Clear();
    Level("O");
    G.SetDataset(&Src);
    C.Set(G);
    EXPECT_EQ(Rows(), C.Expected) << C.Name;
    EXPECT_EQ(G.RecordCount(), 7) << C.Name;
  }
}

// The rows are H1 A, D1, D2, F1 A, H1 B, D3, F1 B. Row 3 is D2, and it stays current when the
// headers are hidden.
TEST_F(GroupTest, ChangingASwitchWhileOpenKeepsTheCurrentRowWhenItIsStillShown) {
  Level("O");
  Fill({{"A"}, {"A"}, {"B"}});
  G.SetDataset(&Src);
  G.SetRecNo(3);
  G.SetVisibleHeaders(false);
  EXPECT_EQ(G.FieldByName("ID")->AsInteger(), 2);
  G.SetVisibleHeaders(true);
  // Row 5 is H1 B. Once headers are hidden it is no longer shown, and the position goes to the
  // first row, D1.
  G.SetRecNo(5);
  ASSERT_TRUE(G.IsHeadRow());
  G.SetVisibleHeaders(false);
  EXPECT_EQ(G.FieldByName("ID")->AsInteger(), 1) << "the head row is gone: the first row";
}

// The Hidden expression is evaluated on each row being read. On data rows it is true, so TOTAL and
// the summed AMT read Null there. Footers show 3 and 5.
TEST_F(GroupTest, AHiddenSumReadsNullAndItsExpressionSeesTheRowBeingRead) {
  Level("O");
  TVxSumField* S = Sum("AMT", "TOTAL");
  S->SetHidden("ALLTRIM(RecordState) = 'Data'");
  Fill({{"A", "", 1}, {"A", "", 2}, {"B", "", 5}});
  G.SetDataset(&Src);
  EXPECT_EQ(Column("TOTAL"), (Strings{"-", "-", "-", "3", "-", "-", "5"}));
  EXPECT_EQ(Column("AMT"), (Strings{"-", "-", "-", "3", "-", "-", "5"}));
  // The sum is changed only after detaching.
  G.SetDataset(nullptr);
  S->SetHidden("");
  // The event receives each result field. Hiding only AMT leaves TOTAL as a running sum and makes
  // AMT Null on all 7 rows.
  S->OnHidden = [](TObject*, bool& Hidden, TField* F) { Hidden = F->FieldName() == "AMT"; };
  G.SetDataset(&Src);
  EXPECT_EQ(Column("TOTAL"), (Strings{"-", "1", "3", "3", "-", "5", "5"}));
  EXPECT_EQ(Column("AMT"), Strings(7, "-"));
}

TEST_F(GroupTest, TheLinesOfAHeadExpressionAreJoinedWithCrLf) {
  TVxGroupField* L = Level("O");
  L->Head()->Expression()->Clear();
  // The empty middle line still adds its own CR LF, so the result has two in a row. On the first
  // row STR(ID, 1) gives "1".
  for (const char* Line : {"'Group ' + ALLTRIM(O)", "", "'count ' + STR(ID, 1)"}) L->Head()->Expression()->Add(Line);
  Fill({{"A"}, {"A"}});
  G.SetDataset(&Src);
  G.First();
  EXPECT_EQ(G.FieldByName("GroupText")->AsString(), "Group A\r\n\r\ncount 1");
  G.Next();
  EXPECT_EQ(G.FieldByName("GroupText")->AsString(), "") << "a data row has no text";
}

TEST_F(GroupTest, AResultFieldsDefinitionCannotChangeWhileOpenButItsVisibilityCan) {
  // The result field's definition is read only by the open, so every change below must raise the
  // message with the number 11 while G is open.
  TVxCalcField* C = Sum("AMT", "TOTAL")->CalcField();
  Level("O");
  Fill({{"A", "", 1}});
  G.SetDataset(&Src);
  std::string Expected = GetMessageText(11);
  EXPECT_EQ(Expected, "Nem állítható ha a Dataset nyitva van !");
  std::function<void()> Changes[] = {[&] { C->SetDataType(ftInteger); }, [&] { C->SetFieldName("X"); },
                                     [&] { C->SetPrecision(2); }, [&] { C->SetSize(4); }};
  for (auto& Change : Changes) {
    try {
      Change();
      FAIL() << "a change while open";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), Expected);
    }
  }
  // The refused rename left the name as it was.
  EXPECT_EQ(C->FieldName(), "TOTAL");
  struct {
    TGrCtrlFields Switches;
    bool CalcVisible, Total, State, Level, Text;
  } Cases[] = {
      {{}, true, false, false, false, false},
      {{cfCalcFields}, false, false, false, false, false},
      {{cfCalcFields}, true, true, false, false, false},
      {{cfStateField, cfLevelField, cfTextField}, true, false, true, true, true},
  };
  // TOTAL is visible only when cfCalcFields is among the switches and the calculated field itself
  // is visible. RecordState, GroupLevel and GroupText follow their own switches. Source fields
  // such as AMT stay visible in every case.
  for (auto K : Cases) {
    G.SetControlFields(K.Switches);
    C->SetVisible(K.CalcVisible);
    EXPECT_EQ(G.FieldByName("TOTAL")->Visible(), K.Total);
    EXPECT_EQ(G.FieldByName("RecordState")->Visible(), K.State);
    EXPECT_EQ(G.FieldByName("GroupLevel")->Visible(), K.Level);
    EXPECT_EQ(G.FieldByName("GroupText")->Visible(), K.Text);
    EXPECT_TRUE(G.FieldByName("AMT")->Visible());
  }
  // After Close the same size change is accepted.
  G.Close();
  C->SetSize(4);
  EXPECT_EQ(C->Size(), 4);
}

TEST_F(GroupTest, AResultFieldNamedLikeAnotherFieldIsRefused) {
  // Covers both a source field name ("AMT") and a control field name ("GroupLevel"). Both are
  // refused at the open, and the message carries G's name "Grouped".
  for (const char* Name : {"AMT", "GroupLevel"}) {
    G.SetDataset(nullptr);
    G.SumFields()->Clear();
    Sum("AMT", Name);
    Src.Close();
    Fill({{"A", "", 1}});
    try {
      G.SetDataset(&Src);
      FAIL() << Name;
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(std::string(E.what()),
                Joined(Joined("Grouped: Result field '", Name), "': the name is already a field of this dataset"));
    }
    EXPECT_FALSE(G.Active());
  }
}

// The head text "1 +" cannot be parsed and NOSUCHFIELD is no field, so each build shows exactly
// one prompt for each.
TEST_F(GroupTest, ABadExpressionIsShownOncePerBuildAndTheDefaultDatasetIsKept) {
  TVxGroupField* L = Level("O");
  L->Head()->Expression()->Clear();
  L->Head()->Expression()->Add("1 +");
  Sum("", "TOTAL")->SetExpression("NOSUCHFIELD + 1");
  Fill({{"A"}, {"B"}, {"C"}});
  TVxMemoryDataSet Other(nullptr);
  // The expression dataset is shared state. The build must put Other back afterwards, and the last
  // line clears it for later tests.
  SetExprDataSet(&Other);
  TPromptRecorder Boxes;
  G.SetDataset(&Src);
  EXPECT_EQ(ExprState().ExprDataSet, &Other);
  ASSERT_EQ(Boxes.Requests().size(), 2u);
  EXPECT_NE(Boxes.Requests()[0].Text.find("(1 +)"), std::string::npos) << Boxes.Requests()[0].Text;
  EXPECT_NE(Boxes.Requests()[1].Text.find("NOSUCHFIELD"), std::string::npos) << Boxes.Requests()[1].Text;
  // The failed head expression leaves empty head texts, while footers still show their group.
  EXPECT_EQ(Rows(), (Strings{"H1 ", "D1", "F1 A", "H1 ", "D2", "F1 B", "H1 ", "D3", "F1 C"}));
  // The failed sum expression gives Null, which adds nothing, so data and footer rows read 0 and
  // head rows Null.
  EXPECT_EQ(Column("TOTAL"), (Strings{"-", "0", "0", "-", "0", "0", "-", "0", "0"})) << "Null is no number to add";
  G.Close();
  G.Open();
  EXPECT_EQ(Boxes.Requests().size(), 4u) << "a new build shows them again";
  // Cancel aborts the build.
  G.Close();
  // Answering the first prompt with cancel aborts the open. G stays closed and the expression
  // dataset is still put back.
  Boxes.QueueAnswer(mrCancel);
  EXPECT_THROW(G.Open(), EAbort);
  EXPECT_FALSE(G.Active());
  EXPECT_EQ(ExprState().ExprDataSet, &Other);
  SetExprDataSet(nullptr);
}

TEST_F(GroupTest, ItFollowsItsSourceAndLeavesItWhereItWas) {
  Level("O");
  Fill({{"A"}, {"A"}, {"B"}});
  Src.SetRecNo(2);
  TDataSource Watch(nullptr);
  Watch.SetDataSet(&Src);
  // A link on the source records its notifications. Its notes are cleared after the build, so only
  // reading G's rows is checked for scrolls.
  testing::TRecordingLink Grid;
  Grid.SetBufferCount(3);
  Grid.SetDataSource(&Watch);
  G.SetDataset(&Src);
  ASSERT_TRUE(G.Active());
  EXPECT_EQ(Src.RecNo(), 2) << "the build leaves the source where it was";
  Grid.Notes.clear();
  EXPECT_EQ(Rows().size(), 7u);
  EXPECT_EQ(Src.RecNo(), 2) << "reading the rows too";
  for (const auto& Note : Grid.Notes) EXPECT_NE(Note.Kind, deDataSetScroll) << "nothing showing the source scrolls";

  Src.Close();
  EXPECT_FALSE(G.Active()) << "a closed source closes it";
  Src.Open();
  // Reopening the source reopens G, with no rows because the memory dataset emptied on close.
  EXPECT_TRUE(G.Active()) << "a source in browse state opens it";
  EXPECT_EQ(G.RecordCount(), 0) << "the reopened memory dataset is empty";
  {
    TVxMemoryDataSet Other(nullptr);
    Other.FieldDefs()->Add("O", ftString, 5);
    Other.Open();
    Other.AppendRecord({"X"});
    G.SetDataset(&Other);
    EXPECT_TRUE(G.Active());
    // Other has one record, which gives one head row, one data row and one footer row.
    EXPECT_EQ(G.RecordCount(), 3);
  }
  // Other was destroyed at the end of the block, and that detached and closed G.
  EXPECT_FALSE(G.Active()) << "a source that goes closes it";
  EXPECT_EQ(G.Dataset(), nullptr);
  EXPECT_THROW(G.Open(), EDatabaseError) << "no source";
  // A dataset cannot be its own source.
  EXPECT_THROW(G.SetDataset(&G), EDatabaseError);
}

// The parameter is passed to RunDataSetModel and also added to the random seed.
class GroupModel : public GroupTest, public ::testing::WithParamInterface<int> {};

// Groups of the source's G column; a head row's id is 1000 + G, a footer's
// 2000 + G. The filter shows the rows whose V (for head and footer rows:
// their id) is no multiple of 3.
TEST_P(GroupModel, AgreesWithAPlainListOfRows) {
  TVxMemoryDataSet S(nullptr);
  S.FieldDefs()->Add("ID", ftInteger);
  S.FieldDefs()->Add("V", ftInteger);
  S.FieldDefs()->Add("G", ftInteger);
  S.Open();
  testing::TModelSubject M;
  std::mt19937 Rng(11u + GetParam());
  int Group = 1;
  // Builds the source and the expected row list in step. From the second record on, a draw of 0 (a
  // 1 in 3 chance) closes the group with footer id 2000 + Group and starts the next group. A head
  // id is pushed before the first data row of every group. Traced: record 1 gives 1001 and then 1;
  // a draw of 0 at record 2 gives 2001, then 1002, then 2.
  for (int Id = 1; Id <= 12; ++Id) {
    if (Id > 1 && std::uniform_int_distribution<int>(0, 2)(Rng) == 0) {
      M.Rows.push_back({2000 + Group, 2000 + Group});
      ++Group;
    }
    if (M.Rows.empty() || M.Rows.back().Id >= 2000) M.Rows.push_back({1000 + Group, 1000 + Group});
    int V = std::uniform_int_distribution<int>(0, 99)(Rng);
    S.AppendRecord({Id, V, Group});
    M.Rows.push_back({Id, V});
  }
  // The last group still needs its footer.
  M.Rows.push_back({2000 + Group, 2000 + Group});
  TVxGroupField* L = G.GroupFields()->Add();
  L->SetGroupField("G");
  L->Head()->Expression()->Add("G");
  L->Footer()->Expression()->Add("G");
  // Maps the current row to the model's id. Head and footer rows use their trimmed group text, so
  // group 2 gives 1002 for its head row.
  auto Id = [](TDataSet* D) {
    std::string State = D->FieldByName("RecordState")->AsString();
    if (State == "Data") return D->FieldByName("ID")->AsInteger();
    return (State == "Head" ? 1000 : 2000) + StrToInt(Trim(D->FieldByName("GroupText")->AsString()));
  };
  // Head and footer rows are filtered by their id: 1002 and 2001 are multiples of 3 and are
  // hidden.
  G.OnFilterRecord = [&](TDataSet* D, bool& Accept) {
    int V = D->FieldByName("RecordState")->AsString() == "Data" ? D->FieldByName("V")->AsInteger() : Id(D);
    Accept = V % 3 != 0;
  };
  G.SetDataset(&S);
  M.DataSet = &G;
  M.CurrentId = [&] { return Id(&G); };
  M.Editable = false;
  M.PhysicalNumbers = true;
  M.CurrentIgnoresFilter = true;
  M.FilterKeepsRow = true;
  testing::RunDataSetModel(M, GetParam(), Rng(), 1500);
  // S is a local of this test, so G is detached before S is destroyed.
  G.SetDataset(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Buffers, GroupModel, ::testing::Values(1, 3, 20));

}  // namespace
}  // namespace vx
