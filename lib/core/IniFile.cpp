/*
 * Reads INI-style entries from a text file kept behind TVxTextFile. Each read opens the file,
 * unless Lock holds it open, and selects a section by narrowing the file's line range. It then
 * finds a key as the prefix "Key"+Separate within that range. Values may hold macros
 * "~[Section,Key]~" (or "~[Key]~" for section Static), which Expand replaces with other entries
 * read recursively, to a fixed depth. The file path comes from FileName, or from a registry string
 * when RegKey is set. KeyFound (FKeyFound) reports whether the last read's own key was present.
 */
#include "core/IniFile.h"

#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "core/TextFile.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Prompt.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"

namespace vx {
namespace {

constexpr uint8_t kStartsWith = 1;  // FindLine flags: starts with, ASCII case folded
// A macro nests no deeper than this: beyond it a macro leads back to itself.
// (The rounds within one text always end: a round's replacement, being
// expanded, either holds no "]~" and so one fewer is left, or its first "]~"
// comes before any "~[", which ends the expansion.)
constexpr int kMaxMacroDepth = 32;

// Used by ReadVariant when no evaluate hook is installed: the text comes back unchanged as a
// string Variant.
Variant TextItself(const std::string& Text) { return Variant(Text); }
TIniEvaluateHook gEvaluateHook = nullptr;

// A line that ends the section before it: its first character other than a
// blank is "[".
bool IsSectionBoundary(std::string_view Line) {
  // "  [A]" and "\t[" are boundaries, but "x[" and a blank line are not.
  std::size_t i = 0;
  while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
  return i < Line.size() && Line[i] == '[';
}

[[noreturn]] void RaiseMacroCycle(const std::string& Macro) {
  throw Exception("Önmagára hivatkozó makró az INI file-ban (" + Macro + ")");
}

}  // namespace

TIniEvaluateHook SetIniEvaluateHook(TIniEvaluateHook Hook) {
  TIniEvaluateHook previous = gEvaluateHook;
  gEvaluateHook = Hook;
  return previous;
}

// Opens the text file for one read and closes it afterwards, unless Lock keeps
// it open.
class TVxIniFile::TReadScope {
 public:
  // With Lock on, SetLock has already opened the file read-write, so no open or close happens
  // here.
  explicit TReadScope(TVxIniFile& Ini) : FIni(Ini) {
    if (!FIni.FLock) FIni.FTextFile->OpenRead();
  }
  ~TReadScope() {
    if (!FIni.FLock) FIni.FTextFile->Close();
  }
  TReadScope(const TReadScope&) = delete;
  TReadScope& operator=(const TReadScope&) = delete;

 private:
  TVxIniFile& FIni;
};

VX_CLASS_IMPL(TVxIniFile) {
  P.Prop("Converting", &TVxIniFile::Converting, &TVxIniFile::SetConverting).Default(true);
  P.Prop("Separate", &TVxIniFile::Separate, &TVxIniFile::SetSeparate);
  P.Prop("FileName", &TVxIniFile::FileName, &TVxIniFile::SetFileName);
  P.Prop("RegPath", &TVxIniFile::RegPath, &TVxIniFile::SetRegPath);
  P.Prop("RegKey", &TVxIniFile::RegKey, &TVxIniFile::SetRegKey);
  P.Prop("Lock", &TVxIniFile::Lock, &TVxIniFile::SetLock).Default(false);
}

TVxIniFile::TVxIniFile(TComponent* AOwner) : TComponent(AOwner), FTextFile(new TVxTextFile(this)) {}

TVxIniFile::~TVxIniFile() = default;

// --- Properties and the path ------------------------------------------------------

void TVxIniFile::SetFileName(const std::string& Value) {
  FFileName = Value;
  ResolveFileName();
}

void TVxIniFile::SetRegPath(const std::string& Value) {
  FRegPath = Value;
  ResolveFileName();
}

void TVxIniFile::SetRegKey(const std::string& Value) {
  FRegKey = Value;
  ResolveFileName();
}

void TVxIniFile::SetLock(bool Value) {
  if (Value == FLock) return;
  // Setting the same value again returns early, so the file is not reopened or closed twice.
  FLock = Value;
  if (Value)
    FTextFile->OpenReadWrite();
  else
    FTextFile->Close();
}

void TVxIniFile::ResolveFileName() {
  std::string path;
  // With RegKey blank, FileName is used. Otherwise the string value RegKey under
  // HKEY_CURRENT_USER\RegPath is read, and a missing key or value gives an empty path.
  if (TrimLeft(FRegKey).empty()) {
    path = FFileName;
  } else {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKeyReadOnly(FRegPath) && registry.ValueExists(FRegKey)) path = registry.ReadString(FRegKey);
  }
  // The missing file is only reported; the path is still set, so later reads go to that file.
  if (!IsBlank(path) && !FileExists(path))
    PromptUser("A " + path + " ini file nem létezik !", mtError, TMsgDlgButtons{mbOK});
  FTextFile->SetFilename(path);
}

