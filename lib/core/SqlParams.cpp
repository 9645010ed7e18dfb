/*
 * Reaches an SQL dataset's parameter collection and SQL lines through published-property lookups,
 * then lets FillSqlParams walk a ";"-list of names. For each name it rewrites %Name% placeholders
 * into :Name references through BindSqlPlaceholder and assigns the value to the matching, or newly
 * added, parameter item. BindSqlPlaceholder scans the text once, in order. It copies comments and
 * double-quoted names as they are, splits single-quoted literals around the placeholder with ||,
 * and replaces bare placeholders directly.
 */
#include "core/SqlParams.h"

#include <algorithm>

#include "core/StrUtil.h"
#include "data/DataSet.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Collection.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"

namespace vx {

std::string JoinFolderFile(const std::string& Folder, const std::string& FileName) {
  if (Folder.empty()) return FileName;
  // A folder that already ends with a backslash gets no second one, so "C:\data\" and "a.dbf" give
  // "C:\data\a.dbf".
  if (Folder.back() == '\\') return Folder + FileName;
  return Folder + "\\" + FileName;
}

TCollection* GetCollectionProperty(TObject* DataSet, const std::string& PropName) {
  const TPropInfo* P = GetPropInfo(DataSet, PropName);
  if (!P || P->Kind != tkClass) return nullptr;
  // dynamic_cast yields nullptr when the property holds an object that is not a collection.
  return dynamic_cast<TCollection*>(GetObjectProp(DataSet, P));
}

TCollection* GetParamsCollection(TObject* DataSet) {
  // "Parameters" is tried only when "Params" yields no collection, so "Params" wins when both
  // exist.
  if (TCollection* C = GetCollectionProperty(DataSet, "Params")) return C;
  return GetCollectionProperty(DataSet, "Parameters");
}

TStrings* GetSqlLines(TObject* DataSet) { return As<TStrings>(GetObjectProp(DataSet, "Sql")); }

int IndexOfItemByProp(TCollection* Collection, const std::string& PropName, const std::string& Text) {
  // Walking downward makes the last matching item win when names repeat; items whose property is
  // missing or not a string are skipped.
  for (int i = Collection->Count() - 1; i >= 0; --i) {
    TCollectionItem* Item = Collection->Items(i);
    const TPropInfo* P = GetPropInfo(Item, PropName);
    if (P && P->Kind == tkString && SameText(GetStrProp(Item, P), Text)) return i;
  }
  return -1;
}

TCollectionItem* FindItemByProp(TCollection* Collection, const std::string& PropName, const std::string& Text) {
  const int Index = IndexOfItemByProp(Collection, PropName, Text);
  return Index >= 0 ? Collection->Items(Index) : nullptr;
}

TCollectionItem* ItemByProp(TCollection* Collection, const std::string& PropName, const std::string& Text) {
  TCollectionItem* Item = FindItemByProp(Collection, PropName, Text);
  if (!Item) throw Exception("Collection item not found (" + PropName + ") " + Text);
  return Item;
}

namespace {

bool IsNameByte(char C) {
  const unsigned char U = static_cast<unsigned char>(C);
  // Bytes 128 and above count as name bytes, so names with non-ASCII letters pass the check.
  return U >= 128 || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

}  // namespace

std::string BindSqlPlaceholder(const std::string& Sql, const std::string& Name) {
  if (Name.empty() || !std::all_of(Name.begin(), Name.end(), IsNameByte))
    throw Exception("'" + Name + "' cannot name an SQL parameter");
  const std::string Mark = "%" + Name + "%";
  const std::string Ref = ":" + Name;
  const size_t N = Sql.size();
  // The comparison ignores case and never reads past the end, so "%id%" also matches "%ID%".
  auto At = [&](size_t i) { return i + Mark.size() <= N && SameText(std::string_view(Sql).substr(i, Mark.size()), Mark); };
  // The index just past the end of what starts at From and ends with End.
  auto Past = [&](size_t From, std::string_view End) {
    // An unterminated comment or quoted name runs to the end of the text.
    const size_t Found = Sql.find(End, From);
    return Found == std::string::npos ? N : Found + End.size();
  };
  std::string Out;
  size_t i = 0;
  while (i < N) {
    const char C = Sql[i];
    size_t End = i;
    if (C == '-' && i + 1 < N && Sql[i + 1] == '-')
      End = Past(i + 2, "\n");
    else if (C == '/' && i + 1 < N && Sql[i + 1] == '*')
      End = Past(i + 2, "*/");
    else if (C == '"')
      End = Past(i + 1, "\"");
    if (End != i) {
      if (C == '"')
        for (size_t j = i; j < End; ++j)
          if (At(j)) throw Exception("The placeholder " + Mark + " stands in a quoted name of the SQL text, where no value can be bound");
      Out.append(Sql, i, End - i);
      i = End;
      continue;
    }
    if (C == '\'') {
      // Close is where the closing quote must stand if the literal is the placeholder alone: for
      // "'%id%'" starting at 0, Mark has size 4 and Close is 5.
      const size_t Close = i + 1 + Mark.size();
      // A quote followed by another quote is an escaped quote, so "'%id%''x'" is a longer literal
      // and falls through to the splitting path.
      if (At(i + 1) && Close < N && Sql[Close] == '\'' && !(Close + 1 < N && Sql[Close + 1] == '\'')) {
        Out += Ref;
        i = Close + 1;
        continue;
      }
      Out += '\'';
      // Doubled quotes are copied as a pair and do not end the literal; an unterminated literal
      // runs to the end of the text.
      for (++i; i < N;) {
        if (Sql[i] == '\'') {
          const bool Doubled = i + 1 < N && Sql[i + 1] == '\'';
          Out.append(Sql, i, Doubled ? 2 : 1);
          i += Doubled ? 2 : 1;
          if (!Doubled) break;
        } else if (At(i)) {
          // A placeholder at the literal's edge leaves an empty '' piece, as "'%id%x'" gives '' ||
          // :id || 'x'.
          Out += "' || " + Ref + " || '";
          i += Mark.size();
        } else {
          Out += Sql[i++];
        }
      }
      continue;
    }
    if (At(i)) {
      Out += Ref;
      i += Mark.size();
      continue;
    }
    Out += C;
    ++i;
  }
  return Out;
}

void FillSqlParams(TDataSet* DataSet, const std::string& Names, const Variant& Values, bool CreateMissing) {
  TCollection* Params = GetParamsCollection(DataSet);
  TStrings* Sql = GetSqlLines(DataSet);
  if (!Params) return;
  const bool IsArray = (Values.Type() & varArray) != 0;
  // One more than the number of separators, so "a;;b" gives three positions and b takes Values[2].
  const int Count = static_cast<int>(std::count(Names.begin(), Names.end(), ';')) + 1;
  for (int I = 0; I < Count; ++I) {
    const std::string Name = ExtractToken(Names, ";", I + 1);
    if (Name.empty()) continue;
    // The placeholder becomes a bound parameter, never the value's text, so
    // that no value changes what the statement does.
    if (Sql->Text().find("%" + Name + "%") != std::string::npos) Sql->SetText(BindSqlPlaceholder(Sql->Text(), Name));
    TCollectionItem* Item = FindItemByProp(Params, "Name", Name);
    if (!Item && CreateMissing) {
      // The new item gets its name before the value, so a repeated name in Names finds this item
      // next time.
      Item = Params->Add();
      SetStrProp(Item, "Name", Name);
    }
    // A single value goes to every named parameter; a name without an item, when CreateMissing is
    // false, is skipped silently.
    if (Item) SetPropValue(Item, "Value", IsArray ? Values[I] : Values);
  }
}

}  // namespace vx
