// The date edits: the mask and text of the Hungarian settings, dates typed
// through the mask, the keys that step the date, the check on leaving, the
// drop-down calendar's protocol, and the data-aware edit over a record
// (which a dialog being cancelled never traps).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "ControlsTestSupport.h"
#include "controls/VxDbComboBox.h"
#include "controls/VxPickDate.h"
#include "controls/VxToolEdit.h"
#include "data/DataLink.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datasets/MemoryDataSet.h"
#include "rtl/DateTime.h"
#include "testing/DialogScript.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

using namespace vx::test;

const TDateTime Today = EncodeDate(2024, 12, 31);

// A form with a date edit and a plain edit to leave it for; the clock
// stands on the last day of 2024.
struct TDateForm {
  TFixedClock Clock{Today + 0.5};
  std::unique_ptr<TForm> Form = NewTestForm(300, 160);
  TVxDateEdit* Edit = new TVxDateEdit(Form.get());
  TTestEdit* Other = new TTestEdit(Form.get());
  std::vector<std::string> Log;

  TDateForm() {
    SetClock(&Clock);
    Form->SetLeft(100);
    Form->SetTop(100);
    Edit->SetParent(Form.get());
    Edit->SetBounds(20, 20, 120, 21);
    Edit->OnChange = [this](TObject*) { Log.push_back("change " + Edit->Text()); };
    Other->SetParent(Form.get());
    Other->SetBounds(20, 100, 120, 21);
  }
  void Show() {
    Form->Show();
    Edit->SetFocus();
    QApplication::processEvents();
  }
  void Key(int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QTest::keyClick(Form->Widget()->windowHandle(), static_cast<Qt::Key>(QtKey), Mods);
  }
  TPopupCalendar* Calendar() const { return dynamic_cast<TPopupCalendar*>(Edit->Popup()); }
};

TEST(DateEdit, TheHungarianMaskAndText) {
  TDateForm F;
  EXPECT_EQ(F.Edit->EditMask(), "!9999/99/99;1; ");
  EXPECT_EQ(F.Edit->DateFormat(), "YYYY/MM/DD");
  EXPECT_EQ(F.Edit->Text(), "    .  .  ");  // an empty edit shows the dots only
  EXPECT_FALSE(F.Edit->TextStored());
  EXPECT_EQ(F.Edit->Date(), EmptyDate);
  F.Edit->SetDefaultToday(true);
  EXPECT_EQ(F.Edit->Date(), Today);
  F.Edit->SetDefaultToday(false);

  F.Edit->SetDate(EncodeDate(2024, 1, 31));
  EXPECT_EQ(F.Edit->Text(), "2024.01.31");
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2024, 1, 31));
  EXPECT_TRUE(F.Edit->Modified());
  F.Edit->SetDate(EmptyDate);
  EXPECT_EQ(F.Edit->Text(), "    .  .  ");

  // Two year digits: another format and mask, the date kept.
  F.Edit->SetDate(EncodeDate(2024, 1, 31));
  F.Edit->SetYearDigits(dyTwo);
  EXPECT_EQ(F.Edit->EditMask(), "!99/99/99;1; ");
  EXPECT_EQ(F.Edit->Text(), "24.01.31");
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2024, 1, 31));
  F.Edit->SetYearDigits(dyDefault);

  // The blanks character: a control character becomes a blank.
  F.Edit->SetDate(EmptyDate);
  F.Edit->SetBlanksChar('_');
  EXPECT_EQ(F.Edit->EditMask(), "!9999/99/99;1;_");
  EXPECT_EQ(F.Edit->EditText(), "____.__.__");
  F.Edit->SetBlanksChar('\t');
  EXPECT_EQ(F.Edit->BlanksChar(), ' ');
}

