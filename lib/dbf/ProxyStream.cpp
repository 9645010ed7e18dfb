/*
 * Implements the storage facade and its open and share flags. TAccessMode turns six flags into a
 * mode byte and caches it. TProxyStream sends every read, write, seek, truncate and lock to one of
 * three backings chosen by FProxyStreamType: a system file handle, the owned memory stream, or the
 * caller's outer stream. Opening a file maps its name once and keeps the error number; NoteOpened
 * then records the absolute path, the stamp and the kept-open folder that IsFileOnDisk later
 * compares against. Close and IsOpen dispatch on the current type, so the type is changed only
 * while closed. ShareFolder goes between Close, which drops the folder, and the next open.
 */
#include "dbf/ProxyStream.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#include "dbf/DbfFileError.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfMemMgr.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/Finally.h"
#include "rtl/MemoryStream.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"

namespace vx {

// Each flag is published with the same member as its getter and its setter; AccessMode goes
// through the mode-byte conversion in both directions.
VX_CLASS_IMPL(TAccessMode) {
  P.Prop("AccessMode", &TAccessMode::AccessMode, &TAccessMode::SetAccessMode);
  P.Prop("OpenRead", &TAccessMode::OpenRead, &TAccessMode::OpenRead);
  P.Prop("OpenWrite", &TAccessMode::OpenWrite, &TAccessMode::OpenWrite);
  P.Prop("OpenReadWrite", &TAccessMode::OpenReadWrite, &TAccessMode::OpenReadWrite);
  P.Prop("ShareExclusive", &TAccessMode::ShareExclusive, &TAccessMode::ShareExclusive);
  P.Prop("ShareDenyWrite", &TAccessMode::ShareDenyWrite, &TAccessMode::ShareDenyWrite);
  P.Prop("ShareDenyNone", &TAccessMode::ShareDenyNone, &TAccessMode::ShareDenyNone);
}

// The outer stream is a raw pointer handed in at run time and is not published; the two events are
// registered by member alone, with no setter.
VX_CLASS_IMPL(TProxyStream) {
  P.Prop("ProxyStreamType", &TProxyStream::ProxyStreamType, &TProxyStream::SetProxyStreamType);
  P.Prop("AccessMode", &TProxyStream::AccessMode, &TProxyStream::SetAccessMode);
  P.Prop("FileName", &TProxyStream::FileName, &TProxyStream::SetFileName);
  P.Prop("OnLockEvent", &TProxyStream::OnLockEvent);
  P.Prop("OnUnlockEvent", &TProxyStream::OnUnlockEvent);
}

// --- TAccessMode ------------------------------------------------------------------

unsigned TAccessMode::AccessMode() {
  // Bits follow the flags without checking that they agree: OpenReadWrite with ShareDenyWrite
  // gives 0x02 | 0x20 = 0x22, and OpenWrite with OpenReadWrite gives 0x03. Storing the result in
  // FMode is what refreshes Mode().
  unsigned m = 0;
  if (OpenWrite) m |= 0x01;
  if (OpenReadWrite) m |= 0x02;
  if (ShareExclusive) m |= 0x10;
  if (ShareDenyWrite) m |= 0x20;
  if (ShareDenyNone) m |= 0x40;
  FMode = m;
  return m;
}

// Example: 0x21 leaves OpenRead, OpenWrite and ShareDenyWrite set and the other three clear; bits
// outside 0x73 are ignored. FMode is untouched, so Mode() keeps the old byte until AccessMode() is
// called.
void TAccessMode::SetAccessMode(unsigned Value) {
  OpenRead = true;
  OpenWrite = (Value & 0x01) != 0;
  OpenReadWrite = (Value & 0x02) != 0;
  ShareExclusive = (Value & 0x10) != 0;
  ShareDenyWrite = (Value & 0x20) != 0;
  ShareDenyNone = (Value & 0x40) != 0;
}

// The cache is copied along with the flags, so the copy's Mode() matches the source's even when
// the source's flags changed after its last AccessMode() call. Any other source goes to
// TPersistent::Assign.
void TAccessMode::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TAccessMode*>(Source)) {
    OpenRead = s->OpenRead;
    OpenWrite = s->OpenWrite;
    OpenReadWrite = s->OpenReadWrite;
    ShareExclusive = s->ShareExclusive;
    ShareDenyWrite = s->ShareDenyWrite;
    ShareDenyNone = s->ShareDenyNone;
    FMode = s->FMode;
    return;
  }
  TPersistent::Assign(Source);
}

