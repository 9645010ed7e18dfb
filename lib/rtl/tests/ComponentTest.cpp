/*
 * Tests of TComponent ownership, notifications, naming, ordering and design state, plus
 * TNotifyEvent binding. TProbe appends each notification and its own destruction to a shared
 * vector, so a test can compare the exact order of events against a list. Make builds a named
 * probe under an owner, and that owner then frees it. Watchers that have no owner are held in
 * unique_ptr, and roots on the stack or deleted by hand, so each object is freed exactly once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "rtl/Component.h"

namespace vx {
namespace {

// Records what it is told and when it dies.
class TProbe : public TComponent {
  // Registers TProbe with TComponent as its parent class; ClassIdentity checks this through
  // ClassName, ClassParent and InheritsFrom.
  VX_CLASS(TProbe, TComponent)

 public:
  // Log may be null, and every write checks it, so a probe without a log acts as a plain
  // component.
  TProbe(TComponent* AOwner, std::vector<std::string>* ALog = nullptr) : TComponent(AOwner), Log(ALog) {}
  ~TProbe() override {
    // The " (destroying)" suffix shows whether an owner marked this component before its
    // destructor ran; a root deleted directly logs without it.
    if (Log) Log->push_back("destroy " + Name() + (ComponentState().Contains(csDestroying) ? " (destroying)" : ""));
  }
  std::vector<std::string>* Log;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // Logs "<own name> +<other>" for opInsert and "-" for anything else, then hands on to the base
    // so its own handling of the notification still runs.
    if (Log) Log->push_back(Name() + (Operation == opInsert ? " +" : " -") + AComponent->Name());
    inherited::Notification(AComponent, Operation);
  }
};

VX_CLASS_IMPL(TProbe) {}

// The owner, when given, takes the new probe, so callers delete only probes they made without an
// owner.
TProbe* Make(TComponent* Owner, const std::string& Name, std::vector<std::string>* Log) {
  auto* P = new TProbe(Owner, Log);
  P->SetName(Name);
  return P;
}

TEST(Component, ClassIdentity) {
  TProbe P(nullptr);
  EXPECT_EQ(P.ClassName(), "TProbe");
  EXPECT_EQ(P.ClassParent(), TComponent::StaticClass());
  EXPECT_TRUE(P.InheritsFrom(TPersistent::StaticClass()));
  // Inheritance is checked one way only: a plain TComponent is not a TProbe.
  EXPECT_FALSE(TComponent(nullptr).InheritsFrom(TProbe::StaticClass()));
  TObject* Obj = &P;
  // As returns the same pointer when the type fits and null for null, and throws EInvalidCast for
  // a non-null object of another type.
  EXPECT_EQ(As<TComponent>(Obj), &P);
  EXPECT_EQ(As<TProbe>(static_cast<TObject*>(nullptr)), nullptr);
  TPersistent Plain;
  EXPECT_THROW(As<TComponent>(static_cast<TObject*>(&Plain)), EInvalidCast);
}

TEST(Component, OwnerDestroysOwnedComponentsLastFirstAfterNotifyingFreeNotifiers) {
  std::vector<std::string> Log;
  auto* Root = Make(nullptr, "Root", &Log);
  auto* A = Make(Root, "A", &Log);
  auto* B = Make(Root, "B", &Log);
  Make(A, "A1", &Log);
  // The watcher has no owner, so it stays outside Root's family and is freed by the unique_ptr.
  auto Watcher = std::unique_ptr<TProbe>(Make(nullptr, "Watcher", &Log));
  B->FreeNotification(Watcher.get());
  ASSERT_EQ(Root->ComponentCount(), 2);
  EXPECT_EQ(B->ComponentIndex(), 1);
  // Cleared so that only the entries written by the deletion are compared.
  Log.clear();

  delete Root;
  // Every component is marked before any derived destructor runs; B's free
  // notification reaches the watcher of another owner.
  const std::vector<std::string> Expected = {
      "destroy Root",  // TProbe's destructor of the root runs first (C++ order)
      "B -B", "A -B", "A1 -B",  // B asked for free notifications: the family hears of its end
      "destroy B (destroying)", "Watcher -B",
      "destroy A (destroying)", "destroy A1 (destroying)"};
  EXPECT_EQ(Log, Expected);
  // The watcher forgot B: destroying it now touches nothing.
  Log.clear();
  Watcher.reset();
  EXPECT_EQ(Log, std::vector<std::string>{"destroy Watcher"});
}

TEST(Component, InsertAndRemoveNotifyTheOwnerFamily) {
  std::vector<std::string> Log;
  TProbe Root(nullptr, &Log);
  Root.SetName("Root");
  auto* A = Make(&Root, "A", &Log);
  auto* B = new TProbe(nullptr, &Log);
  B->SetName("B");
  Log.clear();
  Root.InsertComponent(B);
  // The owner hears first, then the inserted component itself, then the sibling that was already
  // owned.
  EXPECT_EQ(Log, (std::vector<std::string>{"Root +B", "B +B", "A +B"}));
  Log.clear();
  delete A;
  // A deleted directly logs its destructor first, and its former owner and sibling then hear
  // opRemove.
  EXPECT_EQ(Log, (std::vector<std::string>{"destroy A", "Root -A", "B -A"}));
  EXPECT_EQ(Root.ComponentCount(), 1);
  EXPECT_EQ(Root.Components(0), B);
  // With one owned component, index 1 is out of range and throws.
  EXPECT_THROW(Root.Components(1), EListError);
}

TEST(Component, InsertTakesTheComponentFromItsFormerOwner) {
  TComponent First(nullptr), Second(nullptr);
  auto* C = new TComponent(&First);
  Second.InsertComponent(C);
  EXPECT_EQ(First.ComponentCount(), 0);
  EXPECT_EQ(C->Owner(), &Second);
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
  TComponent Root(nullptr);
  auto* A = new TComponent(&Root);
  auto* B = new TComponent(&Root);
  A->SetName("Label1");
  // FindComponent ignores case.
  EXPECT_EQ(Root.FindComponent("LABEL1"), A);
  // Uniqueness within the owner also ignores case.
  EXPECT_THROW(B->SetName("label1"), EComponentError);
  try {
    B->SetName("1abc");
    FAIL();
  } catch (const EComponentError& E) {
    EXPECT_STREQ(E.what(), "'1abc' is not a valid component name");
  }
  // A name must be an ASCII identifier: spaces, non-ASCII letters, '-' and '.' are all refused.
  for (const char* Bad : {"a b", "é", "a-b", "a.b"}) EXPECT_THROW(B->SetName(Bad), EComponentError) << Bad;
  B->SetName("_x9");
  // A component may take its own name with only the case changed without colliding with itself.
  A->SetName("LABEL1");  // only the case changes
  EXPECT_EQ(A->Name(), "LABEL1");
  // Unnamed components do not collide.
  new TComponent(&Root);
  new TComponent(&Root);
  EXPECT_EQ(Root.FindComponent(""), nullptr);
  // A name taken by an owned component blocks inserting another of that name.
  auto* Other = new TComponent(nullptr);
  Other->SetName("_X9");
  // Inserting checks the name against the owner's components; Other is never owned, so the test
  // deletes it.
  EXPECT_THROW(Root.InsertComponent(Other), EComponentError);
  delete Other;
}

TEST(Component, ASiblingHearsOfTheEndOfTheComponentItWatchesWhenTheOwnerGoes) {
  // A menu that shows an image list of the same form: the list goes first and
  // the menu must forget it before its own destructor lets go of it.
  struct TUser : TComponent {
    explicit TUser(TComponent* AOwner) : TComponent(AOwner) {}
    ~TUser() override { EXPECT_EQ(Used, nullptr) << "the watched sibling was freed unannounced"; }
    void Use(TComponent* C) {
      Used = C;
      C->FreeNotification(this);
    }
    void Notification(TComponent* AComponent, TOperation Operation) override {
      TComponent::Notification(AComponent, Operation);
      // The base runs first, then the pointer is dropped, so the destructor's check finds null.
      if (Operation == opRemove && AComponent == Used) Used = nullptr;
    }
    TComponent* Used = nullptr;
  };
  auto* Root = new TComponent(nullptr);
  auto* User = new TUser(Root);
  User->Use(new TComponent(Root));  // freed first: the last owned goes first
  // Deleting Root frees the component made last first, and User clears Used before its own
  // destructor runs.
  delete Root;
}

TEST(Component, FreeNotificationCanBeWithdrawn) {
  std::vector<std::string> Log;
  auto Watcher = std::unique_ptr<TProbe>(Make(nullptr, "W", &Log));
  auto* Target = Make(nullptr, "T", &Log);
  Target->FreeNotification(Watcher.get());
  // Withdrawn before the deletion, so the watcher logs nothing when T goes.
  Target->RemoveFreeNotification(Watcher.get());
  Log.clear();
  delete Target;
  EXPECT_EQ(Log, std::vector<std::string>{"destroy T"});
}

TEST(Component, ComponentIndexMovesWithinTheOwner) {
  TComponent Root(nullptr);
  auto* A = new TComponent(&Root);
  auto* B = new TComponent(&Root);
  auto* C = new TComponent(&Root);
  // Moving C to index 0 shifts A and B up by one.
  C->SetComponentIndex(0);
  EXPECT_EQ(Root.Components(0), C);
  EXPECT_EQ(Root.Components(1), A);
  // An index past the end puts A last: 99 becomes 2.
  A->SetComponentIndex(99);
  EXPECT_EQ(Root.Components(2), A);
  EXPECT_EQ(B->ComponentIndex(), 1);
}

TEST(Component, DesigningSpreadsToOwnedAndInsertedComponents) {
  TComponent Root(nullptr);
  auto* A = new TComponent(&Root);
  // Design state reaches components already owned, and later ones inherit it when inserted.
  Root.SetDesigning(true);
  EXPECT_TRUE(A->ComponentState().Contains(csDesigning));
  auto* B = new TComponent(&Root);
  EXPECT_TRUE(B->ComponentState().Contains(csDesigning));
}

TEST(Events, SetClearAndBindToMethods) {
  struct THandler {
    int Calls = 0;
    void Click(TObject*) { ++Calls; }
  } H;
  TNotifyEvent OnClick;
  EXPECT_FALSE(OnClick.Assigned());
  // Binds an object and one of its member functions into the event.
  OnClick = TNotifyEvent::Method(&H, &THandler::Click);
  ASSERT_TRUE(OnClick);
  OnClick(nullptr);
  EXPECT_EQ(H.Calls, 1);
  // A method bound this way carries no name.
  EXPECT_EQ(OnClick.MethodName(), nullptr);
  OnClick = nullptr;
  EXPECT_FALSE(OnClick.Assigned());
}

}  // namespace
}  // namespace vx
