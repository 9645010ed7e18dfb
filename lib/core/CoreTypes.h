// Enumerations and event types that the dictionary and the controls share.
#pragma once

namespace vx {

// Which text a control shows as its caption (the CaptionStyle of the library's
// label and check box, csCaption by default; the caption lookups of the
// system controller).
enum TVxCaptionStyle {
  csCaption,
  csSysCaption,
  csSysShortCaption,
  csSysValue,
  csFieldDisplayCaption,
  csFieldReportCaption,
  csParameters
};

// What a function page opens (its Style, spForm by default).
enum TVxFuncStyle { spFile, spForm, spText };

}  // namespace vx
