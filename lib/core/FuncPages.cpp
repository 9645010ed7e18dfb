/*
 * Runs a grid's function pages. Execute frees the page's previous window, raises the begin-of-run
 * events of the book and then the page, and opens what the page's kind names. The window is a form
 * through the installed opener, an opened query of the page file's SQL, a script run statement by
 * statement, or a document handed to the desktop. A form or query opened this way becomes the
 * page's Proc, and the page watches it through its TNotifyComponent. When that window is freed,
 * the notifier calls EndProc, which clears Proc and raises the end-of-run events. Without such a
 * window, Execute ends the run itself.
 */
#include "core/FuncPages.h"

#include <vector>

#include "core/Bde.h"
#include "core/FormOpener.h"
#include "core/SqlParams.h"
#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/PathMapper.h"
#include "rtl/Process.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "rtl/TypInfo.h"

namespace vx {

VX_CLASS_IMPL(TNotifyComponent) {}

VX_CLASS_IMPL(TVxFuncParam) {
  P.Prop("Name", &TVxFuncParam::Name, &TVxFuncParam::SetName);
  P.Prop("SourceMode", &TVxFuncParam::SourceMode, &TVxFuncParam::SetSourceMode).Default(vmDataField);
  P.Prop("Source", &TVxFuncParam::Source, &TVxFuncParam::SetSource);
  P.Prop("Value", &TVxFuncParam::Value, &TVxFuncParam::SetValue);
}

VX_CLASS_IMPL(TVxFuncParams) {}

VX_CLASS_IMPL(TVxFuncPage) {
  P.Prop("Proc", &TVxFuncPage::Proc);
  P.Prop("Style", &TVxFuncPage::Style, &TVxFuncPage::SetStyle).Default(spForm);
  P.Prop("Name", &TVxFuncPage::Name, &TVxFuncPage::SetName);
  P.Prop("Title", &TVxFuncPage::Title, &TVxFuncPage::SetTitle);
  P.Prop("Params", &TVxFuncPage::Params, &TVxFuncPage::SetParams);
  P.Prop("Enable", &TVxFuncPage::Enable, &TVxFuncPage::SetEnable);
  P.Prop("OnShow", &TVxFuncPage::OnShow);
  P.Prop("OnClose", &TVxFuncPage::OnClose);
  P.Prop("OnEndProc", &TVxFuncPage::OnEndProc);
  P.Prop("OnBeginProc", &TVxFuncPage::OnBeginProc);
  P.Prop("OnGetValue", &TVxFuncPage::OnGetValue);
}

VX_CLASS_IMPL(TVxFuncBook) {}

namespace {

TVxSysForms* CurrentForms() { return CurrentSystemOrError().Forms(); }

// nullptr when there is no SystemCtrl, so callers fall back to an empty folder or database name.
TVxSysDatabase* CurrentDatabase() { return SystemCtrl() != nullptr ? SystemCtrl()->CurrentDatabase() : nullptr; }

// Case-insensitive prefix test: StartsText("[sql", "[SQL]") is true; an empty Prefix always
// matches.
bool StartsText(std::string_view Prefix, std::string_view S) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

// The SQL of a page file: its "[SQL]" section, else the whole text.
std::string PageSql(const std::string& FileName) {
  TStringList Lines;
  Lines.LoadFromFile(FileName);
  int First = -1;
  // The "[SQL]" line is matched trimmed and in any case, but the section ends at the first later
  // line that begins with "[" untrimmed. For example, "[Head]", "x=1", "[SQL]", "select 1",
  // "[End]" gives "select 1\n".
  for (int I = 0; I < Lines.Count() && First < 0; ++I)
    if (SameText(Trim(Lines[I]), "[SQL]")) First = I + 1;
  if (First < 0) return Lines.Text();
  std::string Sql;
  for (int I = First; I < Lines.Count() && !StartsText("[", Lines[I]); ++I) Sql += Lines[I] + "\n";
  return Sql;
}

// The statements of a script: split at ";" outside quotes and comments;
// blank statements are left out.
std::vector<std::string> ScriptStatements(const std::string& Script) {
  std::vector<std::string> Result;
  std::string Current;
  auto Flush = [&] {
    if (!Trim(Current).empty()) Result.push_back(Current);
    Current.clear();
  };
  const size_t N = Script.size();
  // Traced: "a;'x;y';;b" gives "a", "'x;y'" and "b"; the quoted ";" stays in its statement and the
  // blank statement between ";;" is dropped.
  for (size_t I = 0; I < N;) {
    const char C = Script[I];
    std::string_view Close;
    if (C == '\'' || C == '"') Close = C == '\'' ? "'" : "\"";
    else if (C == '-' && I + 1 < N && Script[I + 1] == '-') Close = "\n";
    else if (C == '/' && I + 1 < N && Script[I + 1] == '*') Close = "*/";
    if (C == ';') {
      Flush();
      ++I;
    } else if (!Close.empty()) {
      // A doubled quote inside quotes closes and opens again: the same text.
      const size_t End = Script.find(Close, I + 1 + (Close == "*/" ? 1 : 0));
      const size_t Next = End == std::string::npos ? N : End + Close.size();
      Current.append(Script, I, Next - I);
      I = Next;
    } else {
      Current += C;
      ++I;
    }
  }
  Flush();
  return Result;
}

}  // namespace

// --- TNotifyComponent -----------------------------------------------------------------------

void TNotifyComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Only the removal of the page's current Proc ends the run; other components freed while
  // registered with the notifier are ignored.
  if (Operation == opRemove && FPage != nullptr && AComponent == FPage->Proc()) FPage->EndProc();
  inherited::Notification(AComponent, Operation);
}

