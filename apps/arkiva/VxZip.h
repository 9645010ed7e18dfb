// TVxZip: writes PKZIP archives (stored and deflate) and reads back their
// directory; the backup worker creates or opens an archive with it, adds the
// files one by one, asks whether a file is new or changed against another
// archive, and closes it. It never extracts.
//
// An archive is changed only under a temporary name in its folder (a work
// file, arkiva/WorkFiles.h): the first change of an existing archive copies
// its entries there, new entries are appended as their data is read, and
// Close writes the directory and gives the archive its name. Until then the
// archive on disk is untouched, and Discard (or destroying the component)
// drops the changes. An add that fails or is aborted by a handler leaves the
// archive as it was before that add. Errors in writing the archive name the
// archive, not its work file.
//
// Stored names are relative (no drive unless SaveDriveName makes it a folder,
// no leading "/", no "." or ".." elements). A name that code page 1250 can
// hold is stored in code page 852, with Info-ZIP's Unicode path field holding
// the UTF-8 name when it has letters outside ASCII; any other name in UTF-8
// with the UTF-8 flag and the same field; a Linux name that is not UTF-8 as
// its bytes. Names match with their letter case. Entries, offsets and counts
// beyond the 32-bit and 16-bit fields use the Zip64 extensions. Entries are
// deflated on every core (arkiva/ZipCompressor.h); each add still writes its
// entry before it returns, and raises its progress events in its own thread.
//
// Not safe for concurrent use: one thread works with a component at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "arkiva/ZipCompressor.h"
#include "arkiva/ZipFormat.h"
#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"
#include "rtl/Types.h"

namespace vx {

class THandleStream;
class TStream;
class TStringList;
class TStrings;

VX_ENUM(TZipSaveMethod, FastSave, RebuildAll);
VX_ENUM(TZipCompressionType, ctNormal, ctMaximum, ctFast, ctSuperFast, ctNone, ctUnknown);
VX_ENUM(TOverwriteAction, oaSkip, oaSkipAll, oaOverwrite, oaOverwriteAll);

using TCompressFileEvent = Event<void(TObject* Sender, int64_t Current, int64_t Total)>;
using TDecompressFileEvent = Event<void(TObject* Sender, int64_t Current, int64_t Total)>;
using TZipChangeEvent = Event<void(TObject* Sender, int ChangeType)>;
using TZipOpenEvent = Event<void(TObject* Sender, int Current, int Total)>;
using TAddItemEvent = Event<void(TObject* Sender, const std::string& ItemName)>;
using TNewItemEvent = Event<void(TObject* Sender, const std::string& ItemName, int64_t Size)>;
using TRebuildZipEvent = Event<void(TObject* Sender, int Current, int Total)>;
using TRemoveItemsEvent = Event<void(TObject* Sender, int Current, int Total)>;
using TOverwriteFileEvent = Event<void(TObject* Sender, std::string& FileName, TOverwriteAction& Action)>;

// ZipChange's change types.
enum : int { zcClosed = 0, zcOpened = 1, zcAdded = 2, zcDeleted = 3 };

// One entry of the open archive.
class TVxZipEntriesEntry : public TCollectionItem {
  VX_CLASS(TVxZipEntriesEntry, TCollectionItem)

 public:
  explicit TVxZipEntriesEntry(TCollection* Collection) : TCollectionItem(Collection) {}

  const TCentralDirectoryFile& CentralDirectory() const { return FRecord.Central; }
  const TLocalFile& LocalFile() const { return FRecord.Local; }
  // The entry's name in UTF-8 (see ZipUnicodeName); names match on it.
  const std::string& UnicodeName() const { return FUnicodeName; }
  // From the DOS date and time; 0 when they hold no valid date.
  TDateTime DateTime() const;
  // The DOS date (high word) and time (low word), as FileAge gives a file's.
  int DosDateTime() const;
  bool Encrypted() const { return FRecord.Central.Flags & ZipFlagEncrypted; }
  // The folder bit (faDirectory) of the external attributes.
  bool IsFolder() const { return FRecord.Central.ExternalAttributes & 0x10; }
  // 0 normal, 1 maximum, 2 fast, 3 super fast (flag bits 1-2 of a method 8
  // or 9 entry); 5 for other methods.
  int Kind() const;

