/*
 * Builds filter conditions for a dataset, turns them into filter text or tests them against the
 * current record, and keeps them as named templates in an ini-style file. TVxDBFilterItem holds
 * one condition (condition, operator, field name, value) and parses its value once into up to
 * three integer and float slots. TVxDBFilterDialog owns the items, an extended expression and a
 * dataset link kept valid by free notification. Expression and FilterExpression join the items'
 * texts, and RecordMatches tests items whose operator is not in FFilterExprOp. Execute shows the
 * window and restores the old state if it is cancelled, or applies FilterExpression to the dataset
 * in fmFilterDataset mode. Templates go through TTemplateFile, which escapes section names and
 * values.
 */
#include "datagrid/VxDBFltr.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "core/ExprState.h"
#include "core/Expression.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "core/TextFile.h"
#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "data/Field.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"
#include "rtl/NumConv.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"

namespace vx {

namespace {

// FilterOperatorText indexes this table by the TVxFilterOperator value, so its eleven entries
// follow the enum's order.
const char* const kOperatorTexts[] = {"=", "<>", "<=", ">=", "<", ">", "IS NULL", "IS NOT NULL", "IN", "", "LIKE"};
// Message numbers passed to GetMessageText to get the operator captions, one for each entry of
// kOperatorTexts at the same index.
constexpr int kOperatorCodes[] = {497, 498, 499, 500, 501, 502, 503, 504, 505, 506, 507};

// Process-wide, as the captions of a system may replace them: loaded at each
// construction of a component; the like text follows the last IsSQLBased write.
struct TFilterTexts {
  std::string OperatorCaptions[11];
  std::string ConditionCaptions[2];
  // FilterOperatorText returns this for foLike instead of the table's entry; SetIsSQLBased
  // switches it between "LIKE" and "=".
  std::string LikeText = "LIKE";
};

TFilterTexts& Texts() {
  static TFilterTexts T;
  return T;
}

// Each run overwrites all eleven operator captions and both condition captions, so every dialog
// shows the texts of the latest load.
void LoadFilterCaptions() {
  for (int I = 0; I < 11; ++I) Texts().OperatorCaptions[I] = GetMessageText(kOperatorCodes[I]);
  Texts().ConditionCaptions[foOr] = GetMessageText(508);
  Texts().ConditionCaptions[foAnd] = GetMessageText(509);
}

// Separates a template line's four fields: condition, operator, field name and value. Lines are
// split with a limit of four, so a separator inside the value stays in the value.
const char* const kSeparator = ";$;";

// The leading number of a text, as Val reads it; "," stands for the decimal point.
long double LeadingFloat(std::string Text) {
  for (char& C : Text)
    if (C == ',') C = '.';
  long double V = 0;
  int Code = 0;
  Val(Text, V, Code);
  return V;
}

int64_t LeadingInt(const std::string& Text) {
  int64_t V = 0;
  int Code = 0;
  Val(Text, V, Code);
  return V;
}

bool IsIntegerField(TFieldType T) {
  return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint;
}
bool IsFloatField(TFieldType T) { return T == ftFloat || T == ftCurrency || T == ftBCD; }
// Operators that compare by equality or order: every value up to foLargeThan in the enum, plus
// foBetween. Only these give number literals and number comparisons on numeric fields.
bool IsNumericOperator(TVxFilterOperator Op) { return Op <= foLargeThan || Op == foBetween; }

// Wraps the text in single quotes and doubles each quote inside it, so it's becomes 'it''s'.
std::string Quoted(const std::string& Text) {
  std::string R = "'";
  for (char C : Text) {
    R += C;
    if (C == '\'') R += '\'';
  }
  return R + "'";
}

std::string FloatLiteral(long double V) {
  char Buf[64];
  // Uses up to 18 significant digits in fixed or exponent form, whichever %g picks; 2.5 is written
  // as "2.5".
  std::snprintf(Buf, sizeof Buf, "%.18Lg", V);
  return Buf;
}

// Splits into at most MaxParts pieces, and the last piece keeps the rest. MaxParts 0 means no
// limit, because R.size()+1 is never 0. At least one piece is always returned, and empty text
// gives {""}. Example: "1,5,9,12" with 3 gives "1", "5" and "9,12".
std::vector<std::string> SplitAt(const std::string& Text, const std::string& Sep, size_t MaxParts) {
  std::vector<std::string> R;
  size_t From = 0;
  for (;;) {
    // Stops one piece short, so the final push takes the whole remainder, separators included.
    if (R.size() + 1 == MaxParts) break;
    const size_t At = Text.find(Sep, From);
    if (At == std::string::npos) break;
    R.push_back(Text.substr(From, At - From));
    From = At + Sep.size();
  }
  R.push_back(Text.substr(From));
  return R;
}

}  // namespace

std::string FilterOperatorCaption(TVxFilterOperator Op) { return Texts().OperatorCaptions[Op]; }
std::string FilterOperatorText(TVxFilterOperator Op) {
  return Op == foLike ? Texts().LikeText : kOperatorTexts[Op];
}
std::string FilterConditionCaption(TVxCondition C) { return Texts().ConditionCaptions[C]; }
// Both texts are five characters with blanks around the word; JoinedText adds one more blank in
// front.
std::string FilterConditionText(TVxCondition C) { return C == foOr ? " OR  " : " AND "; }

// --- Escaping of template files -------------------------------------------------

std::string EscapeTemplateText(const std::string& Text) {
  size_t Kept = Text.size();
  while (Kept > 0 && Text[Kept - 1] == ' ') --Kept;
  std::string R;
  for (size_t I = 0; I < Kept; ++I) {
    switch (Text[I]) {
      case '\\': R += "\\\\"; break;
      case '\r': R += "\\r"; break;
      case '\n': R += "\\n"; break;
      case '[': R += "\\("; break;
      case ']': R += "\\)"; break;
      default: R += Text[I];
    }
  }
  for (size_t I = Kept; I < Text.size(); ++I) R += "\\s";
  return R;
}

// Reverses EscapeTemplateText. A backslash at the very end is copied unchanged, and so is one
// followed by any other character, so "\x" stays "\x".
std::string UnescapeTemplateText(const std::string& Text) {
  std::string R;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\\' || I + 1 == Text.size()) {
      R += Text[I];
      continue;
    }
    switch (Text[I + 1]) {
      case '\\': R += '\\'; break;
      case 'r': R += '\r'; break;
      case 'n': R += '\n'; break;
      case '(': R += '['; break;
      case ')': R += ']'; break;
      case 's': R += ' '; break;
      default: R += Text[I]; continue;  // not an escape: the backslash stays as written
    }
    // Skips the escape's second character, which has already been turned into its output.
    ++I;
  }
  return R;
}

