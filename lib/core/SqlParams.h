// The free routines of the function pages that reach an SQL dataset's
// parameters and text by their published properties (so that any dataset
// with "Params" or "Parameters" and "SQL" serves), and the folder-and-file
// join of the pages and the database entries.
#pragma once

#include <string>

#include "rtl/Variant.h"

namespace vx {

class TCollection;
class TCollectionItem;
class TDataSet;
class TObject;
class TStrings;

// FileName when Folder is empty; Folder + FileName when Folder ends with
// "\"; else Folder + "\" + FileName.
std::string JoinFolderFile(const std::string& Folder, const std::string& FileName);

// The collection a published class-typed property holds; nullptr when there
// is no such property or it holds no collection.
TCollection* GetCollectionProperty(TObject* DataSet, const std::string& PropName);
// "Params", else "Parameters".
TCollection* GetParamsCollection(TObject* DataSet);
// The published "SQL" string list; EPropertyError when there is none.
TStrings* GetSqlLines(TObject* DataSet);

// The index of the last item whose string property PropName equals Text
// without regard to case; -1 when none.
int IndexOfItemByProp(TCollection* Collection, const std::string& PropName, const std::string& Text);
TCollectionItem* FindItemByProp(TCollection* Collection, const std::string& PropName, const std::string& Text);
// Raises Exception "Collection item not found (<PropName>) <Text>" when none.
TCollectionItem* ItemByProp(TCollection* Collection, const std::string& PropName, const std::string& Text);

// Fills the parameters of an SQL dataset by name: Names is a ";"-separated
// list (an empty name is skipped, its value position kept), Values a
// variant array with one value per name, or one value. For each name:
// - when the SQL text holds "%Name%" (in that case), every "%Name%" (in
//   any case) becomes a reference to the parameter :Name (see
//   BindSqlPlaceholder): the value is bound, never pasted into the text;
// - the parameter item of that name (created when CreateMissing) gets the
//   value through its published "Value".
// Nothing happens when the dataset has no parameters; EPropertyError when it
// has no SQL text.
void FillSqlParams(TDataSet* DataSet, const std::string& Names, const Variant& Values, bool CreateMissing);

// The SQL text with every "%Name%" (ASCII letters in any case) turned into
// the parameter reference ":Name": outside quotes it stands as it is; a
// quoted text that is the placeholder alone ('%Name%') becomes the
// reference; inside a longer quoted text the text is joined around it
// ('a%Name%b' gives 'a' || :Name || 'b'). Comments are left alone. Raises
// Exception for a placeholder inside a double-quoted name (no value can be
// bound there) and for a Name that cannot be a parameter's name.
std::string BindSqlPlaceholder(const std::string& Sql, const std::string& Name);

}  // namespace vx
