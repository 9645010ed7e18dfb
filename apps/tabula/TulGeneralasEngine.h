// The engine of the generation and delete dialog (TTulGeneralas): the inputs
// of a run, the instance key, the chain of kinds (a kind's Pre kinds, the
// kind, its Post kinds), the parameter templates with their $-placeholders,
// the run of the DOS suite's generator or delete programs one after the
// other, and the XML and IMP exports that work on the same chain, key and
// tables (TulXmlExport.cpp, TulImpExport.cpp).
//
// The dialog is thin over it: it shows the input panels of InputFlags, binds
// its lookups and date edit to Memory (one record, in insert state, never
// posted) and to Periods and Persons, enables "Indítás" by ValidateData, and
// calls Start ("Indítás") and Stop ("Bezárás"). The main window creates one
// engine per run or export and frees it afterwards:
//   run:    Prepare; SetMode; OpenTables; (the user) Start; BuildKey.
//   export: Prepare; OpenTables; optionally SetExportFolders; XmlExport or
//           ImpExport.
// The questions of a run ("Már generált ! ..." and "Nincs törölhető tétel")
// go through the prompt interface (rtl/Prompt.h).
//
// Errors are not caught here: a failure to open the tables (Start is then
// refused), to start a program, or of an export ends the operation with the
// exception; an export that fails leaves the files of the one before it as
// they were.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Set.h"
#include "tabula/ParamTemplate.h"

namespace vx {

// A value that an IMP file cannot carry.
VX_DECLARE_EXCEPTION(EImpExport, Exception);

class TDataSet;
class TVxDbfNtx;
class TVxDosCommand;
class TVxMemoryDataSet;

// The inputs a kind's Input field can declare, in the order of the key.
enum TTulInput { tiIdoszakTolIg, tiIdoszak, tiTszamTolIg, tiTszam, tiMuvisz };
using TTulInputs = Set<TTulInput>;

enum TTulMode { tmGenerate = 1, tmDelete = 2 };

// One kind of the chain.
struct TTulItem {
  std::string RunProgram, RunParams;  // RUN, RUNPARM
  std::string DelProgram, DelParams;  // DEL, DELPARM
  std::string KindId;                 // Nyomt_ID padded with blanks to 10
  std::string XmlTemplate;            // only the dialog's own kind has one
  std::string ImpTemplate;
};

// The directive of an XML template line: 1 "<Attribute>", 2 "<Main>",
// 3 "<Blokk>", 4 "<EndBlokk>", 5 "<Mezo>", 6 "<MezoData>", 7 "<EndMezoData>",
// 8 "<XMLDorodadudud>", 0 anything else (the name before the first "=",
// trimmed, without regard to case).
int TemplateTagKind(const std::string& Line);

class TTulGeneralasEngine {
 public:
  TTulGeneralasEngine();
  ~TTulGeneralasEngine();
  TTulGeneralasEngine(const TTulGeneralasEngine&) = delete;
  TTulGeneralasEngine& operator=(const TTulGeneralasEngine&) = delete;

  // --- Preparing ------------------------------------------------------------
  // On the main window's form-kind table, standing on the chosen kind:
  // nothing when it has no records; otherwise the kind's inputs (prefilled
  // from PreviousKey) and the chain. The table goes back to its record.
  void Prepare(TDataSet& KindTable, const std::string& PreviousKey);
  // The inputs declared by Input (";"-separated tokens, trimmed, without
  // regard to case), prefilled from a key read from the left.
  void ParseInputs(const std::string& Input, const std::string& PreviousKey);
  TTulInputs InputFlags() const { return FInputs; }
  // The dialog's labels: the kind's Nyomt_ID, the company's ident, the XML
  // and the IMP output folders.
  const std::string& KindLabel() const { return FKindLabel; }
  const std::string& CompanyIdent() const { return FCompanyIdent; }
  const std::string& XmlFolder() const { return FXmlFolder; }
  const std::string& ImpFolder() const { return FImpFolder; }
  const std::vector<TTulItem>& Items() const { return FItems; }

  TTulMode Mode() const { return FMode; }
  void SetMode(TTulMode Value) { FMode = Value; }

  // Opens the dialog's tables through the dictionary and reads the labels;
  // on failure Start is refused and the error goes on.
  void OpenTables();
  // Replaces the two output folders (an export copy).
  void SetExportFolders(const std::string& XmlFolder, const std::string& ImpFolder);

  // The inputs (fields zIdoszak, kIdoszak, Tszam, kTszam, zTszam, Muvisz,
  // Muviszban, Muviszkivul) and the lists of the lookups (bIdoszak, Szemely;
  // nullptr before OpenTables).
  TVxMemoryDataSet& Memory() const { return *FMemory; }
  TVxDbfNtx* Periods() const { return FPeriods.get(); }
  TVxDbfNtx* Persons() const { return FPersons.get(); }