// --- TVxDBFilterItem ------------------------------------------------------------

VX_CLASS_IMPL(TVxDBFilterItem) {
  P.Prop("Condition", &TVxDBFilterItem::Condition, &TVxDBFilterItem::SetCondition).Default(foAnd);
  P.Prop("Operator", &TVxDBFilterItem::Operator, &TVxDBFilterItem::SetOperator).Default(foEqual);
  P.Prop("FieldName", &TVxDBFilterItem::FieldName, &TVxDBFilterItem::SetFieldName);
  P.Prop("Value", &TVxDBFilterItem::Value, &TVxDBFilterItem::SetValue);
}

TVxDBFilterItem::TVxDBFilterItem(TCollection* Collection) : TCollectionItem(Collection) {}

// Finds the owning dialog through the owned collection. It is nullptr for an item that is not in a
// TVxDBFilterDialog's collection, and FieldCaption and Expression then fall back to the bare field
// name and default settings.
TVxDBFilterDialog* TVxDBFilterItem::Filter() const {
  auto* C = dynamic_cast<TOwnedCollection*>(Collection());
  return C ? dynamic_cast<TVxDBFilterDialog*>(C->GetOwner()) : nullptr;
}

// Slot 0 is parsed from the whole value, slot 1 from the text before the first comma and slot 2
// from the text between the first and second commas. For "10,20", FPart1 is "10" and FPart2 is
// "20", which foBetween uses as its bounds. A piece after a second comma goes into no part.
void TVxDBFilterItem::SetValue(const std::string& Value) {
  FValue = Value;
  const std::vector<std::string> Parts = SplitAt(Value, ",", 3);
  FPart1 = Parts[0];
  FPart2 = Parts.size() > 1 ? Parts[1] : std::string();
  // The slot order (0 value, 1 lower, 2 upper) must match the indices used by Expression's Literal
  // and by RecordMatches' Compare.
  const std::string* Texts[] = {&FValue, &FPart1, &FPart2};
  for (int I = 0; I < 3; ++I) {
    FInt[I] = LeadingInt(*Texts[I]);
    FFloat[I] = LeadingFloat(*Texts[I]);
  }
}