TEST(DateEdit, DatesTypedThroughTheMask) {
  const struct {
    const char* Typed;
    std::string Text;
    TDateTime Date;
  } Cases[] = {
      {"20240131", "2024.01.31", EncodeDate(2024, 1, 31)},
      {"20240229", "2024.02.29", EncodeDate(2024, 2, 29)},
      {"20230229", "2023.02.29", EmptyDate},  // no 29 February in 2023
      {"20240231", "2024.02.31", EmptyDate},
      {"20243.5", "2024.3 .5 ", EncodeDate(2024, 3, 5)},  // a typed dot moves on to the day
      {"991224", "9912.24.  ", EmptyDate},
      // The forms Hungarian users type: with dots, with the closing dot, with dashes.
      {"2027.01.15", "2027.01.15", EncodeDate(2027, 1, 15)},
      {"2027.01.15.", "2027.01.15", EncodeDate(2027, 1, 15)},
      {"2027-01-15", "2027.01.15", EncodeDate(2027, 1, 15)},
      {"2027.1.5.", "2027.1 .5 ", EncodeDate(2027, 1, 5)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Typed);
    TDateForm F;
    F.Show();
    F.Edit->SetSelStart(0);
    TypeText(F.Form.get(), C.Typed);
    EXPECT_EQ(F.Edit->Text(), C.Text);
    EXPECT_EQ(F.Edit->Date(), C.Date);
  }
}

// What the user typed, as a message about the date names it: the mask
// places the characters by position and drops what does not fit, the
// typed text keeps them. It is the run of characters typed into an empty
// or wholly selected edit, each where the one before left the cursor;
// anything else that changes the text or moves the cursor makes it the
// text again.
TEST(DateEdit, TheTypedTextIsWhatTheUserTyped) {
  const struct {
    const char* Name;
    TDateTime Start;
    std::function<void(TDateForm&)> Keys;
    std::string Text, Typed;
  } Cases[] = {
      {"typed day first", EmptyDate, [](TDateForm& F) { TypeText(F.Form.get(), "31.12.2027"); }, "31  .12.20",
       "31.12.2027"},
      {"typed from the month's places", EmptyDate,
       [](TDateForm& F) {
         for (int I = 0; I < 4; ++I) F.Key(Qt::Key_Right);
         TypeText(F.Form.get(), "31.12.2027");
       },
       "    .31.12", "31.12.2027"},
      {"typed in order", EmptyDate, [](TDateForm& F) { TypeText(F.Form.get(), "2027.1.5."); }, "2027.1 .5 ",
       "2027.1.5."},
      {"a letter the mask refuses", EmptyDate, [](TDateForm& F) { TypeText(F.Form.get(), "2027.1x.05"); },
       "2027.1 .05", "2027.1x.05"},
      {"with dashes", EmptyDate, [](TDateForm& F) { TypeText(F.Form.get(), "2027-01-15"); }, "2027.01.15",
       "2027-01-15"},
      {"over the whole text selected", EncodeDate(2024, 3, 1),
       [](TDateForm& F) {
         F.Edit->SelectAll();
         TypeText(F.Form.get(), "31.12.2027");
       },
       "31  .12.20", "31.12.2027"},
      {"typed again over it", EmptyDate,
       [](TDateForm& F) {
         TypeText(F.Form.get(), "31.12.2027");
         F.Edit->SelectAll();
         TypeText(F.Form.get(), "15.01.2027");
       },
       "15  .01.20", "15.01.2027"},
      {"into a date, not selected", EncodeDate(2024, 3, 1),
       [](TDateForm& F) {
         F.Edit->SetSelStart(6);
         F.Edit->SetSelLength(0);
         TypeText(F.Form.get(), "1");
       },
       "2024.01.01", "2024.01.01"},
      {"a key erased", EmptyDate,
       [](TDateForm& F) {
         TypeText(F.Form.get(), "31.12.2027");
         F.Key(Qt::Key_Backspace);
       },
       "31  .12.2 ", "31  .12.2 "},
      {"typed on after the cursor moved", EmptyDate,
       [](TDateForm& F) {
         TypeText(F.Form.get(), "2027.0");
         F.Key(Qt::Key_Home);
         TypeText(F.Form.get(), "1");
       },
       "1027.0 .  ", "1027.0 .  "},
      {"the date set after typing", EmptyDate,
       [](TDateForm& F) {
         TypeText(F.Form.get(), "31.12.2027");
         F.Edit->SetDate(EncodeDate(2024, 3, 1));
       },
       "2024.03.01", "2024.03.01"},
      {"T after typing", EmptyDate,
       [](TDateForm& F) {
         TypeText(F.Form.get(), "2027.0");
         F.Key(Qt::Key_T);
       },
       "2024.12.31", "2024.12.31"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDateForm F;
    F.Edit->SetDate(C.Start);
    F.Show();
    if (C.Start == EmptyDate) F.Edit->SetSelStart(0);
    C.Keys(F);
    EXPECT_EQ(F.Edit->Text(), C.Text);
    EXPECT_EQ(F.Edit->TypedText(), C.Typed);
  }
}

TEST(DateEdit, AClickIntoTheEmptyEditTypesTheDateFromItsStart) {
  TDateForm F;
  F.Show();
  F.Other->SetFocus();
  ClickAt(F.Edit, 60, 10);  // amid the blanks, right of the first dot
  EXPECT_TRUE(F.Edit->Focused());
  TypeText(F.Form.get(), "2027.01.15");
  EXPECT_EQ(F.Edit->Text(), "2027.01.15");
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2027, 1, 15));
}

