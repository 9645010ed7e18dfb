/*
 * Implements the register's allocation and release. Register makes a TVxDbfOneAlloc, sizes it, and
 * inserts it at the place Find reports, so the list stays in ascending order of address. Release
 * runs the same binary search and deletes the list item it finds. SetSize gives a zero-filled
 * block either way: calloc for a new block, realloc plus memset for a grown one.
 */
#include "dbf/DbfMemMgr.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TVxDbfOneAlloc) {}
VX_CLASS_IMPL(TVxDbfMemMgr) {}

TVxDbfOneAlloc::~TVxDbfOneAlloc() { FreeMemory(); }

void TVxDbfOneAlloc::FreeMemory() {
  std::free(FMemory);
  FMemory = nullptr;
  FSize = 0;
}

void TVxDbfOneAlloc::SetSize(int Value) {
  if (Value <= 0) {
    FreeMemory();
    return;
  }
  // realloc keeps the old contents, and calloc zero-fills a fresh block. A failed realloc leaves
  // the old block in place, so FMemory and FSize stay as they were when the exception below is
  // raised.
  void* p = FMemory ? std::realloc(FMemory, static_cast<size_t>(Value)) : std::calloc(1, static_cast<size_t>(Value));
  if (p == nullptr) throw EOutOfMemory("Out of memory");
  // realloc leaves the grown tail undefined, so it is cleared. For example, growing from 16 to 24
  // bytes zeroes bytes 16 to 23.
  if (FMemory != nullptr && Value > FSize) std::memset(static_cast<char*>(p) + FSize, 0, Value - FSize);
  FMemory = p;
  FSize = Value;
}

TVxDbfMemMgr::~TVxDbfMemMgr() { Clear(); }

bool TVxDbfMemMgr::Find(void* P, int& Index) const {
  // Addresses compare through std::less, which orders any two pointers.
  const std::less<void*> below;
  // This is a lower-bound search. With blocks at addresses A < B < C and P between A and B, it
  // ends with Index 1 and answers false.
  int lo = 0, hi = Count();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (below(Blocks(mid)->Memory(), P)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  Index = lo;
  return Index < Count() && Blocks(Index)->Memory() == P;
}

void* TVxDbfMemMgr::Register(TObject* Owner, std::string OwnerName, int Size) {
  auto* block = new TVxDbfOneAlloc;
  // If SetSize throws, the block is deleted before the exception goes on, so nothing is inserted
  // and nothing leaks.
  try {
    block->SetSize(Size);
  } catch (...) {
    delete block;
    throw;
  }
  block->FOwner = Owner;
  block->FOwnerName = std::move(OwnerName);
  int index = 0;
  // Only the index is used: it is the insertion point that keeps the list ascending.
  Find(block->Memory(), index);
  Insert(index, block);
  return block->Memory();
}

void* TVxDbfMemMgr::Alloc(TObject* Owner, int Size) {
  if (Size == 0) throw Exception("TVxDbfOneAlloc: Can not allocate 0 bytes memory!");
  return Register(Owner, Owner ? Owner->ClassName() : std::string(), Size);
}

void* TVxDbfMemMgr::AllocTagged(const std::string& Tag, int Size) { return Register(nullptr, Tag, Size); }

void TVxDbfMemMgr::Release(void* P) {
  int index = 0;
  if (P != nullptr && Find(P, index)) Delete(index);
}

TVxDbfMemMgr& DbfMemMgr() {
  // A function-local static: it is built on the first call and destroyed at program exit.
  static TVxDbfMemMgr Register;
  return Register;
}

}  // namespace vx
