// The month calendar (days placed by the first day of the week, month and
// year steps across leap days, keys, the mouse, read-only), its drop-down
// (values in and out, keys handed over, a release on a day accepts, hints)
// and the date dialog (texts, keys, modal answers), with their pictures.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <vector>

#include "ControlsTestSupport.h"
#include "controls/VxPickDate.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// A calendar whose key handlers the tests call.
struct TKeyCalendar : TVxCalendar {
  using TVxCalendar::KeyDown;
  using TVxCalendar::KeyPress;
  using TVxCalendar::TVxCalendar;
};

// Builds a date with no time part, for compact test tables.
TDateTime D(int Year, int Month, int Day) { return EncodeDate(Year, Month, Day); }

// Dates are compared as yyyy.mm.dd text, so a failure prints a readable date and any time part is
// dropped.
std::string Text(TDateTime Date) { return FormatDateTime("yyyy.mm.dd", Date); }

// Today is Saturday, 15 June 2024.
class CalendarTest : public ::testing::Test {
 protected:
  // Every "today" in these tests comes from this fixed clock. It is cleared in TearDown so later
  // tests see the real clock.
  void SetUp() override { SetClock(&Clock); }
  void TearDown() override { SetClock(nullptr); }
  // The 0.4 adds a time of day, so the tests can check that the calendar keeps the date only.
  TFixedClock Clock{D(2024, 6, 15) + 0.4};
};

// Cells are addressed as {Col, Row}, with day names in row 0 and days from row 1. For example, 1
// September 2024 is a Sunday: Monday first puts it at (6, 1), and day 30 lands at (0, 6).
TEST_F(CalendarTest, DaysStandUnderTheirWeekdays) {
  struct Case {
    const char* Name;
    TDateTime Month;
    TDayOfWeekName Start;
    TGridCoord First, Last;
  };
  for (const Case& C : std::vector<Case>{
           {"starts on a Sunday, Monday first: last column", D(2024, 9, 1), Mon, {6, 1}, {0, 6}},
           {"starts on a Monday, Monday first: first column", D(2024, 4, 1), Mon, {0, 1}, {1, 5}},
           {"starts on a Sunday, Sunday first", D(2024, 9, 1), Sun, {0, 1}, {1, 5}},
           {"starts on a Saturday, Monday first", D(2024, 6, 1), Mon, {5, 1}, {6, 5}},
           {"28 days in four rows", D(2026, 2, 1), Sun, {0, 1}, {6, 4}},
           {"leap February, Monday first", D(2024, 2, 1), Mon, {3, 1}, {3, 5}},
       }) {
    TVxCalendar Cal(nullptr);
    Cal.SetStartOfWeek(C.Start);
    Cal.SetCalendarDate(C.Month);
    // Setting the first of the month must select that day's cell. Blank neighbours are checked
    // only where the row has a cell beside the day.
    const int Last = Cal.DaysThisMonth();
    EXPECT_EQ((TGridCoord{Cal.Col(), Cal.Row()}), C.First) << C.Name;
    EXPECT_EQ(Cal.CellText(C.First.X, C.First.Y), "1") << C.Name;
    EXPECT_EQ(Cal.CellText(C.Last.X, C.Last.Y), std::to_string(Last)) << C.Name;
    if (C.First.X > 0) {
      EXPECT_EQ(Cal.CellText(C.First.X - 1, 1), "") << C.Name;
    }
    if (C.Last.X < 6) {
      EXPECT_EQ(Cal.CellText(C.Last.X + 1, C.Last.Y), "") << C.Name;
    }
    // SetDay moves the selection to the last day, which must land on the expected cell.
    Cal.SetDay(Last);
    EXPECT_EQ((TGridCoord{Cal.Col(), Cal.Row()}), C.Last) << C.Name;
  }
  // A fresh calendar shows today without the time and starts the week on Monday. IsWeekend takes a
  // column, so the weekend column moves with the start of the week: column 6 with Monday first,
  // column 0 with Sunday first.
  TVxCalendar Cal(nullptr);
  EXPECT_EQ(Cal.CalendarDate(), D(2024, 6, 15));  // today, without the time
  EXPECT_EQ(Cal.CellText(0, 0), "H");
  EXPECT_EQ(Cal.CellText(6, 0), "V");
  EXPECT_TRUE(Cal.IsWeekend(6));
  EXPECT_FALSE(Cal.IsWeekend(5));
  Cal.SetStartOfWeek(Sun);
  EXPECT_EQ(Cal.CellText(0, 0), "V");
  EXPECT_EQ(Cal.CellText(6, 0), "Szo");
  EXPECT_TRUE(Cal.IsWeekend(0));
}

