// The text forms of file sets: what is written reads back as it was, for
// names of every length and with every byte a name may hold, and the names
// derived from a file's name stay within the folder's limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileSetForms.h"
#include "rtl/WriterMarks.h"

namespace vx {
namespace {

// Names as users give them: short, odd (a line end, a backslash, a "~",
// "-", digits, ".~kept-" in the name), long in ASCII and in Hungarian
// (two bytes a letter), up to 255 bytes.
std::vector<std::string> OddNames() {
  std::string Hungarian;
  while (Hungarian.size() + 2 <= 255) Hungarian += "\xc5\x91";  // ő
  return {"a.xml", "line\nend.imp", "back\\slash", "~", "-", "123", "x.~kept-1-2~w-3", std::string(150, 'n'),
          std::string(195, 'n'), std::string(255, 'n'), Hungarian.substr(0, 198), Hungarian + "x"};
}

TEST(FileSetForms, ARecordAndAReferenceReadBackAsWritten) {
  const std::string Mark = NewWriterMark();
  TSetRecord Record;
  for (const std::string& Name : OddNames()) {
    TFileSetEntry F;
    F.Target = "/folder/" + Name;
    F.Temporary = TemporaryPath(F.Target, Mark, 255);
    F.Earlier = Name.size() % 2 ? std::nullopt
                                : std::optional<TKeptFileIdentity>({'-', std::nullopt, Name.size(), Checksum64(Name)});
    F.Kept = KeptPath(F.Target, Mark, F.Earlier, 255);
    F.New = {Name.size() * 3, Checksum64(Name + "new")};
    Record.Files.push_back(F);
  }
  Record.Files[1].Earlier = TKeptFileIdentity{'l', 1000, 12, std::nullopt};
  Record.Files[1].Kept = KeptPath(Record.Files[1].Target, Mark, Record.Files[1].Earlier, 255);
  Record.Folders = {{"/folder", "/"}, {"/other\nfolder", "/mnt/stick"}};
  Record.References = {"/other\nfolder/.~setref-" + Mark};
  TSetRecord Read;
  ASSERT_TRUE(ParseRecord(RecordText(Record), Mark, Read)) << RecordText(Record);
  ASSERT_EQ(Read.Files.size(), Record.Files.size());
  for (std::size_t i = 0; i < Read.Files.size(); ++i) {
    SCOPED_TRACE(Record.Files[i].Target);
    EXPECT_EQ(Read.Files[i].Target, Record.Files[i].Target);
    EXPECT_EQ(Read.Files[i].Temporary, Record.Files[i].Temporary);
    EXPECT_EQ(Read.Files[i].Kept, Record.Files[i].Kept);
    EXPECT_EQ(Read.Files[i].Earlier, Record.Files[i].Earlier);
    EXPECT_EQ(Read.Files[i].New, Record.Files[i].New);
  }
  EXPECT_EQ(Read.Folders, Record.Folders);
  EXPECT_EQ(Read.References, Record.References);
  EXPECT_EQ(FilesNamed(RecordText(Record)).size(), Record.Files.size());
  // Another writer's mark does not read it; nor does the reference's form.
  TSetRecord Other;
  EXPECT_FALSE(ParseRecord(RecordText(Record), "1" + Mark, Other));

  const TSetReference Reference{"/folder/.~set-" + Mark, Record.Folders};
  TSetReference Back;
  ASSERT_TRUE(ParseReference(ReferenceText(Reference), Mark, Back)) << ReferenceText(Reference);
  EXPECT_EQ(Back.Record, Reference.Record);
  EXPECT_EQ(Back.Folders, Reference.Folders);
  EXPECT_FALSE(ParseRecord(ReferenceText(Reference), Mark, Other));
}

// A record's names of another file, or of another writer, do not read: a
// record is acted on only for the names its writer makes.
TEST(FileSetForms, ARecordNamingAnotherFilesNamesDoesNotRead) {
  const std::string Mark = NewWriterMark(), Other = "1" + Mark;  // another process
  const std::string Long(200, 'l');
  auto Entry = [&](const std::string& Target, const std::string& Temporary, const std::string& Kept) {
    TFileSetEntry F;
    F.Target = Target;
    F.Temporary = Temporary;
    F.Kept = Kept;
    return F;
  };
  const std::string A = "/f/a.xml", L = "/f/" + Long;
  const TFileSetEntry Cases[] = {
      Entry(A, TemporaryPath("/f/b.xml", Mark, 255), KeptPath(A, Mark, {}, 255)),
      Entry(A, TemporaryPath(A, Other, 255), KeptPath(A, Mark, {}, 255)),
      Entry(A, TemporaryPath("/g/a.xml", Mark, 255), KeptPath(A, Mark, {}, 255)),
      Entry(A, TemporaryPath(A, Mark, 255), KeptPath("/f/b.xml", Mark, {}, 255)),
      Entry(L, TemporaryPath(L, Mark, 255), KeptPath("/f/" + Long + "x", Mark, {}, 255)),
      Entry(L, TemporaryPath(L, Mark, 255), KeptPath(L, Other, {}, 255)),
      Entry(A, TemporaryPath(A, Mark, 255), KeptPath(A, Mark, TKeptFileIdentity{'-', {}, 1, 2}, 255)),
  };
  for (const TFileSetEntry& F : Cases) {
    TSetRecord Record, Read;
    Record.Files = {F};
    Record.Folders = {{"/f", "/"}};
    EXPECT_FALSE(ParseRecord(RecordText(Record), Mark, Read)) << RecordText(Record);
  }
}

// Every name derived from a file's name stays within the limit: the kept
// name and the temporary tell their file while they fit the shorter of the
// limit and TellingNameLimit; past that the short forms stand, and a kept
// name reads back what it keeps and which name it keeps it for.
TEST(FileSetForms, NamesDerivedFromAFilesNameStayWithinTheLimit) {
  const std::string Mark = NewWriterMark();
  const std::optional<TKeptFileIdentity> Kinds[] = {
      std::nullopt, TKeptFileIdentity{'-', std::nullopt, 123456789, 0xfedcba9876543210ull},
      TKeptFileIdentity{'-', 4294967294u, 5, std::nullopt}};
  for (const std::size_t Limit : {255u, 143u, 120u}) {
    for (const std::string& Name : OddNames()) {
      SCOPED_TRACE(std::to_string(Limit) + ": " + Name);
      const std::string Target = "/folder/" + Name;
      const std::string Temporary = NameOfDiskPath(TemporaryPath(Target, Mark, Limit));
      EXPECT_LE(Temporary.size(), Limit);
      EXPECT_EQ(Temporary.starts_with(Name), Name.size() + 2 + Mark.size() <= std::min(Limit, TellingNameLimit))
          << Temporary;
      EXPECT_EQ(WriterOfName(Temporary.substr(Temporary.rfind(".~")), ".~"), WriterOfMark(Mark));
      for (const auto& Earlier : Kinds) {
        const std::string Kept = KeptPath(Target, Mark, Earlier, Limit);
        EXPECT_EQ(FolderOfDiskPath(Kept), "/folder");
        EXPECT_LE(NameOfDiskPath(Kept).size(), std::min<std::size_t>(Limit, TellingNameLimit)) << Kept;
        const TKeptName Read = ReadKeptName(NameOfDiskPath(Kept));
        EXPECT_EQ(Read.Writer, WriterOfMark(Mark));
        EXPECT_TRUE(Read.Tells);
        EXPECT_EQ(Read.Regular, Earlier);
        EXPECT_TRUE(Read.Keeps(Name));
        EXPECT_FALSE(Read.Keeps(Name + "x"));
      }
    }
  }
  EXPECT_EQ(DerivedNameLimit(FolderFacts("/tmp").NameMax), 255u);
  for (const auto& [NameMax, Limit] : {std::pair<long, std::size_t>{0, 255}, {143, 143}, {1024, 255}})
    EXPECT_EQ(DerivedNameLimit(NameMax), Limit) << NameMax;
}

// A previous version's kept name tells its writer and file, and nothing of
// what it keeps; names that are no kept names tell nothing.
TEST(FileSetForms, KeptNamesOfOtherFormsTellWhatTheyCan) {
  const std::string Mark = NewWriterMark();
  const TKeptName Previous = ReadKeptName("a.xml.~kept-" + Mark);
  EXPECT_EQ(Previous.Writer, WriterOfMark(Mark));
  EXPECT_FALSE(Previous.Tells);
  EXPECT_TRUE(Previous.Keeps("a.xml"));
  for (const std::string& Name : {std::string("a.xml"), "a.xml.~kept-" + Mark + "~w-1-x", ".~kept-" + Mark + "~none",
                                  ".~kept-" + Mark + "~none~0123", "a.~kept-" + Mark + "~none~0123456789abcdef"})
    EXPECT_FALSE(ReadKeptName(Name).Writer) << Name;
}

TEST(FileSetForms, ATextThatIsNoRecordTellsWhy) {
  EXPECT_EQ(WhyUnread("vx file set 3\nfile /a\n"), TUnreadRecord::OtherForm);
  EXPECT_EQ(WhyUnread("vx file set 5\n"), TUnreadRecord::OtherForm);
  EXPECT_EQ(WhyUnread("vx file set 4\nfile /a\n"), TUnreadRecord::Damaged);
  EXPECT_EQ(WhyUnread("garbage"), TUnreadRecord::Damaged);
  EXPECT_EQ(WhyUnread(""), TUnreadRecord::Damaged);
  EXPECT_EQ(FilesNamed("vx file set 3\nfile /a\ntemporary /a.t\nkept /a.k\nfile /b\\\\c\nkept x\nfile /a\nfile /cut"),
            (std::vector<TNamedFile>{{"/a", "/a.k"}, {"/b\\c", ""}, {"/a", ""}}));
  const std::string Mark = NewWriterMark(), Record = "/f/.~set-" + Mark;
  EXPECT_EQ(RecordNamed("vx file set reference 3\nset " + Record + "\ncheck 0\n", Mark), Record);
  for (const std::string& Text : {"garbage\nset " + Record, "set /f/.~set-" + NewWriterMark() + "\n",
                                  "set .~set-" + Mark + "\n"})
    EXPECT_EQ(RecordNamed(Text, Mark), "") << Text;
}

}  // namespace
}  // namespace vx
