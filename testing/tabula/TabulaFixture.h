// A small installation of the DOS suite's tax-form tables for the tests of
// Tabula's engine: the seven tables of the demo's schema with their NTX
// indexes, empty, in a temporary folder, reached by logical name through a
// dictionary system of the test's own, with Tabula's settings and program
// folder redirected into the same folder.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SystemCtrlItem.h"
#include "testing/TestSupport.h"

namespace vx::testing {

// Field name -> text as the dataset writes it ("T"/"F" for logical fields,
// "yyyymmdd" for dates).
using TFixtureRow = std::map<std::string, std::string>;

class TTabulaFixture {
 public:
  // With Company: the dictionary lists one company, "ALFA" ("Alfa Kft.").
  explicit TTabulaFixture(bool Company = false);
  ~TTabulaFixture();

  // Appends records to a table by its logical name, keeping its indexes.
  void Append(const std::string& Logical, const std::vector<TFixtureRow>& Rows);
  // A kind with the usual switches on (RunEnable ... ImpEnable true).
  void AddKind(TFixtureRow Row);
  // An instance with its items (Tetel, Comment) and values (Tetel, EAZON, Tul_Adat).
  void AddInstance(const std::string& Kind, const std::string& Comment, const std::string& Sorsz,
                   const std::vector<std::pair<std::string, std::string>>& Items,
                   const std::vector<std::vector<std::string>>& Values = {});

  // A program path of a file in the fixture's folder.
  std::string File(const std::string& Name) const { return FDir.File(Name); }
  const std::string& Folder() const { return FFolder; }
  // Writes a text file (program text, written as it is) into the folder.
  std::string WriteText(const std::string& Name, const std::string& Text) const;

 private:
  TempDir FDir;
  std::string FFolder;
  std::unique_ptr<ScopedEnv> FSettings, FProgramDir;
  std::string FOldCwd;
};

}  // namespace vx::testing
