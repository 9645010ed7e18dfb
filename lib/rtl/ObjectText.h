// The class library's text notation of component streams (the text form of
// form files) to the binary stream (rtl/Filer.h) and back:
//
//   object Panel1: TPanel            (inherited / inline for the flags; "[n]" after
//     Left = 0                        the class gives the child position)
//     Caption = 'F'#245'lap'          strings: quoted pieces ('' is a quote) and #n
//     Font.Style = [fsBold]           character codes, joined by "+" across lines
//     Lines.Strings = (               lists
//       'first'
//       'second')
//     Rows = <                        collections: item [n] ... end
//       item
//         Size = 22
//       end>
//     Data = {0A1B}                   binary data in hexadecimal
//     Ratio = 1.5                     reals; suffix s single, d date, c currency
//     Amount = 15000c                  (a currency is written times 10000)
//     object Child: TLabel ... end
//   end
//
// Text is code page 1250. In a string, #n up to 255 is that byte of the code
// page; a string with a character code above 255 is a wide string (vaWString)
// whose #n are Unicode code points. Integers take the smallest integer type
// that holds them, other strings vaString (up to 255 bytes) or vaLString.
// Written text has lines ended by LF, two blanks of indentation a level, and
// strings cut into pieces of 64 characters; a wide string's characters
// above 255 or outside code page 1250 as #n with their Unicode code. Reals are written
// with the digits that read back the same value (denormals included).
//
// Binary to text to binary gives the same bytes: a stream whose text would
// read back otherwise is refused with EReadError. That is a name that is no
// identifier (or a word of the notation), and an encoding the text never
// makes: an integer or string in a wider type than it needs, a wide string
// without a character above 255, a UTF-8 string, a double, a real that is no
// canonical extended.
#pragma once

#include <string>

namespace vx {

class TStream;

// Converts the text at Input's position to a binary stream at Output's
// position. Raises EParserError "<what> on line <n>" for text that does not
// follow the notation.
void ObjectTextToBinary(TStream* Input, TStream* Output);
// Converts the binary stream at Input's position to text at Output's
// position. Raises EReadError for a damaged stream.
void ObjectBinaryToText(TStream* Input, TStream* Output);

// The same over strings of bytes.
std::string ObjectTextToBinary(const std::string& Text);
std::string ObjectBinaryToText(const std::string& Binary);

}  // namespace vx
