#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "core/PathUtil.h"
#include "rtl/FilePaths.h"
#include "rtl/OSErrors.h"
#include "rtl/Registry.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

TEST(PathUtil, JoinAndTrailingSeparators) {
  struct Case {
    std::string Got, Expected;
  };
  const Case cases[] = {
      {JoinPath("C:\\", "x.dbf"), "C:\\x.dbf"},
      {JoinPath("C:\\data", "x.dbf"), "C:\\data\\x.dbf"},
      {JoinPath("", "x.dbf"), "x.dbf"},
      {JoinPath("/opt/tabula", "Ber.Ini"), "/opt/tabula/Ber.Ini"},  // a Linux folder keeps its form
      {JoinPath("/srv/docs", "*.*"), "/srv/docs/*.*"},
      {JoinPath("/opt/tabula/", "Ber.Ini"), "/opt/tabula/Ber.Ini"},
      {JoinPath("\\BER", "..\\X.INI"), "\\BER\\..\\X.INI"},
      {RemoveTrailingBackslash("C:\\"), "C:\\"},
      {RemoveTrailingBackslash("c:/"), "c:/"},
      {RemoveTrailingBackslash("\\"), "\\"},
      {RemoveTrailingBackslash("C:\\data\\"), "C:\\data"},
      {RemoveTrailingBackslash("\\\\srv\\share\\"), "\\\\srv\\share"},
      {RemoveTrailingBackslash("/tmp/x/"), "/tmp/x"},
      {RemoveTrailingBackslash("C:\\data"), "C:\\data"},
      {RemoveTrailingBackslash("1:\\"), "1:"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Expected);
}

TEST(PathUtil, NameTests) {
  EXPECT_FALSE(IsValidFileName("a|b.txt"));
  EXPECT_FALSE(IsValidFileName("[x]"));
  EXPECT_FALSE(IsValidFileName(""));
  EXPECT_FALSE(IsValidFileName("a<b"));
  EXPECT_FALSE(IsValidFileName("\"a\""));
  EXPECT_TRUE(IsValidFileName("C:\\dir\\*.dbf"));
  EXPECT_TRUE(IsValidFileName("?.t"));
  EXPECT_TRUE(ContainsAnyChar("abc", "xc"));
  EXPECT_FALSE(ContainsAnyChar("abc", ""));
  EXPECT_FALSE(ContainsAnyChar("", "a"));
}

TEST(PathUtil, ExpandPathFromOnBothPathForms) {
  vx::testing::ScopedEnv dosDrive("VX_DOS_DRIVE", std::nullopt);
  struct Case {
    const char* Base;
    const char* Path;
    std::string Expected;
  };
  const Case cases[] = {
      {"C:\\sys\\", "data\\t.dbf", "C:\\sys\\data\\t.dbf"},
      {"C:\\sys", "data\\t.dbf", "C:\\sys\\data\\t.dbf"},
      {"C:\\sys\\", "..\\t.dbf", "C:\\t.dbf"},
      {"C:\\sys\\", ".\\a\\..\\b.dbf", "C:\\sys\\b.dbf"},
      {"C:\\sys\\", "D:\\t.dbf", "D:\\t.dbf"},      // a drive: the base is not used
      {"C:\\sys\\", "\\ber\\x.ini", "C:\\ber\\x.ini"},  // the DOS suite's drive
      {"/opt/tabula", "data\\x.ini", "/opt/tabula/data/x.ini"},
      {"/opt/tabula/", "..\\x.ini", "/opt/x.ini"},
      {"C:\\sys", "/etc/x.ini", "/etc/x.ini"},
      {"", "x.ini", GetCurrentDir() + "/x.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPathFrom(c.Base, c.Path), c.Expected) << c.Base << " + " << c.Path;
  EXPECT_EQ(ExpandPathFrom("C:\\sys\\", "D:t.dbf").find("sys"), std::string::npos);
}

TEST(PathUtil, FoldersAndNamesOnTheDisk) {
  vx::testing::TempDir dir;
  vx::testing::ScopedEnv driveC("VX_DRIVE_C", dir.Path().string());
  std::filesystem::create_directory(dir.Path() / "Data");
  vx::testing::WriteFileBytes(dir.Path() / "Data" / "File.TXT", "x");

  EXPECT_TRUE(FolderExists("C:\\DATA"));
  EXPECT_FALSE(FolderExists("C:\\DATA\\FILE.TXT"));
  EXPECT_FALSE(FolderExists("Q:\\unmapped"));
  EXPECT_EQ(LongFileNameOf("C:\\data\\file.txt"), "File.TXT");
  EXPECT_EQ(ShortFileNameOf("c:\\DATA"), "Data");
  EXPECT_EQ(LongFileNameOf("C:\\data\\none.txt"), "");
  EXPECT_EQ(LongFileNameOf("C:\\data\\*.txt"), "");
  EXPECT_EQ(LongPathOf("C:\\DATA\\FILE.TXT"), "C:\\Data\\File.TXT");
  EXPECT_EQ(ShortPathOf("C:\\none\\FILE.TXT"), "C:\\\\");  // missing elements become empty
  EXPECT_EQ(LongPathOf(dir.File("data/file.txt")), dir.File("Data/File.TXT"));

  // Only folders followed by a separator are made; existing ones are passed.
  std::filesystem::create_directory(dir.Path() / "a");
  EXPECT_TRUE(CreateFolderPath("C:\\a\\b\\c", true));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "a" / "b"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a" / "b" / "c"));
  EXPECT_TRUE(CreateFolderPath("C:\\x\\y\\file.txt", false));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "x" / "y"));
  EXPECT_TRUE(CreateFolderPath(dir.File("p") + "\\q\\", true));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "p" / "q"));
  EXPECT_TRUE(CreateFolderPath("nothing", true));   // no level to create
  EXPECT_FALSE(CreateFolderPath("Q:\\a\\", true));  // a drive without a folder
  EXPECT_FALSE(CreateFolderPath("C:\\a\\", false));  // the deepest level exists: its creation fails
}

