// The date and time picker of ComCtrls.h over Qt's date-time edit.
#include <QDateTimeEdit>
#include <QLineEdit>

#include <cmath>

#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "ui/ComCtrls.h"
#include "ui/ControlWidget.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// A format of the format settings in Qt's letters: months are "M" in a
// date, minutes "m" in a time ("n" in ours), hours "H" (24-hour clock).
QString QtFormat(const std::string& Format, bool IsTime) {
  const TFormatSettings& FS = FormatSettings();
  std::string Out;
  for (char C : Format) {
    if (C == '/') Out += FS.DateSeparator;
    else if (C == ':') Out += FS.TimeSeparator;
    else if (!IsTime && (C == 'm' || C == 'M')) Out += 'M';
    else if (IsTime && (C == 'n' || C == 'N')) Out += 'm';
    else if (IsTime && (C == 'h' || C == 'H')) Out += 'H';
    else Out += C;
  }
  return ToQString(Out);
}

QDateTime ToQDateTime(TDateTime Value) {
  int Y, M, D, H, Mi, S, Ms;
  DecodeDate(Value, Y, M, D);
  DecodeTime(Value, H, Mi, S, Ms);
  return QDateTime(QDate(Y, M, D), QTime(H, Mi, S, Ms));
}

TDateTime FromQDateTime(const QDateTime& Value) {
  const QDate D = Value.date();
  const QTime T = Value.time();
  return ComposeDateTime(EncodeDate(D.year(), D.month(), D.day()), EncodeTime(T.hour(), T.minute(), T.second(), 0));
}

// The text part of Qt's date-time edit is a line edit of its own: its mouse
// events reach the control first (a press takes the focus, as the system's
// picker does), then the line edit, which puts the cursor in the part
// clicked; that part is then selected, so that digits typed replace it.
// Keys reach the control through the picker's own widget, which holds the
// focus: digits type into the selected part, Up and Down step it, Left and
// Right move between the parts.
class TPickerWidget : public TWidgetBridge<QDateTimeEdit> {
 public:
  TPickerWidget(TDateTimePicker* Control, QWidget* Parent)
      : TWidgetBridge<QDateTimeEdit>(Control, Parent, false), FPicker(Control) {
    setMinimumDateTime(QDateTime(QDate(1753, 1, 1), QTime(0, 0)));
    setTimeSpec(Qt::LocalTime);
    QObject::connect(this, &QDateTimeEdit::dateTimeChanged, [this](const QDateTime& Value) {
      if (FPicker) RunGuarded(FPicker, [&] { FPicker->WidgetChanged(FromQDateTime(Value)); });
    });
    lineEdit()->installEventFilter(this);
  }
  void Detach() override {
    FPicker = nullptr;
    TWidgetBridge<QDateTimeEdit>::Detach();
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (Watched == lineEdit() && FPicker) {
      const QEvent::Type T = E->type();
      if (T == QEvent::MouseButtonPress || T == QEvent::MouseButtonDblClick || T == QEvent::MouseButtonRelease ||
          T == QEvent::MouseMove) {
        auto* M = static_cast<QMouseEvent*>(E);
        // In the picker's coordinates; the line edit still gets the event itself.
        QMouseEvent Mapped(T, QPointF(lineEdit()->mapTo(this, M->position().toPoint())), M->globalPosition(),
                           M->button(), M->buttons(), M->modifiers());
        TBridgeCore::Mouse(this, FPicker, &Mapped, MouseMessageOf(&Mapped));
        // Once the line edit has put the cursor where the user clicked, the
        // whole part there is selected: typed digits replace it.
        if (T == QEvent::MouseButtonRelease && M->button() == Qt::LeftButton)
          QMetaObject::invokeMethod(this, [this] { setSelectedSection(currentSection()); }, Qt::QueuedConnection);
      }
    }
    return TWidgetBridge<QDateTimeEdit>::eventFilter(Watched, E);
  }

 private:
  TDateTimePicker* FPicker;
};

}  // namespace

VX_CLASS_IMPL(TDateTimePicker) {
  P.Prop("DateFormat", &TDateTimePicker::DateFormat, &TDateTimePicker::SetDateFormat).Default(dfShort);
  P.Prop("DateTime", &TDateTimePicker::DateTime, &TDateTimePicker::SetDateTime).Stored(false);
  P.Prop("Date", &TDateTimePicker::Date, &TDateTimePicker::SetDate);
  P.Prop("Time", &TDateTimePicker::Time, &TDateTimePicker::SetTime);
  P.Prop("Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind).Default(dtkDate);
  P.Prop("TabStop", &TDateTimePicker::TabStop, &TDateTimePicker::SetTabStop).Default(true);
  P.Prop("OnChange", &TDateTimePicker::OnChange);
}

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner), FDateTime(vx::Now()) {
  FControlStyle.Exclude(csSetCaption);
  SetBounds(Left(), Top(), 186, 21);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
}

TDateTimePicker::~TDateTimePicker() {
  Destroying();
  DestroyHandle();
}

TDateTime TDateTimePicker::Date() const { return std::trunc(FDateTime); }

TDateTime TDateTimePicker::Time() const { return FDateTime - std::trunc(FDateTime); }

void TDateTimePicker::SetDateTime(TDateTime Value) {
  FDateTime = Value;
  SyncWidget();
}

void TDateTimePicker::SetDate(TDateTime Value) { SetDateTime(std::trunc(Value) + Time()); }

void TDateTimePicker::SetTime(TDateTime Value) { SetDateTime(Date() + (Value - std::trunc(Value))); }

void TDateTimePicker::SetKind(TDateTimeKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  RecreateWnd();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value) {
  if (FDateFormat == Value) return;
  FDateFormat = Value;
  SyncWidget();
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

void TDateTimePicker::WidgetChanged(TDateTime Value) {
  if (FSyncing) return;
  FDateTime = Value;
  Change();
}

QWidget* TDateTimePicker::NewWidget(QWidget* ParentWidget) { return new TPickerWidget(this, ParentWidget); }

void TDateTimePicker::CreateWnd() {
  inherited::CreateWnd();
  SyncWidget();
}

void TDateTimePicker::SyncWidget() {
  auto* W = dynamic_cast<QDateTimeEdit*>(Handle());
  if (!W) return;
  FSyncing = true;
  const TFormatSettings& FS = FormatSettings();
  if (FKind == dtkTime) {
    W->setCalendarPopup(false);
    W->setDisplayFormat(QtFormat(FS.LongTimeFormat, true));
  } else {
    W->setCalendarPopup(true);
    W->setDisplayFormat(QtFormat(FDateFormat == dfLong ? FS.LongDateFormat : FS.ShortDateFormat, false));
  }
  W->setDateTime(ToQDateTime(FDateTime));
  FSyncing = false;
}

void TDateTimePicker::WndProc(TMessage& Message) {
  // A press takes the focus, as the system's picker does.
  if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && CanFocus() && !Focused()) SetFocus();
  inherited::WndProc(Message);
}

void TDateTimePicker::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

}  // namespace vx
