// The Clipper NTX index file, byte for byte, and the checks a page passes
// before the engine uses it. Little-endian throughout; pages of 1024 bytes;
// page 0 is the header, every other page starts at a multiple of 1024.
//
// Header page:
//   0    u16   signature: 6 or 7 (7 for Clipper 5.2 and 5.3)
//   2    u16   change counter: 1 when created, emptied or rebuilt; +1 per
//              finished update, 0 after 0xFFFA (0xFFFB is the wrap point)
//   4    u32   root: file offset of the root page
//   8    u32   free list: file offset of the first free page, 0 when none
//   12   u16   item size = key size + 8
//   14   u16   key size, characters per key (1 .. 330)
//   16   u16   decimals of a numeric key
//   18   u16   max items per page = 2 x half
//   20   u16   half = ((1020 - item size) div (item size + 2)) div 2
//   22   256   key expression, NUL-terminated
//   278  u8    unique (non-zero: one entry per key)
//   279  u8    0
//   280  u8    descending
//   281  u8    0
//   282  256   FOR expression, NUL-terminated; empty: no condition
//   538  8+1   order name, NUL after it
//
// Page:
//   0            u16                 count of items in use (0 .. max)
//   2            u16 x (max + 1)     offsets: offsets[i] is the page offset of
//                                    the item in slot i
//   2*max + 4    item size x (max+1) item area
// Item: [u32 child page offset, 0 none][u32 record number][key bytes].
// Slots 0 .. count-1 are the items in key order; slot count is the right
// child (only its child field counts). Items never move inside a page:
// inserting and removing rotate the offsets, so the offsets past slot count
// name the free item slots. A free page has count 0 and the child of its
// slot 0 points to the next free page.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vx {

constexpr int NtxPageSize = 1024;
constexpr int NtxMaxKeySize = 330;
constexpr int NtxExprSize = 256;
constexpr int NtxOrderNameSize = 8;

// Header offsets.
constexpr int NtxHdrSignature = 0;
constexpr int NtxHdrCounter = 2;
constexpr int NtxHdrRoot = 4;
constexpr int NtxHdrFreeList = 8;
constexpr int NtxHdrItemSize = 12;
constexpr int NtxHdrKeySize = 14;
constexpr int NtxHdrDecimals = 16;
constexpr int NtxHdrMaxItems = 18;
constexpr int NtxHdrHalf = 20;
constexpr int NtxHdrKeyExpr = 22;
constexpr int NtxHdrUnique = 278;
constexpr int NtxHdrReserved1 = 279;
constexpr int NtxHdrDesc = 280;
constexpr int NtxHdrReserved2 = 281;
constexpr int NtxHdrForExpr = 282;
constexpr int NtxHdrOrderName = 538;
// The part of the header that every update rewrites and every locked
// operation re-reads: signature, counter, root, free list.
constexpr int NtxHdrVolatileSize = 12;
// The highest change counter a rewrite of the whole file leaves: a build
// and Zap 1 (2 over a file at 1), a compact build 0 (1 over a file at 0),
// the DOS programs' REINDEX and INDEX ON 1.
constexpr uint16_t NtxRewriteCounterMax = 2;