std::string TVxDBFilterItem::FieldCaption() const {
  TVxDBFilterDialog* F = Filter();
  return F ? F->FieldCaption(FFieldName) : FFieldName;
}

// When a field name is set, the display name is the full expression, so it goes through
// CheckFieldName and can raise DatabaseError.
std::string TVxDBFilterItem::GetDisplayName() {
  return FFieldName.empty() ? TCollectionItem::GetDisplayName() : Expression();
}

// Copies through SetValue so that the parts and parsed numbers are rebuilt instead of copied.
void TVxDBFilterItem::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TVxDBFilterItem*>(Source)) {
    FCondition = S->FCondition;
    FOperator = S->FOperator;
    FFieldName = S->FFieldName;
    SetValue(S->FValue);
    return;
  }
  TCollectionItem::Assign(Source);
}

// The field name is checked first, so an invalid name raises before any text is built. Without an
// owner, dataset or field the type is ftUnknown, and every literal is quoted.
std::string TVxDBFilterItem::Expression() const {
  TVxDBFilterDialog* Owner = Filter();
  TField* Field = nullptr;
  if (Owner) {
    Owner->CheckFieldName(FFieldName);
    if (Owner->Dataset()) Field = Owner->Dataset()->FindField(FFieldName);
  }
  const TFieldType Type = Field ? Field->DataType() : ftUnknown;
  // A number of a numeric field goes in as a number, as the in-memory test compares it.
  auto Literal = [&](int Part, const std::string& Text) {
    // Example: an ftInteger field Qty with foNonLess and value "5", where OperatorText is ">=",
    // gives " (Qty >= 5)". On a text field it would be " (Qty >= '5')".
    if (IsNumericOperator(FOperator) && IsIntegerField(Type)) return IntToStr(FInt[Part]);
    if (IsNumericOperator(FOperator) && IsFloatField(Type)) return FloatLiteral(FFloat[Part]);
    return Quoted(Text);
  };
  const std::string& F = FFieldName;
  const std::string Base = " (" + F + " " + OperatorText() + " ";
  switch (FOperator) {
    case foNull:
    case foNotNull: return Base + ")";
    case foIn: {
      std::string List;
      // Splits the whole value with no limit. On an integer field each member is written as a
      // number, and on other fields "a,b" gives ('a','b').
      for (const std::string& Member : SplitAt(FValue, ",", 0)) {
        if (!List.empty()) List += ",";
        List += IsIntegerField(Type) ? IntToStr(LeadingInt(Member)) : Quoted(Member);
      }
      return Base + "(" + List + "))";
    }
    // Takes its bounds from Part1 and Part2. The outer parentheses keep the inner AND inside one
    // term when the items are joined with OR.
    case foBetween: return "(" + Base + ">=" + Literal(1, FPart1) + ") AND (" + F + "<=" + Literal(2, FPart2) + "))";
    case foLike: {
      // Without an owner the defaults are "%" and SQL. In SQL mode "abc" becomes '%abc%';
      // otherwise only the trailing wildcard is added, giving 'abc%'.
      const std::string W = Owner ? Owner->WildCard() : "%";
      const bool Sql = Owner ? Owner->IsSQLBased() : true;
      return Base + " " + Quoted((Sql ? W : "") + FValue + W) + ")";
    }
    default: return Base + Literal(0, FValue) + ")";
  }
}