TEST_F(CalendarTest, MonthAndYearStepsKeysAndToday) {
  using Step = std::function<void(TKeyCalendar&)>;
  // KeyDown takes the key by reference, so each step passes a copy.
  auto Key = [](uint16_t K) {
    return Step([=](TKeyCalendar& C) {
      uint16_t Pressed = K;
      C.KeyDown(Pressed, {});
    });
  };
  Step Next = [](TKeyCalendar& C) { C.NextMonth(); }, Prev = [](TKeyCalendar& C) { C.PrevMonth(); };
  Step NextYear = [](TKeyCalendar& C) { C.NextYear(); }, PrevYear = [](TKeyCalendar& C) { C.PrevYear(); };
  struct Case {
    const char* Name;
    TDateTime From;
    Step Act;
    TDateTime To;
  };
  // Month and year steps keep the day, clamped to the target month's length. Left and Right cross
  // into the neighbouring month, while Up and Down into a blank cell leave the date as it is. For
  // example, 3 June 2024 is in row 1, so Up would hit a blank.
  for (const Case& C : std::vector<Case>{
           {"31 January on: 29 February in a leap year", D(2024, 1, 31), Next, D(2024, 2, 29)},
           {"31 January on: 28 February otherwise", D(2023, 1, 31), Next, D(2023, 2, 28)},
           {"31 March back: 29 February", D(2024, 3, 31), Prev, D(2024, 2, 29)},
           {"31 March back: 28 February", D(2023, 3, 31), Prev, D(2023, 2, 28)},
           {"29 February on: 29 March", D(2024, 2, 29), Next, D(2024, 3, 29)},
           {"December on", D(2024, 12, 15), Next, D(2025, 1, 15)},
           {"January back", D(2024, 1, 15), Prev, D(2023, 12, 15)},
           {"29 February a year on: 28 February", D(2024, 2, 29), NextYear, D(2025, 2, 28)},
           {"29 February a year back: 28 February", D(2024, 2, 29), PrevYear, D(2023, 2, 28)},
           {"a year on", D(2024, 3, 15), NextYear, D(2025, 3, 15)},
           {"Left on the first: the last of the month before", D(2024, 3, 1), Key(VK_LEFT), D(2024, 2, 29)},
           {"Right on the last: the first of the next", D(2024, 12, 31), Key(VK_RIGHT), D(2025, 1, 1)},
           {"numeric minus", D(2024, 6, 10), Key(VK_SUBTRACT), D(2024, 6, 9)},
           {"numeric plus", D(2024, 6, 10), Key(VK_ADD), D(2024, 6, 11)},
           {"Down: a week on", D(2024, 6, 12), Key(VK_DOWN), D(2024, 6, 19)},
           {"Up: a week back", D(2024, 6, 12), Key(VK_UP), D(2024, 6, 5)},
           {"Up into the blank cells: stays", D(2024, 6, 3), Key(VK_UP), D(2024, 6, 3)},
           {"Down into the blank cells: stays", D(2024, 6, 24), Key(VK_DOWN), D(2024, 6, 24)},
           {"T: today", D(2020, 1, 1), [](TKeyCalendar& C) { char K = 'T'; C.KeyPress(K); }, D(2024, 6, 15)},
           {"t: today", D(2020, 1, 1), [](TKeyCalendar& C) { char K = 't'; C.KeyPress(K); }, D(2024, 6, 15)},
       }) {
    TKeyCalendar Cal(nullptr);
    Cal.SetCalendarDate(C.From);
    C.Act(Cal);
    EXPECT_EQ(Text(Cal.CalendarDate()), Text(C.To)) << C.Name;
    // After every step, the selected cell must show the day of the new date.
    EXPECT_EQ(Cal.CellText(Cal.Col(), Cal.Row()), std::to_string(Cal.Day())) << C.Name;
  }
}

