/*
 * Implements the process-wide dictionary controller and the library's start and stop. The
 * controller is an owning object list of systems with one current pointer. Adding the first system
 * makes it current, deleting the current one hands over to the last one left, and every switch
 * broadcasts a fixed sequence of codes to the change links. Lookups and evaluation forward to the
 * current system and raise when there is none. ProcessText splits a database error message into
 * lines, moves the table and field markers into Errors entries, and translates and evaluates each
 * line. StartSystemCtrl creates the links, the controller and the first system before installing
 * the core hooks, which reach the controller through these globals; StopSystemCtrl removes the
 * hooks before freeing anything.
 */
#include "core/SystemCtrl.h"

#include "core/Expression.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "core/Picture.h"
#include "core/StrUtil.h"
#include "core/SysEntries.h"
#include "core/SysErrors.h"
#include "core/SysTables.h"
#include "core/SystemCtrlItem.h"
#include "core/SystemLinks.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FormatSettings.h"

namespace vx {

VX_CLASS_IMPL(TSystemCtrl) {}

namespace {

// Written only by StartSystemCtrl and StopSystemCtrl; the hooks and free functions below read it.
TSystemCtrl* gSystemCtrl = nullptr;
TSystemLinks* gSystemLinks = nullptr;

}  // namespace

TSystemCtrl* SystemCtrl() { return gSystemCtrl; }
TSystemLinks* SystemLinks() { return gSystemLinks; }

TSystemCtrl& RunningSystemCtrl() {
  if (gSystemCtrl == nullptr) throw Exception("A rendszervezérlő nincs elindítva (StartSystemCtrl)");
  return *gSystemCtrl;
}

TSystemCtrlItem& CurrentSystemOrError() {
  TSystemCtrlItem* Current = RunningSystemCtrl().CurrentSystem();
  if (Current == nullptr) throw Exception("Nincs aktuális rendszer");
  return *Current;
}

// --- Systems --------------------------------------------------------------------------

TSystemCtrl::TSystemCtrl()
    : FDecimalSeparator(FormatSettings().DecimalSeparator),
      FExpression(std::make_unique<TVxExpression>(nullptr)),
      FErrors(std::make_unique<TSysErrors>()) {}

// Clear here, while Notify still moves the current system.
TSystemCtrl::~TSystemCtrl() { Clear(); }

TSystemCtrlItem* TSystemCtrl::Items(int Index) const { return static_cast<TSystemCtrlItem*>(TObjectList::Items(Index)); }

TSystemCtrlItem* TSystemCtrl::AddSystem(TSystemCtrlItem* Item) {
  TObjectList::Add(Item);
  // Count() - 1 is the index of the item just appended, e.g. adding to an empty controller makes
  // index 0 current.
  if (CurrentIndex() == -1) SetCurrentIndex(Count() - 1);
  return Item;
}

// IndexOf is a linear search of the list.
int TSystemCtrl::CurrentIndex() const { return FCurrentSystem == nullptr ? -1 : IndexOf(FCurrentSystem); }

void TSystemCtrl::SetCurrentIndex(int Index) {
  // Items raises for an index outside the list before anything is stored or sent.
  FCurrentSystem = Index == -1 ? nullptr : Items(Index);
  static const uint8_t SwitchCodes[] = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 19, 20, 17, 18,
                                        21, 22, 23, 24, 25, 26, 28, 27, 29, 30, 31, 36, 37, 38, 40, 41};
  // The codes go out in array order; without change links the switch is only stored.
  // StartSystemCtrl creates the links first, so the first system's switch is already sent.
  if (gSystemLinks != nullptr)
    for (uint8_t Code : SwitchCodes) gSystemLinks->Notify(FCurrentSystem, Code);
}

void TSystemCtrl::Notify(void* Ptr, TListNotification Action) {
  // Cleared before the base Notify frees the object, so no code path between here and the
  // hand-over sees a dangling current pointer.
  bool WasCurrent = Action == lnDeleted && static_cast<TObject*>(Ptr) == FCurrentSystem;
  if (WasCurrent) FCurrentSystem = nullptr;  // freed below; never looked at again
  TObjectList::Notify(Ptr, Action);
  // Count() is taken after the removal, so the last remaining system becomes current, and -1
  // (none) results when the list is now empty.
  if (WasCurrent) SetCurrentIndex(Count() - 1);
}

