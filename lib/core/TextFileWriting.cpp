// Line editing of TVxTextFile in place: deleting, inserting and appending
// lines by moving the rest of the file, for Arkiva's INI writer.
#include <algorithm>

#include "core/TextFile.h"
#include "rtl/FileHandles.h"

namespace vx {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
// The smallest transfer block of ShiftTail.
constexpr int kMinBlock = 256;

}  // namespace

void TVxTextFile::WriteAt(int64_t Offset, std::string_view Bytes) {
  SeekTo(Offset);
  if (!Bytes.empty() && FileWrite(FHandle, Bytes.data(), static_cast<int>(Bytes.size())) != static_cast<int>(Bytes.size()))
    RaiseIO("Write error on");
  FFilePos = Offset + static_cast<int64_t>(Bytes.size());
}

void TVxTextFile::Reposition(int64_t Offset) {
  SeekTo(Offset);
  FPos = 0;
  FCount = 0;
  CheckBof();
}

void TVxTextFile::ShiftTail(int64_t From, int64_t To, int64_t GoTo) {
  if (!FIsOpen) return;
  // The line buffer is the transfer block: what it held is read again later.
  FPos = 0;
  FCount = 0;
  SetBufferSize(std::max(BufferSize(), kMinBlock));
  const int block = BufferSize();
  char* data = FBuffer.data();
  if (From > To) {
    // Shrinking: forward from To, each block read from its place further on.
    int64_t write = To;
    for (;;) {
      SeekTo(write + (From - To));
      const int n = ReadBytes(data, block);
      WriteAt(write, std::string_view(data, static_cast<std::size_t>(n)));
      write += n;
      if (n < block) break;
    }
    SeekTo(write);
    if (!FileTruncate(FHandle)) RaiseIO("Write error on");
  } else if (From < To) {
    // Growing: backwards from the end, so that no byte is overwritten before
    // it has been moved.
    int64_t read = FileSize();
    while (read > From) {
      const int n = static_cast<int>(std::min<int64_t>(block, read - From));
      read -= n;
      SeekTo(read);
      if (ReadBytes(data, n) != n) RaiseIO("Read error on");
      WriteAt(read + (To - From), std::string_view(data, static_cast<std::size_t>(n)));
      if (n < block) break;
    }
  }
  Reposition(GoTo);
  FRangeStart = -1;
}

void TVxTextFile::GotoLastLine() {
  if (!FIsOpen) return;
  First();
  if (FLastLine < 0) {
    while (!Eof()) Next();
  } else {
    GotoLine(FLastLine + 1);
  }
}

void TVxTextFile::DeleteLine() {
  if (!FIsOpen || Eof()) return;
  const int64_t start = LineOffset();
  int len = 0;
  // Without a CR LF the line is the rest of the file, and all of it goes.
  if (!FindLineEnd(len)) len = FCount;
  ShiftTail(start + len + 2, start, start);
  if (FLastLine >= 0) --FLastLine;
}

void TVxTextFile::InsertLine(std::string_view S) {
  if (!FIsOpen) return;
  if (IsFileEnd()) return AppendLine(S);
  const int64_t start = LineOffset();
  const int64_t size = static_cast<int64_t>(S.size()) + 2;
  ShiftTail(start, start + size, start);
  WriteAt(start, std::string(S).append(kLineBreak));
  Reposition(start);
  if (FLastLine >= 0) ++FLastLine;
}

void TVxTextFile::AppendLine(std::string_view S) {
  if (!FIsOpen) return;
  while (!Eof()) Next();
  if (!IsFileEnd()) return InsertLine(S);  // the end of a range inside the file
  int64_t end = FileSize();
  // A last line without its CR LF is ended first (a file of one byte too,
  // which would otherwise take S onto its line).
  if (end > 0) {
    char tail[2] = {0, 0};
    const int n = static_cast<int>(std::min<int64_t>(end, 2));
    SeekTo(end - n);
    if (ReadBytes(tail, n) != n) RaiseIO("Read error on");
    if (n < 2 || std::string_view(tail, 2) != kLineBreak) {
      WriteAt(end, kLineBreak);
      end += 2;
    }
  }
  WriteAt(end, std::string(S).append(kLineBreak));
  Reposition(end);
  // A range that ran to the file's end takes the new line in, so that the
  // next line appended goes after it rather than before it.
  if (FLastLine >= 0 && FLineNo == FLastLine + 1) ++FLastLine;
  FRangeStart = -1;
}

}  // namespace vx
