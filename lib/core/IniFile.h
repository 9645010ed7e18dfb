// TVxIniFile: a reader of INI files in the maker's dialect, over a
// TVxTextFile; every lookup narrows the text file to one section's lines and
// searches them, so a file is never loaded whole.
//
// The dialect:
// - lines end in CR LF; bytes are read as they stand (no code-page
//   conversion: readers of DOS files convert the values they need);
// - a header is a line that begins in its first column with "[" name "]"; the
//   name is matched without regard to ASCII case, and of two sections with the
//   same name only the first is seen;
// - a section runs from its header to the line before the next line whose
//   first character other than a blank is "["; a blank last line is not part
//   of it; the lines before the first header form the nameless section "";
// - an entry is a line that begins in its first column with its key directly
//   followed by the separator (Separate, "="); the value is the rest of the
//   line with trailing blanks removed (leading blanks stay). A key may repeat:
//   ReadString takes its first line, ReadKeyValues every line;
// - "~[" section "," key "]~" in a value stands for that entry's value, and
//   "~[" key "]~" for the key's value in the section "Static" (with
//   Converting). A macro that leads back to itself ends in an Exception.
// - evaluated reads pass the value through the dictionary's evaluation (the
//   evaluation hook below).
//
// The file's path comes from FileName, or, when RegKey is set, from that
// string value under the key RegPath of the current user's settings. A path
// whose file does not exist is reported in a message box each time it is
// resolved; reads then give their defaults. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "rtl/Component.h"
#include "rtl/Variant.h"

namespace vx {

class TStrings;
class TVxTextFile;

// The dictionary's evaluation of a text (TSystemCtrl.Evaluate, no context).
// Until the dictionary installs its own, a text evaluates to itself.
using TIniEvaluateHook = Variant (*)(const std::string& Text);
// Installs Hook (nullptr: the text itself) and returns the one it replaces.
TIniEvaluateHook SetIniEvaluateHook(TIniEvaluateHook Hook);

class TVxIniFile : public TComponent {
  VX_CLASS(TVxIniFile, TComponent)

 public:
  explicit TVxIniFile(TComponent* AOwner = nullptr);
  ~TVxIniFile() override;

  // --- Published properties
  bool Converting() const { return FConverting; }
  void SetConverting(bool Value) { FConverting = Value; }
  const std::string& Separate() const { return FSeparate; }
  void SetSeparate(const std::string& Value) { FSeparate = Value; }
  // The writers store the value and resolve the path again.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value);
  const std::string& RegPath() const { return FRegPath; }
  void SetRegPath(const std::string& Value);
  const std::string& RegKey() const { return FRegKey; }
  void SetRegKey(const std::string& Value);
  // True keeps the file open for reading and writing until it is cleared; a
  // section selected last is then not searched again.
  bool Lock() const { return FLock; }
  void SetLock(bool Value);

  // Whether the last lookup found its key (for SectionExists: its section).
  bool KeyFound() const { return FKeyFound; }
  TVxTextFile* TextFile() const { return FTextFile; }
  const std::string& CurrentSection() const { return FCurrentSection; }

  // The path from FileName or the settings store, handed to the text file; a
  // path that is not blank and names no file gets the message box
  // "A <path> ini file nem létezik !". Raises ERegistryException when the
  // settings value is not a string.
  void ResolveFileName();

  // Narrows the text file to a section's lines (the header too with
  // IncludeHeader). True when the section was found; else the range is empty.
  // Under Lock the section selected last is kept, with its answer.
  bool SelectSection(const std::string& Name, bool IncludeHeader);
  bool SectionExists(const std::string& Section);
  bool KeyExists(const std::string& Section, const std::string& Key);
  // Adds the name of every header line, in file order.
  void ReadSections(TStrings* List);
  // The first value of the key, or Default when the key is blank or absent or
  // its value is blank; macro-expanded (the default too).
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default);
  // Adds the value of every line of the key, in file order, each expanded.
  void ReadKeyValues(const std::string& Section, const std::string& Key, TStrings* List);
  // ReadString, then the dictionary's evaluation; the result keeps its type.
  Variant ReadVariant(const std::string& Section, const std::string& Key, const std::string& Default);
  std::string ReadEvaluated(const std::string& Section, const std::string& Key, const std::string& Default);
  // True for "igen", "True", "Yes" (any case) or "1".
  bool ReadBool(const std::string& Section, const std::string& Key, bool Default);
  // As ReadEvaluated; a value found in the file is made a full path against
  // the INI file's folder, a default is returned as evaluated.
  std::string ReadPath(const std::string& Section, const std::string& Key, const std::string& Default);
  // Expands the "~[...]~" macros of Text (unchanged without Converting).
  std::string ExpandIniMacros(const std::string& Text);

  // --- Writing (Arkiva's, IniFileWriting.cpp). Without Lock each opens the
  // file for reading and writing and closes it again; a file that cannot be
  // opened is left alone. Write errors raise EInOutError and leave the lines
  // written so far.
  // Creates the file empty when CreateIfMissing and it does not exist (a
  // failure is left to the name resolution to report), then sets FileName.
  void OpenFile(const std::string& FileName, bool CreateIfMissing);
  // Deletes every line of the section (header excluded) that starts with Key
  // and Separate, without regard to case. True when the section exists.
  bool DeleteKeyLines(const std::string& Section, const std::string& Key);
  // Adds an empty section at the end of the file and selects it: a blank
  // line before the header unless the file's last line is blank, one after
  // it, and an empty range on that closing line, so that the lines appended
  // next go between. An empty name puts a blank line at the top of the file
  // and selects the lines before the first section.
  void AddSection(const std::string& Section);
  // Replaces all lines of Key in the section by one line per entry of
  // Values, in list order, after the section's other lines; creates the
  // section when it is missing.
  void WriteKeyValues(const std::string& Section, const std::string& Key, TStrings* Values);
  // Deletes the section's header and lines (a blank line after it stays).
  // True when the section existed.
  bool EraseSection(const std::string& Section);

 private:
  class TReadScope;
  class TWriteScope;
  bool ReadValue(const std::string& Section, const std::string& Key, std::string& Value);
  std::string ValueOfLine(const std::string& Line) const;
  std::string Expand(const std::string& Text, int Depth);
  std::string ReadStringAt(const std::string& Section, const std::string& Key, const std::string& Default,
                           int Depth);

  TVxTextFile* FTextFile;
  bool FKeyFound = false;
  std::string FFileName;
  std::string FRegPath;
  std::string FRegKey;
  std::string FSeparate = "=";
  bool FLock = false;
  std::string FCurrentSection;
  // Whether CurrentSection was found: under Lock a selection is not searched
  // again, and one made in vain must not count as found.
  bool FSectionFound = false;
  bool FConverting = true;
};

}  // namespace vx
