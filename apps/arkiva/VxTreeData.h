// TVxTreeData: a tree of named nodes, each with a text value, named
// attributes and child nodes, loaded from an XML file and saved back; Arkiva
// keeps its backup sets in one. A node also maps any object with published
// properties to itself and back (Assign and AssignTo), so that a set is
// written as a node and read from one.
//
// XML: a file may be UTF-8 (or UTF-16 with its byte-order mark), or declare
// windows-1250 or iso-8859-2, which are converted to UTF-8 before parsing.
// Saving writes UTF-8; SaveToFile replaces the file in one step, so that a
// failure leaves the old file as it was. Names and values are code page 1250
// inside the program. A value whose text has characters that code page 1250
// lacks (a folder named in Greek) shows them written out, as "<U+0395>"
// (FileNameForDisplay), never as "?", which a path would take for a
// wildcard; the value keeps the document's own text and writes it back
// exactly until it is changed.
//
// Not safe for concurrent use: one thread works with a tree at a time.
#pragma once

#include <memory>
#include <string>

#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/Event.h"
#include "rtl/Types.h"

namespace vx {

class TStream;
class TVxTreeData;
class TVxTreeValues;
class TVxTreeAttributes;
class TVxTreeDataNodes;

// A malformed XML document, or a tree that XML cannot hold.
VX_DECLARE_EXCEPTION(EXMLDocError, Exception);

class TVxTreeValue : public TCollectionItem {
  VX_CLASS(TVxTreeValue, TCollectionItem)

 public:
  explicit TVxTreeValue(TCollection* Collection) : TCollectionItem(Collection) {}
  // Frees Data when the tree's AutoFreeObject is set.
  ~TVxTreeValue() override;

  // Setting a different Name, Value or Tag calls Changed.
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  const std::string& Value() const { return FValue; }
  void SetValue(const std::string& Value);
  int Tag() const { return FTag; }
  void SetTag(int Value);
  // An object the program hangs on the value; owned when the tree's
  // AutoFreeObject is set.
  TObject* Data() const { return FData; }
  void SetData(TObject* Value) { FData = Value; }

  // Typed views of Value; reading never raises.
  // The number that the start of the text spells (Val), cut to 32 bits; written in decimal.
  int AsInteger() const;
  void SetAsInteger(int Value);
  // True for "igen", "True" or "Yes" (any case) or a non-zero number; written "Igen" or "Nem".
  bool AsBoolean() const;
  void SetAsBoolean(bool Value);
  // "," read as "."; written as FloatToStr writes it (15 digits, the decimal comma).
  long double AsFloat() const;
  void SetAsFloat(long double Value);
  // The format settings' date, time and date-time texts; 0 for a text that is none.
  TDateTime AsDate() const;
  void SetAsDate(TDateTime Value);
  TDateTime AsTime() const;
  void SetAsTime(TDateTime Value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime Value);
  const std::string& AsString() const { return FValue; }
  void SetAsString(const std::string& Value) { SetValue(Value); }

  // The tree the value belongs to (for a value taken out of its collection,
  // the tree it was taken from); nullptr outside one.
  TVxTreeData* Tree() const;
  // From another value: Name, Value and Tag (and the document's text behind Value).
  void Assign(TPersistent* Source) override;
  // The text a document gave Value, in UTF-8, when code page 1250 cannot
  // hold it (Value then writes its characters out); empty otherwise, and
  // once Value changes.
  const std::string& DocumentText() const { return FDocumentText; }
  // Value from a document's text (UTF-8), as the readers of documents set
  // it; nothing is notified.
  void LoadText(const std::string& Utf8);

 protected:
  // Notifications to the tree (see the node and attribute classes); empty here.
  virtual void Changed() {}
  virtual void Destroying() {}
  virtual void Created() {}
  virtual void Inserted() {}
  virtual void Extracting() {}
  virtual void Deleting() {}
  std::string GetDisplayName() override;

 private:
  friend class TVxTreeValues;
  friend class TVxTreeData;
  std::string FName;
  std::string FValue;
  std::string FDocumentText;
  int FTag = 0;
  TObject* FData = nullptr;
  TVxTreeData* FTreeOutside = nullptr;  // the tree of a root node, or of a value taken out
};

class TVxTreeAttribute : public TVxTreeValue {
  VX_CLASS(TVxTreeAttribute, TVxTreeValue)

 public:
  explicit TVxTreeAttribute(TCollection* Collection) : TVxTreeValue(Collection) {}

 protected:
  void Changed() override;
  void Destroying() override;
  void Created() override;
  void Inserted() override;
  void Extracting() override;
  void Deleting() override;
};

class TVxTreeDataNode : public TVxTreeValue {
  VX_CLASS(TVxTreeDataNode, TVxTreeValue)

 public:
  explicit TVxTreeDataNode(TCollection* Collection);
  ~TVxTreeDataNode() override;