// A folder that cannot be made says why: its own creation's error, not the
// "no such file" of the deeper levels that could not follow it.
TEST(PathUtil, AFolderPathThatCannotBeMadeKeepsTheReason) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.Path() / "ro");
  std::filesystem::permissions(dir.Path() / "ro", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
  {
    testing::ObeyFilePermissions AsAUser;
    errno = 0;
    EXPECT_FALSE(CreateFolderPath(dir.File("ro") + "\\Export\\2024\\x.xml", true));
    EXPECT_EQ(GetLastOSError(), EACCES) << SysErrorMessage(GetLastOSError());
  }
  std::filesystem::permissions(dir.Path() / "ro", std::filesystem::perms::owner_all);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "ro" / "Export"));
}

// What a user is told of a set of files left half done names its folder
// and its files (by name in that folder, whole elsewhere; in the program's
// own form where a drive maps them; a disk name outside the code page as
// it reads), where the earlier file of each stands now (only where one was
// kept), and why, for every reason.
TEST(PathUtil, ASetLeftHalfDoneIsToldWithItsFolderFilesAndReason) {
  testing::ScopedEnv Drive("VX_DRIVE_C", "/srv/dos/c");
  const std::string Folder = "/srv/dos/c/TELE/Bev/",
                    Start = "Egy korábbi, félbeszakadt mentés félkész maradt ebben a mappában:\nC:\\TELE\\Bev\n"
                            "A mentés fájljai:\n  ceg_1.xml (korábbi változata: .~kept-1~w-5-00~0a)\n  n<U+00F1>i.imp\n"
                            "  /lista/lista.txt\n",
                    End = "\nA fájlok egy része az új, más része a korábbi mentést tartalmazhatja; a korábbi változatok a "
                          "fent megadott neveken megmaradtak. Ellenőrizze a fájlokat, és szükség esetén mentse újra "
                          "őket.";
  const std::pair<TSetLeft::TWhy, std::string> Reasons[] = {
      {TSetLeft::OtherForm, "A program egy másik változata kezdte, ezért ez a változat nem állítja helyre."},
      {TSetLeft::Damaged, "A mentés leírása (.~set-1) sérült, ezért a program nem állítja helyre."},
      {TSetLeft::Held, "Egy másik program éppen helyreállítja, vagy nyitva tartja a leírását."},
      {TSetLeft::Failed, "Nem állítható helyre, mert nincs hozzá jogosultság."},
      {TSetLeft::EarlierLost,
       "Egy fájljának korábbi változata hiányzik vagy megváltozott, ezért a mentés nem állítható vissza egészében; a "
       "program egyik fájlját sem állította vissza."},
  };
  for (const auto& [Why, Reason] : Reasons) {
    const TSetLeft Left{Folder + ".~set-1",
                        {{Folder + "ceg_1.xml", Folder + ".~kept-1~w-5-00~0a"},
                         {Folder + "n\xc3\xb1i.imp", ""},
                         {"/lista/lista.txt", ""}},
                        Why,
                        EACCES,
                        "/srv/dos/c/TELE/Bev"};
    EXPECT_EQ(FileSetLeftText(Left), Start + Reason + End);
  }
  // Nothing kept: nothing said of kept files.
  EXPECT_EQ(FileSetLeftText({"/export/.~set-1", {{"/export/a.xml", ""}}, TSetLeft::Damaged, 0, "/export"}),
            "Egy korábbi, félbeszakadt mentés félkész maradt ebben a mappában:\n/export\nA mentés fájljai:\n  a.xml\n" +
                Reasons[1].second +
                "\nA fájlok egy része az új, más része a korábbi mentést tartalmazhatja. Ellenőrizze a fájlokat, és "
                "szükség esetén mentse újra őket.");
}

