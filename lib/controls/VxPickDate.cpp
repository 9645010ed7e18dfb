/*
 * Provides a month calendar grid and two pickers built on it: a drop-down popup and a modal
 * dialog. TVxCalendar keeps one date and maps it onto a 7×7 grid, a header row of day names plus
 * six week rows, through a month offset. It reports date changes through OnChange, which the
 * owners use to refresh their title labels. TLocCalendar restyles the grid as a borderless,
 * unfocusable one that frames today, and TPopupCalendar hosts it under a bar of four navigation
 * buttons, routes keys to it and closes when a day is clicked. TVxSelectDateDlg offers the same
 * with OK and Cancel, and SelectDate builds, configures, shows and reads it back.
 */
#include "controls/VxPickDate.h"

#include <algorithm>

#include "core/MessageTable.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/FormatSettings.h"
#include "rtl/Strings.h"
#include "ui/DrawUtils.h"

namespace vx {

namespace {

// Message numbers of the buttons' hints and the dialog's texts.
constexpr int MsgPrevYear = 398, MsgPrevMonth = 399, MsgNextMonth = 400, MsgNextYear = 401;
constexpr int MsgCalendarCaption = 402, MsgOk = 383, MsgCancel = 384;

// True only when none of Shift, Ctrl and Alt is held; modified arrow keys fall through to the grid
// and modified clicks never close the popup.
bool NoShiftKeys(TShiftState Shift) {
  return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
}

// Full month name and four-digit year, shared by both pickers' titles.
std::string TitleOf(TDateTime Date) { return FormatDateTime("MMMM, YYYY", Date); }

// One of the year and month buttons in Parent's client area.
TVxTimerSpeedButton* NewNavButton(TComponent* Owner, TWinControl* Parent, int X, int Y, int Size,
                                  const char* Glyph, int HintMsg, TNotifyEvent OnClick) {
  auto* B = new TVxTimerSpeedButton(Owner);
  B->SetParent(Parent);
  B->SetBounds(X, Y, Size, Size);
  TBitmap Bitmap;
  Bitmap.LoadFromResourceName(Glyph);
  B->SetGlyph(&Bitmap);
  B->SetHint(GetMessageText(HintMsg));
  B->OnClick = std::move(OnClick);
  return B;
}

// The hints of the four buttons from the first four lines; an empty line or
// none leaves a hint as it is.
void ApplyButtonHints(TVxTimerSpeedButton* const (&Buttons)[4], TStrings* Hints) {
  if (Hints == nullptr) return;
  for (int I = 0; I < 4 && I < Hints->Count(); ++I)
    if (!Hints->Strings(I).empty() && Buttons[I] != nullptr) Buttons[I]->SetHint(Hints->Strings(I));
}

}  // namespace

// --- TVxCalendar ---------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxCalendar) {
  // Each property is registered with getter, setter and default; CalendarDate has no default and
  // is stored as IsCalendarDateStored decides.
  P.Prop("BorderStyle", &TVxCalendar::BorderStyle, &TVxCalendar::SetBorderStyle).Default(bsSingle);
  P.Prop("CalendarDate", &TVxCalendar::CalendarDate, &TVxCalendar::SetCalendarDate)
      .Stored(&TVxCalendar::IsCalendarDateStored);
  P.Prop("Color", &TVxCalendar::Color, &TVxCalendar::SetColor).Default(clWindow);
  P.Prop("Ctl3D", &TVxCalendar::Ctl3D, &TVxCalendar::SetCtl3D).Default(true);
  P.Prop("GridLineWidth", &TVxCalendar::GridLineWidth, &TVxCalendar::SetGridLineWidth).Default(1);
  P.Prop("Options", &TVxCalendar::Options, &TVxCalendar::SetOptions)
      .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goDrawFocusSelected});
  P.Prop("ParentColor", &TVxCalendar::ParentColor, &TVxCalendar::SetParentColor).Default(false);
  P.Prop("ParentCtl3D", &TVxCalendar::ParentCtl3D, &TVxCalendar::SetParentCtl3D).Default(true);
  P.Prop("ReadOnly", &TVxCalendar::ReadOnly, &TVxCalendar::SetReadOnly).Default(false);
  P.Prop("StartOfWeek", &TVxCalendar::StartOfWeek, &TVxCalendar::SetStartOfWeek).Default(Mon);
  P.Prop("TabStop", &TVxCalendar::TabStop, &TVxCalendar::SetTabStop).Default(true);
  P.Prop("UseCurrentDate", &TVxCalendar::UseCurrentDate, &TVxCalendar::SetUseCurrentDate).Default(true);
  P.Prop("WeekendColor", &TVxCalendar::WeekendColor, &TVxCalendar::SetWeekendColor).Default(clRed);
  P.Prop("Weekends", &TVxCalendar::Weekends, &TVxCalendar::SetWeekends).Default(TDaysOfWeek{Sun});
  P.Prop("OnChange", &TVxCalendar::OnChange);
}

