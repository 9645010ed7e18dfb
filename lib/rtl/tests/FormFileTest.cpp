/*
 * Tests reading and writing a form file against reference fixtures. ObjectTextToBinary and
 * ObjectBinaryToText must convert between the text and binary forms byte for byte. A TReader must
 * rebuild the whole component tree under a given root, property by property, and writing that tree
 * back must give the same binary bytes. Each test first calls RegisterTaxFormStandIns to make the
 * classes known. One test unregisters a class to check how a failed read cleans up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rtl/ClassRegistry.h"
#include "rtl/MemoryStream.h"
#include "rtl/ObjectText.h"
#include "rtl/Reader.h"
#include "rtl/StringStream.h"
#include "testing/TestSupport.h"
#include "testing/rtl/TaxFormStandIns.h"

namespace vx::standin {
namespace {

// Reads a file from the "forms" fixture folder as raw bytes, so comparisons are exact.
std::string Fixture(const char* Name) { return vx::testing::ReadFileBytes(vx::testing::FixturePath(std::string("forms/") + Name)); }

template <class T>
T* Find(TComponent* Root, const char* Name) {
  return As<T>(Root->FindComponent(Name));
}

TEST(FormFile, ConverterGivesTheReferenceBytesBothWays) {
  const std::string Text = Fixture("tax1.txt"), Binary = Fixture("tax1.frm");
  EXPECT_EQ(ObjectTextToBinary(Text), Binary);
  // Converting back and then forward again checks that the round trip is stable, not only that
  // each direction matches once.
  const std::string Back = ObjectBinaryToText(Binary);
  EXPECT_EQ(Back, Text);
  EXPECT_EQ(ObjectTextToBinary(Back), Binary);
}

TEST(FormFile, ReaderReadsTheReferenceFormWholeAndWritesItBack) {
  RegisterTaxFormStandIns();
  TMemoryStream In;
  In.LoadFromFile(vx::testing::FixturePath("forms/tax1.frm").string());
  // Box owns Root, so the panel is freed along with Box when the test ends.
  TComponent Box(nullptr);
  auto* Root = new TPanel(&Box);
  std::vector<std::string> Unknown;
  {
    // The reader lives only in this block and is gone before the loaded state is checked.
    TReader Reader(&In);
    // Each property the registered classes do not know is collected instead of stopping the read,
    // so an empty list shows every property was taken.
    Reader.OnUnknownProperty = [&](TReader*, TPersistent*, const std::string& Name) { Unknown.push_back(Name); };
    EXPECT_EQ(Reader.ReadRootComponent(Root), Root);
  }
  EXPECT_TRUE(Unknown.empty());
  // The reader consumed the whole stream, leaving nothing unread.
  EXPECT_EQ(In.Position(), In.Size());
  EXPECT_EQ(Root->Name(), "Panel1");
  EXPECT_EQ(Root->Color, clWindow);
  EXPECT_EQ(Root->BevelOuter, bvNone);
  EXPECT_EQ(Root->Height, 1150);
  EXPECT_EQ(Root->ComponentCount(), 18);  // every component of the form is owned by the root

  auto* PageControl = Find<TNyPageControl>(Root, "NyPageControl1");
  auto* Sheet1 = Find<TNyTabSheet>(Root, "NyTabSheet1");
  auto* Sheet2 = Find<TNyTabSheet>(Root, "NyTabSheet2");
  // ActivePage names a sheet that comes later in the stream, so the reference has to be resolved
  // after that sheet is read.
  EXPECT_EQ(PageControl->ActivePage, Sheet1);  // a reference ahead of its component
  EXPECT_EQ(PageControl->Align, alClient);
  EXPECT_EQ(Sheet1->Caption, "Főlap");
  EXPECT_EQ(Sheet2->GetParentComponent(), PageControl);
  EXPECT_TRUE(Sheet2->DynamicPage);
  EXPECT_EQ(Sheet2->ActiveDynPage, 2);

  auto* Label = Find<TNyLabel>(Root, "NyLabel1");
  EXPECT_EQ(Label->Caption, "BEVALLÁS a személyi jövedelemadóról");
  EXPECT_EQ(Label->Font->Charset, 238);
  EXPECT_EQ(Label->Font->Color, clNavy);
  EXPECT_EQ(Label->Font->Height, -16);
  EXPECT_EQ(Label->Font->Name, "Arial");
  EXPECT_EQ(Label->Font->Style, TFontStyles{fsBold});
  EXPECT_FALSE(Label->ParentFont);

  EXPECT_EQ(Find<TNyEdit>(Root, "NyEdit2")->Mask, "!!!!.!!.!!");
  EXPECT_EQ(Find<TNyEdit>(Root, "NyEdit3")->Alignment, taRightJustify);
  EXPECT_EQ(Find<TNyEdit>(Root, "NyEdit4")->Id, "X12");
  EXPECT_EQ(Find<TNyPage>(Root, "NyPage2")->Orientation, nyLandscape);
  auto* Memo = Find<TNyMemo>(Root, "NyMemo1");
  ASSERT_EQ(Memo->Lines->Count(), 2);
  EXPECT_EQ((*Memo->Lines)[1], "Második sor \x97 gondolatjellel.");

  auto* Grid = Find<TNyGridEdit>(Root, "NyGridEdit1");
  ASSERT_EQ(Grid->Rows.Count(), 4);
  ASSERT_EQ(Grid->Cols.Count(), 3);
  // Rows and Cols hold collection items read as TCellsItem. Each row item carries its own Cells
  // collection, whose items are TCell.
  auto* Title = static_cast<TCellsItem*>(Grid->Rows.Items(0));
  EXPECT_EQ(Title->Size, 22);
  EXPECT_EQ(static_cast<TCell*>(Title->Cells.Items(2))->Text, "Összeg (Ft)");
  EXPECT_EQ(static_cast<TCellsItem*>(Grid->Rows.Items(3))->Ident, "3");
  EXPECT_EQ(static_cast<TCellsItem*>(Grid->Cols.Items(2))->Ident, "c");
  EXPECT_EQ(static_cast<TCellsItem*>(Grid->Cols.Items(1))->Size, 360);
  EXPECT_EQ(Grid->TabOrder, 1);
  // The grid's parent is NyPage2 while its owner is the root, so parent and owner are separate
  // links.
  EXPECT_EQ(Grid->GetParentComponent(), Find<TNyPage>(Root, "NyPage2"));

  // Loaded ran once for every component, after everything was read.
  for (int I = 0; I < Root->ComponentCount(); ++I) {
    // Every owned component is cast with As<TStandIn>, which records how often Loaded ran and
    // whether the component was still loading at that time.
    auto* C = As<TStandIn>(Root->Components(I));
    EXPECT_EQ(C->LoadedCount, 1) << C->Name();
    EXPECT_TRUE(C->LoadingWhenLoaded) << C->Name();
    EXPECT_FALSE(C->ComponentState().Contains(csLoading)) << C->Name();
  }
  // The root itself also gets Loaded exactly once.
  EXPECT_EQ(Root->LoadedCount, 1);

  // Components → binary gives the reference bytes again.
  TMemoryStream Out;
  Out.WriteComponent(Root);
  // Writing the loaded tree back out reproduces the fixture bytes.
  EXPECT_EQ(std::string(Out.Memory(), Out.Size()), Fixture("tax1.frm"));
}

TEST(FormFile, RootIsCreatedByClassNameWhenNoneIsGiven) {
  RegisterTaxFormStandIns();
  TStringStream In(Fixture("tax1.frm"));
  // Given nullptr, ReadComponent creates the root from the class name in the stream, and the
  // caller owns the result.
  std::unique_ptr<TComponent> Root(In.ReadComponent(nullptr));
  EXPECT_EQ(Root->ClassName(), "TPanel");
  EXPECT_EQ(Root->Name(), "Panel1");
  EXPECT_NE(Root->FindComponent("NyGridEdit1"), nullptr);
}

TEST(FormFile, UnknownClassRaisesClassNotFound) {
  RegisterTaxFormStandIns();
  // Without TNyMemo registered, reading fails when the memo's class name is reached.
  UnRegisterClass(TNyMemo::StaticClass());
  TStringStream In(Fixture("tax1.frm"));
  TComponent Box(nullptr);
  auto* Root = new TPanel(&Box);
  try {
    In.ReadComponent(Root);
    FAIL();
  } catch (const EClassNotFound& E) {
    EXPECT_STREQ(E.what(), "Class TNyMemo not found");
  }
  // Registers again so that later tests see the full set of classes.
  RegisterTaxFormStandIns();
  // Each component whose reading failed is destroyed with its children (here
  // the whole page control); the panel stays and is no longer loading.
  EXPECT_EQ(Root->ComponentCount(), 0);
  EXPECT_EQ(Root->ChildCount(), 0);
  EXPECT_FALSE(Root->ComponentState().Contains(csLoading));
  // Loaded never ran on the root, since its read did not finish.
  EXPECT_EQ(Root->LoadedCount, 0);
}

}  // namespace
}  // namespace vx::standin