// --- Sections -----------------------------------------------------------------

bool TVxIniFile::SelectSection(const std::string& Name, bool IncludeHeader) {
  TVxTextFile& tf = *FTextFile;
  // While a line range is in place, selecting the same name again reuses the previous result
  // without rescanning.
  if (tf.LastLine() != -1 && Name == FCurrentSection) return FSectionFound;
  FCurrentSection = Name;
  FSectionFound = false;
  tf.ClearLineRange();
  const bool nameless = Name.empty();
  if (nameless)
    tf.First();
  else
    tf.FindFirstLine("[" + Name + "]", kStartsWith);
  // An empty name means the lines before the first section. If the file starts with a section
  // line, or the named header is absent, the range is left empty.
  if (tf.Eof() || (nameless && IsSectionBoundary(tf.GetLine()))) {
    tf.SetLineRange(tf.LineNo(), tf.LineNo() - 1);  // an empty range
    return false;
  }
  // firstLine includes the header line only when IncludeHeader is set; the nameless part has no
  // header.
  const int firstLine = IncludeHeader || nameless ? tf.LineNo() : tf.LineNo() + 1;
  // To the next line that ends the section, then back onto the section's last line.
  if (!nameless) tf.Next();
  while (!tf.Eof() && !IsSectionBoundary(tf.GetLine())) tf.Next();
  tf.Prior();
  if (!IncludeHeader && tf.GetLine().empty()) tf.Prior();
  FSectionFound = true;
  // A nameless part that is just a blank first line yields an empty range, although the section
  // still counts as found.
  if (tf.LineNo() == 1 && nameless && !IncludeHeader && tf.GetLine().empty()) {
    tf.SetLineRange(1, 0);
    return true;
  }
  tf.SetLineRange(firstLine, tf.LineNo());
  return true;
}

bool TVxIniFile::SectionExists(const std::string& Section) {
  TReadScope scope(*this);
  SelectSection(Section, true);
  // With the header included, the cursor rests on the section's last line when found and at Eof
  // when not.
  FKeyFound = !FTextFile->Eof();
  return FKeyFound;
}

bool TVxIniFile::KeyExists(const std::string& Section, const std::string& Key) {
  TReadScope scope(*this);
  SelectSection(Section, false);
  // The prefix includes the separator, so with "=" the key "Path" matches "path=x" (ASCII case
  // folded) but not "PathX=x".
  FKeyFound = FTextFile->FindFirstLine(Key + FSeparate, kStartsWith);
  return FKeyFound;
}

void TVxIniFile::ReadSections(TStrings* List) {
  TReadScope scope(*this);
  TVxTextFile& tf = *FTextFile;
  // The range is cleared so every line of the file is scanned. Only right blanks are trimmed, so
  // "[A] " lists "A" but an indented header is not listed.
  tf.ClearLineRange();
  tf.First();
  for (; !tf.Eof(); tf.Next()) {
    const std::string line = TrimRight(tf.GetLine());
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') List->Add(line.substr(1, line.size() - 2));
  }
}

// --- Values -------------------------------------------------------------------

std::string TVxIniFile::ValueOfLine(const std::string& Line) const {
  const std::string line = TrimRight(Line);
  // The value is split at the first separator only. With "=", "Key = a=b  " gives " a=b": left
  // blanks are kept and right blanks trimmed.
  const std::size_t at = line.find(FSeparate);
  if (at == std::string::npos) return {};
  return TrimRight(line.substr(at + FSeparate.size()));
}

bool TVxIniFile::ReadValue(const std::string& Section, const std::string& Key, std::string& Value) {
  TReadScope scope(*this);
  SelectSection(Section, false);
  FKeyFound = FTextFile->FindFirstLine(Key + FSeparate, kStartsWith);
  if (FKeyFound) Value = ValueOfLine(FTextFile->GetLine());
  return FKeyFound;
}

