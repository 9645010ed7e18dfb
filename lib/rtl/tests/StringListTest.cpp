/*
 * Tests the string list. It covers sorted insertion under the three duplicate rules and case
 * sensitivity, Find and IndexOf, and objects that travel with their strings. It also covers
 * name=value access, comma and delimited text, line splitting, stream loading and change
 * notifications around updates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/MemoryStream.h"
#include "rtl/StringList.h"
#include "rtl/StringStream.h"

namespace vx {
namespace {

// Copies the strings into a vector so whole contents can be compared at once.
std::vector<std::string> Lines(const TStrings& L) {
  std::vector<std::string> R;
  for (int I = 0; I < L.Count(); ++I) R.push_back(L[I]);
  return R;
}

TEST(StringList, SortedListsPlaceStringsAndApplyTheDuplicatesRule) {
  struct Case {
    TDuplicates Dup;
    std::vector<std::string> Expected;
  };
  // Comparison ignores case, so under dupIgnore the later ALMA is dropped as equal to alma, while
  // dupAccept keeps it and places it before alma.
  const Case Cases[] = {{dupIgnore, {"alma", "Alma2", "ökör", "őz", "Zab"}},
                        {dupAccept, {"ALMA", "alma", "Alma2", "ökör", "őz", "Zab"}}};
  for (const Case& C : Cases) {
    TStringList L;
    L.SetDuplicates(C.Dup);
    L.SetSorted(true);
    for (const char* S : {"Zab", "őz", "alma", "ökör", "Alma2", "ALMA"}) L.Add(S);
    EXPECT_EQ(Lines(L), C.Expected) << C.Dup;
  }
  TStringList L;
  L.SetDuplicates(dupError);
  L.SetSorted(true);
  L.Add("b");
  // Under dupError an equal string raises. Insert and SetStrings at an index raise on a sorted
  // list even when the string is not a duplicate.
  EXPECT_THROW(L.Add("B"), EStringListError);
  EXPECT_THROW(L.Insert(0, "a"), EStringListError);
  EXPECT_THROW(L.SetStrings(0, "a"), EStringListError);
  // Case-sensitive lists keep both and re-sort when the switch changes.
  L.SetCaseSensitive(true);
  L.Add("B");
  L.Add("a");
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "b", "B"}));
  int Index;
  EXPECT_TRUE(L.Find("B", Index));
  EXPECT_EQ(Index, 2);
  // When Find fails, Index is where the string would go: aa sorts after a and before b, so Index
  // is 1.
  EXPECT_FALSE(L.Find("aa", Index));
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(L.IndexOf("c"), -1);
}

TEST(StringList, FindGivesTheFirstOfEqualStrings) {
  TStringList L;
  L.SetDuplicates(dupAccept);
  L.SetSorted(true);
  for (const char* S : {"x", "a", "x", "x", "b"}) L.AddObject(S, nullptr);
  int Index;
  ASSERT_TRUE(L.Find("X", Index));
  // Sorting places the three x entries at 2, 3 and 4, and both Find and IndexOf report the first
  // of them, 2.
  EXPECT_EQ(Index, 2);
  EXPECT_EQ(L.IndexOf("x"), 2);
}

TEST(StringList, UnsortedListsKeepOrderAndObjects) {
  TStringList L;
  TStringList Marker;
  L.Add("one");
  L.AddObject("two", &Marker);
  L.Insert(0, "zero");
  EXPECT_EQ(L.Objects(2), &Marker);
  EXPECT_EQ(L.IndexOfObject(&Marker), 2);
  EXPECT_EQ(L.IndexOf("TWO"), 2);  // case is ignored unless CaseSensitive
  // Moving index 2 to 0 carries its object along, as do Exchange and the sort below.
  L.Move(2, 0);
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"two", "zero", "one"}));
  EXPECT_EQ(L.Objects(0), &Marker);
  L.Exchange(0, 2);
  EXPECT_EQ(L.Objects(2), &Marker);
  L.SetSorted(true);
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"one", "two", "zero"}));
  EXPECT_EQ(L.Objects(1), &Marker);
  // With three strings, index 3 is out of range, and so is -1.
  EXPECT_THROW(L.Delete(3), EStringListError);
  EXPECT_THROW(L.Objects(-1), EStringListError);
}

TEST(StringList, NamesAndValues) {
  TStringList L;
  L.SetText("Path=C:\\Data\nMode=a=b\nplain\nEmpty=\n");
  // Only the first = separates the name, so Mode's value is a=b; a line with no = has an empty
  // name and an empty value.
  EXPECT_EQ(L.Names(0), "Path");
  EXPECT_EQ(L.Values("path"), "C:\\Data");
  EXPECT_EQ(L.Values("Mode"), "a=b");
  EXPECT_EQ(L.ValueFromIndex(1), "a=b");
  EXPECT_EQ(L.Names(2), "");
  EXPECT_EQ(L.ValueFromIndex(2), "");  // no separator: no value
  EXPECT_EQ(L.IndexOfName("EMPTY"), 3);
  EXPECT_EQ(L.IndexOfName("plain"), -1);
  L.SetValues("Mode", "x");
  L.SetValues("New", "1");
  // Setting an empty value deletes the line, and a new name is appended at the end.
  L.SetValues("Path", "");
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"Mode=x", "plain", "Empty=", "New=1"}));
  L.SetValueFromIndex(1, "v");
  // Index 1 is now plain, which has no name, so its new value is written after an empty name.
  EXPECT_EQ(L[1], "=v");
  L.SetNameValueSeparator(':');
  L.Add("Key:Val");
  EXPECT_EQ(L.Values("key"), "Val");
}

TEST(StringList, CommaAndDelimitedText) {
  struct Case {
    std::vector<std::string> Items;
    const char* Text;
  };
  // Items holding a blank, a comma or a quote are quoted, with inner quotes doubled. A single
  // empty item is written as two quotes, apart from the empty list, which is written as nothing.
  const Case Written[] = {{{"a", "b c", "d,e", "say \"hi\""}, "a,\"b c\",\"d,e\",\"say \"\"hi\"\"\""},
                          {{""}, "\"\""},
                          {{}, ""},
                          {{"", "x"}, ",x"}};
  for (const Case& C : Written) {
    TStringList L;
    for (const auto& S : C.Items) L.Add(S);
    EXPECT_EQ(L.CommaText(), C.Text);
    TStringList Back;
    Back.SetCommaText(C.Text);
    EXPECT_EQ(Lines(Back), C.Items) << C.Text;
  }
  // Reading: blanks separate outside quotes, a trailing delimiter adds an empty item.
  const Case Read[] = {{{"a", "b", "c"}, "  a b,c"}, {{"a", ""}, "a,"}, {{"x y", "z"}, "\"x y\" ,z"},
                       {{"open"}, "\"open"}};
  // An unclosed quote takes the rest of the text as one item.
  for (const Case& C : Read) {
    TStringList L;
    L.SetCommaText(C.Text);
    EXPECT_EQ(Lines(L), C.Items) << C.Text;
  }
  TStringList L;
  L.SetDelimiter(';');
  L.SetQuoteChar('\'');
  // The blank in d e splits it outside quotes, so four items result. DelimitedText writes them
  // back with ';', while CommaText keeps its own comma and leaves b;c unquoted.
  L.SetDelimitedText("a;'b;c';d e");
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "b;c", "d", "e"}));
  EXPECT_EQ(L.DelimitedText(), "a;'b;c';d;e");
  EXPECT_EQ(L.CommaText(), "a,b;c,d,e");
  EXPECT_EQ(L.Delimiter(), ';');
}

TEST(StringList, TextSplitsAtCrLfCrAndLfAndJoinsWithCrLf) {
  TStringList L;
  // The LF ends d, and the lone CR that follows ends an empty line before e. Text joins lines with
  // CR LF and ends the last line with one as well.
  L.SetText("a\r\nb\rc\nd\n\re");
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(L.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  L.SetText("");
  EXPECT_EQ(L.Count(), 0);
  L.SetText(std::string("x\0y\n", 4));
  EXPECT_EQ(L[0], std::string("x\0y", 3));  // NUL bytes are kept, not the end of the text

  TStringStream In("first\r\nsecond");
  // Loading starts at the stream's position, 7, just past first and its CR LF.
  In.SetPosition(7);
  L.LoadFromStream(&In);
  EXPECT_EQ(Lines(L), std::vector<std::string>{"second"});
  TMemoryStream Out;
  L.SaveToStream(&Out);
  EXPECT_EQ(std::string(Out.Memory(), Out.Size()), "second\r\n");
}

TEST(StringList, ChangeEventsAroundChangesAndUpdates) {
  TStringList L;
  std::string Log;
  L.OnChanging = [&](TObject* Sender) { Log += Sender == &L ? "<" : "?"; };
  L.OnChange = [&](TObject*) { Log += ">"; };
  L.Add("a");
  L.Delete(0);
  L.Clear();  // empty: no change
  // Only Add and Delete logged a pair each.
  EXPECT_EQ(Log, "<><>");
  Log.clear();
  L.BeginUpdate();
  L.Add("x");
  L.Add("y");
  L.BeginUpdate();
  L.EndUpdate();
  // Inside an update only the first change fires OnChanging. The nested pair does not end the
  // update, so OnChange waits for the outer EndUpdate.
  EXPECT_EQ(Log, "<");
  L.EndUpdate();
  EXPECT_EQ(Log, "<>");
  Log.clear();
  TStringList Other;
  Other.Add("z");
  L.Assign(&Other);
  // Assign replaces the contents with one OnChanging and OnChange pair.
  EXPECT_EQ(Log, "<>");
  EXPECT_EQ(Lines(L), std::vector<std::string>{"z"});
  EXPECT_TRUE(L.Equals(&Other));
}

}  // namespace
}  // namespace vx
