/*
 * Raises the framework's EDatabaseError, with a named component's name in front of the message,
 * and maps field types to the names the error texts show.
 */
#include "data/DbConsts.h"

#include "rtl/Format.h"

namespace vx {

void DatabaseError(const std::string& Message, TComponent* Component) {
  // A null component, or one with an empty name, gives the bare message.
  if (Component && !Component->Name().empty()) throw EDatabaseError(Component->Name() + ": " + Message);
  throw EDatabaseError(Message);
}

void DatabaseErrorFmt(const std::string& Message, const std::vector<Variant>& Args, TComponent* Component) {
  DatabaseError(Format(Message, Args), Component);
}

const char* FieldTypeName(TFieldType Type) {
  static const char* const Names[] = {
      "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date", "Time",
      "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle", "dBaseOle",
      "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint", "ADT", "Array", "Reference", "DataSet",
      "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd"};
  auto i = static_cast<unsigned>(Type);
  // An ordinal past the end of the table gives "Unknown" instead of reading beyond the array.
  return i < sizeof(Names) / sizeof(Names[0]) ? Names[i] : "Unknown";
}

}  // namespace vx
