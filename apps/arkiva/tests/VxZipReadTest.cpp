// Reading back the directory of archives that other tools write, the
// recovery scan of archives that lost their directory, and damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "ZipTestSupport.h"
#include "arkiva/VxZip.h"
#include "arkiva/ZipFormat.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/StringList.h"
#include "rtl/StringStream.h"
#include "rtl/Files.h"
#include "rtl/TextConv.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using namespace vx::testing;
namespace fs = std::filesystem;

// Each row is "i;Nagy;(i*31 mod 1000)" ending in LF, so row 40 reads "40;Nagy;240"; the repeating
// shape deflates well, and 3000 rows give a table of several tens of kilobytes.
std::string TableText(int Rows) {
  std::string s;
  for (int i = 0; i < Rows; ++i) s += std::to_string(i) + ";Nagy;" + std::to_string(i * 31 % 1000) + "\n";
  return s;
}

// The Python script mixes deflated and stored entries, a non-ASCII name and an entry forced to
// Zip64 though it holds 1000 bytes. Its archive comment is 65535 letters, the most that the end
// record's 16-bit comment length can hold.
const char* const kPythonArchive = R"PY(
import sys, zipfile
path, src = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.write(src + '/docs/a.txt', 'docs/a.txt')
    z.write(src + '/top.bin', 'top.bin', compress_type=zipfile.ZIP_STORED)
    z.writestr('\u00e1rv\u00edz/t\u0171r\u0151.txt', 't\u00fck\u00f6r ' * 100)
    with z.open('forced64.txt', 'w', force_zip64=True) as f:
        f.write(b'x' * 1000)
    z.comment = bytes(97 + i % 26 for i in range(65535))
)PY";

// Written to a stream that cannot seek: every entry has a data descriptor
// and no sizes in its local header, the stored ones included.
const char* const kPythonStreamed = R"PY(
import sys, zipfile
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
src = sys.argv[2]
with open(sys.argv[1], 'wb') as raw:
    with zipfile.ZipFile(Unseekable(raw), 'w') as z:
        z.write(src + '/docs/a.txt', 'docs/a.txt', compress_type=zipfile.ZIP_STORED)
        z.write(src + '/top.bin', 'top.bin', compress_type=zipfile.ZIP_DEFLATED)
        z.write(src + '/docs/empty.txt', 'docs/empty.txt', compress_type=zipfile.ZIP_STORED)
)PY";

// Each test gets a fresh TempDir. Make writes its archives into it beside the source tree at Src,
// so the archives of one test never reach another.
class VxZipRead : public ::testing::Test {
 protected:
  // The tree holds a compressible table, an empty file, a file two folders deep and 200000 random
  // bytes seeded with 3, which barely compress.
  void SetUp() override {
    fs::create_directories(Src + "/docs/deep");
    WriteFileBytes(Src + "/docs/a.txt", TableText(3000));
    WriteFileBytes(Src + "/docs/empty.txt", "");
    WriteFileBytes(Src + "/docs/deep/b.txt", "deep");
    WriteFileBytes(Src + "/top.bin", RandomBytes(200000, 3));
  }

  // An archive made by one of the tools: "zip", "zip-streamed", "python" or
  // "python-streamed".
  std::string Make(const std::string& Kind) {
    // The archive is named after its kind, so a later step can reopen, for example, "python.zip"
    // from the same folder.
    const std::string archive = Dir.File(Kind + ".zip");
    TCommandResult r;
    if (Kind == "zip") {
      // A recursive level-9 zip of the whole tree, then a 300-character archive comment piped in
      // through a second zip -z call.
      r = RunCommand("cd " + ShellQuote(Src) + " && zip -q -r -9 " + ShellQuote(archive) + " . && printf '" +
                     std::string(300, 'c') + "' | zip -q -z " + ShellQuote(archive));
    } else if (Kind == "zip-streamed") {
      // zip writes to "-" and its output goes through cat. The output is a pipe that cannot seek,
      // so the local headers get no sizes.
      r = RunCommand("cd " + ShellQuote(Src) + " && zip -q - docs/a.txt docs/empty.txt top.bin | cat > " +
                     ShellQuote(archive));
    } else {
      // The script gets two arguments: the archive path and the source folder.
      r = RunPython(Kind == "python" ? kPythonArchive : kPythonStreamed, {archive, Src});
    }
    // EXPECT, not ASSERT, so the path is still returned. A failed tool then shows up again when
    // the archive is opened.
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return archive;
  }

