// The XML and IMP exports and the hand-over to ABEV and ABEVJava.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "core/StrUtil.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DiskFileSets.h"
#include "rtl/Environment.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/Process.h"
#include "rtl/TextConv.h"
#include "tabula/AbevHandOver.h"
#include "tabula/TabulaTables.h"
#include "tabula/TulGeneralasEngine.h"
#include "tabula/XmlTree.h"
#include "testing/rtl/HeldPutBack.h"
#include "testing/rtl/StoppedWriter.h"
#include "testing/tabula/TabulaFixture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::TTabulaFixture;

std::unique_ptr<TTulGeneralasEngine> Prepared(const std::string& Kind, const std::string& Key,
                                              const std::string& Out) {
  auto NyVany = OpenTabulaTable("NyVany", {}, false);
  EXPECT_TRUE(LocateExact(*NyVany, "Nyomt_ID", {Kind}));
  auto E = std::make_unique<TTulGeneralasEngine>();
  E->Prepare(*NyVany, Key);
  E->OpenTables();
  E->SetExportFolders(Out, Out);
  return E;
}

// Runs a program to its end; its output, or raises when it fails.
std::string RunTool(const std::string& CommandLine) {
  TProcess P;
  P.SetCommandLine(CommandLine);
  P.Start();
  std::string Output;
  while (P.WaitForOutput(-1) && !P.OutputEnded()) P.ReadOutput(Output);
  P.WaitFor(-1);
  if (P.ExitCode() != 0) throw Exception(CommandLine + " failed: " + Output);
  return Output;
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Result.push_back(Line);
  }
  return Result;
}

const char* const XmlTemplate =
    "Version='1.0'\r\n"
    "Encoding='%ENC%'\r\n"
    "FileName='nyomtatvany.'||$Nyomt_ID\r\n"
    "<Main>='nyomtatvanyok';;'http://www.apeh.hu/abev/nyomtatvanyok/2005/01'\r\n"
    "<Attribute>='xmlns:xsi';;'http://www.w3.org/2001/XMLSchema-instance'\r\n"
    "<Attribute>='xsi:noNamespaceSchemaLocation';'http://www.w3.org/2001/XMLSchema-instance';'nyomtatvanyok.xsd'\r\n"
    "<Blokk>='nyomtatvany'\r\n"
    "<Attribute>='verzio';;'2.0'\r\n"
    "<Mezo>='nev';$Nyomt_NEVE\r\n"
    "<Mezo>='tetel';$EAZONVALUE(A0001X)\r\n"
    "<Blokk>='mezok'\r\n"
    "<MezoData>=\r\n"
    "<Mezo>='mezo';$EAZONVALUE(*)\r\n"
    "<Attribute>='eazon';;$EAZON\r\n"
    "<EndMezoData>=\r\n"
    "<EndBlokk>='mezok'\r\n"
    "<XMLDorodadudud>='Y';$Comment;'osszesito';'Y.XML'\r\n"
    "<XMLDorodadudud>='Y';'nincs ilyen';'osszesito';'Y.XML'\r\n"
    "<EndBlokk>='nyomtatvany'\r\n";

// Kind X (one item per person, its template X.XML embedding a block of kind
// Y's instance of the same key) and kind Y.
void AddXmlKinds(TTabulaFixture& F, const std::string& Encoding) {
  F.AddKind({{"NYOMT_ID", "X"}, {"NYOMT_NEVE", "Éves bevallás & \"idézet\" <1>"}, {"XMLEXPORT", "X.XML"}, {"INPUT", "$Idoszak_tolig"}});
  F.AddKind({{"NYOMT_ID", "Y"}, {"NYOMT_NEVE", "Összesítő"}});
  F.AddInstance("X", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", "Nagy Béla"}},
                {{"00001", "A0001X", "C Kiss Anna"},
                 {"00002", "A0001X", "C Nagy Béla"},
                 {"00002", "A0002Y", "C őű"},
                 {"00002", "A0003_", "C rejtett"}});
  F.AddInstance("Y", "2401-2412", "00009", {{"00002", "Összesítő"}}, {{"00002", "S0001", "N 1200"}});
  F.WriteText("X.XML", ReplaceAllStr(XmlTemplate, "%ENC%", Encoding));
  F.WriteText("Y.XML", "<Blokk>='osszesito'\r\n<Mezo>='osszeg';$EAZONVALUE(S0001)\r\n<EndBlokk>='osszesito'\r\n");
}