TEST(DateEdit, KeysStepTheDate) {
  const struct {
    const char* Name;
    TDateTime Start;
    std::function<void(TDateForm&)> Keys;
    TDateTime Date;
  } Cases[] = {
      {"numeric plus on an empty edit: tomorrow", EmptyDate,
       [](TDateForm& F) { F.Key(Qt::Key_Plus, Qt::KeypadModifier); }, EncodeDate(2025, 1, 1)},
      {"numeric plus on 31 December: next year", EncodeDate(2023, 12, 31),
       [](TDateForm& F) { F.Key(Qt::Key_Plus, Qt::KeypadModifier); }, EncodeDate(2024, 1, 1)},
      {"numeric minus", EncodeDate(2024, 3, 1), [](TDateForm& F) { F.Key(Qt::Key_Minus, Qt::KeypadModifier); },
       EncodeDate(2024, 2, 29)},
      {"the main plus types nothing", EncodeDate(2024, 3, 1), [](TDateForm& F) { F.Key(Qt::Key_Plus); },
       EncodeDate(2024, 3, 1)},
      {"T: today", EncodeDate(2024, 3, 1), [](TDateForm& F) { F.Key(Qt::Key_T); }, Today},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDateForm F;
    F.Edit->SetDate(C.Start);
    F.Show();
    C.Keys(F);
    EXPECT_EQ(F.Edit->Date(), C.Date);
    EXPECT_FALSE(F.Edit->IsPopupShown());
  }
  // Without DirectInput the keys leave the date alone.
  TDateForm F;
  F.Edit->SetDate(EncodeDate(2024, 3, 1));
  F.Edit->SetDirectInput(false);
  F.Show();
  F.Key(Qt::Key_Plus, Qt::KeypadModifier);
  F.Key(Qt::Key_T);
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2024, 3, 1));
}

TEST(DateEdit, CheckOnExitKeepsTheFocusOnAnInvalidDate) {
  for (bool Check : {true, false}) {
    SCOPED_TRACE(Check);
    TDateForm F;
    F.Edit->SetCheckOnExit(Check);
    F.Show();
    F.Edit->SetSelStart(0);
    TypeText(F.Form.get(), "20240231");
    if (Check) {
      EXPECT_THROW(F.Other->SetFocus(), EConvertError);
      EXPECT_TRUE(F.Edit->Focused());
    } else {
      F.Other->SetFocus();
      EXPECT_TRUE(F.Other->Focused());
    }
    EXPECT_EQ(F.Edit->Text(), "2024.02.31");
    EXPECT_EQ(F.Edit->Date(), EmptyDate);
  }
  // A valid date leaves, its text formatted again without an OnChange.
  TDateForm F;
  F.Edit->SetCheckOnExit(true);
  F.Show();
  F.Edit->SetSelStart(0);
  TypeText(F.Form.get(), "20243.5");
  F.Log.clear();
  F.Other->SetFocus();
  EXPECT_EQ(F.Edit->Text(), "2024.03.05");
  EXPECT_TRUE(F.Log.empty());
}