TVxCalendar::TVxCalendar(TComponent* AOwner) : TCustomGrid(AOwner) {
  FControlStyle.Include(csFramed);
  FDate = Date();
  // Seven columns for the weekdays and seven rows: the fixed day-name row plus six weeks, enough
  // for a 31-day month whose first day lands in the last column and whose 30th and 31st reach row
  // 6.
  SetColCount(7);
  SetRowCount(7);
  SetFixedCols(0);
  SetFixedRows(1);
  SetScrollBars(ssNone);
  // Range selection is removed so only one day cell can be selected.
  SetOptions(Options() - TGridOptions{goRangeSelect} + TGridOptions{goDrawFocusSelected});
  UpdateCalendar();
}

void TVxCalendar::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // A plain one-pixel border, never the sunken client edge.
  Params.Style |= WS_BORDER;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

int TVxCalendar::Year() const {
  int Y, M, D;
  DecodeDate(FDate, Y, M, D);
  return Y;
}

int TVxCalendar::Month() const {
  int Y, M, D;
  DecodeDate(FDate, Y, M, D);
  return M;
}

int TVxCalendar::Day() const {
  int Y, M, D;
  DecodeDate(FDate, Y, M, D);
  return D;
}

int TVxCalendar::DaysThisMonth() const { return MonthDayCount(Year(), Month()); }

void TVxCalendar::SetCalendarDate(TDateTime Value) {
  // An equal date is ignored, so OnChange fires only on a real change. Unlike SetDateParts, this
  // leaves FUseCurrentDate as it is.
  if (Value == FDate) return;
  FDate = Value;
  UpdateCalendar();
  Change();
}

void TVxCalendar::SetDateParts(int Year, int Month, int Day) {
  FDate = EncodeDate(Year, Month, Day);
  // Choosing a date by its parts stops following the current date.
  FUseCurrentDate = false;
  UpdateCalendar();
  Change();
}

void TVxCalendar::SetYear(int Value) {
  // Years below 1 and the current year are ignored. The day is kept, so PrevYear and NextYear move
  // a 29 February to 28 first.
  if (Value < 1 || Value == Year()) return;
  SetDateParts(Value, Month(), Day());
}

void TVxCalendar::SetMonth(int Value) {
  if (Value < 1 || Value > 12 || Value == Month()) return;
  // The day is clamped to the new month's length: 31 January with Value 2 in a non-leap year gives
  // 28 February.
  SetDateParts(Year(), Value, std::min(Day(), MonthDayCount(Year(), Value)));
}

void TVxCalendar::SetDay(int Value) {
  if (Value < 1 || Value > DaysThisMonth() || Value == Day()) return;
  SetDateParts(Year(), Month(), Value);
}

void TVxCalendar::SetUseCurrentDate(bool Value) {
  // The date moves to today before the flag is set; turning it off only clears the flag and keeps
  // the date.
  if (Value) SetCalendarDate(Date());
  FUseCurrentDate = Value;
}

void TVxCalendar::SetStartOfWeek(TDayOfWeekName Value) {
  // A new start of week moves every day to another column, so the offset and selection are
  // rebuilt; the weekend setters below need only a repaint.
  if (Value == FStartOfWeek) return;
  FStartOfWeek = Value;
  UpdateCalendar();
}

