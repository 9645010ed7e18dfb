// TStrings: the class library's abstract list of strings, each with an
// optional object, with the text forms the system reads and writes: lines
// (Text, CR LF between lines), name=value pairs (Names, Values), comma and
// delimited lists with quoting (CommaText, DelimitedText), and files.
// TStringList (rtl/StringList.h) is the concrete list.
//
// Strings are code page 1250 text; comparisons of the base follow the
// Hungarian order without regard to case (AnsiCompareText).
#pragma once

#include <string>
#include <string_view>

#include "rtl/Persistent.h"

namespace vx {

class TStream;

class TStrings : public TPersistent {
  VX_CLASS(TStrings, TPersistent)

 public:
  // Index arguments out of range raise EStringListError "List index out of bounds (<n>)".
  virtual int Add(const std::string& S);
  virtual int AddObject(const std::string& S, TObject* AObject);
  void Append(const std::string& S) { Add(S); }
  // Adds every string (with its object) of Strings.
  virtual void AddStrings(TStrings* Strings);
  // From another TStrings: its strings, objects, delimiter, quote character and
  // name-value separator, inside one update.
  void Assign(TPersistent* Source) override;
  // Updates nest; the outermost BeginUpdate and EndUpdate call SetUpdateState.
  void BeginUpdate();
  void EndUpdate();
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  // Same count and the same strings in the same order (byte comparison).
  bool Equals(TStrings* Strings) const;
  virtual void Exchange(int Index1, int Index2);
  // The index of the first string equal to S by CompareStrings; -1 when none.
  virtual int IndexOf(const std::string& S) const;
  // The index of the first "Name=..." line whose name equals Name by CompareStrings.
  virtual int IndexOfName(const std::string& Name) const;
  int IndexOfObject(TObject* AObject) const;
  virtual void Insert(int Index, const std::string& S) = 0;
  virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
  virtual void Move(int CurIndex, int NewIndex);
  // Lines from a file (opened deny-write) or from the rest of a stream,
  // split at CR LF, CR and LF; raises the file stream's errors.
  virtual void LoadFromFile(const std::string& FileName);
  virtual void LoadFromStream(TStream* Stream);
  // Text into a file (created or emptied) or a stream.
  virtual void SaveToFile(const std::string& FileName);
  virtual void SaveToStream(TStream* Stream);

  int Count() const { return GetCount(); }
  std::string Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const std::string& S) { Put(Index, S); }
  std::string operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
  int Capacity() const { return GetCapacity(); }
  void SetCapacity(int NewCapacity) { SetCapacityValue(NewCapacity); }

  // Name-value pairs: a line "Name=Value" (the separator is NameValueSeparator).
  // Names(i) is empty for a line without separator, ValueFromIndex(i) too.
  std::string Names(int Index) const;
  std::string Values(const std::string& Name) const;
  // Sets the value of the first line of that name, appending a line when
  // none; an empty Value deletes the line.
  void SetValues(const std::string& Name, const std::string& Value);
  std::string ValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const std::string& Value);
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }

  // Delimited text: strings joined by Delimiter; a string holding a blank or a
  // control character, the delimiter or the quote character is quoted (with
  // the quote character doubled inside). A single empty string gives two
  // quote characters. Reading splits at the delimiter and, outside quotes, at
  // blanks and control characters, which also surround items.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view Value);
  // DelimitedText with "," and '"'.
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char Value) { FQuoteChar = Value; }

  // Every line followed by CR LF; setting it splits at CR LF, CR and LF.
  std::string Text() const { return GetTextStr(); }
  void SetText(std::string_view Value) { SetTextStr(Value); }

  // Form files keep the lines as the defined property "Strings".
  void DefineProperties(TFiler* Filer) override;

 protected:
  virtual std::string Get(int Index) const = 0;
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int Index) const;
  virtual void Put(int Index, const std::string& S);
  virtual void PutObject(int Index, TObject* AObject);
  virtual int GetCapacity() const { return GetCount(); }
  virtual void SetCapacityValue(int) {}
  virtual std::string GetTextStr() const;
  virtual void SetTextStr(std::string_view Value);
  // Called with true by the outermost BeginUpdate, with false by the matching EndUpdate.
  virtual void SetUpdateState(bool Updating);
  // The comparison of IndexOf and IndexOfName; the base ignores case.
  virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
  int UpdateCount() const { return FUpdateCount; }
  // Raises EStringListError "List index out of bounds (<Index>)".
  [[noreturn]] void IndexError(int Index) const;

 private:
  // DelimitedText and SetDelimitedText with the given delimiter and quote
  // (CommaText uses them without touching the list's own).
  std::string DelimitedTextWith(char Delimiter, char Quote) const;
  void SetDelimitedTextWith(std::string_view Value, char Delimiter, char Quote);

  int FUpdateCount = 0;
  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
};

}  // namespace vx