TEST_F(CalendarTest, DatePartsAreCheckedAndTellTheirChange) {
  TVxCalendar Cal(nullptr);
  int Changes = 0;
  // OnChange counts real changes only. Setting the same date again fires nothing.
  Cal.OnChange = [&](TObject*) { ++Changes; };
  EXPECT_TRUE(Cal.UseCurrentDate());
  Cal.SetCalendarDate(D(2024, 1, 31));
  EXPECT_EQ(Changes, 1);
  // SetCalendarDate leaves UseCurrentDate on. Only the part setters such as SetMonth clear it.
  EXPECT_TRUE(Cal.UseCurrentDate());  // only the parts clear it
  Cal.SetCalendarDate(D(2024, 1, 31));
  EXPECT_EQ(Changes, 1);

  // Moving from 31 January to February clamps the day to 29 in 2024 and fires one change.
  Cal.SetMonth(2);  // the day kept within February
  EXPECT_EQ(Cal.CalendarDate(), D(2024, 2, 29));
  EXPECT_FALSE(Cal.UseCurrentDate());
  EXPECT_EQ(Changes, 2);
  // These out-of-range parts, and the unchanged day 29, are ignored silently: the date stays and
  // no change fires.
  for (auto Ignored : std::vector<std::function<void()>>{[&] { Cal.SetDay(30); }, [&] { Cal.SetDay(0); },
                                                         [&] { Cal.SetDay(29); }, [&] { Cal.SetMonth(13); },
                                                         [&] { Cal.SetMonth(-1); }, [&] { Cal.SetYear(0); }})
    Ignored();
  EXPECT_EQ(Cal.CalendarDate(), D(2024, 2, 29));
  EXPECT_EQ(Changes, 2);
  // A year that would make an impossible date raises EConvertError and leaves the date as it was,
  // while 2028, a leap year, keeps 29 February.
  EXPECT_THROW(Cal.SetYear(2023), EConvertError);  // 29 February 2023
  EXPECT_EQ(Cal.CalendarDate(), D(2024, 2, 29));
  Cal.SetYear(2028);
  EXPECT_EQ(Cal.CalendarDate(), D(2028, 2, 29));

  // Turning UseCurrentDate back on jumps to the fixed today.
  Cal.SetUseCurrentDate(true);
  EXPECT_EQ(Cal.CalendarDate(), D(2024, 6, 15));
  EXPECT_TRUE(Cal.UseCurrentDate());
}

// A shown form with a calendar; clicks go to a cell's middle.
struct TCalendarForm {
  // The calendar is owned by the form and freed with it. The events are processed after Show, so
  // the window is laid out before any click.
  std::unique_ptr<TForm> Form = NewTestForm(240, 140);
  TVxCalendar* Cal = new TVxCalendar(Form.get());
  TCalendarForm() {
    Cal->SetParent(Form.get());
    Cal->SetBounds(10, 10, 218, 113);
    Cal->SetCalendarDate(D(2024, 6, 15));
    Form->Show();
    QApplication::processEvents();
  }
  void Click(int ACol, int ARow) {
    // CellRect is relative to the client area, so the border offset from ClientAreaInWindow is
    // added to hit the cell's centre in control coordinates.
    TRect R = Cal->CellRect(ACol, ARow);
    TRect In = Cal->ClientAreaInWindow();
    ClickAt(Cal, In.Left + (R.Left + R.Right) / 2, In.Top + (R.Top + R.Bottom) / 2);
  }
};

TEST_F(CalendarTest, TheMouseChoosesDaysUnlessReadOnly) {
  TCalendarForm F;
  // Seven columns and rows share the client area; a plain one-pixel border.
  EXPECT_EQ(F.Cal->ClientWidth(), 216);
  EXPECT_EQ(F.Cal->DefaultColWidth(), (216 - 6) / 7);
  EXPECT_EQ(F.Cal->DefaultRowHeight(), (111 - 6) / 7);
  EXPECT_EQ(F.Cal->WindowExStyle() & WS_EX_CLIENTEDGE, 0u);

  // The day in a cell is 7 * (Row - 1) + Col + offset. 1 June 2024 is a Saturday in column 5, so
  // the offset is -4 and (3, 4) gives 21 + 3 - 4 = 20.
  F.Click(3, 4);  // June 2024, Monday first: offset -4
  EXPECT_EQ(F.Cal->CalendarDate(), D(2024, 6, 20));
  F.Click(0, 1);  // blank
  F.Click(3, 0);  // a day name
  EXPECT_EQ(F.Cal->CalendarDate(), D(2024, 6, 20));
  // ReadOnly blocks only the mouse. Steps made from code still move the date.
  F.Cal->SetReadOnly(true);
  F.Click(4, 2);
  EXPECT_EQ(F.Cal->CalendarDate(), D(2024, 6, 20));
  F.Cal->NextMonth();  // code still moves it
  EXPECT_EQ(F.Cal->CalendarDate(), D(2024, 7, 20));
}