void TVxCalendar::SetWeekends(TDaysOfWeek Value) {
  if (Value == FWeekends) return;
  FWeekends = Value;
  Invalidate();
}

void TVxCalendar::SetWeekendColor(TColor Value) {
  if (Value == FWeekendColor) return;
  FWeekendColor = Value;
  Invalidate();
}

void TVxCalendar::PrevMonth() {
  int Y, M, D, Last;
  DecodeDate(FDate, Y, M, D);
  // EncodeDate(Y, M, 1) - 1 is the last day of the previous month, so decoding it yields that
  // month's year, month and length, wrapping January to December. 31 March thus becomes 28 or 29
  // February.
  DecodeDate(EncodeDate(Y, M, 1) - 1, Y, M, Last);
  SetCalendarDate(EncodeDate(Y, M, std::min(D, Last)));
}

void TVxCalendar::NextMonth() {
  int Y, M, D, First;
  DecodeDate(FDate, Y, M, D);
  // The last day of this month plus one is the first of the next, rolling December into January;
  // First only receives the decoded day. The old day is then clamped, so 31 January goes to
  // February's last day.
  DecodeDate(EncodeDate(Y, M, MonthDayCount(Y, M)) + 1, Y, M, First);
  SetCalendarDate(EncodeDate(Y, M, std::min(D, MonthDayCount(Y, M))));
}

void TVxCalendar::PrevYear() {
  // 29 February has no match in the neighbouring year, so the day steps to 28 first; OnChange then
  // fires once for the day and again for the year.
  if (IsLeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() - 1);
}

void TVxCalendar::NextYear() {
  if (IsLeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() + 1);
}

std::string TVxCalendar::CellText(int ACol, int ARow) const {
  // Day names begin at FStartOfWeek and wrap after the seventh, with the same column mapping
  // IsWeekend uses.
  if (ARow == 0) return FormatSettings().ShortDayNames[static_cast<size_t>((FStartOfWeek + ACol) % 7)];
  // With FMonthOffset -1, column 2 of row 1 gives 1 and column 4 of row 2 gives 10.
  int N = ACol + FMonthOffset + (ARow - 1) * 7;
  // Cells before day 1 or past the month's end are empty; SelectCell, Click and the popup's
  // mouse-up treat empty text as no day.
  if (N < 1 || N > DaysThisMonth()) return {};
  return std::to_string(N);
}

bool TVxCalendar::IsWeekend(int ACol) const {
  // The column counts for every row, so DrawCell also colours a weekend's day name.
  return FWeekends.Contains(static_cast<TDayOfWeekName>((FStartOfWeek + ACol) % 7));
}

void TVxCalendar::UpdateCalendar() {
  // FUpdating lets SelectCell accept the move below even when read-only; TFinally clears it
  // however the method exits.
  FUpdating = true;
  TFinally Done([this] { FUpdating = false; });
  int Y, M, D;
  DecodeDate(FDate, Y, M, D);
  int A = (DayOfWeek(EncodeDate(Y, M, 1)) - FStartOfWeek + 7) % 7;
  // FMonthOffset is what column 0 of row 1 would show, from -5 to 1. A of 3 gives -1, putting day
  // 1 in column 2; A of 0 gives -5, putting it in column 6.
  FMonthOffset = A == 0 ? -5 : 2 - A;
  // Inverts CellText to select FDate's cell: with offset -1 and day 10, D - FMonthOffset is 11,
  // giving column 4 of row 2. Since the offset is at most 1 and D at least 1, the count is never
  // negative.
  MoveColRow((D - FMonthOffset) % 7, (D - FMonthOffset) / 7 + 1, true, false);
  Invalidate();
}

void TVxCalendar::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas* C = Canvas();
  std::string Text = CellText(ACol, ARow);
  // Selected cells keep the grid's font colour so the weekend colour does not clash with the
  // highlight.
  if (IsWeekend(ACol) && !AState.Contains(gdSelected)) C->Font()->SetColor(FWeekendColor);
  int X = ARect.Left + (ARect.Right - ARect.Left - C->TextWidth(Text)) / 2;
  int Y = ARect.Top + (ARect.Bottom - ARect.Top - C->TextHeight(Text)) / 2;
  C->TextRect(ARect, X, Y, Text);
}