  // Both owned; assigning copies the contents.
  TVxTreeAttributes* Attributes() const { return FAttributes.get(); }
  void SetAttributes(TVxTreeAttributes* Value);
  TVxTreeDataNodes* Nodes() const { return FNodes.get(); }
  void SetNodes(TVxTreeDataNodes* Value);

  // A new child node of that name, appended (or inserted at Index); no check
  // for an existing name.
  TVxTreeDataNode* AddNode(const std::string& Name);
  TVxTreeDataNode* InsertNode(int Index, const std::string& Name);
  // A new child node assigned from Node.
  TVxTreeDataNode* AddNodeCopy(TVxTreeDataNode* Node);
  // The last child of that name (compared without regard to case); nullptr when none.
  TVxTreeDataNode* FindNode(const std::string& Name) const;
  // FindNode; a missing node is added when the tree's AutoNode is set, else
  // raises Exception "A <Name> Node nem létezik !".
  TVxTreeDataNode* Node(const std::string& Name);
  // The last attribute of that name; a missing one is added when the tree's
  // AutoAttribute is set, else raises Exception "A <Name> attributum nem létezik !".
  TVxTreeAttribute* Attribute(const std::string& Name);
  // The text of FindNode(Name), Default when there is none.
  std::string NodeText(const std::string& Name, const std::string& Default) const;
  // Deletes Item when it is a child of this node.
  void DeleteNode(TVxTreeDataNode* Item);

  // From another node: a deep copy (name, value, tag, attributes, nodes).
  // From any other object: its published properties become attributes (a
  // property called "name") and child nodes (the others), a collection a
  // child node with one "Item" node per item; a collection item makes this
  // node's name "Item".
  void Assign(TPersistent* Source) override;
  // To another node: a deep copy. To any other object: each published
  // property that has a child node (or else an attribute) of its name takes
  // its value (an enumeration or a set from names or numbers alike); a
  // collection is filled from the child node of its name, one item per child.
  // Raises EPropertyError for a value outside its property's range or an
  // unknown set element.
  void AssignTo(TPersistent* Dest) override;

 protected:
  void Changed() override;
  void Destroying() override;
  void Created() override;
  void Inserted() override;
  void Extracting() override;
  void Deleting() override;

 private:
  friend class TVxTreeData;
  bool PreferStrings() const;
  void CopyFrom(TVxTreeDataNode* Source);
  void MapFrom(TObject* Source, bool Prefer, int Depth);
  void MapTo(TObject* Dest, int Depth);
  std::unique_ptr<TVxTreeAttributes> FAttributes;
  std::unique_ptr<TVxTreeDataNodes> FNodes;
};

// The owned collections of attributes and of nodes.
class TVxTreeValues : public TOwnedCollection {
  VX_CLASS(TVxTreeValues, TOwnedCollection)

 public:
  TVxTreeValues(TPersistent* AOwner, TClass ItemClass) : TOwnedCollection(AOwner, ItemClass) {}
  ~TVxTreeValues() override;

  // Its owner when that is a tree, else the tree of the owning value.
  TVxTreeData* Tree();
  // The last item of that name (compared without regard to case); nullptr when none.
  TVxTreeValue* Find(const std::string& Name) const;
  // The index of Find(Name), -1 when none; IndexOfItem: the index of Item, -1 when none.
  int IndexOf(const std::string& Name) const;
  int IndexOfItem(TVxTreeValue* Item) const;
  TVxTreeValue* Items(int Index) const { return static_cast<TVxTreeValue*>(TCollection::Items(Index)); }
  TVxTreeValue* operator[](int Index) const { return Items(Index); }
  // Always appends.
  TVxTreeValue* Add() { return static_cast<TVxTreeValue*>(TCollection::Add()); }
  TVxTreeValue* Add(const std::string& Name);

 protected:
  // An item's addition, extraction and deletion reach its Inserted,
  // Extracting and Deleting.
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
};

class TVxTreeAttributes : public TVxTreeValues {
  VX_CLASS(TVxTreeAttributes, TVxTreeValues)

 public:
  explicit TVxTreeAttributes(TPersistent* AOwner) : TVxTreeValues(AOwner, TVxTreeAttribute::StaticClass()) {}
  TVxTreeAttribute* Items(int Index) const { return static_cast<TVxTreeAttribute*>(TCollection::Items(Index)); }
  TVxTreeAttribute* operator[](int Index) const { return Items(Index); }
};

class TVxTreeDataNodes : public TVxTreeValues {
  VX_CLASS(TVxTreeDataNodes, TVxTreeValues)

 public:
  explicit TVxTreeDataNodes(TPersistent* AOwner) : TVxTreeValues(AOwner, TVxTreeDataNode::StaticClass()) {}
  TVxTreeDataNode* Items(int Index) const { return static_cast<TVxTreeDataNode*>(TCollection::Items(Index)); }
  TVxTreeDataNode* operator[](int Index) const { return Items(Index); }
  TVxTreeDataNode* Insert(int Index) { return static_cast<TVxTreeDataNode*>(TCollection::Insert(Index)); }
  TVxTreeDataNode* Insert(int Index, const std::string& Name);
};

using TVxTreeAttributeEvent = Event<void(TVxTreeData* Sender, TVxTreeAttribute* Attribute)>;
using TVxTreeNodeEvent = Event<void(TVxTreeData* Sender, TVxTreeDataNode* Node)>;

class TVxTreeData : public TComponent {
  VX_CLASS(TVxTreeData, TComponent)

