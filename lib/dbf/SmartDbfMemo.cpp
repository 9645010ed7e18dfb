// TVxSmartDbf: memo and LOB contents in the memo file (DbtFile.h). The
// record holds a reference: a block number (memo, Clob, Blob, Graphic,
// FmtMemo, nested tables) or a byte offset with bit 31 set (the _NB
// subtypes). Texts are in the OEM code page on disk when the table is OEM;
// LOB contents are enciphered with their file position as the context when
// the cipher is on (memo texts never are).
#include <cerrno>
#include <cstring>

#include "data/Field.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbtFile.h"
#include "dbf/DbtStream.h"
#include "dbf/SmartDbf.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/NumConv.h"
#include "rtl/OSErrors.h"

namespace vx {

// Reads and writes memo and LOB content for a table's fields, keeping it in the table's memo file.
// Readers get an in-memory TVxDbtStream filled by CreateBlobStream. That stream marks itself
// modified on writes, and its Commit hands the bytes back to WriteLob. WriteLob normally appends
// the content and stores the new reference in the record; under RewriteLob it overwrites the old
// content in place. During a pack, CreatePackMemoFile opens a second memo file that WriteLob
// targets while it is open, and ReplaceMemoFile then puts it in place of the old one and reopens
// it. Nested-table fields go through ReadLob instead.
VX_CLASS_IMPL(TVxDbtStream) {}

// --- TVxDbtStream -----------------------------------------------------------------------------

int TVxDbtStream::Write(const void* Buffer, int Count) {
  // Flagging before delegating lets Commit tell whether anything was written since the last load
  // or commit.
  FModified = true;
  return TMemoryStream::Write(Buffer, Count);
}

// Truncating counts as a change, so a stream cut to zero and committed clears the field, because
// WriteLob treats size 0 as no content.
void TVxDbtStream::SetSize(int64_t NewSize) {
  TMemoryStream::SetSize(NewSize);
  FModified = true;
}

void TVxDbtStream::Commit() {
  // The flag is cleared only after WriteLob returns, so a write that throws leaves the stream
  // modified and committable again.
  if (!FModified || FDataSet == nullptr) return;
  FDataSet->WriteLob(this, FField);
  FModified = false;
}

// --- Kinds of content -------------------------------------------------------------------------

namespace {

// Block kinds keep a ten-character decimal block number in the record, offset kinds a 4-byte
// value; text kinds are code-page translated.
enum class TLobKind { None, MemoText, BlockText, BlockBinary, OffsetText, OffsetBinary, BlockTable, OffsetTable };

// 'M' fields are always memo text, 'E' fields are chosen by extend type, and any other field type
// has no content kind.
TLobKind LobKindOf(const TVxDbfFieldDef& Def) {
  if (Def.field_type() == 'M') return TLobKind::MemoText;
  if (Def.field_type() != 'E') return TLobKind::None;
  switch (Def.extend_type()) {
    case dbftClob:
    case dbftFmtMemo: return TLobKind::BlockText;
    case dbftBlob:
    case dbftGraphic: return TLobKind::BlockBinary;
    case dbftClob_NB:
    case dbftFmtMemo_NB: return TLobKind::OffsetText;
    case dbftBlob_NB:
    case dbftGraphic_NB: return TLobKind::OffsetBinary;
    case dbftDBFDataSet: return TLobKind::BlockTable;
    case dbftDBFDataSet_NB: return TLobKind::OffsetTable;
    default: return TLobKind::None;
  }
}

bool IsBlockKind(TLobKind K) {
  return K == TLobKind::MemoText || K == TLobKind::BlockText || K == TLobKind::BlockBinary || K == TLobKind::BlockTable;
}

bool IsTextKind(TLobKind K) {
  return K == TLobKind::MemoText || K == TLobKind::BlockText || K == TLobKind::OffsetText;
}

// The place a reference names: block x 512 or the offset; false for no
// content (all blanks, not a number, block 0, an offset without bit 31).
bool DecodeReference(const char* Slot, TLobKind Kind, uint32_t& Place) {
  if (IsBlockKind(Kind)) {
    std::string Text = Trim(std::string_view(Slot, 10));
    int Block = 0;
    // The upper bound keeps Block * DbtBlockSize within INT32_MAX. Example: a slot of "         3"
    // trims to "3" and gives Place 3 * DbtBlockSize.
    if (Text.empty() || !TryStrToInt(Text, Block) || Block <= 0 || Block > INT32_MAX / DbtBlockSize) return false;
    Place = static_cast<uint32_t>(Block) * DbtBlockSize;
    return true;
  }
  uint32_t Value = 0;
  // The four bytes are read in host byte order; the flag bit is stripped from the returned offset.
  std::memcpy(&Value, Slot, 4);
  if ((Value & 0x80000000u) == 0) return false;
  Place = Value & 0x7FFFFFFFu;
  return true;
}

}  // namespace

// --- The memo file -----------------------------------------------------------------------------

std::string TVxSmartDbf::MemoFileName() const {
  std::string Ext = ExtractFileExt(FDBFFileName);
  // Upper-case is kept only when the extension has letters and all are capitals: ".DBF" gives
  // ".DBT", while ".dbf", ".Dbf", ".123" and no extension give ".dbt".
  bool Upper = !Ext.empty() && Ext == UpperCase(Ext) && Ext != LowerCase(Ext);
  return ChangeFileExt(FDBFFileName, Upper ? ".DBT" : ".dbt");
}

TProxyStream* TVxSmartDbf::LobStream() { return FMemoStream.get(); }

namespace {

void SetupMemo(TProxyStream& S, const TProxyStream& Table, const std::string& Name, TAccessMode* Mode,
               TProxyStreamType Type, TStream* Outer, const TLockEvent& Lock, const TUnlockEvent& Unlock) {
  // Closing first keeps a reused stream from staying attached to its previous file before it is
  // renamed and reconfigured.
  S.Close();
  S.ShareFolder(Table);
  S.SetFileName(Name);
  S.SetAccessMode(Mode);
  S.SetProxyStreamType(Type);
  S.SetOuterStream(Outer);
  S.OnLockEvent = Lock;
  S.OnUnlockEvent = Unlock;
}

}  // namespace

void TVxSmartDbf::CreateMemoFile(uint8_t Version) {
  // Only tables with version byte 0x83 have a memo file; for any other version nothing is created.
  if (Version != 0x83) return;
  if (!FMemoStream) CreateMemoStream();
  FAccessMode->AccessMode();
  SetupMemo(*FMemoStream, *FTableStream, MemoFileName(), FAccessMode.get(), FStorageType, FMemoOuterStream,
            OnOuterStreamLock, OnOuterStreamUnlock);
  FMemoStream->CreateFile();
  if (!FMemoStream->IsOpen())
    throw Exception("TVxSmartDbf.CreateTable: Create error \"" + MemoFileName() + "\": " + FMemoStream->OpenFailure());
  // The new file is closed once its header is written, even if writing throws; OpenMemoFile opens
  // it later.
  TFinally Close([this] { FMemoStream->Close(); });
  TVxDbtFile::WriteNewHeader(*FMemoStream);
}

void TVxSmartDbf::OpenMemoFile(uint8_t Version) {
  if (Version != 0x83) return;
  if (!FMemoStream) CreateMemoStream();
  FAccessMode->AccessMode();
  SetupMemo(*FMemoStream, *FTableStream, MemoFileName(), FAccessMode.get(), FStorageType, FMemoOuterStream,
            OnOuterStreamLock, OnOuterStreamUnlock);
  FMemoStream->Open();
  // A table whose memo file is missing does not open: its memos would read
  // as empty and writes to them would be lost.
  if (!FMemoStream->IsOpen())
    throw EDbfFileError(DbfOpenFault(FMemoStream->OpenError()), MemoFileName(),
                        "TVxSmartDbf.InternalOpen: Open error \"" + MemoFileName() + "\"");
}

void TVxSmartDbf::CreatePackMemoFile(const std::string& FileName) {
  if (!FPackMemoStream) CreatePackMemoStream();
  // The pack file is always a plain file with no outer stream, whatever the table's storage type,
  // and it stays open so WriteLob sends content to it.
  SetupMemo(*FPackMemoStream, *FTableStream, FileName, FAccessMode.get(), pstFile, nullptr, OnOuterStreamLock,
            OnOuterStreamUnlock);
  FPackMemoStream->CreateFile();
  if (!FPackMemoStream->IsOpen())
    throw Exception("TVxSmartDbf: Create error \"" + FileName + "\": " + FPackMemoStream->OpenFailure());
  TVxDbtFile::WriteNewHeader(*FPackMemoStream);
}

void TVxSmartDbf::ReplaceMemoFile(const std::string& OldName, const std::string& NewName) {
  // Both streams are closed before the files are deleted, renamed or loaded.
  if (FPackMemoStream) FPackMemoStream->Close();
  if (FMemoStream) FMemoStream->Close();
  if (FStorageType == pstFile) {
    DeleteFile(OldName);
    // errno may be zero after a failed rename, so EIO stands in for the message.
    if (!RenameFile(NewName, OldName))
      throw Exception("TVxSmartDbf: " + SysErrorMessage(errno ? errno : EIO) + " \"" + NewName + "\"");
  } else {
    if (!FMemoStream) CreateMemoStream();
    // For non-file storage the packed bytes are loaded into the memo stream and the temporary file
    // is removed.
    FMemoStream->LoadFromFile(NewName);
    DeleteFile(NewName);
  }
  OpenMemoFile(FHeader.Version());
}

// --- Reading ------------------------------------------------------------------------------------

std::unique_ptr<TStream> TVxSmartDbf::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  auto Stream = std::make_unique<TVxDbtStream>(this, Field);
  const auto* Def = static_cast<const TVxDbfFieldDef*>(Field->EngineData());
  TRecordBuffer Record = nullptr;
  // With no definition, no active record or an empty field, the caller gets an empty, unmodified
  // stream.
  if (Def == nullptr || !GetActiveRecBuf(Record) ||
      !DbfFieldHasValue(*Def, reinterpret_cast<const unsigned char*>(Record)))
    return Stream;
  // In write mode nothing is loaded; the stream starts modified, so committing it without writing
  // clears the field.
  if (Mode == bmWrite) {
    Stream->SetModified(true);
    return Stream;
  }
  const TLobKind Kind = LobKindOf(*Def);
  // Nested-table fields are read through ReadLob, not as streams.
  if (Kind == TLobKind::None || Kind == TLobKind::BlockTable || Kind == TLobKind::OffsetTable)
    throw Exception("TVxSmartDbf: Lob stream create error!");
  uint32_t Place = 0;
  TProxyStream* Memo = LobStream();
  // A reference that decodes to no content, or a closed memo file, yields an empty stream rather
  // than an error.
  if (!DecodeReference(Record + Def->Offset(), Kind, Place) || Memo == nullptr || !Memo->IsOpen()) return Stream;
  TVxDbtFile File(Memo, MemoFileName(), FWaitBusyRes);
  std::string Data;
  if (Kind == TLobKind::MemoText) {
    Data = File.ReadMemo(Place / DbtBlockSize);
  } else {
    Data = File.ReadLob(Place);
    // LOB content is deciphered with its file position as context; memo text is not.
    if (FCrypt->Active() && !Data.empty()) FCrypt->Decrypt(Place, Data.data(), static_cast<int>(Data.size()));
  }
  if (IsTextKind(Kind)) TranslateBuffer(Data.data(), Data.data(), static_cast<int>(Data.size()), false);
  // The qualified call bypasses TVxDbtStream::Write, and the flag is cleared afterwards, so loaded
  // content does not count as a change.
  Stream->TMemoryStream::Write(Data.data(), static_cast<int>(Data.size()));
  Stream->SetPosition(0);
  Stream->SetModified(false);
  return Stream;
}