  // The entries as Python reads them, each checked against ours.
  void ExpectSameEntries(TVxZip& Zip, const TPyListing& Listing, bool CompareAttributes = true) {
    // ASSERT in a void helper ends only this helper. The calling test goes on.
    ASSERT_TRUE(Listing.Ok) << Listing.Error;
    // With equal counts, entry i is paired with Python's entry i, so our entry order must match
    // the directory order Python reports.
    ASSERT_EQ(Zip.Entries()->Count(), static_cast<int>(Listing.Entries.size()));
    for (int i = 0; i < Zip.Entries()->Count(); ++i) {
      const TVxZipEntriesEntry* e = Zip.Entries()->Items(i);
      const TPyEntry& p = Listing.Entries[static_cast<size_t>(i)];
      const TCentralDirectoryFile& c = e->CentralDirectory();
      SCOPED_TRACE(p.Name);
      EXPECT_EQ(e->UnicodeName(), p.Name);
      EXPECT_EQ(c.UncompressedSize, p.Size);
      EXPECT_EQ(c.CompressedSize, p.CompressedSize);
      EXPECT_EQ(c.Crc32, p.Crc);
      EXPECT_EQ(c.Method, p.Method);
      // In a DOS date, year-1980 is in bits 9-15, the month in 5-8 and the day in 0-4. In a DOS
      // time, hours are in 11-15, minutes in 5-10 and seconds/2 in 0-4. For example, date 22629
      // gives 44+1980, (707&15)=3 and 5, which is "2024-3-5". No zero padding is used.
      const int dosDate = c.Date, dosTime = c.Time;
      char text[64];
      std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", (dosDate >> 9) + 1980, (dosDate >> 5) & 15, dosDate & 31,
                    dosTime >> 11, (dosTime >> 5) & 63, (dosTime & 31) * 2);
      EXPECT_EQ(text, p.DateTime);
      // In the zip format a local header carries no external attributes. An entry rebuilt from
      // local headers alone is therefore compared without them.
      if (CompareAttributes) {
        EXPECT_EQ(c.ExternalAttributes, p.ExternalAttributes);
      }
    }
  }

  TempDir Dir;
  std::string Src = Dir.File("src");
};

TEST_F(VxZipRead, DirectoriesOfInfoZipAndPythonArchives) {
  for (const char* kind : {"zip", "zip-streamed", "python", "python-streamed"}) {
    SCOPED_TRACE(kind);
    const std::string archive = Make(kind);
    const TPyListing listing = PythonZipListing(archive);
    TVxZip zip(nullptr);
    int reports = 0;
    // Counts OnZipOpen calls while the directory is read.
    zip.OnZipOpen = [&](TObject*, int, int) { ++reports; };
    zip.Open(archive);
    ASSERT_TRUE(zip.IsZipFile());
    EXPECT_FALSE(zip.Damaged());
    TStringList comment;
    // Python's comment is split into lines by SetText, so both comments are compared line by line
    // rather than byte by byte.
    comment.SetText(listing.Comment);
    EXPECT_EQ(Lines(zip.Comment()), Lines(&comment));
    // Opening reports twice for each entry.
    EXPECT_EQ(reports, 2 * zip.Entries()->Count());
    ExpectSameEntries(zip, listing);
  }
  // Reopens the python.zip that the loop left behind. The stored name "árvíz/tűrő.txt" is looked
  // up and listed with a backslash.
  TVxZip zip(nullptr);
  zip.Open(Dir.File("python.zip"));
  EXPECT_EQ(zip.IndexOfName("árvíz\\tűrő.txt"), 2) << "a UTF-8 name is found by its Windows spelling";
  EXPECT_EQ(zip.FileNames()->Strings(2), "árvíz\\tűrő.txt");
}

TEST_F(VxZipRead, ArchivesOfOtherToolsTakeNewEntries) {
  // The streamed Info-ZIP archive is left out of this loop.
  for (const char* kind : {"zip", "python", "python-streamed"}) {
    SCOPED_TRACE(kind);
    const std::string archive = Make(kind);
    const TPyListing before = PythonZipListing(archive);
    TVxZip zip(nullptr);
    zip.Open(archive);
    // docs/a.txt sits among the other records, so replacing it drops a record from the middle of
    // the directory.
    zip.AddFileAs(Src + "/docs/deep/b.txt", "docs/a.txt");  // replaces a record in the middle
    zip.AddFileAs(Src + "/top.bin", "new/top.bin");
    zip.Close();
    EXPECT_EQ(UnzipTest(archive).ExitCode, 0) << UnzipTest(archive).Output;
    const TPyListing after = PythonZipListing(archive);
    ASSERT_TRUE(after.Ok) << after.Error;
    EXPECT_EQ(after.Comment, before.Comment);
    // Every entry is kept but the replaced one, which now comes last but the
    // new file and its folders.
    std::map<std::string, uint32_t> crcs;
    // Keyed by name, so a duplicated name would collapse. The size check at the end of the loop
    // catches that.
    for (const TPyEntry& e : after.Entries) crcs[e.Name] = e.Crc;
    for (const TPyEntry& e : before.Entries) EXPECT_EQ(crcs.count(e.Name), 1u) << e.Name;
    EXPECT_EQ(crcs["docs/a.txt"], Crc32Of("deep"));
    // Adding new/top.bin also adds its folder entry "new/".
    EXPECT_EQ(crcs.count("new/"), 1u);
    EXPECT_EQ(after.Entries.back().Name, "new/top.bin");
    EXPECT_EQ(after.Entries.back().Crc, Crc32Of(ReadFileBytes(Src + "/top.bin")));
    EXPECT_EQ(after.Entries.size(), crcs.size());
  }
}

