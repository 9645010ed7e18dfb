// The saved column layout: its values in the settings store with their
// names and text forms, round trips, what reading leaves alone, and the
// text forms of fonts and tokens; the numeric key filter of the editor.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "datagrid/VxDBGridUtils.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

using namespace vx::test;

const char* const Key = "Software\\Vornel";

std::string Stored(const std::string& Section, const std::string& Name) {
  TRegistry R;
  R.OpenKey(std::string(Key) + "\\" + Section, false);
  return R.ValueExists(Name) ? R.ReadString(Name) : "<missing>";
}

void Store(const std::string& Section, const std::string& Name, const std::string& Value) {
  TRegistry R;
  R.OpenKey(std::string(Key) + "\\" + Section, true);
  R.WriteString(Name, Value);
}

TEST(GridLayoutStore, ValuesCarryTheirNamesAndTextForms) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->FilterSablon()->Add("Város=Pécs");
  G->FilterSablon()->Add("Id>3");
  TVxDBColumn* A = G->Columns()->Add();
  A->SetFieldName("Name");
  A->SetWidth(80);
  A->Title()->SetCaption("Név, teljes");
  A->SetReadOnly(true);
  A->Title()->Font()->SetName("MS Sans Serif");
  A->Title()->Font()->SetCharset(static_cast<TFontCharset>(1));
  A->Title()->Font()->SetColor(clWindowText);
  A->Title()->Font()->SetSize(8);
  A->Title()->Font()->SetStyle({fsBold});
  A->Title()->SetColor(clBtnFace);
  A->Title()->SetAlignment(taCenter);
  A->SetSortType(gtDescending);
  A->SetSortCaption("1,a");
  A->SetBandIndex(2);
  A->SetInplaceEditor(ieCheckbox);
  A->SetFooterValue(Variant(12));
  A->SetFooterType(ftSum);
  A->SetTag(-4);
  A->SetFooterText("Össz: %");
  TVxDBColumn* B = G->Columns()->Add();
  B->SetFieldName("City");
  B->SetVisible(false);
  SaveColumnLayout(G, Key, "Shape");
  EXPECT_EQ(Stored("Shape", "Count"), "2");
  EXPECT_EQ(Stored("Shape", "FilterSablon"), "Város=Pécs\r\nId>3\r\n");
  EXPECT_EQ(Stored("Shape", "0"), "Name,80,\"Név, teljes\",R");
  EXPECT_EQ(Stored("Shape", "0_Title"), "MS Sans Serif,1,-16777208,8,1,-16777201,2");
  EXPECT_EQ(Stored("Shape", "0_Sort"), "2,\"1,a\",2,6,12,1,-4");
  EXPECT_EQ(Stored("Shape", "0_Footer"), "Össz: %");
  EXPECT_EQ(Stored("Shape", "1").substr(0, 8), "City,-1,");
  EXPECT_EQ(Stored("Shape", "1_Footer"), "<missing>");
}

TEST(GridLayoutStore, RoundTripRestoresEveryColumnByteForByte) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  const char* Names[] = {"Id", "Name", "City", "Amount"};
  for (const char* N : Names) G->Columns()->Add()->SetFieldName(N);
  G->Columns()->Items(1)->Title()->SetCaption("Név, rövid");
  G->Columns()->Items(1)->SetSortType(gtAscending);
  G->Columns()->Items(2)->SetVisible(false);
  G->Columns()->Items(3)->SetColor(clYellow);
  G->Columns()->Items(3)->Font()->SetStyle({fsItalic, fsUnderline});
  G->Columns()->Items(3)->SetAlignment(taRightJustify);
  G->Columns()->Items(0)->SetFooterText("x,y");
  SaveColumnLayout(G, Key, "Trip");
  TRegistry R;
  R.OpenKey(std::string(Key) + "\\Trip", false);
  std::vector<std::pair<std::string, std::string>> First;
  for (const std::string& N : R.GetValueNames()) First.push_back({N, R.ReadString(N)});
  // Into a second grid, and back out under another name: the same values.
  TGridFixture Other;
  LoadColumnLayout(Other.Grid, Key, "Trip");
  ASSERT_EQ(Other.Grid->Columns()->Count(), 4);
  EXPECT_EQ(Other.Grid->Columns()->Items(1)->Title()->Caption(), "Név, rövid");
  EXPECT_FALSE(Other.Grid->Columns()->Items(2)->Visible());
  EXPECT_EQ(Other.Grid->Columns()->Items(2)->Width(), -1);
  EXPECT_EQ(Other.Grid->Columns()->Items(1)->SortType(), gtAscending);
  EXPECT_EQ(Other.Grid->SortFields(), "Name Asc");
  EXPECT_EQ(Other.Grid->Columns()->Items(0)->FooterText(), "x,y");
  SaveColumnLayout(Other.Grid, Key, "Trip2");
  TRegistry R2;
  R2.OpenKey(std::string(Key) + "\\Trip2", false);
  for (auto& [N, V] : First) EXPECT_EQ(R2.ReadString(N), V) << N;
  EXPECT_EQ(R2.GetValueNames().size(), First.size());
}

