// Archives written by TVxZip, checked with Info-ZIP's unzip and Python's zipfile.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

#include "ZipTestSupport.h"
#include "arkiva/BackupFiles.h"
#include "arkiva/VxZip.h"
#include "arkiva/ZipCompressor.h"
#include "rtl/CodePages.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/StringStream.h"
#include "rtl/TypInfo.h"
#include "rtl/Files.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using namespace vx::testing;
namespace fs = std::filesystem;

// C++20 u8 literals are char8_t. This copies their UTF-8 bytes into a std::string for comparing.
std::string U8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// Text that compresses like a table: rows of numbers and names.
std::string TableText(int Rows) {
  // Each row is "i;Kovacs (i mod 97);(i*7919 mod 100000)" ending in CR LF. Row 13, for example, is
  // "13;Kovacs 13;2947".
  std::string s;
  for (int i = 0; i < Rows; ++i)
    s += std::to_string(i) + ";Kovacs " + std::to_string(i % 97) + ";" + std::to_string(i * 7919 % 100000) + "\r\n";
  return s;
}

bool Contains(const std::string& Haystack, const std::string& Needle) {
  return Haystack.find(Needle) != std::string::npos;
}

// The working copies that a changed archive keeps in its folder.
int WorkFilesIn(const fs::path& Folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(Folder))
    if (e.path().extension() == ".TMP") ++n;
  return n;
}

class VxZipWrite : public ::testing::Test {
 protected:
  // Writes Bytes to a file named Name in the temporary folder and returns its path.
  std::string Source(const std::string& Name, const std::string& Bytes) {
    const std::string path = Dir.File(Name);
    WriteFileBytes(path, Bytes);
    return path;
  }
  // Both external testers must accept the archive. Each failure prints that tool's output.
  void ExpectToolsAccept() {
    const TCommandResult unzip = UnzipTest(Archive);
    EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output;
    const TCommandResult sevenZip = SevenZipTest(Archive);
    EXPECT_EQ(sevenZip.ExitCode, 0) << sevenZip.Output;
  }
  // WithData false leaves out reading the entry data, for archives too big to read back quickly.
  TPyListing Listing(bool WithData = true) {
    TPyListing l = PythonZipListing(Archive, WithData);
    EXPECT_TRUE(l.Ok) << l.Error;
    return l;
  }

  TempDir Dir;
  // Only a path; no test expects the file to exist until a Close writes it.
  std::string Archive = Dir.File("out.zip");
};

