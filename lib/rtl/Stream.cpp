/*
 * Implements the byte-moving helpers of the abstract stream. ReadBuffer and WriteBuffer loop over
 * the virtual Read and Write in chunks of at most 2^30 bytes and raise on any short transfer.
 * CopyFrom pumps another stream through them with a bounded buffer, Size measures by seeking, and
 * component reading and writing hand the stream to a TReader or TWriter.
 */
#include "rtl/Stream.h"

#include <algorithm>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "rtl/Reader.h"
#include "rtl/Writer.h"

namespace vx {

VX_CLASS_IMPL(TStream) {}

namespace {
// Read and Write take an int count: bigger transfers go in pieces.
constexpr int64_t MaxChunk = 1 << 30;
}  // namespace

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  char* P = static_cast<char*>(Buffer);
  while (Count > 0) {
    // A 3 GiB request becomes three calls of 1 GiB each; any short chunk raises at once, with P
    // and the position already past the earlier chunks.
    int Chunk = static_cast<int>(std::min(Count, MaxChunk));
    int Done = Read(P, Chunk);
    if (Done != Chunk) throw EReadError("Stream read error");
    P += Chunk;
    Count -= Chunk;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  const char* P = static_cast<const char*>(Buffer);
  while (Count > 0) {
    int Chunk = static_cast<int>(std::min(Count, MaxChunk));
    int Done = Write(P, Chunk);
    if (Done != Chunk) throw EWriteError("Stream write error");
    P += Chunk;
    Count -= Chunk;
  }
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // Zero means the whole of Source: it is rewound first, so its current position is ignored.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const int64_t Result = Count;
  // The buffer is never larger than the copy: 100 bytes use a 100-byte buffer, not 61440.
  std::vector<char> Buffer(static_cast<std::size_t>(std::min<int64_t>(Count, 61440)));
  while (Count > 0) {
    int N = static_cast<int>(std::min<int64_t>(Count, static_cast<int64_t>(Buffer.size())));
    Source->ReadBuffer(Buffer.data(), N);
    WriteBuffer(Buffer.data(), N);
    Count -= N;
  }
  return Result;
}

int64_t TStream::Size() {
  // The current position is saved and restored, so measuring leaves the stream where it was.
  int64_t Pos = Seek(0, soCurrent);
  int64_t Result = Seek(0, soEnd);
  Seek(Pos, soBeginning);
  return Result;
}

void TStream::SetSize(int64_t) {}

TComponent* TStream::ReadComponent(TComponent* Instance) {
  TReader Reader(this);
  return Reader.ReadRootComponent(Instance);
}

void TStream::WriteComponent(TComponent* Instance) {
  TWriter Writer(this);
  Writer.WriteRootComponent(Instance);
}

}  // namespace vx
