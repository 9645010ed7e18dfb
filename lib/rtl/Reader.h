// TReader: reads the binary component stream (rtl/Filer.h) into components.
//
// ReadRootComponent reads a whole form: into a given root (its class name in
// the stream is not checked) or into a new one created by class name. Child
// components are created by class name through the class registry with the
// root as owner (or the owner a component names with GetChildOwner) and the
// component they were read under as the reader's Parent(); a control takes
// its parent in its ReadState. Component references (a component property
// holding a name) are resolved once the whole stream is read; then Loaded is
// called for every component read, in reading order.
//
// Errors: a class that is not registered raises EClassNotFound; a truncated
// or otherwise damaged stream, a value that does not fit its property, a
// duplicate or invalid component name, nesting deeper than 256 levels and an
// unresolved reference raise EReadError with a text that names the
// component and property. A property that the object's class does not have
// is read, skipped and reported to OnUnknownProperty, so that a form with
// properties this layer does not model still loads. On an error the
// component being created is destroyed; components read before it stay, and
// Loaded is not called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Currency.h"
#include "rtl/Event.h"
#include "rtl/Filer.h"
#include "rtl/Types.h"
#include "rtl/Variant.h"

namespace vx {

class TCollection;
struct TPropInfo;

class TReader : public TFiler {
  VX_CLASS(TReader, TFiler)

 public:
  explicit TReader(TStream* Stream);
  // Gives back to the stream what was buffered but not read.
  ~TReader() override;

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

  // --- Whole components ---------------------------------------------------------
  TComponent* ReadRootComponent(TComponent* Root);
  // One component (with its children) at the current place; Component given:
  // read into it, else created.
  TComponent* ReadComponent(TComponent* Component);
  // The properties, then the children of Instance (what TComponent::ReadState does).
  void ReadData(TComponent* Instance);
  void ReadProperty(TPersistent* Instance);
  void ReadCollection(TCollection* Collection);
  void ReadSignature();
  void ReadPrefix(TFilerFlags& Flags, int& AChildPos);

  // --- Values -------------------------------------------------------------------------
  TValueType NextValue();
  TValueType ReadValue();
  // Raises EReadError unless the next value type is Value (then reads it).
  void CheckValue(TValueType Value);
  bool EndOfList();
  void ReadListBegin();
  void ReadListEnd();
  // Each raises EReadError "Invalid property value" when the next value is of
  // another type (integers of any width are read as Int64, floats of any kind
  // and integers as reals, every string type as text).
  bool ReadBoolean();
  char ReadChar();
  int ReadInteger();
  int64_t ReadInt64();
  long double ReadFloat();
  float ReadSingle();
  Currency ReadCurrency();
  TDateTime ReadDate();
  // A string value of any kind, as code page 1250 text (characters it lacks become "?").
  std::string ReadString();
  // An identifier (also False, True, nil and Null).
  std::string ReadIdent();
  Variant ReadVariant();
  // A short string without value type (names).
  std::string ReadStr();
  // Skips one value of any type.
  void SkipValue();
  // Raw bytes; raises EReadError "Stream read error" at the end of the stream
  // (Buffer nullptr: skips them).
  void Read(void* Buffer, int Count);
  // A 32-bit length of the data that follows; EReadError when it is negative
  // or more than the rest of the stream holds.
  int64_t ReadCount();

  // The owner and parent of the components being read.
  TComponent* Owner() const { return FOwner; }
  void SetOwner(TComponent* Value) { FOwner = Value; }
  TComponent* Parent() const { return FParent; }
  void SetParent(TComponent* Value) { FParent = Value; }

  // A property the object's class does not have; Name is the whole path as
  // the stream spells it. The value has been skipped.
  Event<void(TReader* Reader, TPersistent* Instance, const std::string& Name)> OnUnknownProperty;
  // Lets the program give the class of a component (else the class registry).
  Event<void(TReader* Reader, const std::string& ClassName, TClass& ComponentClass)> OnFindComponentClass;

 private:
  struct TFixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    TComponent* LookupRoot;
    std::string Name;
  };

  [[noreturn]] void ReadError(const std::string& Message);
  [[noreturn]] void PropValueError();
  void Fill();
  uint8_t ReadByte();
  int64_t Remaining();
  void ReadPropValue(TPersistent* Instance, const TPropInfo* Prop);
  TComponent* FindReference(TComponent* LookupRoot, const std::string& Name);
  void ResolveFixups();
  void DropFixupsOf(TCollection* Collection);
  TClass FindComponentClass(const std::string& ClassName);

  std::vector<unsigned char> FBuffer;
  std::size_t FBufPos = 0;
  std::size_t FBufEnd = 0;
  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  std::string FPropName;  // the defined property being looked for
  bool FPropFound = false;
  int FNesting = 0;
  std::vector<TComponent*> FLoaded;
  std::vector<TFixup> FFixups;
};

}  // namespace vx
