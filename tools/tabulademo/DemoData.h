// What the demo installation holds: the tax-form kinds of NyVany with the
// fields of their form files (TulDef), the periods of bIdoszak, and each
// company's persons (Szemely). The companies' own data (address, tax number)
// is in their company files under files/, where the dictionary reads it.
#pragma once

#include <string>
#include <vector>

namespace vx::demo {

// One field of a form file, by its identifier on the first copy of its page.
// Source names where the stand-in generator takes the value from (see
// InstanceGenerator.h).
struct TFormField {
  const char* Eazon;
  const char* Source;
  const char* Caption;
};

// The fields of one form file, and which of its pages are dynamic.
struct TFormFields {
  const char* FormName;  // the file in the NyVany folder; "" for a kind without a form file
  std::vector<std::string> DynamicPages;
  std::vector<TFormField> Fields;
};

struct TDemoKind {
  const char* Id;
  const char* Name;
  const char* Join;
  const char* Input;
  const char* RunParams;  // the generator's and the delete program's template
  const char* Post;
  const char* Send;
  bool SendEnable;
  const char* XmlExport;  // template files in the NyVany folder, or ""
  const char* ImpExport;
  const char* Funcs[5];
  const TFormFields* Form;
};

// The generator and delete programs every kind names.
extern const char* const GeneratorProgram;  // C:\BER\NYGEN.EXE
extern const char* const DeleteProgram;     // C:\BER\NYDEL.EXE

const std::vector<TDemoKind>& DemoKinds();

// The IMP code of a kind's field (TulDef.Imp_Kod): the tax authority's
// program numbers the fields of each page, "0A0001C001A" for the first field
// of page A0.
std::string ImpCode(const TDemoKind& Kind, const TFormField& Field);
// Whether the field lies on a dynamic page.
bool OnDynamicPage(const TDemoKind& Kind, const TFormField& Field);

struct TDemoPerson {
  const char* Tszam;
  const char* Name;
  const char* TaxId;
  const char* Taj;
  const char* Born;  // yyyymmdd
  const char* BirthPlace;
  const char* Mother;
  const char* PostCode;
  const char* City;
  const char* Street;
  const char* Job;
  int Salary;  // monthly gross, Ft
  const char* Entered;  // yyyymmdd
  const char* Left;     // yyyymmdd or ""
  bool Pensioner;
};

struct TDemoCompany {
  const char* Name;    // as the system file lists it: the company's ident
  const char* Folder;  // its data folder and file names below C:\BER\CEGEK
  std::vector<TDemoPerson> Persons;
};

const std::vector<TDemoCompany>& DemoCompanies();

// The periods: the months of 2023 and 2024, codes yymm.
struct TDemoPeriod {
  std::string Code;
  std::string Name;
  int Year;
  int Month;
};
std::vector<TDemoPeriod> DemoPeriods();

}  // namespace vx::demo
