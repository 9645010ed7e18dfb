// The engine of Tabula's main window (TTabulaForm): the dictionary and the
// company, the form-kind table and the data tables (instances, their items,
// the field values, and the joined kind's instances and items), what the
// buttons and menus offer for the current kind, the function menu's
// programs, which form file the pages show and the values they pull through
// their callbacks, and the operations behind the buttons (generation run,
// exports, hand-over).
//
// The window is thin over it: it shows the companies and kinds, binds its
// grids to the data sources, loads the form file that TakeFormFile names
// into its box, hooks the page controls' OnGetValue and OnGetPageCount to
// GetFieldValue and GetDynPageCount, reloads the pages when TakeCurrentItem
// says so, and rebuilds its buttons and menus from Buttons().
//
// Tables are read only; the DOS programs write them. Errors are not caught
// here: they end the step in progress and reach the caller.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/DataSet.h"
#include "rtl/Variant.h"
#include "tabula/ParamTemplate.h"

namespace vx {

class TDataSource;
class TVxDbfNtx;
class TVxDosCommand;
class TTulGeneralasEngine;

// Which item grid is active: the instance's items (VxDbGrid2) or the joined
// instance's (VxDbGrid3).
enum TItemGrid { igItems, igJoinedItems };

struct TFuncMenuItem {
  std::string Caption;  // shown as it stands: an "&" is no accelerator
  int Tag;              // the number of the Func field, 1 to 5
};

// What the toolbar and the menus offer for the current kind.
struct TTabulaButtons {
  bool Generate = false;  // GenClick
  bool Delete = false;    // DelClick
  bool Send = false;      // SendClick and SendClick2 (ABEV, ABEVJava)
  bool XmlExport = false; // the two XML items of the export menu
  bool ImpExport = false; // the two IMP items
  bool Export() const { return XmlExport || ImpExport; }
  std::vector<TFuncMenuItem> FuncItems;
};

// The joined kind's group for the current instance.
struct TJoinedGroup {
  bool Visible = false;
  std::string Caption;  // the joined kind's name
  std::string Sorsz;    // the joined instance's serial; "XXXXX" when none
};

class TTabulaModel {
 public:
  TTabulaModel();
  ~TTabulaModel();
  TTabulaModel(const TTabulaModel&) = delete;
  TTabulaModel& operator=(const TTabulaModel&) = delete;

  // --- Start ---------------------------------------------------------------------
  // Reads the settings (LoadSettings; the defaults of a first start).
  void LoadSettings();
  const std::string& AbevPath() const { return FAbevPath; }
  const std::string& JavaPath() const { return FJavaPath; }
  // The dictionary from "Ber.Ini" in the program's folder, opened; the first
  // company made current when it lists companies.
  void OpenSystem();
  // The companies' names (empty when the dictionary lists none: the company
  // list is then disabled).
  std::vector<std::string> CompanyNames() const;
  // Makes a company current and opens its tables again.
  void SetCompanyIndex(int Index);
  // Opens the form-kind table (once) and the data tables.
  void OpenTables();
  // Opens the form-kind table when it is not open.
  void OpenKindTable();
  // Frees and opens again the five data tables (after a company change and
  // after each generation run), then takes the current kind. When one of
  // them cannot be opened, none stays open (DataOpen() is false: no values,
  // no buttons) and the error goes on to the caller.
  void OpenDataTables();
  // Whether the data tables are open.
  bool DataOpen() const { return FItemTable != nullptr; }

  TVxDbfNtx* NyVany() const { return FNyVany.get(); }
  TVxDbfNtx* InstanceTable() const { return FInstanceTable.get(); }
  TVxDbfNtx* ItemTable() const { return FItemTable.get(); }
  TVxDbfNtx* ValueTable() const { return FValueTable.get(); }
  TVxDbfNtx* JoinedInstanceTable() const { return FJoinedInstanceTable.get(); }
  TVxDbfNtx* JoinedItemTable() const { return FJoinedItemTable.get(); }
  TDataSource* NyVanySource() const { return FNyVanySource.get(); }
  TDataSource* InstanceSource() const { return FInstanceSource.get(); }
  TDataSource* ItemSource() const { return FItemSource.get(); }
  TDataSource* JoinedItemSource() const { return FJoinedItemSource.get(); }
  // The window's handlers, given to every new table: AfterScroll of the
  // instance table (InstanceAfterScroll), of the item table (RefreshTulDat)
  // and of the joined item table (ItemAfterScroll).
  TDataSetNotifyEvent OnInstanceScroll, OnItemScroll, OnJoinedItemScroll;

