/*
 * Holds the geometry of NTX pages and headers. It derives a layout for a new key size, validates
 * the layout a header declares, reads and writes header text fields, fills a new header, checks a
 * page read from disk, and rotates slot offsets on TNtxPage. Items never move inside a page;
 * insertion, removal and formatting only rewrite the offset table.
 */
#include "dbf/NtxFormat.h"

#include <bitset>

#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace vx {

TNtxLayout NtxLayoutForKeySize(int KeySize) {
  TNtxLayout L;
  L.KeySize = KeySize;
  L.ItemSize = KeySize + 8;
  // One item is reserved for the right child, together with the count and its extra offset, and
  // every further item costs its bytes plus a 2-byte offset. For key size 10, the item is 18 bytes
  // and Fit = (1020 - 18) / 20 = 50, giving Half 25 and max 50. For key size 331, Fit = 681 / 341
  // = 1, giving Half 0. Rounding down to an even number keeps max = 2 x half.
  int Fit = (NtxPageSize - 4 - L.ItemSize) / (L.ItemSize + 2);
  L.Half = Fit > 0 ? Fit / 2 : 0;
  L.MaxItems = 2 * L.Half;
  return L;
}

void NtxCheckKeySize(int KeySize, const std::string& Operation, const std::string& KeyText) {
  if (KeySize >= 1 && KeySize <= NtxMaxKeySize) return;
  throw Exception(Format("%sThe key \"%s\" gives %d characters; an index key holds 1 to %d",
                         {Operation, KeyText, KeySize, NtxMaxKeySize}));
}

bool NtxLayoutFromHeader(const unsigned char* Header, TNtxLayout& Layout, std::string& Reason) {
  TNtxLayout L;
  L.KeySize = NtxGetU16(Header + NtxHdrKeySize);
  L.ItemSize = NtxGetU16(Header + NtxHdrItemSize);
  L.MaxItems = NtxGetU16(Header + NtxHdrMaxItems);
  L.Half = NtxGetU16(Header + NtxHdrHalf);
  if (L.KeySize < 1 || L.KeySize > NtxMaxKeySize) {
    Reason = Format("key size %d", {L.KeySize});
    return false;
  }
  if (L.ItemSize != L.KeySize + 8) {
    Reason = Format("item size %d for key size %d", {L.ItemSize, L.KeySize});
    return false;
  }
  // The last test checks that the offset table plus max + 1 items fit in a page. For example, max
  // 50 of 18 bytes needs 104 + 18 x 51 = 1022 bytes.
  if (L.Half < 1 || L.MaxItems != 2 * L.Half || L.ItemBase() + L.ItemSize * (L.MaxItems + 1) > NtxPageSize) {
    Reason = Format("%d items per page (half %d) of %d bytes", {L.MaxItems, L.Half, L.ItemSize});
    return false;
  }
  Layout = L;
  return true;
}

std::string NtxHeaderText(const unsigned char* Header, int Offset, int Size) {
  const unsigned char* P = Header + Offset;
  std::string Text;
  // Reading stops at the first NUL or after Size bytes. Any control byte empties the whole field
  // instead of cutting it short.
  for (int i = 0; i < Size && P[i] != 0; ++i) {
    if (P[i] < 32) return std::string();
    Text.push_back(static_cast<char>(P[i]));
  }
  return Text;
}

void NtxSetHeaderText(unsigned char* Header, int Offset, int Size, const std::string& Text) {
  // One byte is kept back for the NUL. When Text is short, only its bytes and the NUL are written.
  size_t N = std::min(Text.size(), static_cast<size_t>(Size - 1));
  std::memcpy(Header + Offset, Text.data(), N);
  Header[Offset + N] = 0;
}