inline uint16_t NtxGetU16(const unsigned char* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
inline uint32_t NtxGetU32(const unsigned char* P) {
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
         (static_cast<uint32_t>(P[3]) << 24);
}
inline void NtxSetU16(unsigned char* P, uint16_t V) {
  P[0] = static_cast<unsigned char>(V);
  P[1] = static_cast<unsigned char>(V >> 8);
}
inline void NtxSetU32(unsigned char* P, uint32_t V) {
  for (int i = 0; i < 4; ++i) P[i] = static_cast<unsigned char>(V >> (8 * i));
}

// The page geometry of one file.
struct TNtxLayout {
  int KeySize = 0;
  int ItemSize = 0;
  int MaxItems = 0;
  int Half = 0;
  // Page offset of the first item slot.
  int ItemBase() const { return 2 * MaxItems + 4; }
};

// The sizing rule for a new file. Half is 0 (unusable) for keys longer than
// NtxMaxKeySize.
TNtxLayout NtxLayoutForKeySize(int KeySize);

// Raises Exception "<Operation>The key <KeyText> gives <n> characters; an
// index key holds 1 to 330" unless KeySize characters fit an index key.
void NtxCheckKeySize(int KeySize, const std::string& Operation, const std::string& KeyText);

// The geometry a header declares. False, with the reason, when it cannot be
// used: key size outside 1 .. 330, item size other than key size + 8, half
// below 1 or not max / 2, or pages that would not fit 1024 bytes.
bool NtxLayoutFromHeader(const unsigned char* Header, TNtxLayout& Layout, std::string& Reason);

// A text field of the header (key expression, FOR expression: 256 bytes;
// order name: 8): the bytes up to the first NUL, empty when any of them is
// below 32.
std::string NtxHeaderText(const unsigned char* Header, int Offset, int Size);
// Writes Text, cut to Size - 1 bytes, and a NUL; the rest of the field is
// left as it is. The order name (Size 9 from offset 538) takes 8 characters.
void NtxSetHeaderText(unsigned char* Header, int Offset, int Size, const std::string& Text);

// The signature of a new or rebuilt file: 7 for the Clipper 5.2 and 5.3
// variant (Clipper52), and for every file with a FOR condition whatever the
// version (only that variant keeps one: a reader of a signature 6 file
// ignores the condition and adds every record); else 6.
inline int NtxNewSignature(bool Clipper52, bool HasFor) { return Clipper52 || HasFor ? 7 : 6; }

// Fills the header fields of a new or emptied file from its geometry:
// signature, counter 1, root 1024, free list 0, sizes, reserved bytes 0.
void NtxInitHeader(unsigned char* Header, int Signature, const TNtxLayout& Layout, int Decimals);

// Checks a page read from the file: count at most max; the max + 1 offsets
// are distinct item slots of the page; the child of every slot 0 .. count is
// 0 or a page offset (a multiple of 1024, at least 1024) below FileLimit.
// False, with the reason, when the page cannot be used.
bool NtxCheckPage(const unsigned char* Page, const TNtxLayout& Layout, uint64_t FileLimit, std::string& Reason);

// True when Offset may name a page of a file of FileLimit bytes.
inline bool NtxValidPageOffset(uint64_t Offset, uint64_t FileLimit) {
  return Offset >= static_cast<uint64_t>(NtxPageSize) && Offset % NtxPageSize == 0 && Offset < FileLimit;
}

// A view of one page in memory; it does not own the bytes. The caller keeps
// slot numbers within 0 .. max (a checked page keeps every access inside it).
class TNtxPage {
 public:
  TNtxPage(unsigned char* Data, const TNtxLayout& Layout) : FData(Data), FLayout(&Layout) {}

  unsigned char* Data() const { return FData; }
  int Count() const { return NtxGetU16(FData); }
  void SetCount(int Value) { NtxSetU16(FData, static_cast<uint16_t>(Value)); }
  int SlotOffset(int Slot) const { return NtxGetU16(FData + 2 + 2 * Slot); }
  void SetSlotOffset(int Slot, int Value) { NtxSetU16(FData + 2 + 2 * Slot, static_cast<uint16_t>(Value)); }

  unsigned char* Item(int Slot) const { return FData + SlotOffset(Slot); }
  uint32_t Child(int Slot) const { return NtxGetU32(Item(Slot)); }
  void SetChild(int Slot, uint32_t Value) { NtxSetU32(Item(Slot), Value); }
  uint32_t RecNo(int Slot) const { return NtxGetU32(Item(Slot) + 4); }
  void SetRecNo(int Slot, uint32_t Value) { NtxSetU32(Item(Slot) + 4, Value); }
  const char* Key(int Slot) const { return reinterpret_cast<const char*>(Item(Slot) + 8); }
  // Copies key size bytes.
  void SetKey(int Slot, const char* Key) { std::memcpy(Item(Slot) + 8, Key, static_cast<size_t>(FLayout->KeySize)); }
  // Copies a whole item image (child, record number, key).
  void SetItem(int Slot, const unsigned char* Image) {
    std::memcpy(Item(Slot), Image, static_cast<size_t>(FLayout->ItemSize));
  }
  // Key and record number from another item; the child stays.
  void SetKeyAndRecNo(int Slot, const unsigned char* Image) {
    std::memcpy(Item(Slot) + 4, Image + 4, static_cast<size_t>(FLayout->ItemSize - 4));
  }

  // Opens slot Pos (0 .. count) for a new item: the free slot behind the
  // right child comes to Pos, slots Pos .. count move up one; count + 1.
  // REQUIRES: count < max.
  void InsertSlot(int Pos);
  // Closes slot Pos (0 .. count): slots Pos + 1 .. count move down one and
  // the removed slot goes behind the new right child; count - 1.
  void RemoveSlot(int Pos);
  // A new page: count 0, offsets in order, the child of slot 0 is 0.
  void Format();

 private:
  unsigned char* FData;
  const TNtxLayout* FLayout;
};

}  // namespace vx
