/*
 * Implements a zip archive component that reads an archive and records changes in a work file,
 * which replaces the archive on Close. Open reads the directory into FEntries, which also indexes
 * each entry by its UTF-8 name. The first change goes through BeginChange, which copies the record
 * bytes below FEnd.DirectoryOffset into a work file in the archive's folder. New entries are
 * written at DirectoryOffset and that offset then moves past them; a deletion only drops the entry
 * and sets FHasHoles. Close compacts or rebuilds the records, writes the central directory and end
 * records, syncs, and renames the work file over the archive; Discard drops the work file instead.
 */
#include "arkiva/VxZip.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "arkiva/WorkFiles.h"
#include "arkiva/ZipCompressor.h"
#include "rtl/ClassBuilder.h"
#include "rtl/CodePages.h"
#include "rtl/DateTime.h"
#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
#include "rtl/FileStream.h"
#include "rtl/Files.h"
#include "rtl/MemoryStream.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// --- Dates ----------------------------------------------------------------------

// The DOS date and time of a date-time; dates outside the years the format
// holds (1980 to 2107) take its first or last moment.
void DosOfDateTime(TDateTime Value, uint16_t& Date, uint16_t& Time) {
  // A result of 0 is taken as a date the format cannot hold. Earlier dates become 1 January 1980
  // 00:00 and later ones become 31 December 2107 23:59:59, which is 86399/86400 of a day past
  // midnight.
  int dos = DateTimeToFileDate(Value);
  if (dos == 0) dos = Value < EncodeDate(1980, 1, 1) ? DateTimeToFileDate(EncodeDate(1980, 1, 1))
                                                    : DateTimeToFileDate(EncodeDate(2107, 12, 31) + 86399.0 / 86400);
  // The high 16 bits are the date and the low 16 bits the time; for example, a dos value of
  // 0x50A16C00 gives Date 0x50A1 and Time 0x6C00.
  Date = static_cast<uint16_t>(static_cast<unsigned>(dos) >> 16);
  Time = static_cast<uint16_t>(dos & 0xFFFF);
}

// Reverses the split in DosOfDateTime, putting the date in the high word. The shift is done in
// unsigned so that a date with its top bit set (years from 2044) keeps its bits instead of
// overflowing an int.
int DosStamp(const TCentralDirectoryFile& C) { return static_cast<int>((unsigned{C.Date} << 16) | C.Time); }

// The permissions of an existing file, to give them to the file that
// replaces it; -1 when there is none. The run-time keeps only the read-only
// attribute, which is not enough to keep a private archive private.
int FileModeOf(const std::string& FileName) {
  std::string disk;
  struct stat st {};
  // -1 when the path cannot be mapped to a disk path or stat fails, as for an archive that does
  // not exist yet.
  if (!TryMapPath(FileName, disk) || ::stat(disk.c_str(), &st) != 0) return -1;
  // Keeps the permission bits with setuid, setgid and sticky, and drops the file type bits.
  return static_cast<int>(st.st_mode & 07777);
}