TEST(DateEditPopup, OpensAtTheDateOrTodayAndHandsTheChosenDateBack) {
  TDateForm F;
  F.Show();
  F.Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(F.Edit->IsPopupShown());
  ASSERT_NE(F.Calendar(), nullptr);
  EXPECT_EQ(F.Calendar()->Calendar()->CalendarDate(), Today);  // an empty edit opens at today
  F.Key(Qt::Key_Escape);
  EXPECT_FALSE(F.Edit->IsPopupShown());
  EXPECT_EQ(F.Edit->Text(), "    .  .  ");
  EXPECT_TRUE(F.Log.empty());

  // The keys go to the calendar while it shows: a day back, a month on, then Enter.
  F.Edit->SetDate(EncodeDate(2024, 1, 31));
  F.Log.clear();
  F.Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(F.Calendar()->Calendar()->CalendarDate(), EncodeDate(2024, 1, 31));
  F.Key(Qt::Key_Left);
  F.Key(Qt::Key_PageDown);
  F.Key(Qt::Key_Return);
  EXPECT_FALSE(F.Edit->IsPopupShown());
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(F.Log, (std::vector<std::string>{"change 2024.02.29"}));

  // OnAcceptDate may change the date or refuse it.
  F.Edit->OnAcceptDate = [](TObject*, TDateTime& D, bool& Action) {
    if (D == EncodeDate(2024, 3, 1)) Action = false;
    else D = D + 7;
  };
  F.Key(Qt::Key_Down, Qt::AltModifier);
  F.Key(Qt::Key_Right);
  F.Key(Qt::Key_Return);
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2024, 2, 29));
  F.Key(Qt::Key_Down, Qt::AltModifier);
  F.Key(Qt::Key_Left);
  F.Key(Qt::Key_Return);
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2024, 3, 6));
}

TEST(DateEditPopup, CalendarSettingsReachThePopup) {
  TDateForm F;
  F.Edit->SetStartOfWeek(Sun);
  F.Edit->SetWeekends(TDaysOfWeek{Sat, Sun});
  F.Edit->SetWeekendColor(clBlue);
  F.Edit->SetPopupColor(clAqua);
  auto Hints = std::make_unique<TStringList>();
  for (const char* H : {"Egy év vissza", "Egy hónap vissza", "Egy hónap előre", "Egy év előre", "ötödik", "hatodik"})
    Hints->Add(H);
  F.Edit->SetCalendarHints(Hints.get());
  EXPECT_EQ(F.Edit->CalendarHints()->Count(), 4);
  TLocCalendar* Cal = F.Calendar()->Calendar();
  EXPECT_EQ(Cal->StartOfWeek(), Sun);
  EXPECT_EQ(Cal->Weekends(), (TDaysOfWeek{Sat, Sun}));
  EXPECT_EQ(Cal->WeekendColor(), clBlue);
  EXPECT_EQ(F.Edit->Popup()->Color(), clAqua);
  EXPECT_EQ(F.Calendar()->Button(3)->Hint(), "Egy év előre");

  // The dialog style has no popup; the popup comes back with the settings.
  F.Edit->SetCalendarStyle(csDialog);
  EXPECT_EQ(F.Edit->Popup(), nullptr);
  EXPECT_EQ(F.Edit->PopupColor(), clAqua);
  F.Edit->SetCalendarStyle(csPopup);
  ASSERT_NE(F.Calendar(), nullptr);
  EXPECT_EQ(F.Calendar()->Calendar()->StartOfWeek(), Sun);
  EXPECT_EQ(F.Edit->Popup()->Color(), clAqua);
}

