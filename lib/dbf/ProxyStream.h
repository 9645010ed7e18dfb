// The storage floor of the engine: every file it touches (table, memo/LOB,
// index) is reached through one facade, TProxyStream, that hides whether the
// bytes live in a file of the system, in a memory stream the facade owns, or
// in a stream the application hands in. The facade carries the open and share
// flags (TAccessMode) and the one-byte locks of the lock protocol
// (DbfLocks.h). Share modes bind only our own processes on Linux; the locks
// that keep DOS programs away from an exclusive open are in DbfLocks.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbf/DbfFileFollower.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"
#include "rtl/FileStamp.h"
#include "rtl/Persistent.h"

namespace vx {

class TStream;
class TMemoryStream;

// Open and share flags. The mode byte: 0x01 OpenWrite, 0x02 OpenReadWrite,
// 0x10 ShareExclusive, 0x20 ShareDenyWrite, 0x40 ShareDenyNone (OpenRead
// adds no bit). A new mode is OpenRead and ShareExclusive (0x10).
class TAccessMode : public TPersistent {
  VX_CLASS(TAccessMode, TPersistent)

 public:
  TAccessMode() = default;

  // Computes the mode byte from the six flags and keeps it (the cache the lock
  // protocol reads through Mode()).
  unsigned AccessMode();
  // Clears the flags, sets OpenRead, and sets each other flag whose bit is in
  // the low byte of Value. The cache is not refreshed.
  void SetAccessMode(unsigned Value);
  // The mode byte as last computed by AccessMode().
  unsigned Mode() const { return FMode; }

  bool OpenRead = true;
  bool OpenWrite = false;
  bool OpenReadWrite = false;
  bool ShareExclusive = true;
  bool ShareDenyWrite = false;
  bool ShareDenyNone = false;

  void Assign(TPersistent* Source) override;

 private:
  unsigned FMode = 0x10;
};

VX_ENUM(TProxyStreamType, pstFile, pstInnerStream, pstOuterStream);

using TLockEvent =
    Event<void(TObject* Sender, TProxyStreamType ProxyStreamType, TStream* Stream, bool& LockSuccess)>;
using TUnlockEvent =
    Event<void(TObject* Sender, TProxyStreamType ProxyStreamType, TStream* Stream, bool& UnlockSuccess)>;

class TProxyStream : public TPersistent {
  VX_CLASS(TProxyStream, TPersistent)

 public:
  TProxyStream();
  // Closes the file; never frees OuterStream.
  ~TProxyStream() override;

  // Set while the facade is closed.
  TProxyStreamType ProxyStreamType() const { return FProxyStreamType; }
  void SetProxyStreamType(TProxyStreamType Value) { FProxyStreamType = Value; }
  TAccessMode* AccessMode() const { return FAccessMode.get(); }
  void SetAccessMode(TAccessMode* Value) { FAccessMode->Assign(Value); }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  TStream* OuterStream() const { return FOuterStream; }
  void SetOuterStream(TStream* Value) { FOuterStream = Value; }
  TMemoryStream* InnerStream() const { return FInnerStream.get(); }
  int Handle() const { return FHandle; }

  // The handlers of Lock and Unlock for pstOuterStream.
  TLockEvent OnLockEvent;
  TUnlockEvent OnUnlockEvent;

  // pstFile: opens the existing file with the mode byte read from AccessMode
  // (never creates it); a failed open leaves the facade closed without
  // raising. The streams: position 0, open.
  void Open();
  // pstFile: the next Open or CreateFile finds its file's name through the
  // folder Other keeps open (a table's, for its memo and index files), when
  // its file lies in that folder; else it opens the folder itself.
  void ShareFolder(const TProxyStream& Other) { FFolder = Other.FFolder; }
  // pstFile: creates or empties the file, read and write, no sharing. The
  // streams: emptied, open.
  void CreateFile();
  // CreateFile without emptying anything: the file or stream as it stands,
  // at position 0 (a writer empties it once it holds its lock). True when
  // it made the file.
  bool OpenOrCreateFile();
  void Close();
  bool IsOpen() const;
  // Why the last Open or CreateFile left the facade closed: the system's
  // text for a file, else what was missing.
  std::string OpenFailure() const;
  // The system's error number of the last failed Open or CreateFile of the
  // file (0 after one that succeeded, and for the streams).
  int OpenError() const { return FOpenError; }