// --- Evaluation -------------------------------------------------------------------------

void TSystemCtrl::Evaluate(const Variant& Value, const std::string& Context, Variant& Result) {
  // Current() raises when no system is current, so neither overload evaluates anything without
  // one.
  Current()->ExpandMacros(Value, Context, Result);
}

Variant TSystemCtrl::Evaluate(const Variant& Value, const std::string& Context) {
  Variant Result;
  Evaluate(Value, Context, Result);
  return Result;
}

namespace {

// The lines of a text as the class library's string lists split it: at CR,
// LF or CR LF, with no empty line after a final break.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    Lines.push_back(Text.substr(Start, End - Start));
    // A CR directly followed by LF is skipped as one break, e.g. "a\r\nb\n" gives "a" and "b",
    // while "a\n\nb" keeps the empty middle line.
    if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ++End;
    Start = End + 1;
  }
  return Lines;
}

// Cuts the last Marker (ASCII case ignored) and what follows it off Line and
// returns what followed, at most 255 characters; '' when Line has none.
std::string CutMarker(std::string& Line, std::string_view Marker) {
  // PosBackward gives a 1-based position, 0 when absent; e.g. "Bad value$Field:PRICE" gives P =
  // 10.
  int P = PosBackward(Line, Marker, 1, 1, 0);
  if (P == 0) return {};
  // For the example, the substring starts at 9 + 7 = 16 and yields "PRICE", and the resize below
  // leaves "Bad value".
  std::string Name = Line.substr(static_cast<size_t>(P - 1) + Marker.size(), 255);
  Line.resize(static_cast<size_t>(P - 1));
  return Name;
}

}  // namespace

void TSystemCtrl::ProcessText(Exception& E) {
  // Errors only ever reflect the current call.
  FErrors->Clear();
  std::vector<std::string> Lines = SplitLines(E.Message());
  for (std::string& Line : Lines) {
    // The table marker is cut before the field marker, each from the right.
    std::string Table = CutMarker(Line, "$Table:");
    std::string Field = CutMarker(Line, "$Field:");
    TSystemCtrlItem* System = CurrentSystem();
    // Only a line that is exactly an ident of the current system's captions is replaced; without a
    // current system this step is skipped.
    if (System != nullptr && System->Captions()->FindByIdent(Line) >= 0) {
      try {
        Line = System->GetCaption(Line);
      } catch (const std::exception&) {
        // The line stays as the database wrote it.
      }
    }
    try {
      // Evaluation runs on every line, including one just replaced by a caption.
      Line = VarToStr(Evaluate(Variant(Line)));
    } catch (const std::exception&) {
      // A text that cannot be evaluated is shown as the database wrote it.
    }
    // Lines without either marker change only the message, not Errors.
    if (!Table.empty() || !Field.empty()) {
      TSysErrorItem* Item = FErrors->FindByField(Field);
      // Entries are matched by field ident alone, so a second line for the same field appends its
      // text on a new line and overwrites the entry's table with this line's.
      if (Item == nullptr) Item = FErrors->Add();
      Item->Table = Table;
      Item->Field = Field;
      if (!Item->Text.empty()) Item->Text += "\r\n";
      Item->Text += Line;
    }
  }
  std::string Message;
  // Every line, the last included, is followed by CR LF, and an empty message gives an empty
  // result.
  for (const std::string& Line : Lines) Message += Line + "\r\n";
  E.SetMessage(Message);
}

// --- Lookups of the current system ---------------------------------------------------------

TSystemCtrlItem* TSystemCtrl::Current() const {
  if (FCurrentSystem == nullptr) throw Exception("Nincs aktuális rendszer");
  return FCurrentSystem;
}

std::string TSystemCtrl::GetCaption(const std::string& Ident) { return Current()->GetCaption(Ident); }
std::string TSystemCtrl::GetShortCaption(const std::string& Ident) { return Current()->GetShortCaption(Ident); }
std::string TSystemCtrl::GetCaptionByCode(int Code) { return Current()->GetCaptionByCode(Code); }
std::string TSystemCtrl::GetShortCaptionByCode(int Code) { return Current()->GetShortCaptionByCode(Code); }
bool TSystemCtrl::FieldExists(const std::string& Ident) { return Current()->FieldExists(Ident); }

bool TSystemCtrl::TableFieldExists(const std::string& Table, const std::string& Field) {
  return Current()->TableFieldExists(Table, Field);
}