 public:
  explicit TVxTreeData(TComponent* AOwner);
  // Frees the nodes without delete events.
  ~TVxTreeData() override;

  // --- Published properties ---
  // The object mapping writes enumerations and sets as names, not numbers.
  bool PreferStrings() const { return FPreferStrings; }
  void SetPreferStrings(bool Value) { FPreferStrings = Value; }
  // Set by every change; cleared by loading and by SaveToFile.
  bool Modified() const { return FModified; }
  // Raises OnAfterOpen or OnAfterClose when it changes; nothing else.
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  // Attribute(Name) and Node(Name) create what is missing.
  bool AutoAttribute() const { return FAutoAttribute; }
  void SetAutoAttribute(bool Value) { FAutoAttribute = Value; }
  bool AutoNode() const { return FAutoNode; }
  void SetAutoNode(bool Value) { FAutoNode = Value; }
  // Destroying a value frees its Data object.
  bool AutoFreeObject() const { return FAutoFreeObject; }
  void SetAutoFreeObject(bool Value) { FAutoFreeObject = Value; }
  // Kept only: loading and saving take the path as an argument.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }

  TVxTreeAttributeEvent OnAttributeCreate, OnAttributeUpdate, OnAttributeDestroy, OnAttributeInsert,
      OnAttributeDelete;
  TVxTreeNodeEvent OnNodeCreate, OnNodeUpdate, OnNodeDestroy, OnNodeInsert, OnNodeDelete;
  TNotifyEvent OnAfterEmpty, OnAfterLoad, OnAfterOpen, OnAfterClose, OnAfterSave;

  // The root node: named after the XML document node ("#document"); the
  // document element is its child.
  TVxTreeDataNode* Root() const { return FRoot.get(); }

  // Reads the file (see LoadFromStream). Raises EFOpenError when it cannot be
  // opened, and EXMLDocError naming the file when it is no well-formed XML.
  void LoadFromFile(const std::string& Path);
  // Clears the tree and reads the XML document of the rest of Stream into
  // the root: elements become nodes, their attributes attributes, the text of
  // an element that holds only text its value; comments, processing
  // instructions and the text of mixed content are skipped. Raises
  // EXMLDocError for a malformed document (the tree is then empty).
  // Modified := False and OnAfterLoad, also when it fails.
  void LoadFromStream(TStream* Stream);
  // Writes the tree to Path in one step (the old file stays as it was when
  // that fails); Modified := False.
  void SaveToFile(const std::string& Path);
  // Writes the root's child (its one document element) as a UTF-8 document;
  // each node an element with its value as text, its attributes and its
  // child nodes in order. Raises EXMLDocError when the root has attributes or
  // more than one child, or a name is no XML name. OnAfterSave.
  void SaveToStream(TStream* Stream);
  // Clears the root (nodes, attributes, name, value) inside an update; OnAfterEmpty.
  void Empty();
  // While an update is open the update, insert and delete events are not raised.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  bool Idle() const { return FUpdateCount == 0; }
  // From another tree: the root deeply, AutoAttribute, AutoFreeObject,
  // AutoNode, FileName, Active (with its event) and PreferStrings.
  void Assign(TPersistent* Source) override;

  // Each sets Modified and raises its event (update, insert and delete only
  // while idle; create and destroy always).
  virtual void DoAttributeUpdate(TVxTreeAttribute* Attribute);
  virtual void DoAttributeCreate(TVxTreeAttribute* Attribute);
  virtual void DoAttributeDestroy(TVxTreeAttribute* Attribute);
  virtual void DoAttributeDelete(TVxTreeAttribute* Attribute);
  virtual void DoAttributeInsert(TVxTreeAttribute* Attribute);
  virtual void DoNodeUpdate(TVxTreeDataNode* Node);
  virtual void DoNodeCreate(TVxTreeDataNode* Node);
  virtual void DoNodeDestroy(TVxTreeDataNode* Node);
  virtual void DoNodeInsert(TVxTreeDataNode* Node);
  virtual void DoNodeDelete(TVxTreeDataNode* Node);
  // These raise their event and leave Modified alone.
  virtual void DoAfterClose();
  virtual void DoAfterEmpty();
  virtual void DoAfterOpen();
  virtual void DoAfterSave();
  virtual void DoAfterLoad();

 private:
  void LoadXml(std::string Bytes, const std::string& Source);

  bool FPreferStrings = false;
  bool FModified = false;
  bool FActive = false;
  bool FAutoAttribute = false;
  bool FAutoFreeObject = false;
  bool FAutoNode = false;
  std::string FFileName;
  int FUpdateCount = 0;
  std::unique_ptr<TVxTreeDataNode> FRoot;
};

}  // namespace vx
