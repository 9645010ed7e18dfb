/*
 * Runs a TQuery's SQL text in a private in-memory SQLite database. Each dBASE table the statement
 * names is attached on demand as a virtual table of the vxdbf module. Rows are read through one
 * DBF instance per scan, and changes go through a single writer that opens at a statement's first
 * change and closes at commit or rollback. Values travel as UTF-8 texts, integers, reals and
 * blobs, with dates as ISO texts and logicals as 0 or 1. OpenSqlQuery reads a SELECT to its end,
 * then derives each column's field type from its declared type and the values it holds, and
 * converts the cells into a TSqlResultCursor. ExecSqlQuery steps a change statement and returns
 * SQLite's change count.
 */
#include "bde/BdeSql.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bde/BdeDbf.h"
#include "core/PathUtil.h"
#include "data/DBTables.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Format.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// --- Dates as SQL texts ------------------------------------------------------------------

std::string SqlDate(TDateTime D) {
  int Y = 0, M = 0, Day = 0;
  // The %.4d and %.2d widths zero-pad each part, so the texts have fixed positions that
  // ParseSqlDateTime and SqlTime rely on.
  DecodeDate(D, Y, M, Day);
  return Format("%.4d-%.2d-%.2d", {Y, M, Day});
}

std::string SqlDateTime(TDateTime D) {
  int H = 0, Mi = 0, S = 0, Ms = 0;
  // Milliseconds are decoded but dropped; the SQL texts carry whole seconds only.
  DecodeTime(D, H, Mi, S, Ms);
  return SqlDate(D) + Format(" %.2d:%.2d:%.2d", {H, Mi, S});
}

// The first 11 characters are "YYYY-MM-DD " (date and blank), so what remains is "HH:MM:SS".
std::string SqlTime(TDateTime D) { return SqlDateTime(D).substr(11); }

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" (also with "T"), or "HH:MM[:SS]"
// when Time; false for anything else.
bool ParseSqlDateTime(const std::string& Text, bool Time, TDateTime& Value) {
  // Reads exactly Count decimal digits starting at At into Out; false when the text is too short
  // or any of those characters is not a digit.
  auto Digits = [&](size_t At, size_t Count, int& Out) {
    if (At + Count > Text.size()) return false;
    Out = 0;
    for (size_t i = At; i < At + Count; ++i) {
      if (Text[i] < '0' || Text[i] > '9') return false;
      Out = Out * 10 + (Text[i] - '0');
    }
    return true;
  };
  auto ParseTime = [&](size_t At, TDateTime& T) {
    int H = 0, Mi = 0, S = 0;
    // Hours and minutes must have two digits each, with the colon between them, so "9:30" fails
    // and "09:30" passes.
    if (!Digits(At, 2, H) || Text.size() < At + 5 || Text[At + 2] != ':' || !Digits(At + 3, 2, Mi)) return false;
    size_t End = At + 5;
    // After HH:MM, only ":SS" may follow. A fraction such as "09:30:15.5" leaves End short of the
    // text's end and fails.
    if (Text.size() > End) {
      if (Text[End] != ':' || !Digits(End + 1, 2, S)) return false;
      End += 3;
    }
    return End == Text.size() && TryEncodeTime(H, Mi, S, 0, T);
  };
  if (Time) return ParseTime(0, Value);
  int Y = 0, M = 0, D = 0;
  // The date must be exactly YYYY-MM-DD; TryEncodeDate also refuses impossible parts such as month
  // 13.
  if (!Digits(0, 4, Y) || Text.size() < 10 || Text[4] != '-' || !Digits(5, 2, M) || Text[7] != '-' ||
      !Digits(8, 2, D) || !TryEncodeDate(Y, M, D, Value))
    return false;
  if (Text.size() == 10) return true;
  TDateTime T = 0;
  // Past the 10 date characters, only a blank or "T" followed by a valid time is accepted.
  if ((Text[10] != ' ' && Text[10] != 'T') || !ParseTime(11, T)) return false;
  Value = ComposeDateTime(Value, T);
  return true;
}

[[noreturn]] void SqlError(const std::string& Message) { throw EDatabaseError(Message); }

// sqlite3_value_bytes gives the byte length of the UTF-8 text, which is converted to the engine's
// ANSI code page. A value without text gives an empty string.
std::string Utf8Of(sqlite3_value* V) {
  const unsigned char* P = sqlite3_value_text(V);
  return P ? Utf8ToAnsi(std::string(reinterpret_cast<const char*>(P), static_cast<size_t>(sqlite3_value_bytes(V))))
           : std::string();
}

// --- The virtual table over a DBF file -------------------------------------------------

// How a DBF field travels to and from SQL.
enum TColumnKind { ckText, ckMemo, ckInteger, ckFloat, ckDate, ckDateTime, ckTime, ckBoolean, ckBlob };

// Columns skip the fields SQL cannot hold, so a column's number and its FieldIndex can differ.
struct TDbfColumn {
  int FieldIndex;  // by FieldDefs order
  TColumnKind Kind;
};

// Base must stay the first member: SQLite passes back the sqlite3_vtab pointer, and VTabOf casts
// it to the whole struct.
struct TDbfVTab {
  sqlite3_vtab Base{};
  std::string FileName;
  std::vector<TDbfColumn> Columns;
  // Open from the first change of a statement to its end.
  std::unique_ptr<TVxDbfNtx> Writer;
};

// SQLite opens one of these per scan. Each has its own DBF instance, so two scans of the same
// table (a self-join) keep separate positions, apart from the writer.
struct TDbfVCursor {
  sqlite3_vtab_cursor Base{};
  std::unique_ptr<TVxDbfNtx> Table;
};

// Both casts work only because Base is the first member of its struct.
TDbfVTab* VTabOf(sqlite3_vtab* V) { return reinterpret_cast<TDbfVTab*>(V); }
TDbfVCursor* CursorOf(sqlite3_vtab_cursor* C) { return reinterpret_cast<TDbfVCursor*>(C); }

