// Writing to INI files of the maker's dialect in place, line by line: the
// history of Arkiva's backup runs is kept this way.
#include "core/IniFile.h"
#include "core/TextFile.h"
#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Strings.h"

namespace vx {

namespace {
constexpr uint8_t kStartsWith = 1;  // FindLine flags: starts with, ASCII case folded
}

// Opens the text file for reading and writing unless it is open already
// (Lock, or an outer write), and closes what it opened.
class TVxIniFile::TWriteScope {
 public:
  explicit TWriteScope(TVxIniFile& Ini) : FText(*Ini.FTextFile) {
    if (!Ini.FLock && !FText.IsOpen()) FOpened = FText.OpenReadWrite();
  }
  ~TWriteScope() {
    if (FOpened) FText.Close();
  }
  TWriteScope(const TWriteScope&) = delete;
  TWriteScope& operator=(const TWriteScope&) = delete;
  bool Open() const { return FText.IsOpen() && !FText.ReadOnly(); }

 private:
  TVxTextFile& FText;
  bool FOpened = false;
};

void TVxIniFile::OpenFile(const std::string& FileName, bool CreateIfMissing) {
  if (!TrimLeft(FileName).empty() && CreateIfMissing && !FileExists(FileName)) {
    try {
      FileClose(FileCreate(FileName));
    } catch (const Exception&) {
      // Reported by the name resolution below, as a missing file.
    }
  }
  SetFileName(FileName);
}

bool TVxIniFile::DeleteKeyLines(const std::string& Section, const std::string& Key) {
  TWriteScope scope(*this);
  if (!scope.Open() || !SelectSection(Section, false)) return false;
  TVxTextFile& tf = *FTextFile;
  tf.First();
  // DeleteLine leaves the following line current under the same number.
  while (tf.FindLine(Key + FSeparate, kStartsWith)) tf.DeleteLine();
  return true;
}

bool TVxIniFile::EraseSection(const std::string& Section) {
  TWriteScope scope(*this);
  if (!scope.Open() || !SelectSection(Section, true)) return false;
  TVxTextFile& tf = *FTextFile;
  tf.First();
  // The range shrinks with each deleted line.
  while (!tf.Eof()) tf.DeleteLine();
  tf.ClearLineRange();
  FCurrentSection.clear();
  FSectionFound = false;
  return true;
}

void TVxIniFile::AddSection(const std::string& Section) {
  TWriteScope scope(*this);
  if (!scope.Open()) return;
  TVxTextFile& tf = *FTextFile;
  tf.ClearLineRange();
  FCurrentSection = Section;
  if (Section.empty()) {
    tf.First();
    tf.InsertLine("");
    SelectSection(Section, false);
    return;
  }
  tf.GotoLastLine();
  tf.Prior();
  if (!tf.GetLine().empty()) tf.AppendLine("");
  tf.AppendLine("[" + Section + "]");
  tf.AppendLine("");
  const int n = tf.LineNo();
  tf.SetLineRange(n, n - 1);
  FSectionFound = true;
}

void TVxIniFile::WriteKeyValues(const std::string& Section, const std::string& Key, TStrings* Values) {
  TWriteScope scope(*this);
  if (!scope.Open()) return;
  if (!DeleteKeyLines(Section, Key)) AddSection(Section);
  for (int i = 0; i < Values->Count(); ++i) FTextFile->AppendLine(Key + FSeparate + Values->Strings(i));
}

}  // namespace vx
