// Private to lib/ui: what the layer's text editors take from the user.
//
// Program text is code page 1250, so an editor holds only what that code
// page has, as the class library's ANSI edits do: a typed character, an
// input method's text, a paste or a dropped text that holds a character the
// code page lacks is refused as a whole, with a beep (or as the editor's
// control tells it). Taken with "?" in that character's place, the text
// would lose it without a word, and a name or a path would read the "?" as
// a wildcard.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>

class QLineEdit;
class QString;

namespace vx {

// Tells the user of refused text, given with the characters that code page
// 1250 lacks written out as "<U+0395>" (FileNameForDisplay). Empty: a beep.
using TTextRefusal = std::function<void(const std::string& WrittenOut)>;

// Text from the user as program text: true and Ansi set when code page 1250
// holds all of it; else false (Ansi untouched), and Refused is told it.
bool TakeUserText(const QString& Text, std::string& Ansi, const TTextRefusal& Refused = {});

// A Qt line edit of the layer refuses such input (through a validator of
// its own, so whatever Qt itself inserts is checked: keys, pastes, drops and
// input methods); Refused is told the whole text the edit would have held.
// Text set by the program is not checked: it is program text already.
void KeepToCodePage(QLineEdit* Edit, TTextRefusal Refused = {});

}  // namespace vx
