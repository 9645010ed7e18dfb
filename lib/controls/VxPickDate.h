// The month calendar and what is built on it: TVxCalendar, a 7 x 7 grid (a
// header row of day names, then six weeks) over one date; TLocCalendar, its
// borderless form inside the drop-down; TPopupCalendar, the drop-down that a
// date edit opens under itself; and the modal date dialog TVxSelectDateDlg
// with SelectDate. Day and month names are the program's format settings,
// button hints and captions come from the message table when the controls
// are made.
//
// Main thread only.
#pragma once

#include <string>

#include "controls/VxControls.h"
#include "controls/VxToolEdit.h"
#include "controls/VxUtilDate.h"
#include "rtl/Variant.h"
#include "ui/Buttons.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/PopupWindow.h"
#include "ui/StdCtrls.h"

namespace vx {

class TStrings;

// --- TVxCalendar ---------------------------------------------------------------------------------

// Column c of row 0 shows the short name of day (StartOfWeek + c) mod 7;
// rows 1..6 show the days of the month of CalendarDate, the first in the
// column of its weekday (a month that starts in the first column of the
// week still starts in row 1). Cells without a day are blank and cannot be
// current; the current cell is always CalendarDate's day.
class TVxCalendar : public TCustomGrid {
  VX_CLASS(TVxCalendar, TCustomGrid)

 public:
  explicit TVxCalendar(TComponent* AOwner);

  TDateTime CalendarDate() const { return FDate; }
  // A different date moves the grid to it and fires OnChange.
  void SetCalendarDate(TDateTime Value);
  int Year() const;
  int Month() const;
  int Day() const;
  // Values below 1, a month above 12, a day beyond the month and an
  // unchanged value are ignored; a new month keeps the day within it. The
  // date moves, UseCurrentDate becomes false, OnChange fires. Setting the
  // year of 29 February to a year without it raises EConvertError.
  void SetYear(int Value);
  void SetMonth(int Value);
  void SetDay(int Value);
  bool UseCurrentDate() const { return FUseCurrentDate; }
  // True moves the calendar to today.
  void SetUseCurrentDate(bool Value);
  TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
  void SetStartOfWeek(TDayOfWeekName Value);
  TDaysOfWeek Weekends() const { return FWeekends; }
  void SetWeekends(TDaysOfWeek Value);
  TColor WeekendColor() const { return FWeekendColor; }
  void SetWeekendColor(TColor Value);
  // The user cannot choose a day (keys and code still move the date).
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }

  // One month back or on, the day kept when the month has it, else its last
  // day; one year back or on, 29 February first moved to the 28th.
  void PrevMonth();
  void NextMonth();
  void PrevYear();
  void NextYear();
  // A day name in row 0, else the day number or "" for a blank cell.
  std::string CellText(int ACol, int ARow) const;
  int DaysThisMonth() const;
  // Whether the column's day of the week is a weekend day.
  bool IsWeekend(int ACol) const;
  // Places the days of the month and the current cell on CalendarDate's day.
  virtual void UpdateCalendar();

  // After every change of CalendarDate.
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  // A move to a cell with a day makes that day the date.
  void Click() override;
  // Left and numeric minus a day back, Right and numeric plus a day on
  // (across months); the rest to the grid.
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  // "T" or "t": today.
  void KeyPress(char& Key) override;
  void WMSize(TMessage& Message) override;
  virtual void Change();
  // The day shown in column 0 of row 1 (may be 0 or negative).
  int MonthOffset() const { return FMonthOffset; }

 private:
  friend class TPopupCalendar;
  bool IsCalendarDateStored() const { return !FUseCurrentDate; }
  // Seven columns and rows share the client area.
  void UpdateCellSizes();
  void SetDateParts(int Year, int Month, int Day);
  TDateTime FDate = 0;
  int FMonthOffset = 0;
  bool FUpdating = false;
  bool FUseCurrentDate = true;
  bool FReadOnly = false;
  TDayOfWeekName FStartOfWeek = Mon;
  TDaysOfWeek FWeekends{Sun};
  TColor FWeekendColor = clRed;
};

// The calendar inside the drop-down: no border, no focus (it is disabled,
// its window is not, so it still takes the mouse), the parent's colour, a
// line under the day names only, and a sunken frame around today.
class TLocCalendar : public TVxCalendar {
  VX_CLASS(TLocCalendar, TVxCalendar)

 public:
  explicit TLocCalendar(TComponent* AOwner);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  void UpdateWidgetState() override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMParentColorChanged(TMessage& Message) override;
};

