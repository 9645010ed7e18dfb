// Enumerations and event types that the dictionary and the controls share.
#pragma once

#include <string>

#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"

namespace vx {

// Which text a control shows as its caption (the CaptionStyle of the library's
// label and check box, csCaption by default; the caption lookups of the
// system controller).
VX_ENUM(TVxCaptionStyle, csCaption, csSysCaption, csSysShortCaption, csSysValue, csFieldDisplayCaption,
        csFieldReportCaption, csParameters);

// What a function page opens (its Style, spForm by default).
VX_ENUM(TVxFuncStyle, spFile, spForm, spText);

// A file dropped on the library's memo or file-name edit (OnDropFile).
using TVxDropFileEvent = Event<void(TObject* Sender, const std::string& FileName, int Index)>;

// A component inserted into or removed from the library's scroll box (OnNotification).
using TOnNotificationEvent = Event<void(TObject* Sender, TComponent* AComponent, TOperation Operation)>;

// Asked for each record of a table copy: Stop ends the copy, Copy (True at the
// call) says whether the record is copied.
using TCopyRecordEvent = Event<void(bool& Stop, bool& Copy)>;

}  // namespace vx
