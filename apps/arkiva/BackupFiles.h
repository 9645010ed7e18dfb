// The files of a backup run on the disk. The files a run saves are kept by
// their real Linux paths, found by the folder listing, next to the program
// path that logs show: a name that code page 1250 cannot hold, or two names
// that differ only in letter case, still reach the one file they name. They
// are read as they were when opened. What a run writes goes to a work file
// first (arkiva/WorkFiles.h), which takes the target's place only when it is
// complete: a target is the old file or the whole new one, never a part.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "rtl/FileStream.h"

namespace vx {

class TObject;

// One file that a run saves, as the collection found it.
struct TVxBackupFile {
  std::string Name;      // the program path that logs and progress show (code page 1250)
  std::string Base;      // the folder of its source entry as the set names it (a program path)
  std::string Relative;  // its path below Base as the disk spells it, elements joined by "/"
  std::string DiskPath;  // where it lies
  int64_t Size = 0;      // its size when it was listed
  int Attr = 0;          // its attributes when it was listed (fa... bits)
};

// A file that changed while it was read (its size or its last write): what
// was read may mix its old and its new content. The message names the file:
// "The file "<Name>" changed while it was saved".
VX_DECLARE_EXCEPTION(EVxFileChanged, EReadError);

// A file that a run saves, open for reading by its disk path with a deny-none
// share mode, looked at once, by its handle, when it is opened: Size(), the
// last write and the attributes are what that look found. It gives the bytes
// up to that size and no more, so that a file that keeps growing is still
// read to an end. The bytes given are a picture of one moment or an error:
// when the read that reaches that size (or one that finds the file ended
// before it) sees the file's size or last write differ from what they were
// when it was opened, it raises EVxFileChanged, and the stream is Failed.
// Once that read has found the file unchanged the stream lets its handle go:
// a file read whole holds nothing open while it waits for its turn (reads at
// the end give 0, a read before it raises EReadError). The position is the
// stream's own: seeking asks nothing of the system.
class TVxSourceStream : public THandleStream {
  VX_CLASS(TVxSourceStream, THandleStream)

 public:
  // Name is what messages call the file. Raises EFOpenError "Cannot open
  // file "<Name>". <reason>", also for what is no file (a pipe, a socket, a
  // device: never waited for).
  TVxSourceStream(const std::string& DiskPath, const std::string& Name);
  ~TVxSourceStream() override;

  // Raises EReadError "Cannot read file "<Name>". <reason>" when the system
  // refuses, and EVxFileChanged as above; the stream is then Failed.
  int Read(void* Buffer, int Count) override;
  // The stream is read-only: nothing is written.
  int Write(const void* Buffer, int Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }

  const std::string& Name() const { return FName; }
  // The last write when it was opened: as the system keeps it, and as a DOS
  // date and time; its attributes then (fa... bits). A look by the handle
  // cannot see a symbolic link: faSymLink is never set (the listing that
  // found the file tells it: TVxBackupFile::Attr).
  const struct timespec& Modified() const { return FModified; }
  int Time() const { return FTime; }
  int Attributes() const { return FAttributes; }
  // A read failed: the fault lies with this file, not with what it was copied into.
  bool Failed() const { return FFailed; }

 private:
  // Raises EVxFileChanged unless the file still has the size and last write
  // it had when opened, and Complete (all of it was there to read).
  void CheckUnchanged(bool Complete);

  std::string FName;
  int64_t FSize = 0;
  int64_t FPosition = 0;
  struct timespec FModified {};
  int FTime = -1;
  int FAttributes = 0;
  bool FFailed = false;
};

// Copies the rest of Source into the file TargetDisk: into a work file of
// Prefix in the target's folder first, which gets Source's last-write time,
// goes to the disk and then takes the target's place in one step, keeping
// the replaced target's permissions. The target's folders are created. Progress, when given, receives Max (the bytes
// to copy), Min 0, Position 0 and then the bytes copied after each block, by
// the published property names (as CopyFileProgress gives them). A read-only
// target is not replaced. Raises EFCreateError or EWriteError naming
// TargetName (the name the user knows) with the system's reason, and what
// Source and Progress raise; the target is then as it was, and the work file
// gone.
void CopyToTarget(TVxSourceStream& Source, const std::string& TargetDisk, const std::string& TargetName,
                  const std::string& Prefix, TObject* Progress);

}  // namespace vx