 private:
  friend class TVxZip;
  friend class TVxZipEntries;
  TZipRecord FRecord;
  std::string FUnicodeName;
};

// The entries of the open archive, in directory order.
class TVxZipEntries : public TCollection {
  VX_CLASS(TVxZipEntries, TCollection)

 public:
  TVxZipEntries() : TCollection(TVxZipEntriesEntry::StaticClass()) {}
  ~TVxZipEntries() override;

  TVxZipEntriesEntry* Items(int Index) const { return static_cast<TVxZipEntriesEntry*>(TCollection::Items(Index)); }
  TVxZipEntriesEntry* operator[](int Index) const { return Items(Index); }
  // The last reading found a consistent archive.
  bool Valid() const { return FValid; }
  // The first entry of that UTF-8 name, nullptr when none.
  TVxZipEntriesEntry* Find(const std::string& UnicodeName) const;

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  friend class TVxZip;
  TVxZipEntriesEntry* AddRecord(TZipRecord Record);
  void ClearEntries();

  // Entries by name, each name's entries in directory order (entries are only
  // ever appended, so the first is the one of the lowest index).
  std::unordered_map<std::string, std::vector<TVxZipEntriesEntry*>> FByName;
  bool FValid = false;
  bool FClearing = false;
};

class TVxZip : public TComponent {
  VX_CLASS(TVxZip, TComponent)

 public:
  explicit TVxZip(TComponent* AOwner);
  // Drops changes that Close has not written.
  ~TVxZip() override;

  // --- Published properties ---
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  // True while an archive with a readable directory is open.
  bool IsZipFile() const { return FIsZipFile; }
  TZipSaveMethod SaveMethod() const { return FSaveMethod; }
  void SetSaveMethod(TZipSaveMethod Value) { FSaveMethod = Value; }
  bool StoreRelativePath() const { return FStoreRelativePath; }
  void SetStoreRelativePath(bool Value) { FStoreRelativePath = Value; }
  // Folder entries before an entry's first file; needs StoreRelativePath.
  bool StoreFolders() const { return FStoreFolders; }
  void SetStoreFolders(bool Value) { FStoreFolders = Value; }
  TZipCompressionType CompressionType() const { return FCompressionType; }
  // ctUnknown is stored as ctNormal. Drops what was read ahead (ReadAhead).
  void SetCompressionType(TZipCompressionType Value);
  // The archive comment: the bytes behind the end record split into lines
  // (empty when no archive is open). A change of the text while an archive
  // is open is a change that Close writes (Text, with its line breaks); a
  // text longer than 65,535 bytes raises EInvalidOperation.
  TStrings* Comment() const;
  void SetComment(TStrings* Value);
  // One line per entry: its name as a Windows path in code page 1250, the
  // part up to a first ":\" left out; rebuilt after every change.
  TStrings* FileNames();
  // Kept only: changes always go through a work file in the archive's folder.
  bool UseTempFiles() const { return FUseTempFiles; }
  // The prefix of the work file's name (arkiva/WorkFiles.h); "zip" by default.
  const std::string& WorkFilePrefix() const { return FWorkFilePrefix; }
  void SetWorkFilePrefix(const std::string& Value) { FWorkFilePrefix = Value; }
  void SetUseTempFiles(bool Value) { FUseTempFiles = Value; }
  // Kept only.
  TOverwriteAction OverwriteAction() const { return FOverwriteAction; }
  void SetOverwriteAction(TOverwriteAction Value) { FOverwriteAction = Value; }
  std::string ComponentVersion() const { return "2.0"; }
  // True when the open archive's file is read-only.
  bool ReadOnly() const { return FReadOnly; }
  // Kept only.
  bool ApplyAtributes() const { return FApplyAtributes; }
  void SetApplyAtributes(bool Value) { FApplyAtributes = Value; }
  bool Active() const { return FIsZipFile; }
  // True opens FileName (again, when already open), False closes; nothing
  // when FileName is empty.
  void SetActive(bool Value);
  // Keep the drive letter as the first folder of stored names.
  bool SaveDriveName() const { return FSaveDriveName; }
  void SetSaveDriveName(bool Value) { FSaveDriveName = Value; }