// --- TVxFuncParam -------------------------------------------------------------------------------

void TVxFuncParam::Assign(TPersistent* Source) {
  // Copies the settings only; the parameter's page link and collection stay as they are.
  if (auto* P = dynamic_cast<TVxFuncParam*>(Source)) {
    FName = P->FName;
    FSourceMode = P->FSourceMode;
    FSource = P->FSource;
    FValue = P->FValue;
    return;
  }
  inherited::Assign(Source);
}

void TVxFuncParam::SetValue(const Variant& Value) {
  Variant V = Value;
  // The page's OnGetValue receives a copy it may rewrite, and the rewritten copy is what gets
  // stored.
  auto* Params = dynamic_cast<TVxFuncParams*>(Collection());
  if (Params != nullptr && Params->Page() != nullptr && Params->Page()->OnGetValue)
    Params->Page()->OnGetValue(Params->Page(), this, V);
  FValue = V;
}

std::string TVxFuncParam::GetDisplayName() { return FName.empty() ? inherited::GetDisplayName() : FName; }

TVxFuncParams::TVxFuncParams(TPersistent* AOwner, TVxFuncPage* APage)
    : TOwnedCollection(AOwner, TVxFuncParam::StaticClass()), FPage(APage) {}

// --- TVxFuncPage ----------------------------------------------------------------------------------

TVxFuncPage::TVxFuncPage(TCollection* Collection)
    : TCollectionItem(Collection), FNotifier(std::make_unique<TNotifyComponent>(this)) {
  // The parameter collection is owned by the book's owner (the grid), not by the page, while FPage
  // links it back to this page for OnGetValue.
  TPersistent* Owner = Collection != nullptr ? Collection->GetOwner() : nullptr;
  FParams = std::make_unique<TVxFuncParams>(Owner, this);
}

TVxFuncPage::~TVxFuncPage() {
  // Free notification is removed first, so deleting the page's own query does not call back
  // EndProc on a page being destroyed. A form is not freed here; it only loses the page's
  // handlers.
  if (FProc != nullptr) {
    FProc->RemoveFreeNotification(FNotifier.get());
    if (FProcIsQuery) {
      delete FProc;  // the page's own
    } else if (IFormOpener* Opener = InstalledFormOpener()) {
      Opener->ClearFormEvents(FProc);
    }
  }
  FParams.reset();
  FNotifier.reset();
}

void TVxFuncPage::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TVxFuncPage*>(Source)) {
    FStyle = P->FStyle;
    FName = P->FName;
    FFolder = P->FFolder;
    FTitle = P->FTitle;
    FEnable = P->FEnable;
    // Proc, the saved close handler and the events are not copied; only the page's settings and
    // parameters are.
    FParams->Assign(P->FParams.get());
    return;
  }
  inherited::Assign(Source);
}

