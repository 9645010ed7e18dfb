// The schedule entry of a backup set and the computation of its next run.
#include "arkiva/BackupSet.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"

namespace vx {

VX_CLASS_IMPL(TVxThreadSaveTimering) {
  using T = TVxThreadSaveTimering;
  P.Prop("Name", &T::Name, &T::SetName);
  P.Prop("TimerType", &T::TimerType, &T::SetTimerType).Default(ttDay);
  P.Prop("Date", &T::Date, &T::SetDate).AsDateTime();
  P.Prop("Time", &T::Time, &T::SetTime).AsDateTime();
  // Written by ComputeNextRun alone: a stored value is read and dropped.
  P.Prop("Timer", &T::Timer, [](T&, TDateTime) {}).AsDateTime();
  P.Prop("Interval", &T::Interval, &T::SetInterval).Default(180);
  P.Prop("Months", &T::Months, &T::SetMonths).Default(TVxSaveMonths());
  P.Prop("Dows", &T::Dows, &T::SetDows).Default(TVxSaveDows());
  P.Prop("Days", &T::Days, &T::SetDays).Default(TVxSaveDayList());
  P.Prop("ExtendedSaving", &T::ExtendedSaving, &T::SetExtendedSaving).Default(false);
  P.Prop("UpdateSaving", &T::UpdateSaving, &T::SetUpdateSaving).Default(false);
  P.Prop("ExtendUpdateSaving", &T::ExtendUpdateSaving, &T::SetExtendUpdateSaving).Default(false);
  P.Prop("DefineOutput", &T::DefineOutput, &T::SetDefineOutput);
}

// The next run is computed at once, so a new item has a Timer from its default settings before any
// setter runs.
TVxThreadSaveTimering::TVxThreadSaveTimering(TCollection* Collection)
    : TCollectionItem(Collection), FDefineOutput(std::make_unique<TVxThreadDefineOutput>(this)) {
  ComputeNextRun();
}

TVxThreadSaveTimering::~TVxThreadSaveTimering() = default;

void TVxThreadSaveTimering::SetTimerType(TVxSaveTimerType Value) {
  // Each schedule setter recomputes only on a real change; setting the same value keeps the stored
  // Timer.
  if (Value == FTimerType) return;
  FTimerType = Value;
  ComputeNextRun();
}

void TVxThreadSaveTimering::SetDate(TDateTime Value) {
  if (Value == FDate) return;
  FDate = Value;
  ComputeNextRun();
}

void TVxThreadSaveTimering::SetTime(TDateTime Value) {
  if (Value == FTime) return;
  FTime = Value;
  ComputeNextRun();
}

void TVxThreadSaveTimering::SetInterval(int Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  ComputeNextRun();
}

void TVxThreadSaveTimering::SetMonths(TVxSaveMonths Value) {
  if (Value == FMonths) return;
  FMonths = Value;
  ComputeNextRun();
}

void TVxThreadSaveTimering::SetDows(TVxSaveDows Value) {
  if (Value == FDows) return;
  FDows = Value;
  ComputeNextRun();
}

void TVxThreadSaveTimering::SetDays(TVxSaveDayList Value) {
  if (Value == FDays) return;
  FDays = Value;
  ComputeNextRun();
}

// The item keeps its own output object and copies Value into it, so the caller keeps ownership of
// Value.
void TVxThreadSaveTimering::SetDefineOutput(TVxThreadDefineOutput* Value) { FDefineOutput->Assign(Value); }

void TVxThreadSaveTimering::ComputeNextRun() {
  const TDateTime now = Now();
  // TDateTime counts days: truncation gives midnight of today, the remainder gives the time of
  // day, and never lies 200 years ahead.
  const TDateTime today = static_cast<int>(now);
  const TDateTime timeOfDay = now - today;
  const TDateTime never = IncMonth(today, 200 * 12);
  TDateTime timer = 0;
  switch (FTimerType) {
    case ttDay:
      // A time already reached today moves to tomorrow. At 14:30 with FTime 02:00 the run is
      // tomorrow at 02:00; at 01:00 it is today at 02:00; at exactly FTime it is tomorrow.
      timer = (timeOfDay < FTime ? today : today + 1) + FTime;
      break;
    case ttWeek:
    case ttMonth:
    case ttYear: {
      const TDateTime first = timeOfDay < FTime ? today : today + 1;
      const int last = FTimerType == ttWeek ? 7 : FTimerType == ttMonth ? 31 : 366;
      // The scan checks last+1 days (8, 32 or 367) from the first candidate day and stops at the
      // first match, with timer 0 meaning not found yet.
      for (int i = 0; i <= last && timer == 0; ++i) {
        const TDateTime day = first + i;
        int year, month, dom;
        DecodeDate(day, year, month, dom);
        bool match;
        // Weekdays are shifted so that a DayOfWeek of 2 gives (2+5)%7 = 0 and a DayOfWeek of 1
        // gives 6. Days of the month and months are 1-based, hence the -1.
        if (FTimerType == ttWeek)
          match = FDows.Contains(static_cast<TVxSaveDow>((DayOfWeek(day) + 5) % 7));  // Monday first
        else
          match = FDays.Contains(static_cast<TVxSaveDay>(dom - 1)) &&
                  (FTimerType == ttMonth || FMonths.Contains(static_cast<TVxSaveMonth>(month - 1)));
        if (match) timer = day + FTime;
      }
      // When no selected day falls in the window, for example with an empty set of days, the run
      // is put at never.
      if (timer == 0) timer = never;
      break;
    }
    case ttTime:
      // Interval is in minutes from now: the default 180 adds 180/1440 = 0.125 day, which is three
      // hours.
      timer = now + static_cast<TDateTime>(FInterval) / MinsPerDay;
      break;
    case ttOne:
      timer = FDate + FTime;
      // A one-off time that has already passed gives never.
      if (now > timer) timer = never;
      break;
  }
  FTimer.store(timer);
}

void TVxThreadSaveTimering::AssignTo(TPersistent* Dest) {
  auto* d = dynamic_cast<TVxThreadSaveTimering*>(Dest);
  if (!d) return inherited::AssignTo(Dest);
  // Every field as stored, Timer included, without recomputing.
  d->FName = FName;
  d->FTimerType = FTimerType;
  d->FDate = FDate;
  d->FTime = FTime;
  d->FTimer.store(FTimer.load());
  d->FInterval = FInterval;
  d->FMonths = FMonths;
  d->FDows = FDows;
  d->FDays = FDays;
  d->FExtendedSaving = FExtendedSaving;
  d->FUpdateSaving = FUpdateSaving;
  d->FExtendUpdateSaving = FExtendUpdateSaving;
  // The output settings are copied into the target's own object, so the two items never share it.
  d->FDefineOutput->Assign(FDefineOutput.get());
}

std::string TVxThreadSaveTimering::GetDisplayName() { return FName.empty() ? inherited::GetDisplayName() : FName; }

}  // namespace vx
