// The short way to the key of a record for the key expressions indexes
// mostly have: a character field (NAME), UPPER of one, DTOS of a date field,
// STR of a numeric field with constant width and decimals, text constants,
// and concatenations of these with "+" (CITY+NAME, DTOS(BORN)+NAME); and a
// key that is one numeric, date or logical field (AMOUNT, BORN). The
// key is made from the record's bytes directly, through byte tables, with
// no expression values and no allocation; it is the evaluator's key byte
// for byte. A record whose field text is not in the form the short way
// covers (a number written otherwise than the field writes it, a date that
// is no date for STR, a number too long for exact digits) is left to the
// evaluator: Make answers false for it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "dbf/DbfExprParser.h"

namespace vx {

class TStringField;
class TVxDbfFieldDef;

class TVxNtxKeyPlan {
 public:
  // Plans the key of a parsed key expression. False, leaving no plan, when
  // some part of it is not one the plan covers.
  bool Compile(const TDBFExprNode* Root);
  void Clear();
  bool Ready() const { return !FParts.empty(); }
  // The key's length.
  int Size() const { return FSize; }
  // The decimals of a key that is one number field; -1 for other keys.
  int NumberDecimals() const {
    return FParts.size() == 1 && FParts[0].Kind == TKind::Number ? FParts[0].Decimals : -1;
  }

  // The code pages: FieldText[b] is the program's byte of the stored field
  // byte b (the table's conversion of texts, identity when it has none);
  // Stored[t] is the key byte stored for the program's byte t (the index's
  // conversion of keys). Both tables have 256 entries.
  void SetCodePages(const unsigned char* FieldText, const unsigned char* Stored);

  // Writes the key of Record (Size() bytes) to Out: in the program's code
  // page, or as the index stores it. Fold gives the fold of UPPER when a
  // text folds two ways and the plan's fold is ufAuto (it is asked only
  // then). False: the evaluator makes this record's key.
  bool Make(const char* Record, char* Out, bool Stored, TDbfUpperFold Fold,
            const std::function<TDbfUpperFold()>& Resolve) const;

 private:
  enum class TKind : uint8_t { Text, Upper, Date, Str, Const, Number, Logical };
  struct TPart {
    TKind Kind;
    const TVxDbfFieldDef* Def = nullptr;
    int Offset = 0;    // of the field in the record
    int Length = 0;    // of the field
    int Width = 0;     // of the part in the key
    int Decimals = 0;  // Str, Number
    const TStringField* Text = nullptr;  // Text, Upper: the field
    std::vector<unsigned char> Bytes;  // Const, in the program's code page
  };
  bool AddFieldKey(const TDBFExprNode* Root);
  bool AddPart(const TDBFExprNode* Node);
  static bool FieldPart(const TDBFExprNode* Node, char Type, TPart& Part);
  bool NumberText(const TPart& Part, const unsigned char* Field, std::string_view& Magnitude, bool& Negative) const;
  bool MakeNumber(const TPart& Part, const unsigned char* Field, unsigned char* Out) const;

  std::vector<TPart> FParts;
  int FSize = 0;
  unsigned char FFieldText[256] = {};
  unsigned char FStored[256] = {};
  // The tables change no byte.
  bool FFieldTextPlain = false;
  bool FStoredPlain = false;
};

}  // namespace vx