TEST_F(VxZipWrite, EmptyArchiveIsTheEndRecordAlone) {
  TVxZip zip(nullptr);
  zip.CreateArchive(Archive);
  EXPECT_TRUE(zip.IsZipFile());
  // CreateArchive writes nothing under the archive's name. Close is what brings the file into
  // being.
  EXPECT_FALSE(fs::exists(Archive)) << "the archive takes its name only when complete";
  zip.Close();
  // 22 bytes: the end-record signature followed by 18 zero bytes for the counts, sizes, offset and
  // comment length.
  EXPECT_EQ(ReadFileBytes(Archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_TRUE(Listing().Entries.empty());
  zip.Open(Archive);
  EXPECT_TRUE(zip.IsZipFile());
  EXPECT_EQ(zip.Entries()->Count(), 0);
  EXPECT_FALSE(zip.Damaged());
}

TEST_F(VxZipWrite, EveryLevelReadsBackInBothToolsWithNamesSizesCrcsAndTimes) {
  struct File {
    std::string Name, Bytes;
  };
  // Four files cover a multi-block table, an empty file, incompressible random data and a tiny
  // text.
  const std::vector<File> files = {
      {"table.txt", TableText(20000)},             // several output blocks
      {"empty.dat", ""},                           // stored, CRC 0
      {"random.bin", RandomBytes(1500000, 7)},     // incompressible, past one progress step
      {"small.txt", "Arkiva\r\n"},
  };
  for (const File& f : files) Source(f.Name, f.Bytes);

  struct Level {
    TZipCompressionType Type;
    const char* Name;
  };
  std::map<std::string, uint64_t> tableSize;
  // The same four files are written at every level into the same Archive path, each level
  // overwriting the last.
  for (Level level : {Level{ctMaximum, "max"}, Level{ctNormal, "normal"}, Level{ctFast, "fast"},
                      Level{ctSuperFast, "superfast"}, Level{ctNone, "none"}}) {
    SCOPED_TRACE(level.Name);
    {
      TVxZip zip(nullptr);
      zip.SetCompressionType(level.Type);
      zip.CreateArchive(Archive);
      // A non-null result means the entry was added. The drive is dropped, so "D:\data\" becomes
      // the folder "data/".
      for (const File& f : files) ASSERT_NE(zip.AddFileAs(Dir.File(f.Name), "D:\\data\\" + f.Name), nullptr);
      zip.Close();
    }
    ExpectToolsAccept();
    const TPyListing l = Listing();
    // One more than the files, for the folder entry "data/".
    ASSERT_EQ(l.Entries.size(), files.size() + 1);
    EXPECT_EQ(l.Entries[0].Name, "data/");
    // 0x10 is the DOS directory attribute and 0x20, checked for the files, is the archive
    // attribute. A folder entry is stored with method 0.
    EXPECT_EQ(l.Entries[0].ExternalAttributes, 0x10u);
    EXPECT_EQ(l.Entries[0].Method, 0);
    for (size_t i = 0; i < files.size(); ++i) {
      const TPyEntry& e = l.Entries[i + 1];
      SCOPED_TRACE(files[i].Name);
      EXPECT_EQ(e.Name, "data/" + files[i].Name);
      EXPECT_EQ(e.Size, files[i].Bytes.size());
      EXPECT_EQ(e.Crc, Crc32Of(files[i].Bytes));
      // Every non-empty file is deflated, with method 8, even at ctNone. Only the empty one is
      // stored, with method 0.
      EXPECT_EQ(e.Method, files[i].Bytes.empty() ? 0 : 8) << "ctNone still deflates";
      EXPECT_EQ(e.DateTime, FileDosTime(Dir.File(files[i].Name)));
      EXPECT_EQ(e.ExternalAttributes, 0x20u);
      if (files[i].Bytes.empty()) {
        EXPECT_EQ(e.CompressedSize, 0u);
      }
    }
    // Entry 1 is table.txt. Its compressed size at each level is kept for the comparisons after
    // the loop.
    tableSize[level.Name] = l.Entries[1].CompressedSize;

    // The records are as plain as the format allows: version 2.0, no flags,
    // no extra field for an ASCII name.
    TVxZip zip(nullptr);
    zip.Open(Archive);
    for (int i = 0; i < zip.Entries()->Count(); ++i) {
      const TCentralDirectoryFile& c = zip.Entries()->Items(i)->CentralDirectory();
      // 20 means version 2.0, both for the made-by and the needed version.
      EXPECT_EQ(c.VersionMadeBy, 20);
      EXPECT_EQ(c.VersionNeeded, 20);
      EXPECT_EQ(c.Flags, 0);
      EXPECT_TRUE(c.Extra.empty());
      EXPECT_EQ(zip.Entries()->Items(i)->LocalFile().Extra, "");
    }
  }
  // Maximum beats fast, fast and superfast give the same bytes, and ctNone outgrows the raw table
  // because level-0 deflate wraps the data in stored blocks, each with its own header.
  EXPECT_LT(tableSize["max"], tableSize["fast"]);
  EXPECT_LE(tableSize["max"], tableSize["normal"]);
  EXPECT_EQ(tableSize["fast"], tableSize["superfast"]);
  EXPECT_GT(tableSize["none"], TableText(20000).size());
}

TEST_F(VxZipWrite, FolderEntriesPrecedeTheFirstFileOfEachFolder) {
  const std::string a = Source("a.txt", "alpha"), b = Source("b.txt", "beta");
  TVxZip zip(nullptr);
  // With the drive kept, "C:" becomes the top folder "C\".
  zip.SetSaveDriveName(true);
  zip.CreateArchive(Archive);
  zip.AddFileAs(a, "C:\\Docs\\Sub\\a.txt");
  zip.AddFileAs(b, "C:\\Docs\\b.txt");
  EXPECT_EQ(Lines(zip.FileNames()),
            (std::vector<std::string>{"C\\", "C\\Docs\\", "C\\Docs\\Sub\\", "C\\Docs\\Sub\\a.txt", "C\\Docs\\b.txt"}));
  EXPECT_TRUE(zip.Entries()->Items(2)->IsFolder());
  EXPECT_FALSE(zip.Entries()->Items(3)->IsFolder());
  zip.Close();
  ExpectToolsAccept();
  const TPyListing l = Listing();
  ASSERT_EQ(l.Entries.size(), 5u);
  EXPECT_EQ(l.Entries[2].Name, "C/Docs/Sub/");
  EXPECT_EQ(l.Entries[4].Name, "C/Docs/b.txt");

  // Without StoreRelativePath only the file name is kept, and no folders.
  TVxZip flat(nullptr);
  flat.SetStoreRelativePath(false);
  flat.CreateArchive(Dir.File("flat.zip"));
  flat.AddFileAs(a, "C:\\Docs\\Sub\\a.txt");
  EXPECT_EQ(Lines(flat.FileNames()), std::vector<std::string>{"a.txt"});
  // Discard drops the archive without writing it.
  flat.Discard();
}

TEST_F(VxZipWrite, ReplacedOrDeletedEntriesLeaveNoDataBehind) {
  // Level 0 keeps the data readable in the file, so its absence shows.
  const std::string oldText = "OLD-CONTENT-" + TableText(50), newText = "NEW-CONTENT-" + TableText(60);
  const std::string gone = "GONE-CONTENT-" + TableText(10), kept = "KEPT-CONTENT-" + TableText(10);
  // Both save methods must purge the old bytes. The archive is removed first so that each method
  // starts from nothing.
  for (TZipSaveMethod method : {FastSave, RebuildAll}) {
    SCOPED_TRACE(method == FastSave ? "FastSave" : "RebuildAll");
    fs::remove(Archive);
    TVxZip zip(nullptr);
    zip.SetCompressionType(ctNone);
    zip.SetSaveMethod(method);
    // Without folder entries the archive holds just the three files.
    zip.SetStoreFolders(false);
    zip.CreateArchive(Archive);
    zip.AddFileAs(Source("v1", oldText), "x.txt");
    zip.AddFileAs(Source("g", gone), "gone.txt");
    zip.AddFileAs(Source("k", kept), "kept.txt");
    zip.Close();

    int changes = 0, rebuilt = 0;
    // A delete adds 100 and an add adds 1, so one number counts both kinds of notice.
    zip.OnZipChange = [&](TObject*, int Type) { changes += Type == zcDeleted ? 100 : Type == zcAdded ? 1 : 0; };
    zip.OnRebuildZip = [&](TObject*, int, int) { ++rebuilt; };
    zip.Open(Archive);
    zip.AddFileAs(Source("v2", newText), "x.txt");
    EXPECT_EQ(changes, 1) << "the replaced entry goes without a delete notice";
    zip.DeleteEntry(zip.IndexOfName("gone.txt"));
    EXPECT_EQ(changes, 101);
    EXPECT_EQ(Lines(zip.FileNames()), (std::vector<std::string>{"kept.txt", "x.txt"}));
    zip.Close();
    // FastSave sends no rebuild reports, and RebuildAll sends five.
    EXPECT_EQ(rebuilt, method == RebuildAll ? 2 + 2 + 1 : 0);

    const std::string bytes = ReadFileBytes(Archive);
    // The search runs over the raw file bytes, which ctNone leaves readable.
    EXPECT_FALSE(Contains(bytes, "OLD-CONTENT-"));
    EXPECT_FALSE(Contains(bytes, "GONE-CONTENT-"));
    EXPECT_TRUE(Contains(bytes, "NEW-CONTENT-"));
    ExpectToolsAccept();
    const TPyListing l = Listing();
    ASSERT_EQ(l.Entries.size(), 2u);
    EXPECT_EQ(l.Entries[0].Crc, Crc32Of(kept));
    EXPECT_EQ(l.Entries[1].Name, "x.txt");
    EXPECT_EQ(l.Entries[1].Crc, Crc32Of(newText));
  }
}

TEST_F(VxZipWrite, CommentsOfEveryLengthAreWrittenAndFoundAgain) {
  const std::string file = Source("a.txt", "data");
  // The comment's lines are stored as their text, each line ended by CR LF;
  // the longest is one line of 65,533 letters.
  for (size_t length : {size_t{300}, size_t{2000}, size_t{65533}}) {
    SCOPED_TRACE(length);
    std::string line;
    for (size_t i = 0; i < length; ++i) line += static_cast<char>('a' + i % 26);
    {
      TVxZip zip(nullptr);
      zip.CreateArchive(Archive);
      zip.AddFileAs(file, "a.txt");
      zip.Comment()->Add("Arkiva");
      zip.Comment()->Add(line.substr(8));
      zip.Close();
    }
    ExpectToolsAccept();
    EXPECT_EQ(Listing().Comment, "Arkiva\r\n" + line.substr(8) + "\r\n");
    TVxZip zip(nullptr);
    zip.Open(Archive);
    EXPECT_TRUE(zip.IsZipFile());
    EXPECT_EQ(Lines(zip.Comment()), (std::vector<std::string>{"Arkiva", line.substr(8)}));
    EXPECT_EQ(zip.Entries()->Count(), 1);
  }
  TVxZip zip(nullptr);
  zip.Open(Archive);
  // One more line, "x" plus CR LF, would make 65538 bytes. Add throws and takes the line back out.
  EXPECT_THROW(zip.Comment()->Add("x"), EInvalidOperation);
  EXPECT_EQ(zip.Comment()->Count(), 2) << "a comment that cannot be stored goes back";
  // The entries are unchanged, yet Close rewrites the archive because the comment changed.
  zip.Comment()->Clear();  // a changed comment alone rewrites the archive
  zip.Close();
  EXPECT_EQ(Listing().Comment, "");
  EXPECT_EQ(zip.Comment()->Count(), 0);
  // With no archive open, the comment list stays empty and ignores additions.
  zip.Comment()->Add("no archive is open");
  EXPECT_EQ(zip.Comment()->Count(), 0);
}

TEST_F(VxZipWrite, HungarianNamesAreStoredInTheDosCodePageWithTheirUnicodeName) {
  const std::string file = Source("src.txt", "tartalom");
  // "–" (en dash) has no place in code page 852: the stored name takes a "-",
  // the Unicode name keeps it, and the two names stay apart.
  const std::string hungarian = "C:\\Számlák\\árvíztűrő tükörfúrógép.txt", dash = "C:\\a–b.txt", plain = "C:\\a-b.txt";
  TVxZip zip(nullptr);
  zip.SetSaveDriveName(true);
  zip.SetStoreFolders(false);
  zip.CreateArchive(Archive);
  zip.AddFileAs(file, hungarian);
  zip.AddFileAs(file, dash);
  zip.AddFileAs(file, plain);
  EXPECT_EQ(zip.Entries()->Count(), 3);
  // The dash name and the hyphen name get the same stored name, yet IndexOfName tells them apart
  // as entries 1 and 2.
  EXPECT_EQ(zip.IndexOfName(dash), 1);
  EXPECT_EQ(zip.IndexOfName(plain), 2);
  const TCentralDirectoryFile& c = zip.Entries()->Items(0)->CentralDirectory();
  // The stored name uses "/" separators and the OEM code page of CharToOem.
  EXPECT_EQ(c.Name, CharToOem("C/Számlák/árvíztűrő tükörfúrógép.txt"));
  EXPECT_EQ(c.Flags, 0) << "no UTF-8 flag: the name itself is in code page 852";
  // The Unicode path field is the same in the central record and the local header.
  EXPECT_EQ(c.Extra, zip.Entries()->Items(0)->LocalFile().Extra);
  // A name that is plain ASCII gets no extra field.
  EXPECT_TRUE(zip.Entries()->Items(2)->CentralDirectory().Extra.empty());
  zip.Close();

  ExpectToolsAccept();
  const TPyListing l = Listing();
  ASSERT_EQ(l.Entries.size(), 3u);
  // The flag is clear, but the tools are expected to read back the Unicode spelling, en dash
  // included.
  EXPECT_EQ(l.Entries[0].Name, U8(u8"C/Számlák/árvíztűrő tükörfúrógép.txt"));
  EXPECT_EQ(l.Entries[1].Name, U8(u8"C/a–b.txt"));
  EXPECT_EQ(l.Entries[2].Name, "C/a-b.txt");
  // unzip -Z1 prints one name per line.
  const TCommandResult list = RunCommand("unzip -Z1 " + ShellQuote(Archive));
  EXPECT_TRUE(Contains(list.Output, U8(u8"C/Számlák/árvíztűrő tükörfúrógép.txt"))) << list.Output;

  zip.Open(Archive);
  // After reopening, the name reads back in Windows spelling with its accents.
  EXPECT_EQ(zip.FileNames()->Strings(0), "C\\Számlák\\árvíztűrő tükörfúrógép.txt");
  EXPECT_EQ(zip.IndexOfName(hungarian), 0);
}

// A Linux name that code page 1250 cannot hold keeps every character: in
// UTF-8 with the UTF-8 flag and the Unicode path field; a name that is no
// UTF-8 at all keeps its bytes. Each is found again by its own name.
TEST_F(VxZipWrite, NamesTheCodePageLacksAreStoredInUtf8OrAsTheirBytes) {
  const std::string file = Source("src.txt", "tartalom");
  struct Case {
    std::string Name;   // as given: UTF-8, or the bytes of the Linux name
    uint16_t Flags;
    bool UnicodeField;
    std::string Read;   // as Python reads it back
  } cases[] = {
      {U8(u8"C/árvíz.txt"), 0, true, U8(u8"C/árvíz.txt")},
      {U8(u8"C/Отчет.txt"), ZipFlagUtf8, true, U8(u8"C/Отчет.txt")},
      {U8(u8"C/😀.txt"), ZipFlagUtf8, true, U8(u8"C/😀.txt")},
      {"C/caf\xE9.txt", 0, false, U8(u8"C/cafÚ.txt")},  // the bytes, read as code page 852
      {"C/??.txt", 0, false, "C/??.txt"},
  };
  TVxZip zip(nullptr);
  zip.SetStoreFolders(false);
  zip.CreateArchive(Archive);
  for (const Case& c : cases) {
    TFileStream in(file, fmOpenRead);
    // The same source file is read anew for each case. The stream closes at the end of each pass
    // of the loop.
    zip.AddItemUtf8(c.Name, faArchive, &in, EncodeDate(2024, 3, 5));
  }
  ASSERT_EQ(zip.Entries()->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(cases[i].Read);
    const TCentralDirectoryFile& central = zip.Entries()->Items(i)->CentralDirectory();
    EXPECT_EQ(central.Flags, cases[i].Flags);
    // Whether the name got a Unicode path field, as set in the case's UnicodeField.
    EXPECT_EQ(!central.Extra.empty(), cases[i].UnicodeField);
    // FindEntry with the exact given bytes finds that same entry again.
    EXPECT_EQ(zip.FindEntry(cases[i].Name), zip.Entries()->Items(i));
  }
  zip.Close();

  ExpectToolsAccept();
  const TPyListing l = Listing();
  ASSERT_EQ(l.Entries.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.Entries[i].Name, cases[i].Read);
  zip.Open(Archive);
  // After reopening, each name is still found by the spelling it was given.
  for (const Case& c : cases) EXPECT_NE(zip.FindEntry(c.Name), nullptr) << c.Read;
}

TEST_F(VxZipWrite, NamesDifferingInCaseAreTwoEntries) {
  TVxZip zip(nullptr);
  zip.CreateArchive(Archive);
  zip.AddFileAs(Source("l", "lower"), "a.txt");
  zip.AddFileAs(Source("u", "upper"), "A.txt");
  // Lookup is case-sensitive, so "a.txt" and "A.txt" are two entries.
  EXPECT_EQ(zip.IndexOfName("a.txt"), 0);
  EXPECT_EQ(zip.IndexOfName("A.txt"), 1);
  zip.Close();
  EXPECT_EQ(Listing().Entries.size(), 2u);
}

TEST(VxZipProperties, PublishedWithTheirDefaults) {
  TVxZip zip(nullptr);
  std::string names;
  // Methods and the inherited Name and Tag are skipped. The list must appear in exactly this
  // order.
  for (const TPropInfo* p : GetPropList(&zip))
    if (p->Kind != tkMethod && p->Name != "Name" && p->Name != "Tag") names += p->Name + " ";
  EXPECT_EQ(names,
            "FileName IsZipFile SaveMethod StoreRelativePath StoreFolders CompressionType Comment FileNames "
            "UseTempFiles OverwriteAction ComponentVersion ReadOnly ApplyAtributes Active SaveDriveName ");
  for (const char* p : {"SaveMethod", "StoreRelativePath", "StoreFolders", "CompressionType", "UseTempFiles",
                        "OverwriteAction", "ApplyAtributes", "Active", "SaveDriveName"})
    EXPECT_TRUE(IsDefaultPropValue(&zip, GetPropInfo(&zip, p))) << p;
  // The default CompressionType is ctMaximum.
  EXPECT_EQ(GetEnumProp(&zip, "CompressionType"), "ctMaximum");
  // An unknown enum name leaves CompressionType at ctNormal.
  SetEnumProp(&zip, "CompressionType", "ctUnknown");
  EXPECT_EQ(zip.CompressionType(), ctNormal);
  // IsZipFile and ComponentVersion are read-only through the property interface. Assigning to them
  // changes nothing.
  SetOrdProp(&zip, "IsZipFile", 1);
  EXPECT_FALSE(zip.IsZipFile()) << "assignments are ignored";
  SetStrProp(&zip, "ComponentVersion", "9.9");
  EXPECT_EQ(GetStrProp(&zip, "ComponentVersion"), "2.0");
  SetOrdProp(&zip, "Active", 1);
  // Setting Active with no FileName leaves the component closed.
  EXPECT_FALSE(zip.Active()) << "nothing to open without a FileName";
}

TEST(VxZipNames, StoredNamesAreRelative) {
  struct Case {
    const char* Path;
    bool SaveDriveName;
    const char* Stored;
  } cases[] = {
      {"C:\\Docs\\a.txt", true, "C/Docs/a.txt"},
      {"C:\\Docs\\a.txt", false, "Docs/a.txt"},
      {"\\\\server\\share\\dir\\f.txt", false, "dir/f.txt"},
      {"\\\\server\\share\\dir\\f.txt", true, "dir/f.txt"},
      {"/home/user/a.txt", true, "home/user/a.txt"},
      {"C:\\a\\..\\..\\b.txt", true, "C/a/b.txt"},
      {"..\\..\\etc\\passwd", false, "etc/passwd"},
      {"./x/./y/z", false, "x/y/z"},
      {"C:\\Docs\\", true, "C/Docs/"},
      {"árvíztűrő.txt", false, "\xA0rv\xA1zt\xFBr\x8B.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    // Drive letters are kept only when asked for. UNC server and share are always dropped. ".",
    // ".." and leading separators are removed. Non-ASCII letters are stored as code-page bytes.
    EXPECT_EQ(TVxZip::ZipStoredName(c.Path, c.SaveDriveName), c.Stored);
  }
  // ZipDiskName maps a stored name back to Windows spelling, turning code-page bytes into letters.
  EXPECT_EQ(TVxZip::ZipDiskName("C/Docs/\xA0.txt", true), "C\\Docs\\á.txt");
  // With the drive not kept, a drive prefix is dropped on the way back too.
  EXPECT_EQ(TVxZip::ZipDiskName("C:/Docs/a.txt", false), "Docs\\a.txt");
}

TEST_F(VxZipWrite, NewAndModifiedFilesAreToldApart) {
  const std::string a = Source("a.txt", "a"), b = Source("b.txt", "b");
  TVxZip zip(nullptr);
  zip.CreateArchive(Archive);
  zip.AddFile(a);
  // A file just added is neither new nor modified, so it needs no add.
  EXPECT_FALSE(zip.IsNewFile(a));
  EXPECT_FALSE(zip.IsModifiedFile(a));
  EXPECT_FALSE(zip.NeedsAdding(a));
  EXPECT_TRUE(zip.IsNewFile(b));
  EXPECT_FALSE(zip.IsModifiedFile(b));
  EXPECT_TRUE(zip.NeedsAdding(b));
  // Moving a's modification time 10 seconds past the time stored in the archive makes it modified.
  fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(10));
  EXPECT_TRUE(zip.IsModifiedFile(a));
  EXPECT_TRUE(zip.NeedsAdding(a));
  // IndexOfName accepts the full disk path. a's entry comes last, after its folder entries.
  EXPECT_EQ(zip.IndexOfName(a), zip.Entries()->Count() - 1);
  EXPECT_EQ(zip.IndexOfName(b), -1);
  zip.Discard();
}

TEST_F(VxZipWrite, ChangesReachTheArchiveOnlyWhenClosed) {
  TVxZip zip(nullptr);
  zip.CreateArchive(Archive);
  zip.AddFileAs(Source("a", "first"), "a.txt");
  zip.Close();
  const std::string before = ReadFileBytes(Archive);

  zip.Open(Archive);
  zip.AddFileAs(Source("b", "second"), "b.txt");
  zip.Comment()->SetText("changed");
  EXPECT_EQ(ReadFileBytes(Archive), before);
  // While changes are pending, one working .TMP file sits beside the archive.
  EXPECT_EQ(WorkFilesIn(Dir.Path()), 1);
  zip.Discard();
  EXPECT_EQ(ReadFileBytes(Archive), before);
  EXPECT_EQ(WorkFilesIn(Dir.Path()), 0);

  {  // destroying the component drops the changes too
    TVxZip other(nullptr);
    other.Open(Archive);
    other.AddFileAs(Dir.File("b"), "b.txt");
  }
  EXPECT_EQ(ReadFileBytes(Archive), before);
  EXPECT_EQ(WorkFilesIn(Dir.Path()), 0);

  // A new archive over an existing one leaves it alone until it is complete.
  zip.CreateArchive(Archive);
  EXPECT_EQ(ReadFileBytes(Archive), before);
  zip.Discard();
  EXPECT_EQ(ReadFileBytes(Archive), before);

  // Gives the archive 0640, a mode it would not get by default, so the permission check after the
  // rewrite means something.
  chmod(Archive.c_str(), 0640);
  zip.Open(Archive);
  zip.AddFileAs(Dir.File("b"), "b.txt");
  zip.Close();
  EXPECT_EQ(WorkFilesIn(Dir.Path()), 0);
  struct stat st {};
  stat(Archive.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the archive keeps its permissions";
  EXPECT_EQ(Listing().Entries.size(), 2u);
}

TEST_F(VxZipWrite, AnAbortedAddLeavesTheArchiveAsItWas) {
  // 3<<20 = 3 MiB of random bytes for each version.
  const std::string v1 = RandomBytes(3 << 20, 1), v2 = RandomBytes(3 << 20, 2);
  TVxZip zip(nullptr);
  zip.SetSaveDriveName(true);
  zip.CreateArchive(Archive);
  zip.AddFileAs(Source("big1", v1), "C:\\big.bin");
  zip.Close();

  zip.Open(Archive);
  int reports = 0;
  // The first report already throws. Its Current must equal ReportBytes, the first progress step.
  zip.OnCompressFile = [&](TObject*, int64_t Current, int64_t Total) {
    ++reports;
    EXPECT_EQ(Total, static_cast<int64_t>(v2.size()));
    EXPECT_EQ(Current, TZipCompressor::ReportBytes);
    throw EAbort("Stopped In compression");
  };
  EXPECT_THROW(zip.AddFileAs(Source("big2", v2), "C:\\big.bin"), EAbort);
  // This add would first create the folders C\New\Folder. The abort must take those back too.
  EXPECT_THROW(zip.AddFileAs(Dir.File("big2"), "C:\\New\\Folder\\big.bin"), EAbort);
  // One report for each aborted add.
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(Lines(zip.FileNames()), (std::vector<std::string>{"C\\", "C\\big.bin"})) << "no folder entries are left";
  zip.OnCompressFile = nullptr;
  zip.AddFileAs(Source("small", "small"), "C:\\small.txt");
  zip.Close();

  ExpectToolsAccept();
  const TPyListing l = Listing();
  ASSERT_EQ(l.Entries.size(), 3u);
  // Entry 1 is C\big.bin, which still holds v1.
  EXPECT_EQ(l.Entries[1].Crc, Crc32Of(v1));
  EXPECT_EQ(l.Entries[2].Name, "C/small.txt");
}

TEST_F(VxZipWrite, AReadOnlyArchiveIsNotChanged) {
  TVxZip zip(nullptr);
  zip.CreateArchive(Archive);
  zip.Close();
  chmod(Archive.c_str(), 0444);
  const std::string before = ReadFileBytes(Archive);
  zip.Open(Archive);
  EXPECT_TRUE(zip.ReadOnly());
  // A read-only archive refuses both an add and a new archive over it with EFCreateError.
  EXPECT_THROW(zip.AddFileAs(Source("a", "a"), "a.txt"), EFCreateError);
  EXPECT_THROW(zip.CreateArchive(Archive), EFCreateError);
  zip.Close();
  EXPECT_EQ(ReadFileBytes(Archive), before);
  // Close leaves the component no longer read-only.
  EXPECT_FALSE(zip.ReadOnly());
}

TEST_F(VxZipWrite, OpeningWhatIsNoArchive) {
  TVxZip zip(nullptr);
  const std::string missing = Dir.File("missing.zip");
  try {
    zip.Open(missing);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "File \"" + missing + "\" not found!");
  }
  int opened = 0;
  zip.OnZipChange = [&](TObject*, int Type) { opened += Type == zcOpened; };
  // A file that is no zip still opens and sends zcOpened, but IsZipFile stays false and the
  // entries are not valid.
  zip.Open(Source("text.txt", "This is no zip archive, just a few words of text."));
  EXPECT_FALSE(zip.IsZipFile());
  EXPECT_FALSE(zip.Entries()->Valid());
  EXPECT_EQ(opened, 1);
  // The checks run in order: a missing source gives nullptr, an open non-archive throws
  // EInvalidOperation, and a folder given as the source throws EFOpenError.
  EXPECT_EQ(zip.AddFileAs(Dir.File("nothing"), "x"), nullptr) << "a missing file is not added";
  EXPECT_THROW(zip.AddFileAs(Dir.File("text.txt"), "x"), EInvalidOperation) << "no archive open";
  EXPECT_THROW(zip.AddFileAs(Dir.Path().string(), "x"), EFOpenError) << "a folder is no file";
}

TEST_F(VxZipWrite, MoreThan65535EntriesUseZip64) {
  const int count = 70000;
  {
    TVxZip zip(nullptr);
    zip.SetStoreFolders(false);
    zip.CreateArchive(Archive);
    for (int i = 0; i < count; ++i) {
      TStringStream data(std::to_string(i) + " entry");
      std::string name = "f";
      name += std::to_string(i);
      // The date 45000.5 counts days from 1899-12-30. Day 45000 is 2023-03-15 and .5 is noon, so
      // Python reads "2023-3-15 12:0:0".
      zip.AddItem(name, faArchive, &data, 45000.5);
    }
    zip.Close();
  }
  const TCommandResult unzip = RunCommand("unzip -tq " + ShellQuote(Archive));
  EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output.substr(0, 2000);
  const TPyListing l = Listing();
  ASSERT_EQ(l.Entries.size(), static_cast<size_t>(count));
  // The last of the 70000 entries is f69999, and IndexOfName finds entries by position.
  EXPECT_EQ(l.Entries[count - 1].Name, "f69999");
  EXPECT_EQ(l.Entries[count - 1].DateTime, "2023-3-15 12:0:0");
  TVxZip zip(nullptr);
  zip.Open(Archive);
  EXPECT_EQ(zip.Entries()->Count(), count);
  EXPECT_EQ(zip.IndexOfName("f12345"), 12345);
}

TEST_F(VxZipWrite, AFileOver4GiBUsesZip64) {
  // A sparse file: little room on disk, and its zeros deflate to almost nothing.
  const std::string big = Dir.File("big.dat");
  // 2^32 + 12345 = 4294979641 bytes, just past what 32-bit sizes hold.
  const uint64_t size = (uint64_t{1} << 32) + 12345;
  {
    std::ofstream out(big, std::ios::binary);
  }
  struct statvfs vfs {};
  // truncate makes the file sparse at full length. At least 64 MiB must be free for the archive
  // and working files.
  if (truncate(big.c_str(), static_cast<off_t>(size)) != 0 || statvfs(Dir.Path().c_str(), &vfs) != 0 ||
      vfs.f_bavail * vfs.f_frsize < (uint64_t{64} << 20))
    GTEST_SKIP() << "the temporary folder's file system cannot hold a sparse file of 4 GiB";
  {
    std::fstream f(big, std::ios::in | std::ios::out | std::ios::binary);
    // "tail!" goes in the last five bytes, so the end of the data is not all zeros and a wrong
    // size or CRC would show.
    f.seekp(static_cast<std::streamoff>(size - 5));
    f.write("tail!", 5);
  }
  {
    TVxZip zip(nullptr);
    zip.SetCompressionType(ctFast);
    zip.SetStoreFolders(false);
    zip.CreateArchive(Archive);
    zip.AddFileAs(big, "big.dat");
    zip.AddFileAs(Source("after.txt", "after"), "after.txt");
    zip.Close();
  }
  fs::remove(big);
  // 4 GiB of zeros deflate to well under 32 MiB.
  EXPECT_LT(fs::file_size(Archive), uint64_t{32} << 20);
  ExpectToolsAccept();
  const TPyListing l = Listing(false);
  ASSERT_EQ(l.Entries.size(), 2u);
  EXPECT_EQ(l.Entries[0].Size, size);
  EXPECT_EQ(l.Entries[1].Crc, Crc32Of("after"));
  TVxZip zip(nullptr);
  zip.Open(Archive);
  EXPECT_EQ(zip.Entries()->Items(0)->CentralDirectory().UncompressedSize, size);
  // Only the big entry needs version 4.5. The small one after it stays at 2.0.
  EXPECT_EQ(zip.Entries()->Items(0)->CentralDirectory().VersionNeeded, 45);
  EXPECT_EQ(zip.Entries()->Items(1)->CentralDirectory().VersionNeeded, 20);
  EXPECT_FALSE(zip.Damaged());
}

// --- Deflating on every core ------------------------------------------------------

// A stream that gives less than its size promised: a file cut shorter after
// its entry began.
class TCutStream : public TStream {
 public:
  // FData is a reference, so the string must outlive the stream. Size() reports Promised however
  // much data there is.
  TCutStream(const std::string& Data, int64_t Promised) : FData(Data), FPromised(Promised) {}
  int Read(void* Buffer, int Count) override {
    // Past the real data, Read returns 0. A stream promising 7 blocks but holding 5 runs dry two
    // blocks short.
    const int n = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(FData.size()) - FPosition, 0, Count));
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int Write(const void*, int) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // Seeking from the end counts from the promised size, not the real one.
    FPosition = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : FPromised + Offset;
    return FPosition;
  }
  int64_t Size() override { return FPromised; }

 private:
  const std::string& FData;
  int64_t FPromised;
  int64_t FPosition = 0;
};

