// The dataset framework's error texts, as the class library words them, and
// the two routines that raise them. A text raised for a component carries the
// component's name in front ("Table1: Field 'X' not found"), as the class
// library does, so that the user can tell which dataset failed.
#pragma once

#include <string>
#include <vector>

#include "data/DbTypes.h"

namespace vx {

inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* SFieldRangeError = "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const char* SInvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* SInvalidFloatValue = "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* SInvalidFieldSize = "Invalid field size";
inline constexpr const char* SInvalidFieldKind = "Invalid FieldKind";
inline constexpr const char* SUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* SFieldTypeNotHeld = "Field '%s' of type %s cannot be held by this dataset";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SFieldNameMissing = "Field name missing";
inline constexpr const char* SDataSetMissing = "Field '%s' has no dataset";
inline constexpr const char* SLookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr const char* SInvalidCalcType = "Field '%s' cannot be a calculated or lookup field";
inline constexpr const char* SFieldIndexError = "Field index out of range";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SRecordNotFound = "Record not found";
// The in-memory datasets' text for a current record that is not there.
inline constexpr const char* SNoRecords = "No Records";
inline constexpr const char* SBookmarkNotFound = "Bookmark not found";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SDataSourceChange = "DataSource cannot be changed";
inline constexpr const char* SNotABlob = "Field '%s' is not a BLOB field";
inline constexpr const char* SNotSupported = "%s is not supported on this system";
inline constexpr const char* SInvalidVarByteArray = "Invalid variant type or size for field '%s'";
inline constexpr const char* SBcdOverflow = "BCD overflow";

// Raises EDatabaseError with Message; with a named Component its name and
// ": " stand in front.
[[noreturn]] void DatabaseError(const std::string& Message, TComponent* Component = nullptr);
// The same with Message formatted from Args (`Format`).
[[noreturn]] void DatabaseErrorFmt(const std::string& Message, const std::vector<Variant>& Args,
                                   TComponent* Component = nullptr);

}  // namespace vx
