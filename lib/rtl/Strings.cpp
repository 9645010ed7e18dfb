/*
 * Builds the list-independent behaviour of TStrings on the abstract Get, GetCount, Insert, Delete
 * and Clear that subclasses provide, and on the overridable GetObject, Put and PutObject. Bulk
 * changes run between BeginUpdate and EndUpdate, with a TFinally closing the update even when a
 * step throws. Name-value access, delimited text and line text are parsed from, or built out of,
 * the plain strings. Files and streams go through Text.
 */
#include "rtl/Strings.h"

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/Finally.h"
#include "rtl/NumConv.h"
#include "rtl/Reader.h"
#include "rtl/Stream.h"
#include "rtl/Writer.h"

namespace vx {

VX_CLASS_IMPL(TStrings) {}

void TStrings::IndexError(int Index) const {
  throw EStringListError("List index out of bounds (" + IntToStr(Index) + ")");
}

int TStrings::Add(const std::string& S) {
  int Result = GetCount();
  Insert(Result, S);
  return Result;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
  int Result = Add(S);
  PutObject(Result, AObject);
  return Result;
}

void TStrings::AddStrings(TStrings* Strings) {
  BeginUpdate();
  // TFinally runs EndUpdate when the scope ends, also when AddObject throws, so the update count
  // is not left raised.
  TFinally Done([this] { EndUpdate(); });
  for (int I = 0; I < Strings->Count(); ++I) AddObject(Strings->Get(I), Strings->GetObject(I));
}

void TStrings::Assign(TPersistent* Source) {
  auto* From = dynamic_cast<TStrings*>(Source);
  if (From == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // A list assigned to itself returns at once; otherwise Clear would empty the source before
  // anything was copied.
  if (From == this) return;
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  Clear();
  FDelimiter = From->FDelimiter;
  FQuoteChar = From->FQuoteChar;
  FNameValueSeparator = From->FNameValueSeparator;
  AddStrings(From);
}

void TStrings::BeginUpdate() {
  // Only the outermost call switches the update state: after BeginUpdate twice and EndUpdate once,
  // the count is 1 and SetUpdateState(false) has not run.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

bool TStrings::Equals(TStrings* Strings) const {
  if (Count() != Strings->Count()) return false;
  for (int I = 0; I < Count(); ++I)
    if (Get(I) != Strings->Get(I)) return false;
  return true;
}

void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  TObject* TempObject = GetObject(Index1);
  std::string TempString = Get(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, TempString);
  PutObject(Index2, TempObject);
}

int TStrings::IndexOf(const std::string& S) const {
  for (int I = 0; I < GetCount(); ++I)
    if (CompareStrings(Get(I), S) == 0) return I;
  return -1;
}

int TStrings::IndexOfName(const std::string& Name) const {
  for (int I = 0; I < GetCount(); ++I) {
    std::string S = Get(I);
    std::size_t P = S.find(FNameValueSeparator);
    // Only the first separator splits, so in "a=b=c" the name is "a"; a line without a separator
    // never matches.
    if (P != std::string::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int I = 0; I < GetCount(); ++I)
    if (GetObject(I) == AObject) return I;
  return -1;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  std::string TempString = Get(CurIndex);
  TObject* TempObject = GetObject(CurIndex);
  // NewIndex counts in the list after the deletion: in [a,b,c], Move(0,2) gives [b,c,a].
  Delete(CurIndex);
  InsertObject(NewIndex, TempString, TempObject);
}

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::Put(int Index, const std::string& S) {
  TObject* TempObject = GetObject(Index);
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  Delete(Index);
  InsertObject(Index, S, TempObject);
}

void TStrings::PutObject(int, TObject*) {}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const { return AnsiCompareText(S1, S2); }

// --- Names and values ---------------------------------------------------------------

std::string TStrings::Names(int Index) const {
  std::string S = Get(Index);
  std::size_t P = S.find(FNameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(0, P);
}

std::string TStrings::Values(const std::string& Name) const {
  int I = IndexOfName(Name);
  return I >= 0 ? ValueFromIndex(I) : std::string();
}

void TStrings::SetValues(const std::string& Name, const std::string& Value) {
  int I = IndexOfName(Name);
  if (!Value.empty()) {
    // A new name first gets an empty line appended, which is then overwritten: SetValues("a","1")
    // on an empty list adds "" at 0 and puts "a=1" there.
    if (I < 0) I = Add("");
    Put(I, Name + FNameValueSeparator + Value);
  } else if (I >= 0) {
    Delete(I);
  }
}

std::string TStrings::ValueFromIndex(int Index) const {
  std::string S = Get(Index);
  std::size_t P = S.find(FNameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(P + 1);
}

void TStrings::SetValueFromIndex(int Index, const std::string& Value) {
  if (!Value.empty()) {
    if (Index < 0) Index = Add("");
    // Names of a freshly appended empty line is empty, so that line becomes "=Value".
    Put(Index, Names(Index) + FNameValueSeparator + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

// --- Delimited text ---------------------------------------------------------------------

std::string TStrings::DelimitedTextWith(char Delimiter, char Quote) const {
  int N = GetCount();
  // A lone empty string is written as two quotes so that it reads back as one item and not as an
  // empty list.
  if (N == 1 && Get(0).empty()) return std::string(2, Quote);
  std::string Result;
  for (int I = 0; I < N; ++I) {
    std::string S = Get(I);
    // Quoting is triggered by any byte up to space, the quote or the delimiter: ["a b","c"] gives
    // "a b" in quotes followed by ,c.
    bool NeedsQuotes = false;
    for (char C : S)
      if (static_cast<unsigned char>(C) <= ' ' || C == Quote || C == Delimiter) {
        NeedsQuotes = true;
        break;
      }
    if (I > 0) Result += Delimiter;
    Result += NeedsQuotes ? AnsiQuotedStr(S, Quote) : S;
  }
  return Result;
}

void TStrings::SetDelimitedTextWith(std::string_view Value, char Delimiter, char Quote) {
  auto IsBlank = [](char C) { return C != '\0' && static_cast<unsigned char>(C) <= ' '; };
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  Clear();
  std::size_t P = 0, N = Value.size();
  while (P < N && IsBlank(Value[P])) ++P;
  while (P < N) {
    std::string S;
    if (Value[P] == Quote) {
      // A quoted item: doubled quotes stand for one; an unclosed quote runs to the end.
      ++P;
      while (P < N) {
        if (Value[P] == Quote) {
          // Inside quotes a doubled quote yields one quote: "x""y" reads as x"y.
          if (P + 1 < N && Value[P + 1] == Quote) {
            S += Quote;
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        S += Value[P++];
      }
    } else {
      // An unquoted item ends at a blank, a control byte or the delimiter, so "a b" gives two
      // items.
      std::size_t Start = P;
      while (P < N && static_cast<unsigned char>(Value[P]) > ' ' && Value[P] != Delimiter) ++P;
      S.assign(Value.substr(Start, P - Start));
    }
    Add(S);
    while (P < N && IsBlank(Value[P])) ++P;
    if (P < N && Value[P] == Delimiter) {
      // A delimiter as the last byte adds a trailing empty item: "a," gives ["a",""].
      if (P + 1 == N) Add("");
      do ++P;
      while (P < N && IsBlank(Value[P]));
    }
  }
}

std::string TStrings::DelimitedText() const { return DelimitedTextWith(FDelimiter, FQuoteChar); }

void TStrings::SetDelimitedText(std::string_view Value) { SetDelimitedTextWith(Value, FDelimiter, FQuoteChar); }

std::string TStrings::CommaText() const { return DelimitedTextWith(',', '"'); }

void TStrings::SetCommaText(std::string_view Value) { SetDelimitedTextWith(Value, ',', '"'); }

// --- Text and files ----------------------------------------------------------------------

std::string TStrings::GetTextStr() const {
  std::string Result;
  for (int I = 0; I < GetCount(); ++I) {
    Result += Get(I);
    // Every line, the last one included, ends in CR LF. An empty list gives an empty text, and one
    // empty line gives "\r\n".
    Result += "\r\n";
  }
  return Result;
}

void TStrings::SetTextStr(std::string_view Value) {
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  Clear();
  std::size_t P = 0, N = Value.size();
  while (P < N) {
    std::size_t Start = P;
    while (P < N && Value[P] != '\r' && Value[P] != '\n') ++P;
    Add(std::string(Value.substr(Start, P - Start)));
    // CR, LF and CR LF each end one line. A final line break adds no empty line, so "a\r\n" gives
    // ["a"], while "\n\n" gives two empty lines.
    if (P < N && Value[P] == '\r') ++P;
    if (P < N && Value[P] == '\n') ++P;
  }
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TStrings::SaveToFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(&Stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
  // Only the bytes from the current position to the end are read; a negative remainder is taken as
  // zero.
  int64_t Size = Stream->Size() - Stream->Position();
  std::string Buffer(static_cast<std::size_t>(Size < 0 ? 0 : Size), '\0');
  Stream->ReadBuffer(Buffer.data(), static_cast<int64_t>(Buffer.size()));
  SetTextStr(Buffer);
}

void TStrings::SaveToStream(TStream* Stream) {
  std::string Text = GetTextStr();
  Stream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

void TStrings::DefineProperties(TFiler* Filer) {
  // The last argument is true only when the list holds lines.
  Filer->DefineProperty(
      "Strings",
      [this](TReader* Reader) {
        Reader->ReadListBegin();
        {
          BeginUpdate();
          // The update closes at the end of this inner block, before ReadListEnd, and also when
          // reading a string throws.
          TFinally Done([this] { EndUpdate(); });
          Clear();
          while (!Reader->EndOfList()) Add(Reader->ReadString());
        }
        Reader->ReadListEnd();
      },
      [this](TWriter* Writer) {
        Writer->WriteListBegin();
        for (int I = 0; I < Count(); ++I) Writer->WriteString(Get(I));
        Writer->WriteListEnd();
      },
      Count() > 0);
}

}  // namespace vx
