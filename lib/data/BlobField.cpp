#include "data/BlobField.h"

#include <vector>

#include "data/DataSet.h"
#include "rtl/AnsiStrings.h"

namespace vx {

namespace {

TField* NewBlob(TComponent* O) { return new TBlobField(O); }
TField* NewMemo(TComponent* O) { return new TMemoField(O); }
TField* NewGraphic(TComponent* O) { return new TGraphicField(O); }
void AnySize(int) {}

void CopyStream(TStream* From, TStream* To) {
  std::vector<char> Chunk(64 * 1024);
  for (;;) {
    int64_t n = From->Read(Chunk.data(), static_cast<int64_t>(Chunk.size()));
    if (n <= 0) break;
    To->WriteBuffer(Chunk.data(), n);
  }
}

}  // namespace

TFieldClass TBlobField::Class() {
  static const TFieldClassInfo Info{"TBlobField", &NewBlob, &AnySize};
  return &Info;
}
TFieldClass TMemoField::Class() {
  static const TFieldClassInfo Info{"TMemoField", &NewMemo, &AnySize};
  return &Info;
}
TFieldClass TGraphicField::Class() {
  static const TFieldClassInfo Info{"TGraphicField", &NewGraphic, &AnySize};
  return &Info;
}

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

void TBlobField::SetFieldType(TFieldType Value) {
  if (Value >= ftBlob && Value <= ftTypedBinary) SetBlobType(Value);
}

int64_t TBlobField::BlobSize() const {
  std::unique_ptr<TStream> S = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  int64_t Size = S->Size();
  CommitBlobStream(S.get());
  return Size;
}

void TBlobField::LoadFromStream(TStream* Stream) {
  std::unique_ptr<TStream> S = DataSet()->CreateBlobStream(this, bmWrite);
  Stream->SetPosition(0);
  CopyStream(Stream, S.get());
  CommitBlobStream(S.get());
}

void TBlobField::SaveToStream(TStream* Stream) const {
  std::unique_ptr<TStream> S = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  CopyStream(S.get(), Stream);
  CommitBlobStream(S.get());
}

std::string TBlobField::GetAsString() const {
  std::unique_ptr<TStream> S = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  std::string Text(static_cast<size_t>(S->Size()), '\0');
  S->SetPosition(0);
  S->ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  CommitBlobStream(S.get());
  return Text;
}

void TBlobField::SetAsStringValue(const std::string& Value) {
  std::unique_ptr<TStream> S = DataSet()->CreateBlobStream(this, bmWrite);
  S->WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
  CommitBlobStream(S.get());
}

Variant TBlobField::GetAsVariant() const { return IsNull() ? Null() : Variant(GetAsString()); }

void TBlobField::SetVarValue(const Variant& Value) { SetAsStringValue(VarToStr(Value)); }

void TBlobField::GetText(std::string& Text, bool) const {
  Text = IsNull() ? std::string(ClassDesc()) : AnsiUpperCase(ClassDesc());
  Text.insert(Text.begin(), '(');
  Text.push_back(')');
}

}  // namespace vx