// --- TProxyStream -----------------------------------------------------------------

TProxyStream::TProxyStream()
    : FAccessMode(std::make_unique<TAccessMode>()), FInnerStream(std::make_unique<TMemoryStream>()) {}

// Only the handle or the open flag is let go; the outer stream is borrowed, and the memory stream
// goes with its unique_ptr.
TProxyStream::~TProxyStream() { Close(); }

void TProxyStream::Open() {
  switch (FProxyStreamType) {
    case pstFile: {
      // Mapped once: the open and the later checks of the name reach the same path.
      std::string DiskPath = MapPath(FFileName);
      // The mode byte is recomputed here from the flags, so changes made through AccessMode()
      // since the last open take effect now.
      FHandle = FileOpenOnDisk(DiskPath, FAccessMode->AccessMode());
      // errno is taken before NoteOpened, whose calls to the system could change it; a success
      // stores 0, so OpenError reflects only the last attempt.
      FOpenError = FHandle < 0 ? errno : 0;
      NoteOpened(std::move(DiskPath));
      break;
    }
    case pstInnerStream:
      // The follower starts over at each open; the file branch does the same inside NoteOpened.
      FFollower.Reset();
      FInnerStream->SetPosition(0);
      FInnerOpen = true;
      break;
    case pstOuterStream:
      // Without an outer stream the facade stays closed and nothing is raised; OpenFailure then
      // names the missing stream.
      if (FOuterStream == nullptr) return;
      FFollower.Reset();
      FOuterStream->SetPosition(0);
      FOuterOpen = true;
      break;
  }
}

void TProxyStream::CreateFile() { Create(true); }

bool TProxyStream::OpenOrCreateFile() { return Create(false); }

bool TProxyStream::Create(bool Empty) {
  bool Created = false;
  switch (FProxyStreamType) {
    case pstFile: {
      // Mapped once, as for Open.
      std::string DiskPath = MapPath(FFileName);
      // CreateFile hands the unmapped name to FileCreate. OpenOrCreateFile opens the mapped path
      // with no sharing and learns through Created whether it made the file.
      FHandle = Empty ? FileCreate(FFileName) : FileOpenOrCreateOnDisk(DiskPath, fmShareExclusive, Created);
      FOpenError = FHandle < 0 ? errno : 0;
      // A failed create passes an empty path; NoteOpened returns at once on the negative handle
      // and drops the folder.
      NoteOpened(FHandle >= 0 ? std::move(DiskPath) : std::string());
      break;
    }
    case pstInnerStream:
      FFollower.Reset();
      // Only CreateFile empties the stream; OpenOrCreateFile keeps its content and just rewinds.
      if (Empty) FInnerStream->SetSize(0);
      FInnerStream->SetPosition(0);
      FInnerOpen = true;
      break;
    case pstOuterStream:
      // No outer stream: the facade stays closed, and Created stays false, as it does in every
      // stream branch.
      if (FOuterStream == nullptr) break;
      FFollower.Reset();
      if (Empty) FOuterStream->SetSize(0);
      FOuterStream->SetPosition(0);
      FOuterOpen = true;
      break;
  }
  return Created;
}

// Example: an Open of a missing file stores its error number, and this returns the system's text
// for it. After a success, or for a stream that did not open, the generic text comes back.
std::string TProxyStream::OpenFailure() const {
  if (FProxyStreamType == pstOuterStream && FOuterStream == nullptr) return "no outer stream is set";
  return FOpenError != 0 ? SysErrorMessage(FOpenError) : "the stream did not open";
}

void TProxyStream::Close() {
  // A closed facade returns here, so a second Close, including the destructor's, does nothing.
  if (!IsOpen()) return;
  FFollower.Reset();
  switch (FProxyStreamType) {
    case pstFile:
      FileClose(FHandle);
      // IsOpen tests for -1. Dropping FFolder also ends this facade's hold on any folder shared
      // through ShareFolder.
      FHandle = -1;
      FFolder.reset();
      break;
    case pstInnerStream: FInnerOpen = false; break;
    case pstOuterStream: FOuterOpen = false; break;
  }
}

bool TProxyStream::IsOpen() const {
  switch (FProxyStreamType) {
    case pstFile: return FHandle >= 0;
    case pstInnerStream: return FInnerOpen;
    case pstOuterStream: return FOuterOpen;
  }
  // Reached only for a value outside the enum.
  return false;
}

