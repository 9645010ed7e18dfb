// The sets file between programs, without a window: two copies of one file
// ("there" and "here", as two Arkiva programs hold them) change it in turn,
// and each synchronization says what it took from the other, which sets
// both changed, which set is gone, and why a save failed; a change whose
// save failed is undone and never written later. The set list's rules
// (names found, refused and made free; pasted sets) and the run locks of
// sets a save takes out of the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arkiva/IniConversion.h"
#include "arkiva/SetsFile.h"
#include "arkiva/VxThreadSave.h"
#include "arkiva/VxTreeData.h"
#include "rtl/PathMapper.h"
#include "rtl/SingleInstance.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using vx::testing::ReadFileBytes;
using vx::testing::WriteFileBytes;

const char* const StartSets =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Saving>"
    "<Item Name=\"Napi\"><OutputFolder>C:\\Mentes</OutputFolder></Item>"
    "<Item Name=\"Heti\"/><Item Name=\"Havi (2)\"/></Saving>\n";

// One program's copy of the sets file.
struct TProgram {
  TVxTreeData Tree{nullptr};
  TSetsFile File;

  explicit TProgram(const std::string& Xml) : File(Xml, &Tree) {
    Tree.SetAutoNode(true);
    Tree.SetAutoAttribute(true);
    File.Load();
  }
  TVxTreeDataNode* Set(const std::string& Name) {
    TVxTreeDataNode* List = File.SetList();
    for (int I = 0; I < List->Nodes()->Count(); ++I)
      if (List->Nodes()->Items(I)->Attribute("Name")->Value() == Name) return List->Nodes()->Items(I);
    throw std::runtime_error("no set " + Name);
  }
  void Put(const std::string& Name, const std::string& Folder) { Set(Name)->Node("OutputFolder")->SetValue(Folder); }
  void Add(const std::string& Name) { File.SetList()->AddNode("Item")->Attribute("Name")->SetValue(Name); }
  void Remove(const std::string& Name) { File.SetList()->DeleteNode(Set(Name)); }
  void Rename(const std::string& Name, const std::string& NewName) { Set(Name)->Attribute("Name")->SetValue(NewName); }
  // Each set with its output folder: "Napi:C:\Mentes Heti:".
  std::string Sets() {
    TVxTreeDataNode* List = File.SetList();
    std::string Text;
    for (int I = 0; I < List->Nodes()->Count(); ++I) {
      TVxTreeDataNode* S = List->Nodes()->Items(I);
      if (I) Text += ' ';
      Text += S->Attribute("Name")->Value() + ":" + S->NodeText("OutputFolder", "");
    }
    return Text;
  }
};

// A synchronization's failure as "class: message"; empty for none.
std::string FailureOf(const TSetsFileSync& Sync) {
  if (!Sync.Failure) return {};
  try {
    std::rethrow_exception(Sync.Failure);
  } catch (const EVxSetError& E) {
    return "EVxSetError: " + E.Message();
  } catch (const EXMLDocError& E) {
    return "EXMLDocError: " + E.Message();
  } catch (const std::exception& E) {
    return std::string("other: ") + E.what();
  }
}

std::string GoneOf(const TSetsFileSync& Sync) {
  std::string Text;
  for (const TGoneSet& G : Sync.Gone) Text += G.Name + ">" + G.NewName + " ";
  return Text;
}

using TNames = std::vector<std::string>;

