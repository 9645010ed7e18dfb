// The progress targets that the worker hands to CopyFileTo: components whose
// published Max, Min and Position the copy sets by name, turned into the
// running set's counters and the worker's events. Reading the properties
// gives 0. After each block the target pauses and, when the run is to stop,
// raises "Stopped In Copy", which ends that copy.
//
// TVxThreadProcess serves the zip mode's copies of the finished archive
// (Total follows the bytes copied); TVxThreadProcess2 the copy mode's files
// (Total adds them to what was done before the file). The properties are
// 64-bit, so that a file's size counts in full.
#pragma once

#include <cstdint>
#include <functional>

#include "rtl/Component.h"

namespace vx {

class TVxThreadSave;

class TVxThreadProcess : public TComponent {
  VX_CLASS(TVxThreadProcess, TComponent)

 public:
  using TCallback = void (TVxThreadSave::*)();

  TVxThreadProcess(TVxThreadSave* Engine, TCallback Before, TCallback Action);

  int64_t Max() const { return 0; }
  // Current.Max := Value; the before-callback.
  void SetMax(int64_t Value);
  int64_t Min() const { return 0; }
  void SetMin(int64_t) {}
  int64_t Position() const { return 0; }
  // Current.Position := Value, Total.Position follows; the action-callback;
  // the pause; the stop check.
  void SetPosition(int64_t Value);
  // The two callbacks for the next copy.
  void SetCallbacks(TCallback Before, TCallback Action);

 protected:
  // The total for a copy that has reached Position.
  virtual int64_t TotalAt(int64_t Position) const;
  TVxThreadSave* FEngine;

 private:
  TCallback FBefore;
  TCallback FAction;
};

class TVxThreadProcess2 : public TVxThreadProcess {
  VX_CLASS(TVxThreadProcess2, TVxThreadProcess)

 public:
  // DoBeforeAddFile and DoActionAddFile.
  explicit TVxThreadProcess2(TVxThreadSave* Engine);

 protected:
  int64_t TotalAt(int64_t Position) const override;
};

}  // namespace vx
