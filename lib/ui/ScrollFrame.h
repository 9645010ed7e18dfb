// Private to lib/ui: the window of a control that paints its client area
// itself inside a border and scroll bars (list boxes and the like).
//
// The frame is the control's widget: it takes the focus and the keys, draws
// the border (2: the classic sunken edge, 1: a one-pixel window frame, 0:
// none) and holds Qt scroll bars at the right and the bottom. Inside it, a
// client widget (the control's ClientWidget) is painted by the control and
// gets the mouse in client coordinates. The control decides which bars
// show and their ranges; the frame tells it when the user moves one.
#pragma once

#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>

#include <functional>

#include "ui/ControlWidget.h"

namespace vx {

class TScrollFrame : public TWidgetBridge<QWidget> {
 public:
  // The width of a scroll bar (and the height of a horizontal one).
  static constexpr int BarSize = 16;

  TScrollFrame(TWinControl* Control, QWidget* ParentWidget, int Border);
  void Detach() override;

  QWidget* Client() const { return FClient; }
  int Border() const { return FBorder; }
  void SetBorder(int Value);
  // Shows or hides a bar and sets its range (Min..Max), page and position,
  // without telling the control.
  void SetBar(bool Vertical, bool Show, int Max, int Page, int Position);
  bool BarShown(bool Vertical) const;
  int BarPosition(bool Vertical) const;
  // The user moved a bar (Vertical, new position).
  std::function<void(bool, int)> OnScroll;

 protected:
  void paintEvent(QPaintEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;

 private:
  void Relayout();
  TControlWidget* FClient;
  QScrollBar* FBars[2];  // horizontal, vertical
  int FBorder;
  bool FSetting = false;
};

// The editor of an item's text in place (tree and list views): Enter ends
// it, Esc cancels it, and losing the focus ends it. OnDone runs once.
class TLabelEditor : public QLineEdit {
 public:
  TLabelEditor(TControl* Control, QWidget* Parent, std::function<void(bool Cancel)> OnDone);
  // A new editor in Parent at Bounds holding Text in the control's font,
  // all of it selected, shown and with the focus.
  static TLabelEditor* Open(TControl* Control, QWidget* Parent, const TRect& Bounds, const std::string& Text,
                            std::function<void(bool Cancel)> OnDone);
  // Ends the edit without OnDone: the focus goes back to FocusBack when the
  // editor had it, the editor hides and goes after the running event.
  // Gives the text typed.
  std::string Close(QWidget* FocusBack);
  // No more OnDone (the control ends the edit itself or is going away).
  void Detach() { FOnDone = nullptr; }

 protected:
  void keyPressEvent(QKeyEvent* E) override;
  void focusOutEvent(QFocusEvent* E) override;

 private:
  void Done(bool Cancel);
  TControl* FControl;
  std::function<void(bool)> FOnDone;
};

}  // namespace vx