TEST(DateEditDialog, TheButtonOpensTheDateDialog) {
  TDateForm F;
  F.Edit->SetCalendarStyle(csDialog);
  F.Edit->SetDate(EncodeDate(2024, 5, 10));
  F.Show();
  // The dialog opens at the edit's date; a day on and Enter take it.
  WhenModalShows([](QWidget* Dialog) {
    QTest::keyClick(Dialog->windowHandle(), Qt::Key_Right);
    QTest::keyClick(Dialog->windowHandle(), Qt::Key_Return);
  });
  ClickAt(F.Edit->Button(), 5, 5);
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2024, 5, 11));
  EXPECT_TRUE(F.Edit->Focused());
  // Cancelled, the date stays.
  WhenModalShows([](QWidget* Dialog) {
    QTest::keyClick(Dialog->windowHandle(), Qt::Key_Right);
    QTest::keyClick(Dialog->windowHandle(), Qt::Key_Escape);
  });
  ClickAt(F.Edit->Button(), 5, 5);
  EXPECT_EQ(F.Edit->Date(), EncodeDate(2024, 5, 11));
}

TEST(ToolEditFormFiles, GiveTheirProperties) {
  TDateForm F;
  TDataSource Source(F.Form.get());
  Source.SetName("Forras");
  auto Unknown = LoadFormFile(F.Form.get(),
                              "object Form1: TForm\n"
                              "  object AbevEdit: TVxFilenameEdit\n"
                              "    DefaultExt = '*.exe'\n"
                              "    Filter = 'Abev program|Abev*.exe|Minden '#225'llom'#225'ny|*.*'\n"
                              "    InitialDir = 'c:\\program files'\n"
                              "    DialogOptions = [ofHideReadOnly, ofFileMustExist]\n"
                              "  end\n"
                              "  object XmlEdit: TVxFolderEdit\n"
                              "    AcceptDropFiles = True\n"
                              "    MultipleDirs = True\n"
                              "    DialogKind = dkWin32\n"
                              "  end\n"
                              "  object Datum: TVxDateEdit\n"
                              "    CheckOnExit = True\n"
                              "    YearDigits = dyFour\n"
                              "    CalendarStyle = csDialog\n"
                              "    StartOfWeek = Sun\n"
                              "  end\n"
                              "  object Vizsga: TDBDateEdit\n"
                              "    DataSource = Forras\n"
                              "    DataField = 'Muvisz'\n"
                              "    ReadOnly = True\n"
                              "  end\n"
                              "end\n");
  EXPECT_TRUE(Unknown.empty()) << Unknown.size();
  auto* Abev = dynamic_cast<TVxFilenameEdit*>(F.Form->FindComponent("AbevEdit"));
  ASSERT_NE(Abev, nullptr);
  EXPECT_EQ(Abev->DefaultExt(), "*.exe");
  EXPECT_EQ(Abev->Filter(), "Abev program|Abev*.exe|Minden állomány|*.*");
  EXPECT_EQ(Abev->InitialDir(), "c:\\program files");
  EXPECT_EQ(Abev->DialogOptions(), (TOpenOptions{ofHideReadOnly, ofFileMustExist}));
  EXPECT_EQ(Abev->ButtonWidth(), 21);
  auto* Xml = dynamic_cast<TVxFolderEdit*>(F.Form->FindComponent("XmlEdit"));
  ASSERT_NE(Xml, nullptr);
  EXPECT_TRUE(Xml->AcceptDropFiles());
  EXPECT_TRUE(Xml->MultipleDirs());
  EXPECT_EQ(Xml->DialogKind(), dkWin32);
  auto* Datum = dynamic_cast<TVxDateEdit*>(F.Form->FindComponent("Datum"));
  ASSERT_NE(Datum, nullptr);
  EXPECT_TRUE(Datum->CheckOnExit());
  EXPECT_EQ(Datum->CalendarStyle(), csDialog);
  EXPECT_EQ(Datum->StartOfWeek(), Sun);
  EXPECT_EQ(Datum->EditMask(), "!9999/99/99;1; ");
  auto* Vizsga = dynamic_cast<TDBDateEdit*>(F.Form->FindComponent("Vizsga"));
  ASSERT_NE(Vizsga, nullptr);
  EXPECT_EQ(Vizsga->DataSource(), &Source);
  EXPECT_EQ(Vizsga->DataField(), "Muvisz");
  EXPECT_TRUE(Vizsga->ReadOnly());
  EXPECT_TRUE(Vizsga->DataLink()->ReadOnly());
}