// --- TVxDBFilterItems -------------------------------------------------------------

VX_CLASS_IMPL(TVxDBFilterItems) {}

TVxDBFilterItems::TVxDBFilterItems(TVxDBFilterDialog* Owner)
    : TOwnedCollection(Owner, TVxDBFilterItem::StaticClass()) {}

// --- TVxDBFilterDialog ------------------------------------------------------------

VX_CLASS_IMPL(TVxDBFilterDialog) {
  P.Prop("Caption", &TVxDBFilterDialog::Caption, &TVxDBFilterDialog::SetCaption);
  P.Prop("Dataset", &TVxDBFilterDialog::Dataset, &TVxDBFilterDialog::SetDataset);
  P.Prop("FileName", &TVxDBFilterDialog::FileName, &TVxDBFilterDialog::SetFileName);
  P.Prop("SablonName", &TVxDBFilterDialog::SablonName, &TVxDBFilterDialog::SetSablonName);
  P.Prop("FilterMode", &TVxDBFilterDialog::FilterMode, &TVxDBFilterDialog::SetFilterMode).Default(fmExpression);
  P.Prop("ExtendedExpression", &TVxDBFilterDialog::ExtendedExpression, &TVxDBFilterDialog::SetExtendedExpression);
  P.Prop("WildCard", &TVxDBFilterDialog::WildCard, &TVxDBFilterDialog::SetWildCard);
  P.Prop("IsSQLBased", &TVxDBFilterDialog::IsSQLBased, &TVxDBFilterDialog::SetIsSQLBased).Default(true);
  P.Prop("Style", &TVxDBFilterDialog::Style, &TVxDBFilterDialog::SetStyle).Default(fsEasy);
  P.Prop("OnBeforeExecute", &TVxDBFilterDialog::OnBeforeExecute);
  P.Prop("OnAfterExecute", &TVxDBFilterDialog::OnAfterExecute);
  P.Prop("OnShow", &TVxDBFilterDialog::OnShow);
  P.Prop("OnLoadFilter", &TVxDBFilterDialog::OnLoadFilter);
  P.Prop("OnSaveFilter", &TVxDBFilterDialog::OnSaveFilter);
  P.Prop("OnExpression", &TVxDBFilterDialog::OnExpression);
  P.Prop("OnValue", &TVxDBFilterDialog::OnValue);
}

// As constructed, FFilterExprOp holds all eleven operators, so every item goes into
// FilterExpression and RecordMatches tests none of them until the set is changed.
TVxDBFilterDialog::TVxDBFilterDialog(TComponent* AOwner)
    : TComponent(AOwner),
      FAllowedFields(std::make_unique<TStringList>()),
      FCaptionsFields(std::make_unique<TStringList>()),
      FFilters(std::make_unique<TVxDBFilterItems>(this)),
      FExpr(std::make_unique<TVxExpression>(nullptr)),
      FFilterExprOp{foEqual, foNonEqual, foNonMore, foNonLess, foLessThan, foLargeThan, foNull, foNotNull, foIn, foBetween,
                    foLike},
      FOptions{foLoadFrom, foSaveAs, foSablon},
      FValueList(std::make_unique<TStringList>()) {
  // Reloads the shared captions, which replaces what any other dialog loaded before.
  LoadFilterCaptions();
}