bool TVxCalendar::SelectCell(int ACol, int ARow) {
  // Empty cells are never selectable; read-only blocks selection except UpdateCalendar's own move
  // while FUpdating is set.
  if ((!FUpdating && FReadOnly) || CellText(ACol, ARow).empty()) return false;
  return inherited::SelectCell(ACol, ARow);
}

void TVxCalendar::Click() {
  std::string Text = CellText(Col(), Row());
  // The selected day cell's number becomes the day; the header row is skipped, and std::stoi only
  // sees text CellText built from a number.
  if (Row() > 0 && !Text.empty()) SetDay(std::stoi(Text));
  inherited::Click();
}

void TVxCalendar::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (NoShiftKeys(Shift)) {
    switch (Key) {
      case VK_LEFT:
      // Left/Right or numpad -/+ without modifiers step one day across month and year edges;
      // returning skips the grid, so only UpdateCalendar moves the selection.
      case VK_SUBTRACT:
        SetCalendarDate(FDate - 1);
        return;
      case VK_RIGHT:
      case VK_ADD:
        SetCalendarDate(FDate + 1);
        return;
      default:
        break;
    }
  }
  inherited::KeyDown(Key, Shift);
}

void TVxCalendar::KeyPress(char& Key) {
  // 'T' in either case jumps to today; zeroing Key keeps the grid from handling the character too.
  if (Key == 'T' || Key == 't') {
    SetCalendarDate(Date());
    Key = 0;
  }
  inherited::KeyPress(Key);
}

void TVxCalendar::CreateWnd() {
  inherited::CreateWnd();
  // The client area is known only once the window and its border exist; WMSize keeps the sizes
  // current on each resize.
  UpdateCellSizes();  // the window's border decides the client area
}

void TVxCalendar::WMSize(TMessage& Message) {
  inherited::WMSize(Message);
  UpdateCellSizes();
}

void TVxCalendar::UpdateCellSizes() {
  // Seven cells have six lines between them. A client width of 220 with line width 1 and vertical
  // lines on gives (220 - 6) / 7 = 30 per column; rows always subtract the lines.
  const int Lines = 6 * GridLineWidth();
  const TGridOptions O = Options();
  const bool VertLines = O.Contains(goVertLine) || O.Contains(goFixedVertLine);
  SetDefaultColWidth((ClientWidth() - (VertLines ? Lines : 0)) / 7);
  SetDefaultRowHeight((ClientHeight() - Lines) / 7);
}

void TVxCalendar::Change() {
  if (OnChange) OnChange(this);
}

// --- TLocCalendar --------------------------------------------------------------------------------

VX_CLASS_IMPL(TLocCalendar) {}

TLocCalendar::TLocCalendar(TComponent* AOwner) : TVxCalendar(AOwner) {
  // The style set is replaced, not extended, so the base's csFramed is dropped.
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable};
  SetCtl3D(false);
  SetBorderStyle(bsNone);
  SetParentColor(true);
  SetFixedColor(Color());
  SetOptions(TGridOptions{goFixedHorzLine});
  SetTabStop(false);
  // Cleared before setting today so the flag stays off.
  SetUseCurrentDate(false);
  SetCalendarDate(Date());
  // Never the focus; the window stays enabled (UpdateWidgetState) for the mouse.
  SetEnabled(false);
}

void TLocCalendar::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style &= ~(WS_BORDER | WS_TABSTOP);
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TLocCalendar::UpdateWidgetState() {
  inherited::UpdateWidgetState();
  // At run time the native window is re-enabled after each state update, so clicks still arrive
  // while the control counts as disabled.
  if (!ComponentState().Contains(csDesigning)) EnableWindow(this, true);
}

void TLocCalendar::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  if (!ComponentState().Contains(csDesigning)) EnableWindow(this, true);
}