bool HasNonAscii(const std::string& S) {
  // The cast matters because char may be signed, where bytes from 0x80 up would compare as
  // negative.
  return std::any_of(S.begin(), S.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Steps shared by the stored and the disk name: "\" to "/", the drive, and
// the server and share of a network path.
std::string StripPrefixes(std::string S, bool SaveDriveName) {
  // Backslashes are turned into slashes first, so the later searches for ":/" and "//" cover both
  // kinds of separator.
  std::replace(S.begin(), S.end(), '\\', '/');
  if (SaveDriveName) {
    // With SaveDriveName, only the colon of each ":/" is removed, so "C:/data/a.txt" becomes
    // "C/data/a.txt". Otherwise everything up to the first ":/" goes, giving "data/a.txt".
    for (size_t p; (p = S.find(":/")) != std::string::npos;) S.erase(p, 1);
  } else if (const size_t p = S.find(":/"); p != std::string::npos) {
    S.erase(0, p + 2);
  }
  // A network path such as "\\srv\share\x" is "//srv/share/x" by now. The first "//" drops what
  // comes before it, then two elements, leaving "x". When fewer slashes remain, the rest is erased
  // whole.
  if (const size_t p = S.find("//"); p != std::string::npos) {
    S.erase(0, p + 2);
    for (int part = 0; part < 2; ++part) {
      const size_t slash = S.find('/');
      S.erase(0, slash == std::string::npos ? S.size() : slash + 1);
    }
  }
  return S;
}

// The stored name, flags and Unicode path field of an entry named Name (UTF-8,
// or the bytes of a Linux name that is not UTF-8), by the rules in VxZip.h.
void SetStoredName(TLocalFile& Local, const std::string& Name) {
  // A name that is not valid UTF-8 is stored as its bytes, with no UTF-8 flag and no Unicode path
  // field.
  if (InvalidUtf8Offset(Name) != std::string::npos) {
    Local.Name = Name;
    return;
  }
  const std::string ansi = Utf8ToAnsi(Name);
  // The round trip through the ANSI code page shows whether the name loses nothing there. Only
  // then is it stored in the OEM code page; otherwise it is stored as UTF-8 with ZipFlagUtf8 set.
  if (AnsiToUtf8(ansi) == Name) {
    Local.Name = CharToOem(ansi);
  } else {
    Local.Name = Name;
    Local.Flags |= ZipFlagUtf8;
  }
  // Each non-ASCII name also gets the Unicode path field, which carries the UTF-8 form beside the
  // stored bytes.
  if (HasNonAscii(Name)) Local.Extra = ZipUnicodePathField(Local.Name, Name);
}

// The UTF-8 name by which an entry stored as Name is found again: what
// ZipUnicodeName reads back from the records SetStoredName makes.
std::string ZipNameKey(const std::string& Name) {
  // A stored name that is valid UTF-8 is used as it is; any other is converted from the OEM code
  // page.
  return InvalidUtf8Offset(Name) == std::string::npos ? Name : OemToUtf8(Name);
}

// A write to an archive failed: the error names the archive, the file the
// user knows (not its work file), with the system's reason.
[[noreturn]] void RaiseArchiveWriteError(const std::string& Archive, int Error) {
  // An error code of 0 becomes EIO, so the message always gives a failure reason.
  throw EWriteError("Cannot write file \"" + Archive + "\". " + SysErrorMessage(Error != 0 ? Error : EIO));
}

// The working copy of an archive: a work file that errors call by the
// archive's own name. Its position is its own, each read and write one call
// at it: an entry's record costs the system one write. What it has written
// goes on its way to the disk every few megabytes, so that the flush before
// the archive takes its name waits for little more than the directory.
class TZipWorkStream : public THandleStream {
 public:
  // The stream takes ownership of Handle; the destructor closes it.
  TZipWorkStream(int Handle, std::string ArchiveName) : THandleStream(Handle), FArchiveName(std::move(ArchiveName)) {}
  ~TZipWorkStream() override { FileClose(FHandle); }

  int Read(void* Buffer, int Count) override {
    // Reads at FPosition without moving the handle's own file pointer, so the stream keeps its
    // position by itself. A short read is returned as it is; only a negative count raises.
    const int n = FileReadAt(FHandle, FPosition, Buffer, Count);
    if (n < 0) throw EReadError("Cannot read file \"" + FArchiveName + "\". " + SysErrorMessage(GetLastOSError()));
    FPosition += n;
    return n;
  }
  int Write(const void* Buffer, int Count) override {
    // A short write counts as a failure, just like an error.
    if (FileWriteAt(FHandle, FPosition, Buffer, Count) != Count)
      RaiseArchiveWriteError(FArchiveName, GetLastOSError());
    FPosition += Count;
    // Only started, never waited for; where the file system cannot, the
    // flush does it all.
    if (FPosition - FWrittenBack >= WriteBackBytes) {
      ::sync_file_range(FHandle, FWrittenBack, FPosition - FWrittenBack, SYNC_FILE_RANGE_WRITE);
      // The mark moves to FPosition, so the next write-back covers only the newer bytes. For
      // example, 20 MiB written in small pieces starts write-backs at about 8 and 16 MiB.
      FWrittenBack = FPosition;
    }
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // soEnd finds the file's length by seeking the handle; a failed seek gives a negative base.
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FileSeek(FHandle, 0, soFromEnd);
    if (base < 0 || base + Offset < 0) {
      // A negative base comes from a failed FileSeek, which has already set errno; a target before
      // the start sets EINVAL. Either way the position stays where it was and -1 is returned.
      if (base >= 0) errno = EINVAL;
      return -1;
    }
    return FPosition = base + Offset;
  }
  void SetSize(int64_t NewSize) override {
    if (FileSeek(FHandle, NewSize, soFromBeginning) < 0 || !FileTruncate(FHandle))
      RaiseArchiveWriteError(FArchiveName, GetLastOSError());
    FPosition = NewSize;
    // Lowering the mark makes bytes written after a shrink count again from the new end.
    FWrittenBack = std::min(FWrittenBack, NewSize);
  }

 private:
  // 8 MiB.
  static constexpr int64_t WriteBackBytes = 8 << 20;
  std::string FArchiveName;
  int64_t FPosition = 0;
  int64_t FWrittenBack = 0;  // what was started on its way to the disk
};

// A name that cannot leave the folder it is extracted into: no leading "/",
// no empty, "." or ".." elements. A trailing "/" (a folder entry) stays.
std::string RelativeName(const std::string& S) {
  std::string out;
  size_t start = 0;
  // `<=` lets the loop visit the empty element after a trailing slash, which is dropped. For
  // example, "/a/./b/../c/" gives the elements "", a, ., b, .., c and "", and becomes "a/b/c/":
  // ".." is removed, not resolved.
  while (start <= S.size()) {
    size_t end = S.find('/', start);
    if (end == std::string::npos) end = S.size();
    const std::string element = S.substr(start, end - start);
    if (!element.empty() && element != "." && element != "..") {
      if (!out.empty()) out += '/';
      out += element;
    }
    start = end + 1;
  }
  // A name made only of slashes and dots gives an empty result, with no slash added.
  if (!out.empty() && !S.empty() && S.back() == '/') out += '/';
  return out;
}

}  // namespace

// --- Entries ------------------------------------------------------------------

VX_CLASS_IMPL(TVxZipEntriesEntry) {}
VX_CLASS_IMPL(TVxZipEntries) {}

// FileDateToDateTime raises EConvertError for fields that do not form a date, and the entry then
// reports 0.
TDateTime TVxZipEntriesEntry::DateTime() const {
  try {
    return FileDateToDateTime(DosStamp(FRecord.Central));
  } catch (const EConvertError&) {
    return 0;  // an archive of another program may hold no valid date
  }
}

int TVxZipEntriesEntry::DosDateTime() const { return DosStamp(FRecord.Central); }

int TVxZipEntriesEntry::Kind() const {
  const uint16_t method = FRecord.Central.Method;
  // Methods other than 8 and 9 (deflate and deflate64) give 5. For those two, flag bits 1 and 2
  // hold the deflate option: 0 normal, 1 maximum, 2 fast, 3 super fast.
  if (method != 8 && method != 9) return 5;
  return (FRecord.Central.Flags >> 1) & 3;
}

TVxZipEntries::~TVxZipEntries() { ClearEntries(); }

// FClearing stops Notify from taking each item out of FByName one by one; the map is then emptied
// whole and FValid reset.
void TVxZipEntries::ClearEntries() {
  FClearing = true;
  Clear();
  FClearing = false;
  FByName.clear();
  FValid = false;
}

TVxZipEntriesEntry* TVxZipEntries::AddRecord(TZipRecord Record) {
  auto* e = static_cast<TVxZipEntriesEntry*>(Add());
  e->FRecord = std::move(Record);
  e->FUnicodeName = ZipUnicodeName(e->FRecord.Central);
  // Names may repeat: each entry is appended to its name's list in the order added.
  FByName[e->FUnicodeName].push_back(e);
  return e;
}

void TVxZipEntries::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  inherited::Notify(Item, Action);
  // Only items leaving the collection (cnExtracting, as by Delete) are unindexed, and not during
  // ClearEntries.
  if (Action != cnExtracting || FClearing) return;
  auto* e = static_cast<TVxZipEntriesEntry*>(Item);
  const auto it = FByName.find(e->FUnicodeName);
  if (it == FByName.end()) return;
  std::erase(it->second, e);
  // An emptied list is removed, so Find never calls front() on an empty vector.
  if (it->second.empty()) FByName.erase(it);
}

