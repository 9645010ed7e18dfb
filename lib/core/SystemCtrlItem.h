// TSystemCtrlItem: one system of the run-time data dictionary, that is one
// business application described by a dictionary. It owns the nine dictionary
// lists (captions, forms, fields, tables, parameters, years, companies,
// modules, databases), keeps which database, module, year and company is
// current, runs the login and close of the system, and expands the
// dictionary's macro language in texts.
//
// The base class stores and broadcasts; it loads nothing. Every step that
// depends on where a dictionary lies is a virtual operation that does nothing
// (or answers an empty value) here and that a concrete system overrides (the
// DOS suite's INI system, TVxSystemIni).
//
// Changes follow one protocol: the system asks the change links (TSystemLinks)
// first where the change can be refused, changes the value, then tells them
// with Changed(Code). The codes are listed in SystemLinks.h.
//
// The macro language: a macro is "(", a mark, its text, the same mark and ")".
// The marks are "#" (a parameter's value), "%" (a caption's text), "&" (an
// expression's value), "$" (a field attribute, "[TABLE:]FIELD.ATTRIBUTE") and
// "~" (an environment variable). Macros nest and the inner ones are expanded
// first; "((" stands for one literal "(". A text that is one macro alone
// (trailing blanks aside) yields the macro's value with its own type.
// Expansion that goes deeper than a fixed limit (a macro that fetches itself,
// directly or through other macros, expressions or dictionary texts) raises
// Exception instead of recursing for ever.
//
// Main thread only; nothing is locked.
#pragma once

#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/SysFields.h"
#include "rtl/Event.h"
#include "rtl/Persistent.h"
#include "rtl/Variant.h"

namespace vx {

class TComponent;
class TDataSet;
class TQuery;
class TTable;
class TVxSysCaptions;
class TVxSysCompanyList;
class TVxSysDatabase;
class TVxSysDatabaseList;
class TVxSysForms;
class TVxSysModul;
class TVxSysModulList;
class TVxSysParms;
class TVxSysTables;
class TVxSysYearList;

class TSystemCtrlItem : public TPersistent {
  VX_CLASS(TSystemCtrlItem, TPersistent)
 public:
  TSystemCtrlItem();
  ~TSystemCtrlItem() override;

  // --- Lists ------------------------------------------------------------------
  TVxSysCaptions* Captions() const { return FCaptions.get(); }
  TVxSysForms* Forms() const { return FForms.get(); }
  TVxSysFields* Fields() const { return FFields.get(); }
  TVxSysTables* Tables() const { return FTables.get(); }
  TVxSysParms* Parms() const { return FParms.get(); }
  TVxSysYearList* Years() const { return FYears.get(); }
  TVxSysCompanyList* Companies() const { return FCompanies.get(); }
  TVxSysModulList* Moduls() const { return FModuls.get(); }
  TVxSysDatabaseList* Databases() const { return FDatabases.get(); }

  // --- Current selection -----------------------------------------------------------
  // Module, year and company are kept by their entry's code, the database by
  // its index; -1 means none, and -2 stands for "reloading" for a moment.
  int ModulCode() const { return FModulCode; }
  int YearCode() const { return FYearCode; }
  int CompanyCode() const { return FCompanyCode; }
  int DatabaseIndex() const { return FDatabaseIndex; }
  // The list index of the current code; -1 when it is not in the list.
  int GetModulIndex() const;
  int GetYearIndex() const;
  int GetCompanyIndex() const;
  // SetModul, SetYear or SetCompany with the code of the entry at Index (code 0 for -1).
  void SetModulIndex(int Index);
  void SetYearIndex(int Index);
  void SetCompanyIndex(int Index);
  // Nothing when Code is the current one or the change is not allowed; asks
  // code 28 (29, 30) and, when allowed, stores the code and sends it.
  // SetCompany also passes the company's Name and City on (SetCompanyTexts).
  // When the year's or the company's change raises (its files cannot be
  // loaded), the old one is taken back, its change is sent again so that
  // what the system loaded matches it, and the error propagates.
  void SetModul(int Code);
  void SetYear(int Code);
  void SetCompany(int Code);
  // Nothing when not allowed, unchanged or out of -1..count-1; closes an
  // active system first (stops when the close is refused), then asks code 25
  // and, when allowed, stores the index and sends 25.
  void SetDatabaseIndex(int Index);
  std::string GetModulIdent() const;
  std::string GetCompanyIdent() const;
  // The entries at the current index; REQUIRES a current database or module.
  TVxSysDatabase* CurrentDatabaseEntry() const;
  TVxSysModul* CurrentModulEntry() const;