Variant TSystemCtrl::GetFieldAttribute(TExprFieldAttribute Attr, const std::string& Ident) {
  return Current()->GetFieldAttribute(Attr, Ident);
}

Variant TSystemCtrl::GetTableFieldAttribute(TExprFieldAttribute Attr, const std::string& Table,
                                            const std::string& Field) {
  return Current()->GetTableFieldAttribute(Attr, Table, Field);
}

bool TSystemCtrl::GetParamBool(const std::string& Ident) { return Current()->GetParamBool(Ident); }
long double TSystemCtrl::GetParamFloat(const std::string& Ident) { return Current()->GetParamFloat(Ident); }
std::string TSystemCtrl::GetParamText(const std::string& Ident) { return Current()->GetParamText(Ident); }

// --- System services -----------------------------------------------------------------------

bool TSystemCtrl::IsOpen() const { return FCurrentSystem != nullptr && FCurrentSystem->IsActive(); }

std::string TSystemCtrl::GetTableFileName(const std::string& Name) { return Current()->GetTableFileName(Name); }

std::string TSystemCtrl::GetIndexFileName(const std::string& Section, const std::string& Name) {
  return Current()->GetIndexFileName(Section, Name);
}

void TSystemCtrl::OpenSystem() { Current()->Open(); }
bool TSystemCtrl::HasCompanyList() { return Current()->HasCompanyList(); }

std::string TSystemCtrl::GetCompanyIdent() {
  // Unlike the other forwarders this returns '' instead of raising when no system is current.
  return FCurrentSystem == nullptr ? std::string() : FCurrentSystem->GetCompanyIdent();
}

void TSystemCtrl::SetSystemFile(const std::string& Path) {
  if (FCurrentSystem != nullptr) FCurrentSystem->SetSystemFile(Path);
}

TVxSysCompany* TSystemCtrl::CurrentCompany() const {
  if (FCurrentSystem == nullptr) return nullptr;
  // A company index of -1 means no company is current.
  int Index = FCurrentSystem->GetCompanyIndex();
  return Index == -1 ? nullptr : FCurrentSystem->Companies()->Items(Index);
}

TVxSysDatabase* TSystemCtrl::CurrentDatabase() const {
  if (FCurrentSystem == nullptr) return nullptr;
  int Index = FCurrentSystem->DatabaseIndex();
  // Both ends are checked, so a negative or stale index gives nullptr instead of raising.
  if (Index < 0 || Index >= FCurrentSystem->Databases()->Count()) return nullptr;
  return FCurrentSystem->Databases()->Items(Index);
}

// --- The core's services that ask the dictionary ----------------------------------------------