// Dropping the dataset removes this dialog's free notification from it.
TVxDBFilterDialog::~TVxDBFilterDialog() { SetDataset(nullptr); }

// FreeNotification pairs with Notification below, which clears FDataset when the dataset is
// removed, so the pointer never outlives it.
void TVxDBFilterDialog::SetDataset(TDataSet* Value) {
  if (Value == FDataset) return;
  if (FDataset) FDataset->RemoveFreeNotification(this);
  FDataset = Value;
  if (FDataset) FDataset->FreeNotification(this);
}

void TVxDBFilterDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataset) FDataset = nullptr;
}

void TVxDBFilterDialog::SetIsSQLBased(bool Value) {
  FIsSQLBased = Value;
  Texts().LikeText = Value ? "LIKE" : "=";
}

const std::string& TVxDBFilterDialog::ExtendedExpression() const { return FExpr->Expression(); }

void TVxDBFilterDialog::SetExtendedExpression(const std::string& Value) {
  // A fresh component drops the old code and both error codes.
  FExpr = std::make_unique<TVxExpression>(nullptr);
  FExpr->SetExpression(Value);
  // Only non-empty text is checked. Empty text makes RecordMatches skip the extended test, and its
  // result is read later through CompileError.
  if (!Value.empty()) FExpr->CheckSyntax();
}

// Only letters, digits, underscore and bytes of 0x80 or above are allowed, so an empty name or one
// with a blank such as "Order Date" raises even if the dataset has that field. Without a dataset
// only the character test applies.
void TVxDBFilterDialog::CheckFieldName(const std::string& Name) const {
  bool Plain = !Name.empty();
  for (unsigned char C : Name)
    if (!(std::isalnum(C) || C == '_' || C >= 0x80)) Plain = false;
  if (!Plain || (FDataset && !FDataset->FindField(Name)))
    DatabaseError(Format(SFieldNotFound, {Name}), FDataset);
}

// The first kept item's condition is never written. Items A and B with B set to OR give A's
// expression, a blank, " OR  ", then B's expression.
std::string TVxDBFilterDialog::JoinedText(bool OnlyExprOps) const {
  std::string R;
  bool First = true;
  for (int I = 0; I < FFilters->Count(); ++I) {
    TVxDBFilterItem* Item = FFilters->Items(I);
    if (OnlyExprOps && !FFilterExprOp.Contains(Item->Operator())) continue;
    if (!First) {
      R += ' ';
      R += Item->ConditionText();
    }
    R += Item->Expression();
    First = false;
  }
  return R;
}

std::string TVxDBFilterDialog::Expression() const { return JoinedText(false); }
std::string TVxDBFilterDialog::FilterExpression() const { return JoinedText(true); }

// Looks in three places in order: a "Name=Caption" entry in FCaptionsFields, then the field's
// DisplayLabel, then the name itself.
std::string TVxDBFilterDialog::FieldCaption(const std::string& FieldName) const {
  const std::string Caption = FCaptionsFields->Values(FieldName);
  if (!Caption.empty()) return Caption;
  if (FDataset)
    if (TField* F = FDataset->FindField(FieldName)) return F->DisplayLabel();
  return FieldName;
}