// The size of one raw deflate stream over the whole data.
size_t OneStreamSize(const std::string& Data, int Level) {
  // A raw deflate stream: the negative window bits mean no zlib header, and memLevel is 8.
  // deflateBound gives enough room for one Z_FINISH to complete it.
  z_stream z{};
  deflateInit2(&z, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, Data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  z.avail_in = static_cast<uInt>(Data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const size_t size = out.size() - z.avail_out;
  deflateEnd(&z);
  return size;
}

TEST_F(VxZipWrite, LargeEntriesAreDeflatedInBlocksThatReadAsOneStream) {
  const int64_t block = TZipCompressor::ReportBytes;
  std::string table;
  // The table grows until it holds at least 9.5 report blocks.
  for (int64_t i = 0; table.size() < static_cast<size_t>(9 * block + block / 2); ++i)
    table += std::to_string(i) + ";" + (i % 3 ? "Kovács" : "Szabó") + " " + std::to_string(i * 7919 % 100003) +
             ";2024." + std::to_string(1 + i % 12) + ";" + std::to_string(i * 31 % 9973) + "\r\n";
  // Matches that reach back across every cut.
  std::string repeated;
  // A 20000-byte random piece repeated makes data that compresses only by matching the previous
  // copy, 20000 bytes back, inside deflate's 32 KiB window.
  const std::string piece = RandomBytes(20000, 9);
  while (repeated.size() < static_cast<size_t>(6 * block)) repeated += piece;
  struct Case {
    const char* Name;
    std::string Bytes;
    int64_t Promised;  // the size the stream claims
  };
  const std::vector<Case> cases = {
      {"table.csv", table, 0},                                            // a short last block
      {"repeated.bin", repeated, 0},
      {"random.bin", RandomBytes(TZipCompressor::SplitBytes + 1, 3), 0},  // a last block of one byte
      {"even.csv", table.substr(0, 5 * block), 0},                        // ends on a block boundary
      {"cut.csv", table.substr(0, 5 * block), 7 * block},                 // cut there while read
  };
  std::map<int, std::string> archives;
  // The same entries are written with 1 and 4 threads, and the two archives' bytes are compared.
  for (int threads : {1, 4}) {
    TVxZip zip(nullptr);
    zip.SetThreads(threads);
    zip.SetStoreFolders(false);
    zip.CreateArchive(Archive);
    for (const Case& c : cases) {
      // A Promised of 0 means the stream promises its real size.
      TCutStream data(c.Bytes, c.Promised ? c.Promised : static_cast<int64_t>(c.Bytes.size()));
      zip.AddItem(c.Name, faArchive, &data, 45000.5);
    }
    zip.Close();
    archives[threads] = ReadFileBytes(Archive);
  }
  EXPECT_TRUE(archives[1] == archives[4]) << "the bytes do not depend on the number of threads";

  ExpectToolsAccept();
  const TPyListing l = Listing();
  ASSERT_EQ(l.Entries.size(), cases.size());
  std::string fault;
  // The entries' extracted contents, keyed by name. fault receives an error text when extraction
  // fails.
  const std::map<std::string, std::string> files = ArchiveFiles(Archive, fault);
  ASSERT_EQ(files.size(), cases.size()) << fault;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(l.Entries[i].Crc, Crc32Of(cases[i].Bytes));
    EXPECT_TRUE(files.at(cases[i].Name) == cases[i].Bytes);
  }
  // Each block starts from the 32 KiB before it: the cuts cost almost nothing.
  for (size_t i : {0, 1}) {
    SCOPED_TRACE(cases[i].Name);
    const double oneStream = static_cast<double>(OneStreamSize(cases[i].Bytes, 9));
    // Within 1% of one level-9 stream over the whole file.
    EXPECT_LT(static_cast<double>(l.Entries[i].CompressedSize), oneStream * 1.01);
  }
}

TEST_F(VxZipWrite, ALargeEntryReportsInOrderFromTheCallingThreadAndAStopLeavesTheArchiveAsItWas) {
  const int64_t block = TZipCompressor::ReportBytes;
  // Six full blocks and 1000 bytes more. The tail gives no report of its own.
  const std::string big = RandomBytes(static_cast<size_t>(6 * block + 1000), 5);
  TVxZip zip(nullptr);
  zip.SetThreads(4);
  zip.SetStoreFolders(false);
  zip.CreateArchive(Archive);
  zip.AddFileAs(Source("first.txt", TableText(100)), "first.txt");

  std::vector<int64_t> reports;
  bool elsewhere = false;
  // The thread that calls AddFileAs. Every progress report must arrive on it even with 4 threads.
  const std::thread::id caller = std::this_thread::get_id();
  zip.OnCompressFile = [&](TObject*, int64_t Current, int64_t Total) {
    reports.push_back(Current);
    EXPECT_EQ(Total, static_cast<int64_t>(big.size()));
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
  };
  zip.AddFileAs(Source("big.bin", big), "big.bin");
  // One report at each full block, in order.
  EXPECT_EQ(reports, (std::vector<int64_t>{block, 2 * block, 3 * block, 4 * block, 5 * block, 6 * block}));
  EXPECT_FALSE(elsewhere);
  zip.Close();
  const std::string before = ReadFileBytes(Archive);

  zip.Open(Archive);
  zip.OnCompressFile = [&](TObject*, int64_t Current, int64_t) {
    // Stops the add once three blocks are reported.
    if (Current == 3 * block) throw EAbort("Stopped In compression");
  };
  EXPECT_THROW(zip.AddFileAs(Source("big2.bin", RandomBytes(big.size(), 6)), "big2.bin"), EAbort);
  // A replacement stopped midway leaves the old big.bin in place.
  EXPECT_THROW(zip.AddFileAs(Dir.File("big2.bin"), "big.bin"), EAbort) << "a replacement stopped";
  EXPECT_EQ(Lines(zip.FileNames()), (std::vector<std::string>{"first.txt", "big.bin"}));
  zip.Close();
  // The reopened archive ends byte for byte as before, with no working file left.
  EXPECT_TRUE(ReadFileBytes(Archive) == before);
  EXPECT_EQ(WorkFilesIn(Dir.Path()), 0);
}

// A stream that fails to read at FailAt, as a disk that gives an error there.
class TFailingStream : public TStream {
 public:
  TFailingStream(std::string Data, int64_t FailAt) : FData(std::move(Data)), FFailAt(FailAt) {}
  int Read(void* Buffer, int Count) override {
    // A read that starts at or past FailAt throws.
    if (FPosition >= FFailAt) throw EReadError("Cannot read file \"failing\". Input/output error");
    // A read that crosses FailAt returns only the bytes before it. With FailAt at 1.5 blocks, one
    // block reads whole, the next read returns half a block and the read after that throws.
    const int n = static_cast<int>(std::min<int64_t>(Count, FFailAt - FPosition));
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int Write(const void*, int) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // Seeking from the end counts from the data's real size.
    return FPosition = (Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size()) + Offset;
  }
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }

 private:
  std::string FData;
  int64_t FFailAt;
  int64_t FPosition = 0;
};