TEST(TulXmlExport, EachItemsDocumentInEveryDeclaredEncoding) {
  const std::string Golden = testing::ReadFileBytes(fs::path(VX_TABULA_TESTS) / "golden/per-item.c14n.xml");
  for (const std::string Encoding : {"UTF-8", "windows-1250", "ISO-8859-2", "UTF-16"}) {
    SCOPED_TRACE(Encoding);
    TTabulaFixture F;
    AddXmlKinds(F, Encoding);
    auto E = Prepared("X", "2401-2412", F.File("out"));
    const std::string List = E->XmlExport();
    // Joined onto a Linux folder, the names take its "/".
    EXPECT_EQ(List, F.File("out") + "/" + "Éves bevallás & \"idézet\" <1>-2401-2412-.txt");
    const std::string Xml = F.File("out") + "/nyomtatvanyX.xml";
    // Both items were written to the one file the name gives: the second stays.
    EXPECT_EQ(Lines(testing::ReadFileBytes(MapPath(List))),
              (std::vector<std::string>{DiskPathText(Xml), DiskPathText(Xml)}));
    const std::string Bytes = testing::ReadFileBytes(MapPath(Xml));
    if (Encoding == "UTF-16")
      EXPECT_EQ(Bytes.substr(0, 2), "\xFF\xFE");
    else
      EXPECT_EQ(Lines(Bytes)[0], "<?xml version=\"1.0\" encoding=\"" + Encoding + "\"?>");
    RunTool("xmllint --noout " + QuoteArgument(DiskPathText(Xml)));  // well-formed
    EXPECT_EQ(RunTool("xmllint --c14n " + QuoteArgument(DiskPathText(Xml))), Golden);  // both UTF-8
  }
}

TEST(TulXmlExport, TemplateErrorsNameTheirPlace) {
  struct Case {
    std::string Body, Message;
  } Cases[] = {
      {"<Main>='r'\r\n<Blokk>='a'\r\n<EndBlokk>='b'\r\n", "Blokk hiba !a"},
      {"<Main>='r'\r\n<EndBlokk>='r'\r\n<EndBlokk>='r'\r\n", "Blokk hiba ! (%F, 4. sor: <EndBlokk>='r')"},
      {"<Main>='r'\r\n<EndBlokk>='r'\r\n<Attribute>='a';;'1'\r\n", "Attribútum csomópont nélkül (%F, 4. sor: <Attribute>='a';;'1')"},
      {"<Main>='r'\r\n<EndBlokk>='r'\r\n<Mezo>='masik'\r\n", "Az XML dokumentumnak már van gyökéreleme (%F, 4. sor"},
      {"<Main>='r'\r\n<Mezo>='1rossz'\r\n", "Hibás XML név: 1rossz (%F, 3. sor"},
      {"<Main>='r'\r\n<Mezo>=nev\r\n", "Hibás XML név:  (%F, 3. sor"},  // a name not quoted is a placeholder: nothing,
      {"<Main>='r'\r\n<MezoData>=\r\n<Mezo>='m'\r\n", "Nincs meg a blokk vege <MezoData>="},
      {"<Main>='r'\r\n<XMLDorodadudud>='Y';'2401-2412';'nincs';'Y.XML'\r\n", "Nincs ilyen Blokk nincs"},
      {"<Mezo>='r'\r\n", "Nincs <Main> sor az XML sablonban"},
      {"Encoding='EBCDIC'\r\n<Main>='r'\r\n", "Nem támogatott XML kódolás: EBCDIC"},
  };
  for (const Case& C : Cases) {
    TTabulaFixture F;
    AddXmlKinds(F, "UTF-8");
    const std::string Template = F.WriteText("X.XML", "FileName='x'\r\n" + C.Body);
    auto E = Prepared("X", "2401-2412", F.File("out"));
    try {
      E->XmlExport();
      ADD_FAILURE() << C.Body;
    } catch (const EXmlExport& Error) {
      EXPECT_NE(Error.Message().find(ReplaceAllStr(C.Message, "%F", Template)), std::string::npos)
          << Error.Message();
    }
  }
}

TEST(TulXmlExport, NothingWithoutTheKeysInstance) {
  TTabulaFixture F;
  AddXmlKinds(F, "UTF-8");
  auto E = Prepared("X", "1999-1999", F.File("out"));
  EXPECT_EQ(E->XmlExport(), "");
  EXPECT_FALSE(fs::exists(F.File("out")));
}

const char* const ImpTemplate =
    "$nyomtatvany=X\r\n"
    "$d_lapok_száma=2\r\n"
    "$d_lap1=A,valami\r\n"
    "$d_lap2=B\r\n"
    "$sorok_száma=0\r\n"
    "$info=x\r\n"
    "0A0001C001A[1]=\r\n"
    "0B0001C001A=\r\n";