TEST(GridLayoutStore, ReadingKeepsWhatItDoesNotName) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  for (const char* N : {"Id", "Name", "City"}) G->Columns()->Add()->SetFieldName(N);
  SaveColumnLayout(G, Key, "Stale");
  // A shorter layout over it: the values of column 2 stay behind.
  G->Columns()->Delete(2);
  SaveColumnLayout(G, Key, "Stale");
  EXPECT_EQ(Stored("Stale", "Count"), "2");
  EXPECT_NE(Stored("Stale", "2"), "<missing>");
  // Count 0 or none leaves the grid's columns as they are.
  Store("Zero", "Count", "0");
  LoadColumnLayout(G, Key, "Zero");
  EXPECT_EQ(G->Columns()->Count(), 2);
  LoadColumnLayout(G, Key, "Nothing");
  EXPECT_EQ(G->Columns()->Count(), 2);
  // Count 3 with value 1 empty: two columns, from values 0 and 2.
  Store("Gap", "Count", "3");
  Store("Gap", "0", "Id,40,Azonosító,");
  Store("Gap", "1", "");
  Store("Gap", "2", "City,x,Város,R");
  LoadColumnLayout(G, Key, "Gap");
  ASSERT_EQ(G->Columns()->Count(), 2);
  EXPECT_EQ(G->Columns()->Items(0)->Width(), 40);
  EXPECT_EQ(G->Columns()->Items(1)->FieldName(), "City");
  EXPECT_EQ(G->Columns()->Items(1)->Width(), 64);  // not a number
  EXPECT_TRUE(G->Columns()->Items(1)->ReadOnly());
}

TEST(GridLayoutStore, ACountBeyondTheGridsColumnsAndFieldsIsIgnored) {
  // The grid shows two of its dataset's six fields. A layout may name as many
  // columns as there are fields; a larger count is damage and leaves the grid
  // as it is, without reading the values it claims (two million of them would
  // take minutes).
  const struct {
    const char* Count;
    int Entries;  // values "0", "1", ... stored
    int Columns;  // the grid's columns after reading
  } Cases[] = {{"2000000", 0, 2}, {"7", 7, 2}, {"6", 6, 6}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Count);
    const std::string Section = std::string("Count") + C.Count;
    Store(Section, "Count", C.Count);
    for (int I = 0; I < C.Entries; ++I) Store(Section, std::to_string(I), "Id,40,Oszlop,");
    TGridFixture F;
    for (const char* N : {"Name", "City"}) F.Grid->Columns()->Add()->SetFieldName(N);
    LoadColumnLayout(F.Grid, Key, Section);
    ASSERT_EQ(F.Grid->Columns()->Count(), C.Columns);
    EXPECT_EQ(F.Grid->Columns()->Items(0)->FieldName(), C.Columns == 2 ? "Name" : "Id");
  }
}

TEST(GridLayoutStore, FontTextBack) {
  TFont Font;
  Font.SetName("Tahoma");
  Font.SetSize(9);
  Font.SetStyle({fsBold});
  TColor Color = clRed;
  TAlignment Align = taCenter;
  // Five fields: the style has no comma after it and stays; colour and alignment too.
  TextToFont("Arial,238,0,10,0", &Font, Color, Align);
  EXPECT_EQ(Font.Name(), "Arial");
  EXPECT_EQ(Font.Charset(), static_cast<TFontCharset>(238));
  EXPECT_EQ(Font.Color(), MakeColor(0));
  EXPECT_EQ(Font.Size(), 10);
  EXPECT_EQ(Font.Style(), TFontStyles{fsBold});
  EXPECT_EQ(Color, clRed);
  EXPECT_EQ(Align, taCenter);
  TextToFont("Courier New ,1,255,12,6,-16777211,1", &Font, Color, Align);
  EXPECT_EQ(Font.Name(), "Courier New");
  EXPECT_EQ(Font.Style(), (TFontStyles{fsItalic, fsUnderline}));
  EXPECT_EQ(Color, clWindow);
  EXPECT_EQ(Align, taRightJustify);
  // Damaged fields keep the current settings.
  TextToFont(",x,,y,z,,q", &Font, Color, Align);
  EXPECT_EQ(Font.Name(), "Courier New");
  EXPECT_EQ(Font.Size(), 12);
  EXPECT_EQ(Align, taRightJustify);
  EXPECT_EQ(FontToText(&Font, Color, Align), "Courier New,1,255,12,6,-16777211,1");
}