  const std::string& CompanyName() const { return FCompanyName; }
  const std::string& CompanyCity() const { return FCompanyCity; }
  // Each text that differs is stored and sent (23, 24).
  void SetCompanyTexts(const std::string& Name, const std::string& City);
  void SetCompanyName(const std::string& Value);
  void SetCompanyCity(const std::string& Value);

  const std::string& SystemFile() const { return FSystemFile; }
  // Stores a different path and sends 22.
  void SetSystemFile(const std::string& Path);
  const std::string& UserName() const { return FUserName; }
  const std::string& Password() const { return FPassword; }

  bool AllowModulChange = true;
  bool AllowCompanyChange = true;
  bool AllowYearChange = true;
  bool AllowDatabaseChange = true;

  // --- Opening, closing, reloading --------------------------------------------------
  void Open() { Connect(); }
  // Asks code 0; sends 1, stores the user (36) and the password (38), runs
  // OpenHook and, when the system is then active, loads it, reloads its lists
  // and sends 0.
  void Login(const std::string& User, const std::string& Password);
  // When active: asks code 2, runs CloseHook and sends 2.
  void Close();
  // Each reload asks its code first (4, 5, 7, 9), reloads the list, sends the
  // code with the current value set to -2, then chooses the current entry:
  // the previous or first database, the first module, the last year, the
  // first company.
  void ReloadDatabases();
  void ReloadModuls();
  void ReloadYears();
  void ReloadCompanies();
  // The list's Reload, then 11, 13, 15, 19 or 17; nobody is asked.
  void ReloadCaptions();
  void ReloadForms();
  void ReloadFields();
  void ReloadTables();
  void ReloadParms();
  // Parameters, fields, tables, forms and captions between the links'
  // BeginReload and EndReload.
  void ReloadLists();
  void DoLoadSystem() { LoadSystem(); }

  // --- Datasets ---------------------------------------------------------------------
  TTable* GetTable() const { return FTable; }
  TQuery* GetQuery() const { return FQuery; }
  // The system owns the dataset it is given and frees the one it held.
  void SetTable(TTable* Value);
  void SetQuery(TQuery* Value);

  // --- Lookups ----------------------------------------------------------------------
  // The caption's text (short text) with macros expanded; raises message 311
  // for a missing caption.
  std::string GetCaption(const std::string& Ident);
  std::string GetShortCaption(const std::string& Ident);
  std::string GetCaptionByCode(int Code);
  std::string GetShortCaptionByCode(int Code);
  // The system's field list holds (or loads) the field.
  bool FieldExists(const std::string& Ident);
  // An attribute of the system-wide field entry; raises message 211 for a
  // field that neither the list nor the on-demand loader has.
  Variant GetFieldAttribute(TExprFieldAttribute Attr, const std::string& Ident);
  bool TableFieldExists(const std::string& Table, const std::string& Field);
  // An attribute of the table's field entry, else of the system-wide one.
  Variant GetTableFieldAttribute(TExprFieldAttribute Attr, const std::string& Table, const std::string& Field);
  // The parameter's value as a Boolean, as a number (0 when not numeric), as
  // text with macros expanded. Raise message 340 for a missing parameter.
  bool GetParamBool(const std::string& Ident);
  long double GetParamFloat(const std::string& Ident);
  std::string GetParamText(const std::string& Ident);

  // --- Macro language -------------------------------------------------------------------
  // Result := Value with its macros expanded (see the unit's comment). A value
  // that is not a string, or an empty string, comes back unchanged. Context is
  // the table ident that field macros without a table part use. Raises the
  // not-found errors of the lists, EAbort when the user cancels an expression
  // error, and the depth-limit error.
  void ExpandMacros(const Variant& Value, const std::string& Context, Variant& Result);
  // Text evaluated by a temporary expression component (errors shown by it).
  Variant EvaluateMacroExpression(const std::string& Text);
  // The length of the macro that opens at Position (1-based: "(" and its
  // mark), 0 when it is not closed.
  static int MatchMacroEnd(const std::string& Text, int Position);