  // Bytes done, -1 on error (or for an unknown type).
  int Read(void* Buffer, int Count);
  int Write(const void* Buffer, int Count);
  // Reads at Offset: a file without moving its position; a stream after a
  // seek there. Bytes done, -1 on error.
  int ReadAt(int64_t Offset, void* Buffer, int Count);
  // Writes at Offset: a file without moving its position; a stream after a
  // seek there. Bytes done, -1 on error.
  int WriteAt(int64_t Offset, const void* Buffer, int Count);
  // Origin 0 from the beginning, 1 from the position, 2 from the end; the
  // new position, -1 on error.
  int64_t Seek(int64_t Offset, int Origin);
  // The end of the data becomes the current position.
  void Truncate();
  // pstFile: the byte lock (false at once when another open holds it). The
  // inner stream: always true. The outer stream: OnLockEvent decides
  // (LockSuccess preset to false), true without a handler.
  bool Lock(int64_t Offset, int64_t Length);
  // pstFile: the shared byte lock an exclusive or deny-write open holds
  // (DbfHoldBytes), released by Unlock or Close. The streams: true, no other
  // program reaches them.
  bool Hold(int64_t Offset, int64_t Length);
  bool Unlock(int64_t Offset, int64_t Length);
  // pstFile: the file's stamp (rtl/FileStamp.h). The streams: always the
  // same empty stamp, no other program writes them.
  TFileStamp Stamp() const;
  // pstFile: whether the open file is still the one on the disk under its
  // name. Another file moved over the name (mv, rsync, a restore), or the
  // name's removal, leaves the handle on a file nobody reads any more.
  // Found through the folder as it was when the file was opened (the
  // folder kept open: a folder moved or renamed since is not followed, its
  // files stay the open's): one look at the folder, which stands for the
  // name while nothing in the folder changed since the name was last found,
  // else a look at the name too (DbfFileFollower.h: TDbfFolder). The
  // streams: always true.
  bool IsFileOnDisk() const;
  // Raises EDbfFileError (dffReplaced), with a message that starts with Who
  // and names the file, when the file is not IsFileOnDisk: a write to it
  // would be lost.
  void CheckFileOnDisk(const char* Who) const;
  // Whether CheckFileOnDisk has raised since the file was opened: its
  // caller was told that the file is no longer the one on the disk.
  bool ReplacementTold() const { return FReplacementTold; }
  // What the open knows of the file, through the lock protocol's moments
  // (DbfFileFollower.h); every check of the name above counts for it.
  TDbfFileFollower& Follower() const { return FFollower; }
  // pstFile: the open file's size (FileGetSize: its name is not looked
  // at); the streams: their size (the position moves to the end). -1 when
  // it cannot be read.
  int64_t Size();
  // FileStampsAreLocal of the file; false for other kinds of stream.
  bool StampsAreLocal() const;
  // FileStampsAreFine of the file; false for other kinds of stream.
  bool StampsAreFine() const;
  // Replaces the content with the file FileName (opened read-only, others may
  // read); positions at 0. Raises EFOpenError when the file does not open.
  void LoadFromFile(const std::string& FileName);

 private:
  int FHandle = -1;
  int FOpenError = 0;  // errno of the last failed open or create of the file
  // The open file's disk path (absolute), its folder kept open and its
  // name there, and its stamp, for IsFileOnDisk; what the folder found of
  // the name (TDbfFolder::Reaches).
  std::string FDiskPath;
  std::shared_ptr<const TDbfFolder> FFolder;
  std::string FName;
  TFileStamp FOpened;
  mutable TFileStamp FFound;
  mutable bool FReplacementTold = false;
  mutable TDbfFileFollower FFollower{*this};
  void NoteOpened(std::string DiskPath);
  // CreateFile (Empty) or OpenOrCreateFile.
  bool Create(bool Empty);
  std::unique_ptr<TAccessMode> FAccessMode;
  std::string FFileName;
  std::unique_ptr<TMemoryStream> FInnerStream;
  bool FInnerOpen = false;
  TStream* FOuterStream = nullptr;
  bool FOuterOpen = false;
  TProxyStreamType FProxyStreamType = pstFile;
};

}  // namespace vx
