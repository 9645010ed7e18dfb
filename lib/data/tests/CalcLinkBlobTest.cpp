// Calculated and lookup fields, master/detail following, nested datasets and
// blob streams.
#include <gtest/gtest.h>

#include "data/BlobField.h"
#include "data/DataSetField.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "data/FieldTypes.h"
#include "rtl/MemoryStream.h"
#include "testing/data/TestDataSet.h"

namespace vx::testing {
namespace {

// Customers (Id, Name) and Orders (CustId, Qty, Price) with a calculated
// Total and a looked-up CustName.
class Linked : public ::testing::Test {
 protected:
  // Customers is left on Anna, its first record, where the first test expects to find it
  // afterwards.
  void SetUp() override {
    Customers.SetName("Customers");
    Customers.FieldDefs()->Add("Id", ftInteger);
    Customers.FieldDefs()->Add("Name", ftString, 20);
    Customers.Open();
    Customers.AppendRecord({1, "Anna"});
    Customers.AppendRecord({2, "Bela"});
    Customers.AppendRecord({3, "Cili"});
    Customers.First();

    Orders.SetName("Orders");
    Orders.FieldDefs()->Add("CustId", ftInteger);
    Orders.FieldDefs()->Add("Qty", ftInteger);
    Orders.FieldDefs()->Add("Price", ftFloat);
    // The calculated Total and looked-up CustName must sit beside the data fields, so every field
    // is created here; the lookup joins Orders.CustId to Customers.Id and shows Customers.Name.
    for (const char* N : {"CustId", "Qty"}) Field<TIntegerField>(N, fkData);
    Field<TFloatField>("Price", fkData);
    Total = Field<TFloatField>("Total", fkCalculated);
    CustName = Field<TStringField>("CustName", fkLookup);
    CustName->SetLookupDataSet(&Customers);
    CustName->SetKeyFields("CustId");
    CustName->SetLookupKeyFields("Id");
    CustName->SetLookupResultField("Name");
    // SeenName lets the tests compare what the handler saw with the lookup field's value
    // afterwards.
    Orders.OnCalcFields = [this](TDataSet* D) {
      ++Calculations;
      SeenName = CustName->AsString();  // lookups come first
      Total->SetAsFloat(D->FieldByName("Qty")->AsInteger() * D->FieldByName("Price")->AsFloat());
    };
  }
  // Creates a field with Orders as owner, names it, sets its kind and only then attaches it to
  // Orders.
  template <typename F>
  F* Field(const char* Name, TFieldKind Kind) {
    auto* Result = new F(&Orders);
    Result->SetFieldName(Name);
    Result->SetFieldKind(Kind);
    Result->SetDataSet(&Orders);
    return Result;
  }
  // The third order's CustId 9 matches no customer.
  void FillOrders() {
    Orders.Open();
    Orders.AppendRecord({2, 3, 1.5});
    Orders.AppendRecord({1, 1, 10.0});
    Orders.AppendRecord({9, 2, 2.0});
    Orders.AppendRecord({2, 4, 0.5});
    Orders.First();
  }
  TTestDataSet Customers, Orders;
  TFloatField* Total;
  TStringField* CustName;
  int Calculations = 0;
  std::string SeenName;
};

TEST_F(Linked, CalculatedAndLookupFieldsFollowEachRecord) {
  FillOrders();
  struct Row {
    double Total;
    const char* Name;
  } Expected[] = {{4.5, "Bela"}, {10.0, "Anna"}, {4.0, ""}, {2.0, "Bela"}};
  for (const Row& R : Expected) {
    EXPECT_EQ(Total->AsFloat(), R.Total);
    EXPECT_EQ(CustName->AsString(), R.Name);
    EXPECT_EQ(SeenName, R.Name);
    Orders.Next();
  }
  Orders.First();
  EXPECT_TRUE(CustName->CanModify());
  EXPECT_FALSE(Total->CanModify());
  Orders.Edit();
  Orders.FieldByName("Qty")->SetAsInteger(10);  // recalculated on the change
  // 10 × 1.5 on the first order.
  EXPECT_EQ(Total->AsFloat(), 15.0);
  Orders.FieldByName("CustId")->SetAsInteger(3);
  EXPECT_EQ(CustName->AsString(), "Cili");
  Orders.Cancel();
  // Cancel brings back Qty 3, so 3 × 1.5 again.
  EXPECT_EQ(Total->AsFloat(), 4.5);
  EXPECT_EQ(Customers.RecNo(), 1);  // lookups leave the lookup dataset where it was
  // The expected size adds one presence byte to each field's value part: 8 + 1 for the float, 20 +
  // 1 + 1 for the string.
  EXPECT_EQ(Orders.CalcFieldsSize(), (8 + 1) + (20 + 1 + 1));
}

TEST_F(Linked, CachedLookupsAndLostLookupDataset) {
  CustName->SetLookupCache(true);
  FillOrders();
  // With the cache on, the lookup values are read when Orders opens.
  EXPECT_EQ(CustName->LookupList()->ValueOfKey(3).AsString(), "Cili");
  Customers.Edit();  // a change after the cache was read is not seen
  Customers.FieldByName("Name")->SetAsString("Aranka");
  Customers.Post();
  Orders.Next();
  // The second order belongs to customer 1, renamed Aranka after the cache was filled, so the
  // cached Anna still shows.
  EXPECT_EQ(CustName->AsString(), "Anna");
  CustName->RefreshLookupList();
  // After the list is reread, Refresh recalculates the current record from it.
  Orders.Refresh();
  EXPECT_EQ(CustName->AsString(), "Aranka");
  Orders.Close();
  CustName->SetLookupCache(false);
  {
    TTestDataSet Gone;
    // Gone is destroyed at the end of the block, and the lookup field drops its pointer to it, as
    // the next check shows.
    CustName->SetLookupDataSet(&Gone);
  }
  EXPECT_EQ(CustName->LookupDataSet(), nullptr);
  try {
    // Opening checks the lookup settings and raises with the dataset's name in front; the dataset
    // stays closed.
    Orders.Open();
    FAIL() << "opened with a lookup field without lookup dataset";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Orders: Lookup information for field 'CustName' is incomplete");
  }
  EXPECT_FALSE(Orders.Active());
}

TEST_F(Linked, AnErrorOfAControlAfterALookupRefreshReachesTheCaller) {
  // A control that fails when the lookup dataset shows its records again.
  struct TFailingLink : TDataLink {
    // Raises on every full redisplay of Customers.
    void DataSetChanged() override { DatabaseError("the control failed"); }
  } Link;
  TDataSource Source(nullptr);
  Source.SetDataSet(&Customers);
  Link.SetDataSource(&Source);
  FillOrders();
  // The control's error comes out of RefreshLookupList, yet the list is already complete and
  // Customers' controls are enabled again.
  EXPECT_THROW(CustName->RefreshLookupList(), EDatabaseError);
  EXPECT_EQ(CustName->LookupList()->ValueOfKey(3).AsString(), "Cili") << "the list itself is complete";
  EXPECT_FALSE(Customers.ControlsDisabled());
}

TEST_F(Linked, DetailFollowsItsMaster) {
  TDataSource MasterSource(nullptr);
  MasterSource.SetDataSet(&Customers);
  FillOrders();
  Orders.SetMasterSource(&MasterSource);
  Orders.SetDetailFields("CustId");
  Orders.SetMasterFields("Id");
  // The detail keeps the orders whose CustId equals the master's current Id: one for Anna (Id 1).
  EXPECT_EQ(Orders.RecordCount(), 1);  // Anna's
  EXPECT_EQ(Orders.FieldByName("Qty")->AsInteger(), 1);
  Customers.Next();  // Bela
  // Bela (Id 2) has two orders, in stored order: Qty 3, then Qty 4.
  EXPECT_EQ(Orders.RecordCount(), 2);
  EXPECT_EQ(Orders.FieldByName("Qty")->AsInteger(), 3);
  Orders.Next();
  EXPECT_EQ(Orders.FieldByName("Qty")->AsInteger(), 4);
  Customers.Next();  // Cili has none
  EXPECT_TRUE(Orders.IsEmpty());
  Customers.Edit();
  // Editing the master's key refilters the detail at once: Id 9 matches the order with CustId 9.
  Customers.FieldByName("Id")->SetAsInteger(9);  // the master's key field changes
  EXPECT_EQ(Orders.RecordCount(), 1);
  Customers.Cancel();
  EXPECT_EQ(Customers.FieldByName("Id")->AsInteger(), 3);
  EXPECT_EQ(Orders.State(), dsBrowse);
  // Cancel restores Id 3; the detail follows back to no records without leaving browse state.
  EXPECT_EQ(Orders.RecordCount(), 0);
  EXPECT_TRUE(Orders.IsEmpty());
  Customers.Close();  // no master: every order
  EXPECT_EQ(Orders.RecordCount(), 4);
  // Closing the master keeps the detail's link to the source.
  EXPECT_EQ(Orders.GetDataSource(), &MasterSource);
}

// A nested dataset that counts what its parent tells it.
class TNested : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  int ParentScrolls = 0;
  // Counts parent scrolls and passes every event on to the base class.
  void DataEvent(TDataEvent Event, intptr_t Info) override {
    if (Event == deParentScroll) ++ParentScrolls;
    TTestDataSet::DataEvent(Event, Info);
  }
};

TEST(NestedDataSets, ParentMovesReachTheNestedDataset) {
  TTestDataSet Parent;
  Parent.FieldDefs()->Add("Id", ftInteger);
  Parent.FieldDefs()->Add("Lines", ftDataSet);
  // The parent makes its nested dataset through this factory, with itself as owner.
  Parent.NestedDataSetClass = [](TComponent* Owner) -> TDataSet* { return new TNested(Owner); };
  Parent.Open();
  auto* Lines = As<TDataSetField>(Parent.FieldByName("Lines"));
  auto* Nested = static_cast<TNested*>(Lines->NestedDataSet());
  ASSERT_NE(Nested, nullptr);
  EXPECT_EQ(Nested->DataSetField(), Lines);
  EXPECT_EQ(Nested->Owner(), &Parent);
  EXPECT_TRUE(Nested->ObjectView());
  ASSERT_EQ(Parent.NestedDataSets().size(), 1u);
  Nested->FieldDefs()->Add("Text", ftString, 10);
  Nested->Open();
  Parent.AppendRecord({1});
  Parent.AppendRecord({2});
  int Before = Nested->ParentScrolls;
  Parent.First();
  Parent.Next();
  // First and Next each move the parent once, and each move reaches the nested dataset as one
  // parent scroll.
  EXPECT_EQ(Nested->ParentScrolls, Before + 2);
  EXPECT_EQ(Lines->AsString(), "(DataSet)");
  Parent.Close();
  // Closing drops the parent's default fields, Lines among them, which closes the nested dataset
  // and unlinks it.
  EXPECT_FALSE(Nested->Active());  // the field went with the parent's default fields
  EXPECT_EQ(Nested->DataSetField(), nullptr);
}

class Blobs : public ::testing::Test {
 protected:
  void SetUp() override {
    D.FieldDefs()->Add("Notes", ftMemo);
    D.FieldDefs()->Add("Data", ftBlob);
    D.Open();
    D.Append();
    Notes = As<TMemoField>(D.FieldByName("Notes"));
    Data = As<TBlobField>(D.FieldByName("Data"));
  }
  TTestDataSet D;
  TMemoField* Notes = nullptr;
  TBlobField* Data = nullptr;
};

TEST_F(Blobs, FieldsReadAndWriteThroughCommittedStreams) {
  EXPECT_TRUE(Notes->IsNull());
  // A null memo shows "(Memo)", one with content "(MEMO)".
  EXPECT_EQ(Notes->DisplayText(), "(Memo)");
  Notes->SetAsString("első sor\r\nmásodik");
  EXPECT_EQ(Notes->AsString(), "első sor\r\nmásodik");
  EXPECT_EQ(Notes->DisplayText(), "(MEMO)");
  EXPECT_EQ(Notes->BlobSize(), 17);

  TMemoryStream In;
  // The content starts with a zero byte, so the comparison below gives std::string an explicit
  // length of 4.
  In.WriteBuffer("\x00\x01\x02\x03", 4);
  Data->LoadFromStream(&In);
  D.Post();
  TMemoryStream Out;
  Data->SaveToStream(&Out);
  EXPECT_EQ(std::string(Out.Memory(), 4), std::string("\x00\x01\x02\x03", 4));
  EXPECT_EQ(Data->DisplayText(), "(BLOB)");

  // A stream left without its commit stores nothing.
  D.Edit();
  {
    // The stream is destroyed at the end of the block without a commit.
    std::unique_ptr<TStream> S = D.CreateBlobStream(Notes, bmWrite);
    S->WriteBuffer("lost", 4);
  }
  EXPECT_EQ(Notes->AsString(), "első sor\r\nmásodik");
  Notes->SetAsString("");  // an empty content is null
  EXPECT_TRUE(Notes->IsNull());
  // Cancel brings back the posted memo, undoing both the lost stream and the clearing.
  D.Cancel();
  EXPECT_EQ(Notes->BlobSize(), 17);
  EXPECT_EQ(Notes->Value().AsString(), "első sor\r\nmásodik");
}

TEST(BlobClose, ModifiedBlobsAreClosedWhenTheRecordEnds) {
  struct TCounting : TTestDataSet {
    std::vector<std::string> Closed;
    // Records each field the dataset closes as a blob.
    void CloseBlob(TField* Field) override { Closed.push_back(Field->FieldName()); }
  } D;
  D.FieldDefs()->Add("Notes", ftMemo);
  D.FieldDefs()->Add("Data", ftBlob);
  D.Open();
  D.Append();
  auto* Notes = As<TBlobField>(D.FieldByName("Notes"));
  Notes->SetAsString("x");
  Notes->SetModified(true);  // as an engine's stream marks it
  // Post closes each blob field marked modified and clears the mark; Data was never marked and is
  // not closed.
  D.Post();
  EXPECT_EQ(D.Closed, std::vector<std::string>{"Notes"});
  EXPECT_FALSE(Notes->Modified());
  D.Edit();
  Notes->SetModified(true);
  // Cancel closes a modified blob as well, making two closes in all.
  D.Cancel();
  EXPECT_EQ(D.Closed.size(), 2u);
  D.Close();
}

TEST_F(Blobs, CalculatedBlobsAreRefused) {
  D.Cancel();
  D.Close();
  auto* Calc = new TMemoField(&D);
  Calc->SetFieldName("C");
  Calc->SetFieldKind(fkCalculated);
  // The data fields are created from their definitions beside C; opening then refuses the
  // calculated memo.
  for (const char* N : {"Notes", "Data"}) D.FieldDefs()->Find(N)->CreateField(&D);
  Calc->SetDataSet(&D);
  EXPECT_THROW(D.Open(), EDatabaseError);
}

}  // namespace
}  // namespace vx::testing
