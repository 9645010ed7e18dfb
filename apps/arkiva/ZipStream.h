// The byte stream the zip archive code reads and writes through. It has the
// shape of the class library's TStream (Read, Write, Seek, Size, SetSize and
// the raising ReadBuffer and WriteBuffer), reduced to what the archive needs,
// so that the run-time layer's streams can stand behind it.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

enum TZipSeekOrigin { zsoBeginning, zsoCurrent, zsoEnd };

class TZipStream {
 public:
  virtual ~TZipStream() = default;

  // Reads up to Count bytes at the position and moves past them; fewer only
  // at the end of the stream. Raises EReadError when the system refuses.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes Count bytes at the position and moves past them. Raises
  // EWriteError when the system refuses (a full disk included).
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Moves the position; returns the new one.
  virtual int64_t Seek(int64_t Offset, TZipSeekOrigin Origin) = 0;
  virtual int64_t Size();
  // Cuts or grows the stream to NewSize bytes.
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Position() { return Seek(0, zsoCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, zsoBeginning); }
  // Read and Write that raise EReadError / EWriteError when fewer bytes move.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
};

// A stream over a file, opened through the run-time's file handles: Mode is
// fmCreate or an access and share mode (rtl/FileHandles.h), FileName a
// program path. Opening raises EFOpenError "Cannot open file "<name>".
// <reason>" (EFCreateError "Cannot create file ..." for fmCreate).
class TZipFileStream : public TZipStream {
 public:
  TZipFileStream(const std::string& FileName, unsigned Mode);
  ~TZipFileStream() override;
  TZipFileStream(const TZipFileStream&) = delete;
  TZipFileStream& operator=(const TZipFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TZipSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;

  // Forces what was written onto the disk. Raises EWriteError.
  void Flush();
  int Handle() const { return FHandle; }

 private:
  int FHandle = -1;
  std::string FPath;
};

}  // namespace vx
