/*
 * Implements blob fields whose values are reached only through streams from the dataset's
 * CreateBlobStream, and an in-memory stream that collects writes and hands the whole content to a
 * store callback. Each field accessor opens a stream, reads or writes it, then calls
 * CommitBlobStream before releasing it. A write-mode stream starts empty and already marked as
 * written, so committing it replaces the value even when nothing was written. A read-mode stream
 * starts with the value, and it stores only if something wrote into it or resized it.
 */
#include "data/BlobField.h"

#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "rtl/ClassBuilder.h"
#include "rtl/AnsiStrings.h"

namespace vx {

TBlobMemoryStream::TBlobMemoryStream(const std::string& Value, TBlobStreamMode Mode,
                                     std::function<void(std::string)> Store)
    : FStore(std::move(Store)), FWritten(Mode == bmWrite) {
  // Write mode starts empty; read mode copies the value in and rewinds, so reads begin at byte 0.
  if (Mode == bmWrite) return;
  TMemoryStream::Write(Value.data(), static_cast<int>(Value.size()));
  SetPosition(0);
}

int TBlobMemoryStream::Write(const void* Buffer, int Count) {
  // Any write or resize marks the stream, so the next Commit stores the content.
  FWritten = true;
  return TMemoryStream::Write(Buffer, Count);
}

void TBlobMemoryStream::SetSize(int64_t NewSize) {
  FWritten = true;
  TMemoryStream::SetSize(NewSize);
}

void TBlobMemoryStream::Commit() {
  if (!FWritten) return;
  // Clearing the flag first means a second Commit with no writes in between stores nothing.
  FWritten = false;
  FStore(std::string(Memory(), static_cast<size_t>(Size())));
}

VX_CLASS_IMPL(TBlobField) {
  P.Prop("BlobType", &TBlobField::BlobType, &TBlobField::SetBlobType).Default(ftBlob);
  P.Prop("Size", &TBlobField::Size, &TBlobField::SetSize).Default(0);
}
VX_CLASS_IMPL(TMemoField) {}
VX_CLASS_IMPL(TGraphicField) {}

void TBlobField::CheckTypeSize(int Size) const {
  // Only a negative size is rejected; zero and any positive size pass.
  if (Size < 0) DatabaseError(SInvalidFieldSize);
}

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

void TBlobField::SetFieldType(TFieldType Value) {
  // Only types in the range ftBlob..ftTypedBinary change the blob type; any other type is ignored
  // without an error.
  if (Value >= ftBlob && Value <= ftTypedBinary) SetBlobType(Value);
}

std::unique_ptr<TStream> TBlobField::BlobStream(TBlobStreamMode Mode) const {
  // The const_cast is needed because CreateBlobStream takes a non-const field, even for a read.
  return CheckedDataSet()->CreateBlobStream(const_cast<TBlobField*>(this), Mode);
}

int64_t TBlobField::BlobSize() const {
  // The size comes from opening a read stream; committing a stream that was only read stores
  // nothing.
  std::unique_ptr<TStream> S = BlobStream(bmRead);
  int64_t Size = S->Size();
  CommitBlobStream(S.get());
  return Size;
}

void TBlobField::LoadFromStream(TStream* Stream) {
  std::unique_ptr<TStream> S = BlobStream(bmWrite);
  S->CopyFrom(Stream, 0);
  CommitBlobStream(S.get());
}

void TBlobField::SaveToStream(TStream* Stream) const {
  std::unique_ptr<TStream> S = BlobStream(bmRead);
  Stream->CopyFrom(S.get(), 0);
  CommitBlobStream(S.get());
}

std::string TBlobField::GetAsString() const {
  std::unique_ptr<TStream> S = BlobStream(bmRead);
  // The string is sized from the stream first, then the read starts from position 0 whatever the
  // stream's position was.
  std::string Text(static_cast<size_t>(S->Size()), '\0');
  S->SetPosition(0);
  S->ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  CommitBlobStream(S.get());
  return Text;
}

void TBlobField::SetAsString(const std::string& Value) {
  std::unique_ptr<TStream> S = BlobStream(bmWrite);
  S->WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
  CommitBlobStream(S.get());
}

// A null field gives Null; otherwise the whole blob is returned as a string variant.
Variant TBlobField::GetAsVariant() const { return IsNull() ? Null() : Variant(GetAsString()); }

void TBlobField::SetVarValue(const Variant& Value) { SetAsString(VarToStr(Value)); }

void TBlobField::GetText(std::string& Text, bool) const {
  // For a TMemoField, a null value shows as "(Memo)" and a non-null value as "(MEMO)".
  Text = IsNull() ? std::string(ClassDesc()) : AnsiUpperCase(ClassDesc());
  Text.insert(Text.begin(), '(');
  Text.push_back(')');
}

}  // namespace vx