// Runs Body; an exception becomes the virtual table's error (no exception
// may cross SQLite's frames).
template <typename F>
int Guarded(sqlite3_vtab* VTab, F Body) {
  // zErrMsg belongs to SQLite's allocator. The old message is freed with sqlite3_free, and the new
  // one is made with sqlite3_mprintf, which SQLite later frees.
  try {
    return Body();
  } catch (const std::exception& E) {
    sqlite3_free(VTab->zErrMsg);
    VTab->zErrMsg = sqlite3_mprintf("%s", AnsiToUtf8(E.what()).c_str());
    return SQLITE_ERROR;
  } catch (...) {
    sqlite3_free(VTab->zErrMsg);
    VTab->zErrMsg = sqlite3_mprintf("an unknown error of the DBF engine");
    return SQLITE_ERROR;
  }
}

// The SQL type a column is declared with; the query's result reads its
// field type back from it (ResultFieldType).
std::string DeclaredType(const TFieldDef& Def, const TVxDbfFieldDef* Dbf, TColumnKind& Kind) {
  switch (Def.DataType()) {
    case ftString:
    case ftFixedChar:
    // The width is at least 1, so every text column declares a CHAR(n) that ResultFieldType can
    // read back as a size.
    case ftWideString: Kind = ckText; return "CHAR(" + std::to_string(std::max(Def.Size(), 1)) + ")";
    case ftMemo:
    // ResultFieldType matches this two-word type exactly to give ftMemo.
    case ftFmtMemo: Kind = ckMemo; return "TEXT MEMO";
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
      Kind = ckInteger;
      // A DBF numeric field keeps its width in the declaration. For example, N(12,0) is declared
      // NUMERIC(12,0) and reads back as ftLargeint, because it is wider than 9 digits.
      if (Dbf && Dbf->field_type() == 'N') return "NUMERIC(" + std::to_string(Dbf->len) + ",0)";
      return Def.DataType() == ftLargeint ? "BIGINT" : "INTEGER";
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      Kind = ckFloat;
      // Decimals are declared too: N(10,2) becomes NUMERIC(10,2) and reads back as ftFloat with
      // Precision 2.
      if (Dbf && Dbf->field_type() == 'N') return "NUMERIC(" + std::to_string(Dbf->len) + "," + std::to_string(Dbf->dec) + ")";
      return "REAL";
    case ftDate: Kind = ckDate; return "DATE";
    case ftDateTime: Kind = ckDateTime; return "DATETIME";
    case ftTime: Kind = ckTime; return "TIME";
    case ftBoolean: Kind = ckBoolean; return "BOOLEAN";
    case ftBlob:
    case ftGraphic: Kind = ckBlob; return "BLOB";
    // An empty type tells XConnect to leave the field out of the table.
    default: return {};
  }
}

std::string QuotedName(const std::string& Name) {
  std::string Q = "\"";
  // Doubles each double quote, as quoted SQL identifiers need: a"b becomes "a""b".
  for (char C : Name) Q += C == '"' ? std::string("\"\"") : std::string(1, C);
  return Q + "\"";
}

// The module argument: the file name as a quoted SQL text.
std::string UnquoteArgument(std::string Arg) {
  // Strips the outer quotes and turns each doubled quote back into one, so 'a''b.DBF' gives
  // a'b.DBF.
  if (Arg.size() >= 2 && Arg.front() == '\'' && Arg.back() == '\'') {
    std::string Out;
    for (size_t i = 1; i + 1 < Arg.size(); ++i) {
      Out += Arg[i];
      // Skips the second quote of a pair. The bound i + 2 keeps the closing quote from being taken
      // as the partner of a pair.
      if (Arg[i] == '\'' && i + 2 < Arg.size() && Arg[i + 1] == '\'') ++i;
    }
    return Out;
  }
  return Arg;
}

// Serves both xCreate and xConnect. Argv[0] to Argv[2] are the module, database and table names;
// Argv[3] is the quoted file name that Attach writes.
int XConnect(sqlite3* Db, void*, int Argc, const char* const* Argv, sqlite3_vtab** VTab, char** Error) {
  try {
    if (Argc < 4) throw Exception("the table's file is not given");
    auto T = std::make_unique<TDbfVTab>();
    T->FileName = Utf8ToAnsi(UnquoteArgument(Argv[3]));
    // Opened with default options only to read the field list; this instance closes when the
    // function returns.
    std::unique_ptr<TVxDbfNtx> Table = OpenBdeDbf(T->FileName, {});
    std::string Declaration;
    for (int i = 0; i < Table->FieldDefs()->Count(); ++i) {
      const TFieldDef& Def = *Table->FieldDefs()->Items(i);
      TColumnKind Kind = ckText;
      const std::string Type = DeclaredType(Def, Table->DBFFieldDefs()->FindByName(Def.Name()), Kind);
      if (Type.empty()) continue;  // a field SQL cannot hold (nested tables)
      T->Columns.push_back({i, Kind});
      // Names are converted to UTF-8 for SQLite and quoted, so field names that are SQL keywords
      // still work.
      Declaration += (Declaration.empty() ? "" : ", ") + QuotedName(AnsiToUtf8(Def.Name())) + " " + Type;
    }
    if (T->Columns.empty()) throw Exception("the table has no field that SQL can read");
    int Rc = sqlite3_declare_vtab(Db, ("CREATE TABLE x(" + Declaration + ")").c_str());
    if (Rc != SQLITE_OK) throw Exception(sqlite3_errmsg(Db));
    *VTab = &T.release()->Base;
    return SQLITE_OK;
  } catch (const std::exception& E) {
    *Error = sqlite3_mprintf("%s", AnsiToUtf8(E.what()).c_str());
    return SQLITE_ERROR;
  }
}

// No constraint is marked as used, so SQLite tests every WHERE term itself on a full scan. XFilter
// always starts that scan at the first record.
int XBestIndex(sqlite3_vtab*, sqlite3_index_info* Info) {
  Info->estimatedCost = 1e6;
  return SQLITE_OK;
}