TEST_F(VxZipRead, TheRecoveryScanFindsTheEntriesOfAnArchiveWithoutDirectory) {
  for (const char* kind : {"zip", "zip-streamed", "python", "python-streamed"}) {
    SCOPED_TRACE(kind);
    const std::string archive = Make(kind);
    const TPyListing listing = PythonZipListing(archive);
    TZipDirectory dir;
    {
      TFileStream in(archive, fmOpenRead);
      // The directory is read once, only to learn where it starts.
      ReadZipDirectory(in, dir);
    }
    ASSERT_TRUE(dir.Valid);
    // The archive is cut 10 bytes into its central directory. The end record is lost with it, so
    // Open must find the entries by scanning the local headers.
    fs::resize_file(archive, dir.End.DirectoryOffset + 10);  // a few bytes of the directory stay

    TVxZip zip(nullptr);
    zip.Open(archive);
    ASSERT_TRUE(zip.IsZipFile());
    EXPECT_TRUE(zip.Damaged());
    // Attributes are not compared, since recovered entries come from local headers.
    ExpectSameEntries(zip, listing, false);

    zip.AddFileAs(Src + "/docs/deep/b.txt", "added.txt");
    zip.Close();
    const TCommandResult unzip = UnzipTest(archive);
    EXPECT_EQ(unzip.ExitCode, 0) << unzip.Output;
    const TPyListing after = PythonZipListing(archive);
    ASSERT_TRUE(after.Ok) << after.Error;
    // Every recovered entry is kept and written back, plus the one added.
    EXPECT_EQ(after.Entries.size(), listing.Entries.size() + 1);
  }
}

TEST_F(VxZipRead, ALocalHeaderThatDoesNotMatchMarksTheArchiveDamaged) {
  const std::string archive = Make("zip");
  TZipDirectory dir;
  {
    TFileStream in(archive, fmOpenRead);
    ReadZipDirectory(in, dir);
  }
  ASSERT_GT(dir.Records.size(), 2u);
  std::string bytes = ReadFileBytes(archive);
  // LocalOffset points at the first byte of record 1's local-header signature. Changing it to 'X'
  // breaks the signature, while the directory still lists the entry.
  bytes[dir.Records[1].Central.LocalOffset] = 'X';
  WriteFileBytes(archive, bytes);
  TVxZip zip(nullptr);
  zip.Open(archive);
  EXPECT_TRUE(zip.IsZipFile());
  EXPECT_TRUE(zip.Damaged());
}

TEST_F(VxZipRead, DamagedArchivesGiveErrorsNeverCrashes) {
  const std::string archive = Make("python");
  const std::string good = ReadFileBytes(archive);
  const std::string damaged = Dir.File("damaged.zip");
  // A fixed seed makes each run flip the same bytes.
  std::mt19937 random(11);
  auto tryIt = [&](const std::string& Bytes) {
    WriteFileBytes(damaged, Bytes);
    TVxZip zip(nullptr);
    try {
      zip.Open(damaged);
      if (zip.IsZipFile() && zip.Entries()->Count() > 0) {
        // Replacing the first entry makes Close move the records behind it.
        TStringStream data("replacement");
        // Adding under the name of entry 0 replaces it. The date argument 45000 is a day count.
        zip.AddItem(Utf8ToAnsi(zip.Entries()->Items(0)->UnicodeName()), faArchive, &data, 45000);
        zip.Close();
      }
    } catch (const Exception&) {
      // A clear error is fine; a crash or a hang is not.
    }
  };
  // The step is 1 + size/300, so about 300 prefixes are tried. The first is the empty file, at cut
  // 0.
  for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 300) tryIt(good.substr(0, cut));
  for (int i = 0; i < 300; ++i) {
    std::string bytes = good;
    // Most flips land in the headers and the directory, where damage matters.
    const size_t at = i % 2 ? bytes.size() - 1 - random() % std::min<size_t>(bytes.size(), 66000 + 600)
                            : random() % bytes.size();
    bytes[at] = static_cast<char>(random());
    tryIt(bytes);
  }
  // Getting here without a crash or a hang is what passes.
  SUCCEED();
}

