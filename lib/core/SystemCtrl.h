// TSystemCtrl: the process-wide controller of the run-time data dictionary,
// reached through SystemCtrl(). It holds the systems (TSystemCtrlItem, owned),
// knows the current one, carries the library's fixed date, time and number
// formats, is the one entry for evaluating texts with macros (Evaluate),
// rewrites database error texts (ProcessText), and forwards a flat set of
// lookups to the current system.
//
// The library's start-up (StartSystemCtrl) creates the change links list and
// the controller with one empty system, and connects the services of the core
// that ask the dictionary: the message table's caption override, the system
// formats of pictures and dates, the expression language's dictionary
// built-ins and the INI dialect's evaluated reads. StopSystemCtrl undoes it all.
// Programs and tests start and stop the library explicitly.
//
// Main thread only; nothing is locked.
#pragma once

#include <memory>
#include <string>

#include "core/SysFields.h"
#include "rtl/ObjectList.h"
#include "rtl/Variant.h"

namespace vx {

class Exception;
class TSysErrors;
class TSystemCtrlItem;
class TVxExpression;
class TVxSysCompany;
class TVxSysDatabase;

class TSystemCtrl : public TObjectList {
  VX_CLASS(TSystemCtrl, TObjectList)
 public:
  TSystemCtrl();
  ~TSystemCtrl() override;

  // --- Systems ----------------------------------------------------------------
  TSystemCtrlItem* Items(int Index) const;
  // Appends Item (owned from now on); it becomes current when none was.
  TSystemCtrlItem* AddSystem(TSystemCtrlItem* Item);
  TSystemCtrlItem* CurrentSystem() const { return FCurrentSystem; }
  int CurrentIndex() const;
  // -1: none. Stores the system (even the same one) and tells the change links,
  // without asking, the codes of a switch of system. Raises EListError for
  // an index outside the list.
  void SetCurrentIndex(int Index);

  // --- Formats (fixed at creation) -----------------------------------------------------
  char DecimalSeparator() const { return FDecimalSeparator; }
  char ThousandSeparator() const { return FThousandSeparator; }
  const std::string& DateFormat() const { return FDateFormat; }
  const std::string& TimeFormat() const { return FTimeFormat; }
  const std::string& DateTimeFormat() const { return FDateTimeFormat; }
  // The shared expression component (the grouping dataset evaluates through it).
  TVxExpression* Expression() const { return FExpression.get(); }
  // The error entries of the last ProcessText.
  TSysErrors* Errors() const { return FErrors.get(); }

  // --- Evaluation ----------------------------------------------------------------------
  // The current system's ExpandMacros. Raises Exception when there is no
  // current system.
  void Evaluate(const Variant& Value, const std::string& Context, Variant& Result);
  Variant Evaluate(const Variant& Value, const std::string& Context = {});
  // Rewrites the message of a database error in place, line by line: cuts the
  // "$Table:" and "$Field:" markers off (collecting one Errors entry per
  // field), replaces a line that is a caption ident by the caption's text, and
  // evaluates each line. A line whose evaluation fails stays as it was.
  void ProcessText(Exception& E);

  // --- Lookups of the current system ------------------------------------------------------
  // Each raises Exception when there is no current system, and what the
  // system's lists raise for idents they do not hold.
  std::string GetCaption(const std::string& Ident);
  std::string GetShortCaption(const std::string& Ident);
  std::string GetCaptionByCode(int Code);
  std::string GetShortCaptionByCode(int Code);
  bool FieldExists(const std::string& Ident);
  bool TableFieldExists(const std::string& Table, const std::string& Field);
  // The attribute, typed as it is (a string, an integer or a Boolean).
  Variant GetFieldAttribute(TExprFieldAttribute Attr, const std::string& Ident);
  Variant GetTableFieldAttribute(TExprFieldAttribute Attr, const std::string& Table, const std::string& Field);

  std::string GetFieldDisplayCaption(const std::string& I) { return FieldText(efaDisplayCaption, I); }
  std::string GetFieldDisplayMask(const std::string& I) { return FieldText(efaDisplayMask, I); }
  std::string GetFieldReportCaption(const std::string& I) { return FieldText(efaReportCaption, I); }
  std::string GetFieldReportMask(const std::string& I) { return FieldText(efaReportMask, I); }
  std::string GetFieldDataType(const std::string& I) { return FieldText(efaDataType, I); }
  std::string GetFieldDefaultValue(const std::string& I) { return FieldText(efaDefaultValue, I); }
  std::string GetFieldMinValue(const std::string& I) { return FieldText(efaMinValue, I); }
  std::string GetFieldMaxValue(const std::string& I) { return FieldText(efaMaxValue, I); }
  std::string GetFieldJoinTable(const std::string& I) { return FieldText(efaJoinTable, I); }
  std::string GetFieldJoinNameField(const std::string& I) { return FieldText(efaJoinNameField, I); }
  std::string GetFieldJoinKey(const std::string& I) { return FieldText(efaJoinKey, I); }
  int GetFieldDisplayWidth(const std::string& I) { return GetFieldAttribute(efaDisplayWidth, I).AsInteger(); }
  int GetFieldReportWidth(const std::string& I) { return GetFieldAttribute(efaReportWidth, I).AsInteger(); }
  int GetFieldSize(const std::string& I) { return GetFieldAttribute(efaSize, I).AsInteger(); }
  int GetFieldPrecision(const std::string& I) { return GetFieldAttribute(efaPrecision, I).AsInteger(); }
  bool GetFieldReadOnly(const std::string& I) { return GetFieldAttribute(efaReadOnly, I).AsBoolean(); }
  bool GetFieldHidden(const std::string& I) { return GetFieldAttribute(efaHidden, I).AsBoolean(); }
  bool GetFieldVisible(const std::string& I) { return GetFieldAttribute(efaVisible, I).AsBoolean(); }
  bool GetFieldDisabled(const std::string& I) { return GetFieldAttribute(efaDisabled, I).AsBoolean(); }
  bool GetFieldEnabled(const std::string& I) { return GetFieldAttribute(efaEnabled, I).AsBoolean(); }
  bool GetFieldHasJoin(const std::string& I) { return GetFieldAttribute(efaHasJoin, I).AsBoolean(); }