int XDisconnect(sqlite3_vtab* VTab) {
  delete VTabOf(VTab);
  return SQLITE_OK;
}

int XOpen(sqlite3_vtab* VTab, sqlite3_vtab_cursor** Cursor) {
  return Guarded(VTab, [&] {
    auto C = std::make_unique<TDbfVCursor>();
    C->Table = OpenBdeDbf(VTabOf(VTab)->FileName, {});
    *Cursor = &C.release()->Base;
    return SQLITE_OK;
  });
}

int XClose(sqlite3_vtab_cursor* Cursor) {
  delete CursorOf(Cursor);
  return SQLITE_OK;
}

// The index number, index text and arguments are ignored, as XBestIndex offers no index; every
// scan restarts at the first record.
int XFilter(sqlite3_vtab_cursor* Cursor, int, const char*, int, sqlite3_value**) {
  return Guarded(Cursor->pVtab, [&] {
    CursorOf(Cursor)->Table->First();
    return SQLITE_OK;
  });
}

int XNext(sqlite3_vtab_cursor* Cursor) {
  return Guarded(Cursor->pVtab, [&] {
    CursorOf(Cursor)->Table->Next();
    return SQLITE_OK;
  });
}

int XEof(sqlite3_vtab_cursor* Cursor) { return CursorOf(Cursor)->Table->Eof() ? 1 : 0; }

// SQLITE_TRANSIENT makes SQLite copy the bytes; Utf8 is destroyed when this returns.
void ResultText(sqlite3_context* Ctx, const std::string& Ansi) {
  const std::string Utf8 = AnsiToUtf8(Ansi);
  sqlite3_result_text(Ctx, Utf8.data(), static_cast<int>(Utf8.size()), SQLITE_TRANSIENT);
}

int XColumn(sqlite3_vtab_cursor* Cursor, sqlite3_context* Ctx, int Column) {
  // An UPDATE that does not change the column does not need its value.
  if (sqlite3_vtab_nochange(Ctx)) return SQLITE_OK;
  try {
    TVxDbfNtx* T = CursorOf(Cursor)->Table.get();
    // at() turns an out-of-range column number into an exception, which the catch below reports as
    // the SQL error.
    const TDbfColumn& C = VTabOf(Cursor->pVtab)->Columns.at(static_cast<size_t>(Column));
    // FieldByNumber counts from 1, while FieldIndex counts from 0.
    TField* F = T->FieldByNumber(C.FieldIndex + 1);
    if (!F || F->IsNull()) {
      sqlite3_result_null(Ctx);
      return SQLITE_OK;
    }
    switch (C.Kind) {
      // Character fields lose their padding blanks; memos keep their stored text unchanged.
      case ckText: ResultText(Ctx, TrimFieldText(F->AsString())); return SQLITE_OK;
      case ckMemo: ResultText(Ctx, F->AsString()); return SQLITE_OK;
      case ckBlob: {
        // Blob bytes pass through as they are, with no code page conversion.
        const std::string Bytes = F->AsString();
        sqlite3_result_blob(Ctx, Bytes.data(), static_cast<int>(Bytes.size()), SQLITE_TRANSIENT);
        return SQLITE_OK;
      }
      default: break;
    }
    // A value the engine cannot read (a damaged number, an invalid date)
    // is Null in the field: NULL, as everywhere. An integer past 64 bits is
    // the real the field reads.
    const Variant V = F->Value();
    if (VarIsNull(V)) {
      sqlite3_result_null(Ctx);
      return SQLITE_OK;
    }
    switch (C.Kind) {
      case ckInteger:
        if (VarIsOrdinal(V))
          sqlite3_result_int64(Ctx, V.AsInt64());
        else
          sqlite3_result_double(Ctx, V.AsDouble());
        break;
      case ckFloat: sqlite3_result_double(Ctx, V.AsDouble()); break;
      // Dates go as zero-padded ISO texts, so comparing and sorting them as text follows calendar
      // order.
      case ckDate: ResultText(Ctx, SqlDate(V.AsDateTime())); break;
      case ckDateTime: ResultText(Ctx, SqlDateTime(V.AsDateTime())); break;
      case ckTime: ResultText(Ctx, SqlTime(V.AsDateTime())); break;
      // SQLite has no boolean type, so logicals go as 1 or 0.
      case ckBoolean: sqlite3_result_int(Ctx, V.AsBoolean() ? 1 : 0); break;
      default: break;
    }
    return SQLITE_OK;
  } catch (const std::exception& E) {
    // A length of -1 lets SQLite read the message up to its terminating zero.
    sqlite3_result_error(Ctx, AnsiToUtf8(E.what()).c_str(), -1);
    return SQLITE_ERROR;
  }
}

int XRowid(sqlite3_vtab_cursor* Cursor, sqlite3_int64* Rowid) {
  *Rowid = CursorOf(Cursor)->Table->RecNo();
  return SQLITE_OK;
}

