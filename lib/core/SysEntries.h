// The dictionary's entry and list classes besides tables and fields:
// databases, parameters, forms, captions, companies, years and modules.
//
// Each list names its not-found message (a text of the message table that the
// dictionary may reword), loads missing entries and whole lists through its
// system's loaders, and each entry reports its changes through its system's
// hook for its kind and then the system's change notification with the
// entry's change code (module 6, year 8, company 10, caption 12, form 14,
// parameter 18; databases report nothing).
//
// Main thread only; nothing is locked.
#pragma once

#include <memory>
#include <string>

#include "core/SysCustomList.h"
#include "rtl/Variant.h"

namespace vx {

class TComponent;
class tVxStringList;

// --- Databases --------------------------------------------------------------

// One database (dictionary source) of a system.
class TVxSysDatabase : public TSysCustomItem {
  VX_CLASS(TVxSysDatabase, TSysCustomItem)
 public:
  using TSysCustomItem::TSysCustomItem;

  // The system file of an INI system (or the dictionary table's name).
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  const std::string& Directory() const { return FDirectory; }
  void SetDirectory(const std::string& Value) { FDirectory = Value; }
  const std::string& QueryDatabaseName() const { return FQueryDatabaseName; }
  void SetQueryDatabaseName(const std::string& Value) { FQueryDatabaseName = Value; }
  const std::string& AltPageDirectory() const { return FAltPageDirectory; }
  void SetAltPageDirectory(const std::string& Value) { FAltPageDirectory = Value; }
  const std::string& TableDatabaseName() const { return FTableDatabaseName; }
  void SetTableDatabaseName(const std::string& Value) { FTableDatabaseName = Value; }

  // Directory and FileName joined: FileName alone when Directory is empty, no
  // "\" added when Directory ends with one.
  std::string FullPath() const;

  // Not programmed: both raise Exception.
  virtual void Rename();
  virtual void Clone();

 private:
  std::string FFileName, FDirectory, FQueryDatabaseName, FAltPageDirectory, FTableDatabaseName;
};

class TVxSysDatabaseList : public TSysCustomList {
  VX_CLASS(TVxSysDatabaseList, TSysCustomList)
 public:
  TVxSysDatabase* Add() override { return static_cast<TVxSysDatabase*>(TSysCustomList::Add()); }
  TVxSysDatabase* Items(int Index) const { return static_cast<TVxSysDatabase*>(TSysCustomList::Items(Index)); }

 protected:
  std::string GetNotFoundText() const override;  // 317
  TSysCustomItem* CreateItem() override { return new TVxSysDatabase(this); }
  void Load() override;
};

// --- Parameters -------------------------------------------------------------

class TVxSysParms;

class TVxSysParm : public TSysCustomItem {
  VX_CLASS(TVxSysParm, TSysCustomItem)
 public:
  using TSysCustomItem::TSysCustomItem;

  TVxSysParms* Parms() const;
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value) { FValue = Value; }
  Variant GetValue() const { return FValue; }
  // The value by the variant conversions (AsBoolean and AsString raise what
  // they raise); AsFloat is 0 for a value that is not numeric.
  bool AsBoolean() const;
  long double AsFloat() const;
  std::string AsString() const;

 protected:
  void Changed() override;

 private:
  Variant FValue;
};

class TVxSysParms : public TSysCustomList {
  VX_CLASS(TVxSysParms, TSysCustomList)
 public:
  TVxSysParm* ParmByIdent(const std::string& Ident) { return static_cast<TVxSysParm*>(ItemByIdent(Ident)); }

 protected:
  std::string GetNotFoundText() const override;  // 340
  TSysCustomItem* CreateItem() override { return new TVxSysParm(this); }
  TSysCustomItem* LoadItemByIdent(const std::string& Ident) override;
  TSysCustomItem* LoadItemByCode(int Code) override;
  void Load() override;
};

// --- Forms ------------------------------------------------------------------

// One form, report, SQL or command entry. Its Values are name=value lines;
// "Type" says the kind and "CLASS" the window class of a form.
class TVxSysForm : public TSysCustomItem {
  VX_CLASS(TVxSysForm, TSysCustomItem)
 public:
  explicit TVxSysForm(TSysCustomList* AList);
  ~TVxSysForm() override;

