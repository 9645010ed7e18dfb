/*
 * Progress targets whose SetMax and SetPosition write into the engine's active task and call the
 * engine's member callbacks. SetPosition then pauses and raises when a stop is requested, which
 * ends the copy. The virtual TotalAt decides how Total follows the copy. The engine must have an
 * active task while a copy runs.
 */
#include "arkiva/VxThreadProcess.h"

#include "arkiva/VxThreadSave.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Thread.h"

namespace vx {

VX_CLASS_IMPL(TVxThreadProcess) {
  P.Prop("Max", &TVxThreadProcess::Max, &TVxThreadProcess::SetMax);
  P.Prop("Min", &TVxThreadProcess::Min, &TVxThreadProcess::SetMin);
  P.Prop("Position", &TVxThreadProcess::Position, &TVxThreadProcess::SetPosition);
}

TVxThreadProcess::TVxThreadProcess(TVxThreadSave* Engine, TCallback Before, TCallback Action)
    : TComponent(nullptr), FEngine(Engine), FBefore(Before), FAction(Action) {}

void TVxThreadProcess::SetCallbacks(TCallback Before, TCallback Action) {
  FBefore = Before;
  FAction = Action;
}

void TVxThreadProcess::SetMax(int64_t Value) {
  FEngine->ActiveTask()->Current.Max = Value;
  // Either callback may be null; it is called on the engine as a member pointer.
  if (FBefore) (FEngine->*FBefore)();
}

int64_t TVxThreadProcess::TotalAt(int64_t Position) const { return Position; }

void TVxThreadProcess::SetPosition(int64_t Value) {
  TVxThreadActiveTask* task = FEngine->ActiveTask();
  task->Current.Position = Value;
  // For TVxThreadProcess2 with DoneBefore 1000 and Value 250, Total becomes 1250; the base class
  // gives 250.
  task->Total.Position = TotalAt(Value);
  if (FAction) (FEngine->*FAction)();
  Sleep(FEngine->Pauses().Progress);
  // Raising here aborts the copy from inside its block loop.
  if (FEngine->StopRequested()) throw Exception("Stopped In Copy");
}

VX_CLASS_IMPL(TVxThreadProcess2) {}

TVxThreadProcess2::TVxThreadProcess2(TVxThreadSave* Engine)
    : TVxThreadProcess(Engine, &TVxThreadSave::DoBeforeAddFile, &TVxThreadSave::DoActionAddFile) {}

int64_t TVxThreadProcess2::TotalAt(int64_t Position) const { return FEngine->ActiveTask()->DoneBefore + Position; }

}  // namespace vx