TEST(TulImpExport, ValuesCopiesAndHeadersPerItem) {
  TTabulaFixture F(true);
  F.AddKind({{"NYOMT_ID", "X"}, {"NYOMT_NEVE", "Éves bevallás"}, {"IMPEXPORT", "X.IMP"}, {"INPUT", "$Idoszak_tolig"}});
  // Identifiers: the page's two characters, the copy number in four, the rest.
  F.Append("TulDef", {{{"NYOMT_ID", "X"}, {"EAZON", "A00001C001"}, {"IMP_KOD", "0A0001C001A"}, {"NYOMT_LAP", "A"}, {"DINAMIKUS", "T"}},
                      {{"NYOMT_ID", "X"}, {"EAZON", "B00001C001"}, {"IMP_KOD", "0B0001C001A"}, {"NYOMT_LAP", "B"}, {"DINAMIKUS", "F"}},
                      {{"NYOMT_ID", "X"}, {"EAZON", "B00001C003"}, {"IMP_KOD", "0B0001C003A"}, {"NYOMT_LAP", "B"}, {"DINAMIKUS", "F"}}});
  F.AddInstance("X", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", ""}},
                {{"00001", "A00001C001", "C első"},
                 {"00001", "A00002C001", "C "},  // empty: no line for copy 2
                 {"00001", "A00003C001", "C harmadik"},
                 {"00001", "B00001C001", "N 00042"},
                 {"00001", "B00001C003", "C nincs a sablonban"},
                 {"00001", "Z00001X", "C nincs definíció"}});
  F.WriteText("X.IMP", ImpTemplate);
  auto E = Prepared("X", "2401-2412", F.File("bev"));
  const std::string List = E->ImpExport();
  const std::string Folder = F.File("bev") + "/ALFA/2401-2412";  // in the Linux folder's form
  EXPECT_EQ(List, Folder + "/Éves bevallás-2401-2412-ALFA.lst");
  const std::string First = Folder + "/X Kiss Anna.imp", Second = Folder + "/X .imp";
  EXPECT_EQ(Lines(testing::ReadFileBytes(MapPath(List))),
            (std::vector<std::string>{DiskPathText(First), DiskPathText(Second)}));
  EXPECT_EQ(testing::ReadFileBytes(MapPath(First)),
            "$nyomtatvany=X\r\n$d_lapok_száma=2\r\n$d_lap1=A,3\r\n$d_lap2=B,1\r\n$sorok_száma=9\r\n"
            "$info=Kiss Anna\r\n0A0001C001A[1]=első\r\n0A0001C001A[3]=harmadik\r\n0B0001C001A=00042\r\n");
  // No values; an empty Comment removes "$info" after the lines were counted.
  EXPECT_EQ(testing::ReadFileBytes(MapPath(Second)),
            "$nyomtatvany=X\r\n$d_lapok_száma=2\r\n$d_lap1=A,1\r\n$d_lap2=B,1\r\n$sorok_száma=6\r\n");
}

// A file for the tax authority holds exactly the data: a value that would
// add lines of its own (or holds another control character) is refused,
// naming the field and the item, and no file of the export is written,
// not even the earlier items' ones.
TEST(TulImpExport, AValueWithAControlCharacterIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* What;
    std::string Value, Comment, Named;
  } Cases[] = {
      {"a line forged by a value", "C 42\r\n1A0001C002A=HAMIS", "Nagy Béla", "A00001C001 mező (0A0001C001A)"},
      {"a line forged by the comment", "C 42", "Nagy Béla\r\n$sorok_száma=1", "$info"},
      {"a tab in a value", "C 4\t2", "Nagy Béla", "A00001C001 mező (0A0001C001A)"},
      {"a DEL in a value", "C 4\x7F" "2", "Nagy Béla", "A00001C001 mező (0A0001C001A)"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TTabulaFixture F(true);
    F.AddKind({{"NYOMT_ID", "X"}, {"NYOMT_NEVE", "Éves bevallás"}, {"IMPEXPORT", "X.IMP"}, {"INPUT", "$Idoszak_tolig"}});
    F.Append("TulDef", {{{"NYOMT_ID", "X"}, {"EAZON", "A00001C001"}, {"IMP_KOD", "0A0001C001A"}, {"NYOMT_LAP", "A"},
                         {"DINAMIKUS", "F"}}});
    // The first item is clean; the second carries the fault.
    F.AddInstance("X", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", C.Comment}},
                  {{"00001", "A00001C001", "C 7"}, {"00002", "A00001C001", C.Value}});
    F.WriteText("X.IMP", "$nyomtatvany=X\r\n$sorok_száma=0\r\n$info=x\r\n0A0001C001A=\r\n");
    auto E = Prepared("X", "2401-2412", F.File("bev"));
    try {
      E->ImpExport();
      ADD_FAILURE() << "no error";
    } catch (const EImpExport& Error) {
      EXPECT_NE(Error.Message().find(C.Named), std::string::npos) << Error.Message();
      EXPECT_NE(Error.Message().find("tétel: Nagy Béla"), std::string::npos) << Error.Message();
    }
    EXPECT_FALSE(fs::exists(MapPath(F.File("bev"))));
  }
}