// Stores an SQL value into a field of the record being edited or appended.
void StoreValue(TField* F, TColumnKind Kind, sqlite3_value* V) {
  const int Type = sqlite3_value_type(V);
  if (Type == SQLITE_NULL) {
    F->Clear();
    return;
  }
  // Every value except a blob is first read as ANSI text, both for the text kinds and so that
  // Refuse can quote it.
  const std::string Text = Type == SQLITE_BLOB ? std::string() : Utf8Of(V);
  auto Refuse = [&](const char* What) {
    SqlError(Format("'%s' is not %s for field %s", {Text, std::string(What), F->FieldName()}));
  };
  switch (Kind) {
    case ckText:
    case ckMemo: F->SetAsString(Text); break;
    case ckInteger:
      // An integer is stored as a 64-bit value and a real through SetAsFloat; any other value is
      // left to the field's own string conversion.
      if (Type == SQLITE_INTEGER)
        F->SetValue(Variant(static_cast<int64_t>(sqlite3_value_int64(V))));
      else if (Type == SQLITE_FLOAT)
        F->SetAsFloat(sqlite3_value_double(V));
      else
        F->SetAsString(Text);
      break;
    case ckFloat:
      if (Type == SQLITE_INTEGER || Type == SQLITE_FLOAT)
        F->SetAsFloat(sqlite3_value_double(V));
      else
        F->SetAsString(Text);
      break;
    case ckDate:
    case ckDateTime:
    case ckTime: {
      TDateTime D = 0;
      // Accepted forms are those of ParseSqlDateTime: a DATE or DATETIME column takes "YYYY-MM-DD"
      // with an optional time, and a TIME column takes only "HH:MM[:SS]".
      if (!ParseSqlDateTime(Text, Kind == ckTime, D))
        Refuse(Kind == ckDate ? "a date (YYYY-MM-DD)" : Kind == ckTime ? "a time (HH:MM:SS)" : "a date and time");
      F->SetAsDateTime(D);
      break;
    }
    case ckBoolean: {
      // A number is true when nonzero: 2 and 0.5 give true, 0 gives false.
      if (Type == SQLITE_INTEGER || Type == SQLITE_FLOAT) {
        F->SetAsBoolean(sqlite3_value_double(V) != 0);
        break;
      }
      const std::string U = UpperCase(Trim(Text));
      // The text is trimmed and uppercased first, so " t " gives true, while "yes" is refused.
      if (U == "T" || U == "Y" || U == "TRUE" || U == "1")
        F->SetAsBoolean(true);
      else if (U == "F" || U == "N" || U == "FALSE" || U == "0")
        F->SetAsBoolean(false);
      else
        Refuse("a logical value");
      break;
    }
    case ckBlob: {
      // A zero-length blob can come back as a null pointer; it then stores an empty value.
      const char* P = static_cast<const char*>(sqlite3_value_blob(V));
      F->SetAsString(std::string(P ? P : "", static_cast<size_t>(sqlite3_value_bytes(V))));
      break;
    }
  }
}

// Argc 1 is a DELETE of rowid Argv[0]. A NULL Argv[0] with more arguments is an INSERT. Otherwise
// it is an UPDATE of row Argv[0], with Argv[1] the new rowid and Argv[2] onward the column values
// in declaration order.
int XUpdate(sqlite3_vtab* VTab, int Argc, sqlite3_value** Argv, sqlite3_int64* Rowid) {
  return Guarded(VTab, [&] {
    TDbfVTab* T = VTabOf(VTab);
    // The writer opens at the first change of a statement, with the table's named index files so
    // every index follows the change. The refusal is checked first, so a table that may not be
    // written is never opened for writing.
    if (!T->Writer) {
      TBdeDbfOptions Options;
      Options.Write = true;
      Options.IndexFilesNamed = NamedIndexFiles(T->FileName, {}, {}, Options.IndexFiles);
      const std::string Refusal = DbfWriteRefusal(T->FileName, Options);
      if (!Refusal.empty()) SqlError(Refusal);
      T->Writer = OpenBdeDbf(T->FileName, Options);
    }
    TVxDbfNtx* W = T->Writer.get();
    auto Position = [&](sqlite3_int64 RecNo) {
      // The record must still be shown at that number. A number out of range, or a record no
      // longer shown since the scan read it, raises an error and changes nothing.
      if (RecNo < 1 || RecNo > INT32_MAX || !W->MoveToShownRecord(static_cast<int>(RecNo)) || W->RecNo() != RecNo)
        SqlError(Format("Record %d of %s is gone", {static_cast<int64_t>(RecNo), T->FileName}));
    };
    const bool Insert = Argc > 1 && sqlite3_value_type(Argv[0]) == SQLITE_NULL;
    if (Argc == 1) {
      Position(sqlite3_value_int64(Argv[0]));
      W->Delete();
      return SQLITE_OK;
    }
    // Rowids are record numbers that only the file assigns, so an INSERT that gives a rowid, or an
    // UPDATE that changes one, is refused.
    if (sqlite3_value_type(Argv[1]) != SQLITE_NULL &&
        (Insert || sqlite3_value_int64(Argv[1]) != sqlite3_value_int64(Argv[0])))
      SqlError("The record number (rowid) of a dBASE table cannot be set");
    if (Insert) {
      W->Append();
    } else {
      Position(sqlite3_value_int64(Argv[0]));
      W->Edit();
    }
    try {
      // The column values start at Argv[2], hence the offset of 2 in both the index and the bound.
      for (size_t i = 0; i < T->Columns.size() && static_cast<int>(i) + 2 < Argc; ++i) {
        sqlite3_value* V = Argv[i + 2];
        // Unchanged columns of an UPDATE are skipped, matching XColumn's nochange shortcut, so
        // their fields keep the stored value.
        if (!Insert && sqlite3_value_nochange(V)) continue;
        // An INSERT's NULL columns are left as Append set them, not cleared explicitly.
        if (Insert && sqlite3_value_type(V) == SQLITE_NULL) continue;
        StoreValue(W->FieldByNumber(T->Columns[i].FieldIndex + 1), T->Columns[i].Kind, V);
      }
      W->Post();
    } catch (...) {
      W->Cancel();
      throw;
    }
    *Rowid = W->RecNo();
    return SQLITE_OK;
  });
}

// A statement's changes end with it: the writer closes (its file and locks go).
int XEndWrite(sqlite3_vtab* VTab) {
  VTabOf(VTab)->Writer.reset();
  return SQLITE_OK;
}

// The DBF side has no transactions; XUpdate posts each row as it runs, so begin and sync just
// succeed.
int XBegin(sqlite3_vtab*) { return SQLITE_OK; }

