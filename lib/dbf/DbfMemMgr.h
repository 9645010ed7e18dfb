// The engine-wide register of the memory blocks the engine allocates for
// record buffers and index-build buffers, kept in ascending order of address
// so that releasing a block (done for every record buffer) is a binary search.
// One register, DbfMemMgr(), lives for the whole program; blocks still
// registered when it goes are freed with it. Main thread only.
#pragma once

#include <string>

#include "rtl/ObjectList.h"

namespace vx {

// One tracked block.
class TVxDbfOneAlloc : public TObject {
  VX_CLASS(TVxDbfOneAlloc, TObject)

 public:
  TVxDbfOneAlloc() = default;
  ~TVxDbfOneAlloc() override;

  void* Memory() const { return FMemory; }
  TObject* Owner() const { return FOwner; }
  const std::string& OwnerName() const { return FOwnerName; }
  int Size() const { return FSize; }
  // Reallocates the block (contents kept up to the smaller size; new bytes
  // zero), or gets a new zero-filled one; Size 0 frees it.
  void SetSize(int Value);
  void FreeMemory();

 private:
  friend class TVxDbfMemMgr;
  void* FMemory = nullptr;
  TObject* FOwner = nullptr;
  std::string FOwnerName;
  int FSize = 0;
};

class TVxDbfMemMgr : public TObjectList {
  VX_CLASS(TVxDbfMemMgr, TObjectList)

 public:
  TVxDbfMemMgr() = default;
  ~TVxDbfMemMgr() override;

  // Registers and returns a new zero-filled block of Size bytes; OwnerName is
  // Owner's class name (empty without owner). Size 0 raises Exception
  // "TVxDbfOneAlloc: Can not allocate 0 bytes memory!" and registers nothing.
  void* Alloc(TObject* Owner, int Size);
  // As Alloc without owner, OwnerName = Tag.
  void* AllocTagged(const std::string& Tag, int Size);
  // Frees the block that starts at P; nullptr or a block the register does
  // not know: nothing happens.
  void Release(void* P);
  // Lower-bound search by address: Index is where P is or would be inserted;
  // true when a block starts at P.
  bool Find(void* P, int& Index) const;

  TVxDbfOneAlloc* Blocks(int Index) const { return static_cast<TVxDbfOneAlloc*>(Items(Index)); }

 private:
  void* Register(TObject* Owner, std::string OwnerName, int Size);
};

// The program's register.
TVxDbfMemMgr& DbfMemMgr();

}  // namespace vx