  // Whether "Indítás" may start with the inputs as they are.
  bool ValidateData();

  // --- The key and the templates ---------------------------------------------------
  // The instance key of the inputs, padded with blanks to 20 characters; a
  // longer key keeps its last 20 (as the DOS programs read it).
  std::string BuildKey();
  // A parameter template expanded and trimmed at both ends.
  std::string ExpandParams(const std::string& Template);
  TParamPieces ExpandParamPieces(const std::string& Template);
  // Positions the dialog's form-kind table on the kind (when found) and
  // makes it the current kind.
  void SelectKind(const std::string& KindId);
  const std::string& CurrentKind() const { return FCurrentKind; }
  int ItemIndex() const { return FItemIndex; }
  const std::string& CurSorsz() const { return FCurSorsz; }
  const std::string& CurTetel() const { return FCurTetel; }

  // --- Running ------------------------------------------------------------------
  // "Indítás": checks the instance of the key (asks before a generation
  // replaces one; a deletion of none is refused with a message), runs the
  // chain's programs one after the other, each waited for, then writes the
  // XML export. True when the chain ran (the dialog then closes).
  bool Start();
  // "Bezárás": ends the watch of a running program (nothing when none runs).
  void Stop();

  // --- Exports ------------------------------------------------------------------
  // Both exports are whole or nothing: every file is made in memory first,
  // then written beside its place and put there once all are written
  // (TExportFiles). A value the format cannot carry (EXmlExport,
  // EImpExport), a file that cannot be written (EInOutError, naming it and
  // why: a full disk ...), or any other error on the way leaves every file
  // of the earlier export as it was.
  // The XML files of the key's instance of the dialog's kind; the list
  // file's path, empty when nothing was written.
  std::string XmlExport();
  // The IMP files of the key's instance for every kind of the chain with an
  // IMP template; the list file's path, empty when nothing was written. A
  // value or an item comment holding a line break or another control
  // character raises EImpExport naming the field and the item.
  std::string ImpExport();

 private:
  struct TTemplate;
  class TXmlWriter;

  void AddChain(TDataSet& KindTable, const std::string& XmlTemplate, std::vector<std::string>& Visited);
  std::string MemoryText(const std::string& Field) const;
  std::string ResolveToken(const std::string& Token);
  std::string EazonValue(const std::string& Inner);
  // TulDat, TulDatF and TulDatL opened again, so that what the DOS programs
  // wrote is seen.
  void OpenInstanceTables();
  // Locates the key's instance of the kind in TulDatF: its serial becomes
  // CurSorsz and its Comment the one "$Comment" gives; both empty when there
  // is none.
  bool LocateInstance(const std::string& KindId, const std::string& Key);
  void RunChain(bool Delete);

  // XML export (TulXmlExport.cpp).
  // One document: its file's path and its bytes (nothing is written yet).
  std::pair<std::string, std::string> BuildXmlDocument(const TTemplate& Template, bool PerItem);
  void InterpretForItems(TXmlWriter& Writer, const TTemplate& Template, int First, int Last, bool PerItem);
  void InterpretTemplateLines(TXmlWriter& Writer, const TTemplate& Template, int First, int Last, bool PerItem);
  int FindTemplateBlock(const TTemplate& Template, const std::string& Name);
  int FindBlockEnd(const TTemplate& Template, int Start);
  // IMP export (TulImpExport.cpp).
  void FillImpValues(class TStringList& File, std::vector<std::pair<std::string, int>>& Pages,
                     const class TStringList& Template, const std::string& ItemComment);

  std::unique_ptr<TVxMemoryDataSet> FMemory;
  std::unique_ptr<TVxDbfNtx> FPeriods, FPersons, FTulDat, FTulDatF, FTulDatL, FTulDef, FNyVany;
  std::unique_ptr<TVxDosCommand> FDos;
  std::vector<TTulItem> FItems;
  TTulInputs FInputs;
  TTulMode FMode = tmGenerate;
  std::string FKindLabel, FCompanyIdent, FXmlFolder, FImpFolder;
  std::string FCurrentKind;
  int FItemIndex = 0;
  std::string FCurSorsz, FCurTetel;
  // The Comment of the instance a run or an export works on; unset before
  // either looked for it ("$Comment" then reads TulDatF's current record).
  std::optional<std::string> FInstanceComment;
  std::string FTemplateFolder;
  bool FStartEnabled = true;
};

}  // namespace vx