// Files added as the backup worker adds them: the next ones opened, read and
// deflated ahead, each add given the stream its read-ahead opened.
// An empty file is checked and let go as any other file is once its add
// has read it, added by itself or read ahead: no handle of it stays open
// while the run goes on (a run of many empty files read ahead would run
// out of handles), and one that grew after it was opened is told changed.
TEST_F(VxZipWrite, AnEmptyFileIsCheckedAndLetGoOnceAdded) {
  for (const int Threads : {1, 4}) {
    SCOPED_TRACE(Threads);
    const std::string Empty = Source("empty", ""), Grows = Source("grows", "");
    TVxZip zip(nullptr);
    zip.SetThreads(Threads);
    zip.CreateArchive(Archive);
    TZipReadAhead ahead;
    // The read-ahead is given a listed size of 0.
    zip.ReadAhead([&] { return std::make_shared<TVxSourceStream>(Empty, Empty); }, 0, ahead);
    // TakeSource may give nothing. The file is then opened anew.
    auto source = std::static_pointer_cast<TVxSourceStream>(zip.TakeSource(ahead));
    if (!source) source = std::make_shared<TVxSourceStream>(Empty, Empty);
    zip.AddItemUtf8("empty", source->Attributes(), source.get(), FileDateToDateTime(source->Time()), ahead);
    // A negative handle means the empty file's handle is closed once its add returns.
    EXPECT_LT(source->Handle(), 0) << "the handle let go";
    // Opened while empty, then written to 10 bytes. Its add must throw EVxFileChanged.
    TVxSourceStream grown(Grows, Grows);
    WriteFileBytes(Grows, "now longer");
    EXPECT_THROW(zip.AddItemUtf8("grows", grown.Attributes(), &grown, FileDateToDateTime(grown.Time())),
                 EVxFileChanged);
    zip.Close();
    // The archive is removed, so the next thread count starts without it.
    fs::remove(Archive);
  }
}

