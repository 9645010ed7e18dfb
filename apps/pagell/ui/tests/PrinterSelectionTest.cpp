// A printer slot's printer: selected by name with its defaults, its set-up
// stored and put back, and the renderer's settings read from the slot.
#include <gtest/gtest.h>

#include "pagell/PagellSettings.h"
#include "pagell/PrinterSetupBlob.h"
#include "pagell/ui/VxDosprint.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace V = PagellValues;

// Builds a printer description whose paper is "A4" unless given. The fixture uses it to give each
// recorded printer its own default paper, so a test can tell defaults apart: Matrix gets A5 and
// Plotter gets A3.
TPrinterSpec Spec(const std::string& Name, const std::string& Paper = "A4") {
  TPrinterSpec S;
  S.Name = Name;
  S.Paper = Paper;
  return S;
}

// Each test runs against a TRecordingPrinter with three printers, installed as the current
// printer, with settings kept in a temporary folder named by VX_SETTINGS_DIR.
class PrinterSelection : public ::testing::Test {
 protected:
  PrinterSelection() : FRecorder(new TRecordingPrinter({Spec("Laser"), Spec("Matrix", "A5"), Spec("Plotter", "A3")})) {
    // SetPrinter hands back the printer it replaces. That printer is kept here so the destructor
    // can put it back.
    FOld = SetPrinter(FRecorder);
  }
  // Putting FOld back returns the recorder, which is deleted here. The fixture therefore owns the
  // recorder only for the test's lifetime.
  ~PrinterSelection() override { delete SetPrinter(FOld); }

  std::string Selected() { return Printer()->Printers()->Strings(Printer()->PrinterIndex()); }
  // Opens slot 0's key, creating it when missing. Tests use it to write values that the code under
  // test then reads through FKey.
  std::unique_ptr<TRegistry> Slot() {
    auto R = std::make_unique<TRegistry>();
    R->OpenKey(FKey, true);
    return R;
  }

  // FDir is declared before FSettings, so the folder exists when the variable points at it.
  // Members are destroyed in reverse order, so the variable is restored before the folder goes.
  testing::TempDir FDir;
  testing::ScopedEnv FSettings{"VX_SETTINGS_DIR", FDir.Path().string()};
  const std::string FKey = SlotKeyName(0);
  TRecordingPrinter* FRecorder;
  TPrinter* FOld;
};

// Selecting a printer by name resets its copies and paper to that printer's defaults. "--", an
// empty name and a name that is no printer each select Laser.
TEST_F(PrinterSelection, ByNameWithTheDefaultsAndTheDefaultPrinterForAnyOtherName) {
  SelectPrinterByName("Matrix");
  EXPECT_EQ(Selected(), "Matrix");
  Printer()->SetCopies(3);
  Printer()->SetPaperName("A4");
  // The same printer again comes with its defaults.
  SelectPrinterByName("Matrix");
  // Copies 3 and paper A4 were set before the second selection. Both are back at Matrix's
  // defaults: one copy and A5.
  EXPECT_EQ(Printer()->Copies(), 1);
  EXPECT_EQ(Printer()->PaperName(), "A5");
  for (const char* Name : {"--", "", "Alapértelmezett"}) {
    SelectPrinterByName(Name);
    EXPECT_EQ(Selected(), "Laser") << Name;
  }
}

TEST_F(PrinterSelection, TheStoredSetUpComesBackAndAMissingOneChangesNothing) {
  SelectPrinterByName("Plotter");
  Printer()->SetPaperName("A4");
  Printer()->SetOrientation(poLandscape);
  Printer()->SetCopies(2);
  // Stores the current printer, paper, orientation and copies under the PrinterSetup value. Its
  // Device field reads back "Plotter".
  SavePrinterSetup(FKey, V::PrinterSetup);
  auto Stored = ReadPrinterSetup(FKey, V::PrinterSetup);
  ASSERT_TRUE(Stored);
  EXPECT_EQ(Stored->Device, "Plotter");

  SelectPrinterByName("Laser");
  // "Other" was never written, so nothing is restored and Laser stays selected.
  LoadPrinterSetup(FKey, "Other");
  EXPECT_EQ(Selected(), "Laser");
  LoadPrinterSetup(FKey, V::PrinterSetup);
  EXPECT_EQ(Selected(), "Plotter");
  EXPECT_EQ(Printer()->PaperName(), "A4");
  EXPECT_EQ(Printer()->Orientation(), poLandscape);
  EXPECT_EQ(Printer()->Copies(), 2);

  // A damaged value restores nothing and says so.
  Slot()->WriteBinaryData(V::PrinterSetup, "\x01\x02", 2);
  // The value written just before this is not a stored set-up. Loading it throws
  // EPrinterSetupError and leaves Laser with its one copy untouched.
  SelectPrinterByName("Laser");
  EXPECT_THROW(LoadPrinterSetup(FKey, V::PrinterSetup), EPrinterSetupError);
  EXPECT_EQ(Selected(), "Laser");
  EXPECT_EQ(Printer()->Copies(), 1);
}

