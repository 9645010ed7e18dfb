// TPrintFile: a print file as Pagell reaches it and as it shows it.
//
// A DOS program under an emulator leaves its print files under names in its
// own code page (852): "SZÁMLA.LST" arrives as the bytes "SZ\xB5MLA.LST",
// which are not UTF-8 and which code page 1250 cannot stand for. Such a file
// is found, opened, renamed and deleted by the path the disk holds
// (DiskPath); its name is converted only to be shown (Name: the print job's
// title, the log, messages).
//
// A path of the program (a file the user opened, a test's file) converts to
// a TPrintFile on its own: it is reached through the path mapper and shown as
// it is written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vx {

class TVxFileStreamBuff;

struct TPrintFile {
  // A program path (code page 1250), mapped when the file is opened.
  TPrintFile(std::string ProgramPath) : Name(std::move(ProgramPath)) {}
  TPrintFile(const char* ProgramPath) : Name(ProgramPath) {}
  // A file found on the disk: its disk path and the name it is shown by.
  static TPrintFile OnDisk(std::string DiskPath, std::string Name);

  // Where the disk holds the file; empty for a program path.
  std::string DiskPath;
  // The program path, or what a file found on the disk is shown by.
  std::string Name;

  // Opens the file for reading (TVxFileStreamBuff). Raises EFOpenError
  // when it cannot be opened or its first bytes cannot be read: "A
  // nyomtatási fájl nem olvasható (<Name>): <FileReadReason>.", with the
  // system's error number (ErrorCode).
  std::unique_ptr<TVxFileStreamBuff> Open() const;
};

// How a name read from a folder listing is shown (code page 1250): UTF-8 as
// FileNameForDisplay shows it; a name that is not UTF-8 is read in the DOS
// code page, as the DOS programs that write print files leave it.
std::string PrintFileShownName(std::string_view DiskName);

}  // namespace vx