sqlite3_module DbfModule() {
  sqlite3_module M{};
  M.iVersion = 1;
  // CREATE VIRTUAL TABLE and a reconnect do the same work: read the file's fields.
  M.xCreate = XConnect;
  M.xConnect = XConnect;
  M.xBestIndex = XBestIndex;
  M.xDisconnect = XDisconnect;
  // Only the memory database knows the table, so destroying it frees the same structure that
  // disconnecting does.
  M.xDestroy = XDisconnect;
  M.xOpen = XOpen;
  M.xClose = XClose;
  M.xFilter = XFilter;
  M.xNext = XNext;
  M.xEof = XEof;
  M.xColumn = XColumn;
  M.xRowid = XRowid;
  M.xUpdate = XUpdate;
  M.xBegin = XBegin;
  M.xSync = XBegin;
  // Commit and rollback both end the statement's writes by closing the writer.
  M.xCommit = XEndWrite;
  M.xRollback = XEndWrite;
  return M;
}

const sqlite3_module& Module() {
  // Built once and kept static, because SQLite holds on to the module pointer while the connection
  // lives.
  static const sqlite3_module M = DbfModule();
  return M;
}

// UPPER and LOWER over the letters of code page 1250 (SQLite's own change
// only the ASCII letters), as the Hungarian texts of the tables need.
void ChangeCase(sqlite3_context* Ctx, int Argc, sqlite3_value** Argv) {
  if (Argc != 1 || sqlite3_value_type(Argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(Ctx);
    return;
  }
  // upper is registered with a non-null user-data pointer and lower with null; that pointer is how
  // this function tells the two apart.
  const bool Upper = sqlite3_user_data(Ctx) != nullptr;
  // The text goes back to code page 1250, where AnsiUpperCase and AnsiLowerCase know the accented
  // letters, and the result returns as UTF-8.
  const std::string Text = Utf8Of(Argv[0]);
  ResultText(Ctx, Upper ? AnsiUpperCase(Text) : AnsiLowerCase(Text));
}

// --- The connection of one statement run -----------------------------------------------

class TSqlConnection {
 public:
  explicit TSqlConnection(const std::string& Folder) : FFolder(Folder) {
    // sqlite3_open_v2 can return a handle even when it fails, and that handle must be closed; a
    // null handle means the memory ran out.
    if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      const std::string Message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
      sqlite3_close(FDb);
      SqlError("SQLite: " + Message);
    }
    // The module is registered before any prepare, so the CREATE VIRTUAL TABLE that Attach runs
    // can find it.
    sqlite3_create_module_v2(FDb, "vxdbf", &Module(), nullptr, nullptr);
    // Only the variable's address matters: it is the non-null marker that ChangeCase reads.
    static int UpperTag = 1;
    // Registered under the built-in names and argument count, so these override SQLite's own upper
    // and lower.
    sqlite3_create_function(FDb, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &UpperTag, ChangeCase, nullptr,
                            nullptr);
    sqlite3_create_function(FDb, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ChangeCase, nullptr,
                            nullptr);
    // The authorizer sees every prepare, including those Attach runs; Attach gets past it through
    // FInternal.
    sqlite3_set_authorizer(FDb, Authorize, this);
  }
  ~TSqlConnection() {
    // The statements are finalized before the close. Otherwise sqlite3_close_v2 would keep the
    // handle alive until they were.
    for (sqlite3_stmt* S : FStatements) sqlite3_finalize(S);
    sqlite3_close_v2(FDb);
  }
  TSqlConnection(const TSqlConnection&) = delete;
  TSqlConnection& operator=(const TSqlConnection&) = delete;

  sqlite3* Db() const { return FDb; }

  // The statement of the text, with the tables it names made reachable.
  // Raises EDatabaseError with SQLite's message (or ours for a refused
  // statement), and for a text that holds more than one statement.
  sqlite3_stmt* Prepare(const std::string& Sql) {
    const std::string Utf8 = AnsiToUtf8(Sql);
    // Each round makes one more named table reachable; a statement names
    // a bounded number of them.
    for (int Round = 0; Round < 1000; ++Round) {
      sqlite3_stmt* S = nullptr;
      const char* Tail = nullptr;
      // Reset on each round, so only a denial in this prepare counts as a refusal.
      FRefused = false;
      int Rc = sqlite3_prepare_v2(FDb, Utf8.c_str(), static_cast<int>(Utf8.size()), &S, &Tail);
      if (Rc == SQLITE_OK && S) {
        // Kept here so the destructor finalizes the statement even when the next check throws.
        FStatements.push_back(S);
        // "SELECT 1; DELETE FROM t" is refused, while "SELECT 1; -- done" passes.
        if (!OnlyComments(Tail)) SqlError("The SQL text holds more than one statement");
        return S;
      }
      // SQLITE_OK without a statement means the text held only blanks or comments.
      if (Rc == SQLITE_OK) SqlError("The SQL text holds no statement");
      const std::string Message = sqlite3_errmsg(FDb);
      if (FRefused)
        SqlError("The statement is not accepted: only SELECT, INSERT, UPDATE and DELETE run on the dBASE tables");
      const std::string Missing = "no such table: ";
      // rfind(Missing, 0) == 0 tests for the prefix. The name after it is the table as the
      // statement wrote it, and a successful Attach sends the loop around to prepare again.
      if (Message.rfind(Missing, 0) == 0 && Attach(Message.substr(Missing.size()))) continue;
      SqlError(Utf8ToAnsi(Message));
    }
    SqlError("The statement names too many tables");
  }

  void Check(int Rc) {
    // SQLITE_ROW and SQLITE_DONE are normal results of sqlite3_step and count as success.
    if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW) SqlError(Utf8ToAnsi(sqlite3_errmsg(FDb)));
  }

 private:
  // Whether the text after the first statement holds no further one
  // (blanks, semicolons and comments only).
  bool OnlyComments(const char* Tail) {
    sqlite3_stmt* Next = nullptr;
    // The rest is compiled only to learn whether it holds a statement, and that statement is
    // finalized at once.
    const int Rc = sqlite3_prepare_v2(FDb, Tail, -1, &Next, nullptr);
    sqlite3_finalize(Next);
    return Rc == SQLITE_OK && !Next;
  }

  // Makes the table a statement names reachable when it is a dBASE table:
  // a name without extension is taken with ".DBF", a relative one from the
  // database folder. False when there is no such table.
  bool Attach(const std::string& NameUtf8) {
    std::string Name = Utf8ToAnsi(NameUtf8);
    // A main. or temp. prefix is dropped, since the table is always made in temp. A name like
    // other.x keeps its dot, gets the extension .x and is not attached.
    if (SameText(Name.substr(0, 5), "main.") || SameText(Name.substr(0, 5), "temp.")) Name = Name.substr(5);
    std::string File = Name;
    // "ORDERS" becomes "ORDERS.DBF", while "ORDERS.TXT" returns false.
    if (ExtractFileExt(File).empty()) File += ".DBF";
    if (!SameText(ExtractFileExt(File), ".DBF")) return false;
    File = ExpandPathFrom(FFolder, File);
    if (!FileExists(File)) return false;
    std::string Quoted = "'";
    // The path becomes a quoted SQL text with its quotes doubled, which UnquoteArgument undoes in
    // XConnect.
    for (char C : AnsiToUtf8(File)) Quoted += C == '\'' ? std::string("''") : std::string(1, C);
    Quoted += "'";
    // The table is made in temp under the name the statement used, so the next prepare finds it;
    // XConnect runs inside this exec.
    const std::string Create = "CREATE VIRTUAL TABLE temp." + QuotedName(AnsiToUtf8(Name)) + " USING vxdbf(" + Quoted + ")";
    char* Error = nullptr;
    // Raised only around this exec, so the authorizer lets the internal CREATE through.
    FInternal = true;
    int Rc = sqlite3_exec(FDb, Create.c_str(), nullptr, nullptr, &Error);
    FInternal = false;
    if (Rc != SQLITE_OK) {
      std::string Message = Error ? Error : sqlite3_errmsg(FDb);
      sqlite3_free(Error);
      // An error from XConnect, such as a table with no readable field, reaches the query as its
      // error.
      SqlError(Utf8ToAnsi(Message));
    }
    return true;
  }

  // Only what reads and changes rows; everything else would act on the
  // memory database (and be lost) or reach outside it.
  static int Authorize(void* Self, int Action, const char*, const char*, const char*, const char*) {
    auto* C = static_cast<TSqlConnection*>(Self);
    if (C->FInternal) return SQLITE_OK;
    switch (Action) {
      case SQLITE_SELECT:
      case SQLITE_READ:
      case SQLITE_INSERT:
      case SQLITE_UPDATE:
      case SQLITE_DELETE:
      case SQLITE_FUNCTION:
      // SQLITE_FUNCTION covers every function call and SQLITE_RECURSIVE covers recursive common
      // table expressions. Any other action code is denied and flagged in FRefused.
      case SQLITE_RECURSIVE: return SQLITE_OK;
      default: C->FRefused = true; return SQLITE_DENY;
    }
  }

  sqlite3* FDb = nullptr;
  std::string FFolder;
  std::vector<sqlite3_stmt*> FStatements;
  bool FInternal = false;
  // Set by the authorizer, so Prepare can replace SQLite's generic denial with its own message.
  bool FRefused = false;
};