// There saves a change; here, whose copy is older, then saves a change of
// its own or only refreshes. The answer names what here took from there,
// the sets both changed (there's version stays) and the sets gone from
// here's copy, with the name there gave a renamed one.
TEST(SetsFile, ASynchronizationSaysWhatItTookWhatBothChangedAndWhatIsGone) {
  vx::testing::TempDir Dir;
  const std::string Xml = Dir.File("arkiva.Xml");
  using TStep = std::function<void(TProgram&)>;
  struct Case {
    const char* What;
    TStep There, Here;
    bool Save;          // here saves; else it refreshes
    const char* Copy;   // here's copy afterwards
    const char* File;   // the file afterwards
    TNames Taken, Conflicts;
    const char* Gone;
  } Cases[] = {
      {"a set added there, refreshed here", [](TProgram& P) { P.Add("Uj"); }, [](TProgram&) {}, false,
       "Napi:C:\\Mentes Heti: Havi (2): Uj:", "Napi:C:\\Mentes Heti: Havi (2): Uj:", {"Uj"}, {}, ""},
      {"one set changed there, another here", [](TProgram& P) { P.Put("Napi", "D:\\Ott"); },
       [](TProgram& P) { P.Put("Heti", "D:\\Itt"); }, true, "Napi:D:\\Ott Heti:D:\\Itt Havi (2):",
       "Napi:D:\\Ott Heti:D:\\Itt Havi (2):", {"Napi"}, {}, ""},
      {"one set changed in both", [](TProgram& P) { P.Put("Napi", "D:\\Ott"); },
       [](TProgram& P) { P.Put("Napi", "D:\\Itt"); }, true, "Napi:D:\\Ott Heti: Havi (2):",
       "Napi:D:\\Ott Heti: Havi (2):", {"Napi"}, {"Napi"}, ""},
      {"one set changed alike in both", [](TProgram& P) { P.Put("Napi", "D:\\Ott"); },
       [](TProgram& P) { P.Put("Napi", "D:\\Ott"); }, true, "Napi:D:\\Ott Heti: Havi (2):",
       "Napi:D:\\Ott Heti: Havi (2):", {}, {}, ""},
      {"a set changed only here", [](TProgram&) {}, [](TProgram& P) { P.Put("Heti", "D:\\Itt"); }, true,
       "Napi:C:\\Mentes Heti:D:\\Itt Havi (2):", "Napi:C:\\Mentes Heti:D:\\Itt Havi (2):", {}, {}, ""},
      {"a set removed there and changed here", [](TProgram& P) { P.Remove("Heti"); },
       [](TProgram& P) { P.Put("Heti", "D:\\Itt"); }, true, "Napi:C:\\Mentes Havi (2):",
       "Napi:C:\\Mentes Havi (2):", {"Heti"}, {"Heti"}, "Heti> "},
      {"a set renamed there, refreshed here", [](TProgram& P) { P.Rename("Heti", "Hetente"); }, [](TProgram&) {},
       false, "Napi:C:\\Mentes Havi (2): Hetente:", "Napi:C:\\Mentes Hetente: Havi (2):", {"Heti", "Hetente"}, {},
       "Heti>Hetente "},
      {"a set renamed and changed there", [](TProgram& P) {
         P.Rename("Heti", "Hetente");
         P.Put("Hetente", "D:\\Ott");
       },
       [](TProgram&) {}, false, "Napi:C:\\Mentes Havi (2): Hetente:D:\\Ott",
       "Napi:C:\\Mentes Hetente:D:\\Ott Havi (2):", {"Heti", "Hetente"}, {}, "Heti> "},
      {"a set changed there and removed here", [](TProgram& P) { P.Put("Heti", "D:\\Ott"); },
       [](TProgram& P) { P.Remove("Heti"); }, true, "Napi:C:\\Mentes Havi (2): Heti:D:\\Ott",
       "Napi:C:\\Mentes Havi (2): Heti:D:\\Ott", {"Heti"}, {"Heti"}, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    WriteFileBytes(Xml, StartSets);
    TProgram There(Xml), Here(Xml);
    C.There(There);
    ASSERT_EQ(FailureOf(There.File.Save(std::chrono::milliseconds(0))), "");
    C.Here(Here);
    const TSetsFileSync Sync = C.Save ? Here.File.Save(std::chrono::milliseconds(0)) : Here.File.Refresh();
    EXPECT_EQ(FailureOf(Sync), "");
    EXPECT_EQ(Sync.Taken, C.Taken);
    EXPECT_EQ(Sync.Conflicts, C.Conflicts);
    EXPECT_EQ(GoneOf(Sync), C.Gone);
    EXPECT_EQ(Here.Sets(), C.Copy);
    EXPECT_EQ(TProgram(Xml).Sets(), C.File);
    for (const std::string& Name : C.Taken) EXPECT_TRUE(Sync.Took(Name)) << Name;
    EXPECT_FALSE(Sync.Took("Nincs ilyen"));
  }
}

// A save that fails, whatever makes it fail, says why in Hungarian (the
// tree's error for a file that another program left damaged), leaves the
// file as it was, and undoes this program's change in its copy, naming the
// sets it gave back. Once the cause is gone the next save writes its own
// change only. A refresh of a damaged file brings nothing and says why.
TEST(SetsFile, ASaveThatFailsSaysWhyAndUndoesTheChange) {
  vx::testing::TempDir Dir;
  const std::string Folder = Dir.Path().string(), Xml = Dir.File("arkiva.Xml"), Lock = Xml + ".lock";
  const std::string Undone = "\nA változtatás nem került a fájlba, ezért a program visszavonta.";
  const std::string Damaged = "<?xml version=\"1.0\"?>\n<Saving><Item Name=\"Napi\">";
  std::optional<vx::testing::ObeyFilePermissions> AsAUser;
  std::unique_ptr<TLockFileHolder> Other;
  struct Case {
    const char* What;
    std::function<void()> Cause;
    std::string Told;  // as FailureOf gives it; for a damaged file its start
    bool Whole = true;
  } Cases[] = {
      {"another program holds the file's lock", [&] { Other = std::make_unique<TLockFileHolder>(Lock); },
       "EVxSetError: A(z) " + Xml + " fájlt egy másik program tartja lefoglalva, ezért semmi sem került mentésre." +
           Undone},
      {"the folder cannot be written, no lock file yet",
       [&] {
         ::chmod(Folder.c_str(), 0555);
         AsAUser.emplace();
       },
       "EVxSetError: A(z) " + Xml + " fájl nem menthető, mert a zárolófájlja (" + Lock +
           ") nem hozható létre: nincs hozzá jogosultság." + Undone},
      {"the folder cannot be written, the lock file made earlier",
       [&] {
         WriteFileBytes(Lock, "");
         ::chmod(Folder.c_str(), 0555);
         AsAUser.emplace();
       },
       "EVxSetError: A(z) " + Xml + " fájl nem menthető, mert nincs hozzá jogosultság." + Undone},
      {"the file is read-only", [&] { ::chmod(Xml.c_str(), 0444); },
       "EVxSetError: A(z) " + Xml + " fájl nem menthető, mert csak olvasható." + Undone},
      {"another program left the file damaged", [&] { WriteFileBytes(Xml, Damaged); }, "EXMLDocError: ", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    WriteFileBytes(Xml, StartSets);
    std::filesystem::remove(Lock);
    TProgram Here(Xml);
    Here.Add("Uj");
    Here.Rename("Napi", "Reggel");
    Here.Put("Heti", "D:\\Itt");
    C.Cause();
    const std::string File = ReadFileBytes(Xml);
    const TSetsFileSync Sync = Here.File.Save(std::chrono::milliseconds(50));
    EXPECT_EQ(C.Whole ? FailureOf(Sync) : FailureOf(Sync).substr(0, C.Told.size()), C.Told);
    EXPECT_EQ(Here.Sets(), "Napi:C:\\Mentes Heti: Havi (2):");
    EXPECT_EQ(Sync.Taken, (TNames{"Reggel", "Heti", "Uj", "Napi"}));
    EXPECT_EQ(ReadFileBytes(Xml), File);
    if (File == Damaged) {
      const TSetsFileSync Again = Here.File.Refresh();
      EXPECT_EQ(FailureOf(Again).substr(0, C.Told.size()), C.Told);
      EXPECT_TRUE(Again.Taken.empty());
      EXPECT_EQ(Here.Sets(), "Napi:C:\\Mentes Heti: Havi (2):");
      WriteFileBytes(Xml, StartSets);
    }
    // The cause gone, the next change is saved alone.
    AsAUser.reset();
    Other.reset();
    ::chmod(Folder.c_str(), 0755);
    ::chmod(Xml.c_str(), 0644);
    Here.Add("Később");
    EXPECT_EQ(FailureOf(Here.File.Save(std::chrono::milliseconds(0))), "");
    EXPECT_EQ(TProgram(Xml).Sets(), "Napi:C:\\Mentes Heti: Havi (2): Később:");
  }
}

// EVxSetError's message of what Step raises; "" when it raises nothing.
std::string RefusalOf(const std::function<void()>& Step) {
  try {
    Step();
  } catch (const EVxSetError& E) {
    return E.Message();
  }
  return "";
}

// The list's rules: names are found without regard to case, from the last
// set to the first (a file written by hand may hold one twice); a blank
// name, a name another set has and a set that does not exist are refused
// and change nothing; a free name drops a number the name carries. The
// edits change the copy only, until Save writes them.
TEST(SetsFile, TheSetListFindsRefusesAndFreesNames) {
  vx::testing::TempDir Dir;
  const std::string Xml = Dir.File("arkiva.Xml");
  WriteFileBytes(Xml,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Saving><Item Name=\"Napi\"/>"
                 "<Item Name=\"Heti\"/><Item Name=\"Havi (2)\"/><Item Name=\"NAPI\"/></Saving>\n");
  TProgram P(Xml);
  TSetsFile& F = P.File;
  EXPECT_EQ(F.IndexOfSet("napi"), 3);
  EXPECT_EQ(F.FindSet("napi"), F.SetList()->Nodes()->Items(3));
  EXPECT_EQ(F.IndexOfSet("Nincs"), -1);
  EXPECT_EQ(F.FindSet("Nincs"), nullptr);
  const struct {
    const char* Name;
    const char* Free;
  } Names[] = {{"Uj", "Uj"}, {"Heti", "Heti (1)"}, {"heti", "heti (1)"}, {"Havi (2)", "Havi (1)"}, {"Havi (", "Havi ("}};
  for (const auto& N : Names) EXPECT_EQ(F.UniqueSetName(N.Name), N.Free) << N.Name;

  const std::string Blank = "A mentés neve nem lehet üres";
  const struct {
    const char* What;
    std::function<void()> Step;
    std::string Told;
  } Refused[] = {
      {"add, empty", [&] { F.AddSet(""); }, Blank},
      {"add, blank", [&] { F.AddSet(" \t "); }, Blank},
      {"add, taken", [&] { F.AddSet("HETI"); }, "Már létező mentés (HETI)"},
      {"rename to blank", [&] { F.RenameSet("Heti", "  "); }, Blank},
      {"rename to another's name", [&] { F.RenameSet("Heti", "havi (2)"); }, "Már létező mentés (havi (2))"},
      {"rename a missing set", [&] { F.RenameSet("Nincs", "Uj"); }, "Nem létező mentés (Nincs)"},
      {"delete a missing set", [&] { F.DeleteSet("Nincs"); }, "Nem létező mentés (Nincs)"},
      {"get a missing set", [&] { F.GetSet("Nincs"); }, "Nem létező mentés (Nincs)"},
  };
  for (const auto& R : Refused) {
    SCOPED_TRACE(R.What);
    EXPECT_EQ(RefusalOf(R.Step), R.Told);
    EXPECT_EQ(P.Sets(), "Napi: Heti: Havi (2): NAPI:");
  }

  EXPECT_EQ(F.AddSet("Uj")->Name(), "item");
  F.RenameSet("Heti", "HETI");  // the same set in capitals
  F.RenameSet("Havi (2)", "Havonta");
  F.DeleteSet("napi");  // the last of the two
  EXPECT_EQ(F.SetNames(), (TNames{"Napi", "HETI", "Havonta", "Uj"}));
  EXPECT_EQ(TProgram(Xml).Sets(), "Napi: Heti: Havi (2): NAPI:") << "nothing saved yet";
  EXPECT_EQ(FailureOf(F.Save(std::chrono::milliseconds(0))), "");
  EXPECT_EQ(TProgram(Xml).File.SetNames(), (TNames{"Napi", "HETI", "Havonta", "Uj"}));
}

// Sets pasted from another tree are added whole (element name, attributes,
// children) under free names, in order; a set that cannot be added stops
// the paste, and the sets added before it stay.
TEST(SetsFile, PastedSetsAreAddedWholeUnderFreeNames) {
  vx::testing::TempDir Dir;
  const std::string Xml = Dir.File("arkiva.Xml");
  WriteFileBytes(Xml, StartSets);
  TProgram P(Xml);
  TVxTreeData Pasted(nullptr);
  Pasted.SetAutoAttribute(true);
  Pasted.SetAutoNode(true);
  TVxTreeDataNode* Sets = Pasted.Root()->AddNode("Saving");
  auto Paste = [&](const char* Name, const char* Folder) {
    TVxTreeDataNode* Set = Sets->AddNode("Item");
    Set->Attribute("Name")->SetValue(Name);
    Set->Attribute("Mark")->SetValue(Name);
    Set->Node("OutputFolder")->SetValue(Folder);
  };
  Paste("Napi", "D:\\Egy");
  Paste("Havi (2)", "D:\\Ketto");
  Paste("Uj", "D:\\Harom");
  P.File.AddSetCopies(Sets);
  EXPECT_EQ(P.Sets(),
            "Napi:C:\\Mentes Heti: Havi (2): Napi (1):D:\\Egy Havi (1):D:\\Ketto Uj:D:\\Harom");
  TVxTreeDataNode* Copy = P.File.GetSet("Napi (1)");
  EXPECT_EQ(Copy->Name(), "Item");
  EXPECT_EQ(Copy->Attributes()->Find("Mark")->Value(), "Napi");

  Sets->Nodes()->Clear();
  Paste("Masik", "D:\\Negy");
  Paste("   ", "D:\\Ot");
  Paste("Harmadik", "D:\\Hat");
  EXPECT_EQ(RefusalOf([&] { P.File.AddSetCopies(Sets); }), "A mentés neve nem lehet üres");
  EXPECT_EQ(P.File.SetNames(), (TNames{"Napi", "Heti", "Havi (2)", "Napi (1)", "Havi (1)", "Uj", "Masik"}));
}

// A save that takes a set out of the file (deleted, or renamed other than
// in letters' case) removes the set's run lock file, unless a run holds it
// now. Changes not saved yet, a save that fails and a refresh that brings
// another program's deletion remove none.
TEST(SetsFile, ASaveThatTakesASetOutOfTheFileRemovesItsRunLock) {
  vx::testing::TempDir Dir;
  vx::testing::ScopedEnv Program("VX_PROGRAM_DIR", Dir.Path().string());
  const std::string History = MapPath(TVxThreadSave::GetIniFileName());
  auto LockOf = [&](const std::string& Set) {
    return History.substr(0, History.size() - 4) + "-" + Set + ".lock";
  };
  const std::string Xml = Dir.File("arkiva.Xml");
  WriteFileBytes(Xml,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Saving><Item Name=\"Napi\"/>"
                 "<Item Name=\"Heti\"/><Item Name=\"Havi (2)\"/><Item Name=\"Eves\"/><Item Name=\"Ott\"/>"
                 "</Saving>\n");
  const std::vector<std::string> Locks = {"NAPI", "HETI", "HAVI (2)", "EVES", "OTT"};
  for (const std::string& Set : Locks) WriteFileBytes(LockOf(Set), "");
  auto Left = [&] {
    std::string Text;
    for (const std::string& Set : Locks)
      if (std::filesystem::exists(LockOf(Set))) Text += Set + " ";
    return Text;
  };
  const TLockFileHolder Running(LockOf("EVES"));
  TProgram Here(Xml), There(Xml);
  There.File.DeleteSet("Ott");
  ASSERT_EQ(FailureOf(There.File.Save(std::chrono::milliseconds(0))), "");
  WriteFileBytes(LockOf("OTT"), "");  // made again: not this program's to remove
  EXPECT_EQ(FailureOf(Here.File.Refresh()), "");
  Here.File.DeleteSet("Heti");
  Here.File.RenameSet("Napi", "Reggel");
  Here.File.RenameSet("Havi (2)", "HAVI (2)");
  Here.File.DeleteSet("Eves");
  EXPECT_EQ(Left(), "NAPI HETI HAVI (2) EVES OTT ") << "nothing saved yet";
  ::chmod(Xml.c_str(), 0444);
  EXPECT_NE(FailureOf(Here.File.Save(std::chrono::milliseconds(0))), "");
  ::chmod(Xml.c_str(), 0644);
  EXPECT_EQ(Left(), "NAPI HETI HAVI (2) EVES OTT ") << "the save failed";

  Here.File.DeleteSet("Heti");
  Here.File.RenameSet("Napi", "Reggel");
  Here.File.RenameSet("Havi (2)", "HAVI (2)");
  Here.File.DeleteSet("Eves");
  EXPECT_EQ(FailureOf(Here.File.Save(std::chrono::milliseconds(0))), "");
  EXPECT_EQ(Left(), "HAVI (2) EVES OTT ");
}

// The sets file and its lock file are shared by every user of Arkiva's
// folder: a fresh installation's file (an empty list, or an older
// installation's INI list converted) and the lock file are open to all of
// them whatever the umask, and another user reads the file and saves it,
// keeping it so. A file whose permissions were narrowed keeps them.
TEST(SetsFile, AnotherUserReadsAndSavesTheSetsFileWhateverTheUmask) {
  vx::testing::TempDir Dir;
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0777), 0);  // Arkiva's folder: every user's
  const std::string Xml = Dir.File("arkiva.Xml"), Ini = Dir.File("arkiva.Ini");
  WriteFileBytes(Ini, "[Napi]\r\nPath=C:\\Mentes\r\nFiles=C:\\Adat\\*.*\r\n");
  auto Mode = [](const std::string& File) {
    struct stat St {};
    char Text[8] = "none";
    if (::stat(File.c_str(), &St) == 0) std::snprintf(Text, sizeof Text, "%04o", St.st_mode & 07777);
    return std::string(Text);
  };
  const struct {
    const char* What;
    std::function<void()> Make;
    const char* Sets;
  } Makers[] = {{"an empty list", [&] { TSetsFile::CreateEmpty(Xml); }, ""},
                {"the older installation's list", [&] { ConvertIniSettings(Ini, Xml); }, "Napi:C:\\Mentes"}};
  for (const auto& M : Makers) {
    SCOPED_TRACE(M.What);
    std::filesystem::remove(Xml);
    std::filesystem::remove(Xml + ".lock");
    const mode_t Mask = ::umask(077);
    M.Make();
    TProgram First(Xml);
    First.Add("Elso");
    const std::string Saved = FailureOf(First.File.Save(std::chrono::milliseconds(0)));
    ::umask(Mask);
    ASSERT_EQ(Saved, "");
    EXPECT_EQ(Mode(Xml), "0666");
    EXPECT_EQ(Mode(Xml + ".lock"), "0666");
    {
      vx::testing::AsAnotherUser Other;
      if (!Other.Active()) GTEST_SKIP() << "no second user to be had without root";
      TProgram Second(Xml);
      Second.Add("Masik");
      EXPECT_EQ(FailureOf(Second.File.Save(std::chrono::milliseconds(0))), "");
    }
    struct stat St {};
    ASSERT_EQ(::stat(Xml.c_str(), &St), 0);
    EXPECT_EQ(St.st_uid, 65534u);  // written anew by the other user
    EXPECT_EQ(Mode(Xml), "0666");
    const TSetsFileSync Sync = First.File.Refresh();
    EXPECT_EQ(Sync.Taken, TNames{"Masik"});
    EXPECT_EQ(First.Sets(), std::string(M.Sets) + (*M.Sets ? " " : "") + "Elso: Masik:");
    ASSERT_EQ(::chmod(Xml.c_str(), 0640), 0);
    First.Add("Harmadik");
    EXPECT_EQ(FailureOf(First.File.Save(std::chrono::milliseconds(0))), "");
    EXPECT_EQ(Mode(Xml), "0640");
  }
}