void TLocCalendar::CMParentColorChanged(TMessage& Message) {
  inherited::CMParentColorChanged(Message);
  // The header row follows the inherited colour so it blends into the popup.
  SetFixedColor(Color());
}

void TLocCalendar::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  inherited::DrawCell(ACol, ARow, ARect, AState);
  if (ARow == 0) return;
  int Y, M, D;
  DecodeDate(Date(), Y, M, D);
  // Only while today's month and year are shown, the cell whose text equals today's day number
  // gets a frame.
  if (Y != Year() || M != Month() || CellText(ACol, ARow) != std::to_string(D)) return;
  TRect R = ARect;
  Frame3D(Canvas(), R, clBtnShadow, clBtnHighlight, 1);
}

// --- TPopupCalendar ------------------------------------------------------------------------------

VX_CLASS_IMPL(TPopupCalendar) {}

TPopupCalendar::TPopupCalendar(TComponent* AOwner) : TVxPopupWindow(AOwner) {
  SetWidth(DefaultWidth);
  SetHeight(DefaultHeight);
  SetColor(clBtnFace);
  ApplyMessageFont(Font());
  auto* OwnerControl = dynamic_cast<TControl*>(AOwner);
  SetShowHint(OwnerControl == nullptr || OwnerControl->ShowHint());
  // At design time the calendar, title and buttons are not created; GetValue, SetValue, the key
  // handlers, UpdateTitle and SetupPopupCalendar allow for that.
  if (ComponentState().Contains(csDesigning)) return;

  auto* Back = new TPanel(this);
  Back->SetParent(this);
  Back->SetAlign(alClient);
  Back->SetParentColor(true);
  Back->SetControlStyle(Back->ControlStyle() + TControlStyle{csReplicatable});

  auto* Bar = new TPanel(this);
  Bar->SetParent(Back);
  Bar->SetAlign(alTop);
  Bar->SetWidth(Width() - 4);
  Bar->SetHeight(18);
  Bar->SetBevelOuter(bvNone);
  Bar->SetParentColor(true);
  Bar->SetControlStyle(Bar->ControlStyle() + TControlStyle{csReplicatable});

  FCalendar = new TLocCalendar(this);
  FCalendar->SetParent(Back);
  FCalendar->SetAlign(alClient);
  // UpdateTitle ignores change events until FTitle, created below, exists.
  FCalendar->OnChange = [this](TObject*) { UpdateTitle(); };
  FCalendar->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    CalendarMouseUp(Sender, Button, Shift, X, Y);
  };

  const int BarWidth = Bar->Width();
  // The title fills the middle of the bar between the two 14-pixel buttons on each side.
  FButtons[0] = NewNavButton(this, Bar, -1, -1, 14, "PREV2", MsgPrevYear, [this](TObject*) { FCalendar->PrevYear(); });
  FButtons[1] =
      NewNavButton(this, Bar, 12, -1, 14, "PREV1", MsgPrevMonth, [this](TObject*) { FCalendar->PrevMonth(); });
  FTitle = new TLabel(this);
  FTitle->SetParent(Bar);
  FTitle->SetAutoSize(false);
  FTitle->SetBounds(29, 1, BarWidth - 58, 14);
  FTitle->SetAlignment(taCenter);
  FTitle->SetTransparent(true);
  FTitle->OnDblClick = [this](TObject*) { FCalendar->SetCalendarDate(Date()); };
  FButtons[2] = NewNavButton(this, Bar, BarWidth - 26, -1, 14, "NEXT1", MsgNextMonth,
                             [this](TObject*) { FCalendar->NextMonth(); });
  FButtons[3] = NewNavButton(this, Bar, BarWidth - 13, -1, 14, "NEXT2", MsgNextYear,
                             [this](TObject*) { FCalendar->NextYear(); });
  // Sets the first title, since no change event has fired yet.
  UpdateTitle();
}

void TPopupCalendar::UpdateTitle() {
  if (FTitle != nullptr) FTitle->SetCaption(TitleOf(FCalendar->CalendarDate()));
}

