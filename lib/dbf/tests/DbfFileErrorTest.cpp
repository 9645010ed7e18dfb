// An open that one of a table's files stops raises EDbfFileError: the
// engine's own text, with the file as the program named it and its fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dbf/DbfFileError.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxFormat.h"
#include "dbf/NtxIndex.h"
#include "rtl/FileHandles.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(DbfFileError, AnOpenNamesTheFileThatStopsItAndItsFault) {
  enum TWhich { Table, Memo, Index };
  // Another program's hold on a file: an exclusive open, or the index lock.
  auto Exclusive = [](const std::string& File) { return FileOpen(File, fmOpenReadWrite | fmShareExclusive); };
  auto Locked = [](const std::string& File) {
    const int Handle = FileOpen(File, fmOpenReadWrite | fmShareDenyNone);
    EXPECT_TRUE(DbfLockBytes(Handle, DbfLockBase, 1));
    return Handle;
  };
  auto Cut = [](uintmax_t Size) {
    return [Size](const std::string& File) {
      fs::resize_file(File, Size);
      return -1;
    };
  };
  auto Remove = [](const std::string& File) {
    fs::remove(File);
    return -1;
  };
  auto KeyOfAnotherTable = [](const std::string& File) {
    std::string Bytes = testing::ReadFileBytes(File);
    NtxSetHeaderText(reinterpret_cast<unsigned char*>(Bytes.data()), NtxHdrKeyExpr, NtxExprSize, "NOSUCHFIELD");
    testing::WriteFileBytes(File, Bytes);
    return -1;
  };
  struct Case {
    const char* What;
    TWhich File;
    std::function<int(const std::string&)> Break;  // a handle to close afterwards, or -1
    TDbfFileFault Fault;
    const char* Text;
  } Cases[] = {
      {"the table missing", Table, Remove, dffMissing, "TVxSmartDbf.InternalOpen: Open error"},
      {"the table held", Table, Exclusive, dffHeld, "TVxSmartDbf.InternalOpen: Open error"},
      {"the table cut in its header", Table, Cut(20), dffDamaged, "is not DBF file"},
      {"the memo file missing", Memo, Remove, dffMissing, "TVxSmartDbf.InternalOpen: Open error"},
      {"the memo file held", Memo, Exclusive, dffHeld, "TVxSmartDbf.InternalOpen: Open error"},
      {"the index missing", Index, Remove, dffMissing, "TVxNtxBag.Open: Open error"},
      {"the index held", Index, Exclusive, dffHeld, "TVxNtxBag.Open: Open error"},
      {"the index locked", Index, Locked, dffHeld, "TVxNtxBag.Open: Can not lock index file"},
      {"the index empty", Index, Cut(0), dffDamaged, "is not NTX file"},
      {"the index without its pages", Index, Cut(1024), dffDamaged, "is damaged"},
      {"the index of another table", Index, KeyOfAnotherTable, dffDamaged, "NOSUCHFIELD"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    testing::TempDir Dir;
    const std::string Files[] = {Dir.CopyIn(testing::FixturePath("clipper/people.dbf")),
                                 Dir.CopyIn(testing::FixturePath("clipper/people.dbt")),
                                 Dir.CopyIn(testing::FixturePath("clipper/p_name.ntx"))};
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Files[Table]);
    T.AccessMode()->SetAccessMode(fmOpenRead | fmShareDenyNone);
    T.SetWaitBusyRes(5);
    static_cast<TVxNtxIndex*>(T.Indexes()->Add())->SetNTXFileName(Files[Index]);
    const int Held = C.Break(Files[C.File]);
    try {
      T.Open();
      ADD_FAILURE() << "opened";
    } catch (const EDbfFileError& E) {
      EXPECT_EQ(E.FileName(), Files[C.File]);
      EXPECT_EQ(E.Fault(), C.Fault);
      EXPECT_NE(E.Message().find(C.Text), std::string::npos) << E.Message();
    }
    FileClose(Held);
  }
}

}  // namespace
}  // namespace vx
