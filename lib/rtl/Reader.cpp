/*
 * Turns the binary component stream into live components. ReadRootComponent checks the signature,
 * creates or takes the root and calls its ReadState, which comes back into ReadData; ReadData
 * reads properties through ReadProperty and children through ReadComponent. All bytes pass through
 * a 4096-byte buffer refilled by Fill, so NextValue and EndOfList can peek at one byte without
 * consuming it. References to components that cannot be found yet are queued as fixups and
 * resolved after the whole tree is read, and then Loaded runs on each component gathered in
 * FLoaded. FOwner, FParent and FLookupRoot are reader-wide state that ReadData swaps for each
 * child list and restores, and FNesting bounds recursion through TNesting guards.
 */
#include "rtl/Reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/Finally.h"
#include "rtl/MemoryStream.h"
#include "rtl/NumConv.h"
#include "rtl/TextConv.h"
#include "rtl/TypInfo.h"

namespace vx {

VX_CLASS_IMPL(TReader) {}

namespace {

constexpr std::size_t BufferSize = 4096;
// Components, collections and lists nest in each other; a damaged or hostile
// stream must not run the reader out of stack.
constexpr int MaxNesting = 256;

const char* const ErrorPrefix = "Error reading ";

// Scope guard counting one level in the referenced counter. The constructor undoes its own
// increment before throwing, so a refused level leaves the count unchanged. The destructor pops
// the level on every exit, exceptions included, so the counter matches the real depth of the
// recursion.
class TNesting {
 public:
  explicit TNesting(int& Level) : FLevel(Level) {
    if (++FLevel > MaxNesting) {
      --FLevel;
      throw EReadError("Invalid stream format: nesting too deep");
    }
  }
  ~TNesting() { --FLevel; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  int& FLevel;
};

// Name used in error texts: the object's name path, or its class name when that path is empty.
std::string NameOf(TPersistent* Instance) {
  std::string Name = Instance->GetNamePath();
  return Name.empty() ? Instance->ClassName() : Name;
}

// Integer widths accepted as the optional index in front of a collection item; vaInt64 is not
// among them.
bool IsIntegerValue(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32; }

}  // namespace

// The buffer starts empty (FBufPos == FBufEnd == 0), so the first peek or read calls Fill.
TReader::TReader(TStream* Stream) : TFiler(Stream), FBuffer(BufferSize) {}

TReader::~TReader() {
  // The stream position is already past every buffered byte. Seeking back by the unconsumed part
  // leaves the stream just after what the reader really used. For example, with 4096 bytes
  // buffered and 100 consumed, it seeks back 3996.
  if (FBufEnd > FBufPos) {
    try {
      FStream->Seek(-static_cast<int64_t>(FBufEnd - FBufPos), soCurrent);
    } catch (...) {
      // The stream stays after the buffered bytes; nothing else can be done here.
    }
  }
}

// --- Raw reading -------------------------------------------------------------------

void TReader::ReadError(const std::string& Message) { throw EReadError(Message); }

void TReader::PropValueError() { ReadError("Invalid property value"); }

// Callers only refill when FBufPos == FBufEnd, so replacing the whole buffer loses no unread
// bytes. A read of zero or fewer bytes means the stream ended or failed, and it becomes
// EReadError, so a truncated stream never yields leftover buffer contents.
void TReader::Fill() {
  int N = FStream->Read(FBuffer.data(), static_cast<int>(FBuffer.size()));
  if (N <= 0) ReadError("Stream read error");
  FBufPos = 0;
  FBufEnd = static_cast<std::size_t>(N);
}

// Copies Count bytes across as many refills as needed. With a null Buffer it only advances, which
// SkipValue uses to step over data. A Count of zero or less does nothing.
void TReader::Read(void* Buffer, int Count) {
  auto* P = static_cast<unsigned char*>(Buffer);
  while (Count > 0) {
    if (FBufPos == FBufEnd) Fill();
    std::size_t N = std::min<std::size_t>(static_cast<std::size_t>(Count), FBufEnd - FBufPos);
    if (P != nullptr) {
      std::memcpy(P, FBuffer.data() + FBufPos, N);
      P += N;
    }
    FBufPos += N;
    Count -= static_cast<int>(N);
  }
}

uint8_t TReader::ReadByte() {
  if (FBufPos == FBufEnd) Fill();
  return FBuffer[FBufPos++];
}

// Unread stream tail plus the unconsumed part of the buffer. For example, Size 10000, Position
// 8192 and 96 buffered bytes left give 1904.
int64_t TReader::Remaining() {
  return FStream->Size() - FStream->Position() + static_cast<int64_t>(FBufEnd - FBufPos);
}

// A 32-bit length that the rest of the stream can hold.
int64_t TReader::ReadCount() {
  // Checking against Remaining rejects an impossible length before any string or memory stream is
  // sized from it.
  int32_t Count;
  Read(&Count, 4);
  if (Count < 0 || Count > Remaining()) ReadError("Invalid stream format: bad length " + IntToStr(Count));
  return Count;
}

std::string TReader::ReadStr() {
  // The one-byte length limits these strings to 255 characters. An empty string is valid and ends
  // set lists.
  uint8_t Length = ReadByte();
  std::string Result(Length, '\0');
  Read(Result.data(), Length);
  return Result;
}

void TReader::ReadSignature() {
  char Signature[4];
  Read(Signature, 4);
  if (std::memcmp(Signature, FilerSignature, 4) != 0) ReadError("Invalid stream format");
}

// Peeks because the prefix is optional: only a first byte whose high four bits are all set is a
// prefix, and its low three bits are the flags, so F5 gives flag bits 5. Flags are reset first, so
// the caller gets an empty set when there is no prefix. AChildPos is written only when ffChildPos
// is present.
void TReader::ReadPrefix(TFilerFlags& Flags, int& AChildPos) {
  Flags = TFilerFlags();
  if (FBufPos == FBufEnd) Fill();
  if ((FBuffer[FBufPos] & 0xF0) == 0xF0) {
    Flags = TFilerFlags::FromBits(ReadByte() & 0x07);
    if (Flags.Contains(ffChildPos)) AChildPos = ReadInteger();
  }
}

// --- Values -------------------------------------------------------------------------

TValueType TReader::NextValue() {
  // Peeks without consuming. Any byte above vaDouble is refused, so the cast yields only known
  // value types. This also refuses prefix bytes, which is why EndOfList looks at the raw byte
  // instead.
  if (FBufPos == FBufEnd) Fill();
  uint8_t B = FBuffer[FBufPos];
  if (B > vaDouble) ReadError("Invalid stream format: unknown value type " + IntToStr(B));
  return static_cast<TValueType>(B);
}

TValueType TReader::ReadValue() {
  TValueType Result = NextValue();
  // NextValue has made sure a byte is buffered, so this consumes exactly the byte it checked.
  ++FBufPos;
  return Result;
}

void TReader::CheckValue(TValueType Value) {
  if (ReadValue() != Value) PropValueError();
}

// Looks at the raw byte: a component may start with its prefix (F0..F7), which is no value type.
bool TReader::EndOfList() {
  if (FBufPos == FBufEnd) Fill();
  // The terminator is not consumed here; ReadListEnd consumes it.
  return FBuffer[FBufPos] == vaNull;
}
void TReader::ReadListBegin() { CheckValue(vaList); }
void TReader::ReadListEnd() { CheckValue(vaNull); }

bool TReader::ReadBoolean() {
  TValueType T = ReadValue();
  if (T != vaTrue && T != vaFalse) PropValueError();
  return T == vaTrue;
}

// Narrower widths are sign-extended into the result. Any non-integer type raises through
// PropValueError.
int64_t TReader::ReadInt64() {
  switch (ReadValue()) {
    case vaInt8: {
      int8_t V;
      Read(&V, 1);
      return V;
    }
    case vaInt16: {
      int16_t V;
      Read(&V, 2);
      return V;
    }
    case vaInt32: {
      int32_t V;
      Read(&V, 4);
      return V;
    }
    case vaInt64: {
      int64_t V;
      Read(&V, 8);
      return V;
    }
    default:
      PropValueError();
  }
}

int TReader::ReadInteger() {
  int64_t V = ReadInt64();
  // A vaInt64 holding 3000000000 is a valid Int64 but raises here, because it does not fit in 32
  // bits.
  if (V < INT32_MIN || V > INT32_MAX) PropValueError();
  return static_cast<int>(V);
}

long double TReader::ReadFloat() {
  // Peeks first, so the currency and integer cases can hand over to ReadCurrency and ReadInt64,
  // which consume their own type byte. Extended values are 10 raw bytes converted by
  // BytesToExtended. Any non-numeric type ends in ReadInt64's error.
  switch (NextValue()) {
    case vaExtended: {
      ReadValue();
      unsigned char Bytes[10];
      Read(Bytes, 10);
      return BytesToExtended(Bytes);
    }
    case vaSingle: {
      ReadValue();
      float V;
      Read(&V, 4);
      return V;
    }
    case vaDouble:
    case vaDate: {
      ReadValue();
      double V;
      Read(&V, 8);
      return V;
    }
    case vaCurrency:
      return ReadCurrency().AsExtended();
    default:
      return static_cast<long double>(ReadInt64());
  }
}

float TReader::ReadSingle() { return static_cast<float>(ReadFloat()); }

Currency TReader::ReadCurrency() {
  // Native currency is a scaled 64-bit integer taken as is. Every other numeric type goes through
  // ReadFloat, and TryFloatToCurr raises when the value does not fit.
  if (NextValue() == vaCurrency) {
    ReadValue();
    int64_t V;
    Read(&V, 8);
    return Currency::FromScaled(V);
  }
  Currency Result;
  if (!TryFloatToCurr(ReadFloat(), Result)) PropValueError();
  return Result;
}

TDateTime TReader::ReadDate() { return static_cast<TDateTime>(ReadFloat()); }

std::string TReader::ReadString() {
  // vaString carries a one-byte length. vaLString and vaUTF8String carry a 32-bit count checked by
  // ReadCount, and UTF-8 text is converted to the single-byte code page.
  switch (ReadValue()) {
    case vaString: {
      uint8_t Length = ReadByte();
      std::string S(Length, '\0');
      Read(S.data(), Length);
      return S;
    }
    case vaLString: {
      std::string S(static_cast<std::size_t>(ReadCount()), '\0');
      Read(S.data(), static_cast<int>(S.size()));
      return S;
    }
    case vaUTF8String: {
      std::string S(static_cast<std::size_t>(ReadCount()), '\0');
      Read(S.data(), static_cast<int>(S.size()));
      return Utf8ToAnsi(S);
    }
    case vaWString: {
      // The wide count is in characters, so it is checked against twice its value in bytes. Each
      // character is built low byte first regardless of host order; for example, bytes 41 00 give
      // u'A'.
      int32_t Count;
      Read(&Count, 4);
      if (Count < 0 || int64_t{Count} * 2 > Remaining())
        ReadError("Invalid stream format: bad length " + IntToStr(Count));
      std::u16string S(static_cast<std::size_t>(Count), u'\0');
      for (char16_t& C : S) {
        uint8_t Low = ReadByte();
        C = static_cast<char16_t>(Low | (ReadByte() << 8));
      }
      return Utf16ToAnsi(S);
    }
    default:
      PropValueError();
  }
}

char TReader::ReadChar() {
  std::string S = ReadString();
  // A string of any length other than one, the empty string included, raises.
  if (S.size() != 1) PropValueError();
  return S[0];
}

std::string TReader::ReadIdent() {
  // False, True, nil and Null are stored as value types of their own and are mapped back to their
  // spellings, so callers handle them like any identifier.
  switch (ReadValue()) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      PropValueError();
  }
}

Variant TReader::ReadVariant() {
  // Guarded because list elements recurse. 8- to 32-bit integers become int variants, Int64 stays
  // 64-bit, and Extended is narrowed to double. A list becomes a variant array built element by
  // element until vaNull. Identifiers, sets, binary data and collections raise.
  TNesting Guard(FNesting);
  switch (NextValue()) {
    case vaNil:
      ReadValue();
      return Variant();
    case vaNull:
      ReadValue();
      return Null();
    case vaInt8:
    case vaInt16:
    case vaInt32:
      return Variant(ReadInteger());
    case vaInt64:
      return Variant(ReadInt64());
    case vaExtended:
    case vaDouble:
      return Variant(static_cast<double>(ReadFloat()));
    case vaSingle:
      return Variant(ReadSingle());
    case vaCurrency:
      return Variant(ReadCurrency());
    case vaDate:
      return VarFromDateTime(ReadDate());
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
      return Variant(ReadString());
    case vaFalse:
    case vaTrue:
      return Variant(ReadBoolean());
    case vaList: {
      ReadValue();
      std::vector<Variant> Items;
      while (!EndOfList()) Items.push_back(ReadVariant());
      ReadListEnd();
      return VarArrayOf(std::move(Items));
    }
    default:
      PropValueError();
  }
}

void TReader::SkipValue() {
  // Must consume exactly the bytes the value occupies, or the next property name would be read
  // from the wrong place. Fixed-size types skip their width, and strings and binary data skip
  // their stored length.
  TNesting Guard(FNesting);
  switch (ReadValue()) {
    case vaNull:
    case vaNil:
    case vaFalse:
    case vaTrue:
      break;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    case vaInt8: Read(nullptr, 1); break;
    case vaInt16: Read(nullptr, 2); break;
    case vaInt32:
    case vaSingle: Read(nullptr, 4); break;
    case vaInt64:
    case vaDouble:
    case vaDate:
    case vaCurrency: Read(nullptr, 8); break;
    case vaExtended: Read(nullptr, 10); break;
    case vaString:
    case vaIdent: Read(nullptr, ReadByte()); break;
    case vaLString:
    case vaUTF8String:
    case vaBinary: Read(nullptr, static_cast<int>(ReadCount())); break;
    case vaWString: {
      int32_t Count;
      Read(&Count, 4);
      // The same bound as in ReadString, applied without allocating anything.
      if (Count < 0 || int64_t{Count} * 2 > Remaining())
        ReadError("Invalid stream format: bad length " + IntToStr(Count));
      Read(nullptr, Count * 2);
      break;
    }
    case vaSet:
      // Set element names follow one another until an empty name.
      while (!ReadStr().empty()) {
      }
      break;
    case vaCollection:
      // Each collection item may start with an integer index, then holds name/value pairs up to
      // vaNull. The whole collection also ends with vaNull.
      while (!EndOfList()) {
        if (IsIntegerValue(NextValue())) SkipValue();
        ReadListBegin();
        while (!EndOfList()) {
          ReadStr();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
}

// --- Properties ------------------------------------------------------------------------

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  // Called back from the object's DefineProperties while ReadProperty looks for FPropName. Only
  // the first definition whose name matches case-insensitively and that has a ReadData callback
  // reads the value. FPropFound blocks later matches and tells ReadProperty the value was
  // consumed.
  if (!FPropFound && ReadData && SameText(Name, FPropName)) {
    FPropFound = true;
    ReadData(this);
  }
}

void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc&, bool) {
  if (!FPropFound && ReadData && SameText(Name, FPropName)) {
    FPropFound = true;
    // The whole block is copied into a memory stream of exactly Count bytes before the callback
    // sees it, and the stream is freed when this returns.
    CheckValue(vaBinary);
    int64_t Count = ReadCount();
    TMemoryStream Data;
    Data.SetSize(Count);
    Read(Data.Memory(), static_cast<int>(Count));
    ReadData(&Data);
  }
}

void TReader::ReadProperty(TPersistent* Instance) {
  // The path may be dotted. Every part before the last must be a class-kind property holding a
  // TPersistent, so "Font.Color" reads Font from Instance and then sets Color on that object. If
  // any part fails to resolve, the value is skipped.
  std::string Path = ReadStr();
  try {
    TPersistent* Obj = Instance;
    std::string_view Rest = Path;
    for (std::size_t Dot; (Dot = Rest.find('.')) != std::string_view::npos; Rest.remove_prefix(Dot + 1)) {
      const TPropInfo* Prop = Obj->ClassType()->FindProperty(Rest.substr(0, Dot));
      TPersistent* Next = Prop != nullptr && Prop->Kind == tkClass ? dynamic_cast<TPersistent*>(Prop->GetObject(Obj)) : nullptr;
      if (Next == nullptr) {
        Obj = nullptr;
        break;
      }
      Obj = Next;
    }
    if (Obj != nullptr) {
      if (const TPropInfo* Prop = Obj->ClassType()->FindProperty(Rest)) {
        ReadPropValue(Obj, Prop);
        return;
      }
      // A name with no published property falls back to defined properties: the object calls
      // DefineProperty or DefineBinaryProperty while FPropName is set, and FPropName is cleared
      // afterwards.
      FPropName = std::string(Rest);
      FPropFound = false;
      Obj->DefineProperties(this);
      FPropName.clear();
      if (FPropFound) return;
    }
    // The value is skipped before the event, so the handler sees the stream already positioned at
    // the next property.
    SkipValue();
    if (OnUnknownProperty) OnUnknownProperty(this, Instance, Path);
  } catch (const EReadError& E) {
    // A message that already starts with ErrorPrefix came from a nested read and already names its
    // object and property, so it is rethrown unchanged rather than wrapped twice. Memory
    // exhaustion passes through as is, and any other standard exception, such as one from a
    // property setter, is wrapped with the path.
    if (E.Message().rfind(ErrorPrefix, 0) == 0) throw;
    throw EReadError(ErrorPrefix + NameOf(Instance) + "." + Path + ": " + E.Message());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& E) {
    throw EReadError(ErrorPrefix + NameOf(Instance) + "." + Path + ": " + E.what());
  }
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* Prop) {
  switch (Prop->Kind) {
    case tkInteger: {
      int64_t Value;
      // An identifier is translated through the property's Idents map. A missing map or an unknown
      // name raises.
      if (NextValue() == vaIdent) {
        std::string Ident = ReadIdent();
        if (Prop->Idents == nullptr || !Prop->Idents->IdentToInt(Ident, Value)) PropValueError();
      } else {
        Value = ReadInt64();
      }
      SetOrdProp(Instance, Prop, Value);
      break;
    }
    case tkChar:
      SetOrdProp(Instance, Prop, static_cast<unsigned char>(ReadChar()));
      break;
    case tkEnumeration: {
      int Value = Prop->EnumType->Value(ReadIdent());
      // Value returns a negative number for a name the enumeration does not have.
      if (Value < 0) PropValueError();
      SetOrdProp(Instance, Prop, Value);
      break;
    }
    case tkSet: {
      CheckValue(vaSet);
      uint64_t Bits = 0;
      // Each name sets its ordinal's bit until an empty name. For example, ordinals 0 and 3 give
      // 9. Ordinals of 64 or more cannot fit the 64-bit mask and raise.
      for (std::string Name; !(Name = ReadStr()).empty();) {
        int Ordinal = Prop->EnumType->Value(Name);
        if (Ordinal < 0 || Ordinal >= 64) PropValueError();
        Bits |= uint64_t{1} << Ordinal;
      }
      SetOrdProp(Instance, Prop, static_cast<int64_t>(Bits));
      break;
    }
    case tkFloat:
      // Currency properties go through ReadCurrency, so a stored float is range-checked by
      // TryFloatToCurr.
      if (Prop->FloatType == TFloatType::Currency)
        SetFloatProp(Instance, Prop, ReadCurrency().AsExtended());
      else
        SetFloatProp(Instance, Prop, ReadFloat());
      break;
    case tkString:
      SetStrProp(Instance, Prop, ReadString());
      break;
    case tkInt64:
      SetOrdProp(Instance, Prop, ReadInt64());
      break;
    case tkVariant:
      SetVariantProp(Instance, Prop, ReadVariant());
      break;
    case tkMethod:
      // nil clears the handler by passing an empty name. Otherwise the identifier names a method
      // that SetMethodProp looks up against FRoot.
      if (NextValue() == vaNil) {
        ReadValue();
        SetMethodProp(Instance, Prop, FRoot, "");
      } else {
        SetMethodProp(Instance, Prop, FRoot, ReadIdent());
      }
      break;
    case tkClass:
      // A collection is read into the object the property already holds, never replaced. Any other
      // value must name a component: if it is found now it is set at once, otherwise it is queued
      // with the current lookup root for ResolveFixups.
      switch (NextValue()) {
        case vaNil:
          ReadValue();
          SetObjectProp(Instance, Prop, nullptr);
          break;
        case vaCollection: {
          ReadValue();
          auto* Collection = dynamic_cast<TCollection*>(Prop->GetObject(Instance));
          if (Collection == nullptr) PropValueError();
          ReadCollection(Collection);
          break;
        }
        default: {
          std::string Name = ReadIdent();
          if (!Prop->ClassType()->InheritsFrom(TComponent::StaticClass())) PropValueError();
          if (TComponent* Found = FindReference(FLookupRoot, Name))
            SetObjectProp(Instance, Prop, Found);
          else
            FFixups.push_back({Instance, Prop, FLookupRoot, Name});
        }
      }
      break;
    default:
      PropValueError();
  }
}

// The caller has already consumed vaCollection. BeginUpdate is paired with EndUpdate by TFinally,
// even on errors.
void TReader::ReadCollection(TCollection* Collection) {
  TNesting Guard(FNesting);
  Collection->BeginUpdate();
  TFinally Done([Collection] { Collection->EndUpdate(); });
  // Existing items are cleared only when the stream lists at least one item, so an empty list
  // keeps them. Fixups aimed at those items are dropped first.
  if (!EndOfList()) {
    DropFixupsOf(Collection);
    Collection->Clear();
  }
  while (!EndOfList()) {
    // An item's integer index is read and discarded; items are appended in stream order.
    if (IsIntegerValue(NextValue())) ReadInteger();
    TCollectionItem* Item = Collection->Add();
    ReadListBegin();
    while (!EndOfList()) ReadProperty(Item);
    ReadListEnd();
  }
  ReadListEnd();
}

// --- References ----------------------------------------------------------------------------

TComponent* TReader::FindReference(TComponent* LookupRoot, const std::string& Name) {
  // Walks a dotted name through FindComponent. The first part is looked up among LookupRoot's
  // components, and if it is not found there, "Owner" or the root's own name means the root
  // itself. For example, "Owner.Panel1.Button1" gives the root, then Panel1, then Button1 owned by
  // Panel1. A missing part or an empty name gives nullptr.
  if (LookupRoot == nullptr) return nullptr;
  TComponent* Current = nullptr;
  std::string_view Rest = Name;
  while (!Rest.empty()) {
    std::size_t Dot = Rest.find('.');
    std::string_view Part = Rest.substr(0, Dot);
    if (Current == nullptr) {
      Current = LookupRoot->FindComponent(Part);
      if (Current == nullptr && (SameText(Part, "Owner") || SameText(Part, LookupRoot->Name()))) Current = LookupRoot;
    } else {
      Current = Current->FindComponent(Part);
    }
    if (Current == nullptr || Dot == std::string_view::npos) break;
    Rest.remove_prefix(Dot + 1);
  }
  return Current;
}

void TReader::DropFixupsOf(TCollection* Collection) {
  // Items about to be destroyed must not be written to later.
  std::erase_if(FFixups, [&](const TFixup& F) {
    // Follows the owner chain, so a fixup on an object owned directly or indirectly by the
    // collection is removed.
    for (TPersistent* P = F.Instance; P != nullptr; P = P->GetOwner())
      if (P == Collection) return true;
    return false;
  });
}

void TReader::ResolveFixups() {
  // The list is moved out first, so an exception partway through leaves no stale entries in
  // FFixups. Each lookup uses the root saved when the fixup was queued, so names inside an inline
  // component resolve against that component.
  std::vector<TFixup> Fixups = std::move(FFixups);
  FFixups.clear();
  for (const TFixup& F : Fixups) {
    TComponent* Found = FindReference(F.LookupRoot, F.Name);
    std::string Where = NameOf(F.Instance) + "." + F.Prop->Name;
    if (Found == nullptr) throw EReadError(ErrorPrefix + Where + ": unresolved reference to '" + F.Name + "'");
    try {
      SetObjectProp(F.Instance, F.Prop, Found);
    } catch (const std::exception& E) {
      throw EReadError(ErrorPrefix + Where + ": " + E.what());
    }
  }
}

// --- Components -------------------------------------------------------------------------------

TClass TReader::FindComponentClass(const std::string& ClassName) {
  TClass Result = nullptr;
  // The event may supply the class; otherwise the class registry is asked. Either way the class
  // must derive from TComponent and be able to create a component.
  if (OnFindComponentClass) OnFindComponentClass(this, ClassName, Result);
  if (Result == nullptr) Result = FindClass(ClassName);  // raises EClassNotFound
  if (!Result->InheritsFrom(TComponent::StaticClass()) || !Result->CanCreateComponent())
    ReadError("Invalid stream format: " + ClassName + " is not a component class");
  return Result;
}

namespace {

// Turns component-name errors, such as a duplicate or invalid name, into EReadError, so the
// reader's callers meet a single error type for stream content.
void SetComponentName(TComponent* Component, const std::string& Name) {
  try {
    Component->SetName(Name);
  } catch (const EComponentError& E) {
    throw EReadError(E.Message());
  }
}

}  // namespace

void TReader::ReadData(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  // The outer owner, parent and lookup root come back on every exit, so siblings read after this
  // component, or the code that catches an error, see the outer values again.
  TFinally Restore([this, OldOwner = FOwner, OldParent = FParent, OldLookupRoot = FLookupRoot] {
    FOwner = OldOwner;
    FParent = OldParent;
    FLookupRoot = OldLookupRoot;
  });
  // An inline component other than the root owns its children when GetChildOwner names none, and
  // becomes the lookup root for their references. Otherwise the root owns them.
  bool Inline = Instance->ComponentState().Contains(csInline) && Instance != FRoot;
  FParent = Instance->GetChildParent();
  FOwner = Instance->GetChildOwner();
  if (FOwner == nullptr) FOwner = Inline ? Instance : FRoot;
  if (Inline) FLookupRoot = Instance;
  while (!EndOfList()) ReadComponent(nullptr);
  ReadListEnd();
}

TComponent* TReader::ReadComponent(TComponent* Component) {
  // With ffInherited, the component already exists and is found by name among FOwner's components,
  // and its name is not set again. Otherwise it is created from its class name with FOwner as
  // owner.
  TNesting Guard(FNesting);
  TFilerFlags Flags;
  int Position = 0;
  ReadPrefix(Flags, Position);
  std::string ClassName = ReadStr();
  std::string Name = ReadStr();
  TComponent* Result = Component;
  bool Created = false;
  if (Result == nullptr) {
    if (Flags.Contains(ffInherited)) {
      Result = FOwner != nullptr ? FOwner->FindComponent(Name) : nullptr;
      if (Result == nullptr) ReadError("Ancestor for '" + Name + "' not found");
    } else {
      TClass Class = FindComponentClass(ClassName);
      Result = Class->CreateComponent(FOwner);
      Created = true;
    }
  }
  try {
    Result->FComponentState.Include(csLoading).Include(csReading);
    if (Flags.Contains(ffInline)) Result->SetInline(true);
    if (!Flags.Contains(ffInherited)) SetComponentName(Result, Name);
    // The find keeps a component that is read twice from appearing twice in FLoaded, so Loaded
    // runs once for it.
    if (std::find(FLoaded.begin(), FLoaded.end(), Result) == FLoaded.end()) FLoaded.push_back(Result);
    Result->ReadState(this);
    // csReading is cleared once its own data is read, while csLoading stays set. The stored child
    // position is applied only when there is a parent.
    Result->FComponentState.Exclude(csReading);
    if (Flags.Contains(ffChildPos) && FParent != nullptr) FParent->SetChildOrder(Result, Position);
  } catch (...) {
    // Only a component created here is destroyed; a given or inherited one stays. Removing it from
    // FLoaded first keeps that list free of a destroyed pointer.
    if (Created) {
      // Loaded is never called after an error: the list only has to forget it.
      std::erase(FLoaded, Result);
      delete Result;
    }
    throw;
  }
  return Result;
}

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  // The signature is read before the try because nothing has been created yet.
  ReadSignature();
  TComponent* Result = Root;
  bool Created = false;
  try {
    TFilerFlags Flags;
    int Position = 0;
    ReadPrefix(Flags, Position);
    std::string ClassName = ReadStr();
    std::string Name = ReadStr();
    // A given root is used whatever class name the stream holds; only a missing root is created
    // from the stream's class name, with no owner.
    if (Result == nullptr) {
      Result = FindComponentClass(ClassName)->CreateComponent(nullptr);
      Created = true;
    }
    Result->FComponentState.Include(csLoading).Include(csReading);
    if (!Result->ComponentState().Contains(csDesigning)) SetComponentName(Result, Name);
    // Resets the reader state for a fresh tree. FLoaded starts with the root, so the root's Loaded
    // runs first.
    FRoot = FLookupRoot = FOwner = Result;
    FParent = nullptr;
    FLoaded = {Result};
    Result->ReadState(this);
    Result->FComponentState.Exclude(csReading);
    // References are resolved only after every component exists. FLoaded is emptied before any
    // Loaded call runs.
    ResolveFixups();
    std::vector<TComponent*> Loaded = std::move(FLoaded);
    FLoaded.clear();
    for (TComponent* C : Loaded) C->Loaded();
  } catch (...) {
    // Both lists are cleared so the reader does not keep entries from the failed read. A created
    // root is destroyed, and a given root loses its loading flags, since Loaded will not run for
    // it.
    FLoaded.clear();
    FFixups.clear();
    if (Created) {
      delete Result;
    } else if (Result != nullptr) {
      Result->FComponentState.Exclude(csReading).Exclude(csLoading);
    }
    throw;
  }
  return Result;
}

}  // namespace vx