// --- TPopupCalendar ------------------------------------------------------------------------------

// The date edits' drop-down: a title bar (year and month buttons, "MMMM,
// YYYY" between them) over a calendar. It never has the focus: the edit
// hands it the keys (KeyDown, KeyPress). Releasing the left button on a day
// closes it accepting that date (CloseUp(true)).
class TPopupCalendar : public TVxPopupWindow {
  VX_CLASS(TPopupCalendar, TVxPopupWindow)

 public:
  static constexpr int DefaultWidth = 187;
  static constexpr int DefaultHeight = 124;
  static constexpr int MinWidth = 180;
  static constexpr int MinHeight = 120;

  explicit TPopupCalendar(TComponent* AOwner);

  // The calendar's date as a date Variant.
  Variant GetValue() override;
  // A text, date or number that is no empty date text (date separators and
  // trailing blanks left out), Null and Unassigned: today; anything that
  // cannot be read as a date: today too.
  void SetValue(const Variant& Value) override;

  // Keys handed over by the edit: PgUp/PgDn a month back/on, with Ctrl a
  // year; the rest to the calendar.
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;

  TLocCalendar* Calendar() const { return FCalendar; }
  TLabel* TitleLabel() const { return FTitle; }
  // 0 previous year, 1 previous month, 2 next month, 3 next year.
  TVxTimerSpeedButton* Button(int Index) const { return FButtons[Index]; }

 private:
  void UpdateTitle();
  void CalendarMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  TLocCalendar* FCalendar = nullptr;
  TLabel* FTitle = nullptr;
  TVxTimerSpeedButton* FButtons[4] = {};
};

// --- The date dialog ------------------------------------------------------------------------------

// "Naptár": a calendar under a title bar with the year and month buttons, OK
// and Cancel below. Tab/Shift+Tab and PgUp/PgDn a month on or back (Ctrl+PgUp
// and Ctrl+PgDn a year), Enter OK, Esc Cancel; a double click on a day is OK,
// on the title today.
class TVxSelectDateDlg : public TForm {
  VX_CLASS(TVxSelectDateDlg, TForm)

 public:
  explicit TVxSelectDateDlg(TComponent* AOwner);

  // EmptyDate means today; a date the calendar cannot take too.
  void SetDate(TDateTime Date);
  TDateTime GetDate() const { return Calendar->CalendarDate(); }

  TVxCalendar* Calendar = nullptr;
  TLabel* TitleLabel = nullptr;
  // 0 previous year, 1 previous month, 2 next month, 3 next year.
  TVxTimerSpeedButton* Buttons[4] = {};
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

  void PrevMonthBtnClick(TObject* Sender);
  void NextMonthBtnClick(TObject* Sender);
  void PrevYearBtnClick(TObject* Sender);
  void NextYearBtnClick(TObject* Sender);
  void CalendarChange(TObject* Sender);
  void CalendarDblClick(TObject* Sender);
  void TopPanelDblClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);

 private:
  void UpdateTitle();
};

// --- Helpers ---------------------------------------------------------------------------------------

// The message font: MS Sans Serif, 8 points, clWindowText, no style (the
// system's non-client metrics have no counterpart here).
void ApplyMessageFont(TFont* Font);
// A drop-down calendar owned by the date edit Owner.
TPopupCalendar* CreatePopupCalendar(TWinControl* Owner);
// For a TPopupCalendar (nothing for another popup): the calendar's first day
// of the week, weekend days and their colour, and the hints of the previous
// year, previous month, next month and next year buttons from the first four
// lines of Hints (an empty line or none leaves a hint as it was).
void SetupPopupCalendar(TCustomPopupWindow* Popup, TDayOfWeekName StartOfWeek, TDaysOfWeek Weekends,
                        TColor WeekendColor, TStrings* Hints);
// The date dialog owned by the application; a non-empty Title replaces its
// caption.
TVxSelectDateDlg* CreateSelectDateDlg(const std::string& Title);
// Shows the date dialog on Date (EmptyDate: today) with the calendar's
// settings and button hints as SetupPopupCalendar takes them; true and the
// chosen date when it ends with OK.
bool SelectDate(TDateTime& Date, const std::string& Title = "", TDayOfWeekName StartOfWeek = Mon,
                TStrings* Hints = nullptr, TColor WeekendColor = clRed, TDaysOfWeek Weekends = TDaysOfWeek{Sun});

void RegisterVxPickDateClasses();

}  // namespace vx