// A fresh installation's sets file holds an empty list; a file that is no
// sets file cannot be loaded, and says why.
TEST(SetsFile, AnEmptyFileIsMadeAndAFileThatCannotBeReadIsRefused) {
  vx::testing::TempDir Dir;
  const std::string Xml = Dir.File("arkiva.Xml");
  TSetsFile::CreateEmpty(Xml);
  TProgram Fresh(Xml);
  EXPECT_EQ(Fresh.Sets(), "");
  Fresh.Add("Napi");
  EXPECT_EQ(FailureOf(Fresh.File.Save(std::chrono::milliseconds(0))), "");
  EXPECT_EQ(TProgram(Xml).Sets(), "Napi:");

  WriteFileBytes(Xml, "<Saving><Item");
  EXPECT_THROW(TProgram{Xml}, EXMLDocError);
  const std::string Missing = Dir.File("nincs/arkiva.Xml");
  try {
    TProgram{Missing};
    ADD_FAILURE() << "loaded";
  } catch (const EVxSetError& E) {
    EXPECT_EQ(E.Message(), "A(z) " + Missing + " fájl nem olvasható, mert a mappája nem létezik.");
  }
  try {
    TSetsFile::CreateEmpty(Missing);
    ADD_FAILURE() << "made";
  } catch (const EVxSetError& E) {
    EXPECT_EQ(E.Message(), "A(z) " + Missing + " fájl nem menthető, mert a mappája nem létezik.");
  }
}

}  // namespace
}  // namespace vx