namespace {

// The expression language's dictionary built-ins, answered by the controller.
class TSystemCtrlExprDictionary : public IExprDictionary {
 public:
  // Each member goes through RunningSystemCtrl, so any built-in raises when the library is not
  // started.
  Variant Evaluate(const Variant& Value) override { return RunningSystemCtrl().Evaluate(Value); }
  std::string GetCaption(const std::string& Ident) override { return RunningSystemCtrl().GetCaption(Ident); }
  std::string GetShortCaption(const std::string& Ident) override { return RunningSystemCtrl().GetShortCaption(Ident); }
  std::string GetCaptionByCode(int Code) override { return RunningSystemCtrl().GetCaptionByCode(Code); }
  std::string GetShortCaptionByCode(int Code) override { return RunningSystemCtrl().GetShortCaptionByCode(Code); }
  bool FieldExists(const std::string& Field) override { return RunningSystemCtrl().FieldExists(Field); }
  bool TableFieldExists(const std::string& Table, const std::string& Field) override {
    return RunningSystemCtrl().TableFieldExists(Table, Field);
  }
  std::string GetFieldText(TExprFieldAttribute Attr, const std::string& Field) override {
    // The attribute Variant is converted to the type the built-in asks for; the integer and flag
    // variants below do the same.
    return RunningSystemCtrl().GetFieldAttribute(Attr, Field).AsString();
  }
  int GetFieldInteger(TExprFieldAttribute Attr, const std::string& Field) override {
    return RunningSystemCtrl().GetFieldAttribute(Attr, Field).AsInteger();
  }
  bool GetFieldFlag(TExprFieldAttribute Attr, const std::string& Field) override {
    return RunningSystemCtrl().GetFieldAttribute(Attr, Field).AsBoolean();
  }
  std::string GetTableFieldText(TExprFieldAttribute Attr, const std::string& Table, const std::string& Field) override {
    return RunningSystemCtrl().GetTableFieldAttribute(Attr, Table, Field).AsString();
  }
  int GetTableFieldInteger(TExprFieldAttribute Attr, const std::string& Table, const std::string& Field) override {
    return RunningSystemCtrl().GetTableFieldAttribute(Attr, Table, Field).AsInteger();
  }
  bool GetTableFieldFlag(TExprFieldAttribute Attr, const std::string& Table, const std::string& Field) override {
    return RunningSystemCtrl().GetTableFieldAttribute(Attr, Table, Field).AsBoolean();
  }
  bool GetParamBool(const std::string& Ident) override { return RunningSystemCtrl().GetParamBool(Ident); }
  long double GetParamFloat(const std::string& Ident) override { return RunningSystemCtrl().GetParamFloat(Ident); }
  std::string GetParamText(const std::string& Ident) override { return RunningSystemCtrl().GetParamText(Ident); }
  bool HasCurrentDatabase() override { return RunningSystemCtrl().CurrentDatabase() != nullptr; }
  std::string CurrentDatabaseDirectory() override {
    TVxSysDatabase* Database = RunningSystemCtrl().CurrentDatabase();
    return Database != nullptr ? Database->Directory() : std::string();
  }
  std::string GetCompanyIdent() override { return RunningSystemCtrl().GetCompanyIdent(); }
  bool CurrentCompanyCode(int& Code) override {
    TVxSysCompany* Company = RunningSystemCtrl().CurrentCompany();
    if (Company == nullptr) return false;
    Code = Company->Code();
    return true;
  }
};

// One instance for the process; StartSystemCtrl installs it and StopSystemCtrl removes it.
TSystemCtrlExprDictionary gExprDictionary;

// The message table's override: the current system's caption of the key.
std::string MessageCaption(std::string_view Key) {
  // Returns '' when there is no controller, no current system, or no caption for the key.
  TSystemCtrlItem* Current = gSystemCtrl != nullptr ? gSystemCtrl->CurrentSystem() : nullptr;
  std::string Ident(Key);
  if (Current == nullptr || Current->Captions()->FindByIdent(Ident) < 0) return {};
  return Current->Captions()->CaptionText(Ident);
}

// The separators and formats that pictures and dates take from the system
// (installed only while the controller exists).
TSystemFormats ControllerFormats() {
  // Reads gSystemCtrl without a check; StopSystemCtrl removes this provider before deleting the
  // controller.
  return {gSystemCtrl->DecimalSeparator(), gSystemCtrl->ThousandSeparator(), gSystemCtrl->DateFormat(),
          gSystemCtrl->TimeFormat(), gSystemCtrl->DateTimeFormat()};
}

// The INI dialect's evaluated reads: the dictionary's evaluation, no context.
Variant IniEvaluate(const std::string& Text) { return RunningSystemCtrl().Evaluate(Variant(Text)); }

}  // namespace

void StartSystemCtrl() {
  // The check is on the controller only; the links are created together with it.
  if (gSystemCtrl != nullptr) throw Exception("StartSystemCtrl: the library is started already");
  gSystemLinks = new TSystemLinks;
  gSystemCtrl = new TSystemCtrl;
  // Added through AddSystem, so this empty system becomes current and its switch is sent to the
  // links just created.
  gSystemCtrl->AddSystem(new TSystemCtrlItem);
  SetMessageCaptionHook(&MessageCaption);
  SetSystemFormatsProvider(&ControllerFormats);
  SetExprDictionary(&gExprDictionary);
  SetIniEvaluateHook(&IniEvaluate);
}

void StopSystemCtrl() {
  if (gSystemCtrl == nullptr) return;
  // The hooks go first, so none of them can reach the controller while it is being freed.
  SetIniEvaluateHook(nullptr);
  SetExprDictionary(nullptr);
  SetSystemFormatsProvider(nullptr);
  SetMessageCaptionHook(nullptr);
  // The controller is freed before the links, so its destructor's Clear can still move the current
  // system and notify them.
  delete gSystemCtrl;
  gSystemCtrl = nullptr;
  delete gSystemLinks;
  gSystemLinks = nullptr;
}

}  // namespace vx
