// TVxFileStreamBuff: the stream the print-file renderer reads a print file
// through. It hands out the file byte by byte from a read-ahead buffer of
// 2048 bytes, lets its reader look a few bytes ahead without consuming them,
// skips over bytes already looked at, and reports the logical position of the
// next unread byte, to which a seek returns.
//
// The file position always stands just behind the last valid byte of the
// buffer; the unread bytes are Buffer[BufPos, BufCount); so the logical
// position is the file position minus (BufCount - BufPos). Byte access, look
// ahead and skipping work inside the buffer without allocation or system
// calls. A stream for reading: open it with read access.
//
// One stream is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/FileStream.h"

namespace vx {

// Why a file cannot be opened or read, from the system's error number, in
// Hungarian: a clause to follow a colon, without a full stop.
std::string FileReadReason(int Error);

class TVxFileStreamBuff : public TFileStream {
  VX_CLASS(TVxFileStreamBuff, TFileStream)

 public:
  static constexpr int BufferSize = 2048;

  // Opens the file as TFileStream does (the renderer passes fmOpenRead) and
  // fills the buffer. Raises EFOpenError when the file cannot be opened and
  // EReadError when it cannot be read ("A fájl nem olvasható: " and
  // FileReadReason), each with the system's error number (ErrorCode).
  TVxFileStreamBuff(const std::string& AFileName, unsigned Mode);
  // The same for a file at a path on the disk (TFileStream's OnDisk form).
  TVxFileStreamBuff(TOnDisk, const std::string& DiskPath, unsigned Mode);

  // Whether the last fill of the buffer read no byte: the end of the file.
  bool Eof() const { return FEof; }

  // The next byte without consuming it; 0 with Eof set at the end of the
  // file. Raises EReadError when the file cannot be read.
  uint8_t PeekChar() {
    if (FBufPos >= FBufCount) FillBuffer();
    return FEof ? 0 : FBuffer[FBufPos];
  }
  // The next byte, consumed. At the end of the file 0 with Eof set; a 0 byte
  // inside the file is 0 with Eof clear.
  uint8_t NextChar() {
    const uint8_t C = PeekChar();
    if (!FEof) ++FBufPos;
    return C;
  }
  // The next unread byte with N - 1 bytes behind it (1 <= N <= BufferSize),
  // consuming nothing: when the window runs past a full buffer, the unread
  // tail moves to the buffer's start and the file's next bytes are read
  // behind it. Bytes past the end of the file read as 0. The pointer is valid
  // until the next call on the stream. Raises ERangeError for another N.
  const uint8_t* PeekBytes(int N);
  // Consumes N bytes (N >= 0), never beyond the buffered ones: a skip past
  // them lets the next read fill the buffer from the file position.
  void Skip(int N);

  // The logical position: the offset of the next unread byte.
  int64_t Position() const { return FFilePos - (FBufCount - FBufPos); }

  // Seeks the file and fills the buffer from there; the new position (also
  // the logical one), or -1 when the system refuses, and then nothing has
  // moved. soCurrent counts from the logical position; Seek(0, soCurrent)
  // only tells it.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Reads through the buffer, from the logical position.
  int Read(void* Buffer, int Count) override;
  // The file's size, without disturbing the buffer.
  int64_t Size() override;

 private:
  // Reads the next block from the file position. Raises EReadError.
  void FillBuffer();
  // Reads up to Count bytes at the file position into Target; the number
  // read, short only at the end of the file. Raises EReadError.
  int ReadFromFile(uint8_t* Target, int Count);

  // Twice the block: a look-ahead window near a short buffer's end reads the
  // zeros behind the file's last byte within the array.
  uint8_t FBuffer[2 * BufferSize] = {};
  int FBufPos = 0;       // index of the next unread byte
  int FBufCount = 0;     // valid bytes, 0 to BufferSize
  bool FEof = false;
  int64_t FFilePos = 0;  // the file position, kept to spare system calls
};

}  // namespace vx
