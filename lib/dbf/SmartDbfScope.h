// Scopes the dataset's record readers use to make a record the active one
// for a while (the key and filter expressions read the active record), and
// to put the flags back when the scope ends, also through an exception.
// Internal to the engine's dataset files.
#pragma once

#include "data/DataSet.h"

namespace vx {

// Restores a flag when the scope ends.
class TFlagScope {
 public:
  TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FOld(Flag) { FFlag = Value; }
  ~TFlagScope() { FFlag = FOld; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

// Makes Record the dataset's scratch (active) record until the scope ends.
class TScratchScope {
 public:
  TScratchScope(bool& Active, TRecordBuffer& Scratch, TRecordBuffer Record)
      : FActive(Active, true), FScratch(Scratch), FOld(Scratch) {
    Scratch = Record;
  }
  ~TScratchScope() { FScratch = FOld; }
  TScratchScope(const TScratchScope&) = delete;
  TScratchScope& operator=(const TScratchScope&) = delete;

 private:
  TFlagScope FActive;
  TRecordBuffer& FScratch;
  TRecordBuffer FOld;
};

}  // namespace vx