  TCompressFileEvent OnCompressFile;
  TDecompressFileEvent OnDecompressFile;  // never raised
  TZipChangeEvent OnZipChange;
  TZipOpenEvent OnZipOpen;
  TAddItemEvent OnAddItem;
  TNewItemEvent OnNewItem;
  TRebuildZipEvent OnRebuildZip;
  TRemoveItemsEvent OnRemoveItems;
  TOverwriteFileEvent OnOverwriteFile;  // never raised

  // The threads that deflate entries (not published): setting 0, the
  // default, takes one for each core the process may use; with 1 the calling
  // thread deflates. The archive's bytes are the same whatever the number.
  int Threads() const;
  void SetThreads(int Value);

  // --- State ---
  TVxZipEntries* Entries() { return &FEntries; }
  // The directory was synthesized by the recovery scan, or a local header
  // did not match its directory record.
  bool Damaged() const { return FDamaged; }
  // Uncompressed size of the entry being compressed.
  int64_t CurrentSize() const { return FCurrentSize; }

  // --- Operations ---
  // Starts a new, empty archive for Path (FileName := Path) and leaves it
  // open: Close writes it under that name (replacing a file there), Discard
  // drops it; until then a file at Path stays as it is. Raises EFCreateError
  // when Path names a read-only file or its folder cannot take the temporary
  // file.
  void CreateArchive(const std::string& Path);
  // Close, then opens the archive at Path (FileName := Path). Raises
  // EFOpenError "File "<Path>" not found!" when there is no such file, and
  // "Cannot open file ..." with the system's reason when it cannot be read.
  // When its directory cannot be read the archive is closed again
  // (IsZipFile False). ZipChange(1) follows either way.
  void Open(const std::string& Path);
  // Writes the pending changes (local records moved together over deleted
  // ones, directory, end record, comment) and gives the archive its name,
  // then closes. When writing fails it raises; the archive on disk is then as
  // it was and the component closed. ZipChange(0).
  void Close();
  // Closes without writing: the pending changes are dropped. ZipChange(0).
  void Discard();

  // AddFileAs(Path, Path).
  TVxZipEntriesEntry* AddFile(const std::string& Path);
  // Adds the file at Path under the stored name of StoredAs, with its
  // attributes and last-write time; nullptr when there is no such file.
  // Raises EFOpenError when it cannot be opened.
  TVxZipEntriesEntry* AddFileAs(const std::string& Path, const std::string& StoredAs);
  // Adds the rest of Stream (from its position) as Name with the Windows
  // Attributes and the date-time given, after the folder entries its path
  // needs (StoreFolders with StoreRelativePath); an entry of the same stored
  // name is replaced. Ahead is what ReadAhead gave for the file that Stream
  // reads, if anything: when Stream is the stream that TakeSource gave for
  // it, the add takes what was read and deflated ahead (and raises what
  // reading it raised). Raises EInvalidOperation when no archive is open,
  // and what writing or a handler raises; the archive is then as it was
  // before the call.
  TVxZipEntriesEntry* AddItem(const std::string& Name, int Attributes, TStream* Stream, TDateTime DateTime,
                              const TZipReadAhead& Ahead = {});
  // The same with the stored name given in UTF-8 ("/" between folders,
  // relative), for names that code page 1250 cannot hold; a Linux name that
  // is not UTF-8 is given as its bytes and stored as they are.
  TVxZipEntriesEntry* AddItemUtf8(const std::string& StoredName, int Attributes, TStream* Stream,
                                  TDateTime DateTime, const TZipReadAhead& Ahead = {});
  // Starts opening a file with Open (which makes the stream of its data),
  // reading it and deflating it on the deflating threads, ahead of its add,
  // and gives Ahead the handle that the add takes: who adds many files asks
  // for the next ones while adding one, so that opening, reading and
  // deflating them overlaps the adds, and takes each file's stream with
  // TakeSource before its add (AddItem, AddItemUtf8). ExpectedSize is the
  // size the caller knows the file by (from its folder listing), which bounds
  // what is held ahead (a large file is only opened ahead). False when no
  // more is taken for now (ask again after the next add); true with an
  // empty handle for a file that is not read ahead.
  // Read-aheads asked for before the one an add takes are dropped.
  bool ReadAhead(TZipOpenSource Open, int64_t ExpectedSize, TZipReadAhead& Ahead);
  // The stream that Ahead's Open made, once it is read ahead, to give to
  // Ahead's add; raises what Open raised. nullptr when the read-ahead was
  // dropped meanwhile: the caller opens the file itself.
  std::shared_ptr<TStream> TakeSource(const TZipReadAhead& Ahead);
  // The entry of a stored name given as to AddItemUtf8; nullptr when none.
  TVxZipEntriesEntry* FindEntry(const std::string& StoredName) const;
  // No entry has the stored name of Path.
  bool IsNewFile(const std::string& Path);
  // An entry has the stored name of Path and another date-time than the
  // file's last write (in the format's 2-second steps).
  bool IsModifiedFile(const std::string& Path);
  bool NeedsAdding(const std::string& Path);
  // The index of the first entry with the stored name of Path, -1 when none.
  int IndexOfName(const std::string& Path);
  // Removes an entry; its record leaves the file when Close writes it.
  void DeleteEntry(int Index);