TVxZipEntriesEntry* TVxZipEntries::Find(const std::string& UnicodeName) const {
  const auto it = FByName.find(UnicodeName);
  // With duplicate names, the entry added first is returned.
  return it == FByName.end() ? nullptr : it->second.front();
}

// --- The component ------------------------------------------------------------------

VX_CLASS_IMPL(TVxZip) {
  // The setters that do nothing keep IsZipFile, FileNames and ComponentVersion from being changed
  // through properties; ReadOnly has no setter at all.
  P.Prop("FileName", &TVxZip::FileName, &TVxZip::SetFileName);
  P.Prop("IsZipFile", &TVxZip::IsZipFile, [](TVxZip&, bool) {}).Default(false);
  P.Prop("SaveMethod", &TVxZip::SaveMethod, &TVxZip::SetSaveMethod).Default(FastSave);
  P.Prop("StoreRelativePath", &TVxZip::StoreRelativePath, &TVxZip::SetStoreRelativePath).Default(true);
  P.Prop("StoreFolders", &TVxZip::StoreFolders, &TVxZip::SetStoreFolders).Default(true);
  P.Prop("CompressionType", &TVxZip::CompressionType, &TVxZip::SetCompressionType).Default(ctMaximum);
  P.Prop("Comment", &TVxZip::Comment, &TVxZip::SetComment);
  P.Prop("FileNames", &TVxZip::FileNames, [](TVxZip&, TStrings*) {});
  P.Prop("UseTempFiles", &TVxZip::UseTempFiles, &TVxZip::SetUseTempFiles).Default(false);
  P.Prop("OverwriteAction", &TVxZip::OverwriteAction, &TVxZip::SetOverwriteAction).Default(oaSkip);
  P.Prop("ComponentVersion", &TVxZip::ComponentVersion, [](TVxZip&, const std::string&) {});
  P.Prop("ReadOnly", &TVxZip::ReadOnly).Default(false);
  P.Prop("ApplyAtributes", &TVxZip::ApplyAtributes, &TVxZip::SetApplyAtributes).Default(true);
  P.Prop("Active", &TVxZip::Active, &TVxZip::SetActive).Default(false);
  P.Prop("SaveDriveName", &TVxZip::SaveDriveName, &TVxZip::SetSaveDriveName).Default(false);
  P.Prop("OnCompressFile", &TVxZip::OnCompressFile);
  P.Prop("OnDecompressFile", &TVxZip::OnDecompressFile);
  P.Prop("OnZipChange", &TVxZip::OnZipChange);
  P.Prop("OnZipOpen", &TVxZip::OnZipOpen);
  P.Prop("OnAddItem", &TVxZip::OnAddItem);
  P.Prop("OnNewItem", &TVxZip::OnNewItem);
  P.Prop("OnRebuildZip", &TVxZip::OnRebuildZip);
  P.Prop("OnRemoveItems", &TVxZip::OnRemoveItems);
  P.Prop("OnOverwriteFile", &TVxZip::OnOverwriteFile);
}

