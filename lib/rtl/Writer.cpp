/*
 * Turns components and single values into bytes of the binary component stream and collects them
 * in FBuffer, which goes to the stream once it reaches FlushSize or when FlushBuffer is called.
 * Each value writer puts one value-type byte before its payload, and lists and collections close
 * with WriteListEnd. WriteRootComponent sets FRoot and FLookupRoot, writes the signature and
 * passes the root through WriteComponent. WriteData then writes a component's header, its
 * properties and its children, and WriteComponent is called again for each child. FPropPath and
 * FLookupRoot are shared state: each writer that changes one puts the old value back when it is
 * done.
 */
#include "rtl/Writer.h"

#include <cstring>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/MemoryStream.h"
#include "rtl/TypInfo.h"

namespace vx {

VX_CLASS_IMPL(TWriter) {}

namespace {
// When the buffer reaches this many bytes, Write flushes it. A single Write bigger than this is
// added whole and then flushed at once.
constexpr std::size_t FlushSize = 4096;
}  // namespace

TWriter::TWriter(TStream* Stream) : TFiler(Stream) {}

TWriter::~TWriter() {
  try {
    // A write failure here is swallowed, so bytes left in the buffer can be lost without notice.
    FlushBuffer();
  } catch (...) {
    // Destructors do not throw; FlushBuffer is the checked way.
  }
}

void TWriter::FlushBuffer() {
  if (FBuffer.empty()) return;
  // The bytes are moved out and the buffer cleared before the stream write. If the write fails,
  // those bytes are not in the buffer for the destructor to write again.
  std::string Data = std::move(FBuffer);
  FBuffer.clear();
  FStream->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
}

void TWriter::Write(const void* Buffer, int Count) {
  FBuffer.append(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
  if (FBuffer.size() >= FlushSize) FlushBuffer();
}

// --- Values ------------------------------------------------------------------------------

void TWriter::WriteValue(TValueType Value) {
  uint8_t B = Value;
  Write(&B, 1);
}

void TWriter::WriteStr(std::string_view Value) {
  // This raises before any byte is written, so a name that is too long leaves nothing
  // half-written. The message quotes only the first 40 characters.
  if (Value.size() > 255) throw EWriteError("Name too long for the stream: " + std::string(Value.substr(0, 40)) + "...");
  uint8_t Length = static_cast<uint8_t>(Value.size());
  Write(&Length, 1);
  Write(Value.data(), Length);
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

void TWriter::WriteChar(char Value) { WriteString(std::string_view(&Value, 1)); }

void TWriter::WriteInteger(int64_t Value) {
  // Picks the smallest width that holds the value. For example, -128 gives vaInt8 and 1 byte, 200
  // gives vaInt16 and 2 bytes, and 70000 gives vaInt32 and 4 bytes.
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    WriteValue(vaInt8);
    int8_t V = static_cast<int8_t>(Value);
    Write(&V, 1);
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    WriteValue(vaInt16);
    int16_t V = static_cast<int16_t>(Value);
    Write(&V, 2);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(vaInt32);
    int32_t V = static_cast<int32_t>(Value);
    Write(&V, 4);
  } else {
    WriteValue(vaInt64);
    Write(&Value, 8);
  }
}

void TWriter::WriteFloat(long double Value) {
  WriteValue(vaExtended);
  unsigned char Bytes[10];
  // The payload is ExtendedToBytes's 10 bytes, whatever the size of long double on this platform.
  ExtendedToBytes(Value, Bytes);
  Write(Bytes, 10);
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  Write(&Value, 4);
}

void TWriter::WriteDouble(double Value) {
  WriteValue(vaDouble);
  Write(&Value, 8);
}

void TWriter::WriteCurrency(Currency Value) {
  WriteValue(vaCurrency);
  // Written as the scaled 64-bit integer, not as a real, so no rounding is added.
  int64_t Scaled = Value.Scaled();
  Write(&Scaled, 8);
}

void TWriter::WriteDate(TDateTime Value) {
  WriteValue(vaDate);
  double V = Value;
  Write(&V, 8);
}

void TWriter::WriteString(std::string_view Value) {
  // A 255-byte string becomes vaString with a 1-byte length, while a 256-byte one becomes
  // vaLString with a 4-byte length.
  if (Value.size() <= 255) {
    WriteValue(vaString);
    WriteStr(Value);
  } else {
    WriteValue(vaLString);
    int32_t Length = static_cast<int32_t>(Value.size());
    Write(&Length, 4);
    Write(Value.data(), Length);
  }
}

void TWriter::WriteWideString(std::u16string_view Value) {
  WriteValue(vaWString);
  int32_t Length = static_cast<int32_t>(Value.size());
  Write(&Length, 4);
  for (char16_t C : Value) {
    // Each unit goes low byte first, whatever the host's byte order.
    unsigned char Bytes[2] = {static_cast<unsigned char>(C), static_cast<unsigned char>(C >> 8)};
    Write(Bytes, 2);
  }
}

void TWriter::WriteUTF8String(std::string_view Utf8) {
  WriteValue(vaUTF8String);
  int32_t Length = static_cast<int32_t>(Utf8.size());
  Write(&Length, 4);
  Write(Utf8.data(), Length);
}

void TWriter::WriteIdent(std::string_view Ident) {
  // The match ignores case, so "TRUE" is written as vaTrue, and a reader gets a Boolean rather
  // than an identifier.
  if (SameText(Ident, "False"))
    WriteValue(vaFalse);
  else if (SameText(Ident, "True"))
    WriteValue(vaTrue);
  else if (SameText(Ident, "nil"))
    WriteValue(vaNil);
  else if (SameText(Ident, "Null"))
    WriteValue(vaNull);
  else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteBinary(const void* Data, int Count) {
  WriteValue(vaBinary);
  int32_t Length = Count;
  Write(&Length, 4);
  Write(Data, Count);
}

void TWriter::WriteVariant(const Variant& Value) {
  if (VarIsArray(Value)) {
    WriteListBegin();
    // An array is written as a list of its elements, each through WriteVariant again.
    for (int I = VarArrayLowBound(Value, 1); I <= VarArrayHighBound(Value, 1); ++I) WriteVariant(Value[I]);
    WriteListEnd();
    return;
  }
  switch (VarType(Value)) {
    case varEmpty: WriteValue(vaNil); break;
    case varNull: WriteValue(vaNull); break;
    case varString: WriteString(Value.AsString()); break;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64: WriteInteger(Value.AsInt64()); break;
    // A Single keeps vaSingle, but a Double goes through WriteFloat as vaExtended, not as
    // vaDouble.
    case varSingle: WriteSingle(static_cast<float>(Value.AsDouble())); break;
    case varDouble: WriteFloat(Value.AsDouble()); break;
    case varDate: WriteDate(Value.AsDateTime()); break;
    case varCurrency: WriteCurrency(Value.AsCurrency()); break;
    case varBoolean: WriteBoolean(Value.AsBoolean()); break;
    default: throw EWriteError("Stream write error: a " + VarTypeAsText(VarType(Value)) + " cannot be written");
  }
}

// --- Properties ------------------------------------------------------------------------------

void TWriter::WritePropName(const std::string& Name) { WriteStr(FPropPath + Name); }

void TWriter::DefineProperty(const std::string& Name, const TReaderProc&, const TWriterProc& WriteData, bool HasData) {
  // ReadData is not used by the writer. The name is written only when there is data and a writer
  // callback, and it is followed by whatever WriteData writes.
  if (HasData && WriteData) {
    WritePropName(Name);
    WriteData(this);
  }
}

void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
  if (HasData && WriteData) {
    WritePropName(Name);
    // The callback writes into a memory stream, whose bytes then go out as one vaBinary value with
    // a 4-byte length.
    TMemoryStream Data;
    WriteData(&Data);
    WriteBinary(Data.Memory(), static_cast<int>(Data.Size()));
  }
}

std::string TWriter::ReferenceName(TComponent* Component) const {
  // With the lookup root Form1, Button1 owned by Form1 gives "Button1", Button1 owned by
  // DataModule1 gives "DataModule1.Button1", and Form1 itself gives "Owner". An empty result makes
  // WriteProperty skip the property.
  if (Component == FLookupRoot) return "Owner";
  if (Component->Owner() == FLookupRoot) return Component->Name();
  if (Component->Owner() != nullptr && !Component->Owner()->Name().empty() && !Component->Name().empty())
    return Component->Owner()->Name() + "." + Component->Name();
  return Component->Name();
}

void TWriter::WriteProperties(TPersistent* Instance) {
  for (const TPropInfo* Prop : GetPropList(Instance))
    if ((!Prop->ReadOnly || Prop->Kind == tkClass) && IsStoredProp(Instance, Prop)) WriteProperty(Instance, Prop);
  Instance->DefineProperties(this);
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* Prop) {
  // Object properties skip the default check, since what they hold is decided item by item below.
  if (Prop->Kind != tkClass && IsDefaultPropValue(Instance, Prop)) return;
  switch (Prop->Kind) {
    case tkInteger: {
      int64_t Value = Prop->GetOrd(Instance);
      std::string Ident;
      WritePropName(Prop->Name);
      // When the property's type has a name for the value, the name is written in place of the
      // number.
      if (Prop->Idents != nullptr && Prop->Idents->IntToIdent(Value, Ident))
        WriteIdent(Ident);
      else
        WriteInteger(Value);
      break;
    }
    case tkChar:
      WritePropName(Prop->Name);
      WriteChar(static_cast<char>(Prop->GetOrd(Instance)));
      break;
    case tkEnumeration: {
      int64_t Value = Prop->GetOrd(Instance);
      WritePropName(Prop->Name);
      if (Prop->EnumType == &BooleanType())
        WriteBoolean(Value != 0);
      else
        WriteIdent(Prop->EnumType->ValueName(static_cast<int>(Value)));
      break;
    }
    case tkSet: {
      uint64_t Bits = static_cast<uint64_t>(Prop->GetOrd(Instance));
      WritePropName(Prop->Name);
      // For the bits 0b101, the names of elements 0 and 2 follow vaSet. The empty short string
      // ends the set. Bits at 64 and above, or past the type's count, are never written.
      WriteValue(vaSet);
      for (int I = 0; I < Prop->EnumType->Count() && I < 64; ++I)
        if (Bits & (uint64_t{1} << I)) WriteStr(Prop->EnumType->ValueName(I));
      WriteStr("");
      break;
    }
    case tkFloat: {
      long double Value = Prop->GetFloat(Instance);
      WritePropName(Prop->Name);
      switch (Prop->FloatType) {
        case TFloatType::Single: WriteSingle(static_cast<float>(Value)); break;
        case TFloatType::Currency: WriteCurrency(FloatToCurr(Value)); break;
        case TFloatType::DateTime: WriteDate(static_cast<TDateTime>(Value)); break;
        default: WriteFloat(Value);
      }
      break;
    }
    case tkString:
      WritePropName(Prop->Name);
      WriteString(Prop->GetStr(Instance));
      break;
    case tkInt64:
      WritePropName(Prop->Name);
      WriteInteger(Prop->GetOrd(Instance));
      break;
    case tkVariant:
      WritePropName(Prop->Name);
      WriteVariant(Prop->GetVariant(Instance));
      break;
    case tkMethod: {
      // A handler assigned from code has no name a form could bind again.
      std::string Name = GetMethodProp(Instance, Prop);
      if (Name.empty()) return;
      WritePropName(Prop->Name);
      WriteIdent(Name);
      break;
    }
    case tkClass: {
      TObject* Value = Prop->GetObject(Instance);
      if (Value == nullptr) return;
      if (auto* Component = dynamic_cast<TComponent*>(Value)) {
        // A component held by a read-only property is not written as a reference.
        if (Prop->ReadOnly) return;
        std::string Name = ReferenceName(Component);
        if (Name.empty()) return;
        WritePropName(Prop->Name);
        WriteIdent(Name);
      } else if (auto* Collection = dynamic_cast<TCollection*>(Value)) {
        WritePropName(Prop->Name);
        WriteCollection(Collection);
      } else if (auto* Persistent = dynamic_cast<TPersistent*>(Value)) {
        std::string OldPath = FPropPath;
        // The nested object's properties are written with this prefix, so Font's Name appears as
        // "Font.Name". The old path is restored after.
        FPropPath += Prop->Name + ".";
        WriteProperties(Persistent);
        FPropPath = OldPath;
      }
      break;
    }
    default:
      break;
  }
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(vaCollection);
  // Items are written with an empty path, each in its own list. The final WriteListEnd closes the
  // collection.
  std::string OldPath = std::move(FPropPath);
  FPropPath.clear();
  for (int I = 0; I < Value->Count(); ++I) {
    WriteListBegin();
    WriteProperties(Value->Items(I));
    WriteListEnd();
  }
  FPropPath = std::move(OldPath);
  WriteListEnd();
}

// --- Components ---------------------------------------------------------------------------------

void TWriter::WriteSignature() { Write(FilerSignature, 4); }

void TWriter::WritePrefix(TFilerFlags Flags, int ChildPos) {
  if (Flags.Empty()) return;
  // The flags go in the low bits of a byte whose high nibble is 0xF. With no flags, no prefix byte
  // is written at all.
  uint8_t Prefix = static_cast<uint8_t>(0xF0 | Flags.Bits());
  Write(&Prefix, 1);
  if (Flags.Contains(ffChildPos)) WriteInteger(ChildPos);
}

void TWriter::WriteData(TComponent* Instance) {
  TFilerFlags Flags;
  if (Instance->ComponentState().Contains(csInline)) Flags.Include(ffInline);
  if (Instance->ComponentState().Contains(csAncestor)) Flags.Include(ffInherited);
  WritePrefix(Flags, 0);
  WriteStr(Instance->ClassName());
  WriteStr(Instance->Name());
  // A component's own properties never carry the path of the property being written around it.
  std::string OldPath = std::move(FPropPath);
  FPropPath.clear();
  WriteProperties(Instance);
  FPropPath = std::move(OldPath);
  WriteListEnd();
  TComponent* OldLookupRoot = FLookupRoot;
  // For an inline component other than the root, references inside it are named relative to it,
  // and it is the root its children are listed for. FLookupRoot is put back before the final
  // WriteListEnd.
  bool Inline = Flags.Contains(ffInline) && Instance != FRoot;
  if (Inline) FLookupRoot = Instance;
  Instance->GetChildren([this](TComponent* Child) { WriteComponent(Child); }, Inline ? Instance : FRoot);
  FLookupRoot = OldLookupRoot;
  WriteListEnd();
}

void TWriter::WriteComponent(TComponent* Component) {
  // csWriting is cleared both after WriteState returns and when it throws. On a throw the
  // exception is passed on.
  Component->FComponentState.Include(csWriting);
  try {
    Component->WriteState(this);
  } catch (...) {
    Component->FComponentState.Exclude(csWriting);
    throw;
  }
  Component->FComponentState.Exclude(csWriting);
}

void TWriter::WriteRootComponent(TComponent* Root) {
  // The root starts as both the root and the lookup root. The closing flush sends every buffered
  // byte to the stream, so a write failure is raised here.
  FRoot = FLookupRoot = Root;
  WriteSignature();
  WriteComponent(Root);
  FlushBuffer();
}

}  // namespace vx