// --- Writing ------------------------------------------------------------------------------------

void TVxSmartDbf::WriteLob(TStream* Stream, TField* Field) {
  const auto* Def = static_cast<const TVxDbfFieldDef*>(Field->EngineData());
  const TLobKind Kind = Def ? LobKindOf(*Def) : TLobKind::None;
  if (Kind == TLobKind::None) throw Exception("TVxSmartDbf: Lob stream save error!");
  // While the pack file is open, every write goes to it, so content is copied into the new file.
  const bool Packing = FPackMemoStream && FPackMemoStream->IsOpen();
  TProxyStream* Memo = Packing ? FPackMemoStream.get() : LobStream();
  if (Memo == nullptr || !Memo->IsOpen())
    throw Exception("TVxSmartDbf: Lob stream save error! The memo file \"" + MemoFileName() + "\" is not open");
  // Empty content clears the field without touching the memo file.
  if (Stream->Size() == 0) {
    SetFieldData(Field, nullptr);
    return;
  }
  // A copy of the content: the given stream keeps its own.
  std::string Bytes(static_cast<size_t>(Stream->Size()), '\0');
  // The caller's position is restored so the stream looks unchanged after the copy.
  const int64_t Position = Stream->Position();
  Stream->SetPosition(0);
  Stream->ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream->SetPosition(Position);
  if (IsTextKind(Kind)) TranslateBuffer(Bytes.data(), Bytes.data(), static_cast<int>(Bytes.size()), true);
  // The content is built from its place because the cipher context is the file position, which
  // Append only settles when it writes. Memo text is followed by DbtMemoEnd. A LOB gets an
  // unciphered 4-byte length in host order ahead of its ciphered bytes.
  auto Content = [&](uint32_t Place) {
    if (Kind == TLobKind::MemoText) return Bytes + DbtMemoEnd;
    std::string Data = Bytes;
    if (FCrypt->Active()) FCrypt->Encrypt(Place, Data.data(), static_cast<int>(Data.size()));
    std::string Out(4, '\0');
    const uint32_t Length = static_cast<uint32_t>(Data.size());
    std::memcpy(Out.data(), &Length, 4);
    return Out + Data;
  };
  TVxDbtFile File(Memo, MemoFileName(), FWaitBusyRes);
  uint32_t Place = 0;
  if (FRewrite) {
    // In place: only a content that did not grow fits.
    TRecordBuffer Record = nullptr;
    if (!GetActiveRecBuf(Record)) throw Exception("TVxSmartDbf: Lob stream save error!");
    const char* Slot = Record + Def->Offset();
    if (IsBlockKind(Kind)) {
      // The place is taken from the slot the same way DecodeReference does, and the record
      // reference is left unchanged.
      Place = static_cast<uint32_t>(StrToInt(Trim(std::string_view(Slot, 10)))) * DbtBlockSize;
    } else {
      uint32_t Value = 0;
      std::memcpy(&Value, Slot, 4);
      Place = Value & 0x7FFFFFFFu;
    }
    // The old size counts the terminator byte for memo text and the 4-byte length for LOBs,
    // matching the layout Content builds.
    uint32_t OldSize = Kind == TLobKind::MemoText ? static_cast<uint32_t>(File.ReadMemo(Place / DbtBlockSize).size()) + 1
                                                   : static_cast<uint32_t>(File.ReadLob(Place).size()) + 4;
    File.Rewrite(Place, Content(Place), OldSize);
    return;
  }
  // Append is told whether the content must be block-aligned, and it returns where the content
  // starts.
  Place = File.Append(IsBlockKind(Kind), Content);
  if (IsBlockKind(Kind)) {
    std::string Text = std::to_string(Place / DbtBlockSize);
    // The block number is right-aligned in ten characters: block 7 becomes nine spaces and "7".
    Text.insert(0, 10 - Text.size(), ' ');
    SetFieldData(Field, Text.data());
  } else {
    const int32_t Offset = static_cast<int32_t>(Place);
    SetFieldData(Field, &Offset);
  }
}