TVxZip::TVxZip(TComponent* AOwner)
    : TComponent(AOwner),
      FComment(std::make_unique<TStringList>()),
      FFileNames(std::make_unique<TStringList>()),
      FCompressor(std::make_unique<TZipCompressor>()) {
  // Each change to the comment's lines goes to CommentChanged, except where FSettingComment is set
  // while the code loads the lines itself.
  FComment->OnChange = [this](TObject*) { CommentChanged(); };
}

TVxZip::~TVxZip() {
  // Detached first, so the Clear in CloseStream cannot call back into a component being destroyed.
  FComment->OnChange = nullptr;
  CloseStream();
}

void TVxZip::ZipChange(TObject* Sender, int ChangeType) {
  if (OnZipChange) OnZipChange(Sender, ChangeType);
}

std::string TVxZip::ZipStoredName(const std::string& Path, bool SaveDriveName) {
  // Same steps as ZipStoredNameUtf8, but ends in the OEM code page instead of UTF-8. ZipDiskName
  // below does not apply RelativeName.
  return CharToOem(RelativeName(StripPrefixes(Path, SaveDriveName)));
}

std::string TVxZip::ZipStoredNameUtf8(const std::string& Path, bool SaveDriveName) {
  return AnsiToUtf8(RelativeName(StripPrefixes(Path, SaveDriveName)));
}

std::string TVxZip::ZipDiskName(const std::string& Name, bool SaveDriveName) {
  std::string s = StripPrefixes(Name, SaveDriveName);
  std::replace(s.begin(), s.end(), '/', '\\');
  return OemToChar(s);
}

std::string TVxZip::StoredNameOf(const std::string& Path) const {
  // With StoreRelativePath off, only the file name part is stored. The result is ANSI text.
  return RelativeName(StripPrefixes(FStoreRelativePath ? Path : ExtractFileName(Path), FSaveDriveName));
}

TVxZipEntriesEntry* TVxZip::FindStored(const std::string& StoredAnsi) const {
  // Takes an ANSI name as made by StoredNameOf, unlike FindEntry, which takes a name in the form
  // written into the records.
  return FEntries.Find(AnsiToUtf8(StoredAnsi));
}

TVxZipEntriesEntry* TVxZip::FindEntry(const std::string& StoredName) const {
  return FEntries.Find(ZipNameKey(StoredName));
}

void TVxZip::SetCompressionType(TZipCompressionType Value) {
  // What was read ahead is deflated at the level it was asked for.
  FCompressor->DropReadAhead();
  // ctUnknown is kept as ctNormal, which Level turns into Z_DEFAULT_COMPRESSION.
  FCompressionType = Value == ctUnknown ? ctNormal : Value;
}

int TVxZip::Threads() const { return FCompressor->Threads(); }

void TVxZip::SetThreads(int Value) { FCompressor->SetThreads(Value); }

