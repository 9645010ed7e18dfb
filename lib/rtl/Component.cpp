/*
 * Implements the owner tree of components. Each component keeps the list of components it owns and
 * deletes them when it is destroyed. Sibling names are kept unique without regard to case. A set
 * of state flags is carried along, and a mutual free-notification list links components that have
 * different owners. Destruction flags the subtree with Destroying, tells each linked component
 * (opRemove), deletes owned components last first, and then leaves its own owner. Notification
 * reaches every owned component recursively. DefineProperties streams the packed Left/Top design
 * position.
 */
#include "rtl/Component.h"

#include <algorithm>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/NumConv.h"
#include "rtl/Reader.h"
#include "rtl/Writer.h"

namespace vx {

VX_CLASS_IMPL(TComponent) {
  P.Prop("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
  P.Prop("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

// Only ASCII letters, digits and underscore are accepted, and the first character must not be a
// digit. So "_a1" passes, while "1a" and the empty string fail.
bool IsValidIdent(std::string_view Ident) {
  auto Alpha = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
  if (Ident.empty() || !Alpha(Ident[0])) return false;
  return std::all_of(Ident.begin() + 1, Ident.end(), [&](char C) { return Alpha(C) || (C >= '0' && C <= '9'); });
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // csDestroying is set on the whole subtree first, so handlers reached by the notifications below
  // can see it.
  Destroying();
  while (!FFreeNotifies.empty()) {
    TComponent* Other = FFreeNotifies.back();
    Other->Notification(this, opRemove);
    // The base Notification dropped the pair; an override that did not call it must not stall us.
    if (!FFreeNotifies.empty() && FFreeNotifies.back() == Other) {
      FFreeNotifies.pop_back();
      Other->RemoveNotification(this);
    }
  }
  // Owned components are deleted only after the linked components have been told and unlinked.
  DestroyComponents();
  // The owner's RemoveComponent sends its opRemove notifications and then drops this component
  // from the owner's list.
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (FOwner == nullptr) return -1;
  auto& List = FOwner->FComponents;
  return static_cast<int>(std::find(List.begin(), List.end(), this) - List.begin());
}

void TComponent::SetComponentIndex(int Value) {
  if (FOwner == nullptr) return;
  auto& List = FOwner->FComponents;
  int Current = ComponentIndex();
  // With 4 siblings, SetComponentIndex(7) moves the component to 3.
  Value = std::clamp(Value, 0, static_cast<int>(List.size()) - 1);
  if (Current == Value) return;
  List.erase(List.begin() + Current);
  List.insert(List.begin() + Value, this);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (It != FComponents.end()) FComponents.erase(It);
  AComponent->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner == this) return;
  // CurName is empty here, so an unnamed component (FName empty) skips the check. A named one
  // raises if a different sibling already has that name.
  ValidateRename(AComponent, "", AComponent->FName);
  // A component has one owner: leaving the former one keeps both lists true.
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  // A designing owner passes csDesigning to the newcomer and its children.
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  // Listeners hear opInsert only after the component is in the list and FOwner is set.
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // The notification goes out before Remove, so handlers still see the component in this owner's
  // list.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* Instance = FComponents.back();
    // Siblings that asked to hear of its end (a menu of its image list) are
    // told through the owner, since same-owner requests are not recorded.
    if (Instance->FComponentState.Contains(csFreeNotification))
      RemoveComponent(Instance);
    else
      Remove(Instance);
    delete Instance;
  }
}

void TComponent::Destroying() {
  // The flag check makes repeated calls a no-op and stops the descent at subtrees already flagged.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* C : FComponents) C->Destroying();
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  // An empty name never matches, so unnamed components cannot be found by name.
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameText(C->FName, AName)) return C;
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
  // An exact match returns at once. A change in case only passes ValidateRename, which skips the
  // search when the names are SameText.
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner != nullptr)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  // Also checked for a component about to be inserted, which is not yet ours.
  if (AComponent != nullptr && !SameText(CurName, NewName)) {
    TComponent* Other = FindComponent(NewName);
    if (Other != nullptr && Other != AComponent)
      throw EComponentError("A component named " + NewName + " already exists");
  }
}

void TComponent::SetComponentStateFlag(TComponentStateItem Item, bool On) {
  if (On)
    FComponentState.Include(Item);
  else
    FComponentState.Exclude(Item);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetComponentStateFlag(csDesigning, Value);
  if (SetChildren)
    for (TComponent* C : FComponents) C->SetDesigning(Value);
}

void TComponent::SetInline(bool Value) { SetComponentStateFlag(csInline, Value); }

void TComponent::SetAncestor(bool Value) {
  SetComponentStateFlag(csAncestor, Value);
  // This recurses, so the flag covers the whole owned subtree, unlike SetInline.
  for (TComponent* C : FComponents) C->SetAncestor(Value);
}

void TComponent::Updating() { FComponentState.Include(csUpdating); }
void TComponent::Updated() { FComponentState.Exclude(csUpdating); }

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // The base drops the link on both sides. The destructor's loop relies on this to make progress.
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  // A handler may remove components from the list: walk it from the end and
  // stay inside it.
  std::size_t I = FComponents.size();
  while (I > 0) {
    --I;
    FComponents[I]->Notification(AComponent, Operation);
    if (I > FComponents.size()) I = FComponents.size();
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  // Pairs with the same owner are not recorded, since the owner's Notification already reaches
  // both. Otherwise the link is added on both sides, and the nested call stops once it finds this
  // component already listed.
  if (FOwner == nullptr || AComponent->FOwner != FOwner) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
      FFreeNotifies.push_back(AComponent);
      AComponent->FreeNotification(this);
    }
  }
  // The flag is set even for unrecorded same-owner requests. DestroyComponents uses it to notify
  // through the owner.
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  auto It = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (It != FFreeNotifies.end()) FFreeNotifies.erase(It);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  RemoveNotification(AComponent);
  // Both directions are dropped, so neither side keeps a pointer to the other.
  AComponent->RemoveNotification(this);
}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::SetChildOrder(TComponent*, int) {}

void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }

void TComponent::WriteState(TWriter* Writer) { Writer->WriteData(this); }

void TComponent::DefineProperties(TFiler* Filer) {
  // FDesignInfo packs Left in the low 16 bits and Top in the high 16. For example, Left 10 and Top
  // 20 give 0x0014000A.
  auto Low = static_cast<uint16_t>(FDesignInfo), High = static_cast<uint16_t>(static_cast<unsigned>(FDesignInfo) >> 16);
  auto SetWord = [this](int Shift, int Value) {
    // The 16-bit field is cleared, then the masked value is ORed in. Reading Top 300 into
    // 0x0014000A gives 0x012C000A.
    unsigned Info = static_cast<unsigned>(FDesignInfo) & ~(0xFFFFu << Shift);
    FDesignInfo = static_cast<int>(Info | (static_cast<unsigned>(Value & 0xFFFF) << Shift));
  };
  Filer->DefineProperty(
      "Left", [SetWord](TReader* R) { SetWord(0, R->ReadInteger()); }, [Low](TWriter* W) { W->WriteInteger(Low); },
      Low != 0);
  Filer->DefineProperty(
      "Top", [SetWord](TReader* R) { SetWord(16, R->ReadInteger()); }, [High](TWriter* W) { W->WriteInteger(High); },
      High != 0);
}

}  // namespace vx
