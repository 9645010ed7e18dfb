// The NTX bag and order: an NTX file holds exactly one order, whose header
// page (1024 bytes) the order keeps as its header image. The bag opens the
// file (reading the header into its order) and creates new ones; the order
// writes the header and empty root page of a new file. Main thread only.
#pragma once

#include "dbf/DbfIndexDefs.h"
#include "dbf/NtxFormat.h"

namespace vx {

class TVxSmartDbf;

class TVxNtxOrder : public TVxDbfOrder {
  VX_CLASS(TVxNtxOrder, TVxDbfOrder)

 public:
  // Raises "TVxNtxOrder.Create: NTX bag can not content more then one order!"
  // for a second order of a bag (it is then not added).
  explicit TVxNtxOrder(TCollection* Collection = nullptr);

  // The header page of the bag's file.
  unsigned char Header[NtxPageSize] = {};

  // Writes an empty index into the bag's new file: the header from the key
  // expression evaluated on the table's current record (or OnCreateIndex),
  // and one empty root page (2,048 bytes in all).
  bool CreateOrder() override;
};

class TVxNtxBag : public TVxDbfIndexBag {
  VX_CLASS(TVxNtxBag, TVxDbfIndexBag)

 public:
  explicit TVxNtxBag(TCollection* Collection = nullptr);

  TVxNtxOrder* NtxOrder() const;
  // Sets the stream up from the bag and the table (file, access mode,
  // storage, outer stream, lock handlers).
  void PrepareStream();
  // Creates (or empties) the file. Raises "TVxNtxBag.CreateBag: StorageType
  // = pstOuterStream but OuterStream = nil!" without an outer stream.
  bool CreateBag() override;
  // Opens the file for a build, or creates it, as CreateBag does, but
  // without emptying it: the build empties it once it holds its lock.
  // Created tells whether it made the file.
  bool OpenOrCreateBag(bool& Created);
  // Opens the file and reads its header into order 0, whose name,
  // expressions and flags it takes, under the index lock unless the table
  // locks nothing. Raises "TVxNtxBag.Open: Open error "<path>"" when the file
  // does not open, and "TVxNtxBag.Open: Can not lock index file "<path>""
  // when another program keeps the lock for WaitBusyRes attempts.
  bool Open() override;
  bool IsOpen() override;
  void Close() override;

 private:
  TVxSmartDbf* Dbf() const;
  void CheckOuterStream(const char* Operation);
};

}  // namespace vx