 private:
  using S = const std::string&;

 public:
  std::string GetTableFieldDisplayCaption(S T, S F) { return TableFieldText(efaDisplayCaption, T, F); }
  std::string GetTableFieldDisplayMask(S T, S F) { return TableFieldText(efaDisplayMask, T, F); }
  std::string GetTableFieldReportCaption(S T, S F) { return TableFieldText(efaReportCaption, T, F); }
  std::string GetTableFieldReportMask(S T, S F) { return TableFieldText(efaReportMask, T, F); }
  std::string GetTableFieldDataType(S T, S F) { return TableFieldText(efaDataType, T, F); }
  std::string GetTableFieldDefaultValue(S T, S F) { return TableFieldText(efaDefaultValue, T, F); }
  std::string GetTableFieldMinValue(S T, S F) { return TableFieldText(efaMinValue, T, F); }
  std::string GetTableFieldMaxValue(S T, S F) { return TableFieldText(efaMaxValue, T, F); }
  std::string GetTableFieldJoinTable(S T, S F) { return TableFieldText(efaJoinTable, T, F); }
  std::string GetTableFieldJoinNameField(S T, S F) { return TableFieldText(efaJoinNameField, T, F); }
  std::string GetTableFieldJoinKey(S T, S F) { return TableFieldText(efaJoinKey, T, F); }
  int GetTableFieldDisplayWidth(S T, S F) { return GetTableFieldAttribute(efaDisplayWidth, T, F).AsInteger(); }
  int GetTableFieldReportWidth(S T, S F) { return GetTableFieldAttribute(efaReportWidth, T, F).AsInteger(); }
  int GetTableFieldSize(S T, S F) { return GetTableFieldAttribute(efaSize, T, F).AsInteger(); }
  int GetTableFieldPrecision(S T, S F) { return GetTableFieldAttribute(efaPrecision, T, F).AsInteger(); }
  bool GetTableFieldReadOnly(S T, S F) { return GetTableFieldAttribute(efaReadOnly, T, F).AsBoolean(); }
  bool GetTableFieldHidden(S T, S F) { return GetTableFieldAttribute(efaHidden, T, F).AsBoolean(); }
  bool GetTableFieldVisible(S T, S F) { return GetTableFieldAttribute(efaVisible, T, F).AsBoolean(); }
  bool GetTableFieldDisabled(S T, S F) { return GetTableFieldAttribute(efaDisabled, T, F).AsBoolean(); }
  bool GetTableFieldEnabled(S T, S F) { return GetTableFieldAttribute(efaEnabled, T, F).AsBoolean(); }
  bool GetTableFieldHasJoin(S T, S F) { return GetTableFieldAttribute(efaHasJoin, T, F).AsBoolean(); }

  bool GetParamBool(const std::string& Ident);
  long double GetParamFloat(const std::string& Ident);
  std::string GetParamText(const std::string& Ident);

  // --- System services ------------------------------------------------------------------
  // A current system exists and is active.
  bool IsOpen() const;
  // The current system's table and index files of a logical name (raise
  // Exception when there is no current system).
  std::string GetTableFileName(const std::string& Name);
  std::string GetIndexFileName(const std::string& Section, const std::string& Name);
  // The current system's Open.
  void OpenSystem();
  bool HasCompanyList();
  // '' when no company is current.
  std::string GetCompanyIdent();
  // Nothing without a current system.
  void SetSystemFile(const std::string& Path);
  // nullptr when there is no current system or no current company (database).
  TVxSysCompany* CurrentCompany() const;
  TVxSysDatabase* CurrentDatabase() const;

 protected:
  // A deleted current system hands over to the last one left (none when empty).
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  TSystemCtrlItem* Current() const;
  std::string FieldText(TExprFieldAttribute Attr, const std::string& Ident) {
    return GetFieldAttribute(Attr, Ident).AsString();
  }
  std::string TableFieldText(TExprFieldAttribute Attr, const std::string& Table, const std::string& Field) {
    return GetTableFieldAttribute(Attr, Table, Field).AsString();
  }

  TSystemCtrlItem* FCurrentSystem = nullptr;
  char FDecimalSeparator;
  char FThousandSeparator = ' ';
  std::string FDateFormat = "yyyy.MM.dd";
  std::string FTimeFormat = "hh.mm.ss";
  std::string FDateTimeFormat = "yyyy.MM.dd hh:mm.ss";
  std::unique_ptr<TVxExpression> FExpression;
  std::unique_ptr<TSysErrors> FErrors;
};

// The controller; nullptr outside the library's start-up and shutdown.
TSystemCtrl* SystemCtrl();
// The controller; raises Exception when the library is not started.
TSystemCtrl& RunningSystemCtrl();
// Its current system; raises Exception when there is none.
TSystemCtrlItem& CurrentSystemOrError();

// The library's start-up: the change links, the controller with one empty
// system (current), and the core's dictionary hooks. Raises Exception when
// the library is started already.
void StartSystemCtrl();
// The library's shutdown: the hooks removed, the controller freed (with every
// system it holds), then the change links. Nothing when not started.
void StopSystemCtrl();

}  // namespace vx