// The XML writer refuses what the file cannot carry in its encoding (the
// bytes code page 1250 leaves undefined; control characters XML cannot
// hold), naming the element; such bytes are fine where the encoding has them.
TEST(TulXmlExport, AValueTheEncodingCannotCarryIsRefused) {
  struct Case {
    std::string Encoding, Value;
    const char* Refusal;  // nullptr: written
  } Cases[] = {
      {"windows-1250", "a\x81z", "nem létező bájtot tartalmaz (0x81): mezo elem"},
      {"windows-1250", "a\x83z", "(0x83): mezo elem"},
      {"windows-1250", "a\x88z", "(0x88): mezo elem"},
      {"windows-1250", "a\x90z", "(0x90): mezo elem"},
      {"windows-1250", "a\x98z", "(0x98): mezo elem"},
      {"UTF-8", "a\x01z", "vezérlőkaraktert tartalmaz (0x01): mezo elem"},
      {"ISO-8859-2", "a\x1Bz", "(0x1B): mezo elem"},
      {"UTF-8", "a\x81z", nullptr},
      {"UTF-16", "a\x98z", nullptr},
      {"ISO-8859-2", "a\x83z", nullptr},
      {"windows-1250", "a\x8Az\xF7", nullptr},  // Š and ÷ are characters of the page
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Encoding + " " + C.Value);
    TTabulaFixture F;
    AddXmlKinds(F, C.Encoding);
    F.WriteText("X.XML", "Encoding='" + C.Encoding + "'\r\nFileName='x'\r\n<Main>='r'\r\n<Mezo>='mezo';'" + C.Value +
                             "'\r\n<Attribute>='a';;'" + C.Value + "'\r\n");
    auto E = Prepared("X", "2401-2412", F.File("out"));
    if (!C.Refusal) {
      EXPECT_NE(E->XmlExport(), "");
      RunTool("xmllint --noout " + QuoteArgument(DiskPathText(F.File("out") + "\\x.xml")));
      continue;
    }
    try {
      E->XmlExport();
      ADD_FAILURE() << "no error";
    } catch (const EXmlExport& Error) {
      EXPECT_NE(Error.Message().find(C.Refusal), std::string::npos) << Error.Message();
    }
    EXPECT_FALSE(fs::exists(MapPath(F.File("out"))));
  }
}

// The refusal of one item's value leaves no file of the export written,
// not even the documents of the items before it.
TEST(TulXmlExport, ARefusedValueOfALaterItemLeavesNoFile) {
  TTabulaFixture F;
  F.AddKind({{"NYOMT_ID", "X"}, {"NYOMT_NEVE", "Éves bevallás"}, {"XMLEXPORT", "X.XML"}, {"INPUT", "$Idoszak_tolig"}});
  F.AddInstance("X", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", "Nagy Béla"}},
                {{"00001", "A0001X", "C jó"}, {"00002", "A0001X", "C ro\x01ssz"}});
  F.WriteText("X.XML", "FileName='x'||$EAZONVALUE(A0001X)\r\n<Main>='r'\r\n<Mezo>='mezo';$EAZONVALUE(A0001X)\r\n");
  auto E = Prepared("X", "2401-2412", F.File("out"));
  EXPECT_THROW(E->XmlExport(), EXmlExport);
  EXPECT_FALSE(fs::exists(MapPath(F.File("out"))));
}