int TProxyStream::Read(void* Buffer, int Count) {
  switch (FProxyStreamType) {
    case pstFile: return FileRead(FHandle, Buffer, Count);
    case pstInnerStream: return FInnerStream->Read(Buffer, Count);
    // Without an outer stream every I/O call returns -1 rather than raising.
    case pstOuterStream: return FOuterStream ? FOuterStream->Read(Buffer, Count) : -1;
  }
  return -1;
}

int TProxyStream::ReadAt(int64_t Offset, void* Buffer, int Count) {
  if (FProxyStreamType == pstFile) return FileReadAt(FHandle, Offset, Buffer, Count);
  // A stream is positioned first, and the seek must land exactly on Offset (Seek(100, 0) returning
  // 100), else -1. Afterwards the position is Offset plus the bytes read.
  return Seek(Offset, 0) == Offset ? Read(Buffer, Count) : -1;
}

int TProxyStream::Write(const void* Buffer, int Count) {
  switch (FProxyStreamType) {
    case pstFile: return FileWrite(FHandle, Buffer, Count);
    case pstInnerStream: return FInnerStream->Write(Buffer, Count);
    case pstOuterStream: return FOuterStream ? FOuterStream->Write(Buffer, Count) : -1;
  }
  return -1;
}

int TProxyStream::WriteAt(int64_t Offset, const void* Buffer, int Count) {
  if (FProxyStreamType == pstFile) return FileWriteAt(FHandle, Offset, Buffer, Count);
  // Same rule as ReadAt: the stream's position ends after the bytes written.
  return Seek(Offset, 0) == Offset ? Write(Buffer, Count) : -1;
}

int64_t TProxyStream::Seek(int64_t Offset, int Origin) {
  // Origins outside 0..2 are refused before the value is cast to TSeekOrigin.
  if (Origin < 0 || Origin > 2) return -1;
  switch (FProxyStreamType) {
    case pstFile: return FileSeek(FHandle, Offset, Origin);
    case pstInnerStream: return FInnerStream->Seek(Offset, static_cast<TSeekOrigin>(Origin));
    case pstOuterStream: return FOuterStream ? FOuterStream->Seek(Offset, static_cast<TSeekOrigin>(Origin)) : -1;
  }
  return -1;
}

void TProxyStream::Truncate() {
  switch (FProxyStreamType) {
    case pstFile: FileTruncate(FHandle); break;
    // The size is cut to the current position: at position 40 of a 100-byte stream, 60 bytes go.
    case pstInnerStream: FInnerStream->SetSize(FInnerStream->Position()); break;
    case pstOuterStream:
      if (FOuterStream) FOuterStream->SetSize(FOuterStream->Position());
      break;
  }
}

bool TProxyStream::Lock(int64_t Offset, int64_t Length) {
  switch (FProxyStreamType) {
    case pstFile: return DbfLockBytes(FHandle, Offset, Length);
    case pstInnerStream: return true;
    case pstOuterStream: {
      // Offset and length are not passed on. The handler must set the flag, which starts false, to
      // grant the lock.
      if (!OnLockEvent) return true;
      bool success = false;
      OnLockEvent(this, pstOuterStream, FOuterStream, success);
      return success;
    }
  }
  return false;
}

bool TProxyStream::Hold(int64_t Offset, int64_t Length) {
  // Short-circuits, so only a file reaches DbfHoldBytes.
  return FProxyStreamType != pstFile || DbfHoldBytes(FHandle, Offset, Length);
}

bool TProxyStream::Unlock(int64_t Offset, int64_t Length) {
  switch (FProxyStreamType) {
    case pstFile: return DbfUnlockBytes(FHandle, Offset, Length);
    case pstInnerStream: return true;
    case pstOuterStream: {
      if (!OnUnlockEvent) return true;
      bool success = false;
      OnUnlockEvent(this, pstOuterStream, FOuterStream, success);
      return success;
    }
  }
  return false;
}

TFileStamp TProxyStream::Stamp() const { return FProxyStreamType == pstFile ? FileGetStamp(FHandle) : TFileStamp{}; }

