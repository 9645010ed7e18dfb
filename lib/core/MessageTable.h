// The message table: every user-facing text of the library (errors, dialog and
// button captions, menu items, hints, filter and find texts) as a constant row
// of key, numeric code and Hungarian text (code page 1250). Callers ask by
// code (GetMessageText) or by key; the current system's caption with the same
// ident as a row's key rewords that row.
//
// Rows are numbered from 1 in table order and stand in ascending code order.
// A code or key that no row has raises Exception with the (possibly reworded)
// text of message 51, "Nem létező üzenet (%s)", naming the code or key.
//
// Called on the main thread only: the caption hook reaches the dictionary,
// which has no lock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx {

class Variant;

struct EmRecord {
  const char* Key;
  int Code;
  const char* Text;
};

// The caption override: given a message key, the current system's caption
// text of that ident, or an empty string when it has none. The dictionary
// installs it; until then no caption overrides a row.
using TMessageCaptionHook = std::string (*)(std::string_view Key);
// Installs Hook (nullptr removes it) and returns the one it replaces.
TMessageCaptionHook SetMessageCaptionHook(TMessageCaptionHook Hook);

// Number of rows, and row Number (1-based; REQUIRES 1 <= Number <= MessageCount()).
int MessageCount();
const EmRecord& MessageRow(int Number);

// The number of the row with that code, or whose key equals Key without regard
// to ASCII case; both scan from the last row. Raise message 51 when absent.
int FindMessageByCode(int Code);
int FindMessageByKey(std::string_view Key);
// The key of the row with that code (raises as FindMessageByCode).
std::string MessageKeyOf(int Code);

// The text of a message, placeholders still in it: the current system's
// caption of the key when that is not empty, else the row's text.
std::string GetMessageTextByKey(std::string_view Key);
std::string GetMessageText(int Code);
// The run-time's Format of GetMessageText(Code) with Args.
std::string FormatMessageText(int Code, const std::vector<Variant>& Args);

}  // namespace vx
