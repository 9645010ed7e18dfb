// What the expression language's dictionary built-ins (SYSVALUE, SYSCAPTION,
// the ME... field attributes, SYSPARM..., INSTALLED, CURRENTCOMPANY...) ask
// of the run-time data dictionary. The system controller implements it and
// installs itself with SetExprDictionary; tests install a fake.
//
// The answers are the controller's own: its lookups raise their own errors
// (an unknown parameter, say), and those pass through the run to the caller.
#pragma once

#include <string>

namespace vx {

class Variant;

// The field attributes that the ME... built-ins read.
enum TExprFieldAttribute {
  // Texts.
  efaDisplayCaption,
  efaDisplayMask,
  efaReportCaption,
  efaReportMask,
  efaDataType,
  efaDefaultValue,
  efaMinValue,
  efaMaxValue,
  efaJoinTable,
  efaJoinNameField,
  efaJoinKey,
  // Integers.
  efaDisplayWidth,
  efaReportWidth,
  efaSize,
  efaPrecision,
  // Flags.
  efaReadOnly,
  efaHidden,
  efaVisible,
  efaDisabled,
  efaEnabled,
  efaHasJoin,
};

class IExprDictionary {
 public:
  virtual ~IExprDictionary() = default;

  // The value with the current system's macros expanded (no context).
  virtual Variant Evaluate(const Variant& Value) = 0;
  virtual std::string GetCaption(const std::string& Ident) = 0;
  virtual std::string GetShortCaption(const std::string& Ident) = 0;
  virtual std::string GetCaptionByCode(int Code) = 0;
  virtual std::string GetShortCaptionByCode(int Code) = 0;

  // The field list holds the field ident; the table entry holds the field.
  virtual bool FieldExists(const std::string& Field) = 0;
  virtual bool TableFieldExists(const std::string& Table, const std::string& Field) = 0;
  // An attribute of the system-wide field entry (GetFieldDisplayCaption and
  // its kin), or of the table's own entry falling back to the system-wide
  // one (GetTableFieldDisplayCaption and its kin). Each getter serves the
  // attributes of its type.
  virtual std::string GetFieldText(TExprFieldAttribute Attribute, const std::string& Field) = 0;
  virtual int GetFieldInteger(TExprFieldAttribute Attribute, const std::string& Field) = 0;
  virtual bool GetFieldFlag(TExprFieldAttribute Attribute, const std::string& Field) = 0;
  virtual std::string GetTableFieldText(TExprFieldAttribute Attribute, const std::string& Table,
                                        const std::string& Field) = 0;
  virtual int GetTableFieldInteger(TExprFieldAttribute Attribute, const std::string& Table,
                                   const std::string& Field) = 0;
  virtual bool GetTableFieldFlag(TExprFieldAttribute Attribute, const std::string& Table,
                                 const std::string& Field) = 0;

  virtual bool GetParamBool(const std::string& Ident) = 0;
  virtual long double GetParamFloat(const std::string& Ident) = 0;
  // The parameter's text with macros expanded.
  virtual std::string GetParamText(const std::string& Ident) = 0;

  // Whether the current system has a current database, and its folder.
  virtual bool HasCurrentDatabase() = 0;
  virtual std::string CurrentDatabaseDirectory() = 0;
  // The current company's ident ('' when none) and code (false when none).
  virtual std::string GetCompanyIdent() = 0;
  virtual bool CurrentCompanyCode(int& Code) = 0;
};

// Installs the dictionary (nullptr: none) and returns the one it replaces.
// Without one, the dictionary built-ins raise a clear exception.
IExprDictionary* SetExprDictionary(IExprDictionary* Dictionary);
IExprDictionary* ExprDictionary();

}  // namespace vx