// --- Parameters --------------------------------------------------------------------------

void BindParams(sqlite3_stmt* S, TQuery* Query, TSqlConnection& C) {
  // Parameters are numbered from 1. A name comes back with its prefix character, so Raw + 1 is the
  // bare name that ParamValue looks up.
  for (int i = 1; i <= sqlite3_bind_parameter_count(S); ++i) {
    const char* Raw = sqlite3_bind_parameter_name(S, i);
    // A nameless parameter gives null and a numbered one starts with '?'; both are refused.
    if (!Raw || Raw[0] == '?')
      DatabaseError("Parameters are named in the SQL text (:Name); \"?\" is not accepted", Query);
    const std::string Name = Utf8ToAnsi(Raw + 1);
    const Variant V = Query->ParamValue(Name);
    const TParam* P = Query->Params()->FindParam(Name);
    int Rc = SQLITE_OK;
    switch (V.Type()) {
      case varEmpty:
      case varNull: Rc = sqlite3_bind_null(S, i); break;
      case varBoolean: Rc = sqlite3_bind_int(S, i, V.AsBoolean() ? 1 : 0); break;
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64: Rc = sqlite3_bind_int64(S, i, V.AsInt64()); break;
      case varSingle:
      case varDouble:
      case varCurrency: Rc = sqlite3_bind_double(S, i, V.AsDouble()); break;
      case varDate: {
        const TDateTime D = V.AsDateTime();
        // A parameter declared ftDate, or a value of whole days such as 45000.0, binds as
        // "YYYY-MM-DD" so that it equals DATE column texts. A value like 45000.5 also gets "
        // 12:00:00".
        const bool DateOnly = (P && P->DataType() == ftDate) || D == static_cast<int64_t>(D);
        const std::string Text = DateOnly ? SqlDate(D) : SqlDateTime(D);
        Rc = sqlite3_bind_text(S, i, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT);
        break;
      }
      case varString: {
        const std::string Text = AnsiToUtf8(V.AsString());
        Rc = sqlite3_bind_text(S, i, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT);
        break;
      }
      default: DatabaseErrorFmt("Parameter '%s' holds a value SQL cannot take (%s)", {Name, VarTypeAsText(V.Type())}, Query);
    }
    // Each bind is checked, so a failing bind stops the run with SQLite's message.
    C.Check(Rc);
  }
}

// --- The rows of a SELECT ----------------------------------------------------------------

struct TSqlCell {
  // The cell's SQLite storage class; the other members hold the value of that class.
  int Type = SQLITE_NULL;
  int64_t Int = 0;
  double Float = 0;
  std::string Text;  // code page 1250; a blob's bytes
};

