// Blob fields: TBlobField (binary), TMemoField (text), TGraphicField
// (pictures). Their values live outside the record buffer; every read and
// write goes through the dataset's CreateBlobStream, and each method commits
// the stream it used (CommitBlobStream) before letting it go.
#pragma once

#include <functional>
#include <string>

#include "data/DataSet.h"
#include "data/FieldTypes.h"
#include "rtl/MemoryStream.h"

namespace vx {

// A blob value in memory, for datasets that keep a record's blobs as whole
// values: it starts with the value, and Commit hands what was written (the
// whole content) to Store. A stream opened for writing replaces the value
// even when nothing is written into it; a stream only read stores nothing.
class TBlobMemoryStream : public TMemoryStream, public TBlobStreamCommit {
 public:
  TBlobMemoryStream(const std::string& Value, TBlobStreamMode Mode, std::function<void(std::string)> Store);
  int Write(const void* Buffer, int Count) override;
  void SetSize(int64_t NewSize) override;
  void Commit() override;

 private:
  std::function<void(std::string)> FStore;
  bool FWritten;
};

class TBlobField : public TField {
  VX_CLASS(TBlobField, TField)
 public:
  explicit TBlobField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  // Any size (a blob's size is its buffered part, which the framework does not use).
  void CheckTypeSize(int Size) const override;
  // The blob type (ftBlob, ftMemo, ftGraphic, ftFmtMemo ...).
  TFieldType BlobType() const { return DataType(); }
  void SetBlobType(TFieldType Value) { SetDataType(Value); }
  void SetFieldType(TFieldType Value) override;
  // Set by datasets that track written blobs (the memory dataset).
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  // Bytes of the value.
  int64_t BlobSize() const;
  // Replaces the value by Stream's whole content / appends the value to Stream.
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  bool IsBlob() const final { return true; }

 protected:
  std::string GetAsString() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  // "(Blob)" when null, "(BLOB)" otherwise, after the class's name.
  void GetText(std::string& Text, bool DisplayText) const override;
  virtual const char* ClassDesc() const { return "Blob"; }

 private:
  // The dataset's stream over this field's value (SDataSetMissing without a dataset).
  std::unique_ptr<TStream> BlobStream(TBlobStreamMode Mode) const;

  bool FModified = false;
};

class TMemoField : public TBlobField {
  VX_CLASS(TMemoField, TBlobField)
 public:
  explicit TMemoField(TComponent* AOwner);

 protected:
  const char* ClassDesc() const override { return "Memo"; }
};

class TGraphicField : public TBlobField {
  VX_CLASS(TGraphicField, TBlobField)
 public:
  explicit TGraphicField(TComponent* AOwner);

 protected:
  const char* ClassDesc() const override { return "Graphic"; }
};

}  // namespace vx
