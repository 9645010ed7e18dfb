// The main thread's queue of posted messages, on Qt's event queue: a message
// posted to a control reaches its WndProc (as Perform does) from the message
// loop, after the events that were waiting before it; the quit message
// (PostQuitMessage) ends the application's message loop (Terminate) when its
// turn comes. A waiting message can be looked at and taken off the queue
// (PeekMessage), and a message for a control that is destroyed before its
// turn is dropped.
//
// Main thread only (other threads hand work to the main thread with
// TThread::Queue or Synchronize).
#pragma once

#include <cstdint>

#include "ui/Messages.h"

namespace vx {

class TControl;

// A waiting message: its window (nullptr for a message of the thread itself,
// such as WM_QUIT), number and parameters.
struct TMsg {
  TControl* Wnd = nullptr;
  unsigned Message = 0;
  intptr_t WParam = 0;
  intptr_t LParam = 0;
};

// Queues Msg for Wnd (nullptr: a message of the thread, which no window
// receives; WM_QUIT ends the message loop). An exception raised by the
// receiver goes to Application()->HandleException.
void PostMessage(TControl* Wnd, unsigned Msg, intptr_t WParam = 0, intptr_t LParam = 0);
// Queues WM_QUIT with ExitCode as its WParam.
void PostQuitMessage(int ExitCode);

// The first waiting message that passes the filters, copied into Msg; false
// when none waits. Wnd: only that window's messages (nullptr: every message,
// the thread's own too); MsgFilterMin .. MsgFilterMax: the message numbers
// (both 0: any number). With Remove the message is taken off the queue and
// will not be delivered.
bool PeekMessage(TMsg& Msg, TControl* Wnd, unsigned MsgFilterMin, unsigned MsgFilterMax, bool Remove);

}  // namespace vx
