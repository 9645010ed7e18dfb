/*
 * Rewrites the ORDER BY list of a dataset's SQL text to the grid's sort fields, and turns title
 * clicks into column sort changes. TitleClick decides whether a click sorts. SortByColumn flips
 * the column's direction and clears the other columns unless Shift is held. ApplySortToSql runs
 * CheckSortFields on FSortFields before RewriteOrderBy splices them into the Sql strings, so only
 * plain names and directions reach the SQL.
 */
#include "datagrid/VxDBGridSort.h"

#include <cctype>

#include "data/DataSet.h"
#include "data/DataSource.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"
#include "rtl/TypInfo.h"
#include "ui/Controls.h"

namespace vx {

namespace {

bool IsBlank(char C) { return C == '\n' || C == '\r' || C == ' '; }
bool IsNameChar(char C) { return C == '.' || C == '_' || std::isalnum(static_cast<unsigned char>(C)); }
bool SameAt(const std::string& T, size_t At, const char* Word) {
  const size_t N = std::char_traits<char>::length(Word);
  return At + N <= T.size() && SameText(T.substr(At, N), Word);
}

}  // namespace

// The list ends after its last name or direction: what follows it (blanks,
// a LIMIT clause, a closing bracket) stays as it was.
std::string RewriteOrderBy(const std::string& Text, const std::string& SortFields) {
  const size_t N = Text.size();
  size_t P = 0;
  auto SkipBlanks = [&] {
    while (P < N && IsBlank(Text[P])) ++P;
  };
  // Keywords match case-blind through SameText, and each needs a space character after it, so a
  // newline after "order" does not qualify. When "Order " is found but no "by " follows, the scan
  // resumes one character further on.
  for (;; ++P) {
    while (P < N && !SameAt(Text, P, "Order ")) ++P;
    if (P >= N) return Text;
    P += 6;
    SkipBlanks();
    if (SameAt(Text, P, "by ")) break;
  }
  P += 3;
  SkipBlanks();
  const size_t Start = P;
  size_t End = P;
  // Trace of "select * from t order by a, b desc limit 5": names a and b are taken, and desc is
  // taken as b's direction. "limit" then ends the list, so SortFields "c Asc" gives "select * from
  // t order by c Asc limit 5".
  for (;;) {
    size_t Q = P;
    while (Q < N && IsNameChar(Text[Q])) ++Q;
    if (Q == P) break;
    P = End = Q;
    SkipBlanks();
    for (const char* Dir : {"Asc", "Desc"}) {
      const size_t L = std::char_traits<char>::length(Dir);
      // A direction counts only when the end, a blank or a comma follows it. A following word such
      // as "ascii" is therefore not read as Asc, and it ends the list.
      if (SameAt(Text, P, Dir) && (P + L >= N || IsBlank(Text[P + L]) || Text[P + L] == ',')) {
        P = End = P + L;
        break;
      }
    }
    SkipBlanks();
    if (P >= N || Text[P] != ',') break;
    ++P;
    SkipBlanks();
  }
  if (End == Start) return Text;
  return Text.substr(0, Start) + SortFields + Text.substr(End);
}

void CheckSortFields(const std::string& SortFields) {
  if (SortFields.empty()) return;
  size_t From = 0;
  for (;;) {
    const size_t Comma = SortFields.find(',', From);
    // Entries are split at each comma with nothing trimmed. "Name Asc,Id Desc" passes, but "Name
    // Asc, Id Desc" raises because the blank leaves the second name empty. A name without a
    // direction, or a trailing comma, raises too.
    const std::string Entry = SortFields.substr(From, Comma == std::string::npos ? std::string::npos : Comma - From);
    const size_t Blank = Entry.find(' ');
    const std::string Name = Entry.substr(0, Blank);
    const std::string Dir = Blank == std::string::npos ? std::string() : Entry.substr(Blank + 1);
    bool Plain = !Name.empty() && (SameText(Dir, "Asc") || SameText(Dir, "Desc"));
    for (char C : Name) Plain = Plain && (IsNameChar(C) || static_cast<unsigned char>(C) >= 0x80);
    if (!Plain) throw EInvalidOperation("Érvénytelen rendezési mező: " + Entry);
    if (Comma == std::string::npos) return;
    From = Comma + 1;
  }
}

void TVxDBGrid::ApplySortToSql() {
  TDataSet* D = DataSource() ? DataSource()->DataSet() : nullptr;
  if (!D || !IsPublishedProp(D, "Sql")) return;
  const TPropInfo* Prop = GetPropInfo(D, "Sql");
  if (!Prop || PropType(D, "Sql") != tkClass) return;
  auto* Lines = dynamic_cast<TStrings*>(GetObjectProp(D, Prop));
  if (!Lines) return;
  // Names reach the SQL text only as plain names with their direction.
  CheckSortFields(FSortFields);
  // The active state read before the text change is set again afterwards, so the dataset ends in
  // the state it had.
  const bool WasActive = D->Active();
  Lines->SetText(RewriteOrderBy(Lines->Text(), FSortFields));
  D->SetActive(WasActive);
}

void TVxDBGrid::SortByColumn(TColumn* Column) {
  SortByColumn(Column, KeyboardStateToShiftState().Contains(ssShift));
}

void TVxDBGrid::SortByColumn(TColumn* AColumn, bool KeepOthers) {
  auto* Column = dynamic_cast<TVxDBColumn*>(AColumn);
  if (!Column || !Column->Field() || !Column->Field()->DataSet()) return;
  // The old direction is read before clearing, because clearing writes gtNone straight into every
  // column's FSortType, this one's included. Ascending becomes descending; none or descending
  // becomes ascending.
  const TVxSortType Was = Column->SortType();
  if (!KeepOthers) {
    for (int I = 0; I < Columns()->Count(); ++I) Columns()->Items(I)->FSortType = gtNone;
    FSortFields.clear();
  }
  Column->SetSortType(Was == gtAscending ? gtDescending : gtAscending);
}

void TVxDBGrid::TitleClick(TColumn* Column) {
  if (ShowFilterBar() && FFilterEditor && FFilterEditor->Visible()) return;
  TCustomDBGrid::TitleClick(Column);
  auto* C = dynamic_cast<TVxDBColumn*>(Column);
  // Automatic sorting needs an active link, no OnTitleClick handler and FAutoSorted set. A column
  // with an expression is refused unless OnSortAccept accepts it.
  if (!C || !DataLink()->Active() || OnTitleClick || !FAutoSorted) return;
  bool Accept = C->Expression().empty();
  if (C->OnSortAccept) C->OnSortAccept(this, C, Accept);
  if (Accept) SortByColumn(C);
}

}  // namespace vx