TEST(DateEditPictures, TheCalendarOpenUnderItsEdit) {
  TDateForm F;
  F.Edit->SetDate(EncodeDate(2024, 2, 14));
  F.Show();
  F.Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(F.Edit->IsPopupShown());
  QApplication::processEvents();
  QWidget* Window = F.Form->Widget();
  QImage Picture(400, 220, QImage::Format_RGB32);
  Picture.fill(QColor(0, 128, 128));
  QPainter Painter(&Picture);
  Painter.drawImage(QPoint(80, 10), Window->grab().toImage());
  QPoint At = QPoint(80, 10) + F.Edit->Popup()->Widget()->mapToGlobal(QPoint()) - Window->mapToGlobal(QPoint());
  Painter.drawImage(At, F.Edit->Popup()->Widget()->grab().toImage());
  Painter.end();
  Picture.save(QString::fromStdString(ShotFile("date-edit-popup.png")));
}

// --- The data-aware edit ------------------------------------------------------------------------

// A record with a date-time and a date field shown in a dialog with a
// data-aware date edit, an OK and a Cancel button.
struct TDbDateForm : TDateForm {
  TVxMemoryDataSet Data{nullptr};
  TDataSource Source{nullptr};
  TDBDateEdit* DbEdit = new TDBDateEdit(Form.get());
  TButton* Ok = new TButton(Form.get());
  TButton* Cancel = new TButton(Form.get());

  explicit TDbDateForm(const std::string& Field = "Muvisz") {
    Data.FieldDefs()->Add("Muvisz", ftDateTime);
    Data.FieldDefs()->Add("Nap", ftDate);
    Data.Open();
    Data.Append();
    Data.FieldByName("Muvisz")->SetAsDateTime(EncodeDate(2024, 1, 31) + 0.75);  // 18:00
    Data.FieldByName("Nap")->SetAsDateTime(EncodeDate(2024, 1, 31));
    Data.Post();
    Source.SetDataSet(&Data);
    Edit->SetVisible(false);
    DbEdit->SetParent(Form.get());
    DbEdit->SetBounds(20, 50, 120, 21);
    DbEdit->SetDataSource(&Source);
    DbEdit->SetDataField(Field);
    DbEdit->SetCheckOnExit(true);
    for (auto [B, Caption, Result, X] :
         {std::tuple{Ok, "OK", mrOk, 160}, std::tuple{Cancel, "Mégse", mrCancel, 160 + 80}}) {
      B->SetParent(Form.get());
      B->SetCaption(Caption);
      B->SetModalResult(Result);
      B->SetBounds(X - 100, 120, 75, 25);
    }
    Cancel->SetCancel(true);
  }
  void Show() {
    Form->Show();
    DbEdit->SetFocus();
    QApplication::processEvents();
  }
  void TypeInvalidDate() {
    DbEdit->SetSelStart(0);
    TypeText(Form.get(), "20240231");
    ASSERT_EQ(DbEdit->Text(), "2024.02.31");
  }
};