// The path as it was mapped at the open, made absolute: a later change of
// the current folder does not move it. Its folder is kept open (or shared,
// ShareFolder): a later move of the folder does not move it either.
void TProxyStream::NoteOpened(std::string DiskPath) {
  FFollower.Reset();
  if (FHandle < 0) {
    FFolder.reset();
    return;
  }
  // Later checks compare the name against the stamp taken at open. FFound and the told flag start
  // over.
  FOpened = FileGetStamp(FHandle);
  FFound = {};
  FReplacementTold = false;
  FDiskPath = std::move(DiskPath);
  std::error_code Error;  // no current folder any more: the path stays as it is
  // Only a relative path is made absolute: with the current folder /srv, data/t.dbf becomes
  // /srv/data/t.dbf. If absolute fails, the relative path stays.
  if (!FDiskPath.empty() && FDiskPath[0] != '/')
    if (const auto Absolute = std::filesystem::absolute(FDiskPath, Error); !Error) FDiskPath = Absolute.string();
  FName = NameOfDiskPath(FDiskPath);
  const std::string Folder = FolderOfDiskPath(FDiskPath);
  // A folder already held, through ShareFolder or an earlier open, is kept when its path matches,
  // so a table and the memo and index files beside it share one open folder; otherwise a new one
  // is opened.
  if (!FFolder || FFolder->Path() != Folder) FFolder = std::make_shared<const TDbfFolder>(Folder);
}

bool TProxyStream::IsFileOnDisk() const {
  // Streams and a closed facade have no name to lose and count as present.
  if (FProxyStreamType != pstFile || !IsOpen()) return true;
  // A folder that could not be kept open (no right to pass it any more,
  // too many open files): its path.
  const bool There = FFolder && FFolder->IsOpen() ? FFolder->Reaches(FName, FOpened, FFound)
                                                  : FileStampOnDisk(FDiskPath).SameFile(FOpened);
  // Reaches updates FFound, which is mutable for that, so the next look can stop at the folder.
  // Only a found name is reported to the follower as checked.
  if (!There) return false;
  FFollower.NameChecked();
  return true;
}

void TProxyStream::CheckFileOnDisk(const char* Who) const {
  if (IsFileOnDisk()) return;
  // Set before the throw, so ReplacementTold reports it until NoteOpened clears it at the next
  // successful open.
  FReplacementTold = true;
  throw EDbfFileError(dffReplaced, FFileName,
                      std::string(Who) + "File \"" + FFileName +
                          "\" was replaced or removed on disk while it was open: open the table again");
}

// Only an open file uses FileGetSize, which leaves the position alone. Every other case goes
// through Seek(0, 2), which moves the position to the end and returns it.
int64_t TProxyStream::Size() { return FProxyStreamType == pstFile && IsOpen() ? FileGetSize(FHandle) : Seek(0, 2); }

bool TProxyStream::StampsAreLocal() const { return FProxyStreamType == pstFile && FileStampsAreLocal(FHandle); }
bool TProxyStream::StampsAreFine() const { return FProxyStreamType == pstFile && FileStampsAreFine(FHandle); }

void TProxyStream::LoadFromFile(const std::string& FileName) {
  // While the source is copied, others may read it but not write it; TFinally closes it on every
  // exit, including a throw.
  int source = FileOpen(FileName, fmOpenRead | fmShareDenyWrite);
  if (source < 0) throw EFOpenError("Cannot open file \"" + FileName + "\"");
  TFinally closeSource([source] { FileClose(source); });
  // 60 KiB per read, into a tagged DbfMemMgr buffer that TFinally releases even when a read or
  // write throws.
  constexpr int Chunk = 61440;
  auto copyInto = [&](auto&& write) {
    void* buffer = DbfMemMgr().AllocTagged("TProxyStream.LoadFromFile", Chunk);
    TFinally release([buffer] { DbfMemMgr().Release(buffer); });
    for (;;) {
      int n = FileRead(source, buffer, Chunk);
      if (n < 0) throw EReadError("Stream read error");
      // A read of 0 ends the copy; a negative one raises EReadError and leaves the target partly
      // written.
      if (n == 0) break;
      write(buffer, n);
    }
  };
  switch (FProxyStreamType) {
    case pstFile:
      // Rewind and cut to empty first, so a source shorter than the old file leaves no old tail; a
      // short write raises EWriteError.
      Seek(0, 0);
      Truncate();
      copyInto([&](const void* b, int n) {
        if (Write(b, n) != n) throw EWriteError("Stream write error");
      });
      Seek(0, 0);
      break;
    case pstInnerStream:
    case pstOuterStream: {
      TStream* target = FProxyStreamType == pstInnerStream ? FInnerStream.get() : FOuterStream;
      // No outer stream: returns without touching anything, and the source is still closed by its
      // TFinally.
      if (target == nullptr) return;
      target->SetSize(0);
      target->SetPosition(0);
      copyInto([&](const void* b, int n) { target->WriteBuffer(b, n); });
      target->SetPosition(0);
      break;
    }
  }
}

}  // namespace vx
