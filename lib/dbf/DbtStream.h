// TVxDbtStream, the blob stream a DBF table hands out for its memo, LOB and
// nested-table fields: the field's content in memory. Writing to it marks
// it modified; the framework's explicit commit (CommitBlobStream) stores a
// modified content in the memo file and the field's reference in the
// record. Destroying the stream stores nothing, so no failure to store is
// lost in a destructor. Main thread only.
#pragma once

#include "data/DataSet.h"
#include "rtl/MemoryStream.h"

namespace vx {

class TField;
class TVxSmartDbf;

class TVxDbtStream : public TMemoryStream, public TBlobStreamCommit {
  VX_CLASS(TVxDbtStream, TMemoryStream)

 public:
  TVxDbtStream(TVxSmartDbf* DataSet = nullptr, TField* Field = nullptr) : FDataSet(DataSet), FField(Field) {}

  int Write(const void* Buffer, int Count) override;
  void SetSize(int64_t NewSize) override;
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  // Stores a modified content (the dataset's WriteLob); an empty content
  // makes the field null. Raises when the content cannot be stored.
  void Commit() override;

 private:
  bool FModified = false;
  TVxSmartDbf* FDataSet;
  TField* FField;
};

}  // namespace vx
