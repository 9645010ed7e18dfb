// The enumerations, sets and small types of the dataset framework: field data
// types and kinds, dataset states, data events, record fetch modes and
// results, bookmark flags, locate and filter options, and the event types that
// datasets, fields and data sources fire. Shared by every header of lib/data
// so that each of them stays light.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"
#include "rtl/Set.h"
#include "rtl/Types.h"
#include "rtl/Variant.h"

namespace vx {

class TDataSet;
class TField;
class TDataSource;
class TDataLink;
class EDatabaseError;

// Field data types, in the class library's order (the DBF engine and the
// calculated-field definitions store these ordinals).
VX_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
        ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
        ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray,
        ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp,
        ftFMTBcd);

// The type names the class library shows in its error texts ("String", "Integer" ...).
const char* FieldTypeName(TFieldType Type);

VX_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate);

enum TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
  dsBlockRead, dsInternalCalc, dsOpening
};

// What a dataset tells its data sources and data links. deFieldChange and
// deRecordChange carry the field (or nullptr) in Info; deDataSetScroll the
// number of rows by which the buffer window moved.
enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord, deUpdateState,
  deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl, deParentScroll, deConnectChange,
  deReconcileError, deDisabledStateChange
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

// Where a record buffer stands: on a record, before the first, after the
// last, or a new record not yet posted.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TResyncModeFlag { rmExact, rmCenter };
using TResyncMode = Set<TResyncModeFlag>;

VX_ENUM(TLocateOption, loCaseInsensitive, loPartialKey);
using TLocateOptions = Set<TLocateOption>;

VX_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare);
using TFilterOptions = Set<TFilterOption>;

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

class TStream;

enum TDataAction { daFail, daAbort, daRetry };

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

VX_ENUM(TFieldAttribute, faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed);
using TFieldAttributes = Set<TFieldAttribute>;

// A record buffer: bytes the dataset allocates; its layout is the dataset's.
using TRecordBuffer = char*;

// A bookmark: the dataset's bookmark bytes (BookmarkSize of them). An empty
// bookmark is the class library's nil bookmark. The same bytes serve as the
// bookmark "string" of the `Bookmark` property.
using TBookmark = std::string;
using TBookmarkStr = std::string;

// Native form of a date, time or date-time field value.
union TDateTimeRec {
  int Date;     // ftDate: days since 0001-01-01, plus one
  int Time;     // ftTime: milliseconds since midnight
  double DateTime;  // ftDateTime: milliseconds since 0001-01-01
};

using TDataSetNotifyEvent = Event<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = Event<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = Event<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = Event<void(TField* Sender)>;
using TFieldGetTextEvent = Event<void(TField* Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = Event<void(TField* Sender, const std::string& Text)>;
using TDataChangeEvent = Event<void(TObject* Sender, TField* Field)>;

// What deFocusControl carries: the field whose control should take the
// focus; the link that gives it sets Handled.
struct TFocusControlInfo {
  TField* Field;
  bool Handled;
};

// The states in which fields may be written.
inline bool IsWriteState(TDataSetState S) {
  return S == dsEdit || S == dsInsert || S == dsSetKey || S == dsCalcFields || S == dsFilter || S == dsNewValue ||
         S == dsInternalCalc;
}

}  // namespace vx
