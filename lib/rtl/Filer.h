// The class library's binary component stream ("TPF0", the format of form
// files), shared by its reader (rtl/Reader.h) and writer (rtl/Writer.h).
//
// Layout (all integers little-endian):
//   stream     := "TPF0" component
//   component  := [prefix] ClassName:shortstr Name:shortstr property* 00 component* 00
//   prefix     := byte F0|flags (flags: 1 inherited, 2 child position, 4 inline)
//                 [value: the child position, an integer value, when flag 2]
//   property   := Name:shortstr value (Name may be a path: "Font.Name")
//   shortstr   := length:u8 bytes
//   value      := type:u8 data, the type one of TValueType:
//     vaNull 0, vaNil 13, vaFalse 8, vaTrue 9      no data
//     vaList 1                                      value* 00
//     vaInt8 2, vaInt16 3, vaInt32 4, vaInt64 19    signed integer of 1, 2, 4, 8 bytes
//     vaExtended 5                                  80-bit real (10 bytes)
//     vaSingle 15, vaDouble 21, vaDate 17           4-byte real, 8-byte real, 8-byte TDateTime
//     vaCurrency 16                                 8-byte integer, the value times 10000
//     vaString 6, vaIdent 7                         shortstr (code page 1250)
//     vaLString 12, vaUTF8String 20                 length:u32 bytes (1250, UTF-8)
//     vaWString 18                                  length:u32 UTF-16 code units
//     vaBinary 10                                   length:u32 bytes
//     vaSet 11                                      shortstr* and an empty shortstr
//     vaCollection 14                               item* 00, item := [integer value] vaList property* 00
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/Object.h"
#include "rtl/Set.h"

namespace vx {

class TStream;
class TReader;
class TWriter;
class TComponent;
class TPersistent;

enum TValueType : uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary,
  vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String,
  vaDouble
};

enum TFilerFlag { ffInherited, ffChildPos, ffInline };
using TFilerFlags = Set<TFilerFlag>;

inline constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

// What reading and writing have in common: the stream, the root component,
// and the hooks through which a class streams data of its own
// (TPersistent::DefineProperties).
class TFiler : public TObject {
  VX_CLASS(TFiler, TObject)

 public:
  explicit TFiler(TStream* Stream) : FStream(Stream) {}

  // A property the class reads and writes itself: the reader calls ReadData
  // when it meets Name; the writer writes Name and calls WriteData when
  // HasData.
  virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;
  // The same for raw bytes (a vaBinary value): the procedures read or write
  // the data through a stream that holds exactly them.
  virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;

  TStream* Stream() const { return FStream; }
  TComponent* Root() const { return FRoot; }
  // The component whose owned components references are resolved in.
  TComponent* LookupRoot() const { return FLookupRoot; }
  // The ancestor's counterpart of what is being written: always nullptr here
  // (forms are written whole), kept for the DefineProperties that ask it.
  TPersistent* Ancestor() const { return nullptr; }

 protected:
  TStream* FStream;
  TComponent* FRoot = nullptr;
  TComponent* FLookupRoot = nullptr;
};

// The 80-bit extended real of the format, from and to a long double.
void ExtendedToBytes(long double Value, unsigned char Bytes[10]);
long double BytesToExtended(const unsigned char Bytes[10]);

}  // namespace vx