TEST(GridLayoutStore, Tokens) {
  struct {
    const char* Text;
    std::vector<std::string> Tokens;
  } Cases[] = {{"a,b,,c", {"a", "b", "", "c"}},
               {"\"x, y\",z", {"x, y", "z"}},
               {"\"open", {"open"}},
               {"\"q\"tail,next", {"q", "next"}},
               {"", {}}};
  for (auto& C : Cases) {
    std::string T = C.Text;
    std::vector<std::string> Got;
    while (!T.empty()) Got.push_back(NextLayoutToken(T));
    EXPECT_EQ(Got, C.Tokens) << C.Text;
  }
  EXPECT_EQ(QuoteLayoutValue("a,b"), "\"a,b\"");
  EXPECT_EQ(QuoteLayoutValue("a\"b"), "a\"b");
}

TEST(GridNumericKeys, FormatCounts) {
  struct {
    const char* Format;
    int Int, Dec;
  } Cases[] = {{"###0.00", 4, 2}, {"#0,00", 2, 2}, {"#,##0", 1, 3}, {"0", 1, 0}, {"", 0, 0}, {"9.9.99", 1, 1}};
  for (auto& C : Cases) {
    EXPECT_EQ(FormatIntDigits(C.Format), C.Int) << C.Format;
    EXPECT_EQ(FormatDecimals(C.Format), C.Dec) << C.Format;
  }
}

// An edit with Text and the caret at Caret gets Key; after the filter the
// key (0: swallowed) would be typed at the caret.
struct TKeyCase {
  const char* Text;
  int Caret;
  char Key;
  bool IsFloat;
  int Int, Dec;
  const char* NewText;
  int NewCaret;
  char NewKey;
};

TEST(GridNumericKeys, FilterTable) {
  TKeyCase Cases[] = {
      {"1234", 4, '5', true, 4, 2, "1234,", 5, '5'},     // past the integer digits: on behind the separator
      {"1234,56", 7, '7', true, 4, 2, "1234,56", 7, 0},  // two decimals: no more
      {"1234,5", 6, '6', true, 4, 2, "1234,5", 6, '6'},
      {"12", 2, '.', true, 4, 2, "12,", 3, 0},           // the point becomes the separator, placed once
      {"12,34", 1, ',', true, 4, 2, "1,34", 2, 0},       // before the separator: rebuilt from the caret
      {"12", 1, '-', true, 4, 2, "12", 1, 0},
      {"12", 0, '-', true, 4, 2, "12", 0, '-'},
      {"12", 2, 'a', true, 4, 2, "12", 2, 0},
      {"12", 2, ' ', true, 4, 2, "12", 2, 0},
      {"99", 2, '9', false, 2, 0, "99", 2, 0},           // no decimals: the integer digits are the limit
      {"9", 1, '9', false, 2, 0, "9", 1, '9'},
      {"12", 2, '\r', false, 0, 0, "12", 2, 0},
      {"12", 2, 'x', false, 0, 0, "12", 2, 'x'},          // no integer digits: nothing else is checked
      {"12", 2, '/', true, 4, 2, "12", 2, '/'},
  };
  TForm Form(nullptr);
  for (const TKeyCase& C : Cases) {
    TEdit E(&Form);
    E.SetText(C.Text);
    E.SetSelStart(C.Caret);
    char K = C.Key;
    NumericKeyFilter(&E, K, C.IsFloat, C.Int, C.Dec);
    EXPECT_EQ(E.Text(), C.NewText) << C.Text << " + " << C.Key;
    EXPECT_EQ(E.SelStart(), C.NewCaret) << C.Text << " + " << C.Key;
    EXPECT_EQ(K, C.NewKey) << C.Text << " + " << C.Key;
  }
}

}  // namespace
}  // namespace vx