void TPopupCalendar::CalendarMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbLeft || !NoShiftKeys(Shift)) return;
  int ACol = -1, ARow = -1;
  FCalendar->MouseToCell(X, Y, ACol, ARow);
  // Only releasing over a day cell closes the popup and accepts the date; header and empty cells
  // do nothing.
  if (ARow > 0 && ACol >= 0 && !FCalendar->CellText(ACol, ARow).empty()) CloseUp(true);
}

Variant TPopupCalendar::GetValue() {
  if (ComponentState().Contains(csDesigning) || FCalendar == nullptr) return VarFromDateTime(Date());
  return VarFromDateTime(FCalendar->CalendarDate());
}

void TPopupCalendar::SetValue(const Variant& Value) {
  if (ComponentState().Contains(csDesigning) || FCalendar == nullptr) return;
  try {
    // Every date separator and trailing blank is removed; with '/' as separator, "  /  /    "
    // becomes empty and so shows today, as null and empty variants do.
    std::string Text = TrimRight(StringReplace(VarToStr(Value), std::string(1, FormatSettings().DateSeparator), "",
                                               TReplaceFlags{rfReplaceAll}));
    if (!Text.empty() && !VarIsNull(Value) && !VarIsEmpty(Value)) FCalendar->SetCalendarDate(Value.AsDateTime());
    else FCalendar->SetCalendarDate(Date());
  } catch (const EConvertError&) {
    FCalendar->SetCalendarDate(Date());  // a text that is no date shows today
  } catch (const EVariantError&) {
    FCalendar->SetCalendarDate(Date());
  }
  // The title is refreshed even when the date did not change.
  UpdateTitle();
}

void TPopupCalendar::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (FCalendar != nullptr) {
    const bool Ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
      // Page Up/Down step a month, or a year with Ctrl; the calendar never has focus, so the popup
      // drives it.
      case VK_PRIOR:
        if (Ctrl) FCalendar->PrevYear();
        else FCalendar->PrevMonth();
        break;
      case VK_NEXT:
        if (Ctrl) FCalendar->NextYear();
        else FCalendar->NextMonth();
        break;
      default:
        // Other keys reach the calendar's own handler through its base type, giving arrows, + and
        // - their day steps; inherited runs afterwards for every key.
        static_cast<TVxCalendar*>(FCalendar)->KeyDown(Key, Shift);
        break;
    }
  }
  inherited::KeyDown(Key, Shift);
}

void TPopupCalendar::KeyPress(char& Key) {
  // Lets 'T' reach the calendar; the popup's own handler then sees the zeroed key.
  if (FCalendar != nullptr) static_cast<TVxCalendar*>(FCalendar)->KeyPress(Key);
  inherited::KeyPress(Key);
}

// --- TVxSelectDateDlg ------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxSelectDateDlg) {
  // Handlers are registered by name; the constructor also wires them directly through lambdas.
  P.Method("PrevMonthBtnClick", &TVxSelectDateDlg::PrevMonthBtnClick);
  P.Method("NextMonthBtnClick", &TVxSelectDateDlg::NextMonthBtnClick);
  P.Method("PrevYearBtnClick", &TVxSelectDateDlg::PrevYearBtnClick);
  P.Method("NextYearBtnClick", &TVxSelectDateDlg::NextYearBtnClick);
  P.Method("CalendarChange", &TVxSelectDateDlg::CalendarChange);
  P.Method("CalendarDblClick", &TVxSelectDateDlg::CalendarDblClick);
  P.Method("TopPanelDblClick", &TVxSelectDateDlg::TopPanelDblClick);
  P.Method("FormKeyDown", &TVxSelectDateDlg::FormKeyDown);
}

