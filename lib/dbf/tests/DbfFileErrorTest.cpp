// An open that one of a table's files stops raises EDbfFileError, and so
// does a table already open that finds one of its files replaced or
// rebuilt beneath it: the engine's own text, with the file as the program
// named it and its fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "dbf/DbfFileError.h"
#include "dbf/DbfLocks.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxFormat.h"
#include "dbf/NtxIndex.h"
#include "rtl/FileHandles.h"
#include "rtl/Finally.h"
#include "rtl/Variant.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

enum TWhich { Table, Memo, Index };

// The people table with its memo file and its name index, copied into a
// folder of their own (Files by TWhich), and a table set to open them in
// Mode.
struct TPeople {
  explicit TPeople(unsigned Mode) {
    T.SetDBFFileName(Files[Table]);
    T.AccessMode()->SetAccessMode(Mode);
    static_cast<TVxNtxIndex*>(T.Indexes()->Add())->SetNTXFileName(Files[Index]);
  }
  testing::TempDir Dir;
  const std::string Files[3] = {Dir.CopyIn(testing::FixturePath("clipper/people.dbf")),
                                Dir.CopyIn(testing::FixturePath("clipper/people.dbt")),
                                Dir.CopyIn(testing::FixturePath("clipper/p_name.ntx"))};
  TVxDbfNtx T{nullptr};
};

TEST(DbfFileError, AnOpenNamesTheFileThatStopsItAndItsFault) {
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
    TPeople P(fmOpenRead | fmShareDenyNone);
    P.T.SetWaitBusyRes(5);
    const int Held = C.Break(P.Files[C.File]);
    try {
      P.T.Open();
      ADD_FAILURE() << "opened";
    } catch (const EDbfFileError& E) {
      EXPECT_EQ(E.FileName(), P.Files[C.File]);
      EXPECT_EQ(E.Fault(), C.Fault);
      EXPECT_NE(E.Message().find(C.Text), std::string::npos) << E.Message();
    }
    FileClose(Held);
  }
}

