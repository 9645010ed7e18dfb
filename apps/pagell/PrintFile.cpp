/*
 * Opens a print file by the program path through its mapping, or by the exact disk path when one
 * is set, and turns any open or first-read failure into one message that names the file as shown;
 * also picks how a listed disk name is displayed.
 */
#include "pagell/PrintFile.h"

#include "pagell/VxStreams.h"
#include "rtl/FileHandles.h"
#include "rtl/TextConv.h"

namespace vx {

TPrintFile TPrintFile::OnDisk(std::string DiskPath, std::string Name) {
  TPrintFile F(std::move(Name));
  F.DiskPath = std::move(DiskPath);
  return F;
}

std::unique_ptr<TVxFileStreamBuff> TPrintFile::Open() const {
  // The stream's own texts do not know the name the file is shown by.
  auto Unreadable = [&](int Error) {
    return EFOpenError("A nyomtatási fájl nem olvasható (" + Name + "): " + FileReadReason(Error) + ".", Error);
  };
  try {
    // An empty DiskPath marks a program path, so the file is opened by Name.
    if (DiskPath.empty()) return std::make_unique<TVxFileStreamBuff>(Name, fmOpenRead);
    return std::make_unique<TVxFileStreamBuff>(vx::OnDisk, DiskPath, fmOpenRead);
  } catch (const EFOpenError& E) {
    throw Unreadable(E.ErrorCode());
  } catch (const EReadError& E) {
    throw Unreadable(E.ErrorCode());
  }
}

std::string PrintFileShownName(std::string_view DiskName) {
  // A valid UTF-8 name is shown as it is; any other bytes are read as the DOS code page first.
  if (InvalidUtf8Offset(DiskName) == std::string_view::npos) return FileNameForDisplay(DiskName);
  return FileNameForDisplay(OemToUtf8(DiskName));
}

}  // namespace vx