// A form file gives the calendar its published settings; a date is stored
// only when it is not today's.
TEST_F(CalendarTest, AFormFileGivesItsSettings) {
  auto Form = NewTestForm(240, 140);
  // LoadFormFile returns the names it could not apply, so an empty result means every published
  // setting was known.
  auto Unknown = LoadFormFile(Form.get(),
                              "object Form1: TForm\n"
                              "  object Naptar: TVxCalendar\n"
                              "    Left = 8\n"
                              "    Width = 218\n"
                              "    Height = 113\n"
                              "    CalendarDate = 45351.000000000000000000\n"
                              "    UseCurrentDate = False\n"
                              "    StartOfWeek = Sun\n"
                              "    Weekends = [Sat, Sun]\n"
                              "    WeekendColor = clBlue\n"
                              "    ReadOnly = True\n"
                              "  end\n"
                              "end\n");
  EXPECT_TRUE(Unknown.empty());
  auto* Cal = dynamic_cast<TVxCalendar*>(Form->FindComponent("Naptar"));
  ASSERT_NE(Cal, nullptr);
  // The stored number must read back as 29 February 2024. That is a Thursday, in column 4 with
  // Sunday first, and 28 days after the first it falls in row 5.
  EXPECT_EQ(Cal->CalendarDate(), D(2024, 2, 29));
  EXPECT_FALSE(Cal->UseCurrentDate());
  EXPECT_EQ(Cal->StartOfWeek(), Sun);
  EXPECT_EQ(Cal->Weekends(), (TDaysOfWeek{Sat, Sun}));
  EXPECT_EQ(Cal->WeekendColor(), clBlue);
  EXPECT_TRUE(Cal->ReadOnly());
  EXPECT_EQ((TGridCoord{Cal->Col(), Cal->Row()}), (TGridCoord{4, 5}));  // Thursday, Sunday first
}

// --- The drop-down ---------------------------------------------------------------------------------