TEST_F(VxZipWrite, FilesReadAheadAreAddedAsTheirReadAheadReadThem) {
  const int64_t block = TZipCompressor::ReportBytes;
  auto name = [](size_t I) {
    std::string s = "f";
    return s += std::to_string(I);
  };
  // Small files of text and of random bytes, one of them past a progress
  // step; four large ones at the end, each longer than the eight blocks
  // (at four threads) that may be started of it while the one before ends.
  std::vector<std::string> paths;
  for (unsigned i = 0; i < 26; ++i) {
    // File 5 is 1.5 blocks. Files 22-25 are 9 blocks plus i*997 bytes. The rest are i*997 mod
    // 40000 bytes: file 0 is empty and file 7 is 6979 bytes.
    const size_t size = i == 5 ? static_cast<size_t>(block + block / 2)
                        : i >= 22 ? static_cast<size_t>(9 * block + i * 997)
                                  : i * 997 % 40000;
    // Every third file, counting from 0, is random bytes. The others are table text cut to the
    // size.
    paths.push_back(Source(name(i), (i % 3 ? TableText(static_cast<int>(size / 10 + 1)) : RandomBytes(size, i)).substr(0, size)));
  }
  // Returns a factory that opens the file only when the read-ahead calls it.
  auto open = [](const std::string& Path) -> TZipOpenSource {
    return [Path] { return std::make_shared<TVxSourceStream>(Path, Path); };
  };
  // Adds file I, from its read-ahead's stream when it has one.
  auto add = [&](TVxZip& Zip, size_t I, const TZipReadAhead& Ahead) {
    auto source = std::static_pointer_cast<TVxSourceStream>(Zip.TakeSource(Ahead));
    if (!source) source = std::make_shared<TVxSourceStream>(paths[I], paths[I]);
    Zip.AddItemUtf8(name(I), source->Attributes(), source.get(), FileDateToDateTime(source->Time()), Ahead);
  };
  // What each add reports, one list per file.
  using Reports = std::vector<std::vector<int64_t>>;
  // Before each add, files are read ahead, never going back below i, until ReadAhead returns
  // false. With Ahead false there is no read-ahead at all.
  auto zipAll = [&](int Threads, bool Ahead, Reports& Seen) {
    TVxZip zip(nullptr);
    zip.SetThreads(Threads);
    zip.SetStoreFolders(false);
    zip.OnCompressFile = [&](TObject*, int64_t Current, int64_t) { Seen.back().push_back(Current); };
    zip.CreateArchive(Archive);
    std::vector<TZipReadAhead> handles(paths.size());
    size_t ahead = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
      for (ahead = std::max(ahead, i);
           Ahead && ahead < paths.size() &&
           zip.ReadAhead(open(paths[ahead]), static_cast<int64_t>(fs::file_size(paths[ahead])), handles[ahead]);
           ++ahead) {
      }
      // A fresh report list before each add, so each file's reports land in their own list.
      Seen.emplace_back();
      add(zip, i, handles[i]);
    }
    zip.Close();
    return ReadFileBytes(Archive);
  };
  Reports plainReports, aheadReports;
  const std::string plain = zipAll(1, false, plainReports);
  // Four threads with read-ahead must give the same bytes and the same reports as one thread
  // without it.
  EXPECT_TRUE(zipAll(4, true, aheadReports) == plain);
  EXPECT_EQ(aheadReports, plainReports);
  EXPECT_EQ(plainReports[5], std::vector<int64_t>{block});
  // File 25 is 9 blocks plus 24925 bytes, which gives nine reports.
  EXPECT_EQ(plainReports[25].size(), 9u);

  // Read-aheads that are never added (a large one among them, whose blocks
  // may have been started), or passed over by the add of a later file, are
  // dropped, and a file passed over opens anew at its add. A file is added
  // as its read-ahead read it; one that is gone when its read-ahead opens
  // it, or whose stream fails while read ahead (a small one, and a large one
  // maybe while the one before it ends), fails its own add with what opening
  // or reading raised, after the reports that reading gave, and leaves the
  // archive as it was.
  const std::set<size_t> skipped = {4, 9, 14, 19, 23};
  std::map<std::string, std::string> expected;
  for (size_t i = 0; i < paths.size(); ++i) expected[name(i)] = ReadFileBytes(paths[i]);
  for (size_t i : skipped) expected.erase(name(i));
  // File 13 is gone before its read-ahead can open it.
  fs::remove(paths[13]);
  expected.erase(name(13));
  expected.erase(name(17));  // read from streams that fail
  expected.erase(name(25));
  // SplitBytes plus two blocks, read by the stream of file 25. File 17 gets the first two blocks
  // of it.
  const std::string failing = RandomBytes(static_cast<size_t>(TZipCompressor::SplitBytes + 2 * block), 7);
  Reports reports;
  TVxZip zip(nullptr);
  zip.SetThreads(4);
  zip.SetStoreFolders(false);
  zip.CreateArchive(Archive);
  zip.OnCompressFile = [&](TObject*, int64_t Current, int64_t) { reports.back().push_back(Current); };
  std::vector<TZipReadAhead> handles(paths.size());
  size_t ahead = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    for (ahead = std::max(ahead, i); ahead < paths.size(); ++ahead) {
      TZipOpenSource opener = open(paths[ahead]);
      // A missing file is listed with size 0.
      int64_t listed = fs::exists(paths[ahead]) ? static_cast<int64_t>(fs::file_size(paths[ahead])) : 0;
      // File 5 is 1.5 blocks but listed as 1000 bytes.
      if (ahead == 5) listed = 1000;  // grown since listed: its add reads it
      if (ahead == 17 || ahead == 25) {  // fails in its second block, or past what is read whole
        // File 17's stream fails halfway into its second block. File 25's fails half a block past
        // SplitBytes.
        const std::string data = ahead == 17 ? failing.substr(0, 2 * block) : failing;
        const int64_t at = ahead == 17 ? block + block / 2 : TZipCompressor::SplitBytes + block / 2;
        opener = [data, at] { return std::make_shared<TFailingStream>(data, at); };
        listed = static_cast<int64_t>(data.size());
      }
      // The read-ahead stops at the first file it refuses. Later turns start again from there.
      if (!zip.ReadAhead(opener, listed, handles[ahead])) break;
    }
    reports.emplace_back();
    // A skipped file still gets an empty report list, so the list index matches the file index.
    if (skipped.count(i)) continue;  // asked for, never added
    if (i == 7) {              // read, then written over before its add
      const std::shared_ptr<TStream> source = zip.TakeSource(handles[7]);
      // expected holds the bytes read before this write, so the archive must keep what the
      // read-ahead read.
      WriteFileBytes(paths[7], "written after it was read");
      zip.AddItemUtf8(name(7), faArchive, source.get(), 45000.5, handles[7]);
      continue;
    }
    if (i == 10) {  // added after the file behind it
      // Adding 11 first passes over 10's read-ahead, so 10 opens anew. Both adds report into list
      // 10, and the empty list pushed after keeps 11's place.
      add(zip, 11, handles[11]);
      add(zip, 10, handles[10]);
      reports.emplace_back();
      ++i;
      continue;
    }
    if (i == 13) {
      // The open error of the missing file comes out of its own add.
      EXPECT_THROW(add(zip, 13, handles[13]), EFOpenError);
      continue;
    }
    if (i == 17 || i == 25) {
      const std::shared_ptr<TStream> source = zip.TakeSource(handles[i]);
      ASSERT_TRUE(source);
      // The read error comes out of this add, not out of the read-ahead.
      EXPECT_THROW(zip.AddItem("failing", faArchive, source.get(), 45000.5, handles[i]), EReadError);
      continue;
    }
    add(zip, i, handles[i]);
  }
  zip.Close();
  EXPECT_EQ(reports[5], std::vector<int64_t>{block});
  EXPECT_EQ(reports[17], std::vector<int64_t>{block}) << "reading it gave one report";
  EXPECT_EQ(reports[25], std::vector<int64_t>{}) << "a large entry reports what it writes";
  // File 24 is 9 blocks plus 23928 bytes, which gives nine reports.
  EXPECT_EQ(reports[24].size(), 9u);
  std::string fault;
  const std::map<std::string, std::string> files = ArchiveFiles(Archive, fault);
  EXPECT_EQ(files.size(), expected.size()) << fault;
  // Each expected file is present with its exact bytes. The size check before it catches any extra
  // entry.
  for (const auto& [name, bytes] : expected) EXPECT_TRUE(files.count(name) && files.at(name) == bytes) << name;
  ExpectToolsAccept();
}

}  // namespace
}  // namespace vx