TEST(ZipFormat, SizesThatRunPastTheFileEndMakeNoRecord) {
  // Zip64 sizes so large that the end of the data, added up, wraps around
  // to the record's own start: the recovery scan must not walk in a circle,
  // and a directory must not take such a record for whole.
  TLocalFile local;
  local.Name = "a";
  // The 1 is the one-letter name. The 20 is a Zip64 extra block with a 4-byte header and two
  // 8-byte sizes.
  const uint64_t headerSize = ZipLocalHeaderSize + 1 + 20;  // name and Zip64 block
  // The unsigned subtraction gives 2^64 - headerSize. Added to the header's size, the data end
  // wraps to 0 modulo 2^64, which is where the record began.
  local.CompressedSize = local.UncompressedSize = 0 - headerSize;
  const std::string header = EncodeLocalHeader(local, true);
  ASSERT_EQ(header.size(), headerSize);
  // Only the header and four bytes follow, with no directory, so the reader has to fall back to
  // the recovery scan.
  TStringStream lost(header + "data");
  TZipDirectory dir;
  ReadZipDirectory(lost, dir);
  EXPECT_FALSE(dir.Valid);
  EXPECT_TRUE(dir.Records.empty());

  TCentralDirectoryFile c;
  c.Name = local.Name;
  // A directory that lists the same entry with the same wrapping sizes.
  c.CompressedSize = c.UncompressedSize = local.CompressedSize;
  const std::string record = EncodeCentralRecord(c);
  TZipEndOfDirectory end;
  end.EntriesOnDisk = end.EntriesTotal = 1;
  end.DirectorySize = record.size();
  // The directory starts right after the header and the four bytes of "data".
  end.DirectoryOffset = header.size() + 4;
  TStringStream listed(header + "data" + record + EncodeEndRecords(end, end.DirectoryOffset + record.size(), ""));
  ReadZipDirectory(listed, dir);
  ASSERT_TRUE(dir.Valid);
  // A valid directory, but its single local header cannot hold its data, so that record alone is
  // marked not valid.
  EXPECT_FALSE(dir.Records[0].LocalValid);
  EXPECT_TRUE(dir.Damaged);
}

TEST(ZipFormat, Zip64FieldsReadBackFromTheDirectory) {
  // A directory alone, with an entry whose sizes and offset need 64 bits and
  // a count that needs the Zip64 end record.
  TCentralDirectoryFile c;
  c.Name = "big.dat";
  // 5<<32 = 21474836480 and 3<<32 = 12884901888, both past 32 bits. The offset is 4294967303.
  c.UncompressedSize = uint64_t{5} << 32;
  c.CompressedSize = uint64_t{3} << 32;
  c.LocalOffset = (uint64_t{1} << 32) + 7;
  // A Unicode path field, so the test can check that it survives next to the Zip64 block the
  // reader rebuilds.
  c.Extra = ZipUnicodePathField(c.Name, "big.dat");
  const std::string record = EncodeCentralRecord(c);
  TZipEndOfDirectory end;
  end.EntriesOnDisk = end.EntriesTotal = 1;
  end.DirectorySize = record.size();
  // The stream holds only the directory and the end records, so LocalOffset points far past its
  // end.
  TStringStream stream(record + EncodeEndRecords(end, record.size(), "note"));
  TZipDirectory dir;
  ReadZipDirectory(stream, dir);
  ASSERT_TRUE(dir.Valid);
  EXPECT_TRUE(dir.Damaged) << "no local header at that offset";
  const TCentralDirectoryFile& r = dir.Records[0].Central;
  EXPECT_EQ(r.UncompressedSize, c.UncompressedSize);
  EXPECT_EQ(r.CompressedSize, c.CompressedSize);
  EXPECT_EQ(r.LocalOffset, c.LocalOffset);
  // 45 is version 4.5, which a record with Zip64 fields needs.
  EXPECT_EQ(r.VersionNeeded, 45);
  EXPECT_EQ(r.Extra, c.Extra) << "the Zip64 block is made anew, the others are kept";
  EXPECT_EQ(dir.Comment, "note");

  // 70000 is more than 65535, which forces the Zip64 end record, while the directory holds a
  // single record.
  end.EntriesOnDisk = end.EntriesTotal = 70000;  // more than the record holds: not valid, no huge reservation
  TStringStream many(record + EncodeEndRecords(end, record.size(), ""));
  ReadZipDirectory(many, dir);
  // The end record itself is read back even though the directory does not match it.
  EXPECT_TRUE(dir.HasEndRecord);
  EXPECT_EQ(dir.End.EntriesTotal, 70000u);
  EXPECT_FALSE(dir.Valid);
}

}  // namespace
}  // namespace vx