void TVxFuncPage::SetName(const std::string& Value) {
  // The folder part and the file name are split, so a Name such as "reports/a.VNRpt" leaves Folder
  // "reports/" and Name "a.VNRpt".
  FFolder = ExtractFilePath(Value);
  FName = ExtractFileName(Value);
}

void TVxFuncPage::SetParams(TVxFuncParams* Value) { FParams->Assign(Value); }

std::string TVxFuncPage::GetDisplayName() { return FName.empty() ? inherited::GetDisplayName() : FName; }

int TVxFuncPage::GetPageKind() {
  // For an spForm page, FormByIdent's not-found error propagates to the caller.
  if (FStyle == spForm) return CurrentForms()->FormByIdent(FName)->Kind();
  if (FStyle == spText) return 8;
  struct TExtKind {
    const char* Ext;
    int Kind;
  };
  static const TExtKind Kinds[] = {{".VNRpt", 2}, {".VNRpg", 1}, {".VNForm", 4}, {".VNSql", 0},
                                   {".VNScr", 6}, {".VNNy", 3},  {".Sql", 0}};
  const std::string Ext = ExtractFileExt(FName);
  for (const TExtKind& K : Kinds)
    if (SameText(Ext, K.Ext)) return K.Kind;
  // No known extension: a registered class named Name gives 7, otherwise 8, and "-" always gives
  // 8. For example, Name "Orders.vnscr" matches ".VNScr" case-insensitively and gives 6.
  return FName != "-" && GetClass(FName) != nullptr ? 7 : 8;
}

std::string TVxFuncPage::GetFileName() {
  TVxSysDatabase* Database = CurrentDatabase();
  // With Folder empty and a database whose query folder is "q", the path is Name in "q". If that
  // file is missing but Name exists in AltPageDirectory, that path is used instead; if neither
  // exists, the first path is kept.
  std::string Result = JoinFolderFile(!FFolder.empty() ? FFolder : Database ? Database->QueryDatabaseName() : "", FName);
  if (Database != nullptr && !FileExists(Result)) {
    std::string Alternative = JoinFolderFile(Database->AltPageDirectory(), FName);
    if (FileExists(Alternative)) Result = Alternative;
  }
  return Result;
}

std::string TVxFuncPage::ReadFileValue(const std::string& Key, const std::string& Section) {
  if (FStyle == spForm) return CurrentForms()->FormByIdent(FName)->GetValue(Key);
  if (FStyle == spText) return {};
  const std::string FileName = GetFileName();
  // Without a Section the scan starts at the first line and stops at the first section line. With
  // one, a line equal to "[Section]" in any case (untrimmed) must exist, or the result is empty.
  const std::string Head = Section.empty() ? std::string() : "[" + Section + "]";
  const std::string Match = Key + "=";
  const std::string Commented = "'" + Match;
  TStringList Lines;
  try {
    Lines.LoadFromFile(FileName);
  } catch (const Exception& E) {
    throw Exception(E.Message() + " " + ExpandFileName(FileName));
  }
  int I = 0;
  if (!Head.empty()) {
    while (I < Lines.Count() && !SameText(Lines[I], Head)) ++I;
    if (I >= Lines.Count()) return {};
    ++I;  // past the section's line
  }
  std::string Result;
  for (; I < Lines.Count(); ++I) {
    const std::string Line = Lines[I];
    // The last matching line in the range wins, and a line "'Key=" counts just like "Key=".
    if (StartsText(Match, Line)) Result = Line.substr(Match.size());
    else if (StartsText(Commented, Line)) Result = Line.substr(Commented.size());
    if (StartsText("[", Line)) break;
  }
  return Result;
}