// An output folder that cannot be made (here for want of permission; a
// read-only file system alike) is named with the reason, in Hungarian, not
// with the "no such file" of the file that could not follow it; the
// system's own text goes to the log.
TEST(TulExports, AnOutputFolderThatCannotBeMadeSaysWhy) {
  for (const bool Xml : {true, false}) {
    SCOPED_TRACE(Xml ? "XML" : "IMP");
    TTabulaFixture F(true);
    F.AddKind({{"NYOMT_ID", "X"}, {"NYOMT_NEVE", "Éves bevallás"}, {"XMLEXPORT", "X.XML"}, {"IMPEXPORT", "X.IMP"},
               {"INPUT", "$Idoszak_tolig"}});
    F.AddInstance("X", "2401-2412", "00001", {{"00001", "Kiss Anna"}}, {{"00001", "A0001X", "C 7"}});
    F.WriteText("X.XML", "FileName='x'\r\n<Main>='r'\r\n");
    F.WriteText("X.IMP", "$nyomtatvany=X\r\n");
    fs::create_directory(F.File("ro"));
    fs::permissions(F.File("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    auto E = Prepared("X", "2401-2412", F.File("ro") + "\\out");
    std::string Message;
    ::testing::internal::CaptureStderr();
    {
      testing::ObeyFilePermissions AsAUser;
      try {
        if (Xml) E->XmlExport();
        else E->ImpExport();
        ADD_FAILURE() << "no error";
      } catch (const EInOutError& Error) {
        Message = Error.Message();
      }
    }
    const std::string Log = ::testing::internal::GetCapturedStderr();
    fs::permissions(F.File("ro"), fs::perms::owner_all);
    const std::string Folder = "A mappa nem hozható létre: " + F.File("ro") + "\\out";
    EXPECT_EQ(Message.rfind(Folder, 0), 0u) << AnsiToUtf8(Message);
    EXPECT_NE(Message.find("\nNincs jog ott mappát létrehozni."), std::string::npos) << AnsiToUtf8(Message);
    EXPECT_NE(Log.find(SysErrorMessage(EACCES)), std::string::npos) << Log;
  }
}

// An export onto a disk that fills up on the way (the folder the tax
// authority's program imports from) writes nothing over the earlier export,
// not even the file of an item that still fitted: every file stays as it
// was, byte for byte, with no temporary file beside it; without an earlier
// export no file is left. The error names the file that could not be
// written and says why, in Hungarian; the system's text goes to the log.
TEST(TulExports, AnExportOntoAFullDiskLeavesTheEarlierOneAsItWas) {
  const std::string XmlTemplate =
      "FileName='x'||$EAZONVALUE(A00001C001)\r\n<Main>='%ROOT%'\r\n"
      "<MezoData>=\r\n<Mezo>='m';$EAZONVALUE(*)\r\n<EndMezoData>=\r\n";
  for (const bool Xml : {true, false})
    for (const bool Earlier : {true, false}) {
      SCOPED_TRACE(std::string(Xml ? "XML" : "IMP") + (Earlier ? " over an earlier export" : " alone"));
      TTabulaFixture F(true);
      F.AddKind({{"NYOMT_ID", "X"}, {"NYOMT_NEVE", "Éves bevallás"}, {"XMLEXPORT", "X.XML"}, {"IMPEXPORT", "X.IMP"},
                 {"INPUT", "$Idoszak_tolig"}});
      std::vector<testing::TFixtureRow> Definitions, LongValues;
      std::string ImpFields;
      for (int i = 1; i <= 100; ++i) {
        const std::string Eazon = "A00001C" + ZeroPadInt(i, 3), Code = "0A0001C" + ZeroPadInt(i, 3) + "A";
        Definitions.push_back(
            {{"NYOMT_ID", "X"}, {"EAZON", Eazon}, {"IMP_KOD", Code}, {"NYOMT_LAP", "A"}, {"DINAMIKUS", "F"}});
        ImpFields += Code + "=\r\n";
        if (i > 1)
          LongValues.push_back({{"TULD_SORSZ", "00001"},
                                {"TULD_TETEL", "00002"},
                                {"EAZON", Eazon},
                                {"TUL_ADAT", "C " + std::string(200, 'x')}});
      }
      F.Append("TulDef", Definitions);
      F.AddInstance("X", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", "Nagy Béla"}},
                    {{"00001", "A00001C001", "C 1"}, {"00002", "A00001C001", "C 2"}});
      const std::string Out = F.File("out");
      fs::create_directories(Out);
      testing::TSmallDisk Disk(Out, 16 << 10);
      auto Export = [&] {
        auto E = Prepared("X", "2401-2412", Out);
        if (Xml) E->XmlExport();
        else E->ImpExport();
      };
      if (Earlier) {
        F.WriteText("X.XML", ReplaceAllStr(XmlTemplate, "%ROOT%", "regi"));
        F.WriteText("X.IMP", "$nyomtatvany=X\r\n" + ImpFields);
        Export();
      }
      const auto Before = testing::ReadFilesBelow(Out);
      ASSERT_EQ(Before.size(), Earlier ? 3u : 0u);  // two items' files and the list

      // The new export differs in every file; the second item's outgrows the disk.
      F.WriteText("X.XML", ReplaceAllStr(XmlTemplate, "%ROOT%", "uj"));
      F.WriteText("X.IMP", "$nyomtatvany=X\r\n$valtozat=2\r\n" + ImpFields);
      F.Append("TulDat", LongValues);
      std::string Message;
      ::testing::internal::CaptureStderr();
      try {
        Export();
        ADD_FAILURE() << "no error";
      } catch (const EInOutError& Error) {
        Message = Error.Message();
      }
      const std::string Log = ::testing::internal::GetCapturedStderr();
      const std::string Why =
          Disk.FullError() == ENOSPC ? "Nincs elég hely a lemezen." : "A fájl túl nagy ehhez a lemezhez.";
      EXPECT_EQ(Message.rfind("A fájl nem írható: ", 0), 0u) << AnsiToUtf8(Message);
      EXPECT_NE(Message.find((Xml ? "x2.xml" : "X Nagy Béla.imp") + std::string("\n") + Why), std::string::npos)
          << AnsiToUtf8(Message);
      EXPECT_NE(Log.find(SysErrorMessage(Disk.FullError())), std::string::npos) << Log;
      EXPECT_EQ(testing::ReadFilesBelow(Out), Before);
    }
}

// Kind X with an instance of two items, one value each.
void AddTwoItemKind(TTabulaFixture& F) {
  F.AddKind({{"NYOMT_ID", "X"}, {"NYOMT_NEVE", "Éves bevallás"}, {"XMLEXPORT", "X.XML"}, {"IMPEXPORT", "X.IMP"},
             {"INPUT", "$Idoszak_tolig"}});
  F.Append("TulDef", {{{"NYOMT_ID", "X"}, {"EAZON", "A0001X"}, {"IMP_KOD", "0A0001X"}, {"NYOMT_LAP", "A"},
                       {"DINAMIKUS", "F"}}});
  F.AddInstance("X", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", "Nagy Béla"}},
                {{"00001", "A0001X", "C 1"}, {"00002", "A0001X", "C 2"}});
}

// The XML or IMP export of that instance into Out, its templates naming
// Version in every file: two items' files and the list.
void ExportVersion(TTabulaFixture& F, bool Xml, const std::string& Out, const std::string& Version) {
  F.WriteText("X.XML", "FileName='x'||$EAZONVALUE(A0001X)\r\n<Main>='" + Version + "'\r\n");
  F.WriteText("X.IMP", "$nyomtatvany=X\r\n$valtozat=" + Version + "\r\n0A0001X=\r\n");
  auto E = Prepared("X", "2401-2412", Out);
  if (Xml) E->XmlExport();
  else E->ImpExport();
}

// An export into a folder where another program is putting back an earlier
// save that was cut short there, and takes its time: the export waits for
// it a while, then goes in place all the same, and the other save is left
// as it stands, with a line in the log naming it.
TEST(TulExports, AnotherProgramPuttingBackInTheFolderStopsNoExport) {
  TTabulaFixture F(true);
  AddTwoItemKind(F);
  const std::string Out = F.File("out"), Folder = Out + "/ALFA/2401-2412";
  ExportVersion(F, false, Out, "regi");
  testing::THeldPutBack PuttingBack(Folder);
  ASSERT_TRUE(PuttingBack.Held());
  auto Held = [&] {
    auto Files = testing::ReadFilesBelow(Out);
    std::erase_if(Files, [](const auto& File) { return File.first.find("held-") == std::string::npos; });
    return Files;
  };
  const auto Before = Held();
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(ExportVersion(F, false, Out, "uj"));
  const std::string Log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(Log.find("A set of files cut short is left half done (another process holds its record): " + Folder),
            std::string::npos)
      << Log;
  EXPECT_EQ(Held(), Before);
  int Exported = 0;
  for (const auto& [Name, Bytes] : testing::ReadFilesBelow(Out)) Exported += Bytes.find("$valtozat=uj") != std::string::npos;
  EXPECT_EQ(Exported, 2);
}

// An export is put in place all or nothing: when one of its files cannot
// take its name (here a folder stands where the list goes, the file put in
// place last), the files already put in place are the earlier export's
// again, byte for byte, with no temporary file beside them. The error names
// the list and says why, in Hungarian; the system's text goes to the log.
TEST(TulExports, AFolderWhereTheListGoesLeavesTheEarlierExportAsItWas) {
  for (const bool Xml : {true, false}) {
    SCOPED_TRACE(Xml ? "XML" : "IMP");
    TTabulaFixture F(true);
    AddTwoItemKind(F);
    const std::string Out = F.File("out");
    auto Export = [&](const std::string& Version) { ExportVersion(F, Xml, Out, Version); };
    Export("regi");
    const auto Before = testing::ReadFilesBelow(Out);
    ASSERT_EQ(Before.size(), 3u);  // two items' files and the list
    const auto List = std::find_if(Before.begin(), Before.end(), [](const auto& File) {
      return File.first.ends_with(".txt") || File.first.ends_with(".lst");
    });
    ASSERT_NE(List, Before.end());
    const std::string ListFile = List->first;
    fs::remove(ListFile);
    fs::create_directory(ListFile);
    std::vector<fs::path> Entries;
    for (const auto& E : fs::recursive_directory_iterator(Out)) Entries.push_back(E.path());

    std::string Message;
    ::testing::internal::CaptureStderr();
    try {
      Export("uj");
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& Error) {
      Message = Error.Message();
    }
    const std::string Log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Message.rfind("A fájl nem írható: ", 0), 0u) << AnsiToUtf8(Message);
    EXPECT_NE(Message.find(Utf8ToAnsi(fs::path(ListFile).filename().string()) + "\nEzen a néven mappa áll ott."),
              std::string::npos)
        << AnsiToUtf8(Message);
    EXPECT_NE(Log.find(SysErrorMessage(EISDIR)), std::string::npos) << Log;
    auto EarlierFiles = Before;
    EarlierFiles.erase(ListFile);
    EXPECT_EQ(testing::ReadFilesBelow(Out), EarlierFiles);
    std::vector<fs::path> After;
    for (const auto& E : fs::recursive_directory_iterator(Out)) After.push_back(E.path());
    std::sort(Entries.begin(), Entries.end());
    std::sort(After.begin(), After.end());
    EXPECT_EQ(After, Entries) << "no temporary file";
  }
}

// An export over an earlier file that another program keeps changing
// while the export goes in place: the export fails, naming the file and
// saying in Hungarian that another program keeps changing it and that the
// export can be tried again; the earlier export stands, that file as the
// other program last wrote it.
TEST(TulExports, AnExportOverAFileAnotherProgramKeepsChangingSaysSo) {
  TTabulaFixture F(true);
  AddTwoItemKind(F);
  const std::string Out = F.File("out");
  ExportVersion(F, false, Out, "regi");
  auto Before = testing::ReadFilesBelow(Out);
  const std::string Changing = Before.begin()->first;
  std::string Changed = Before.begin()->second;
  SetFileSetStepHook([&] { testing::WriteFileBytes(Changing, Changed += "+"); });
  std::string Message;
  ::testing::internal::CaptureStderr();
  try {
    ExportVersion(F, false, Out, "uj");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& Error) {
    Message = Error.Message();
  }
  ::testing::internal::GetCapturedStderr();
  SetFileSetStepHook({});
  EXPECT_EQ(Message.rfind("A fájl nem írható: ", 0), 0u) << AnsiToUtf8(Message);
  EXPECT_NE(Message.find(Utf8ToAnsi(fs::path(Changing).filename().string()) +
                         "\nEgy másik program folyamatosan módosítja a fájlt; a korábbi fájlok a helyükön maradtak, a "
                         "mentés később megismételhető."),
            std::string::npos)
      << AnsiToUtf8(Message);
  Before[Changing] = Changed;
  EXPECT_EQ(testing::ReadFilesBelow(Out), Before);
}

// An export killed before any step of putting its files in place (the
// moment between two renames included), its process reaped or not: the
// next start of Tabula leaves the earlier export whole, up to a step, and
// the new one whole from there on, never a mix and never a name without
// its file; and the next export leaves nothing of the killed one beside
// its files.
TEST(TulExports, AnExportKilledAtAnyStepLeavesTheEarlierOrTheNewOneWhole) {
  for (const bool Xml : {true, false}) {
    SCOPED_TRACE(Xml ? "XML" : "IMP");
    TTabulaFixture F(true);
    testing::ScopedEnv State("XDG_STATE_HOME", F.File("state"));
    AddTwoItemKind(F);
    const std::string Out = F.File("out");
    auto Export = [&](const std::string& Version) { ExportVersion(F, Xml, Out, Version); };
    // What a user sees below the folder: the files without a writer's mark.
    auto Seen = [&](bool Marked) {
      auto Files = testing::ReadFilesBelow(Out);
      std::erase_if(Files, [&](const auto& File) {
        return !Marked && fs::path(File.first).filename().string().find(".~") != std::string::npos;
      });
      return Files;
    };
    Export("uj");
    const auto New = Seen(true);
    Export("regi");
    const auto Earlier = Seen(true);
    ASSERT_EQ(Earlier.size(), 3u);  // two items' files and the list
    ASSERT_NE(Earlier, New);
    bool NewSeen = false;
    int Step = 1;
    for (;; ++Step) {
      SCOPED_TRACE("killed before step " + std::to_string(Step));
      testing::TStoppedWriter Writer(Step, [&] { Export("uj"); });
      if (!Writer.Stopped()) break;
      Writer.Kill(Step % 2 == 0);
      RestoreExportsCutShort();
      const auto Now = Seen(false);
      if (Now == New) NewSeen = true;
      else EXPECT_EQ(Now, Earlier) << (NewSeen ? "after the new export stood whole" : "");
      Export("regi");
      EXPECT_EQ(Seen(true), Earlier);
    }
    EXPECT_TRUE(NewSeen);
    EXPECT_GT(Step, 8);
  }
}

// Names: the letters of code page 1250 are name characters, its signs are not.
TEST(XmlTree, NamesHoldLettersButNotSigns) {
  const std::pair<const char*, bool> Names[] = {
      {"nev", true},     {"név_1.a-b", true}, {"Őszi:ár", true}, {"Šťž", true},  {"_x", true},
      {"a\xD7" "b", false}, {"a\xF7" "b", false}, {"\xD7", false}, {"1a", false}, {"-a", false},
      {"a b", false},    {"", false},         {"a\xA7", false},
  };
  for (const auto& [Name, Expected] : Names) EXPECT_EQ(IsXmlName(Name), Expected) << Name;
  for (const char* Name : {"a\xD7" "b", "a\xF7" "b"}) {
    TXmlDocument Document;
    Document.CreateRoot("r")->AddChild(Name);
    EXPECT_THROW(Document.SaveToString(), EXmlExport) << Name;
  }
}

// Waits for a detached program's record (a bounded wait for its rename).
std::vector<std::string> AwaitRecord(const std::string& File) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(File) && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return Lines(testing::ReadFileBytes(File));
}

