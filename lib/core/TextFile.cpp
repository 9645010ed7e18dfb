#include "core/TextFile.h"

#include <algorithm>
#include <cstring>

#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/OSErrors.h"

namespace vx {
namespace {

// A line longer than the buffer grows it 128 bytes at a time.
constexpr int kInitialBufferSize = 4096;
constexpr int kGrowStep = 128;
constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

VX_CLASS_IMPL(TVxTextFile) {
  P.Prop("Filename", &TVxTextFile::Filename, &TVxTextFile::SetFilename);
  P.Prop("Active", &TVxTextFile::Active, &TVxTextFile::SetActive).Default(false);
  P.Prop("ReadOnly", &TVxTextFile::ReadOnly, &TVxTextFile::SetReadOnly).Default(true);
  P.Prop("LastString", &TVxTextFile::LastString);
}

TVxTextFile::TVxTextFile(TComponent* AOwner) : TComponent(AOwner), FBuffer(kInitialBufferSize) { Close(); }

TVxTextFile::~TVxTextFile() {
  if (FHandle >= 0) FileClose(FHandle);
}

void TVxTextFile::SetBufferSize(int Size) {
  // Never below the valid bytes: the window must survive.
  FBuffer.resize(static_cast<std::size_t>(std::max({Size, FPos + FCount, 2})));
}

// The OS code is fetched first. The message reads What, the file name and the system text, such as
// "Read error on <name>: <text>".
void TVxTextFile::RaiseIO(const char* What) const {
  const int code = GetLastOSError();
  throw EInOutError(std::string(What) + " " + FFileName + ": " + SysErrorMessage(code), code);
}

int TVxTextFile::ReadBytes(char* Dest, int Count) {
  const int n = FileRead(FHandle, Dest, Count);
  if (n < 0) RaiseIO("Read error on");
  FFilePos += n;
  return n;
}

int64_t TVxTextFile::SeekTo(int64_t Offset) {
  const int64_t at = FileSeek(FHandle, Offset, soFromBeginning);
  if (at < 0) RaiseIO("Seek error on");
  FFilePos = at;
  return at;
}

int64_t TVxTextFile::FileSize() {
  const int64_t size = FileGetSize(FHandle);
  if (size < 0) RaiseIO("Read error on");
  return size;
}

// --- Properties ---------------------------------------------------------------

void TVxTextFile::SetFilename(const std::string& Value) {
  const bool wasOpen = FIsOpen;
  Close();
  FFileName = Value;
  // A name of only spaces counts as none: the file is neither reopened nor opened later.
  FHasName = !TrimLeft(Value).empty();
  if ((wasOpen || FActive) && FHasName) Open();
}

void TVxTextFile::SetActive(bool Value) {
  FActive = Value;
  if (Value)
    Open();
  else
    Close();
}

void TVxTextFile::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  if (FIsOpen || FActive) {
    Close();
    Open();
  }
}

// --- Opening ------------------------------------------------------------------

bool TVxTextFile::Open() {
  Close();
  if (!FHasName) return false;
  // A name the run-time cannot map to the disk is a file that is not there.
  int handle = -1;
  try {
    handle = FileOpen(FFileName, (FReadOnly ? fmOpenRead : fmOpenReadWrite) | fmShareDenyNone);
  } catch (const EInOutError&) {
    handle = -1;
  }
  if (handle < 0) return false;
  FHandle = handle;
  FFilePos = 0;
  FIsOpen = true;
  return true;
}

bool TVxTextFile::OpenRead() {
  FReadOnly = true;
  return Open();
}

bool TVxTextFile::OpenReadWrite() {
  FReadOnly = false;
  return Open();
}

void TVxTextFile::Close() {
  if (FHandle >= 0) {
    FileClose(FHandle);
    FHandle = -1;
  }
  FIsOpen = false;
  FPos = 0;
  FCount = 0;
  FFilePos = 0;
  FLineNo = 1;
  FBof = true;
  ClearLineRange();
}

// --- The window ----------------------------------------------------------------

bool TVxTextFile::FillBuffer() {
  // Reads into the free room after the valid bytes. Returns false when the file is closed, when
  // there is no room, or when the file yields nothing more.
  if (!FIsOpen) return false;
  const int from = FPos + FCount;
  const int room = BufferSize() - from;
  if (room <= 0) return false;
  const int n = ReadBytes(FBuffer.data() + from, room);
  FCount += n;
  return n > 0;
}

void TVxTextFile::ShiftBuffer(int Delta) {
  std::memmove(FBuffer.data() + FPos + Delta, FBuffer.data() + FPos, static_cast<std::size_t>(FCount));
  FPos += Delta;
}

// Len is the byte count from FPos to the CR LF. With no pair in the window, the line is shifted to
// the buffer start, or, if already there with the buffer full, the buffer grows; then more is
// read. Returns false only for an unterminated last line. Example: "AB\r\nC" at FPos 0 gives Len
// 2.
bool TVxTextFile::FindLineEnd(int& Len) {
  Len = 0;
  if (!FIsOpen) return true;
  for (;;) {
    int offset = 0;
    if (FindInBuffer(FBuffer.data() + FPos, kLineBreak, FCount, offset)) {
      Len = offset;
      return true;
    }
    if (FPos > 0)
      ShiftBuffer(-FPos);
    else if (FCount == BufferSize())
      SetBufferSize(BufferSize() + kGrowStep);
    if (!FillBuffer()) return false;
  }
}

bool TVxTextFile::IsFileStart() {
  if (!FIsOpen) return true;
  if (FPos > 0) return false;
  // FFilePos equal to FCount means the current line's file offset is 0.
  return FFilePos == FCount;
}

bool TVxTextFile::IsFileEnd() {
  if (!FIsOpen) return true;
  if (FCount > 0) return false;
  return FFilePos >= FileSize();
}

bool TVxTextFile::Eof() { return IsFileEnd() || (FLastLine >= 0 && FLineNo > FLastLine); }

void TVxTextFile::CheckBof() { FBof = IsFileStart() || (FFirstLine >= 1 && FLineNo <= FFirstLine); }

// Reloads the buffer from Delta bytes off the present buffer start while the current line keeps
// its file offset. Example: FPos 10, FCount 20, FFilePos 1000 (buffer from 970) and Delta -100
// read from 870, with FPos becoming 110 (still offset 980). The start is clamped to 0 and to the
// file size.
bool TVxTextFile::MoveWindow(int Delta) {
  if (!FIsOpen) return false;
  const int64_t stretchStart = FFilePos - FCount - FPos;
  if (Delta < 0 && stretchStart < 1) return false;
  const int64_t size = FileSize();
  if (Delta > 0 && FFilePos >= size) return false;
  // How far before the read position the new stretch begins.
  int64_t back = static_cast<int64_t>(FCount) + FPos - Delta;
  if (back > FCount + FPos && back > FFilePos) back = FFilePos;
  if (back < FCount + FPos && FFilePos - back > size) back = FFilePos - size;
  int64_t pos = back - FCount;
  SeekTo(FFilePos - back);
  const int read = ReadBytes(FBuffer.data(), BufferSize());
  pos = std::clamp<int64_t>(pos, 0, read);
  FPos = static_cast<int>(pos);
  FCount = read - FPos;
  return true;
}

bool TVxTextFile::FindPriorLineBreak(int& Off) {
  Off = 0;
  for (;;) {
    // The last pair that ends at or before the current line's start.
    if (FPos >= 2 && FindInBufferBack(FBuffer.data(), kLineBreak, FPos, Off)) return true;
    Off = 0;
    // Grows when the line start is within 2 bytes of the buffer end, so the move still reaches
    // back. The move puts the line start at BufferSize - 2, such as 4094 of 4096.
    if (FPos >= BufferSize() - 2) SetBufferSize(BufferSize() + kGrowStep);
    if (!MoveWindow(FPos - BufferSize() + 2)) return false;
  }
}

// --- Moving -------------------------------------------------------------------

void TVxTextFile::SetLineRange(int First, int Last) {
  FFirstLine = First;
  FLastLine = Last;
  FRangeStart = -1;
  if (Last >= 0) this->First();
}

void TVxTextFile::First() {
  FPos = 0;
  FCount = 0;
  FBof = true;
  FLineNo = 1;
  if (!FIsOpen) return;
  SeekTo(0);
  if (FLastLine < 0) return;
  if (FRangeStart >= 0) {
    SeekTo(FRangeStart);
    FLineNo = std::max(FFirstLine, 1);
    CheckBof();
  } else {
    GotoLine(FFirstLine);
    FRangeStart = FFilePos - FCount;
  }
}

bool TVxTextFile::Next() {
  if (!Eof()) {
    ++FLineNo;
    int len = 0;
    // For an unterminated last line, FPos moves past all remaining bytes and FCount becomes 0, so
    // Eof holds. Example: "XYZ" gives len 1 and FPos += 3.
    if (!FindLineEnd(len)) len = FCount - 2;
    FPos += len + 2;
    FCount -= len + 2;
  }
  CheckBof();
  return !Eof();
}

// Returns true only when already at Bof, where nothing moves; after a step back it returns false.
bool TVxTextFile::Prior() {
  CheckBof();
  const bool wasBof = FBof;
  if (wasBof) return true;
  const bool wasEof = Eof();
  int off = 0;
  if (FindPriorLineBreak(off)) {
    if (wasEof && FPos - off != 2) {
      // At the end after a last line without a break: that line begins after the pair.
      off += 2;
    } else {
      // The pair ends the previous line; that line begins after the pair before it.
      FCount += FPos - off;
      FPos = off;
      if (FindPriorLineBreak(off)) off += 2;
    }
  }
  FCount += FPos - off;
  FPos = off;
  --FLineNo;
  return wasBof;
}

void TVxTextFile::GotoLine(int N) {
  if (FLastLine >= 0) {
    // Within a range, N is clamped to FFirstLine..FLastLine + 1. Example: range 5..9 turns 20 into
    // 10, the position past the last line.
    if (N > FLastLine + 1) N = FLastLine + 1;
    if (N < FFirstLine) N = FFirstLine;
  }
  if (N > FLineNo) {
    while (N != FLineNo && !Eof()) Next();
  } else {
    while (N != FLineNo && !FBof) Prior();
  }
}

// --- Reading ------------------------------------------------------------------

std::string TVxTextFile::GetLine() {
  // Outside the range the line reads as empty. The result is also kept as LastString.
  if ((FLastLine >= 0 && FLineNo > FLastLine) || FLineNo < FFirstLine) {
    FLastString.clear();
  } else {
    int len = 0;
    if (!FindLineEnd(len)) len = FCount;
    FLastString.assign(FBuffer.data() + FPos, static_cast<std::size_t>(len));
  }
  return FLastString;
}

std::string TVxTextFile::ReadLine() {
  std::string line = GetLine();
  Next();
  return line;
}

bool TVxTextFile::FindLine(std::string_view Text, uint8_t Flags) {
  if (!FIsOpen) return false;
  // Flag 1 tests the line start and flag 2 makes the test case-sensitive. Without flag 1, an empty
  // Text matches nothing. The search includes the current line and stops on the match.
  const bool startsWith = (Flags & 1) != 0;
  const bool exact = (Flags & 2) != 0;
  const std::string wanted = exact ? std::string(Text) : UpperCase(Text);
  while (!Eof()) {
    std::string line = GetLine();
    if (!exact) line = UpperCase(line);
    const bool match =
        startsWith ? line.starts_with(wanted) : !wanted.empty() && line.find(wanted) != std::string::npos;
    if (match) return true;
    Next();
  }
  return false;
}

bool TVxTextFile::FindFirstLine(std::string_view Text, uint8_t Flags) {
  First();
  return FindLine(Text, Flags);
}

bool TVxTextFile::FindNextLine(std::string_view Text, uint8_t Flags) {
  // Stepping off the current line first lets repeated calls walk from match to match.
  Next();
  return FindLine(Text, Flags);
}

}  // namespace vx
