// TWriter: writes components in the binary component stream (rtl/Filer.h).
//
// A component is written as its class name, its name, its properties and
// then the children it lists (GetChildren). A property is written when it is
// stored and differs from its default (see rtl/TypInfo.h): ordinals as
// integers (or an identifier of the property's type), enumerations as
// identifiers, Booleans as True/False, sets as their element names, floats
// by their kind, strings as short or long strings, component references as
// the component's name ("Owner.Name" for a component of another owner),
// events as the name of their published method, collections item by item,
// other objects as their own properties under the property's name
// ("Font.Name"), then what the object defines itself (DefineProperties).
// Read-only properties are not written, except objects and collections,
// which are read back through their getter.
//
// Output is buffered: WriteRootComponent flushes at its end; after writing
// single values call FlushBuffer, which raises EWriteError "Stream write
// error" when the stream refuses the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/Currency.h"
#include "rtl/Filer.h"
#include "rtl/Types.h"
#include "rtl/Variant.h"

namespace vx {

class TCollection;
struct TPropInfo;

class TWriter : public TFiler {
  VX_CLASS(TWriter, TFiler)

 public:
  explicit TWriter(TStream* Stream);
  // Flushes what is left; a failure is lost here (call FlushBuffer to see it).
  ~TWriter() override;

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;
  void FlushBuffer();

  // --- Whole components ------------------------------------------------------------
  // The signature and Root with everything under it; flushes.
  void WriteRootComponent(TComponent* Root);
  void WriteComponent(TComponent* Component);
  // Prefix, class name, name, properties and children (what TComponent::WriteState does).
  void WriteData(TComponent* Instance);
  void WriteProperties(TPersistent* Instance);
  void WriteCollection(TCollection* Value);
  void WriteSignature();
  void WritePrefix(TFilerFlags Flags, int ChildPos);

  // --- Values ---------------------------------------------------------------------------
  void WriteValue(TValueType Value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteBoolean(bool Value);
  void WriteChar(char Value);
  // The smallest of vaInt8, vaInt16, vaInt32 and vaInt64 that holds Value.
  void WriteInteger(int64_t Value);
  void WriteFloat(long double Value);
  void WriteSingle(float Value);
  void WriteDouble(double Value);
  void WriteCurrency(Currency Value);
  void WriteDate(TDateTime Value);
  // Code page 1250 text: vaString up to 255 bytes, else vaLString.
  void WriteString(std::string_view Value);
  void WriteWideString(std::u16string_view Value);
  void WriteUTF8String(std::string_view Utf8);
  // An identifier; False, True, nil and Null (any case) as their own value types.
  void WriteIdent(std::string_view Ident);
  void WriteBinary(const void* Data, int Count);
  void WriteVariant(const Variant& Value);
  // A short string without value type; EWriteError above 255 bytes.
  void WriteStr(std::string_view Value);
  void Write(const void* Buffer, int Count);

 private:
  void WriteProperty(TPersistent* Instance, const TPropInfo* Prop);
  void WritePropName(const std::string& Name);
  std::string ReferenceName(TComponent* Component) const;

  std::string FBuffer;
  std::string FPropPath;
};

}  // namespace vx