TEST(TulHandOver, AbevAndAbevJavaGetTheListAsOneArgument) {
  TTabulaFixture F;
  testing::ScopedEnv DriveC("VX_DRIVE_C", F.Folder());
  fs::create_symlink(VX_ARG_RECORDER, F.File("tabrec"));
  fs::create_symlink(VX_ARG_RECORDER, F.File("java"));
  testing::ScopedEnv Path("PATH", F.Folder() + ":" + GetEnvironmentVariable("PATH"));
  const std::string Disk = fs::canonical(F.Folder()).string();
  const std::string Imp = Disk + "/ALFA/Kiss Anna.imp";
  fs::create_directories(F.File("Program files/Abev 2006"));
  testing::WriteFileBytes(F.File("Program files/Abev 2006/Abev.exe"), "MZ");
  // A Windows program under the runner (wine) reads paths on wine's drive Z:
  // in its arguments and in the list, as winepath -w gives them.
  const std::string WinDisk = "Z:" + ReplaceAllStr(Disk, "/", "\\");
  struct Case {
    std::string AbevPath, Runner;
    std::vector<std::string> Args;
    std::string ListLine;
  } Cases[] = {
      {"tabrec --nyelv \"hu HU\"", "", {"arg=--nyelv", "arg=hu HU", "arg=-i@" + Disk + "/lista 1.lst"}, Imp},
      {"C:\\Program files\\Abev 2006\\Abev.exe -x",
       "tabrec --win",
       {"arg=--win", "arg=" + Disk + "/Program files/Abev 2006/Abev.exe", "arg=-x",
        "arg=-i@" + WinDisk + "\\lista 1.lst"},
       WinDisk + "\\ALFA\\Kiss Anna.imp"},
  };
  int n = 0;
  for (const Case& C : Cases) {
    const std::string List = F.WriteText("lista 1.lst", Imp + "\r\n");
    const std::string Record = F.File("abev" + std::to_string(++n) + ".txt");
    testing::ScopedEnv R("VX_ARG_RECORD", Record);
    testing::ScopedEnv Runner("VX_WINDOWS_RUNNER", C.Runner);
    StartAbev(C.AbevPath, List);
    std::vector<std::string> Got = AwaitRecord(Record);
    ASSERT_GE(Got.size(), 3u);
    Got.resize(Got.size() - 3);  // cwd, CLIPPER, end
    EXPECT_EQ(Got, C.Args) << C.AbevPath;
    EXPECT_EQ(Lines(testing::ReadFileBytes(List)), std::vector<std::string>{C.ListLine}) << C.AbevPath;
  }
  const std::string List = F.File("lista 1.lst");
  // Without a runner, and with ABEV not installed: the whole path is named,
  // and that a Windows program needs the runner.
  {
    testing::ScopedEnv Runner("VX_WINDOWS_RUNNER", std::nullopt);
    const std::pair<std::string, std::vector<std::string>> Refusals[] = {
        {"C:\\Program files\\Abev 2006\\Abev.exe", {"C:\\Program files\\Abev 2006\\Abev.exe:", "VX_WINDOWS_RUNNER"}},
        {"C:\\Program files\\Abev 2007\\Abev.exe",
         {"C:\\Program files\\Abev 2007\\Abev.exe nem létezik.", "VX_WINDOWS_RUNNER"}},
    };
    for (const auto& [AbevPath, Said] : Refusals) {
      try {
        StartAbev(AbevPath, List);
        ADD_FAILURE() << AbevPath;
      } catch (const TCreateProcessError& E) {
        for (const std::string& Part : Said) EXPECT_NE(E.Message().find(Part), std::string::npos) << E.Message();
      }
    }
  }
  {
    testing::ScopedEnv Runner("VX_WINDOWS_RUNNER", "tabrec --win");
    try {
      StartAbev("C:\\Program files\\Abev 2007\\Abev.exe", List);
      ADD_FAILURE();
    } catch (const TCreateProcessError& E) {
      EXPECT_EQ(E.Message(), "C:\\Program files\\Abev 2007\\Abev.exe nem létezik.");
    }
  }
  const std::string Record = F.File("java.txt");
  testing::ScopedEnv R("VX_ARG_RECORD", Record);
  fs::create_directories(F.File("abevjava"));
  EXPECT_THROW(StartAbevJava(F.File("abevjava/abevjava.jar"), List), TCreateProcessError);
  F.WriteText("abevjava/abevjava.jar", "jar");
  StartAbevJava(F.File("abevjava/abevjava.jar"), List);
  EXPECT_EQ(AwaitRecord(Record), (std::vector<std::string>{"arg=-jar", "arg=" + Disk + "/abevjava/abevjava.jar",
                                                           "arg=cmd:file.import " + Disk + "/lista 1.lst",
                                                           "cwd=" + Disk + "/abevjava", "CLIPPER=", "end"}));
}

