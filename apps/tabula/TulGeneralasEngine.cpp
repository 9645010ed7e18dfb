/*
 * Builds and runs a chain of form kinds for a generation or a deletion. Prepare reads the chosen
 * kind's inputs and collects it, with its Pre and Post kinds, into FItems. ParseInputs splits a
 * previous key into the one-record memory dataset, and OpenTables opens the data tables through
 * the dictionary. BuildKey joins the inputs back into the instance key that Start looks for in
 * TulDatF before RunChain runs each kind's DOS program with parameters whose $-tokens ResolveToken
 * fills. FCurrentKind, FCurSorsz and FInstanceComment are state that the run sets and token
 * resolution reads.
 */
#include "tabula/TulGeneralasEngine.h"

#include <algorithm>

#include "core/DosCommand.h"
#include "core/PathUtil.h"
#include "core/Picture.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datasets/MemoryDataSet.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Prompt.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "tabula/TabulaSettings.h"
#include "tabula/TabulaSetup.h"
#include "tabula/TabulaTables.h"

namespace vx {

namespace {

// Maps an Input token to its input flag; ParseInputs compares each token whole, without regard to
// case, so the entries' order does not affect matching.
struct TInputToken {
  const char* Token;
  TTulInput Input;
};
constexpr TInputToken InputTokens[] = {{"$Idoszak_tolig", tiIdoszakTolIg},
                                       {"$Idoszak", tiIdoszak},
                                       {"$Tszam_tolig", tiTszamTolIg},
                                       {"$Tszam", tiTszam},
                                       {"$Muvisz", tiMuvisz}};

// Characters From to To (1-based, inclusive) of S; shorter when S ends first.
std::string Chars(const std::string& S, int From, int To) { return Copy(S, From, To - From + 1); }

}  // namespace

TTulGeneralasEngine::TTulGeneralasEngine()
    : FMemory(std::make_unique<TVxMemoryDataSet>(nullptr)), FDos(std::make_unique<TVxDosCommand>(nullptr)) {
  // Five 20-character text fields hold period and person codes; Muvisz holds the date, and the two
  // flags say whether the date lies inside or outside its range.
  for (const char* Name : {"zIdoszak", "kIdoszak", "Tszam", "kTszam", "zTszam"})
    FMemory->FieldDefs()->Add(Name, ftString, 20);
  FMemory->FieldDefs()->Add("Muvisz", ftDateTime);
  FMemory->FieldDefs()->Add("Muviszban", ftBoolean);
  FMemory->FieldDefs()->Add("Muviszkivul", ftBoolean);
  // Each program run is waited for, in a normal window; every program gets the environment entry
  // added below.
  FDos->SetWaitingRun(true);
  FDos->SetWindowState(DDW_Normal);
  FDos->SetMaxTimeAfterBeginning(0);
  FDos->SetMaxTimeAfterLastOutput(0);
  FDos->Environment()->Add("Set Clipper=f80");
}

TTulGeneralasEngine::~TTulGeneralasEngine() = default;

// --- Preparing ----------------------------------------------------------------------

void TTulGeneralasEngine::Prepare(TDataSet& KindTable, const std::string& PreviousKey) {
  // With no records FItems stays empty, so Start later returns false.
  if (KindTable.IsEmpty()) return;
  // AddChain moves the table while it looks up Pre and Post kinds, so the record is restored at
  // the end.
  const int RecNo = KindTable.RecNo();
  FKindLabel = FieldText(KindTable, "Nyomt_ID");
  ParseInputs(FieldText(KindTable, "Input"), PreviousKey);
  const std::string Folder = ExtractFilePath(As<TVxDbfNtx>(&KindTable)->DBFFileName());
  std::vector<std::string> Visited;
  // Template names are relative to the folder of the kind table's DBF; only this root kind gets an
  // XML template, and chained kinds get none.
  AddChain(KindTable, JoinPath(Folder, RTrimStr(FieldText(KindTable, "XmlExport"))), Visited);
  KindTable.SetRecNo(RecNo);
}

void TTulGeneralasEngine::AddChain(TDataSet& KindTable, const std::string& XmlTemplate,
                                   std::vector<std::string>& Visited) {
  // Each kind once. Identifiers are compared whole: a kind whose identifier
  // is part of another's is still a kind of its own.
  const std::string Id = RTrimStr(FieldText(KindTable, "Nyomt_ID"));
  // Visited stops cycles: a kind that lists itself, or two kinds that list each other, is added
  // only once.
  if (std::find(Visited.begin(), Visited.end(), Id) != Visited.end()) return;
  Visited.push_back(Id);
  const std::string Folder = ExtractFilePath(As<TVxDbfNtx>(&KindTable)->DBFFileName());
  // Every field of this kind, Pre and Post included, is read before Follow moves the table to
  // other records.
  TTulItem Item;
  Item.RunProgram = FieldText(KindTable, "RUN");
  Item.RunParams = FieldText(KindTable, "RUNPARM");
  Item.DelProgram = FieldText(KindTable, "DEL");
  Item.DelParams = FieldText(KindTable, "DELPARM");
  Item.KindId = PadRStr(FieldText(KindTable, "Nyomt_ID"), 10, " ");
  Item.XmlTemplate = XmlTemplate;
  Item.ImpTemplate = JoinPath(Folder, RTrimStr(FieldText(KindTable, "ImpExport")));
  const std::string Pre = FieldText(KindTable, "Pre");
  const std::string Post = FieldText(KindTable, "Post");
  auto Follow = [&](const std::string& List) {
    // Count is the number of semicolons plus one, so an empty list still yields one token, of ten
    // blanks, which is looked up like any other.
    const int Count = CountChar(';', List) + 1;
    for (int i = 1; i <= Count; ++i) {
      const std::string Kind = PadRStr(RTrimStr(ExtractToken(List, ";", i)), 10, " ");
      // Ids are padded to 10 blanks because LocateExact compares whole values; for example "AB" is
      // looked up as "AB" followed by eight blanks.
      if (LocateExact(KindTable, "Nyomt_ID", {Kind})) AddChain(KindTable, {}, Visited);
    }
  };
  Follow(Pre);
  // Depth first: with Pre "A;B" and Post "C" the order is A's chain, B's chain, this kind, then
  // C's chain.
  FItems.push_back(Item);
  // The first item of the chain becomes the current kind; this is a Pre kind whenever the root has
  // one.
  if (FItems.size() == 1) SelectKind(Item.KindId);
  Follow(Post);
}

void TTulGeneralasEngine::ParseInputs(const std::string& Input, const std::string& PreviousKey) {
  // The memory dataset is opened with a single appended record only once; later calls overwrite
  // the fields of that record.
  if (!FMemory->Active()) {
    FMemory->Open();
    FMemory->Append();
  }
  FInputs = {};
  const int Count = CountChar(';', Input) + 1;
  for (int i = 1; i <= Count; ++i) {
    const std::string Token = AllTrimStr(ExtractToken(Input, ";", i));
    for (const TInputToken& T : InputTokens)
      if (SameText(Token, T.Token)) FInputs.Include(T.Input);
  }
  // The key is read from the left in fixed widths, and each part is dropped with its separator.
  // For example, "2301-2312;12345" gives kIdoszak "2301" and zIdoszak "2312", and leaves "12345"
  // for kTszam.
  std::string Key = PreviousKey;
  auto Set = [&](const char* Field, const std::string& Value) { FMemory->FieldByName(Field)->SetAsString(Value); };
  if (FInputs.Contains(tiIdoszakTolIg)) {
    Set("kIdoszak", Chars(Key, 1, 4));
    Set("zIdoszak", Chars(Key, 6, 9));
    Key = Copy(Key, 11, static_cast<int>(Key.size()));
  }
  if (FInputs.Contains(tiIdoszak)) {
    Set("kIdoszak", Chars(Key, 1, 4));
    Key = Copy(Key, 6, static_cast<int>(Key.size()));
  }
  if (FInputs.Contains(tiTszamTolIg)) {
    Set("kTszam", Chars(Key, 1, 5));
    Set("zTszam", Chars(Key, 7, 11));
    Key = Copy(Key, 13, static_cast<int>(Key.size()));
  }
  if (FInputs.Contains(tiTszam)) {
    Set("kTszam", Chars(Key, 1, 5));
    Key = Copy(Key, 7, static_cast<int>(Key.size()));
  }
  // A blank or unconvertible date in the key falls back to the current time.
  if (FInputs.Contains(tiMuvisz)) {
    FMemory->FieldByName("Muviszban")->SetAsBoolean(true);
    FMemory->FieldByName("Muviszkivul")->SetAsBoolean(false);
    TField* Date = FMemory->FieldByName("Muvisz");
    const std::string Text = Chars(Key, 1, 10);
    bool Converted = false;
    if (!IsBlank(Text)) {
      try {
        Date->SetAsString(Text);
        Converted = true;
      } catch (const EConvertError&) {
      }
    }
    if (!Converted) Date->SetAsDateTime(Now());
  }
}

void TTulGeneralasEngine::OpenTables() {
  // The company ident and both export folders are read before any table opens.
  FCompanyIdent = RunningSystemCtrl().GetCompanyIdent();
  {
    TRegistry Registry;
    Registry.OpenKey(tabula::SettingsKey, true);
    FXmlFolder = Registry.ReadString("XmlPath");
    FImpFolder = Registry.ReadString("ImpPath");
  }
  // Any failure while opening disables Start (ValidateData then returns false) and passes the
  // error on.
  try {
    FPeriods = OpenTabulaTable("bIdoszak", {}, false);
    FPersons = OpenTabulaTable("Szemely", {}, false);
    OpenInstanceTables();
    FTulDef = OpenTabulaTable("TulDef", {"TulDefI1"}, true);
    FNyVany = OpenTabulaTable("NyVany", {}, false);
  } catch (...) {
    FStartEnabled = false;
    throw;
  }
  // When Prepare ran before NyVany was open, SelectKind only recorded the kind; this positions
  // NyVany on it.
  SelectKind(FCurrentKind);
}

void TTulGeneralasEngine::OpenInstanceTables() {
  // Old handles are released before reopening. TulDatF gets no active index, so it stays in record
  // order for LocateExact.
  FTulDat.reset();
  FTulDatF.reset();
  FTulDatL.reset();
  FTulDat = OpenTabulaTable("TulDat", {"TulDatX"}, true);
  FTulDatF = OpenTabulaTable("TulDatF", {"TulDatFX"}, false);
  FTulDatL = OpenTabulaTable("TulDatL", {"TulDatL1"}, true);
}

void TTulGeneralasEngine::SetExportFolders(const std::string& XmlFolder, const std::string& ImpFolder) {
  FXmlFolder = XmlFolder;
  FImpFolder = ImpFolder;
}

std::string TTulGeneralasEngine::MemoryText(const std::string& Field) const {
  // Empty while the memory dataset is closed.
  return FMemory->Active() ? FMemory->FieldByName(Field)->AsString() : std::string();
}

bool TTulGeneralasEngine::ValidateData() {
  bool Valid;
  // Branches are checked in order, so a kind with both a single person and periods only has its
  // person checked.
  if (FInputs.Empty() || FInputs.Contains(tiMuvisz)) {
    Valid = true;
  } else if (FInputs.Contains(tiTszam)) {
    Valid = !IsBlank(MemoryText("kTszam"));
  } else if (FInputs.Contains(tiIdoszakTolIg) || FInputs.Contains(tiIdoszak)) {
    // A single period needs only its own code to be a period.
    const std::string From = MemoryText("kIdoszak");
    const std::string To = FInputs.Contains(tiIdoszakTolIg) ? MemoryText("zIdoszak") : From;
    auto IsPeriod = [&](const std::string& Code) { return LocateExact(*FPeriods, "Idoszak", {Code}); };
    // Codes are compared byte by byte: "2301" to "2312" passes, and the reverse fails. Both ends
    // must be listed in bIdoszak.
    Valid = FPeriods && !FPeriods->IsEmpty() && IsPeriod(From) && IsPeriod(To) && To.compare(From) >= 0;
  } else {
    // A person range alone: both ends given, the end not before the start.
    const std::string From = MemoryText("kTszam"), To = MemoryText("zTszam");
    Valid = !IsBlank(From) && !IsBlank(To) && To.compare(From) >= 0;
  }
  // Always false after a failed OpenTables.
  return Valid && FStartEnabled;
}

// --- The key and the templates --------------------------------------------------------------

std::string TTulGeneralasEngine::BuildKey() {
  std::string Key;
  // A separator is added only once the key is non-blank.
  auto Add = [&](const std::string& Part) {
    if (!IsBlank(Key)) Key += ";";
    Key += Part;
  };
  // Parts follow the order ParseInputs reads them in; "2301-2312;12345" is 15 characters and is
  // padded with five blanks.
  if (FInputs.Contains(tiIdoszakTolIg)) Add(MemoryText("kIdoszak") + "-" + MemoryText("zIdoszak"));
  if (FInputs.Contains(tiIdoszak)) Add(MemoryText("kIdoszak"));
  if (FInputs.Contains(tiTszamTolIg)) Add(MemoryText("kTszam") + "-" + MemoryText("zTszam"));
  if (FInputs.Contains(tiTszam)) Add(MemoryText("kTszam"));
  if (FInputs.Contains(tiMuvisz))
    Add(FormatDatePicture("yyyy.mm.dd", FMemory->FieldByName("Muvisz")->AsDateTime()));
  return PadRStr(Key, 20, " ");
}

TParamPieces TTulGeneralasEngine::ExpandParamPieces(const std::string& Template) {
  TParamPieces Pieces = ExpandTemplate(Template, [this](const std::string& Token) { return ResolveToken(Token); });
  TrimPieces(Pieces);
  return Pieces;
}

std::string TTulGeneralasEngine::ExpandParams(const std::string& Template) {
  return PiecesText(ExpandParamPieces(Template));
}

std::string TTulGeneralasEngine::ResolveToken(const std::string& Token) {
  // Tokens match without regard to case; an unknown token gives an empty string.
  const std::string T = UpperCase(Token);
  if (T == "$NYOMT_ID") return FCurrentKind;
  if (T == "$NYOMT_NEVE") return FNyVany ? RTrimStr(FieldText(*FNyVany, "Nyomt_Neve")) : std::string();
  if (T == "$TSZAM" || T == "$TSZAM_TOL") return MemoryText("kTszam");
  if (T == "$TSZAM_IG") return MemoryText("zTszam");
  if (T == "$IDOSZAK" || T == "$ID_TOL") return MemoryText("kIdoszak");
  if (T == "$ID_IG") return MemoryText("zIdoszak");
  if (T == "$MUVISZ") return PadLStr(MemoryText("Muvisz"), 10, " ");
  // The date as yyyy.mm.dd followed by one digit per flag, for example "10" when ParseInputs set
  // Muviszban true and Muviszkivul false.
  if (T == "$MUVISZ1") {
    if (!FMemory->Active()) return {};
    return FormatDatePicture("yyyy.mm.dd", FMemory->FieldByName("Muvisz")->AsDateTime()) +
           (FMemory->FieldByName("Muviszban")->AsBoolean() ? "1" : "0") +
           (FMemory->FieldByName("Muviszkivul")->AsBoolean() ? "1" : "0");
  }
  if (T == "$MUVISZBAN") return MemoryText("Muviszban");
  if (T == "$MUVISZKIVUL") return MemoryText("Muviszkivul");
  if (T == "$COMMENT") {
    // Once set, even to an empty string, the instance comment wins over TulDatF's current record.
    if (FInstanceComment) return *FInstanceComment;
    return FTulDatF ? FieldText(*FTulDatF, "Comment") : std::string();
  }
  if (T == "$CEG_ID") {
    TSystemCtrl& Dictionary = RunningSystemCtrl();
    return Dictionary.HasCompanyList() ? Dictionary.GetCompanyIdent() : std::string();
  }
  // The 12-character prefix and the last character are dropped from the original token, so case is
  // kept: "$EazonValue(Abc)" gives "Abc".
  if (T.size() >= 12 && T.compare(0, 12, "$EAZONVALUE(") == 0)
    return EazonValue(AllTrimStr(Token.substr(12, Token.size() - 13)));
  if (T == "$EAZON") return FTulDat ? AllTrimStr(FieldText(*FTulDat, "EAZON")) : std::string();
  return {};
}

std::string TTulGeneralasEngine::EazonValue(const std::string& Inner) {
  if (!FTulDat) return {};
  // Characters 3 to 257 skip the type character and its separator.
  if (Inner == "*") return AllTrimStr(Chars(FieldText(*FTulDat, "Tul_Adat"), 3, 257));
  // Without an instance (while the programs run) nothing is looked up.
  if (IsBlank(FCurSorsz)) return {};
  const int RecNo = FTulDat->RecNo();
  std::string Value;
  // The locate is partial, so serial and item are compared again in full after right trimming;
  // EAZON can still match as a prefix.
  std::vector<Variant> Key{FCurSorsz, FCurTetel, Inner};
  if (FTulDat->Locate("Tuld_Sorsz;Tuld_Tetel;EAZON", VarArrayOf(Key), {loPartialKey}) &&
      RTrimStr(FieldText(*FTulDat, "Tuld_Sorsz")) == RTrimStr(FCurSorsz) &&
      RTrimStr(FieldText(*FTulDat, "Tuld_Tetel")) == RTrimStr(FCurTetel))
    Value = AllTrimStr(Chars(FieldText(*FTulDat, "Tul_Adat"), 3, 257));
  // The TulDat position is restored so that a later "*" lookup reads the same record.
  if (RecNo > 0) FTulDat->SetRecNo(RecNo);
  return Value;
}

void TTulGeneralasEngine::SelectKind(const std::string& KindId) {
  // FCurrentKind is set even when NyVany is closed or has no such kind.
  if (FNyVany && FNyVany->Active()) LocateExact(*FNyVany, "Nyomt_ID", {KindId});
  FCurrentKind = KindId;
}

bool TTulGeneralasEngine::LocateInstance(const std::string& KindId, const std::string& Key) {
  // An instance is found by its kind id and by the key stored in its Comment field. When none is
  // found, the comment is set to empty rather than unset.
  const bool Found = FTulDatF && LocateExact(*FTulDatF, "Nyomt_Id;Comment", {KindId, Key});
  FCurSorsz = Found ? FieldText(*FTulDatF, "Tuld_Sorsz") : std::string();
  FInstanceComment = Found ? FieldText(*FTulDatF, "Comment") : std::string();
  return Found;
}

// --- Running ---------------------------------------------------------------------------------

bool TTulGeneralasEngine::Start() {
  // Without a chain there is nothing to run.
  if (FItems.empty()) return false;
  const std::string Key = BuildKey();
  // The instance is looked for under the chain's first kind, which need not be the dialog's kind.
  const bool Exists = FTulDatF && LocateExact(*FTulDatF, "Nyomt_Id;Comment", {FItems.front().KindId, Key});
  if (FMode == tmGenerate) {
    // A generation that would replace an instance needs a Yes; a deletion with no instance shows a
    // message and runs nothing.
    if (Exists && PromptUser("Már generált ! Újra legyen generálva ?", mtConfirmation, {mbYes, mbNo}) != mrYes)
      return false;
  } else if (!Exists) {
    PromptUser("Nincs törölhető tétel", mtConfirmation, {mbAbort});
    return false;
  }
  RunChain(FMode == tmDelete);
  return true;
}

void TTulGeneralasEngine::RunChain(bool Delete) {
  const std::string Key = BuildKey();
  FCurSorsz.clear();
  FCurTetel.clear();
  // FItemIndex is a member so that ItemIndex reports the running item; after the loop it equals
  // the item count.
  for (FItemIndex = 0; FItemIndex < static_cast<int>(FItems.size()); ++FItemIndex) {
    const TTulItem& Item = FItems[FItemIndex];
    SelectKind(Item.KindId);
    const std::string Program = AllTrimStr(Delete ? Item.DelProgram : Item.RunProgram);
    // A kind of the chain without a program of this mode has nothing to run.
    if (Program.empty()) continue;
    // "$Comment" is the comment of the instance being made (empty before
    // the first run), never that of another instance; the tables are read
    // again for what the programs before wrote.
    OpenInstanceTables();
    LocateInstance(Item.KindId, Key);
    // Cleared so that "$EazonValue(...)" lookups other than "*" give empty strings while the
    // programs run.
    FCurSorsz.clear();
    // Execute waits for the program, so the next kind starts only after this one ends.
    FDos->SetCommandLine(BuildCommandLine(Program, ExpandParamPieces(Delete ? Item.DelParams : Item.RunParams)));
    FDos->Execute();
  }
  // The export sees what the programs appended or deleted.
  OpenInstanceTables();
  // Unset, so the export finds the instance comment itself.
  FInstanceComment.reset();
  XmlExport();
}

// Forwards to the DOS command; nothing happens when no program runs.
void TTulGeneralasEngine::Stop() { FDos->Stop(); }

}  // namespace vx
