/*
 * Reads the contents of memo fields from the memo file and appends or rewrites them. Reads go
 * straight to the stream. Append and Rewrite write through Lock, WriteAt and then Unlock, with a
 * TFinally releasing the locks when anything in between throws. Append fixes the place first: the
 * end of the file, rounded to a block when asked and never below the DOS next-free block. Only
 * then does it ask Content for the bytes, and afterwards it moves the next-free number on in files
 * with the dBASE III header. Failed turns the errno of the last stream call into the exception
 * text.
 */
#include "dbf/DbtFile.h"

#include <cerrno>
#include <cstring>

#include "dbf/DbfLocks.h"
#include "dbf/ProxyStream.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"
#include "rtl/OSErrors.h"

namespace vx {

namespace {

uint32_t GetU32(const unsigned char* P) {
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
         (static_cast<uint32_t>(P[3]) << 24);
}

std::string U32Bytes(uint32_t V) {
  std::string S(4, '\0');
  for (int i = 0; i < 4; ++i) S[static_cast<size_t>(i)] = static_cast<char>(V >> (8 * i));
  return S;
}

}  // namespace

TVxDbtFile::TVxDbtFile(TProxyStream* Stream, const std::string& FileName, int WaitBusyRes)
    : FStream(Stream), FFileName(FileName), FWaitBusyRes(WaitBusyRes) {}

// Bytes 0-3 = 1 because block 0 is this header, so the first content goes to block 1; bytes 20-21
// hold 512 as 0x00 0x02.
void TVxDbtFile::WriteNewHeader(TProxyStream& Stream) {
  std::string Head(DbtBlockSize, '\0');
  Head.replace(0, 4, U32Bytes(1));
  Head[20] = static_cast<char>(DbtBlockSize & 0xFF);
  Head[21] = static_cast<char>(DbtBlockSize >> 8);
  // Cleared so that a short write which sets no errno is reported as EIO rather than as a stale
  // error.
  errno = 0;
  Stream.Seek(0, 0);
  if (Stream.Write(Head.data(), DbtBlockSize) != DbtBlockSize)
    throw Exception("TVxSmartDbf: " + SysErrorMessage(errno ? errno : EIO));
}

void TVxDbtFile::Failed(const std::string& What) {
  // Taken first, before building the message can change errno.
  int Error = errno;
  throw Exception("TVxSmartDbf: " + What + " \"" + FFileName + "\"" + (Error ? ": " + SysErrorMessage(Error) : ""));
}

bool TVxDbtFile::DosHeader() {
  char Head[DbtSignatureSize] = {};
  // A failed seek or a file shorter than 12 bytes reads as not dBASE III, as does the old
  // signature.
  if (FStream->Seek(0, 0) != 0 || FStream->Read(Head, DbtSignatureSize) != DbtSignatureSize) return false;
  return std::memcmp(Head, DbtSignature, DbtSignatureSize) != 0;
}

std::string TVxDbtFile::ReadMemo(uint32_t Block) {
  std::string Text;
  // 64-bit so that a block number near 2^32 times 512 does not wrap.
  int64_t Offset = static_cast<int64_t>(Block) * DbtBlockSize;
  if (FStream->Seek(Offset, 0) != Offset) return Text;
  char Piece[DbtBlockSize];
  for (;;) {
    int n = FStream->Read(Piece, DbtBlockSize);
    // The end of the file without a 0x1A ends the text too; a failed read gives what was read so
    // far.
    if (n <= 0) return Text;
    const void* End = std::memchr(Piece, 0x1A, static_cast<size_t>(n));
    if (End) {
      Text.append(Piece, static_cast<size_t>(static_cast<const char*>(End) - Piece));
      return Text;
    }
    Text.append(Piece, static_cast<size_t>(n));
  }
}

std::string TVxDbtFile::ReadLob(uint32_t Offset) {
  int64_t Size = FStream->Seek(0, 2);
  unsigned char Word[4];
  // Example: in a 100-byte file an offset of 96 holds a length word and may claim 0 bytes, while
  // an offset of 97 reads as empty.
  if (Size < 0 || Offset + int64_t{4} > Size || FStream->Seek(Offset, 0) != Offset || FStream->Read(Word, 4) != 4)
    return std::string();
  uint32_t Length = GetU32(Word);
  // The subtraction cannot go below zero because the check above keeps Offset + 4 within Size.
  if (Length > Size - Offset - 4)
    throw Exception(Format("TVxSmartDbf: The LOB at %u of \"%s\" claims %u bytes, more than the file holds",
                           {Offset, FFileName, Length}));
  std::string Data(Length, '\0');
  if (Length > 0 && FStream->Read(Data.data(), static_cast<int>(Length)) != static_cast<int>(Length))
    Failed("Read error");
  return Data;
}

uint32_t TVxDbtFile::Append(const std::string& Data, bool Blocks) {
  return Append(Blocks, [&](uint32_t) { return Data; });
}

bool TVxDbtFile::DosLock() const {
  return FStream->ProxyStreamType() == pstFile && !DbfSharingLocksNothing(FStream->AccessMode()->Mode());
}

void TVxDbtFile::Lock() {
  const bool Dos = DosLock();
  if (!DbfTakeLock(*FStream, DbfMemoLock, false, FWaitBusyRes))
    throw Exception("TVxSmartDbf: Can not lock memo file \"" + FFileName + "\"");
  // When the DOS lock stays taken, the memo lock is given back, so Lock leaves nothing held.
  if (Dos && !DbfTakeLock(*FStream, DbfDosMemoLock, false, FWaitBusyRes)) {
    FStream->Unlock(DbfMemoLock, DbfLockLength);
    throw Exception("TVxSmartDbf: Can not lock memo file \"" + FFileName + "\": another program is writing a memo");
  }
  // The follower is told only after both locks are held.
  FStream->Follower().Locked();
}

void TVxDbtFile::Unlock() {
  FStream->Follower().Unlocked();
  // Released in the reverse order of Lock.
  if (DosLock()) FStream->Unlock(DbfDosMemoLock, DbfLockLength);
  FStream->Unlock(DbfMemoLock, DbfLockLength);
}

uint32_t TVxDbtFile::Append(bool Blocks, const std::function<std::string(uint32_t Place)>& Content) {
  Lock();
  // Releases the locks on every exit, including the throws of Failed and of the size checks.
  TFinally Release([this] { Unlock(); });
  bool Dos = DosHeader();
  uint32_t NextFree = 0;
  if (Dos) {
    unsigned char Head[4];
    if (FStream->Seek(0, 0) != 0 || FStream->Read(Head, 4) != 4) Failed("Read error");
    NextFree = GetU32(Head);
  }
  int64_t End = FStream->Seek(0, 2);
  if (End < 0) Failed("Seek error");
  // Example: an end of 1000 rounds up to 1024, the start of block 2.
  if (Blocks) End = (End + DbtBlockSize - 1) / DbtBlockSize * DbtBlockSize;
  // The DOS programs append at their next free block: never below it.
  if (Dos) End = std::max<int64_t>(End, static_cast<int64_t>(NextFree) * DbtBlockSize);
  if (End > INT32_MAX) throw Exception("TVxSmartDbf: The memo file \"" + FFileName + "\" would pass 2 GB");
  uint32_t Place = static_cast<uint32_t>(End);
  // Content runs under the locks with its place already fixed, so the place it takes as context is
  // the one written to.
  const std::string Data = Content(Place);
  if (End + static_cast<int64_t>(Data.size()) > INT32_MAX)
    throw Exception("TVxSmartDbf: The memo file \"" + FFileName + "\" would pass 2 GB");
  WriteAt(Place, Data);
  if (Dos) {
    // The first block past the new content, rounded up: an End of 1536 plus 600 bytes ends at
    // 2136, giving 5.
    uint32_t NewFree = static_cast<uint32_t>((End + static_cast<int64_t>(Data.size()) + DbtBlockSize - 1) / DbtBlockSize);
    // The number only moves forward, never below what a DOS program has set.
    if (NewFree > NextFree) WriteAt(0, U32Bytes(NewFree));
  }
  return Place;
}

void TVxDbtFile::Rewrite(uint32_t Offset, const std::string& Data, uint32_t OldSize) {
  // Checked before locking, so a refused rewrite takes no lock and writes nothing.
  if (Data.size() > OldSize)
    throw Exception(Format("TVxSmartDbf: The new content (%d bytes) does not fit the place of the old (%u bytes) in \"%s\"",
                           {static_cast<int64_t>(Data.size()), OldSize, FFileName}));
  Lock();
  TFinally Release([this] { Unlock(); });
  WriteAt(Offset, Data);
}

void TVxDbtFile::WriteAt(uint32_t Offset, const std::string& Data) {
  // Confirms the file is still the one on the disk before anything is written; errno is then
  // cleared so that Failed reports only this seek or write.
  FStream->Follower().BeforeWrite("TVxSmartDbf: ");
  errno = 0;
  if (FStream->Seek(Offset, 0) != Offset ||
      FStream->Write(Data.data(), static_cast<int>(Data.size())) != static_cast<int>(Data.size()))
    Failed("Write error");
}

}  // namespace vx