// A set that cannot go back whole says of each file what stands at its
// name, and which earlier file is missing or changed; a changed earlier
// file is not told as kept. A file kept beside its name is told as a save
// made meanwhile only where it is one, and a set whose names a later save
// took tells where their earlier files stay. A damaged reference in the
// user's list names the folder it refers to where it can, else says that
// the folder cannot be told.
TEST(PathUtil, WhatTheBoxSaysOfASetFitsWhatHappened) {
  testing::ScopedEnv Drive("VX_DRIVE_C", "/srv/dos/c");
  const std::string Folder = "/srv/dos/c/TELE/Bev", In = Folder + "/",
                    Shown = "C:\\TELE\\Bev";
  const std::string Kept = In + "b.imp.~kept-1~w-5-00";
  const struct {
    const char* What;
    TSetLeft Left;
    std::string Text;
  } Cases[] = {
      {"an earlier file missing, another changed",
       {In + ".~set-1",
        {{In + "a.imp", "", TSetLeftFile::EarlierMissing},
         {In + "b.imp", Kept, TSetLeftFile::EarlierChanged},
         {In + "c.imp", "", TSetLeftFile::EarlierAtName},
         {In + "d.imp", In + "d.imp.~kept-1~w-1-00", TSetLeftFile::NewAtName},
         {In + "e.imp", "", TSetLeftFile::OtherAtName}},
        TSetLeft::EarlierLost,
        0,
        Folder},
       "Egy korábbi, félbeszakadt mentés félkész maradt ebben a mappában:\n" + Shown +
           "\nA mentés fájljai:\n  a.imp: az új változata áll a helyén; a korábbi változata hiányzik\n  b.imp: az új "
           "változata áll a helyén; a korábbi változata megváltozott: b.imp.~kept-1~w-5-00\n  c.imp: a korábbi "
           "változata áll a helyén\n  d.imp: az új változata áll a helyén; a korábbi: d.imp.~kept-1~w-1-00\n  e.imp: "
           "azóta egy másik mentés áll a helyén\nEgy fájljának korábbi változata hiányzik vagy megváltozott, ezért a "
           "mentés nem állítható vissza egészében; a program egyik fájlját sem állította vissza.\nA fájlok egy része "
           "az új, más része a korábbi mentést tartalmazhatja; a korábbi változatok a fent megadott neveken "
           "megmaradtak. Ellenőrizze a fájlokat, és szükség esetén mentse újra őket."},
      {"only a changed earlier file beside",
       {In + ".~set-1", {{In + "b.imp", Kept, TSetLeftFile::EarlierChanged}}, TSetLeft::EarlierLost, 0, Folder},
       "Egy korábbi, félbeszakadt mentés félkész maradt ebben a mappában:\n" + Shown +
           "\nA mentés fájljai:\n  b.imp: az új változata áll a helyén; a korábbi változata megváltozott: "
           "b.imp.~kept-1~w-5-00\nEgy fájljának korábbi változata hiányzik vagy megváltozott, ezért a mentés nem "
           "állítható vissza egészében; a program egyik fájlját sem állította vissza.\nA fájlok egy része az új, más "
           "része a korábbi mentést tartalmazhatja. Ellenőrizze a fájlokat, és szükség esetén mentse újra őket."},
      {"a save kept beside",
       {In + ".~set-1", {{In + "a.imp", In + "a.imp.~kept-1~none", TSetLeftFile::SavedBeside}}, TSetLeft::KeptBeside,
        0, Folder},
       "Egy korábbi, félbeszakadt mentést a program visszaállított ebben a mappában:\n" + Shown +
           "\nKözben egy másik program is mentett ide. Az így mentett fájl nem kerülhetett vissza a helyére, ezért "
           "mellette, más néven megmaradt:\n  a.imp: a.imp.~kept-1~none\nEllenőrizze ezeket a fájlokat, és tartsa meg "
           "közülük a megfelelőt."},
      {"a changed kept file beside",
       {In + ".~set-1", {{In + "b.imp", Kept, TSetLeftFile::NotAsKept}}, TSetLeft::KeptBeside, 0, Folder},
       "Egy korábbi, félbeszakadt mentést a program visszaállított ebben a mappában:\n" + Shown +
           "\nA mentés által félretett korábbi változat helyén más fájl áll; az megmaradt, és a fájl helyén is az "
           "maradt, ami ott állt:\n  b.imp: b.imp.~kept-1~w-5-00\nEllenőrizze ezeket a fájlokat, és tartsa meg "
           "közülük a megfelelőt."},
      {"names a later save took",
       {In + ".~set-1", {{In + "b.imp", Kept, TSetLeftFile::Taken}}, TSetLeft::Taken, 0, Folder},
       "Egy korábbi, félbeszakadt mentés fájljait egy későbbi mentés felülírta ebben a mappában:\n" + Shown +
           "\nA félbeszakadt mentés ezeket a fájlokat már nem állítja vissza; korábbi változatuk más néven "
           "megmaradt:\n  b.imp: b.imp.~kept-1~w-5-00\nEllenőrizze ezeket a fájlokat; amelyikre nincs szükség, az "
           "törölhető."},
      {"a damaged reference in the user's list",
       {"/home/anna/.local/state/Vornel/file-sets/.~setref-1", {}, TSetLeft::Damaged, 0, Folder},
       "Egy korábbi, félbeszakadt mentés félkész maradt ebben a mappában:\n" + Shown +
           "\nA mentés leírása (.~setref-1) sérült, ezért a program nem állítja helyre.\nA fájlok egy része az új, "
           "más része a korábbi mentést tartalmazhatja. Ellenőrizze a fájlokat, és szükség esetén mentse újra őket."},
      {"a reference that tells no folder",
       {"/home/anna/.local/state/Vornel/file-sets/.~setref-1", {}, TSetLeft::Failed, EACCES, ""},
       "Egy korábbi, félbeszakadt mentés leírása nem olvasható, így nem derül ki, melyik mappába mentett. A "
       "leírás:\n/home/anna/.local/state/Vornel/file-sets/.~setref-1\nNem állítható helyre, mert nincs hozzá "
       "jogosultság.\nA fájlok egy része az új, más része a korábbi mentést tartalmazhatja. Ellenőrizze a fájlokat, "
       "és szükség esetén mentse újra őket."},
  };
  for (const auto& Case : Cases) EXPECT_EQ(FileSetLeftText(Case.Left), Case.Text) << Case.What;
}