  // --- Operations that concrete systems override ----------------------------------------
  virtual std::string GetDefaultUser() { return {}; }
  virtual std::string GetDefaultPassword() { return {}; }
  virtual std::string GetLoginUser() { return GetDefaultUser(); }
  virtual std::string GetLoginPassword() { return GetDefaultPassword(); }
  virtual bool Connect() { return true; }
  // Copies a table into a new one at Destination (the INI system:
  // CopyTableTo of core/Bde.h); an existing table there is replaced only
  // with Replace. The base does nothing.
  virtual void CopyTable(TDataSet* Source, const std::string& Destination, const TCopyRecordEvent& OnRecord,
                         TComponent* Progress, bool Replace = false);
  // Leaves DataSetClass unchanged in the base.
  virtual void GetDataSetClass(const std::string& ClassName, TClass& DataSetClass);
  // Sends Code to the change links; concrete systems react after calling it.
  virtual void Changed(uint8_t Code);
  // Sets the dataset's published Active to True.
  virtual void OpenDataSet(TDataSet* DataSet);
  virtual bool IsActive() const { return false; }
  virtual int GetKind() const { return -1; }
  virtual TDataSet* CreateQuery() { return nullptr; }
  virtual TDataSet* CreateTable() { return nullptr; }
  // Raises Exception "Abstract ExecuteSql procedure Error" in the base.
  virtual void ExecuteSql(const std::string& Sql, const std::string& ParamNames, const Variant& Values);
  // The file of a logical table or index name; the base answers Name.
  virtual std::string GetTableFileName(const std::string& Name) { return Name; }
  virtual std::string GetIndexFileName(const std::string& Section, const std::string& Name);
  virtual bool HasCompanyList() { return false; }

  // On-demand loaders: the entry added to List, or nullptr. The base loads
  // nothing. The lists call the by-ident and by-code loaders.
  virtual TSysCustomItem* LookupTable(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadTableByIdent(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadTableByCode(TSysCustomList* List, int Code);
  virtual TSysCustomItem* LookupParm(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadParmByIdent(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadParmByCode(TSysCustomList* List, int Code);
  virtual TSysCustomItem* LookupField(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadFieldByIdent(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadFieldByCode(TSysCustomList* List, int Code);
  virtual TSysCustomItem* LookupCaption(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadCaptionByIdent(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadCaptionByCode(TSysCustomList* List, int Code);
  virtual TSysCustomItem* LookupForm(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadFormByIdent(TSysCustomList* List, const std::string& Ident);
  virtual TSysCustomItem* LoadFormByCode(TSysCustomList* List, int Code);

  // List loaders: fill the system's list; the lists call them from Load.
  virtual void LoadCaptions() {}
  virtual void LoadForms() {}
  virtual void LoadFields() {}
  virtual void LoadTables() {}
  virtual void LoadParms() {}
  virtual void LoadModuls() {}
  virtual void LoadYears() {}
  virtual void LoadCompanies() {}
  virtual void LoadDatabases() {}

  // Entry hooks: an entry of that kind changed (called before its change code is sent).
  virtual void CaptionChanged(TSysCustomItem*) {}
  virtual void FormChanged(TSysCustomItem*) {}
  virtual void FieldChanged(TSysCustomItem*) {}
  virtual void TableChanged(TSysCustomItem*) {}
  virtual void ParmChanged(TSysCustomItem*) {}
  virtual void ModulChanged(TSysCustomItem*) {}
  virtual void YearChanged(TSysCustomItem*) {}
  virtual void CompanyChanged(TSysCustomItem*) {}

 protected:
  virtual void OpenHook() {}
  virtual void CloseHook() {}
  // Loads what the system needs before its lists (Login, DoLoadSystem).
  virtual void LoadSystem() {}

 private:
  bool QueryChange(uint8_t Code);
  void TakeBack(int& Selection, int Old, uint8_t Code);
  Variant MacroValue(char Mark, const std::string& Text, std::string& Context);

  TTable* FTable = nullptr;
  TQuery* FQuery = nullptr;
  int FModulCode = -1;
  int FYearCode = -1;
  int FCompanyCode = -1;
  std::string FCompanyName;
  std::string FCompanyCity;
  std::unique_ptr<TVxSysCaptions> FCaptions;
  std::unique_ptr<TVxSysForms> FForms;
  std::unique_ptr<TVxSysFields> FFields;
  std::unique_ptr<TVxSysTables> FTables;
  std::unique_ptr<TVxSysParms> FParms;
  std::unique_ptr<TVxSysYearList> FYears;
  std::unique_ptr<TVxSysCompanyList> FCompanies;
  std::unique_ptr<TVxSysModulList> FModuls;
  std::unique_ptr<TVxSysDatabaseList> FDatabases;
  int FDatabaseIndex = -1;
  std::string FSystemFile;
  std::string FUserName;
  std::string FPassword;
};

}  // namespace vx
