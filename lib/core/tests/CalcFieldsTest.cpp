/*
 * Tests a collection of field definitions (calculated, aggregate and lookup) that a dataset owns
 * and turns into real fields through CreateFields. Items are added and set one property at a time.
 * Some checks run when a property is set, and all of them run again, in a fixed order, when the
 * fields are created. A failed creation keeps the fields made before the failing item. Freeing a
 * lookup dataset reaches the collection through the owning dataset's Notification, which clears
 * each item's reference to it.
 */
#include "core/CalcFields.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/DataSet.h"
#include "data/Field.h"

namespace vx {
namespace {

// A dataset that is never opened: it owns a TCalcFields as the real owners
// do and only creates fields.
class TDefsDataSet : public TDataSet {
 public:
  explicit TDefsDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner), CalcFields(this) {}
  TCalcFields CalcFields;

 protected:
  TGetResult GetRecord(TRecordBuffer, TGetMode, bool) override { return grEOF; }
  void InternalOpen() override {}
  void InternalClose() override {}
  bool IsCursorOpen() override { return false; }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TDataSet::Notification(AComponent, Operation);
    // Removal notices are passed on to the collection. Without this, an item would keep pointing
    // at a freed lookup dataset, which the freeing test checks.
    if (Operation == opRemove) CalcFields.ForgetLookupDataset(AComponent);
  }
};

// Runs f and returns the message of any Exception it raises, or "no error" if it raises none.
// Throws of other types pass through.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

TEST(CalcFields, DisplayNameOfAnItem) {
  TDefsDataSet ds;
  TCalcField* c = ds.CalcFields.Add();
  EXPECT_EQ(c->DisplayName(), "") << "the stored DisplayName is a plain value";
  // Seen through the base class, the name is the class name until a field name is set, and a
  // display label then wins over the field name.
  EXPECT_EQ(static_cast<TCollectionItem*>(c)->DisplayName(), "TCalcField");
  c->SetFieldName("TOTAL");
  EXPECT_EQ(static_cast<TCollectionItem*>(c)->DisplayName(), "TOTAL");
  c->SetDisplayLabel("Összesen");
  EXPECT_EQ(static_cast<TCollectionItem*>(c)->DisplayName(), "Összesen");
}

TEST(CalcFields, DefaultsFollowTheDataType) {
  TDefsDataSet ds;
  TCalcField* c = ds.CalcFields.Add();
  EXPECT_EQ(c->DataType(), ftString);
  EXPECT_EQ(c->FieldKind(), fkCalculated);
  EXPECT_TRUE(c->Visible());
  c->SetDataType(ftFloat);
  // Once its type is set, a float item also gets display width 10 and precision 15.
  EXPECT_EQ(c->Size(), 0) << "0 was not the string default (20)";
  EXPECT_EQ(c->DisplayWidth(), 10);
  EXPECT_EQ(c->Precision(), 15);

  TCalcField* s = ds.CalcFields.Add();
  s->SetSize(20);
  EXPECT_EQ(s->DisplayWidth(), 20) << "the width equalled its default (the size 0) and follows";
  s->SetDataType(ftInteger);
  EXPECT_EQ(s->Size(), 0) << "the integer field takes no size";
  s->SetSize(5);
  EXPECT_EQ(s->Size(), 0);

  TCalcField* w = ds.CalcFields.Add();
  w->SetSize(12);
  // Setting the width to 12 while the size is 12 leaves the width equal to its default, so it
  // keeps following the size. A width of 7 differs from the size, so the later size of 40 leaves
  // it alone.
  w->SetDisplayWidth(12);
  w->SetSize(30);
  EXPECT_EQ(w->DisplayWidth(), 30) << "the width followed its default";
  w->SetDisplayWidth(7);
  w->SetSize(40);
  EXPECT_EQ(w->DisplayWidth(), 7);
}

TEST(CalcFields, NameLengthIsCheckedWhenSetAndWhenCreated) {
  TDefsDataSet ds;
  TCalcField* c = ds.CalcFields.Add();
  const std::string long32(32, 'A');
  // A 32-character name is refused with a message that ends in the limit 31, yet the name is still
  // stored, so CreateFields refuses it a second time.
  EXPECT_EQ(ErrorOf([&] { c->SetFieldName(long32); }), "Túl Hosszú mezőnév " + long32 + " 31");
  EXPECT_EQ(c->FieldName(), long32) << "the long name stays";
  EXPECT_EQ(ErrorOf([&] { ds.CalcFields.CreateFields(); }), "Túl Hosszú mezőnév " + long32 + " 31");
  c->SetFieldName(std::string(31, 'B'));
  EXPECT_EQ(ErrorOf([&] { ds.CalcFields.CreateFields(); }), "no error");
  EXPECT_NE(ds.FindField(std::string(31, 'B')), nullptr);
}