std::string TVxIniFile::ReadStringAt(const std::string& Section, const std::string& Key,
                                     const std::string& Default, int Depth) {
  if (TrimRight(Key).empty()) return Expand(Default, Depth);
  std::string value;
  // A key that is missing or empty gives Default, which is then expanded like a value from the
  // file.
  if (!ReadValue(Section, Key, value) || value.empty()) value = Default;
  // The macros read other entries; KeyFound keeps telling about this one.
  const bool found = FKeyFound;
  value = Expand(value, Depth);
  FKeyFound = found;
  return value;
}

std::string TVxIniFile::ReadString(const std::string& Section, const std::string& Key,
                                   const std::string& Default) {
  return ReadStringAt(Section, Key, Default, 0);
}

void TVxIniFile::ReadKeyValues(const std::string& Section, const std::string& Key, TStrings* List) {
  // The values are collected first: expanding a macro reads the file again.
  std::vector<std::string> values;
  {
    TReadScope scope(*this);
    SelectSection(Section, false);
    const std::string prefix = Key + FSeparate;
    FKeyFound = FTextFile->FindFirstLine(prefix, kStartsWith);
    for (bool found = FKeyFound; found; found = FTextFile->FindNextLine(prefix, kStartsWith))
      values.push_back(ValueOfLine(FTextFile->GetLine()));
  }
  const bool found = FKeyFound;
  for (const std::string& value : values) List->Add(ExpandIniMacros(value));
  FKeyFound = found;
}

Variant TVxIniFile::ReadVariant(const std::string& Section, const std::string& Key, const std::string& Default) {
  const std::string text = ReadString(Section, Key, Default);
  return (gEvaluateHook ? gEvaluateHook : TextItself)(text);
}

std::string TVxIniFile::ReadEvaluated(const std::string& Section, const std::string& Key,
                                      const std::string& Default) {
  return VarToStr(ReadVariant(Section, Key, Default));
}

bool TVxIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) {
  // Default is turned into its yes/no text first, so a missing key goes through the same IsYesText
  // test.
  return IsYesText(ReadString(Section, Key, YesNoText(Default)));
}

std::string TVxIniFile::ReadPath(const std::string& Section, const std::string& Key, const std::string& Default) {
  const std::string value = ReadEvaluated(Section, Key, Default);
  // A relative value is resolved against the INI file's folder only when the key was found; a
  // Default comes back as it is.
  if (!FKeyFound) return value;
  return ExpandPathFrom(ExtractFilePath(FTextFile->Filename()), value);
}

// --- Macros -------------------------------------------------------------------

std::string TVxIniFile::ExpandIniMacros(const std::string& Text) { return Expand(Text, 0); }

std::string TVxIniFile::Expand(const std::string& Text, int Depth) {
  // With Converting off, macros are left in the text untouched.
  if (!FConverting) return Text;
  std::string text = Text;
  for (;;) {
    const std::size_t open = text.find("~[");
    const std::size_t close = text.find("]~");
    // Expansion stops at the first "]~" that comes before any "~[", so in "a]~ ~[b]~" nothing is
    // replaced.
    if (open == std::string::npos || close == std::string::npos || open >= close) return text;
    const std::string macro = text.substr(open, close + 2 - open);
    // Depth counts nested macro reads; a chain reaching kMaxMacroDepth raises the cycle error with
    // the macro's text.
    if (Depth >= kMaxMacroDepth) RaiseMacroCycle(macro);
    const std::string inner = ReplaceAllStr(ReplaceAllStr(macro, "~[", ""), "]~", "");
    // Only the first two comma tokens are used: "~[Paths,Root]~" reads key Root of [Paths], while
    // "~[Root]~" reads Root of [Static].
    std::string section = "Static", key = inner;
    if (inner.find(',') != std::string::npos) {
      section = ExtractToken(inner, ",", 1);
      key = ExtractToken(inner, ",", 2);
    }
    // Every occurrence of the macro text is replaced in one round. With Root=/opt in [Paths],
    // "~[Paths,Root]~/bin" becomes "/opt/bin".
    text = ReplaceAllText(text, macro, ReadStringAt(section, key, "", Depth + 1));
  }
}

}  // namespace vx