int TVxZip::Level() const {
  // zlib levels: 9 is the smallest output, 1 the fastest, and 0 stores the data uncompressed.
  switch (FCompressionType) {
    case ctMaximum: return 9;
    case ctFast:
    case ctSuperFast: return 1;
    case ctNone: return 0;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

TStrings* TVxZip::Comment() const { return FComment.get(); }

void TVxZip::SetComment(TStrings* Value) { FComment->Assign(Value); }

// The comment's lines changed: a different text becomes a change of the open
// archive; without one, or when it cannot be written, the lines go back.
void TVxZip::CommentChanged() {
  if (FSettingComment) return;
  // With no archive open the text counts as empty, which matches the cleared FCommentBytes, so any
  // lines typed in are put back to empty.
  const std::string text = FIsZipFile ? FComment->Text() : std::string();
  auto restore = [this] {
    FSettingComment = true;
    FComment->SetText(FCommentBytes);
    FSettingComment = false;
  };
  if (text == FCommentBytes) {
    if (!FIsZipFile) restore();
    return;
  }
  try {
    // Zip16Max is the limit of the end record's 16-bit comment length. BeginChange can also throw,
    // as for a read-only archive; in both cases the old lines return before the error is raised
    // again.
    if (text.size() > Zip16Max) throw EInvalidOperation("The zip comment is longer than 65535 bytes");
    BeginChange();
  } catch (...) {
    restore();
    throw;
  }
  // Recorded only once the work file exists; WriteDirectory writes these bytes at Close.
  FCommentBytes = text;
}

TStrings* TVxZip::FileNames() {
  if (FNamesStale) {
    FFileNames->BeginUpdate();
    FFileNames->Clear();
    for (int i = 0; i < FEntries.Count(); ++i) {
      std::string s = Utf8ToAnsi(FEntries[i]->UnicodeName());
      for (size_t p; (p = s.find("//")) != std::string::npos;) s.erase(p, 1);
      std::replace(s.begin(), s.end(), '/', '\\');
      if (const size_t p = s.find(":\\"); p != std::string::npos) s.erase(0, p + 2);
      FFileNames->Add(s);
    }
    FFileNames->EndUpdate();
    FNamesStale = false;
  }
  return FFileNames.get();
}

void TVxZip::SetActive(bool Value) {
  // With no FileName, setting Active does nothing.
  if (FFileName.empty()) return;
  if (Value)
    Open(FFileName);
  else
    Close();
}

// --- Opening and closing ------------------------------------------------------------

void TVxZip::CreateArchive(const std::string& Path) {
  Close();
  const int attrs = FileGetAttr(Path);
  // An existing read-only file is refused before anything is closed or created.
  if (attrs != -1 && (attrs & faReadOnly))
    throw EFCreateError("Cannot create file \"" + Path + "\". The file is read-only.");
  FFileMode = FileModeOf(Path);
  FFileName = FArchivePath = Path;
  FEnd = TZipEndOfDirectory();
  FRecordsStart = 0;
  // FIsZipFile must be true first, since BeginChange refuses otherwise. With FStream null,
  // BeginChange copies nothing and leaves an empty work file; the file at Path appears only when
  // Close renames it.
  FEntries.FValid = true;
  FIsZipFile = true;
  try {
    BeginChange();
  } catch (...) {
    // On failure nothing stays open.
    CloseStream();
    throw;
  }
  FNamesStale = true;
  ZipChange(this, zcOpened);
}

void TVxZip::Open(const std::string& Path) {
  // Close commits any pending changes to the previous archive first.
  Close();
  OpenFile(Path);
  FFileName = Path;
}

void TVxZip::OpenFile(const std::string& Path) {
  const int attrs = FileGetAttr(Path);
  if (attrs == -1) throw EFOpenError("File \"" + Path + "\" not found!");
  // Opened only for reading: changes go to the work file, never to this stream.
  FStream = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyNone);
  FArchivePath = Path;
  FReadOnly = attrs & faReadOnly;
  FFileMode = FileModeOf(Path);

  TZipDirectory dir;
  ReadZipDirectory(*FStream, dir, [this](int Current, int Total) {
    if (OnZipOpen) OnZipOpen(this, Current, Total);
  });
  // A file that is not a zip is closed again, but zcOpened is still reported, with IsZipFile
  // false.
  if (!dir.Valid) {
    CloseStream();
  } else {
    FEnd = dir.End;
    FDamaged = dir.Damaged;
    FRecordsStart = FEnd.DirectoryOffset;
    FEntries.BeginUpdate();
    for (TZipRecord& r : dir.Records) {
      // FRecordsStart ends as the lowest local header offset, at most the directory offset.
      // Compact moves records down from there, leaving any bytes before the first record in place.
      FRecordsStart = std::min(FRecordsStart, r.Central.LocalOffset);
      FEntries.AddRecord(std::move(r));
    }
    FEntries.EndUpdate();
    FEntries.FValid = true;
    FIsZipFile = true;
    FCommentBytes = dir.Comment;
    FSettingComment = true;
    FComment->SetText(FCommentBytes);
    FSettingComment = false;
  }
  FNamesStale = true;
  ZipChange(this, zcOpened);
}

void TVxZip::CloseStream() {
  FCompressor->DropReadAhead();
  FStream.reset();
  // Any uncommitted work file is deleted, so changes not committed by Close are lost.
  if (!FWorkPath.empty()) ::unlink(FWorkPath.c_str());
  FWorkPath.clear();
  FEntries.ClearEntries();
  FIsZipFile = false;
  FReadOnly = false;
  FDamaged = false;
  FHasHoles = false;
  FEnd = TZipEndOfDirectory();
  FCommentBytes.clear();
  FSettingComment = true;
  FComment->Clear();
  FSettingComment = false;
  FNamesStale = true;
}

void TVxZip::Close() {
  // Only an archive with a work file has anything to write.
  if (FStream && !FWorkPath.empty()) {
    try {
      if (FSaveMethod == RebuildAll)
        Rebuild();
      else if (FHasHoles)
        Compact();
      WriteDirectory();
      // Onto the disk before the name: a crash must not leave an empty file
      // where the previous archive was.
      if (::fsync(FStream->Handle()) != 0) RaiseArchiveWriteError(FArchivePath, GetLastOSError());
      FStream.reset();
      // The work file sits in the archive's folder (see NewWorkFile), so rename replaces the
      // archive in one step on the same file system.
      if (::rename(FWorkPath.c_str(), MapPath(FArchivePath).c_str()) != 0)
        throw EFCreateError("Cannot create file \"" + FArchivePath + "\". " + SysErrorMessage(GetLastOSError()));
      // Cleared so CloseStream does not unlink a path that no longer names the work file.
      FWorkPath.clear();
    } catch (...) {
      // After any failure the work file is deleted and the component is closed; zcClosed is
      // reported before the error is raised again.
      CloseStream();
      ZipChange(this, zcClosed);
      throw;
    }
  }
  CloseStream();
  ZipChange(this, zcClosed);
}

void TVxZip::Discard() {
  CloseStream();
  ZipChange(this, zcClosed);
}

std::unique_ptr<THandleStream> TVxZip::NewWorkFile(std::string& Path) {
  // A path that cannot be mapped raises its own clear error.
  const int handle = CreateWorkFile(FolderOfDiskPath(MapPath(FArchivePath)), FWorkFilePrefix, Path);
  if (handle < 0)
    throw EFCreateError("Cannot create file \"" + FArchivePath + "\". " + SysErrorMessage(GetLastOSError()));
  // The new file gets the permissions of the archive it will replace; a negative mode means there
  // was no file to copy them from.
  if (FFileMode >= 0) ::fchmod(handle, static_cast<mode_t>(FFileMode));
  return std::make_unique<TZipWorkStream>(handle, FArchivePath);
}

void TVxZip::BeginChange() {
  if (!FIsZipFile) throw EInvalidOperation("No zip archive is open");
  // Once a work file exists, further changes reuse it.
  if (!FWorkPath.empty()) return;
  if (FReadOnly) throw EFCreateError("Cannot create file \"" + FArchivePath + "\". The file is read-only.");
  std::string path;
  std::unique_ptr<THandleStream> work = NewWorkFile(path);
  try {
    // Copies the bytes from offset 0 up to the old directory; new records are written from
    // DirectoryOffset, and WriteDirectory rewrites the directory at Close.
    if (FStream) CopyZipBytes(*FStream, 0, *work, 0, FEnd.DirectoryOffset);
  } catch (...) {
    // On failure the work file goes and the original read stream stays open.
    work.reset();
    ::unlink(path.c_str());
    throw;
  }
  FStream = std::move(work);
  FWorkPath = path;
}

// --- Adding and deleting ------------------------------------------------------------

TVxZipEntriesEntry* TVxZip::AddFile(const std::string& Path) { return AddFileAs(Path, Path); }

TVxZipEntriesEntry* TVxZip::AddFileAs(const std::string& Path, const std::string& StoredAs) {
  const int attrs = FileGetAttr(Path);
  // A missing file gives nullptr instead of an error.
  if (attrs == -1) return nullptr;
  TFileStream source(Path, fmOpenRead | fmShareDenyNone);
  const int age = FileGetDate(source.Handle());
  // The entry takes the file's date, or Now when FileGetDate fails.
  return AddItem(StoredAs, attrs, &source, age == -1 ? Now() : FileDateToDateTime(age));
}

TVxZipEntriesEntry* TVxZip::AddItem(const std::string& Name, int Attributes, TStream* Stream, TDateTime DateTime,
                                    const TZipReadAhead& Ahead) {
  const std::string stored = StoredNameOf(Name);
  if (stored.empty()) throw EInvalidOperation("No name to store for \"" + Name + "\"");
  // The size passed on is what the stream holds from its current position to its end.
  if (OnNewItem) OnNewItem(this, Name, Stream->Size() - Stream->Position());
  TVxZipEntriesEntry* entry = AddNamed(AnsiToUtf8(stored), Attributes, Stream, DateTime, Ahead);
  if (OnAddItem) OnAddItem(this, Name);
  return entry;
}

TVxZipEntriesEntry* TVxZip::AddItemUtf8(const std::string& StoredName, int Attributes, TStream* Stream,
                                        TDateTime DateTime, const TZipReadAhead& Ahead) {
  // Without StoreRelativePath, only the part after the last "/" is kept.
  const size_t folder = StoredName.rfind('/');
  const std::string name =
      RelativeName(FStoreRelativePath || folder == std::string::npos ? StoredName : StoredName.substr(folder + 1));
  const std::string shown = FileNameForDisplay(name);
  if (name.empty()) throw EInvalidOperation("No name to store for \"" + FileNameForDisplay(StoredName) + "\"");
  if (OnNewItem) OnNewItem(this, shown, Stream->Size() - Stream->Position());
  TVxZipEntriesEntry* entry = AddNamed(name, Attributes, Stream, DateTime, Ahead);
  if (OnAddItem) OnAddItem(this, shown);
  return entry;
}

TVxZipEntriesEntry* TVxZip::AddNamed(const std::string& StoredName, int Attributes, TStream* Stream,
                                     TDateTime DateTime, const TZipReadAhead& Ahead) {
  BeginChange();
  const int count = FEntries.Count();
  // Snapshot for undoing: on failure, each entry added since (folders included) is deleted, the
  // offset restored and the work file cut back to it.
  const uint64_t end = FEnd.DirectoryOffset;
  try {
    if (FStoreFolders && FStoreRelativePath) AddFolders(StoredName);
    return AddStream(StoredName, Attributes, Stream, DateTime, Ahead);
  } catch (...) {
    while (FEntries.Count() > count) FEntries.Delete(FEntries.Count() - 1);
    FEnd.DirectoryOffset = end;
    FNamesStale = true;
    try {
      FStream->SetSize(static_cast<int64_t>(end));
    } catch (const Exception&) {
      // The bytes behind the directory offset are overwritten or cut by Close.
    }
    throw;
  }
}

void TVxZip::AddFolders(const std::string& StoredName) {
  // Every folder above the entry, from the outermost; not the entry itself
  // when it is a folder.
  for (size_t p = StoredName.find('/'); p != std::string::npos && p + 1 < StoredName.size();
       p = StoredName.find('/', p + 1)) {
    const std::string prefix = StoredName.substr(0, p + 1);
    // Folders already present are not added again.
    if (FindEntry(prefix)) continue;
    TMemoryStream empty;
    AddStream(prefix, faDirectory, &empty, Now());
  }
}

TVxZipEntriesEntry* TVxZip::AddStream(const std::string& StoredName, int Attributes, TStream* Stream,
                                      TDateTime DateTime, const TZipReadAhead& Ahead) {
  // Repeated here because AddFolders calls AddStream directly.
  BeginChange();
  TZipRecord r;
  TLocalFile& local = r.Local;
  SetStoredName(local, StoredName);
  DosOfDateTime(DateTime, local.Date, local.Time);
  const uint64_t pos = FEnd.DirectoryOffset;
  FCurrentSize = Stream->Size() - Stream->Position();
  // Writes the local header and data at pos and returns their total size; it also fills in local's
  // method, CRC and sizes.
  const uint64_t size = FCompressor->WriteEntry(
      *FStream, pos, local, *Stream, FCurrentSize, Level(),
      [this](int64_t Current, int64_t Total) {
        if (OnCompressFile) OnCompressFile(this, Current, Total);
      },
      Ahead);

  TCentralDirectoryFile& c = r.Central;
  c.VersionMadeBy = ZipVersion;
  c.VersionNeeded = local.VersionNeeded;
  c.Flags = local.Flags;
  c.Method = local.Method;
  c.Time = local.Time;
  c.Date = local.Date;
  c.Crc32 = local.Crc32;
  c.CompressedSize = local.CompressedSize;
  c.UncompressedSize = local.UncompressedSize;
  // Only the low 16 bits of Attributes are kept.
  c.ExternalAttributes = static_cast<uint32_t>(Attributes) & 0xFFFF;
  c.LocalOffset = pos;
  c.Name = local.Name;
  c.Extra = local.Extra;
  // The header size is the total minus the compressed data, which Compact and Rebuild use to move
  // whole records.
  r.LocalHeaderSize = static_cast<uint32_t>(size - local.CompressedSize);
  r.LocalValid = true;
  FEnd.DirectoryOffset = pos + size;

  // An older entry with the same name is replaced. FUpdating holds back zcDeleted so that only
  // zcAdded is reported, and the old record's bytes become a hole.
  TVxZipEntriesEntry* old = FindEntry(StoredName);
  TVxZipEntriesEntry* entry = FEntries.AddRecord(std::move(r));
  if (old) {
    FUpdating = true;
    DeleteEntry(old->Index());
    FUpdating = false;
  }
  FNamesStale = true;
  if (!FUpdating) ZipChange(this, zcAdded);
  return entry;
}

void TVxZip::DeleteEntry(int Index) {
  BeginChange();
  FEntries.Delete(Index);
  // The record's bytes stay in the work file until Compact at Close removes them.
  FHasHoles = true;
  FNamesStale = true;
  if (!FUpdating) ZipChange(this, zcDeleted);
}

bool TVxZip::ReadAhead(TZipOpenSource Open, int64_t ExpectedSize, TZipReadAhead& Ahead) {
  // Reset first, so a false result leaves Ahead empty; no read-ahead starts without an open
  // archive.
  Ahead = {};
  return FIsZipFile && FCompressor->ReadAhead(std::move(Open), ExpectedSize, Level(), Ahead);
}

std::shared_ptr<TStream> TVxZip::TakeSource(const TZipReadAhead& Ahead) { return FCompressor->TakeSource(Ahead); }

// --- Queries ------------------------------------------------------------------

bool TVxZip::IsNewFile(const std::string& Path) { return FindStored(StoredNameOf(Path)) == nullptr; }

bool TVxZip::IsModifiedFile(const std::string& Path) {
  const TVxZipEntriesEntry* e = FindStored(StoredNameOf(Path));
  // A file that is not in the archive is not counted as modified; NeedsAdding covers both cases.
  return e && FileAge(Path) != DosStamp(e->CentralDirectory());
}

bool TVxZip::NeedsAdding(const std::string& Path) { return IsNewFile(Path) || IsModifiedFile(Path); }

int TVxZip::IndexOfName(const std::string& Path) {
  const TVxZipEntriesEntry* e = FindStored(StoredNameOf(Path));
  return e ? e->Index() : -1;
}

// --- Writing the archive out ------------------------------------------------------------

namespace {

[[noreturn]] void RaiseCannotMove(const std::string& Archive, const TVxZipEntriesEntry* Entry) {
  throw EReadError("The archive \"" + Archive + "\" is damaged: the record of \"" +
                   Utf8ToAnsi(Entry->UnicodeName()) + "\" cannot be moved");
}

}  // namespace

void TVxZip::Compact() {
  std::vector<TVxZipEntriesEntry*> live;
  for (int i = 0; i < FEntries.Count(); ++i) live.push_back(FEntries[i]);
  std::sort(live.begin(), live.end(), [](const TVxZipEntriesEntry* a, const TVxZipEntriesEntry* b) {
    return a->FRecord.Central.LocalOffset < b->FRecord.Central.LocalOffset;
  });
  // Records are moved in offset order, each down to the cursor, so a copy never lands on a record
  // not yet moved. For example, records of 100, 50 (deleted) and 80 bytes at offsets 0, 100 and
  // 150 become 0 and 100, and the directory starts at 180.
  uint64_t cursor = FRecordsStart;
  for (TVxZipEntriesEntry* e : live) {
    TZipRecord& r = e->FRecord;
    // A record that was not read whole or that overlaps the one before it stops the save.
    if (!r.LocalValid || r.Central.LocalOffset < cursor) RaiseCannotMove(FArchivePath, e);
    if (r.Central.LocalOffset != cursor) {
      CopyZipBytes(*FStream, r.Central.LocalOffset, *FStream, cursor, r.RecordSize());
      r.Central.LocalOffset = cursor;
    }
    cursor += r.RecordSize();
  }
  FEnd.DirectoryOffset = cursor;
  FHasHoles = false;
}

void TVxZip::Rebuild() {
  const int count = FEntries.Count();
  for (int i = 0; i < count; ++i)
    if (OnRemoveItems) OnRemoveItems(this, i, count - 1);
  std::string path;
  std::unique_ptr<THandleStream> out = NewWorkFile(path);
  try {
    uint64_t cursor = 0;
    for (int i = 0; i < count; ++i) {
      TZipRecord& r = FEntries[i]->FRecord;
      if (!r.LocalValid) RaiseCannotMove(FArchivePath, FEntries[i]);
      // Records are copied in collection order from offset 0, so bytes before the first record are
      // not carried over.
      CopyZipBytes(*FStream, r.Central.LocalOffset, *out, cursor, r.RecordSize());
      r.Central.LocalOffset = cursor;
      cursor += r.RecordSize();
      if (OnRebuildZip) OnRebuildZip(this, i, count - 1);
    }
    FEnd.DirectoryOffset = cursor;
  } catch (...) {
    out.reset();
    ::unlink(path.c_str());
    throw;
  }
  FStream = std::move(out);
  ::unlink(FWorkPath.c_str());
  FWorkPath = path;
  FRecordsStart = 0;
  FHasHoles = false;
}

void TVxZip::WriteDirectory() {
  const bool rebuilding = FSaveMethod == RebuildAll;
  const int count = FEntries.Count();
  uint64_t pos = FEnd.DirectoryOffset, size = 0;
  FStream->SetPosition(static_cast<int64_t>(pos));
  std::string buffer;
  auto flush = [&] {
    WriteZipBytes(*FStream, buffer.data(), static_cast<int64_t>(buffer.size()));
    pos += buffer.size();
    buffer.clear();
  };
  for (int i = 0; i < count; ++i) {
    const std::string record = EncodeCentralRecord(FEntries[i]->FRecord.Central);
    size += record.size();
    buffer += record;
    // Records are gathered in a buffer and written once it reaches about 1 MiB.
    if (buffer.size() >= (1 << 20)) flush();
    if (rebuilding && OnRebuildZip) OnRebuildZip(this, i, count - 1);
  }
  // A single-disk archive: all disk numbers are 0.
  FEnd.DiskNumber = FEnd.DirectoryDisk = 0;
  FEnd.EntriesOnDisk = FEnd.EntriesTotal = static_cast<uint64_t>(count);
  FEnd.DirectorySize = size;
  FEnd.CommentLength = static_cast<uint16_t>(FCommentBytes.size());
  buffer += EncodeEndRecords(FEnd, FEnd.DirectoryOffset + size, FCommentBytes);
  flush();
  // Cuts off any bytes past the end records, such as an older, longer directory.
  FStream->SetSize(static_cast<int64_t>(pos));
  // A last 100 of 100 marks the end of the rebuild's progress.
  if (rebuilding && OnRebuildZip) OnRebuildZip(this, 100, 100);
}

}  // namespace vx
