// The memo file (.dbt) beside a table: where the contents of memo fields,
// LOB fields and nested tables live while the record holds a reference.
//
// Two headers are met:
// - dBASE III's, in the files the DOS programs make and in the ones the
//   engine creates: a 512-byte block whose bytes 0-3 hold the number of the
//   next free 512-byte block, which those programs append at (bytes 20-21
//   hold the block size, 512; the rest is zero). When the engine appends it
//   keeps that number current, so that neither side overwrites the other.
// - The engine's own older one, "This is Lob!" (12 bytes, nothing else), in
//   files it made before: read and appended to as before. A DOS program
//   would take its text as a block number, so new files never get it.
//
// Contents:
// - `M` text at block n (byte n x 512): the bytes up to the first 0x1A; the
//   engine ends a text with two 0x1A as dBASE III does (readers that look
//   for the pair would otherwise read on into the next content).
// - LOBs (Clob, Blob, Graphic, FmtMemo, nested tables) at block n x 512 or at
//   a byte offset: a u32 length L, then L bytes.
// New contents go to the end (block kinds: the next block boundary); space
// of replaced contents is not reused. Every write takes byte 1,000,000,000
// of the memo file as a lock, so that two programs of ours never append at
// the same place, and, when the file is open shared, also byte 0, the lock
// the DOS programs take around each of their memo writes: no block is
// written while one of them reads and moves the next free block on
// (DbfLocks.h). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

class TProxyStream;

constexpr int DbtBlockSize = 512;
constexpr char DbtSignature[] = "This is Lob!";
constexpr int DbtSignatureSize = 12;
// The end of an `M` text as the engine writes it.
constexpr char DbtMemoEnd[] = "\x1A\x1A";

class TVxDbtFile {
 public:
  // Stream: the open memo stream; FileName names it in messages.
  TVxDbtFile(TProxyStream* Stream, const std::string& FileName, int WaitBusyRes);

  // Writes the header of a new, empty memo file: the dBASE III block with
  // block 1 as the next free one.
  static void WriteNewHeader(TProxyStream& Stream);

  // True when the file carries the dBASE III header.
  bool DosHeader();
  // The text of an `M` field at Block: up to the first 0x1A or the end of
  // the file. Empty for a block beyond the end.
  std::string ReadMemo(uint32_t Block);
  // The LOB at byte Offset: its length word and that many bytes. A length
  // beyond the end of the file raises an Exception naming the file; a LOB
  // whose length word lies beyond the end reads as empty.
  std::string ReadLob(uint32_t Offset);
  // Appends Data (the complete content: text and 0x1A, or length word and
  // bytes) at the end, at the next block boundary when Blocks; gives the
  // byte offset it went to. Raises when the file cannot be locked or
  // written, or is no longer the one on the disk under its name (then
  // before anything is written; so does Rewrite, under the same locks).
  uint32_t Append(const std::string& Data, bool Blocks);
  // The same with the content made once its place is known (the cipher
  // takes the place as its context).
  uint32_t Append(bool Blocks, const std::function<std::string(uint32_t Place)>& Content);
  // Writes Data over the content at Offset; raises when Data is longer than
  // the content there (OldSize bytes), which it would overwrite.
  void Rewrite(uint32_t Offset, const std::string& Data, uint32_t OldSize);

 private:
  // Writes under the locks, once the file is found under its name
  // (TDbfFileFollower::BeforeWrite: looked at again only when a lock
  // waited since).
  void WriteAt(uint32_t Offset, const std::string& Data);
  // Takes the locks of a write (above), tried WaitBusyRes times each, and
  // releases them; Lock raises, holding none, when one stays taken. They
  // are the moments Locked and Unlocked of the file's follower.
  void Lock();
  void Unlock();
  // A shared open of a file on the disk, where DOS programs write beside us.
  bool DosLock() const;
  [[noreturn]] void Failed(const std::string& What);

  TProxyStream* FStream;
  std::string FFileName;
  int FWaitBusyRes;
};

}  // namespace vx