// The extended expression sets Accept outright; a compile or run error left from earlier makes it
// false. The tested items can then only turn Accept to false, and if no item is tested the
// caller's value stays.
void TVxDBFilterDialog::RecordMatches(bool& Accept) {
  if (!ExtendedExpression().empty()) {
    if (FExpr->CompileError() != 0 || FExpr->RunError() != 0) {
      Accept = false;
    } else {
      // The expression reads its fields from the dataset set here, and TFinally clears it again
      // even when ExecuteToVariant or the run-error check throws.
      SetExprDataSet(FDataset);
      TFinally Reset([] { SetExprDataSet(nullptr); });
      Variant V;
      FExpr->ExecuteToVariant(V);
      if (FExpr->RunError() != 0) throw Exception(FExpr->RunErrorText());
      Accept = V.AsBoolean();
    }
  }
  // The conditions tested here, AND before OR as in the filter text: the
  // terms joined by AND form a group, and the groups are joined by OR.
  bool Any = false, Groups = false, Group = true;
  for (int I = 0; I < FFilters->Count(); ++I) {
    TVxDBFilterItem* Item = FFilters->Items(I);
    if (FFilterExprOp.Contains(Item->Operator())) continue;
    // Any tested item without a dataset raises, and the error names that item's field.
    if (!FDataset) DatabaseError(Format(SFieldNotFound, {Item->FieldName()}), this);
    TField* Field = FDataset->FieldByName(Item->FieldName());
    const std::string T = Field->Text();
    const TFieldType Type = Field->DataType();
    const TVxFilterOperator Op = Item->Operator();
    bool R = false;
    auto Compare = [Op, Item](auto N, auto Value, auto Lo, auto Hi) {
      switch (Op) {
        case foEqual: return N == Value;
        case foNonEqual: return N != Value;
        case foNonMore: return N <= Value;
        case foNonLess: return N >= Value;
        case foLessThan: return N < Value;
        case foLargeThan: return N > Value;
        case foBetween: return Lo <= N && N <= Hi;
        default: (void)Item; return false;
      }
    };
    if (IsNumericOperator(Op) && IsIntegerField(Type)) {
      // A null or empty field counts as 0, so foEqual with "0" also matches empty rows.
      const int64_t N = Field->IsNull() || T.empty() ? 0 : LeadingInt(T);
      R = Compare(N, Item->IntValue(0), Item->IntValue(1), Item->IntValue(2));
    } else if (IsNumericOperator(Op) && IsFloatField(Type)) {
      const long double N = Field->IsNull() || T.empty() ? 0 : LeadingFloat(T);
      R = Compare(N, Item->FloatValue(0), Item->FloatValue(1), Item->FloatValue(2));
    } else if (Op == foNull || Op == foNotNull) {
      R = Field->IsNull() == (Op == foNull);
    } else if (Op == foIn) {
      for (const std::string& Member : SplitAt(Item->Value(), ",", 0))
        if (IsIntegerField(Type) ? !T.empty() && LeadingInt(Member) == LeadingInt(T) : Member == T) R = true;
    } else if (Op == foLike) {
      // Here foLike is a plain substring test that ignores the wildcard, so the value "ab" matches
      // "cab".
      R = T.find(Item->Value()) != std::string::npos;
    } else {
      // Numeric operators on fields that are not numeric compare the texts as strings, so "10" <
      // "9" holds.
      R = Compare(T, Item->Value(), Item->Part1(), Item->Part2());
    }
    // The first item always goes to the else branch, so its condition is ignored. Example: A
    // false, B (OR) true, C (AND) false. A leaves Group false, B moves false into Groups and
    // starts Group at true, and C makes Group false, so the result is false.
    if (Any && Item->Condition() == foOr) {
      Groups = Groups || Group;
      Group = R;
    } else {
      Group = Group && R;
    }
    Any = true;
  }
  if (Any) Accept = Accept && (Groups || Group);
}

// OnAfterExecute runs through TFinally even when the window throws. A throw restores the items and
// the extended expression, then re-raises.
bool TVxDBFilterDialog::Execute() {
  if (OnBeforeExecute) OnBeforeExecute(this);
  // The window edits the conditions in place; a cancelled window gives the old ones back.
  TVxDBFilterItems Saved(this);
  Saved.Assign(FFilters.get());
  const std::string SavedExpression = ExtendedExpression();
  const std::string SavedSablon = FSablonName;
  bool Result = false;
  {
    TFinally After([this] {
      if (OnAfterExecute) OnAfterExecute(this);
    });
    try {
      Result = ShowFilterWindow(this);
    } catch (...) {
      FFilters->Assign(&Saved);
      SetExtendedExpression(SavedExpression);
      throw;
    }
    if (!Result) {
      FFilters->Assign(&Saved);
      SetExtendedExpression(SavedExpression);
      FSablonName = SavedSablon;
    } else if (FFilterMode == fmFilterDataset && FDataset) {
      FDataset->SetFiltered(false);
      FDataset->SetFilter(FilterExpression());
      FDataset->SetFiltered(true);
    }
  }
  return Result;
}