TEST(DBDateEdit, ShowsAndWritesTheFieldKeepingItsTimeOfDay) {
  TDbDateForm F;
  F.Show();
  EXPECT_EQ(F.DbEdit->Text(), "2024.01.31");
  EXPECT_EQ(F.Data.State(), dsBrowse);
  // A date from the popup: the dataset edits and the field keeps its 18:00.
  F.Key(Qt::Key_Down, Qt::AltModifier);
  F.Key(Qt::Key_Right);
  F.Key(Qt::Key_Return);
  EXPECT_EQ(F.Data.State(), dsEdit);
  EXPECT_EQ(F.Data.FieldByName("Muvisz")->AsDateTime(), EncodeDate(2024, 2, 1) + 0.75);
  // Typing puts the dataset into edit mode too; Esc gives the field's value back.
  F.Data.Post();
  F.DbEdit->SetSelStart(0);
  TypeText(F.Form.get(), "2023");
  EXPECT_EQ(F.Data.State(), dsEdit);
  EXPECT_EQ(F.DbEdit->Text(), "2023.02.01");
  F.Key(Qt::Key_Escape);
  EXPECT_EQ(F.DbEdit->Text(), "2024.02.01");
  // Leaving writes the record.
  F.DbEdit->SetSelStart(0);
  TypeText(F.Form.get(), "2022");
  F.Ok->SetFocus();
  EXPECT_EQ(F.Data.FieldByName("Muvisz")->AsDateTime(), EncodeDate(2022, 2, 1) + 0.75);
}

TEST(DBDateEdit, AnEmptyEditClearsADateField) {
  TDbDateForm F("Nap");
  F.Show();
  EXPECT_EQ(F.DbEdit->Text(), "2024.01.31");
  F.DbEdit->SelectAll();
  F.Key(Qt::Key_Delete);
  F.Ok->SetFocus();
  EXPECT_TRUE(F.Data.FieldByName("Nap")->IsNull());
}

TEST(DBDateEdit, AnInvalidDateTrapsTheFocusButNeverACancel) {
  // Leaving for the OK button: the check raises and the focus stays; the
  // record keeps its value.
  {
    TDbDateForm F;
    F.Show();
    F.TypeInvalidDate();
    EXPECT_THROW(F.Ok->SetFocus(), EConvertError);
    EXPECT_TRUE(F.DbEdit->Focused());
    EXPECT_EQ(F.Data.FieldByName("Muvisz")->AsDateTime(), EncodeDate(2024, 1, 31) + 0.75);
  }
  const struct {
    const char* Name;
    std::function<void(TDbDateForm&)> Cancel;
  } Cases[] = {
      {"a click on the Cancel button", [](TDbDateForm& F) { ClickAt(F.Cancel, 5, 5); }},
      // The first Esc gives the field's value back, the second one cancels.
      {"Esc", [](TDbDateForm& F) {
         F.Key(Qt::Key_Escape);
         F.Key(Qt::Key_Escape);
       }},
      {"the window closed", [](TDbDateForm& F) { F.Form->Close(); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDbDateForm F;
    vx::testing::TScriptedDialogs NoDialogs;  // no error box
    // The timers below hold F by reference: they go with this case, also the
    // closing one when the case closed the dialog before it fired.
    QObject Case;
    TModalResult Result = mrNone;
    QTimer::singleShot(0, &Case, [&] {
      try {
        F.DbEdit->SetFocus();
        F.TypeInvalidDate();
        C.Cancel(F);
      } catch (const Exception& E) {
        ADD_FAILURE() << E.Message();
      }
      // A dialog that did not close is closed here, so the test ends.
      QTimer::singleShot(0, &Case, [&] {
        if (F.Form->ModalResult() == mrNone) F.Form->SetModalResult(mrAbort);
      });
    });
    Result = F.Form->ShowModal();
    EXPECT_EQ(Result, mrCancel);
    EXPECT_EQ(F.Data.FieldByName("Muvisz")->AsDateTime(), EncodeDate(2024, 1, 31) + 0.75);
  }
}

}  // namespace
}  // namespace vx