  // The stored name of a path (code page 852), see the header comment.
  static std::string ZipStoredName(const std::string& Path, bool SaveDriveName);
  // The same in UTF-8, as AddItemUtf8 takes it.
  static std::string ZipStoredNameUtf8(const std::string& Path, bool SaveDriveName);
  // A stored name (code page 852) as a Windows path in code page 1250.
  static std::string ZipDiskName(const std::string& Name, bool SaveDriveName);

 protected:
  // Raises OnZipChange.
  virtual void ZipChange(TObject* Sender, int ChangeType);

 private:
  void OpenFile(const std::string& Path);
  void CloseStream();
  void BeginChange();
  void CommentChanged();
  // Both adds, with the stored name in UTF-8 (or the bytes of a name that is not).
  TVxZipEntriesEntry* AddNamed(const std::string& StoredName, int Attributes, TStream* Stream, TDateTime DateTime,
                               const TZipReadAhead& Ahead);
  TVxZipEntriesEntry* AddStream(const std::string& StoredName, int Attributes, TStream* Stream, TDateTime DateTime,
                                const TZipReadAhead& Ahead = {});
  void AddFolders(const std::string& StoredName);
  // The stored name in code page 1250 (what ZipStoredName converts to 852).
  std::string StoredNameOf(const std::string& Path) const;
  TVxZipEntriesEntry* FindStored(const std::string& StoredAnsi) const;
  int Level() const;
  // A new, empty file beside the archive, with the archive's permissions.
  std::unique_ptr<THandleStream> NewWorkFile(std::string& Path);
  void Compact();
  void Rebuild();
  void WriteDirectory();

  std::string FFileName;
  bool FIsZipFile = false;
  TZipSaveMethod FSaveMethod = FastSave;
  bool FStoreRelativePath = true;
  bool FStoreFolders = true;
  TZipCompressionType FCompressionType = ctMaximum;
  bool FUseTempFiles = false;
  TOverwriteAction FOverwriteAction = oaSkip;
  bool FReadOnly = false;
  bool FApplyAtributes = true;
  bool FSaveDriveName = false;

  TVxZipEntries FEntries;
  std::unique_ptr<TStringList> FComment;
  std::unique_ptr<TStringList> FFileNames;
  std::string FCommentBytes;  // the comment as the archive holds it
  bool FSettingComment = false;
  bool FNamesStale = true;
  bool FDamaged = false;
  bool FUpdating = false;
  int64_t FCurrentSize = 0;

  std::string FWorkFilePrefix = "zip";
  // The open archive: the file itself while nothing has changed, then its
  // working copy under a temporary name.
  std::unique_ptr<THandleStream> FStream;
  std::string FArchivePath;   // the archive's own name
  std::string FWorkPath;      // the working copy's disk path, empty while nothing changed
  TZipEndOfDirectory FEnd;    // DirectoryOffset: where the next local record goes
  int FFileMode = -1;         // permissions of the file the archive replaces
  uint64_t FRecordsStart = 0; // where the first local record begins
  bool FHasHoles = false;     // deleted records still take room in the working copy
  std::unique_ptr<TZipCompressor> FCompressor;
};

}  // namespace vx