// A result column's field type: from the type the column is declared with
// when it is a table's column, else from the values it holds.
void ResultFieldType(const char* DeclType, const std::vector<std::vector<TSqlCell>>& Rows, size_t Column,
                     TFieldType& Type, int& Size, int& Precision) {
  // A single pass records which storage classes the column holds, whether any integer falls
  // outside 32 bits, and the longest text form of any non-null cell.
  size_t MaxText = 0;
  bool AnyText = false, AnyBlob = false, AnyFloat = false, AnyInt = false, Wide = false;
  for (const auto& Row : Rows) {
    const TSqlCell& C = Row[Column];
    switch (C.Type) {
      case SQLITE_TEXT: AnyText = true; break;
      case SQLITE_BLOB: AnyBlob = true; break;
      case SQLITE_FLOAT: AnyFloat = true; break;
      case SQLITE_INTEGER:
        AnyInt = true;
        Wide = Wide || C.Int < INT32_MIN || C.Int > INT32_MAX;
        break;
      default: break;
    }
    if (C.Type != SQLITE_NULL) MaxText = std::max(MaxText, C.Text.size());
  }
  Size = 0;
  Precision = 0;
  const std::string D = UpperCase(DeclType ? DeclType : "");
  int Width = 0, Decimals = 0;
  // A table's NUMERIC(w,d) column: NUMERIC(5,0) whose values fit in 32 bits gives ftInteger,
  // NUMERIC(12,0) gives ftLargeint, NUMERIC(10,2) gives ftFloat. A text or blob value sends the
  // column on to the later rules.
  if (std::sscanf(D.c_str(), "NUMERIC(%d,%d)", &Width, &Decimals) == 2 && !AnyText && !AnyBlob) {
    if (Decimals > 0 || AnyFloat) {
      // An integer column holds reals where its numbers pass 64 bits.
      Type = ftFloat;
      Precision = Decimals;
    } else {
      // Nine digits always fit in 32 bits; Wide still catches a larger value that was read.
      Type = Width <= 9 && !Wide ? ftInteger : ftLargeint;
    }
    return;
  }
  if (D == "TEXT MEMO") {
    Type = ftMemo;
    return;
  }
  if (D == "DATE" || D == "DATETIME" || D == "TIME") {
    // A table's dates; values of another kind make it a text column.
    bool Dates = !AnyBlob && !AnyFloat && !AnyInt;
    TDateTime Value = 0;
    // Every non-null value must parse as the declared kind; a TIME column is parsed as a time
    // only.
    for (const auto& Row : Rows)
      Dates = Dates && (Row[Column].Type == SQLITE_NULL || ParseSqlDateTime(Row[Column].Text, D == "TIME", Value));
    if (Dates) {
      Type = D == "DATE" ? ftDate : D == "TIME" ? ftTime : ftDateTime;
      return;
    }
  }
  // A BOOLEAN column stays boolean only while it holds integers or NULLs.
  if (D == "BOOLEAN" && !AnyText && !AnyBlob && !AnyFloat) {
    Type = ftBoolean;
    return;
  }
  int Declared = 0;
  // A table's CHAR(n) keeps at least its declared width, so CHAR(20) holding only "AB" gives
  // ftString of Size 20.
  if (std::sscanf(D.c_str(), "CHAR(%d)", &Declared) == 1) MaxText = std::max(MaxText, static_cast<size_t>(Declared));
  if (AnyBlob) {
    Type = ftBlob;
  } else if (AnyText || Declared > 0 || (!AnyFloat && !AnyInt)) {
    Type = MaxText > 8192 ? ftMemo : ftString;
    if (Type == ftString) Size = static_cast<int>(std::max<size_t>(MaxText, 1));
  } else if (AnyFloat) {
    Type = ftFloat;
  } else {
    Type = Wide ? ftLargeint : ftInteger;
  }
}

template <typename T>
std::string NativeBytes(const T& Value) {
  // The value's own bytes, in the machine's byte order, as the row buffer holds them.
  return std::string(reinterpret_cast<const char*>(&Value), sizeof Value);
}

// A cell in the native buffer form of its field's type.
TBdeValue NativeOf(const TSqlCell& C, TFieldType Type, const std::string& FieldName) {
  if (C.Type == SQLITE_NULL) return std::nullopt;
  // An integer cell is read as a real here, so a float or boolean column accepts either storage
  // class.
  const double Number = C.Type == SQLITE_INTEGER ? static_cast<double>(C.Int) : C.Float;
  switch (Type) {
    // Truncated to 32 bits; ResultFieldType chose ftInteger only when no value was outside that
    // range.
    case ftInteger: return NativeBytes(static_cast<int32_t>(C.Int));
    case ftLargeint: return NativeBytes(static_cast<int64_t>(C.Int));
    case ftFloat: return NativeBytes(Number);
    // A boolean buffer holds a 16-bit word: -1 for true and 0 for false.
    case ftBoolean: return NativeBytes(static_cast<int16_t>(Number != 0 ? -1 : 0));
    case ftDate:
    case ftDateTime:
    case ftTime: {
      TDateTime D = 0;
      if (!ParseSqlDateTime(C.Text, Type == ftTime, D))
        SqlError(Format("'%s' in column %s is not a date or time", {C.Text, FieldName}));
      // A date is stored as the time stamp's day number, a time as its milliseconds within the
      // day, and a date-time as the total milliseconds.
      const TTimeStamp T = DateTimeToTimeStamp(D);
      if (Type == ftDate) return NativeBytes(static_cast<int32_t>(T.Date));
      if (Type == ftTime) return NativeBytes(static_cast<int32_t>(T.Time));
      return NativeBytes(TimeStampToMSecs(T));
    }
    // Strings, memos and blobs take the cell's bytes as they are.
    default: return C.Text;
  }
}