TVxSelectDateDlg::TVxSelectDateDlg(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(GetMessageText(MsgCalendarCaption));
  SetBorderStyle(bsToolWindow);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  // 222 by 154: a 22-pixel top bar, a 21-pixel button row, and the calendar in the 111 pixels
  // between.
  SetClientWidth(222);
  SetClientHeight(154);
  ApplyMessageFont(Font());
  SetColor(clBtnFace);
  SetPosition(poScreenCenter);
  SetShowHint(true);
  // Key preview routes keys to FormKeyDown before the focused calendar sees them.
  SetKeyPreview(true);
  OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };

  auto* Top = new TPanel(this);
  Top->SetParent(this);
  Top->SetAlign(alTop);
  Top->SetBounds(0, 0, 222, 22);
  Top->SetBevelInner(bvLowered);
  Top->SetParentColor(true);
  Top->SetParentFont(true);

  TitleLabel = new TLabel(this);
  TitleLabel->SetParent(Top);
  TitleLabel->SetAutoSize(false);
  TitleLabel->SetBounds(35, 4, 152, 14);
  TitleLabel->SetAlignment(taCenter);
  TitleLabel->SetTransparent(true);
  TitleLabel->SetParentFont(true);
  TitleLabel->Font()->SetColor(clBlue);
  TitleLabel->Font()->SetStyle(TFontStyles{fsBold});
  TitleLabel->OnDblClick = [this](TObject* Sender) { TopPanelDblClick(Sender); };

  Buttons[0] = NewNavButton(this, Top, 3, 3, 16, "PREV2", MsgPrevYear,
                            [this](TObject* Sender) { PrevYearBtnClick(Sender); });
  Buttons[1] = NewNavButton(this, Top, 18, 3, 16, "PREV1", MsgPrevMonth,
                            [this](TObject* Sender) { PrevMonthBtnClick(Sender); });
  Buttons[2] = NewNavButton(this, Top, 188, 3, 16, "NEXT1", MsgNextMonth,
                            [this](TObject* Sender) { NextMonthBtnClick(Sender); });
  Buttons[3] = NewNavButton(this, Top, 203, 3, 16, "NEXT2", MsgNextYear,
                            [this](TObject* Sender) { NextYearBtnClick(Sender); });

  auto* Bottom = new TPanel(this);
  Bottom->SetParent(this);
  Bottom->SetAlign(alBottom);
  Bottom->SetBounds(0, 133, 222, 21);
  Bottom->SetBevelOuter(bvNone);
  Bottom->SetBevelInner(bvNone);

  OkButton = new TButton(this);
  OkButton->SetParent(Bottom);
  OkButton->SetBounds(0, 0, 112, 21);
  OkButton->SetCaption(GetMessageText(MsgOk));
  OkButton->SetModalResult(mrOk);
  CancelButton = new TButton(this);
  CancelButton->SetParent(Bottom);
  CancelButton->SetBounds(111, 0, 111, 21);
  CancelButton->SetCaption(GetMessageText(MsgCancel));
  CancelButton->SetModalResult(mrCancel);
  // Escape also closes with Cancel through this button.
  CancelButton->SetCancel(true);

  auto* Middle = new TPanel(this);
  Middle->SetParent(this);
  Middle->SetAlign(alClient);
  Middle->SetBounds(0, 22, 222, 111);
  Middle->SetBevelInner(bvLowered);

  Calendar = new TVxCalendar(this);
  Calendar->SetParent(Middle);
  Calendar->SetAlign(alClient);
  Calendar->SetColor(clWhite);
  Calendar->SetTabOrder(0);
  Calendar->SetUseCurrentDate(false);
  Calendar->SetCalendarDate(Date());
  Calendar->OnChange = [this](TObject* Sender) { CalendarChange(Sender); };
  Calendar->OnDblClick = [this](TObject* Sender) { CalendarDblClick(Sender); };
  SetActiveControl(Calendar);
  UpdateTitle();
}

void TVxSelectDateDlg::SetDate(TDateTime Date) {
  try {
    // vx::Date is qualified because the parameter named Date hides the function; EmptyDate shows
    // today.
    Calendar->SetCalendarDate(Date == EmptyDate ? vx::Date() : Date);
  } catch (const EConvertError&) {
    Calendar->SetCalendarDate(vx::Date());  // a value that is no date shows today
  }
  UpdateTitle();
}

void TVxSelectDateDlg::UpdateTitle() { TitleLabel->SetCaption(TitleOf(Calendar->CalendarDate())); }

