/*
 * Holds the fixed data the demo is built from: the field tables of the forms, the kinds of
 * document that point at them, three companies with their staff, and the monthly periods. ImpCode
 * and OnDynamicPage derive facts about one field from its kind's form, using only the first two
 * characters of the field's Eazon. DemoKinds and DemoCompanies return function-local statics made
 * on the first call and kept for the program's life, so the references they return stay valid.
 * DemoPeriods builds a new vector on each call.
 */
#include "DemoData.h"

#include "core/StrUtil.h"
#include "rtl/FormatSettings.h"

namespace vx::demo {

// The same paths are also written out as literals inside the command strings of DemoKinds, so
// changing these constants does not change those.
const char* const GeneratorProgram = "C:\\BER\\NYGEN.EXE";
const char* const DeleteProgram = "C:\\BER\\NYDEL.EXE";

namespace {

// The M30 certificate of a person's income and the tax withheld; 2023 and
// 2024 share it. A: the person and the payer; B: the income, with the
// quarters in a table block.
const TFormFields M30 = {
    "M30.FRM",
    {},
    {{"A0000101001A", "NEV", "A magánszemély neve"},
     {"A0000101002A", "ADOAZON", "Adóazonosító jel"},
     {"A0000101003A", "SZULDAT", "Születési dátum"},
     {"A0000101004A", "SZULHELY", "Születési hely"},
     {"A0000101005A", "ANYJANEVE", "Anyja neve"},
     {"A0000101006A", "TAJSZAM", "TAJ szám"},
     {"A0000101007A", "LAKCIM", "Lakcím"},
     {"A0000102001A", "CEGNEV", "A kifizető neve"},
     {"A0000102002A", "CEGADOSZAM", "A kifizető adószáma"},
     {"A0000102003A", "CEGCIM", "A kifizető székhelye"},
     {"B0000101001A", "IDOSZAK", "Időszak"},
     {"B0000101002A", "MUNKAKOR", "Munkakör"},
     {"B0000101003A", "BELEPES", "Belépés napja"},
     {"B0000101X01", "NYUGDIJAS", "Nyugdíjas"},
     {"B0000102001A", "JOVEDELEM", "Munkaviszonyból származó jövedelem"},
     {"B0000102002A", "SZJA", "Levont személyi jövedelemadó"},
     {"B0000102003A", "TBJ", "Levont társadalombiztosítási járulék"},
     {"B00001T0001BA", "JOV_Q1", "I. negyedév jövedelem"},
     {"B00001T0001CA", "SZJA_Q1", "I. negyedév levont adó"},
     {"B00001T0002BA", "JOV_Q2", "II. negyedév jövedelem"},
     {"B00001T0002CA", "SZJA_Q2", "II. negyedév levont adó"},
     {"B00001T0003BA", "JOV_Q3", "III. negyedév jövedelem"},
     {"B00001T0003CA", "SZJA_Q3", "III. negyedév levont adó"},
     {"B00001T0004BA", "JOV_Q4", "IV. negyedév jövedelem"},
     {"B00001T0004CA", "SZJA_Q4", "IV. negyedév levont adó"}}};

// The payer's summary of the M30 certificates: the joined kind of 24M30.
const TFormFields M30O = {"M30O.FRM",
                          {},
                          {{"C0000101001A", "CEGNEV", "A kifizető neve"},
                           {"C0000101002A", "CEGADOSZAM", "A kifizető adószáma"},
                           {"C0000101003A", "CEGCIM", "A kifizető székhelye"},
                           {"C0000101004A", "IDOSZAK", "Időszak"},
                           {"C0000102001A", "LETSZAM", "Igazolások száma"},
                           {"C0000102002A", "OSSZJOV", "Jövedelmek összesen"},
                           {"C0000102003A", "OSSZSZJA", "Levont adó összesen"},
                           {"C0000102004A", "OSSZTBJ", "Levont járulék összesen"}}};

// The employer's contribution return: a main sheet and the dynamic M sheet,
// one copy per person.
const TFormFields F58 = {"58.FRM",
                         {"M0"},
                         {{"A0000101001A", "CEGNEV", "A foglalkoztató neve"},
                          {"A0000101002A", "CEGADOSZAM", "A foglalkoztató adószáma"},
                          {"A0000101003A", "CEGCIM", "A foglalkoztató székhelye"},
                          {"A0000101004A", "IDOSZAK", "Bevallási időszak"},
                          {"A0000102001A", "LETSZAM", "Biztosítottak száma"},
                          {"A0000102002A", "OSSZJOV", "Járulékalap összesen"},
                          {"A0000102003A", "OSSZSZJA", "Személyi jövedelemadó"},
                          {"A0000102004A", "OSSZTBJ", "Társadalombiztosítási járulék"},
                          {"A0000102005A", "SZOCHO", "Szociális hozzájárulási adó"},
                          {"M0000101001A", "NEV", "A biztosított neve"},
                          {"M0000101002A", "ADOAZON", "Adóazonosító jel"},
                          {"M0000101003A", "TAJSZAM", "TAJ szám"},
                          {"M0000101004A", "MUNKAKOR", "Munkakör"},
                          {"M0000102001A", "JOVEDELEM", "Járulékalap"},
                          {"M0000102002A", "SZJA", "Személyi jövedelemadó"},
                          {"M0000102003A", "TBJ", "Társadalombiztosítási járulék"}}};

// The check list of a contribution return: values, but no form file.
const TFormFields Check58 = {"",
                             {},
                             {{"A0000101001A", "LETSZAM", "Ellenőrzött biztosítottak"},
                              {"A0000101002A", "OSSZJOV", "Ellenőrzött járulékalap"},
                              {"A0000101003A", "'Rendben'", "Eredmény"}}};

// The employer's certificate for sick pay, for one person at a date.
const TFormFields IG = {"IG.FRM",
                        {},
                        {{"A0000101001A", "NEV", "A biztosított neve"},
                         {"A0000101002A", "ADOAZON", "Adóazonosító jel"},
                         {"A0000101003A", "TAJSZAM", "TAJ szám"},
                         {"A0000101004A", "SZULDAT", "Születési dátum"},
                         {"A0000102001A", "CEGNEV", "A foglalkoztató neve"},
                         {"A0000102002A", "CEGADOSZAM", "A foglalkoztató adószáma"},
                         {"A0000103001A", "MUVISZ", "A vizsgálat napja"},
                         {"A0000103X1", "MUVISZBAN", "Munkaviszonyban"},
                         {"A0000103X2", "MUVISZKIVUL", "Munkaviszonyon kívül"},
                         {"A0000103002A", "BELEPES", "A munkaviszony kezdete"},
                         {"A0000103003A", "BER", "Havi bruttó bér"}}};

// Templates of the generator and delete programs: the kind, the inputs, the
// company (in quotes: its name has blanks).
constexpr const char* PeriodParams = "$Nyomt_ID||' /I:'||$ID_TOL||'-'||$ID_IG||' /C:\"'||$CEG_ID||'\"'";
// Where PeriodParams passes $ID_TOL and $ID_IG, this passes $TSZAM and $MUVISZ1. It is used by
// 24IG, the kind keyed by "$Tszam;$Muvisz".
constexpr const char* PersonParams = "$Nyomt_ID||' /T:'||$TSZAM||' /M:'||$MUVISZ1||' /C:\"'||$CEG_ID||'\"'";

}  // namespace

const std::vector<TDemoKind>& DemoKinds() {
  // Each command string holds a label, a program and a parameter template joined by ';', and each
  // kind has five slots, left empty where there is no command. Some kinds name another kind's
  // code, as 24M30 does with "24M30O" and 2458 with "2458E", both entries of this list. The form
  // pointers lead to the namespace-scope tables above, so 24M30 and 23M30 share one M30 table.
  static const std::vector<TDemoKind> Kinds = {
      {"24M30", "Igazolás a kifizetett jövedelemről (M30) 2024", "24M30O", "$Idoszak_tolig", PeriodParams, "24M30O",
       "ABEV", true, "NYXML.TXT", "M30IMP.TXT",
       {"Összesítő újragenerálása;C:\\BER\\NYGEN.EXE;$Join_ID||' /K:\"'||$Comment||'\" /C:\"'||$CEG_ID||'\"'", "",
        "Példány törlése;C:\\BER\\NYDEL.EXE;$Nyomt_ID||' /K:\"'||$Comment||'\" /C:\"'||$CEG_ID||'\"'", "", ""},
       &M30},
      {"24M30O", "M30 igazolások összesítője 2024", "", "$Idoszak_tolig", PeriodParams, "", "", false, "", "",
       {"", "", "", "", ""}, &M30O},
      {"23M30", "Igazolás a kifizetett jövedelemről (M30) 2023", "", "$Idoszak_tolig", PeriodParams, "", "ABEV",
       true, "", "", {"", "", "", "", ""}, &M30},
      {"2458", "Járulékbevallás (2458)", "2458E", "$Idoszak_tolig", PeriodParams, "2458E", "abev ", true, "NYXML.TXT", "58IMP.TXT",
       {"Ellenőrző lista újrakészítése & frissítés;C:\\BER\\NYGEN.EXE;$Join_ID||' /K:\"'||$Comment||'\" /C:\"'||$CEG_ID||'\"'",
        "", "", "", ""},
       &F58},
      {"2458E", "Ellenőrző lista (2458)", "", "$Idoszak_tolig", PeriodParams, "", "", false, "", "",
       {"", "", "", "", ""}, &Check58},
      {"24IG", "Munkáltatói igazolás táppénzhez", "", "$Tszam;$Muvisz", PersonParams, "", "", false, "", "",
       {"", "", "", "", ""}, &IG},
  };
  // Returned by reference; the static is initialised once, thread-safely, on the first call.
  return Kinds;
}

std::string ImpCode(const TDemoKind& Kind, const TFormField& Field) {
  // The page is the first two characters, so a table cell such as "B00001T0001BA" counts with the
  // B0 fields.
  std::string Page = std::string(Field.Eazon).substr(0, 2);
  int Number = 0;
  // The walk follows Fields in table order, so reordering a table renumbers its codes.
  for (const TFormField& F : Kind.Form->Fields) {
    if (std::string(F.Eazon).compare(0, 2, Page) == 0) ++Number;
    // Stops after counting Field itself, which is found by address, so Field must be an element of
    // Kind.Form->Fields. Number is then its 1-based place among the fields of its page.
    if (&F == &Field) break;
  }
  std::string Code = "0";
  Code += Page[0];
  // For M30's CEGNEV, "A0000102001A", the eighth A0 field, the result is "0A0001C", then
  // ZeroPadInt(8, 3), then "A". The page's second character never appears in it.
  return Code + "0001C" + ZeroPadInt(Number, 3) + "A";
}

bool OnDynamicPage(const TDemoKind& Kind, const TFormField& Field) {
  // Matches the first two characters of each dynamic page name against the field's. With F58's
  // "M0", every M0 field counts as dynamic and the A0 fields do not; a form with no dynamic pages
  // always gives false.
  for (const std::string& Page : Kind.Form->DynamicPages)
    if (Page.compare(0, 2, Field.Eazon, 2) == 0) return true;
  return false;
}

const std::vector<TDemoCompany>& DemoCompanies() {
  // Person codes restart at "00001" in each company, so a code picks out a person only together
  // with the company.
  static const std::vector<TDemoCompany> Companies = {
      {"Alfa Kft.",
       "ALFA",
       {{"00001", "Kovács Éva", "8391234561", "123456788", "19780312", "Budapest", "Szabó Mária", "1132", "Budapest",
         "Váci út 30.", "könyvelő", 620000, "20120901", "", false},
        {"00002", "Szőke Ödön", "8405567892", "034567891", "19851102", "Győr", "Tóth Ilona", "1039", "Budapest",
         "Árpád fejedelem útja 12.", "programozó", 890000, "20190215", "", false},
        {"00003", "Nagy Árpád", "8312456783", "045678912", "19590630", "Debrecen", "Kiss Erzsébet", "2040",
         "Budaörs", "Szabadság út 5.", "gondnok", 410000, "20080102", "", true},
        {"00004", "Tóth Zsófia", "8423345674", "056789123", "19930721", "Szeged", "Varga Katalin", "1117",
         "Budapest", "Bartók Béla út 71.", "ügyintéző", 480000, "20210401", "20240630", false},
        {"00005", "Horváth Gergő", "8456612345", "067891234", "19990109", "Pécs", "Molnár Zsuzsanna", "1134",
         "Budapest", "Lehel utca 8.", "gyakornok", 360000, "20240301", "", false}}},
      {"Kék Madár Bt.",
       "KEKMADAR",
       {{"00001", "Bíró Ágnes", "8356781236", "078912345", "19700418", "Pécs", "Fekete Júlia", "7621", "Pécs",
         "Király utca 14.", "ügyvezető", 750000, "20050501", "", false},
        {"00002", "Fűzfa Ferenc", "8378891237", "089123456", "19811224", "Kaposvár", "Lengyel Rózsa", "7632", "Pécs",
         "Őz utca 3.", "raktáros", 430000, "20161001", "", false},
        {"00003", "Kiss Dániel", "8434456788", "091234567", "19960805", "Mohács", "Balogh Enikő", "7623", "Pécs",
         "Rákóczi út 52.", "futár", 390000, "20231115", "", false}}},
      {"Őszirózsa Zrt.",
       "OSZIROZS",
       {{"00001", "Ökrös Levente", "8412234569", "102345678", "19880229", "Győr", "Pintér Edit", "9024", "Győr",
         "Szent István út 7.", "mérnök", 980000, "20180601", "", false},
        {"00002", "Üveges Írisz", "8443345670", "113456789", "19941013", "Sopron", "Hegedűs Anna", "9400", "Sopron",
         "Várkerület 101.", "asszisztens", 450000, "20220110", "", false}}},
  };
  return Companies;
}

std::vector<TDemoPeriod> DemoPeriods() {
  std::vector<TDemoPeriod> Periods;
  // Read on each call, so the labels use whatever month names are in force at that time.
  const TFormatSettings& F = FormatSettings();
  // Two years of twelve months give 24 periods, the earlier year first. Each code is
  // ZeroPadInt(Year % 100, 2) followed by ZeroPadInt(Month, 2). Month - 1 indexes the zero-based
  // LongMonthNames, and the label is the full year, a point and a blank, then the month name.
  for (int Year : {2023, 2024})
    for (int Month = 1; Month <= 12; ++Month)
      Periods.push_back({ZeroPadInt(Year % 100, 2) + ZeroPadInt(Month, 2),
                         std::to_string(Year) + ". " + F.LongMonthNames[Month - 1], Year, Month});
  return Periods;
}

}  // namespace vx::demo