class TSqlResultCursor : public TBdeCursor {
 public:
  // The definitions are copied into plain records, because the TFieldDefs passed in is a local of
  // OpenSqlQuery.
  TSqlResultCursor(TFieldDefs& Defs, std::vector<TBdeRow> Rows) : FRows(std::move(Rows)) {
    for (int i = 0; i < Defs.Count(); ++i) {
      TFieldDef* D = Defs.Items(i);
      FDefs.push_back({D->Name(), D->DataType(), D->Size(), D->Precision()});
    }
  }
  void GetFieldDefs(TFieldDefs* Defs) override {
    Defs->Clear();
    for (const TDef& D : FDefs) Defs->Add(D.Name, D.Type, D.Size, false)->SetPrecision(D.Precision);
  }
  int64_t Step(int64_t Row, bool Forward) override {
    const int64_t Count = static_cast<int64_t>(FRows.size());
    // Rows are numbered from 1 to Count, and 0 means outside them. From 0, forward gives 1 and
    // backward gives Count; with 3 rows, stepping forward from 3 gives 0.
    int64_t Next = Row == 0 ? (Forward ? 1 : Count) : Row + (Forward ? 1 : -1);
    return Next >= 1 && Next <= Count ? Next : 0;
  }
  bool Read(int64_t Row, TBdeRow& Values) override {
    if (Row < 1 || Row > static_cast<int64_t>(FRows.size())) return false;
    Values = FRows[static_cast<size_t>(Row - 1)];
    return true;
  }
  int RecordCount() override { return static_cast<int>(FRows.size()); }
  int RecNo(int64_t Row) override { return static_cast<int>(Row); }
  // Record numbers equal row numbers; a number outside 1 to Count gives 0.
  int64_t RowOfRecNo(int RecNo) override { return RecNo >= 1 && RecNo <= RecordCount() ? RecNo : 0; }

 private:
  struct TDef {
    std::string Name;
    TFieldType Type;
    int Size, Precision;
  };
  std::vector<TDef> FDefs;
  std::vector<TBdeRow> FRows;
};

}  // namespace

std::unique_ptr<TBdeCursor> OpenSqlQuery(TQuery* Query) {
  // The connection is local: the memory database, its tables and the statement go when this
  // returns, so every row is read first.
  TSqlConnection C(Query->DatabaseName());
  sqlite3_stmt* S = C.Prepare(Query->SQL()->Text());
  const int Columns = sqlite3_column_count(S);
  // Checked before any row runs: a statement without result columns has to be run with ExecSQL
  // (ExecSqlQuery).
  if (Columns == 0) DatabaseError("The statement gives no rows: run it with ExecSQL", Query);
  BindParams(S, Query, C);
  std::vector<std::vector<TSqlCell>> Cells;
  int Rc;
  // All rows are read before any type is chosen, because ResultFieldType looks at every value in a
  // column.
  while ((Rc = sqlite3_step(S)) == SQLITE_ROW) {
    std::vector<TSqlCell>& Row = Cells.emplace_back(static_cast<size_t>(Columns));
    for (int i = 0; i < Columns; ++i) {
      TSqlCell& Cell = Row[static_cast<size_t>(i)];
      Cell.Type = sqlite3_column_type(S, i);
      if (Cell.Type == SQLITE_INTEGER) Cell.Int = sqlite3_column_int64(S, i);
      if (Cell.Type == SQLITE_FLOAT) Cell.Float = sqlite3_column_double(S, i);
      if (Cell.Type == SQLITE_BLOB) {
        const char* P = static_cast<const char*>(sqlite3_column_blob(S, i));
        Cell.Text.assign(P ? P : "", static_cast<size_t>(sqlite3_column_bytes(S, i)));
      } else if (Cell.Type != SQLITE_NULL) {
        const char* P = reinterpret_cast<const char*>(sqlite3_column_text(S, i));
        Cell.Text = Utf8ToAnsi(std::string(P ? P : "", static_cast<size_t>(sqlite3_column_bytes(S, i))));
      }
    }
  }
  // The loop ends on SQLITE_DONE or an error; an error raises here.
  C.Check(Rc);
  TFieldDefs Defs(nullptr);
  std::vector<TFieldType> Types;
  for (int i = 0; i < Columns; ++i) {
    std::string Name = Utf8ToAnsi(sqlite3_column_name(S, i));
    // Equal names (a join's key fields) get a number, as the BDE gives them.
    const std::string Stem = Name;
    // Two columns named ID become ID and ID_1, and a third becomes ID_2.
    for (int n = 1; Defs.Find(Name); ++n) Name = Stem + "_" + std::to_string(n);
    TFieldType Type = ftString;
    int Size = 0, Precision = 0;
    // sqlite3_column_decltype gives null for an expression column, which then takes its type from
    // its values only.
    ResultFieldType(sqlite3_column_decltype(S, i), Cells, static_cast<size_t>(i), Type, Size, Precision);
    Defs.Add(Name, Type, Size, false)->SetPrecision(Precision);
    Types.push_back(Type);
  }
  std::vector<TBdeRow> Rows;
  Rows.reserve(Cells.size());
  for (const auto& Row : Cells) {
    TBdeRow& Values = Rows.emplace_back(static_cast<size_t>(Columns));
    for (int i = 0; i < Columns; ++i)
      Values[static_cast<size_t>(i)] = NativeOf(Row[static_cast<size_t>(i)], Types[static_cast<size_t>(i)],
                                                Defs.Items(i)->Name());
  }
  return std::make_unique<TSqlResultCursor>(Defs, std::move(Rows));
}

int ExecSqlQuery(TQuery* Query) {
  TSqlConnection C(Query->DatabaseName());
  sqlite3_stmt* S = C.Prepare(Query->SQL()->Text());
  BindParams(S, Query, C);
  int Rc;
  // A statement that yields rows is stepped through to the end and its rows are discarded.
  while ((Rc = sqlite3_step(S)) == SQLITE_ROW) {
  }
  C.Check(Rc);
  // sqlite3_changes counts the rows changed by the last completed INSERT, UPDATE or DELETE on this
  // connection, which can only be this statement.
  return sqlite3_changes(C.Db());
}

}  // namespace vx