// Another file moved over one of an open table's files (mv, a restore), or
// another index built under an index's name (a DOS program's INDEX ON ...
// TO the same name): the table refuses to go on with that file until it is
// opened again, and says so once. Its Close (an exclusive open keeps its
// index pages until then) closes without raising the refusal again, and
// the table opens again on the files as they now are.
TEST(DbfFileError, AFileReplacedOrRebuiltBeneathAnOpenTableIsRefusedOnce) {
  auto MovedOver = [](const std::string& File) {
    fs::copy_file(File, File + ".new");
    fs::rename(File + ".new", File);
  };
  auto RebuiltForCity = [](const std::string& File) {
    testing::WriteFileBytes(File, testing::ReadFileBytes(testing::FixturePath("clipper/p_city.ntx")));
  };
  auto Append = [](TVxDbfNtx& T) {
    T.AppendRecord({"Zoe", "Pécs", 1, 2, Null(), true, "a note"});
  };
  auto Seek = [](TVxDbfNtx& T) {
    static_cast<TVxNtxIndex*>(T.Indexes()->GetItem(0))->SeekKey("Anna", true, false, 0);
  };
  constexpr unsigned Shared = fmOpenReadWrite | fmShareDenyNone, Exclusive = fmOpenReadWrite | fmShareExclusive;
  struct Case {
    const char* What;
    TWhich File;
    unsigned Mode;
    std::function<void(const std::string&)> Change;
    std::function<void(TVxDbfNtx&)> Use;
    TDbfFileFault Fault;
    const char* Text;
  } Cases[] = {
      {"the table moved over", Table, Shared, MovedOver, Append, dffReplaced, "was replaced or removed on disk"},
      {"the memo file moved over", Memo, Shared, MovedOver, Append, dffReplaced, "was replaced or removed on disk"},
      {"the index moved over", Index, Shared, MovedOver, Append, dffReplaced, "was replaced or removed on disk"},
      {"the index moved over, exclusive", Index, Exclusive, MovedOver, Append, dffReplaced,
       "was replaced or removed on disk"},
      {"the index removed, exclusive", Index, Exclusive, [](const std::string& F) { fs::remove(F); }, Append,
       dffReplaced, "was replaced or removed on disk"},
      {"the index rebuilt, read", Index, fmOpenRead | fmShareDenyNone, RebuiltForCity, Seek, dffRebuilt,
       "was rebuilt for another index"},
      {"the index rebuilt, written", Index, Shared, RebuiltForCity, Append, dffRebuilt,
       "was rebuilt for another index"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TPeople P(C.Mode);
    P.T.Open();
    C.Change(P.Files[C.File]);
    try {
      C.Use(P.T);
      ADD_FAILURE() << "went on with the file";
    } catch (const EDbfFileError& E) {
      EXPECT_EQ(E.FileName(), P.Files[C.File]);
      EXPECT_EQ(E.Fault(), C.Fault);
      EXPECT_NE(E.Message().find(C.Text), std::string::npos) << E.Message();
    }
    P.T.Cancel();
    EXPECT_NO_THROW(P.T.Close());
    if (fs::exists(P.Files[C.File])) {
      P.T.Open();
      EXPECT_EQ(P.T.RecordCount(), 2000);
    }
  }

  // Every file of an exclusive open moved over (the table, its memo file
  // and both indexes, as a restore does): the append and the edit are
  // refused naming one of the files, and the close, after those refusals,
  // raises nothing again for another file. The files at the names are
  // left as they were moved there.
  {
    TPeople P(Exclusive);
    const std::string City = P.Dir.CopyIn(testing::FixturePath("clipper/p_city.ntx"));
    static_cast<TVxNtxIndex*>(P.T.Indexes()->Add())->SetNTXFileName(City);
    P.T.Open();
    P.T.Edit();
    P.T.FieldByName("NAME")->SetAsString("Edited before");
    P.T.Post();
    std::vector<std::string> Files(std::begin(P.Files), std::end(P.Files));
    Files.push_back(City);
    for (const std::string& File : Files) MovedOver(File);
    const std::map<std::string, std::string> Moved = testing::ReadFilesBelow(P.Dir.Path());
    EXPECT_THROW(Append(P.T), EDbfFileError);
    P.T.Cancel();
    P.T.Edit();
    P.T.FieldByName("NAME")->SetAsString("Edited after");
    EXPECT_THROW(P.T.Post(), EDbfFileError);
    P.T.Cancel();
    EXPECT_NO_THROW(P.T.Close());
    EXPECT_FALSE(P.T.Active());
    EXPECT_EQ(testing::ReadFilesBelow(P.Dir.Path()), Moved);
  }

  // Told nothing before, the close of an exclusive open whose index file was
  // moved over after a change says that the change's keys had nowhere to go.
  TPeople P(Exclusive);
  P.T.Open();
  Append(P.T);
  MovedOver(P.Files[Index]);
  try {
    P.T.Close();
    ADD_FAILURE() << "closed as if the keys were written";
  } catch (const EDbfFileError& E) {
    EXPECT_EQ(E.FileName(), P.Files[Index]);
    EXPECT_EQ(E.Fault(), dffReplaced);
  }
  EXPECT_FALSE(P.T.Active());
}

// The folder of an open table renamed or moved beneath it: the table keeps
// the files it opened and goes on writing them (no stat of a path follows
// the folder), while each file's own name in the folder is still checked.
TEST(DbfFileError, AFolderMovedBeneathAnOpenTableIsNotFollowed) {
  TPeople P(fmOpenReadWrite | fmShareDenyNone);
  P.T.Open();
  const fs::path Folder = P.Dir.Path(), Moved = Folder.string() + "-moved";
  fs::rename(Folder, Moved);
  bool Back = false;
  TFinally MoveBack([&] {
    if (!Back) fs::rename(Moved, Folder);
  });
  auto Append = [&](const char* Name) {
    P.T.Append();
    P.T.FieldByName("NAME")->SetAsString(Name);
    P.T.FieldByName("NOTE")->SetAsString("a note");
    P.T.Post();
  };
  EXPECT_NO_THROW(Append("Zoe"));
  EXPECT_EQ(P.T.RecordCount(), 2001);
  fs::copy_file(Moved / "p_name.ntx", Moved / "copy");
  fs::rename(Moved / "copy", Moved / "p_name.ntx");
  try {
    Append("Zack");
    ADD_FAILURE() << "went on with the index moved over";
  } catch (const EDbfFileError& E) {
    EXPECT_EQ(E.Fault(), dffReplaced);
    EXPECT_EQ(E.FileName(), P.Files[Index]);
  }
  P.T.Cancel();
  P.T.Close();
  fs::rename(Moved, Folder);
  Back = true;
  P.T.Open();
  EXPECT_EQ(P.T.RecordCount(), 2001);
  P.T.First();
  EXPECT_TRUE(P.T.Locate("NAME", Variant("Zoe"), {}));
  EXPECT_EQ(P.T.FieldByName("NOTE")->AsString(), "a note");
}

}  // namespace
}  // namespace vx