// Leaves the expressions, the unique and descending flags and the order name for the caller to
// set.
void NtxInitHeader(unsigned char* Header, int Signature, const TNtxLayout& Layout, int Decimals) {
  NtxSetU16(Header + NtxHdrSignature, static_cast<uint16_t>(Signature));
  NtxSetU16(Header + NtxHdrCounter, 1);
  NtxSetU32(Header + NtxHdrRoot, NtxPageSize);
  NtxSetU32(Header + NtxHdrFreeList, 0);
  NtxSetU16(Header + NtxHdrItemSize, static_cast<uint16_t>(Layout.ItemSize));
  NtxSetU16(Header + NtxHdrKeySize, static_cast<uint16_t>(Layout.KeySize));
  NtxSetU16(Header + NtxHdrDecimals, static_cast<uint16_t>(Decimals));
  NtxSetU16(Header + NtxHdrMaxItems, static_cast<uint16_t>(Layout.MaxItems));
  NtxSetU16(Header + NtxHdrHalf, static_cast<uint16_t>(Layout.Half));
  Header[NtxHdrReserved1] = 0;
  Header[NtxHdrReserved2] = 0;
}

bool NtxCheckPage(const unsigned char* Page, const TNtxLayout& Layout, uint64_t FileLimit, std::string& Reason) {
  int Count = NtxGetU16(Page);
  if (Count > Layout.MaxItems) {
    Reason = Format("%d items (at most %d)", {Count, Layout.MaxItems});
    return false;
  }
  std::bitset<NtxPageSize> Used;
  const int Base = Layout.ItemBase();
  // Offsets are checked for every slot up to max, because InsertSlot reuses the free slots;
  // children are checked only for slots 0 .. count. Every offset is item-aligned, so distinct
  // offsets mean distinct items.
  for (int Slot = 0; Slot <= Layout.MaxItems; ++Slot) {
    int Off = NtxGetU16(Page + 2 + 2 * Slot);
    if (Off < Base || (Off - Base) % Layout.ItemSize != 0 || Off + Layout.ItemSize > NtxPageSize) {
      Reason = Format("slot %d at page offset %d", {Slot, Off});
      return false;
    }
    if (Used[static_cast<size_t>(Off)]) {
      Reason = Format("slots share the item at page offset %d", {Off});
      return false;
    }
    Used[static_cast<size_t>(Off)] = true;
    if (Slot <= Count) {
      uint32_t Child = NtxGetU32(Page + Off);
      if (Child != 0 && !NtxValidPageOffset(Child, FileLimit)) {
        Reason = Format("slot %d points to %u", {Slot, Child});
        return false;
      }
    }
  }
  return true;
}

// Takes the first free offset, at count + 1, and shifts slots Pos .. count up one, so the right
// child moves along. For example, count 2 with offsets [a,b,c,d] and Pos 1 gives [a,d,b,c] with
// count 3.
void TNtxPage::InsertSlot(int Pos) {
  int Count = this->Count();
  int Free = SlotOffset(Count + 1);
  for (int i = Count + 1; i > Pos; --i) SetSlotOffset(i, SlotOffset(i - 1));
  SetSlotOffset(Pos, Free);
  SetCount(Count + 1);
}

// Reverses InsertSlot: count 3 with [a,d,b,c] and Pos 1 gives [a,b,c,d] with count 2. The removed
// offset lands just past the new right child.
void TNtxPage::RemoveSlot(int Pos) {
  int Count = this->Count();
  int Removed = SlotOffset(Pos);
  for (int i = Pos; i < Count; ++i) SetSlotOffset(i, SlotOffset(i + 1));
  SetSlotOffset(Count, Removed);
  SetCount(Count - 1);
}

// Clearing the child of slot 0 leaves the empty page with no right child; the item bytes are left
// as they are.
void TNtxPage::Format() {
  SetCount(0);
  for (int i = 0; i <= FLayout->MaxItems; ++i) SetSlotOffset(i, FLayout->ItemBase() + i * FLayout->ItemSize);
  SetChild(0, 0);
}

}  // namespace vx