// ABEV under the Windows runner reads the list with wine's paths, so the
// list is written again in that form: on a full disk the list stays as the
// export wrote it, and ABEV is not started.
TEST(TulHandOver, AListThatCannotBeWrittenAgainStaysAsItWas) {
  TTabulaFixture F;
  testing::ScopedEnv DriveC("VX_DRIVE_C", F.Folder());
  fs::create_symlink(VX_ARG_RECORDER, F.File("tabrec"));
  testing::ScopedEnv Path("PATH", F.Folder() + ":" + GetEnvironmentVariable("PATH"));
  fs::create_directories(F.File("Program files/Abev 2006"));
  testing::WriteFileBytes(F.File("Program files/Abev 2006/Abev.exe"), "MZ");
  fs::create_directories(F.File("bev"));
  testing::TSmallDisk Disk(F.File("bev"), 4096);
  // 4032 bytes; with "Z:" before each line, 4144.
  std::string Text;
  for (int i = 0; i < 56; ++i) Text += "/srv/bev/" + ZeroPadInt(i, 4) + std::string(53, 'x') + ".imp\r\n";
  const std::string List = F.WriteText("bev/lista.lst", Text);
  const std::string Record = F.File("abev.txt");
  testing::ScopedEnv R("VX_ARG_RECORD", Record);
  testing::ScopedEnv Runner("VX_WINDOWS_RUNNER", "tabrec --win");
  EXPECT_THROW(StartAbev("C:\\Program files\\Abev 2006\\Abev.exe", List), EInOutError);
  EXPECT_EQ(testing::ReadFilesBelow(F.File("bev")), (std::map<std::string, std::string>{{List, Text}}));
  EXPECT_FALSE(fs::exists(Record));
}

}  // namespace
}  // namespace vx
