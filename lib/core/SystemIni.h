// TVxSystemIni: a system of the data dictionary that fills its lists from the
// DOS suite's INI files and answers, from them, which DBF table and NTX index
// file a logical name stands for. TVxSystemCustomIni holds the logic;
// TVxSystemIni adds the database, the module and the single year of a system
// file.
//
// The files (code page 852 bytes; keys with accents are matched as those
// bytes, and the values named below are converted to Windows letters):
// - the system file (Tabula's Ber.Ini): "Object" and "Name" before the first
//   section; in [System] "Rendszer neve", "Main" (the main file), "Ceg nev1",
//   "Folyó év" and the repeated "Log_File", "Mezoins" and "Object"; in
//   [<module> rendszer] one "cegek" line per company: name ";" company file;
// - the main file: one section per business year (those with "Rendszer"
//   lines: name ";" system file ";" module ident), with "Folyó év"; before
//   its first section "Omnix", the folder of the table dictionary;
// - a company file: [Cég rendszer] with the company's address data; it is
//   read as a system file too;
// - "Log_File" names a logical-name file (and after ";" its data folder);
//   "Mezoins" a field file; "Object" a further system file, or the ident of a
//   module whose system file the current year's "Rendszer" lines name;
// - a logical-name file maps a logical name to a path: "NAME path" before the
//   first section, "NAME=path" in the section asked for, or such a line
//   anywhere;
// - in the Omnix folder: "Systems\<module>.Ini" lists the module's tables
//   ("Files"); "<table>\<table>.Ini" describes a table, and every other
//   "<table>\*.ini" one of its fields; the "Mezoins" files hold the system's
//   own fields, one section each, loaded when first asked for.
// Paths in the files are DOS paths, relative to the file that names them; the
// run-time's path mapper finds them on the disk.
//
// Main thread only; the dictionary is process-wide and not locked.
#pragma once

#include <memory>
#include <string>

#include "core/SystemCtrlItem.h"

namespace vx {

class TVxIniFile;
class TVxSysField;
class tVxStringList;

class TVxSystemCustomIni : public TSystemCtrlItem {
  VX_CLASS(TVxSystemCustomIni, TSystemCtrlItem)
 public:
  // A plain table and query of its own, no database, not open.
  TVxSystemCustomIni();
  ~TVxSystemCustomIni() override;

  bool Active() const { return FActive; }
  // The main file (full path; '' when the system file names none) and the
  // system file of the current database.
  const std::string& MainIni() const { return FMainIni; }
  const std::string& SystemIni() const { return FSystemIni; }
  // The field files, and the logical-name files as "file;data folder", in
  // the order the system's files name them.
  tVxStringList* FieldInis() const { return FFieldInis.get(); }
  tVxStringList* LogicalNameInis() const { return FLogicalNameInis.get(); }
  // The system file lists companies ("cegek").
  bool CompaniesListed() const { return FCompaniesListed; }

  // The password an INI system logs in with: a setting of the program, empty
  // unless the program sets one.
  void SetDefaultPassword(const std::string& Value) { FDefaultPassword = Value; }

  // Fills Field, right after it was added to its list, from Section of the
  // open Reader; returns it.
  TVxSysField* LoadFieldFromIni(TVxSysField* Field, const std::string& Section, TVxIniFile& Reader);

  std::string GetDefaultUser() override { return "admin"; }
  std::string GetDefaultPassword() override { return FDefaultPassword; }
  bool Connect() override;
  // CopyTableTo (core/Bde.h) of Source, which must be a TTable (else
  // EInvalidCast), with the progress bar.
  void CopyTable(TDataSet* Source, const std::string& Destination, const TCopyRecordEvent& OnRecord,
                 TComponent* Progress, bool Replace = false) override;
  // TVxBdeTable for "TVxSysTable", TVxBdeQuery for "TVxSysQuery".
  void GetDataSetClass(const std::string& ClassName, TClass& DataSetClass) override;
  // A new TVxBdeQuery without owner.
  TDataSet* CreateQuery() override;
  // Runs Sql through a TVxBdeQuery whose parameters (created as needed) take
  // Values by ParamNames (FillSqlParams): the values are always bound.
  void ExecuteSql(const std::string& Sql, const std::string& ParamNames, const Variant& Values) override;
  // A plain table without owner.
  TDataSet* CreateTable() override;
  // A table gets the current database's Directory, a query its
  // QueryDatabaseName, as database name; then the dataset opens.
  void OpenDataSet(TDataSet* DataSet) override;
  // After the base's broadcast: 22 reloads the databases; 25 the modules and
  // years; 28 and 29 reload the system's files (when open), the companies and
  // (when open) the lists; 30 (when open) the files, parameters and fields.
  void Changed(uint8_t Code) override;
  bool IsActive() const override { return FActive; }
  // The logical name's file with the extension ".DBF" (".NTX"). Raise message
  // 6, "Nem azonosítható logikai név (%s)", for a name no file knows.
  std::string GetTableFileName(const std::string& Name) override;
  std::string GetIndexFileName(const std::string& Section, const std::string& Name) override;
  // Open, and the system file lists companies.
  bool HasCompanyList() override { return FActive && FCompaniesListed; }

  void LoadTables() override;
  void LoadYears() override;
  void LoadCompanies() override;
  TSysCustomItem* LookupField(TSysCustomList* List, const std::string& Ident) override;
  // The first field file (of FieldInis, in order) with a section Ident gives
  // the field; nullptr when none has it. Nothing is remembered of a miss.
  TSysCustomItem* LoadFieldByIdent(TSysCustomList* List, const std::string& Ident) override;

 protected:
  void OpenHook() override;
  void CloseHook() override;
  // Collects FieldInis and LogicalNameInis from the current year's, the current
  // company's and the system's files (only when a year is current).
  void LoadSystem() override;

  // The text with its "%name%" references removed (no variables are defined).
  static std::string ExpandVars(const std::string& Text);
  // One company entry from File's [Cég rendszer].
  void LoadCompany(const std::string& File, const std::string& Name, int Code);

  std::string FMainIni;
  std::string FSystemIni;

 private:
  void LoadSystemIni(const std::string& File, tVxStringList& Visited);
  std::string ResolveLogicalName(const std::string& Section, const std::string& Name);
  // The Omnix folder with the current module's table list; '' when none.
  std::string FindOmnixFolder();
  void LoadTable(const std::string& Omnix, const std::string& Ident);

  bool FActive = false;
  bool FCompaniesListed = false;
  std::string FDefaultPassword;
  std::unique_ptr<tVxStringList> FFieldInis;
  std::unique_ptr<tVxStringList> FLogicalNameInis;
  // The current year's "Rendszer" lines of the main file.
  std::unique_ptr<tVxStringList> FYearSystems;
};

class TVxSystemIni : public TVxSystemCustomIni {
  VX_CLASS(TVxSystemIni, TVxSystemCustomIni)
 public:
  TVxSystemIni() = default;

  // One database for the system file; it becomes current.
  void LoadDatabases() override;
  // One module: the system file's "Object" and "Name".
  void LoadModuls() override;
  // The main file's years, or without one the system file's single year.
  void LoadYears() override;
  // 25 reads the new database's main file first.
  void Changed(uint8_t Code) override;
  int GetKind() const override { return 3; }

 private:
  void ReadMainFile();
};

}  // namespace vx