// LoadSettings copies the slot's values into the renderer and selects the slot's output printer. A
// stored set-up is applied only when DefaultSetup is present and false.
TEST_F(PrinterSelection, LoadSettingsReadsTheSlotAndAJobKeepsTheRestoredSetUp) {
  {
    auto R = Slot();
    R->WriteString(V::Fontname, "Arial");
    R->WriteInteger(V::Color, 0x0000FF);
    R->WriteString(V::OutputPrinter, "Matrix");
    R->WriteInteger(V::LeftMargo, 7);
    R->WriteInteger(V::TopMargo, 3);
    R->WriteBool(V::Proportional, true);
    R->WriteInteger(V::CharScale, 80);
    R->WriteInteger(V::Scale, 0);  // no zoom: ignored
    R->WriteInteger(V::CharSpace, 2);
  }
  TVxDosPrint P(nullptr);
  // The 150 set here does not survive loading: with a Scale of 0 stored, Zoom reads 100
  // afterwards.
  P.SetZoom(150);
  P.LoadSettings(FKey);
  EXPECT_EQ(P.FontName(), "Arial");
  EXPECT_EQ(P.FontColor(), static_cast<TColor>(0x0000FF));
  EXPECT_EQ(P.DefaultPrinter(), "Matrix");
  EXPECT_EQ(P.LeftMargo(), 7);
  EXPECT_EQ(P.TopMargo(), 3);
  EXPECT_TRUE(P.Proportional());
  EXPECT_EQ(P.CharScale(), 80);
  EXPECT_EQ(P.Zoom(), 100);
  EXPECT_EQ(P.ColSpace(), 2);
  // Loading also selected Matrix, the slot's OutputPrinter.
  EXPECT_EQ(Selected(), "Matrix");

  // A stored set-up of the slot's printer, used while "DefaultSetup" is false.
  Printer()->SetPaperName("A4");
  Printer()->SetCopies(4);
  // Stores Matrix with A4 paper and four copies.
  SavePrinterSetup(FKey, V::PrinterSetup);
  SelectPrinterByName("Laser");
  P.LoadSettings(FKey);
  // With no DefaultSetup value, LoadSettings reselects Matrix with its defaults, so the four
  // stored copies are not used.
  EXPECT_EQ(Printer()->Copies(), 1) << "DefaultSetup absent: the printer's defaults";
  Slot()->WriteBool(V::DefaultSetup, false);
  P.LoadSettings(FKey);
  EXPECT_EQ(Printer()->Copies(), 4);

  testing::TempDir Files;
  testing::WriteFileBytes(Files.File("a.lst"), "\r\nA");
  // The job goes to Matrix with the restored A4 paper and four copies: printing keeps the set-up
  // that LoadSettings restored.
  P.Print(Files.File("a.lst"), P.Zoom());
  ASSERT_EQ(FRecorder->Jobs().size(), 1u);
  EXPECT_EQ(FRecorder->Jobs()[0].Printer, "Matrix");
  EXPECT_EQ(FRecorder->Jobs()[0].Paper, "A4");
  EXPECT_EQ(FRecorder->Jobs()[0].Copies, 4);

  // Absent values keep the defaults.
  TRegistry R;
  // With the whole key gone, every value falls back to its default. "Default" names no printer, so
  // the selection goes to Laser, as in the first test.
  R.DeleteKey(FKey);
  P.LoadSettings(FKey);
  EXPECT_EQ(P.FontName(), "Courier new");
  EXPECT_EQ(P.DefaultPrinter(), "Default");
  EXPECT_EQ(Selected(), "Laser");
}

// Numbers that the settings window would refuse (a hand-made or damaged key)
// come to the nearer end of the window's range when the slot is read, by the
// renderer and by the window alike: a scale of 2,147,483,647 overflowed the
// resolution's arithmetic, a spacing as large the font fitting's.
TEST_F(PrinterSelection, NumbersBeyondTheWindowsRangesComeToTheNearerEnd) {
  // Each case pairs a value name with a number written to the slot and the number that both the
  // renderer and ReadSlotSettings must report.
  struct TCase {
    const char* Name;
    int Stored, Read;
  };
  // Worked cases: Scale 2,147,483,647 becomes 400; CharSpace at int's maximum becomes 20 and at
  // its minimum -20; LeftMargo -5 becomes 0; TopMargo 1,000,000 becomes 15; CharScale 250 becomes
  // 100.
  const TCase Cases[] = {
      {V::Scale, 2147483647, 400},    {V::CharSpace, 2147483647, 20}, {V::LeftMargo, -5, 0},
      {V::TopMargo, 1000000, 15},     {V::CharScale, 250, 100},       {V::CharSpace, -2147483647 - 1, -20},
  };
  testing::TempDir Files;
  testing::WriteFileBytes(Files.File("a.lst"), "\r\nA\xC4");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(C.Stored));
    // Only one value is written per case. DeleteValue at the end of the loop removes it, so each
    // later case starts with the other values at their defaults.
    Slot()->WriteInteger(C.Name, C.Stored);
    TVxDosPrint P(nullptr);
    P.LoadSettings(FKey);
    // The settings window's reading of the slot must give the same number as the renderer.
    const TSlotSettings S = ReadSlotSettings(0);
    const std::string N = C.Name;
    // Picks the renderer's getter and the settings field named by the case. CharScale falls to the
    // last branch.
    const std::pair<int, int> Read = N == V::Scale       ? std::pair(P.Zoom(), S.Scale)
                                     : N == V::CharSpace ? std::pair(P.ColSpace(), S.CharSpace)
                                     : N == V::LeftMargo ? std::pair(P.LeftMargo(), S.LeftMargo)
                                     : N == V::TopMargo  ? std::pair(P.TopMargo(), S.TopMargo)
                                                         : std::pair(P.CharScale(), S.CharScale);
    EXPECT_EQ(Read, std::pair(C.Read, C.Read));
    P.Print(Files.File("a.lst"), P.Zoom());
    // Printing with the clamped numbers must still reach the end of the recorded job.
    EXPECT_TRUE(FRecorder->Jobs().back().Ended);
    Slot()->DeleteValue(C.Name);
  }
}

}  // namespace
}  // namespace vx
