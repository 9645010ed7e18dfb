// TComponent: the class library's component. A component has an owner that
// destroys it, owns the components created with it as their owner, has a
// name that is unique among its owner's components, and is told when
// components it cares about come and go (Notification).
//
// Creation and destruction, as C++ sees them:
// - `new TFoo(Owner)` inserts the component into Owner while TComponent's
//   constructor runs, so the owner's opInsert notification sees an object
//   that is not yet a TFoo; handlers compare components by address.
// - Destroying a component (delete, or its owner's destruction) first marks it
//   and everything it owns csDestroying, then tells every component that asked
//   for a free notification and its owner (opRemove), then destroys the
//   components it owns, last first. These steps run in TComponent's destructor,
//   after the destructors of the derived classes: a Notification(AComponent,
//   opRemove) handler must only compare AComponent by address. A derived class
//   whose destructor needs csDestroying set calls Destroying() first.
// - Destructors never throw; Notification handlers run inside them and must
//   not throw either.
//
// Main thread only, as in the class library.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Persistent.h"
#include "rtl/Set.h"

namespace vx {

class TReader;
class TWriter;
class TComponent;

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
  csLoading,       // being read from a form file; cleared by Loaded
  csReading,       // its properties are being read
  csWriting,       // being written to a form file
  csDestroying,    // being destroyed
  csDesigning,     // shown in a designer
  csAncestor,      // comes from an ancestor form (the inherited flag of form files)
  csUpdating,      // its ancestor is being updated
  csFixups,        // has references that wait for their component
  csFreeNotification,
  csInline,        // a nested root (the inline flag of form files)
};
using TComponentState = Set<TComponentStateItem>;

// Receives each child when a component lists the children it writes.
using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TPersistent {
  VX_CLASS(TComponent, TPersistent)

 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  // --- Ownership ---------------------------------------------------------------
  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // Raises EListError for an index out of range.
  TComponent* Components(int Index) const;
  // The place in the owner's list; -1 without owner. Setting it moves the
  // component within the list (clamped to the list).
  int ComponentIndex() const;
  void SetComponentIndex(int Value);
  // Makes AComponent owned by this component (taking it from a former owner),
  // after checking its name is free here; then Notification(AComponent, opInsert).
  void InsertComponent(TComponent* AComponent);
  // Notification(AComponent, opRemove) to this component and all it owns, then
  // drops AComponent from the list; AComponent is not destroyed.
  void RemoveComponent(TComponent* AComponent);
  // Destroys every owned component, last first.
  void DestroyComponents();
  // Marks this component and all it owns csDestroying.
  void Destroying();
  // The owned component of that name, compared without regard to case; nullptr when none.
  TComponent* FindComponent(std::string_view AName) const;

  // --- Name and tag -------------------------------------------------------------
  const std::string& Name() const { return FName; }
  // Raises EComponentError "'<name>' is not a valid component name" unless the
  // name is empty or an identifier (a letter or "_", then letters, digits, "_"),
  // and "A component named <name> already exists" when the owner has another
  // component of that name (compared without regard to case).
  virtual void SetName(const std::string& NewName);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  // Left (low 16 bits) and Top (high 16 bits) of a non-visual component on its form.
  int DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(int Value) { FDesignInfo = Value; }

  // --- State ---------------------------------------------------------------------
  TComponentState ComponentState() const { return FComponentState; }
  void SetDesigning(bool Value, bool SetChildren = true);
  void SetInline(bool Value);
  void SetAncestor(bool Value);

  // --- Free notification -----------------------------------------------------------
  // AComponent's Notification(this, opRemove) runs when this component is
  // destroyed. Components of the same owner are told anyway.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // --- Form files --------------------------------------------------------------------
  // A component that has a parent in a form (a control) says so; the writer
  // then writes it under its parent rather than under its owner.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent*) {}
  // Lists the children written under this component, in form-file order. The
  // base lists nothing (a form lists its controls and its parentless components).
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
  // Owner and parent of the children read under this component (nullptr:
  // the reader's own choice: the root as owner).
  virtual TComponent* GetChildOwner() { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }
  // Places Child at Order among this component's children (form files' [n]).
  virtual void SetChildOrder(TComponent* Child, int Order);
  // Reads the component's properties and children (Reader->ReadData). A
  // control overrides it to take its parent from the reader (Reader->Parent())
  // before calling the inherited one.
  virtual void ReadState(TReader* Reader);
  virtual void WriteState(TWriter* Writer);
  // A non-visual component keeps its place on the form as "Left" and "Top" (DesignInfo).
  void DefineProperties(TFiler* Filer) override;

  TPersistent* GetOwner() override { return FOwner; }
  std::string GetNamePath() override { return FName; }

 protected:
  // Called once the component and everything read with it are in place; the
  // base clears csLoading.
  virtual void Loaded();
  // AComponent was inserted into or removed from this component's owner
  // family, or (opRemove) a component this one asked a free notification of is
  // being destroyed. The base forwards to every owned component.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Checks that NewName is free for AComponent among this component's components.
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);
  virtual void Updating();
  virtual void Updated();
  void SetComponentStateFlag(TComponentStateItem Item, bool On);

 private:
  friend class TReader;
  friend class TWriter;

  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  int FTag = 0;
  int FDesignInfo = 0;
  TComponentState FComponentState;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
};

// True when Ident is a valid identifier: a letter or "_", then letters, digits or "_".
bool IsValidIdent(std::string_view Ident);

}  // namespace vx