void TVxSelectDateDlg::PrevMonthBtnClick(TObject*) { Calendar->PrevMonth(); }
void TVxSelectDateDlg::NextMonthBtnClick(TObject*) { Calendar->NextMonth(); }
void TVxSelectDateDlg::PrevYearBtnClick(TObject*) { Calendar->PrevYear(); }
void TVxSelectDateDlg::NextYearBtnClick(TObject*) { Calendar->NextYear(); }
void TVxSelectDateDlg::CalendarChange(TObject*) { UpdateTitle(); }
// Double-clicking a cell accepts the dialog.
void TVxSelectDateDlg::CalendarDblClick(TObject*) { SetModalResult(mrOk); }
void TVxSelectDateDlg::TopPanelDblClick(TObject*) { Calendar->SetCalendarDate(vx::Date()); }

void TVxSelectDateDlg::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  const bool Ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    // Tab and Shift+Tab page through months instead of moving focus.
    case VK_TAB:
      if (Shift.Contains(ssShift)) Calendar->PrevMonth();
      else Calendar->NextMonth();
      break;
    case VK_PRIOR:
      if (Ctrl) Calendar->PrevYear();
      else Calendar->PrevMonth();
      // OnChange already set the new caption; Repaint draws it at once.
      TitleLabel->Repaint();
      break;
    case VK_NEXT:
      if (Ctrl) Calendar->NextYear();
      else Calendar->NextMonth();
      TitleLabel->Repaint();
      break;
    // Enter accepts and Escape cancels from any control, thanks to key preview.
    case VK_RETURN:
      SetModalResult(mrOk);
      break;
    case VK_ESCAPE:
      SetModalResult(mrCancel);
      break;
    default:
      break;
  }
}

// --- Helpers ---------------------------------------------------------------------------------------

void ApplyMessageFont(TFont* Font) {
  Font->SetColor(clWindowText);
  Font->SetName("MS Sans Serif");
  Font->SetSize(8);
  Font->SetStyle(TFontStyles{});
}

TPopupCalendar* CreatePopupCalendar(TWinControl* Owner) { return new TPopupCalendar(Owner); }

void SetupPopupCalendar(TCustomPopupWindow* Popup, TDayOfWeekName StartOfWeek, TDaysOfWeek Weekends,
                        TColor WeekendColor, TStrings* Hints) {
  // Other popup kinds, and design-time popups without a calendar, are left as they are.
  auto* P = dynamic_cast<TPopupCalendar*>(Popup);
  if (P == nullptr || P->Calendar() == nullptr) return;
  P->Calendar()->SetStartOfWeek(StartOfWeek);
  P->Calendar()->SetWeekends(Weekends);
  P->Calendar()->SetWeekendColor(WeekendColor);
  TVxTimerSpeedButton* const Buttons[4] = {P->Button(0), P->Button(1), P->Button(2), P->Button(3)};
  ApplyButtonHints(Buttons, Hints);
}

TVxSelectDateDlg* CreateSelectDateDlg(const std::string& Title) {
  auto* Dialog = NewForm<TVxSelectDateDlg>(Application());
  // An empty title keeps the caption from the message table.
  if (!Title.empty()) Dialog->SetCaption(Title);
  return Dialog;
}

bool SelectDate(TDateTime& Date, const std::string& Title, TDayOfWeekName StartOfWeek, TStrings* Hints,
                TColor WeekendColor, TDaysOfWeek Weekends) {
  // The unique_ptr frees the dialog on every exit, including cancel.
  std::unique_ptr<TVxSelectDateDlg> Dialog(CreateSelectDateDlg(Title));
  Dialog->SetDate(Date);
  Dialog->Calendar->SetStartOfWeek(StartOfWeek);
  Dialog->Calendar->SetWeekends(Weekends);
  Dialog->Calendar->SetWeekendColor(WeekendColor);
  ApplyButtonHints(Dialog->Buttons, Hints);
  // Date is written only when the dialog closes with OK; otherwise it is untouched and false is
  // returned.
  if (Dialog->ShowModal() != mrOk) return false;
  Date = Dialog->GetDate();
  return true;
}

// Only TVxCalendar is registered by class.
void RegisterVxPickDateClasses() { RegisterClasses({TVxCalendar::StaticClass()}); }

}  // namespace vx
