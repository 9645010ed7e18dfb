#include "dbf/NtxKeyPlan.h"

#include <cstring>

#include "data/Field.h"
#include "data/FieldTypes.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfFieldDefs.h"
#include "dbf/DbfNumberText.h"
#include "dbf/NtxFormat.h"
#include "rtl/AnsiStrings.h"

namespace vx {

namespace {

// UPPER's two folds of the program's code page.
struct TFoldTables {
  unsigned char Locale[256];
  unsigned char Ascii[256];
  TFoldTables() {
    for (int c = 0; c < 256; ++c) {
      Locale[c] = static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(c)));
      Ascii[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
};

const TFoldTables& Folds() {
  static const TFoldTables Tables;
  return Tables;
}

bool IsTextType(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo; }

std::string FunctionName(const TDBFExprNode* Node) { return UpperCase(VarToStr(Node->Data)); }

// A constant argument written as a whole number (a width or a number of
// decimals): the parser keeps a number's text.
bool ConstantInt(const TDBFExprNode* Node, int& Value) {
  if (Node->Kind != enConst) return false;
  const std::string Text = VarToStr(Node->Data);
  if (Text.empty() || Text.size() > 4 || Text.find_first_not_of("0123456789") != std::string::npos) return false;
  Value = std::stoi(Text);
  return true;
}

}  // namespace

void TVxNtxKeyPlan::Clear() {
  FParts.clear();
  FSize = 0;
}

bool TVxNtxKeyPlan::Compile(const TDBFExprNode* Root) {
  Clear();
  if (Root == nullptr || !(AddFieldKey(Root) || AddPart(Root))) {
    Clear();
    return false;
  }
  for (const TPart& Part : FParts) FSize += Part.Width;
  if (FSize < 1 || FSize > NtxMaxKeySize) {
    Clear();
    return false;
  }
  return true;
}

// A field node of a data field of the given DBF type.
bool TVxNtxKeyPlan::FieldPart(const TDBFExprNode* Node, char Type, TPart& Part) {
  if (Node->Kind != enField || Node->Field == nullptr || Node->Field->FieldKind() != fkData) return false;
  const auto* Def = static_cast<const TVxDbfFieldDef*>(Node->Field->EngineData());
  if (Def == nullptr || Def->field_type() != Type) return false;
  Part.Def = Def;
  Part.Offset = Def->Offset();
  Part.Length = Def->Storage();
  switch (Type) {
    case 'C': {
      // The evaluator's text: the field's bytes up to a NUL, converted as
      // the field converts, padded with blanks to the field's size.
      const auto* Text = dynamic_cast<const TStringField*>(Node->Field);
      if (Text == nullptr || Text->FixedChar() || Node->DataType != ftString || Node->DataSize != Part.Length)
        return false;
      Part.Text = Text;
      Part.Width = Part.Length;
      return true;
    }
    case 'D': return Node->DataType == ftDate && Part.Length == 8;
    case 'L': return Node->DataType == ftBoolean && Part.Length >= 1;
    case 'N':
      // Up to 15 characters: every value the field holds has exact digits.
      return (Node->DataType == ftSmallint || Node->DataType == ftInteger || Node->DataType == ftLargeint ||
              Node->DataType == ftFloat) &&
             Part.Length <= 15;
    default: return false;
  }
}

// A key that is one numeric, date or logical field: its key string.
bool TVxNtxKeyPlan::AddFieldKey(const TDBFExprNode* Root) {
  if (Root->Kind != enField || Root->Field == nullptr) return false;
  const auto* Def = static_cast<const TVxDbfFieldDef*>(Root->Field->EngineData());
  TPart Part;
  switch (Def ? Def->field_type() : ' ') {
    case 'N':
      Part.Kind = TKind::Number;
      if (!FieldPart(Root, 'N', Part)) return false;
      Part.Width = Part.Length;
      Part.Decimals = Part.Def->dec;
      break;
    case 'D':
      Part.Kind = TKind::Date;
      if (!FieldPart(Root, 'D', Part)) return false;
      Part.Width = 8;
      break;
    case 'L':
      Part.Kind = TKind::Logical;
      if (!FieldPart(Root, 'L', Part)) return false;
      Part.Width = 1;
      break;
    default: return false;
  }
  FParts.push_back(std::move(Part));
  return true;
}

bool TVxNtxKeyPlan::AddPart(const TDBFExprNode* Node) {
  if (Node->Kind == enOperator && Node->Operator == coAdd && IsTextType(Node->DataType) && Node->Left && Node->Right)
    return AddPart(Node->Left) && AddPart(Node->Right);
  TPart Part;
  switch (Node->Kind) {
    case enField:
      Part.Kind = TKind::Text;
      if (!FieldPart(Node, 'C', Part)) return false;
      break;
    case enConst: {
      // A numeric literal is a number: its key is the evaluator's.
      if (!VarIsStr(Node->Data) || Node->HasNumber) return false;
      const std::string Text = Node->Data.AsString();
      Part.Kind = TKind::Const;
      Part.Bytes.assign(Text.begin(), Text.end());
      Part.Width = static_cast<int>(Text.size());
      break;
    }
    case enFunc: {
      const std::string Name = FunctionName(Node);
      const size_t Args = Node->Args.size();
      if (Name == "UPPER" && Args == 1) {
        Part.Kind = TKind::Upper;
        if (!FieldPart(Node->Args[0], 'C', Part)) return false;
      } else if (Name == "DTOS" && Args >= 1) {
        Part.Kind = TKind::Date;
        if (!FieldPart(Node->Args[0], 'D', Part)) return false;
        Part.Width = 8;
      } else if (Name == "STR" && Args >= 1 && Args <= 3) {
        Part.Kind = TKind::Str;
        if (!FieldPart(Node->Args[0], 'N', Part)) return false;
        // STR's width and decimals: the field's, or the constants given (a
        // width alone asks for no decimals); decimals other than the
        // field's are the evaluator's work.
        Part.Width = Part.Length;
        Part.Decimals = Part.Def->dec;
        int Decimals = Args == 2 ? 0 : Part.Decimals;
        if (Args >= 2 && !ConstantInt(Node->Args[1], Part.Width)) return false;
        if (Args == 3 && !ConstantInt(Node->Args[2], Decimals)) return false;
        if (Decimals != Part.Decimals) return false;
        if (Part.Width < 1 || Part.Width > NtxMaxKeySize) return false;
      } else {
        return false;
      }
      break;
    }
    default: return false;
  }
  FParts.push_back(std::move(Part));
  return true;
}

void TVxNtxKeyPlan::SetCodePages(const unsigned char* FieldText, const unsigned char* Stored) {
  std::memcpy(FFieldText, FieldText, sizeof FFieldText);
  std::memcpy(FStored, Stored, sizeof FStored);
  FFieldTextPlain = FStoredPlain = true;
  for (int c = 0; c < 256; ++c) {
    FFieldTextPlain = FFieldTextPlain && FFieldText[c] == c;
    FStoredPlain = FStoredPlain && FStored[c] == c;
  }
}

// The number a field holds in its own form: blanks, an optional minus, the
// digits without leading zeros and, with decimals, the point and exactly
// that many digits; a blank field is 0. Magnitude: the number as
// TDbfNumberText writes it with the field's decimals (the text itself,
// without the sign); false for any other form, which is the evaluator's.
bool TVxNtxKeyPlan::NumberText(const TPart& Part, const unsigned char* Field, std::string_view& Magnitude,
                               bool& Negative) const {
  const int n = Part.Length;
  int i = 0;
  while (i < n && Field[i] == ' ') ++i;
  const char* Text = reinterpret_cast<const char*>(Field) + i;
  int Length = n - i;
  Negative = false;
  static const char Zeros[] = "0.00000000000000";
  if (Length == 0) {
    Magnitude = std::string_view(Zeros, Part.Decimals > 0 ? Part.Decimals + 2 : 1);
    return true;
  }
  int j = 0;
  Negative = Text[0] == '-';
  if (Negative) ++j;
  const int IntStart = j;
  while (j < Length && Text[j] >= '0' && Text[j] <= '9') ++j;
  const int IntDigits = j - IntStart;
  if (IntDigits == 0 || (IntDigits > 1 && Text[IntStart] == '0')) return false;
  bool NonZero = IntDigits > 1 || Text[IntStart] != '0';
  if (Part.Decimals > 0) {
    if (j >= Length || Text[j] != '.') return false;
    ++j;
    const int FracStart = j;
    while (j < Length && Text[j] >= '0' && Text[j] <= '9') NonZero |= Text[j++] != '0';
    if (j - FracStart != Part.Decimals) return false;
  }
  if (j != Length || (Negative && !NonZero)) return false;
  Magnitude = std::string_view(Text + IntStart, static_cast<size_t>(Length - IntStart));
  return true;
}

// STR: the number's text in the width; a numeric key: its key form
// (DbfPutNumber).
bool TVxNtxKeyPlan::MakeNumber(const TPart& Part, const unsigned char* Field, unsigned char* Out) const {
  std::string_view Magnitude;
  bool Negative = false;
  if (!NumberText(Part, Field, Magnitude, Negative)) return false;
  DbfPutNumber(true, Negative, Magnitude, reinterpret_cast<char*>(Out), Part.Width,
               Part.Kind == TKind::Str ? TDbfNumberForm::Str : TDbfNumberForm::Key);
  return true;
}

bool TVxNtxKeyPlan::Make(const char* Record, char* Out, bool Stored, TDbfUpperFold Fold,
                         const std::function<TDbfUpperFold()>& Resolve) const {
  const auto* Rec = reinterpret_cast<const unsigned char*>(Record);
  auto* p = reinterpret_cast<unsigned char*>(Out);
  const TFoldTables& Tables = Folds();
  for (const TPart& Part : FParts) {
    const unsigned char* Field = Rec + Part.Offset;
    switch (Part.Kind) {
      case TKind::Text:
      case TKind::Upper: {
        // The field's settings as they are now: a fixed-width field trims.
        if (Part.Text->FixedChar()) return false;
        const unsigned char* Code = Part.Text->Transliterate() && !FFieldTextPlain ? FFieldText : nullptr;
        if (Part.Kind == TKind::Text && !Code && (!Stored || FStoredPlain)) {
          // The bytes as they stand, up to a NUL, padded with blanks.
          const void* Nul = std::memchr(Field, 0, static_cast<size_t>(Part.Length));
          const int End = Nul ? static_cast<int>(static_cast<const unsigned char*>(Nul) - Field) : Part.Length;
          std::memcpy(p, Field, static_cast<size_t>(End));
          if (End < Part.Width) std::memset(p + End, ' ', static_cast<size_t>(Part.Width - End));
          p += Part.Width;
          break;
        }
        auto TextOf = [&](int i) { return Code ? Code[Field[i]] : Field[i]; };
        // The text ends at a NUL (of the field or of its conversion).
        int End = 0;
        while (End < Part.Length && Field[End] != 0 && TextOf(End) != 0) ++End;
        const unsigned char* Up = nullptr;
        if (Part.Kind == TKind::Upper) {
          TDbfUpperFold F = Fold;
          for (int i = 0; F == ufAuto && i < End; ++i)
            if (Tables.Locale[TextOf(i)] != Tables.Ascii[TextOf(i)]) F = Resolve ? Resolve() : ufLocale;
          Up = F == ufAscii ? Tables.Ascii : Tables.Locale;
        }
        for (int i = 0; i < End; ++i) {
          unsigned char t = TextOf(i);
          if (Up) t = Up[t];
          *p++ = Stored ? FStored[t] : t;
        }
        const unsigned char Blank = Stored ? FStored[' '] : ' ';
        for (int i = End; i < Part.Width; ++i) *p++ = Blank;
        break;
      }
      case TKind::Date: {
        double Native = 0;
        const bool Valid = DbfGetFieldData(*Part.Def, Rec, &Native);
        for (int i = 0; i < 8; ++i) {
          const unsigned char t = Valid ? Field[i] : ' ';
          *p++ = Stored ? FStored[t] : t;
        }
        break;
      }
      case TKind::Logical: {
        bool Value = false;
        const unsigned char t = DbfLogicalByte(Field[0], Value) && Value ? 'T' : 'F';
        *p++ = Stored ? FStored[t] : t;
        break;
      }
      case TKind::Str:
      case TKind::Number:
        if (!MakeNumber(Part, Field, p)) return false;
        if (Stored && !FStoredPlain)
          for (int i = 0; i < Part.Width; ++i) p[i] = FStored[p[i]];
        p += Part.Width;
        break;
      case TKind::Const:
        for (unsigned char t : Part.Bytes) *p++ = Stored ? FStored[t] : t;
        break;
    }
  }
  return true;
}

}  // namespace vx
