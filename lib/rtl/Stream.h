// TStream: the class library's abstract stream of bytes with 64-bit
// positions, and the whole-buffer reads and writes that raise on a short
// transfer. Concrete streams: TMemoryStream, TStringStream, TFileStream.
#pragma once

#include <cstdint>

#include "rtl/Object.h"

namespace vx {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TComponent;

class TStream : public TObject {
  VX_CLASS(TStream, TObject)

 public:
  // Reads up to Count bytes; the number read (0 at the end).
  virtual int Read(void* Buffer, int Count) = 0;
  // Writes up to Count bytes; the number written.
  virtual int Write(const void* Buffer, int Count) = 0;
  // Moves the position; the new position from the beginning.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  // Exactly Count bytes, or EReadError "Stream read error" / EWriteError
  // "Stream write error" (the position then stands after what was moved).
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source's position (Count 0: all of Source, from
  // its beginning); raises as ReadBuffer and WriteBuffer. The bytes copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
  // The base finds the size by seeking to the end and back.
  virtual int64_t Size();
  // Changes the size where the stream can; the base does nothing.
  virtual void SetSize(int64_t NewSize);

  // Reads a component stream (rtl/Reader.h) from the position into Instance,
  // or into a new component of the stream's root class when Instance is nullptr.
  TComponent* ReadComponent(TComponent* Instance);
  // Writes Instance and everything under it as a component stream (rtl/Writer.h).
  void WriteComponent(TComponent* Instance);
};

}  // namespace vx