// --- Templates ----------------------------------------------------------------------

namespace {

// The template file, read and written without macros; values and section
// names are escaped (see EscapeTemplateText).
struct TTemplateFile {
  TVxIniFile Ini{nullptr};
  // When writing, a missing file is created first. After that, a file that does not exist, is not
  // open once the lock is taken, or is read-only for writing raises a file error.
  explicit TTemplateFile(const std::string& FileName, bool ForWriting) {
    if (FileName.empty()) throw Exception("Nincs megadva a sablon állomány");
    Ini.SetConverting(false);
    if (ForWriting && !FileExists(FileName)) Ini.OpenFile(FileName, true);
    if (!FileExists(FileName)) throw EFOpenError("Cannot open file \"" + FileName + "\"");
    Ini.SetFileName(FileName);
    Ini.SetLock(true);
    if (!Ini.TextFile()->IsOpen()) throw EFOpenError("Cannot open file \"" + FileName + "\"");
    if (ForWriting && Ini.TextFile()->ReadOnly()) throw EFCreateError("Cannot write file \"" + FileName + "\"");
  }
  // A protected file is never written (the file window's "Írásvédett").
  void CheckNotProtected() {
    // Reads the Protect key of the "Main" section; SaveTemplate refuses "Main" as a template name.
    if (Ini.ReadBool("Main", "Protect", false)) throw Exception(GetMessageText(526));
  }
  // The section name is escaped before the lookup, so the template "A[1]" is read from section
  // "A\(1\)", and the value is unescaped after reading.
  std::string Read(const std::string& Name, const std::string& Key) {
    return UnescapeTemplateText(Ini.ReadString(EscapeTemplateText(Name), Key, ""));
  }
  void Write(const std::string& Name, const std::string& Key, const std::string& Value) {
    TStringList Line;
    Line.Add(EscapeTemplateText(Value));
    Ini.WriteKeyValues(EscapeTemplateText(Name), Key, &Line);
  }
};

}  // namespace

// With no allowed-field list, a field counts only if the dataset has it, so nothing counts without
// a dataset. A non-empty list is used on its own, without the dataset.
bool TVxDBFilterDialog::FieldUsable(const std::string& Name) const {
  if (FAllowedFields->Count() == 0) return FDataset && FDataset->FindField(Name);
  return FAllowedFields->IndexOf(Name) >= 0;
}

// Reads Filter0, Filter1 and onward until the first missing or empty key, so if Filter1 is
// missing, Filter2 is never seen. The template needs at least one line or a non-empty Extended
// text, which excludes a bare "Main" section.
bool TVxDBFilterDialog::IsTemplateCompatible(const std::string& Name) {
  TTemplateFile File(FFileName, false);
  int N = 0;
  for (;; ++N) {
    const std::string Line = File.Read(Name, "Filter" + std::to_string(N));
    if (Line.empty()) break;
    const std::vector<std::string> Parts = SplitAt(Line, kSeparator, 4);
    if (Parts.size() < 4 || !FieldUsable(Parts[2])) return false;
  }
  return N > 0 || !File.Read(Name, "Extended").empty();
}