  int CaptionCode() const { return FCaptionCode; }
  void SetCaptionCode(int Value) { FCaptionCode = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  // Changing the lines notifies the system.
  tVxStringList* Values() const { return FValues.get(); }
  // Keep the open windows of the class when a new one opens.
  bool MultiInstance() const { return FMultiInstance; }
  void SetMultiInstance(bool Value) { FMultiInstance = Value; }

  std::string GetValue(const std::string& Name) const;
  std::string GetFormType() const { return GetValue("Type"); }
  // The kind by "Type" (ASCII case ignored): FORM 7, FORMFILE 4, SQL and
  // SQLFILE 0, GENREPORT(FILE) 1, REPORT(FILE) 2, BLANK(FILE) 3,
  // COMMAND(FILE) 5, SQLSCRIPT(FILE) 6, anything else 8.
  int Kind() const;
  // Caption, else the text of the current system's caption CaptionCode when
  // there is one, else ''.
  std::string GetCaption() const;
  // Opens the window of the class named by "CLASS" when the system links allow
  // it and the entry is a FORM (Kind 7); nullptr otherwise. Grid (the data
  // grid, used only as a component, or nullptr) owns the window. Raises
  // EClassNotFound for an unregistered class and what the window's creation raises.
  TComponent* Open(TComponent* Grid);

 protected:
  void Changed() override;

 private:
  int FCaptionCode = 0;
  std::string FCaption;
  std::unique_ptr<tVxStringList> FValues;
  bool FMultiInstance = false;
};

class TVxSysForms : public TSysCustomList {
  VX_CLASS(TVxSysForms, TSysCustomList)
 public:
  TVxSysForm* Items(int Index) const { return static_cast<TVxSysForm*>(TSysCustomList::Items(Index)); }
  TVxSysForm* FormByIdent(const std::string& Ident) { return static_cast<TVxSysForm*>(ItemByIdent(Ident)); }

 protected:
  std::string GetNotFoundText() const override;  // 312
  TSysCustomItem* CreateItem() override { return new TVxSysForm(this); }
  TSysCustomItem* LoadItemByIdent(const std::string& Ident) override;
  TSysCustomItem* LoadItemByCode(int Code) override;
  void Load() override;
};

// --- Captions ---------------------------------------------------------------

class TVxSysCaption : public TSysCustomItem {
  VX_CLASS(TVxSysCaption, TSysCustomItem)
 public:
  using TSysCustomItem::TSysCustomItem;

  // Texts that may hold macros.
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  const std::string& ShortText() const { return FShortText; }
  void SetShortText(const std::string& Value) { FShortText = Value; }

 protected:
  void Changed() override;

 private:
  friend class TVxSysCaptions;
  std::string FText, FShortText;
  // One re-entry mark for each caption lookup of TVxSysCaptions.
  bool FMarks[4] = {false, false, false, false};
};

class TVxSysCaptions : public TSysCustomList {
  VX_CLASS(TVxSysCaptions, TSysCustomList)
 public:
  TVxSysCaption* CaptionByIdent(const std::string& Ident) { return static_cast<TVxSysCaption*>(ItemByIdent(Ident)); }
  TVxSysCaption* CaptionByCode(int Code) { return static_cast<TVxSysCaption*>(ItemByCode(Code)); }

  // The caption's Text (the Short forms: its ShortText when not empty, else
  // its Text) with its macros expanded, without table context. '' for an ident
  // that is empty or blanks and for code 0. A lookup that runs for the same
  // caption already (the caption refers to itself) answers "(%" ident "%)"
  // ("(%" code "%)") at once. Raises message 311 for a missing caption.
  std::string CaptionText(const std::string& Ident);
  std::string CaptionTextByCode(int Code);
  std::string ShortCaptionText(const std::string& Ident);
  std::string ShortCaptionTextByCode(int Code);

 protected:
  std::string GetNotFoundText() const override;  // 311
  TSysCustomItem* CreateItem() override { return new TVxSysCaption(this); }
  TSysCustomItem* LoadItemByIdent(const std::string& Ident) override;
  TSysCustomItem* LoadItemByCode(int Code) override;
  void Load() override;