std::string TVxFuncPage::GetCaption() {
  std::string Result;
  if (FStyle == spFile && !FName.empty()) {
    switch (GetPageKind()) {
      case 0:
      case 6: Result = ReadFileValue("Name", ""); break;
      case 1: Result = ReadFileValue("Listnev", ""); break;
      case 2: Result = ReadFileValue("VxListaName", "Report"); break;
      case 3:
      case 4: Result = FName; break;
      default: break;
    }
  } else if (FStyle == spForm && SystemCtrl() != nullptr && SystemCtrl()->CurrentSystem() != nullptr) {
    TVxSysForms* Forms = SystemCtrl()->CurrentSystem()->Forms();
    if (const int Index = Forms->FindByIdent(FName); Index >= 0) Result = Forms->Items(Index)->GetCaption();
  }
  // Title overrides any caption from the file or form entry; Name is the last fallback.
  if (!FTitle.empty()) Result = FTitle;
  if (Result.empty()) Result = FName;
  return Result;
}

TComponent* TVxFuncPage::Execute(TComponent* Grid) {
  // Freeing the previous window first lets its notifier end that run before this one begins, so
  // the begin and end events nest correctly.
  CloseForm();
  BeginProc();
  TComponent* Form = nullptr;
  // A run whose opening fails ends too, so that the begin and end events
  // stay paired.
  try {
    if (FStyle != spFile) {
      Form = CurrentForms()->FormByIdent(FName)->Open(Grid);
      if (Form != nullptr) OpenWindow(Form, false);
    } else {
      switch (GetPageKind()) {
        case 7: Form = OpenFormOfClass(Grid); break;
        case 0: OpenQuery(Grid); break;
        case 6: RunScript(); break;
        case 1:
        case 2:
        case 3:
        case 4: OpenDocument(true); break;
        default:
          if (FName != "-") OpenDocument(false);
          break;
      }
    }
  } catch (...) {
    if (FProc == nullptr) EndProc();
    throw;
  }
  // Only a form or query recorded by OpenWindow keeps the run open. Scripts, documents, and
  // form-list entries that return no form end the run here.
  if (FProc == nullptr) EndProc();
  return Form;
}

void TVxFuncPage::OpenWindow(TComponent* Window, bool IsQuery) {
  FProc = Window;
  FProcIsQuery = IsQuery;
  // Registering the notifier is what later turns the window's destruction into EndProc.
  Window->FreeNotification(FNotifier.get());
}

TComponent* TVxFuncPage::OpenFormOfClass(TComponent* Grid) {
  // Ownership stays with Grid or the application; the page only keeps the pointer.
  TComponent* Window = OpenFormClass(FindClass(FName), Grid, false);
  IFormOpener& Opener = FormOpener();
  if (!Opener.IsForm(Window)) {
    // The window is freed before the error is raised, so none stays open.
    Opener.FreeWindow(Window);
    throw EInvalidCast("Invalid class typecast");
  }
  OpenWindow(Window, false);
  DoShow();
  // The close handler is hooked before the form is shown. The form's previous handler is kept and
  // chained in FormClose.
  FSavedOnClose = Opener.ReplaceCloseHandler(Window, [this](TObject* Sender, int& Action) { FormClose(Sender, Action); });
  ShowForm(Window);
  return Window;
}

namespace {

// The page's parameters bound to the query's (placeholders too), by name.
void BindParams(TVxBdeQuery* Query, TVxFuncParams* Params) {
  // Params A=1 and B='x' give the names "A;B" and the values [1,'x']. A page without parameters
  // leaves the query untouched.
  std::string Names;
  std::vector<Variant> Values;
  for (int I = 0; I < Params->Count(); ++I) {
    if (I > 0) Names += ";";
    Names += Params->Params(I)->Name();
    Values.push_back(Params->Params(I)->Value());
  }
  if (!Values.empty()) FillSqlParams(Query, Names, VarArrayOf(std::move(Values)), false);
}

std::unique_ptr<TVxBdeQuery> NewPageQuery(TComponent* Owner) {
  auto Query = std::make_unique<TVxBdeQuery>(Owner);
  // A blank query folder name leaves the query's database name unset.
  if (TVxSysDatabase* Database = CurrentDatabase(); Database != nullptr && !Database->QueryDatabaseName().empty())
    Query->SetDatabaseName(Database->QueryDatabaseName());
  return Query;
}

}  // namespace

void TVxFuncPage::OpenQuery(TComponent* Grid) {
  std::unique_ptr<TVxBdeQuery> Query = NewPageQuery(Grid);
  Query->SQL()->SetText(PageSql(GetFileName()));
  BindParams(Query.get(), FParams.get());
  // If Open raises, the unique_ptr frees the query, no window is recorded, and Execute ends the
  // run.
  Query->Open();
  OpenWindow(Query.release(), true);
}