void TVxSmartDbf::RewriteLob(TStream* Stream, TField* Field) {
  // The flag lasts only for this call; TFinally clears it even when WriteLob throws.
  FRewrite = true;
  TFinally Reset([this] { FRewrite = false; });
  WriteLob(Stream, Field);
}

void TVxSmartDbf::ReadLob(TVxSmartDbf* Target, TField* Field, TStream* Stream) {
  const auto* Def = static_cast<const TVxDbfFieldDef*>(Field->EngineData());
  TRecordBuffer Record = nullptr;
  TProxyStream* Memo = LobStream();
  uint32_t Place = 0;
  const TLobKind Kind = Def ? LobKindOf(*Def) : TLobKind::None;
  if (Def && GetActiveRecBuf(Record) && DbfFieldHasValue(*Def, reinterpret_cast<const unsigned char*>(Record)) &&
      Memo && Memo->IsOpen() && (Kind == TLobKind::BlockTable || Kind == TLobKind::OffsetTable) &&
      DecodeReference(Record + Def->Offset(), Kind, Place)) {
    TVxDbtFile File(Memo, MemoFileName(), FWaitBusyRes);
    std::string Data = File.ReadLob(Place);
    if (FCrypt->Active() && !Data.empty()) FCrypt->Decrypt(Place, Data.data(), static_cast<int>(Data.size()));
    // Truncating and rewinding first keeps older bytes in Stream from trailing the new content,
    // and the final rewind leaves it ready to read.
    Stream->SetSize(0);
    Stream->SetPosition(0);
    Stream->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    Stream->SetPosition(0);
    return;
  }
  // Only a definition that is not an 'E' field throws here; an 'E' field with no content, or a
  // missing definition, goes on to create an empty table.
  if (Def && Def->field_type() != 'E') throw Exception("TVxSmartDbf: Nested stream create error!");
  // No content yet: a new, empty table of the nested field's structure.
  TVxDbfFieldDef* Item = FDBFFieldDefs->FindByName(Field->FullName());
  // The nested definition is looked up by the field's full name and must list at least one field.
  if (Item == nullptr || Item->DBFFieldDefs().Count() == 0)
    throw Exception("TVxSmartDbf: Nested stream create error! No fields for \"" + Field->FullName() + "\"");
  // Target receives a copy of the nested field definitions and is created empty.
  Target->DBFFieldDefs()->Assign(Item->DBFFieldDefs());
  Target->CreateTable();
}

}  // namespace vx