TEST(CalcFields, CreationChecksInOrder) {
  TDefsDataSet other;
  struct Case {
    std::function<void(TCalcField*, TDefsDataSet&)> setup;
    const char* error;
  } cases[] = {
      {[](TCalcField* c, TDefsDataSet&) { c->SetDataType(ftUnknown); }, "Nem azonosítható típus X"},
      {[](TCalcField* c, TDefsDataSet&) { c->SetFieldName(""); }, "Üres a mezőnév"},
      {[](TCalcField* c, TDefsDataSet&) { c->SetFieldKind(fkLookup); }, "LookupDataset Nincs megadva"},
      {[](TCalcField* c, TDefsDataSet& self) {
         c->SetFieldKind(fkLookup);
         c->SetLookupDataset(&self);
       },
       "LookupDataset körkörös hivatkozás"},
      {[&](TCalcField* c, TDefsDataSet&) {
         c->SetFieldKind(fkLookup);
         c->SetLookupDataset(&other);
       },
       "LookupKeyfield nincs megadva"},
      {[&](TCalcField* c, TDefsDataSet&) {
         c->SetFieldKind(fkLookup);
         c->SetLookupDataset(&other);
         c->SetLookupKeyFields("K");
       },
       "Keyfield nincs megadva"},
      {[&](TCalcField* c, TDefsDataSet&) {
         c->SetFieldKind(fkLookup);
         c->SetLookupDataset(&other);
         c->SetLookupKeyFields("K");
         c->SetKeyFields("K");
       },
       "LookupResultField nincs megadva"},
  };
  // Each case adds one more setting to the case before it, so its error can only come once every
  // earlier check passes. The order is type, name, lookup dataset, self reference, lookup key
  // fields, key fields, then result field.
  for (const Case& k : cases) {
    TDefsDataSet ds;
    // FIRST is created before X fails and must survive, while X must not be created.
    TCalcField* first = ds.CalcFields.Add();
    first->SetFieldName("FIRST");
    TCalcField* c = ds.CalcFields.Add();
    c->SetFieldName("X");
    k.setup(c, ds);
    EXPECT_EQ(ErrorOf([&] { ds.CalcFields.CreateFields(); }), k.error);
    EXPECT_NE(ds.FindField("FIRST"), nullptr) << k.error << ": the fields before stay";
    EXPECT_EQ(ds.FindField("X"), nullptr) << k.error;
  }
}

TEST(CalcFields, CreatedFieldsCarryTheDefinition) {
  TDefsDataSet lookup;
  TDefsDataSet ds;
  TCalcField* a = ds.CalcFields.Add();
  a->SetFieldName("NAME2");
  a->SetSize(15);
  a->SetVisible(false);
  TCalcField* g = ds.CalcFields.Add();
  g->SetFieldName("AGG");
  g->SetFieldKind(fkAggregate);
  g->SetDataType(ftFloat);
  TCalcField* l = ds.CalcFields.Add();
  l->SetFieldName("CITYNAME");
  l->SetFieldKind(fkLookup);
  l->SetLookupDataset(&lookup);
  l->SetKeyFields("CITY");
  l->SetLookupKeyFields("ID");
  l->SetLookupResultField("NAME");
  ds.CalcFields.CreateFields();
  TField* name2 = ds.FieldByName("NAME2");
  EXPECT_EQ(name2->Size(), 15);
  EXPECT_FALSE(name2->Visible());
  EXPECT_EQ(name2->FieldKind(), fkCalculated);
  EXPECT_EQ(name2->DataType(), ftString);
  // The item itself was left visible; the field created for an aggregate is made invisible.
  EXPECT_FALSE(ds.FieldByName("AGG")->Visible()) << "aggregates are invisible";
  EXPECT_EQ(ds.FieldByName("AGG")->DataType(), ftFloat);
  TField* city = ds.FieldByName("CITYNAME");
  EXPECT_EQ(city->FieldKind(), fkLookup);
  EXPECT_EQ(city->LookupDataSet(), &lookup);
  EXPECT_EQ(city->LookupResultField(), "NAME");
}

TEST(CalcFields, FreeingTheLookupDatasetClearsTheReference) {
  TDefsDataSet ds;
  auto* lookup = new TDefsDataSet;
  TCalcField* l = ds.CalcFields.Add();
  l->SetLookupDataset(lookup);
  delete lookup;
  EXPECT_EQ(l->LookupDataset(), nullptr);

  // Two items of one dataset look up in the same dataset: one of them
  // letting it go must leave the dataset's notice for the other.
  auto* shared = new TDefsDataSet;
  TCalcField* a = ds.CalcFields.Add();
  TCalcField* b = ds.CalcFields.Add();
  a->SetLookupDataset(shared);
  b->SetLookupDataset(shared);
  // a lets go of the shared dataset while b still uses it, so the removal notice must still reach
  // the collection when shared is freed.
  a->SetLookupDataset(nullptr);
  delete shared;
  EXPECT_EQ(b->LookupDataset(), nullptr);
}

TEST(CalcFields, CopyingTheCollection) {
  TDefsDataSet a, b;
  TCalcField* c = a.CalcFields.Add();
  c->SetFieldName("X");
  c->SetDataType(ftCurrency);
  b.CalcFields.Assign(&a.CalcFields);
  ASSERT_EQ(b.CalcFields.Count(), 1);
  EXPECT_EQ(b.CalcFields.Items(0)->FieldName(), "X");
  EXPECT_EQ(b.CalcFields.Items(0)->DataType(), ftCurrency);
  // The copy reports precision 15, the same as a float item gets.
  EXPECT_EQ(b.CalcFields.Items(0)->Precision(), 15);
}

}  // namespace
}  // namespace vx