void TVxDBFilterDialog::LoadTemplate(const std::string& Name) {
  if (!IsTemplateCompatible(Name)) throw Exception("Inkompatibilis sablont nem lehet betölteni");
  TTemplateFile File(FFileName, false);
  // Read every line first: an unknown member name fails the load before
  // anything changes.
  TVxDBFilterItems Loaded(this);
  for (int N = 0;; ++N) {
    const std::string Line = File.Read(Name, "Filter" + std::to_string(N));
    if (Line.empty()) break;
    const std::vector<std::string> Parts = SplitAt(Line, kSeparator, 4);
    // The names must be enum member names as SaveTemplate writes them with ValueName; an unknown
    // name gives -1.
    const int C = EnumTypeOf(TVxCondition{}).Value(Parts[0]);
    const int Op = EnumTypeOf(TVxFilterOperator{}).Value(Parts[1]);
    if (C < 0 || Op < 0) throw EPropertyError("Invalid property value");
    CheckFieldName(Parts[2]);
    TVxDBFilterItem* Item = Loaded.Add();
    Item->SetCondition(static_cast<TVxCondition>(C));
    Item->SetOperator(static_cast<TVxFilterOperator>(Op));
    Item->SetFieldName(Parts[2]);
    Item->SetValue(Parts[3]);
  }
  const std::string Extended = File.Read(Name, "Extended");
  // State changes only after every line has parsed. The extended expression is set last, which
  // rebuilds and checks the expression component.
  FFilters->Assign(&Loaded);
  SetExtendedExpression(Extended);
  FSablonName = Name;
}

// An empty name takes the first free name among "Filter", "Filter1", "Filter2" and so on: if
// "Filter" exists, N=1 tries "Filter1", and so on.
void TVxDBFilterDialog::SaveTemplate(const std::string& Name) {
  TTemplateFile File(FFileName, true);
  File.CheckNotProtected();
  std::string Used = Name;
  if (Used.empty()) {
    TStringList Sections;
    File.Ini.ReadSections(&Sections);
    Used = "Filter";
    for (int N = 1; Sections.IndexOf(EscapeTemplateText(Used)) >= 0; ++N) Used = "Filter" + std::to_string(N);
  }
  if (EscapeTemplateText(Used) == "Main") throw Exception("A \"Main\" név nem lehet sablon neve");
  // Erasing the section before adding it drops any FilterN keys left from an older, longer
  // template of the same name.
  File.Ini.EraseSection(EscapeTemplateText(Used));
  File.Ini.AddSection(EscapeTemplateText(Used));
  for (int I = 0; I < FFilters->Count(); ++I) {
    TVxDBFilterItem* Item = FFilters->Items(I);
    CheckFieldName(Item->FieldName());
    File.Write(Used, "Filter" + std::to_string(I),
               EnumTypeOf(TVxCondition{}).ValueName(Item->Condition()) + kSeparator +
                   EnumTypeOf(TVxFilterOperator{}).ValueName(Item->Operator()) + kSeparator + Item->FieldName() +
                   kSeparator + Item->Value());
  }
  File.Write(Used, "Extended", ExtendedExpression());
  FSablonName = Used;
}

// The block closes the file before the loop, in which IsTemplateCompatible opens it again for each
// section. Section names are unescaped first, since that check escapes them again.
void TVxDBFilterDialog::ListTemplates(TStrings* Strings) {
  TStringList Sections;
  {
    TTemplateFile File(FFileName, false);
    File.Ini.ReadSections(&Sections);
  }
  for (int I = 0; I < Sections.Count(); ++I) {
    const std::string Name = UnescapeTemplateText(Sections.Strings(I));
    if (IsTemplateCompatible(Name)) Strings->Add(Name);
  }
}

// Checks protection the same way SaveTemplate does, then erases the escaped section.
void TVxDBFilterDialog::DeleteTemplate(const std::string& Name) {
  TTemplateFile File(FFileName, true);
  File.CheckNotProtected();
  File.Ini.EraseSection(EscapeTemplateText(Name));
}

}  // namespace vx
