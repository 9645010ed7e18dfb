// The stand-ins of the DOS suite's generator and delete programs of the
// tax-form kinds (NyVany's RUN and DEL). A generator computes one form
// instance of a kind for a company and the generation inputs and writes it as
// the DOS programs do: the instance into TulDatF (its key in Comment), its
// items into TulDatL and every field value into TulDat, each value as a
// typed text ("C text", "N 123", "D yyyymmdd", "L 1"). A delete removes an
// instance with its items and values. Both write through the DBF engine,
// sharing the tables with everyone, under its record and header locks, and
// keep the NTX indexes current.
//
// Which fields a kind has and where their values come from is TulDef's
// business (its FORRAS field):
//   person:  NEV ADOAZON TAJSZAM SZULDAT SZULHELY ANYJANEVE LAKCIM MUNKAKOR
//            BELEPES NYUGDIJAS BER JOVEDELEM SZJA TBJ JOV_Q1..4 SZJA_Q1..4
//   company: CEGNEV CEGADOSZAM CEGCIM IDOSZAK LETSZAM OSSZJOV OSSZSZJA
//            OSSZTBJ SZOCHO
//   inputs:  MUVISZ MUVISZBAN MUVISZKIVUL
//   'text':  the text itself
// The income of a person is the monthly salary for every month of the
// periods in which the person was employed; the tax and contributions are
// the year's rates of it (15 %, 18.5 %; the employer's 13 %), in whole
// forints.
//
// A kind whose person fields lie on a page that is not dynamic gets one item
// per person (employed in the periods; or the one person asked for); any
// other kind gets one item, with one copy of its dynamic pages per person.
#pragma once

#include <string>

#include "rtl/DateTime.h"

namespace vx::demo {

// What a run of a generator or delete program is asked for; program text.
struct TInstanceRequest {
  std::string Kind;
  std::string Company;  // the company's ident; empty: the system's current one
  std::string PeriodFrom, PeriodTo;  // period codes; PeriodTo empty for one period
  std::string PersonFrom, PersonTo;  // person numbers; PersonTo empty for one person
  std::string ExamDate;              // yyyy.mm.dd, or empty
  bool InEmployment = false, OutOfEmployment = false;
  std::string Key;  // an instance key given as it is stored; read by the kind's inputs
};

// Reads the command tail of the programs (code page 852, as DOS gives it):
//   KIND [/I:from[-to]] [/T:from[-to]] [/M:yyyy.mm.ddXY] [/K:key] [/C:company]
// Words are separated by blanks; double quotes group a word and are dropped.
// X and Y of /M are 1 or 0: in employment, out of employment. Raises with
// the reason on an unknown option or a missing kind.
TInstanceRequest ParseCommandTail(const std::string& OemTail);

// The instance key of the inputs that the kind's Input declares
// ("$Idoszak_tolig;$Idoszak;$Tszam_tolig;$Tszam;$Muvisz"), as Tabula builds
// it: the declared parts in that order joined by ";", padded with blanks to
// 20 characters (a longer key keeps its last 20).
std::string BuildInstanceKey(const std::string& Input, const TInstanceRequest& Request);
// Fills the inputs that Input declares from a stored key, reading it from the
// left as Tabula prefills its dialog.
void ReadInstanceKey(const std::string& Input, const std::string& Key, TInstanceRequest& Request);

struct TInstanceResult {
  std::string Serial;  // Tuld_Sorsz of the instance
  std::string Key;     // its Comment
  int Items = 0;
  int Values = 0;
  bool Replaced = false;  // an instance with the key existed and was replaced
};

// The current system (SystemCtrl) must be open on the installation, with the
// request's company current (SelectDemoCompany). Each raises, with the
// reason, when the kind, a period or a person is unknown or an input is
// missing, and leaves the tables as they were then.
TInstanceResult GenerateInstance(const TInstanceRequest& Request, TDateTime Today);
// Deletes the instance of the request's kind and key; false when there is none.
bool DeleteInstance(const TInstanceRequest& Request, TInstanceResult& Deleted);

// Makes the dictionary's only system the one of SystemFile (Tabula's
// Ber.Ini), opens it and makes the company of that ident current (empty: the
// first one). Raises when the company is not listed.
void OpenDemoSystem(const std::string& SystemFile, const std::string& Company);
void SelectDemoCompany(const std::string& Company);

}  // namespace vx::demo
