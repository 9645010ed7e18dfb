#include "core/VxValue.h"

#include <utility>
#include <vector>

#include "core/Expression.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/NumConv.h"
#include "rtl/Variant.h"

namespace vx {

// The element list of an array, shared by every array value copied from the
// same array; each element is held once, whatever the number of shares.
struct tVxValue::TElementList {
  int Shares = 1;
  std::vector<tVxValue*> Items;

  ~TElementList() {
    for (tVxValue* Item : Items) Item->Release();
  }
};

// A compiled block shared by every block value copied from the same block.
struct tVxValue::TBlockShare {
  int Shares = 1;
  TVxExpression* Block = nullptr;

  ~TBlockShare() { delete Block; }
};

namespace {

// Freed values, linked through their first bytes; never destroyed, so that
// values released at exit still find it.
struct TFreeValues {
  void* Head;
  int Count;
};
TFreeValues FreeValues = {nullptr, 0};
int LiveValues = 0;
#if defined(__SANITIZE_ADDRESS__)
constexpr int MaxFreeValues = 0;  // let the sanitizer see every value's end
#else
constexpr int MaxFreeValues = 4096;
#endif

}  // namespace

void* tVxValue::operator new(std::size_t Size) {
  if (Size == sizeof(tVxValue) && FreeValues.Head != nullptr) {
    void* P = FreeValues.Head;
    FreeValues.Head = *static_cast<void**>(P);
    --FreeValues.Count;
    return P;
  }
  return ::operator new(Size);
}

void tVxValue::operator delete(void* P, std::size_t Size) {
  if (Size == sizeof(tVxValue) && FreeValues.Count < MaxFreeValues) {
    *static_cast<void**>(P) = FreeValues.Head;
    FreeValues.Head = P;
    ++FreeValues.Count;
    return;
  }
  ::operator delete(P);
}

const TEnumType& EnumTypeOf(vxValueType) {
  static const TEnumType Info("vxValueType",
                              "VxVtNil, VxVtNumerikus, VxVtExtended, VxVtLog, VxVtString, VxVtDate, VxVtDim, VxVtBlock");
  return Info;
}

VX_CLASS_IMPL(tVxValue) {}

tVxValue::tVxValue() : FInteger(0), FExtended(0.0L) { ++LiveValues; }

tVxValue::~tVxValue() {
  ReleasePayload();
  --LiveValues;
}

int tVxValue::LiveCount() { return LiveValues; }

tVxValue* tVxValue::CreateArray(std::initializer_list<int> Dimensions) {
  auto* Result = new tVxValue;
  Result->SetArray();
  if (Dimensions.size() > 0) Result->ArraySetLength(*Dimensions.begin());
  return Result;
}

void tVxValue::ReleasePayload() {
  switch (FValueType) {
    case VxVtString:
      std::string().swap(FString);
      break;
    case VxVtDim:
      if (--FArray->Shares == 0) delete FArray;
      break;
    case VxVtBlock:
      if (--FBlock->Shares == 0) delete FBlock;
      break;
    default:
      break;
  }
}

void tVxValue::SetString(std::string Value) {
  // Value may be a copy of this value's own text: take it before releasing.
  std::string Text = std::move(Value);
  ReleasePayload();
  FValueType = VxVtString;
  FString = std::move(Text);
}

void tVxValue::SetArray() {
  auto* List = new TElementList;
  ReleasePayload();
  FValueType = VxVtDim;
  FArray = List;
}

void tVxValue::SetBlock(TVxExpression* Block) {
  auto* Share = new TBlockShare;
  Share->Block = Block;
  ReleasePayload();
  FValueType = VxVtBlock;
  FBlock = Share;
}

void tVxValue::Assign(const tVxValue& Source) {
  if (&Source == this) return;
  // Take the new share first: Source may be an element of the array this
  // value gives up.
  switch (Source.FValueType) {
    case VxVtNil:
      SetNil();
      break;
    case VxVtNumerikus:
      SetInteger(Source.FInteger);
      break;
    case VxVtExtended:
      SetExtended(Source.FExtended);
      break;
    case VxVtLog:
      SetLogical(Source.FLogical);
      break;
    case VxVtString:
      SetString(Source.FString);
      break;
    case VxVtDate:
      SetDate(Source.FDate);
      break;
    case VxVtDim: {
      TElementList* List = Source.FArray;
      ++List->Shares;
      ReleasePayload();
      FValueType = VxVtDim;
      FArray = List;
      break;
    }
    case VxVtBlock: {
      TBlockShare* Share = Source.FBlock;
      ++Share->Shares;
      ReleasePayload();
      FValueType = VxVtBlock;
      FBlock = Share;
      break;
    }
  }
}

const std::string& tVxValue::NoString() {
  static const std::string Empty;
  return Empty;
}

TVxExpression* tVxValue::AsBlock() const { return FValueType == VxVtBlock ? FBlock->Block : nullptr; }

void tVxValue::ToVariant(Variant& V) const {
  switch (FValueType) {
    case VxVtNumerikus:
      V = FInteger;
      break;
    case VxVtExtended:
      V = static_cast<double>(FExtended);
      break;
    case VxVtLog:
      V = FLogical;
      break;
    case VxVtString:
      V = FString;
      break;
    case VxVtDate:
      V = VarFromDateTime(FDate);
      break;
    default:
      break;
  }
}

std::string tVxValue::DisplayText() const {
  switch (FValueType) {
    case VxVtNil:
      return "NIL";
    case VxVtNumerikus:
      return IntToStr(FInteger);
    case VxVtExtended:
      return FloatToStr(FExtended);
    case VxVtLog:
      return FLogical ? ".T." : ".F.";
    case VxVtString:
      return FString;
    case VxVtDate:
      return DateToStr(FDate);
    case VxVtDim:
      return "{...}";
    case VxVtBlock:
      return "{|| }";
  }
  return {};
}

int tVxValue::Length() const {
  switch (FValueType) {
    case VxVtDim:
      return static_cast<int>(FArray->Items.size());
    case VxVtNumerikus:
    case VxVtExtended:
      return static_cast<int>(DisplayText().size());
    case VxVtString:
      return static_cast<int>(FString.size());
    case VxVtDate:
      return 10;
    default:
      return 0;
  }
}

void tVxValue::ArrayAdd(tVxValue* Element) {
  if (FValueType != VxVtDim) {
    Element->Release();
    return;
  }
  try {
    FArray->Items.push_back(Element);
  } catch (...) {
    Element->Release();
    throw;
  }
}

void tVxValue::ArraySetLength(int N) {
  if (FValueType != VxVtDim) return;
  std::vector<tVxValue*>& Items = FArray->Items;
  if (N < 0) N = 0;
  const auto Count = static_cast<size_t>(N);
  if (Count < Items.size()) {
    // Cut the list before releasing: an element's release can reach back
    // into this array only through a copy that shares the list.
    std::vector<tVxValue*> Dropped(Items.begin() + N, Items.end());
    Items.resize(Count);
    for (tVxValue* Item : Dropped) Item->Release();
  } else {
    Items.reserve(Count);
    while (Items.size() < Count) Items.push_back(new tVxValue);
  }
}

tVxValue* tVxValue::Elements(int Index) const {
  if (FValueType != VxVtDim || Index < 0 || static_cast<size_t>(Index) >= FArray->Items.size()) return nullptr;
  return FArray->Items[Index];
}

}  // namespace vx