 private:
  std::string Evaluated(TVxSysCaption* Caption, int Mark, bool Short, const std::string& Request);
};

// --- Companies, years and modules -------------------------------------------

// A company of the system; the system keeps its current company by Code.
class TVxSysCompany : public TSysCustomItem {
  VX_CLASS(TVxSysCompany, TSysCustomItem)
 public:
  using TSysCustomItem::TSysCustomItem;

  // Each setter stores and notifies only on a change.
  const std::string& City() const { return FCity; }
  void SetCity(const std::string& Value) { Store(FCity, Value); }
  const std::string& Fax() const { return FFax; }
  void SetFax(const std::string& Value) { Store(FFax, Value); }
  const std::string& Phone() const { return FPhone; }
  void SetPhone(const std::string& Value) { Store(FPhone, Value); }
  const std::string& PostCode() const { return FPostCode; }
  void SetPostCode(const std::string& Value) { Store(FPostCode, Value); }
  const std::string& Address() const { return FAddress; }
  void SetAddress(const std::string& Value) { Store(FAddress, Value); }
  const std::string& TaxNumber() const { return FTaxNumber; }
  void SetTaxNumber(const std::string& Value) { Store(FTaxNumber, Value); }
  // The company's own INI file.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { Store(FFileName, Value); }
  const std::string& StatNumber() const { return FStatNumber; }
  void SetStatNumber(const std::string& Value) { Store(FStatNumber, Value); }

 protected:
  void Changed() override;

 private:
  void Store(std::string& Field, const std::string& Value);
  std::string FCity, FFax, FPhone, FPostCode, FAddress, FTaxNumber, FFileName, FStatNumber;
};

class TVxSysCompanyList : public TSysCustomList {
  VX_CLASS(TVxSysCompanyList, TSysCustomList)
 public:
  TVxSysCompany* Add() override { return static_cast<TVxSysCompany*>(TSysCustomList::Add()); }
  TVxSysCompany* Items(int Index) const { return static_cast<TVxSysCompany*>(TSysCustomList::Items(Index)); }

 protected:
  std::string GetNotFoundText() const override;  // 330
  TSysCustomItem* CreateItem() override { return new TVxSysCompany(this); }
  void Load() override;
};

class TVxSysYear : public TSysCustomItem {
  VX_CLASS(TVxSysYear, TSysCustomItem)
 public:
  using TSysCustomItem::TSysCustomItem;

  int Number() const { return FNumber; }
  void SetNumber(int Value);
  const std::string& CurrentYear() const { return FCurrentYear; }
  void SetCurrentYear(const std::string& Value);

 protected:
  void Changed() override;

 private:
  int FNumber = 0;
  std::string FCurrentYear;
};

class TVxSysYearList : public TSysCustomList {
  VX_CLASS(TVxSysYearList, TSysCustomList)
 public:
  TVxSysYear* Add() override { return static_cast<TVxSysYear*>(TSysCustomList::Add()); }
  TVxSysYear* Items(int Index) const { return static_cast<TVxSysYear*>(TSysCustomList::Items(Index)); }

 protected:
  std::string GetNotFoundText() const override;  // 315
  TSysCustomItem* CreateItem() override { return new TVxSysYear(this); }
  void Load() override;
};

class TVxSysModul : public TSysCustomItem {
  VX_CLASS(TVxSysModul, TSysCustomItem)
 public:
  using TSysCustomItem::TSysCustomItem;

 protected:
  void Changed() override;
};

class TVxSysModulList : public TSysCustomList {
  VX_CLASS(TVxSysModulList, TSysCustomList)
 public:
  TVxSysModul* Add() override { return static_cast<TVxSysModul*>(TSysCustomList::Add()); }
  TVxSysModul* Items(int Index) const { return static_cast<TVxSysModul*>(TSysCustomList::Items(Index)); }

 protected:
  std::string GetNotFoundText() const override;  // 341
  TSysCustomItem* CreateItem() override { return new TVxSysModul(this); }
  void Load() override;
};

}  // namespace vx