struct TPopupForm {
  // The popup is made for the edit and gets the edit as its parent.
  std::unique_ptr<TForm> Form = NewTestForm(300, 220);
  TTestEdit* Edit = new TTestEdit(Form.get());
  TPopupCalendar* Popup;
  // Each close-up appends its Accept flag in order, so tests can check both how many closes
  // happened and how each ended.
  std::vector<bool> Closes;
  TPopupForm() {
    Edit->SetParent(Form.get());
    Edit->SetBounds(20, 20, 150, 21);
    Popup = CreatePopupCalendar(Edit);
    Popup->OnCloseUp = [this](TObject*, bool Accept) { Closes.push_back(Accept); };
  }
  void Show() {
    Form->Show();
    Edit->SetFocus();
    // The popup opens at the edit's bottom-left corner in screen coordinates.
    TPoint Below = Edit->ClientToScreen({0, Edit->Height()});
    Popup->ShowPopup(Below.X, Below.Y);
    QApplication::processEvents();
  }
  void ClickDay(int ACol, int ARow) {
    TRect R = Popup->Calendar()->CellRect(ACol, ARow);
    ClickAt(Popup->Calendar(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
};

TEST_F(CalendarTest, TheDropDownTakesValuesAndGivesADate) {
  TPopupForm F;
  // A fresh popup starts at today, June 2024, with default hints on the year buttons.
  EXPECT_EQ(F.Popup->Width(), 187);
  EXPECT_EQ(F.Popup->Height(), 124);
  EXPECT_EQ(F.Popup->Parent(), F.Edit);
  EXPECT_EQ(F.Popup->TitleLabel()->Caption(), "június, 2024");
  EXPECT_EQ(F.Popup->Button(0)->Hint(), "Előző év");
  EXPECT_EQ(F.Popup->Button(3)->Hint(), "Következő év");
  struct Case {
    const char* Name;
    Variant Value;
    TDateTime Date;
    const char* Title;
  };
  for (const Case& C : std::vector<Case>{
           {"a date text", Variant("2024.02.29"), D(2024, 2, 29), "február, 2024"},
           {"a date", VarFromDateTime(D(2023, 5, 6)), D(2023, 5, 6), "május, 2023"},
           {"Null", Null(), D(2024, 6, 15), "június, 2024"},
           {"Unassigned", Unassigned(), D(2024, 6, 15), "június, 2024"},
           {"empty", Variant(""), D(2024, 6, 15), "június, 2024"},
           {"separators and blanks only", Variant("    .  .  "), D(2024, 6, 15), "június, 2024"},
           {"no date", Variant("abc"), D(2024, 6, 15), "június, 2024"},
       }) {
    // The calendar is first moved to 1 January 2001, so a value that left it unchanged would fail.
    // Null, Unassigned, empty text, separators and blanks only, and text that is no date all set
    // today instead.
    F.Popup->Calendar()->SetCalendarDate(D(2001, 1, 1));
    F.Popup->SetValue(C.Value);
    EXPECT_EQ(Text(F.Popup->Calendar()->CalendarDate()), Text(C.Date)) << C.Name;
    EXPECT_EQ(F.Popup->GetValue().AsDateTime(), C.Date) << C.Name;
    EXPECT_EQ(F.Popup->TitleLabel()->Caption(), C.Title) << C.Name;
  }
}

TEST_F(CalendarTest, TheDropDownTakesTheKeysTheEditHandsOver) {
  struct Case {
    const char* Name;
    uint16_t Key;
    TShiftState Shift;
    TDateTime To;
  };
  // All cases start from 29 February 2024. PgUp and PgDn step a month and Ctrl steps a year,
  // clamped to 28 February outside a leap year. Left and Down go to the calendar: Left gives the
  // 28th, and Down would reach a blank cell in row 6, so it stays.
  for (const Case& C : std::vector<Case>{{"PgUp", VK_PRIOR, {}, D(2024, 1, 29)},
                                         {"Ctrl+PgUp", VK_PRIOR, {ssCtrl}, D(2023, 2, 28)},
                                         {"PgDn", VK_NEXT, {}, D(2024, 3, 29)},
                                         {"Ctrl+PgDn", VK_NEXT, {ssCtrl}, D(2025, 2, 28)},
                                         {"Left to the calendar", VK_LEFT, {}, D(2024, 2, 28)},
                                         {"Down to the calendar", VK_DOWN, {}, D(2024, 2, 29)}}) {
    TPopupForm F;
    F.Popup->SetValue(VarFromDateTime(D(2024, 2, 29)));
    uint16_t Key = C.Key;
    F.Popup->KeyDown(Key, C.Shift);
    EXPECT_EQ(Text(F.Popup->Calendar()->CalendarDate()), Text(C.To)) << C.Name;
    EXPECT_EQ(F.Popup->TitleLabel()->Caption(), FormatDateTime("mmmm, yyyy", C.To)) << C.Name;
  }
  TPopupForm F;
  F.Popup->SetValue(VarFromDateTime(D(2024, 2, 29)));
  char Ch = 't';
  // 't' jumps to today without closing the popup.
  F.Popup->KeyPress(Ch);
  EXPECT_EQ(F.Popup->Calendar()->CalendarDate(), D(2024, 6, 15));
  EXPECT_TRUE(F.Closes.empty());
}

TEST_F(CalendarTest, AReleaseOnADayClosesTheDropDownAcceptingIt) {
  TPopupForm F;
  F.Show();
  F.Popup->SetValue(VarFromDateTime(D(2024, 6, 3)));
  // A click on a day name or a blank cell must not close the popup.
  F.ClickDay(3, 0);  // a day name
  F.ClickDay(0, 1);  // blank
  EXPECT_TRUE(F.Closes.empty());
  // The next-month button keeps the day, so 3 June becomes 3 July. The popup stays open and the
  // edit keeps the focus.
  ClickAt(F.Popup->Button(2), 5, 5);  // next month: the popup stays open
  EXPECT_EQ(F.Popup->Calendar()->CalendarDate(), D(2024, 7, 3));
  EXPECT_TRUE(F.Closes.empty());
  EXPECT_TRUE(F.Edit->Focused());  // nothing in the popup takes the focus

  // 1 July 2024 is a Monday in column 0, so the offset is 1 and (2, 3) gives 14 + 2 + 1 = 17.
  F.ClickDay(2, 3);  // July 2024, Monday first: offset 1
  EXPECT_EQ(F.Closes, (std::vector<bool>{true}));
  EXPECT_EQ(F.Popup->GetValue().AsDateTime(), D(2024, 7, 17));
  EXPECT_TRUE(F.Edit->Focused());

  // Closing itself (Esc here) does not accept.
  PressKey(F.Form.get(), Qt::Key_Escape);
  EXPECT_EQ(F.Closes, (std::vector<bool>{true, false}));
}

TEST_F(CalendarTest, SettingUpTheDropDownAndItsHints) {
  TPopupForm F;
  TStringList Hints;
  // Hint lines go to the buttons by index, and an empty line keeps that button's default. The
  // fifth and sixth lines are beyond the four buttons checked.
  for (const char* S : {"Egy évvel vissza", "", "Egy hónappal előre", "Egy évvel előre", "ötödik", "hatodik"})
    Hints.Add(S);
  SetupPopupCalendar(F.Popup, Sun, TDaysOfWeek{Sat, Sun}, clBlue, &Hints);
  EXPECT_EQ(F.Popup->Button(0)->Hint(), "Egy évvel vissza");
  EXPECT_EQ(F.Popup->Button(1)->Hint(), "Előző hónap");  // the empty line left it
  EXPECT_EQ(F.Popup->Button(2)->Hint(), "Egy hónappal előre");
  EXPECT_EQ(F.Popup->Button(3)->Hint(), "Egy évvel előre");
  EXPECT_EQ(F.Popup->Calendar()->StartOfWeek(), Sun);
  EXPECT_EQ(F.Popup->Calendar()->Weekends(), (TDaysOfWeek{Sat, Sun}));
  EXPECT_EQ(F.Popup->Calendar()->WeekendColor(), clBlue);

  // A popup that is not a calendar popup must make the call return without throwing.
  TCustomPopupWindow Other(nullptr);  // another popup: nothing happens
  SetupPopupCalendar(&Other, Sun, TDaysOfWeek{}, clBlue, &Hints);
}

// Today's cell carries a sunken frame in the drop-down only.
TEST_F(CalendarTest, TodayIsFramedInTheDropDownOnly) {
  TPopupForm F;
  F.Show();
  F.Popup->SetValue(VarFromDateTime(D(2024, 6, 3)));
  TLocCalendar* Loc = F.Popup->Calendar();
  // 15 June 2024 with Monday first and offset -4 is 7 * 2 + 5 - 4, so it sits at (5, 3).
  TRect Today = Loc->CellRect(5, 3);  // Saturday 15 June, Monday first
  auto Shot = SnapshotControl(Loc);
  // A sunken frame has the shadow at the top-left and the highlight at the bottom-right. The
  // neighbouring cell's corner shows the plain face colour.
  EXPECT_EQ(ColorToRGB(Shot->Canvas()->Pixels(Today.Left, Today.Top)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ColorToRGB(Shot->Canvas()->Pixels(Today.Right - 1, Today.Bottom - 1)), ColorToRGB(clBtnHighlight));
  TRect Other = Loc->CellRect(4, 3);
  EXPECT_EQ(ColorToRGB(Shot->Canvas()->Pixels(Other.Left, Other.Top)), ColorToRGB(clBtnFace));

  // The dialog's calendar snapshot includes its border, so the cell is offset by
  // ClientAreaInWindow. There, today's corner is plain white, with no frame.
  std::unique_ptr<TVxSelectDateDlg> Dialog(CreateSelectDateDlg(""));
  Dialog->SetDate(D(2024, 6, 3));
  TRect Cell = Dialog->Calendar->CellRect(5, 3);
  auto Plain = SnapshotControl(Dialog->Calendar);
  TRect In = Dialog->Calendar->ClientAreaInWindow();
  EXPECT_EQ(ColorToRGB(Plain->Canvas()->Pixels(In.Left + Cell.Left, In.Top + Cell.Top)), ColorToRGB(clWhite));
}

// --- The date dialog ---------------------------------------------------------------------------------

TEST_F(CalendarTest, TheDialogsTextsAndDates) {
  // With an empty title, the dialog takes its default caption. It opens on today, June 2024, with
  // the calendar as the active control.
  std::unique_ptr<TVxSelectDateDlg> Dialog(CreateSelectDateDlg(""));
  EXPECT_EQ(Dialog->Caption(), "Naptár");
  EXPECT_EQ(Dialog->OkButton->Caption(), "Igen");
  EXPECT_EQ(Dialog->CancelButton->Caption(), "Mégse");
  EXPECT_EQ(Dialog->ClientWidth(), 222);
  EXPECT_EQ(Dialog->ClientHeight(), 154);
  EXPECT_EQ(Dialog->ActiveControl(), Dialog->Calendar);
  EXPECT_EQ(Dialog->TitleLabel->Caption(), "június, 2024");
  Dialog->SetDate(D(2024, 2, 29));
  EXPECT_EQ(Dialog->GetDate(), D(2024, 2, 29));
  EXPECT_EQ(Dialog->TitleLabel->Caption(), "február, 2024");
  // EmptyDate, and a number before the year 1, both fall back to today rather than keeping the
  // earlier date.
  Dialog->SetDate(EmptyDate);
  EXPECT_EQ(Dialog->GetDate(), D(2024, 6, 15));
  Dialog->SetDate(D(2024, 2, 29));
  Dialog->SetDate(-700000.0);  // before the year 1: today
  EXPECT_EQ(Dialog->GetDate(), D(2024, 6, 15));
  std::unique_ptr<TVxSelectDateDlg> Titled(CreateSelectDateDlg("Vizsgálat napja"));
  EXPECT_EQ(Titled->Caption(), "Vizsgálat napja");
}

TEST_F(CalendarTest, TheDialogsKeys) {
  struct Case {
    const char* Name;
    uint16_t Key;
    TShiftState Shift;
    TDateTime To;
    TModalResult Result;
  };
  // From 29 February 2024, Tab and PgDn step a month forward, while Shift+Tab and PgUp step back,
  // and Ctrl turns PgUp and PgDn into year steps. Enter and Esc only set the modal result, leaving
  // the date alone.
  for (const Case& C : std::vector<Case>{{"Tab", VK_TAB, {}, D(2024, 3, 29), mrNone},
                                         {"Shift+Tab", VK_TAB, {ssShift}, D(2024, 1, 29), mrNone},
                                         {"PgUp", VK_PRIOR, {}, D(2024, 1, 29), mrNone},
                                         {"Ctrl+PgUp", VK_PRIOR, {ssCtrl}, D(2023, 2, 28), mrNone},
                                         {"PgDn", VK_NEXT, {}, D(2024, 3, 29), mrNone},
                                         {"Ctrl+PgDn", VK_NEXT, {ssCtrl}, D(2025, 2, 28), mrNone},
                                         {"Enter", VK_RETURN, {}, D(2024, 2, 29), mrOk},
                                         {"Esc", VK_ESCAPE, {}, D(2024, 2, 29), mrCancel}}) {
    std::unique_ptr<TVxSelectDateDlg> Dialog(CreateSelectDateDlg(""));
    Dialog->SetDate(D(2024, 2, 29));
    uint16_t Key = C.Key;
    Dialog->FormKeyDown(Dialog.get(), Key, C.Shift);
    // FormKeyDown handles the key but leaves it unchanged.
    EXPECT_EQ(Key, C.Key) << C.Name;  // not used up
    EXPECT_EQ(Text(Dialog->GetDate()), Text(C.To)) << C.Name;
    EXPECT_EQ(Dialog->TitleLabel->Caption(), FormatDateTime("mmmm, yyyy", C.To)) << C.Name;
    EXPECT_EQ(Dialog->ModalResult(), C.Result) << C.Name;
  }
}

// The dialog shown by SelectDate, answered by real keys.
TEST_F(CalendarTest, SelectDateAnswersWithTheChosenDate) {
  // Searching from the end finds the most recently added date dialog among the Application's
  // components.
  auto OpenDialog = [] {
    for (int I = Application()->ComponentCount() - 1; I >= 0; --I)
      if (auto* Dlg = dynamic_cast<TVxSelectDateDlg*>(Application()->Components(I))) return Dlg;
    return static_cast<TVxSelectDateDlg*>(nullptr);
  };
  struct Case {
    const char* Name;
    std::function<void(TVxSelectDateDlg*)> Act;
    bool Result;
    TDateTime Date;
  };
  for (const Case& C : std::vector<Case>{
           {"Right, Enter", [](TVxSelectDateDlg* Dlg) {
              PressKey(Dlg, Qt::Key_Right);
              PressKey(Dlg, Qt::Key_Return);
            }, true, D(2024, 3, 1)},
           {"Right, Esc", [](TVxSelectDateDlg* Dlg) {
              PressKey(Dlg, Qt::Key_Right);
              PressKey(Dlg, Qt::Key_Escape);
            }, false, D(2024, 2, 29)},
           {"OK button", [](TVxSelectDateDlg* Dlg) { ClickAt(Dlg->OkButton, 5, 5); }, true, D(2024, 2, 29)},
       }) {
    TTimer Timer(nullptr);
    Timer.SetInterval(1);
    // SelectDate runs the dialog modally, so the action is driven from a 1 ms timer that waits for
    // the dialog to be visible and disables itself before acting.
    Timer.OnTimer = [&](TObject*) {
      if (TVxSelectDateDlg* Dlg = OpenDialog(); Dlg && Dlg->Visible()) {
        Timer.SetEnabled(false);
        C.Act(Dlg);
      }
    };
    TDateTime Date = D(2024, 2, 29);
    // SelectDate returns true and writes the date only when the dialog is accepted. On Esc, the
    // date stays at 29 February even though Right moved the calendar.
    EXPECT_EQ(SelectDate(Date, "Dátum", Mon), C.Result) << C.Name;
    EXPECT_EQ(Text(Date), Text(C.Date)) << C.Name;
    EXPECT_EQ(OpenDialog(), nullptr) << C.Name;  // freed
  }
}

// --- Pictures ------------------------------------------------------------------------------------------

// What a calendar shows: the red weekend columns, day names included, and
// the chosen day on the highlight (cells as Col, Row).
struct TCalendarLook {
  // Weekend lists the column indexes expected to show red. DayCol and DayRow give the chosen day's
  // cell.
  std::vector<int> Weekend;
  int DayCol, DayRow;
};

void ExpectTheLook(TVxCalendar* Cal, const TCalendarLook& Look) {
  // The snapshot includes the border, so every cell rectangle is shifted by ClientAreaInWindow
  // before counting.
  auto Shot = SnapshotControl(Cal);
  const TRect In = Cal->ClientAreaInWindow();
  auto Count = [&](int ACol, int ARow, TColor Color) {
    const TRect R = Cal->CellRect(ACol, ARow);
    return CountPixels(Shot.get(), Rect(In.Left + R.Left, In.Top + R.Top, In.Left + R.Right, In.Top + R.Bottom),
                       Color);
  };
  for (int Col = 0; Col < 7; ++Col) {
    const bool Weekend = std::find(Look.Weekend.begin(), Look.Weekend.end(), Col) != Look.Weekend.end();
    // Row 0 holds the day names and row 2 is always a full week, so red must appear in exactly the
    // weekend columns of both rows.
    for (int Row : {0, 2}) EXPECT_EQ(Count(Col, Row, clRed) > 0, Weekend) << Col << ", " << Row;
  }
  const TRect Day = Cal->CellRect(Look.DayCol, Look.DayRow);
  // The highlight must cover more than half of the chosen cell, and its digits must add more than
  // 10 highlight-text pixels.
  EXPECT_GT(Count(Look.DayCol, Look.DayRow, clHighlight), Day.Width() * Day.Height() / 2);
  EXPECT_GT(Count(Look.DayCol, Look.DayRow, clHighlightText), 10);
}

TEST_F(CalendarTest, Gallery) {
  {
    TCalendarForm F;
    F.Cal->SetStartOfWeek(Sun);
    F.Cal->SetWeekends(TDaysOfWeek{Sat, Sun});
    F.Cal->SetCalendarDate(D(2024, 2, 29));
    SaveBitmapAsPng(SnapshotControl(F.Cal).get(), ShotFile("calendar-sunday-first.png"));
    // With Sunday first, 1 February 2024, a Thursday, is in column 4, so 29 February lands at (4,
    // 5).
    ExpectTheLook(F.Cal, {{0, 6}, 4, 5});  // Thursday of the fifth week
  }
  {
    TPopupForm F;
    F.Show();
    F.Popup->SetValue(Variant("2024.06.03"));
    SaveBitmapAsPng(SnapshotControl(F.Popup).get(), ShotFile("calendar-popup.png"));
    // With Monday first and offset -4, 3 June 2024 is at (0, 2). Only the Sunday column is red,
    // which is the default weekend.
    ExpectTheLook(F.Popup->Calendar(), {{6}, 0, 2});  // Monday of the second week; Sundays only
  }
  {
    std::unique_ptr<TVxSelectDateDlg> Dialog(CreateSelectDateDlg(""));
    Dialog->SetDate(D(2024, 9, 30));
    SaveBitmapAsPng(SnapshotControl(Dialog.get(), true).get(), ShotFile("calendar-dialog.png"));
    // 1 September 2024 is a Sunday in column 6, so the offset is -5 and the 30th is at (0, 6).
    ExpectTheLook(Dialog->Calendar, {{6}, 0, 6});  // Monday of the sixth week; Sundays only
    // The month and year above it in blue.
    auto Client = SnapshotControl(Dialog.get());
    const TRect Title = InForm(Dialog->TitleLabel, Dialog.get(), Dialog->TitleLabel->ClientRect());
    EXPECT_GT(CountPixels(Client.get(), Title, clBlue), 50);
  }
}

}  // namespace
}  // namespace vx
