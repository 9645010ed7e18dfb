// TVxTextFile: a buffered reader of text files with CR LF lines that moves
// line by line forward and backward, optionally narrowed to a range of line
// numbers, with a search for a line that starts with or contains a text. The
// INI dialect stands on it; Arkiva's INI writer and line editing work on the
// same object and its state.
//
// The file is never loaded whole: one buffer (4,096 bytes at first, grown in
// 128-byte steps for a longer line, never shrunk) holds a window of the file
// that slides forward, or is re-read from an earlier offset when moving back.
//
// A line is the text up to a CR LF pair, which is not part of it; a lone CR or
// LF is an ordinary byte and the last line may lack the pair. Bytes come as
// they stand (no code-page conversion).
//
// Opening never raises: a missing, refused or unnamed file leaves the reader
// closed, and reading then behaves as at an empty file. A read or seek error
// of an open file raises EInOutError. Used by one thread at a time; the file
// is shared for reading and writing with other processes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Component.h"

namespace vx {

class TVxTextFile : public TComponent {
  VX_CLASS(TVxTextFile, TComponent)

 public:
  explicit TVxTextFile(TComponent* AOwner = nullptr);
  ~TVxTextFile() override;

  // --- Published properties
  const std::string& Filename() const { return FFileName; }
  // Closes, takes the name, and reopens when the file was open or Active is
  // set (and the name is not blank).
  void SetFilename(const std::string& Value);
  bool Active() const { return FActive; }
  // True opens, False closes.
  void SetActive(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  // A change reopens the file when it is open or Active is set.
  void SetReadOnly(bool Value);
  const std::string& LastString() const { return FLastString; }

  // --- Opening
  // Closes, then opens the existing file for reading (ReadOnly) or reading and
  // writing, sharing both with others. True when it is open; a missing or
  // refused file leaves it closed without an error.
  bool Open();
  bool OpenRead();       // ReadOnly := True, then Open
  bool OpenReadWrite();  // ReadOnly := False, then Open
  // Closes the file; position at line 1 with an empty buffer, no line range.
  void Close();
  bool IsOpen() const { return FIsOpen; }

  // --- Line range
  // Narrows the reader to the lines First..Last and goes to First; a negative
  // Last means no range (First still counts for Bof and GetLine).
  void SetLineRange(int First, int Last);
  void ClearLineRange() { SetLineRange(0, -1); }
  int FirstLine() const { return FFirstLine; }
  int LastLine() const { return FLastLine; }

  // --- Moving
  // To the first line of the range, or of the file. The range's first line is
  // found by reading once; later calls seek straight to its offset.
  void First();
  // To the next line; True unless the reader is then at Eof.
  bool Next();
  // To the previous line; returns Bof as it was before the move, so True
  // means that it did not move.
  bool Prior();
  // To line N, kept within the range (at most one past its last line).
  void GotoLine(int N);
  int LineNo() const { return FLineNo; }
  bool Bof() const { return FBof; }
  // At the end of the file, or past the range's last line.
  bool Eof();
  // Closed, or nothing buffered and the file's read position at its end.
  bool IsFileEnd();

  // --- Reading
  // The current line (empty outside the range), kept in LastString.
  std::string GetLine();
  // GetLine, then Next.
  std::string ReadLine();
  // From the current line on, stops on the first line that starts with Text
  // (Flags bit 0) or contains it (bit 0 clear), compared as they stand (bit 1)
  // or with the ASCII letters folded (bit 1 clear). False, at Eof, when none.
  bool FindLine(std::string_view Text, uint8_t Flags);
  bool FindFirstLine(std::string_view Text, uint8_t Flags);  // First, then FindLine
  bool FindNextLine(std::string_view Text, uint8_t Flags);   // Next, then FindLine

  // --- The window, for line editing
  // Reads file bytes after the valid ones up to the buffer's end; True when
  // at least one byte came.
  bool FillBuffer();
  // Moves the valid bytes from Pos to Pos + Delta.
  void ShiftBuffer(int Delta);
  // Len := the current line's length up to the next CR LF, reading more and
  // growing the buffer as needed; False when no CR LF follows (Len 0).
  bool FindLineEnd(int& Len);
  // Closed, or the buffer's stretch begins at the file's first byte with the
  // current line at its start.
  bool IsFileStart();
  // Bof := at the file start, or at or before the range's first line.
  void CheckBof();
  // Re-reads the buffer from another file offset so that the current line
  // moves by Delta bytes within it. False when it cannot move that way.
  bool MoveWindow(int Delta);
  // Sets the buffer's capacity, keeping its contents (so never below Pos + Count).
  void SetBufferSize(int Size);
  int BufferSize() const { return static_cast<int>(FBuffer.size()); }
  int Pos() const { return FPos; }
  int Count() const { return FCount; }
  // The file offset of the current line's first byte.
  int64_t LineOffset() const { return FFilePos - FCount; }
  int Handle() const { return FHandle; }

  // --- Writing (Arkiva's line editing, TextFileWriting.cpp)
  // Each leaves the buffer empty and the file at the start of the line that
  // becomes current, and one that changes the file's length forgets where
  // the range began (the next First counts its way there again). Nothing
  // when the file is not open; a failing read or write raises EInOutError.
  // Past the last line of the range, or of the file: Eof afterwards.
  void GotoLastLine();
  // Removes the current line with its CR LF (the rest of the file when no
  // CR LF follows); the following line takes its number, a range's last line
  // moves up by one. Nothing at Eof.
  void DeleteLine();
  // Inserts S and CR LF before the current line; the new line is current
  // under the same number and a range's last line moves down by one. At the
  // file's end it appends instead.
  void InsertLine(std::string_view S);
  // Adds S and CR LF after the range's last line (the range grows by one),
  // or after the file's last line, ending a last line that lacks its CR LF
  // first; the new line becomes current.
  void AppendLine(std::string_view S);
  // Moves every byte from file offset From to the end so that it begins at
  // To (the file shrinks or grows by the difference), then goes to GoTo.
  void ShiftTail(int64_t From, int64_t To, int64_t GoTo);

 private:
  // Raises EInOutError: What, the file's name and the system's reason.
  [[noreturn]] void RaiseIO(const char* What) const;
  void WriteAt(int64_t Offset, std::string_view Bytes);
  // Empties the buffer and puts the file at Offset, the current line's start.
  void Reposition(int64_t Offset);

  bool FindPriorLineBreak(int& Off);
  int ReadBytes(char* Dest, int Count);
  int64_t SeekTo(int64_t Offset);
  int64_t FileSize();

  std::string FLastString;
  std::string FFileName;
  int FHandle = -1;
  bool FHasName = false;
  bool FBof = true;
  bool FIsOpen = false;
  std::vector<char> FBuffer;
  int FPos = 0;
  int FCount = 0;
  int FLineNo = 1;
  int FFirstLine = 0;
  int FLastLine = -1;
  bool FActive = false;
  bool FReadOnly = true;
  int64_t FRangeStart = -1;
  // The file's read position: the buffer's valid bytes end there.
  int64_t FFilePos = 0;
};

}  // namespace vx