// A set left half done is told once for each record and reason, also to a
// program started again: the user's settings keep what was told, until
// the record is gone from its folder (not while its folder is away, as a
// stick not plugged in). What a version before kept, without the record's
// path, is forgotten.
TEST(PathUtil, ASetLeftHalfDoneIsToldOnceForEachRecordAndReason) {
  testing::TempDir Dir;
  testing::ScopedEnv Settings("VX_SETTINGS_DIR", Dir.File("settings"));
  std::filesystem::create_directories(Dir.Path() / "export");
  const std::string Record = Dir.File("export/.~set-1"), Away = Dir.File("stick/.~set-1");
  testing::WriteFileBytes(Record, "record");
  const TSetLeft A{Record, {{Dir.File("export/a.xml"), ""}}, TSetLeft::Held, 0, Dir.File("export")},
      B{Dir.File("export/.~set-2"), {{Dir.File("export/a.xml"), ""}}, TSetLeft::Held, 0, Dir.File("export")},
      OnAStick{Away, {}, TSetLeft::Damaged, 0, Dir.File("stick")};
  EXPECT_TRUE(FileSetLeftUntold(A));
  EXPECT_FALSE(FileSetLeftUntold(A));
  EXPECT_TRUE(FileSetLeftUntold(B));
  EXPECT_TRUE(FileSetLeftUntold(OnAStick));
  TSetLeft Later = A;
  Later.Why = TSetLeft::Failed;
  EXPECT_TRUE(FileSetLeftUntold(Later));
  EXPECT_FALSE(FileSetLeftUntold(Later));
  {
    TRegistry Registry;
    ASSERT_TRUE(Registry.OpenKey("\\Software\\Vornel\\FileSetsLeft", false));
    Registry.WriteInteger("0123456789abcdef-1", 1);
  }
  ForgetToldSetsThatAreGone();
  EXPECT_FALSE(FileSetLeftUntold(A)) << "its record stands";
  EXPECT_FALSE(FileSetLeftUntold(Later));
  EXPECT_FALSE(FileSetLeftUntold(OnAStick)) << "its folder is away";
  EXPECT_TRUE(FileSetLeftUntold(B)) << "its record is gone";
  std::filesystem::remove(Record);
  ForgetToldSetsThatAreGone();
  EXPECT_TRUE(FileSetLeftUntold(A));
  TRegistry Registry;
  ASSERT_TRUE(Registry.OpenKey("\\Software\\Vornel\\FileSetsLeft", false));
  EXPECT_FALSE(Registry.ValueExists("0123456789abcdef-1"));
  EXPECT_EQ(Registry.GetValueNames().size(), 2u);  // A's, told again, and the stick's
}

}  // namespace
}  // namespace vx