void TVxFuncPage::RunScript() {
  std::unique_ptr<TVxBdeQuery> Query = NewPageQuery(nullptr);
  // One query is reused, and parameters are rebound for each statement. A failing statement stops
  // the rest, but earlier statements have already run.
  for (const std::string& Statement : ScriptStatements(PageSql(GetFileName()))) {
    Query->SQL()->SetText(Statement);
    BindParams(Query.get(), FParams.get());
    Query->ExecSQL();
  }
}

void TVxFuncPage::OpenDocument(bool MustExist) {
  const std::string FileName = GetFileName();
  std::string Disk;
  // A name that cannot be mapped to a disk path is treated like a missing file. Kinds 1 to 4 raise
  // EFOpenError, while other kinds are silently skipped.
  if (!TryMapPath(FileName, Disk) || !FileExists(FileName)) {
    if (!MustExist) return;
    throw EFOpenError("Cannot open file \"" + ExpandFileName(FileName) + "\". The file does not exist");
  }
  // One argument, whatever the name holds; no shell reads it.
  StartDetached("xdg-open " + QuoteArgument(Utf8ToAnsi(Disk)));
}

void TVxFuncPage::PassParameters() {
  if (FProc == nullptr) return;
  const TPropInfo* Prop = GetPropInfo(FProc, "FormParameters");
  // A property of any other kind, or a window without one, is left alone.
  if (Prop != nullptr && Prop->Kind == tkClass) SetObjectProp(FProc, Prop, FParams.get());
}

void TVxFuncPage::Refresh() {
  if (FProc == nullptr || !FProcIsQuery) return;
  // The cast holds because FProcIsQuery is set only by OpenQuery, whose window is a TVxBdeQuery.
  auto* Query = static_cast<TVxBdeQuery*>(FProc);
  Query->Close();
  BindParams(Query, FParams.get());
  Query->Open();
}

void TVxFuncPage::CloseForm() {
  if (FProc == nullptr) return;
  // FProc is not cleared here; the freed window's notification reaches EndProc, which clears it.
  if (FProcIsQuery) delete FProc;
  else FormOpener().FreeWindow(FProc);
}

void TVxFuncPage::BeginProc() {
  auto* Book = dynamic_cast<TVxFuncBook*>(Collection());
  // The book's handler runs before the page's, both at the beginning and at the end of a run.
  if (Book != nullptr && Book->OnBeginProc) Book->OnBeginProc(this);
  if (OnBeginProc) OnBeginProc(this);
}

void TVxFuncPage::EndProc() {
  // Proc is cleared before the events, so the handlers already see IsOpen() false.
  FProc = nullptr;
  FProcIsQuery = false;
  auto* Book = dynamic_cast<TVxFuncBook*>(Collection());
  if (Book != nullptr && Book->OnEndProc) Book->OnEndProc(this);
  if (OnEndProc) OnEndProc(this);
}

void TVxFuncPage::DoShow() {
  if (OnShow) OnShow(this);
}

void TVxFuncPage::FormClose(TObject* Sender, int& Action) {
  if (OnClose) OnClose(this);
  if (FSavedOnClose) {
    // The saved handler is moved out and cleared before the call, so it runs at most once for this
    // hook.
    TFormCloseHandler Saved = std::move(FSavedOnClose);
    FSavedOnClose = nullptr;
    Saved(Sender, Action);
  }
}

// --- TVxFuncBook ------------------------------------------------------------------------------------

TVxFuncBook::TVxFuncBook(TComponent* Grid) : TOwnedCollection(Grid, TVxFuncPage::StaticClass()) {}

void TVxFuncBook::Update(TCollectionItem* Item) {
  // OnUpdate fires after the collection's own update handling.
  inherited::Update(Item);
  if (OnUpdate) OnUpdate(Item);
}

void TVxFuncBook::CloseAll() {
  // Each page's window is freed by its own CloseForm; a page without one is skipped.
  for (int I = 0; I < Count(); ++I) Pages(I)->CloseForm();
}

}  // namespace vx