  // --- The current kind and instance ----------------------------------------------------
  // The form-kind table on the kind (by Nyomt_ID, padded to 10) and that kind
  // taken; false when there is no such kind.
  bool SelectKind(const std::string& KindId);
  // After a kind was chosen (the lookup's close-up): the joined kind's form
  // file is looked up and the instances are restricted to the kind.
  void KindChosen();
  // After every move of the instance table: the joined group, with the
  // joined items restricted to the joined instance.
  TJoinedGroup InstanceScrolled();
  const std::string& JoinedFormName() const { return FJoinedFormName; }
  // What the buttons and menus offer for the current kind.
  TTabulaButtons Buttons();
  // After a generation run: the tables opened again and the instance table
  // on the instance whose Comment equals Key (at its end when none does).
  void AfterGeneration(const std::string& Key);

  // --- Function menu -----------------------------------------------------------------------
  // The parameters of a function item's template: literals and "$Nyomt_ID",
  // "$Join_ID" (the first 10 characters of Join), "$Comment" (the current
  // instance's), "$CEG_ID" (the company's ident); not trimmed.
  TParamPieces ExpandFuncParamPieces(const std::string& Template);
  std::string ExpandFuncParams(const std::string& Template);
  // The command line of function item Tag (1 to 5) of the current kind.
  std::string FuncCommandLine(int Tag);
  // Runs it and waits for its end ("Set Clipper=f80" in its environment; the
  // current folder is not changed).
  void RunFunc(int Tag);

  // --- Pages and values --------------------------------------------------------------------
  TItemGrid ActiveGrid() const { return FActiveGrid; }
  void SetActiveGrid(TItemGrid Value) { FActiveGrid = Value; }
  // LoadFormFile's decision: the form file of the active grid's kind. True
  // when it differs from the loaded one: the window then empties its box and
  // reads the file at Path (empty Path: the file does not exist, the box
  // stays empty) and shows the current item again.
  bool TakeFormFile(std::string& Path);
  const std::string& FormFileName() const { return FFormFileName; }
  // ShowCurrentItem's decision: true when the pages must reload their
  // values (the blank values, or another item of the active grid's table).
  bool TakeCurrentItem();
  // Forces the next TakeCurrentItem to take the item (ShownRecNo 0).
  void ForgetShownItem() { FShownRecNo = 0; }
  // The page controls' callbacks.
  void GetFieldValue(const std::string& Ident, Variant& Value);
  void GetDynPageCount(const std::string& PageIdent, Variant& Count);
  bool Printing = false;
  bool BlankValues = false;

  // --- Operations of the buttons -------------------------------------------------------
  // A generation engine prepared on the current kind and instance (nullptr
  // when there are no kinds), the program's folder made current.
  std::unique_ptr<TTulGeneralasEngine> NewGeneration();
  // The exports into the configured folders, or into Folder for a copy.
  std::string XmlExport(const std::string& Folder = {});
  std::string ImpExport(const std::string& Folder = {});
  // The IMP export, then ABEV with its list (nothing when none was written).
  void SendAbev();
  // The XML export, then ABEVJava with its list (nothing when none was written).
  void SendAbevJava();

 private:
  std::string KindText(const std::string& Field) const;
  std::string InstanceComment() const;
  std::unique_ptr<TTulGeneralasEngine> NewExport(const std::string& Folder);
  void CloseDataTables();

  std::string FAbevPath, FJavaPath;
  std::unique_ptr<TVxDbfNtx> FNyVany, FJoinedInstanceTable, FJoinedItemTable, FValueTable, FInstanceTable,
      FItemTable;
  std::unique_ptr<TDataSource> FNyVanySource, FInstanceSource, FItemSource, FJoinedItemSource;
  std::unique_ptr<TVxDosCommand> FDos;
  std::string FJoinedFormName;
  TItemGrid FActiveGrid = igItems;
  std::string FFormFileName;
  int FShownRecNo = 0;
  std::string FShownSorsz, FShownTetel;
};

}  // namespace vx
