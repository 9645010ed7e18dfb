// arkiva-demo: writes the demo installation that `scripts/run arkiva` starts
// Arkiva on.
//
//   arkiva-demo [--if-outdated] ROOT
//
// ROOT/adat holds a few folders of documents and tables to save; ROOT/prog
// is Arkiva's folder (VX_PROGRAM_DIR) with its sets file "arkiva.Xml":
// "Napi mentés" (zip, the documents with sub-folders, a log, an after-action
// that waits a second), "Táblák másolata" (copies of the tables) and
// "Heti frissítés" (zip, with a weekly schedule that saves only changes).
// The demo runs "Napi mentés" once completely and once as an update run, so
// that ROOT/mentes holds an archive and "arkiva.Ini" its history.
// --if-outdated writes only when ROOT holds no demo of this version.
// Exit code 0 when done, 1 on an error, 2 for a wrong command line.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DemoWriter.h"
#include "arkiva/VxThreadSave.h"
#include "rtl/DateTime.h"
#include "rtl/ProgramPath.h"
#include "rtl/TextConv.h"
#include "rtl/Thread.h"

namespace fs = std::filesystem;
using namespace vx;

namespace {

void WriteData(const fs::path& Adat) {
  demo::WriteDemoFile(Adat / "dokumentumok" / "level.txt", "Tisztelt Partnerünk!\r\n\r\nMellékelten küldjük...\r\n");
  demo::WriteDemoFile(Adat / "dokumentumok" / "jegyzet.txt", "Mentés hetente, másolat naponta.\r\n");
  demo::WriteDemoFile(Adat / "dokumentumok" / "szerzodesek" / "2026-001.txt", "Szerződés 2026/001\r\n");
  demo::WriteDemoFile(Adat / "dokumentumok" / "szerzodesek" / "2026-002.txt", "Szerződés 2026/002\r\n");
  std::string Table(64 * 1024, ' ');
  for (size_t I = 0; I < Table.size(); ++I) Table[I] = static_cast<char>('A' + (I * 7919) % 26);
  demo::WriteDemoFile(Adat / "tablak" / "VEVO.DBF", Table);
  demo::WriteDemoFile(Adat / "tablak" / "SZAMLA.DBF", Table.substr(0, 40000));
  demo::WriteDemoFile(Adat / "tablak" / "ideiglenes.tmp", "kihagyandó");
}

TVxThreadSaveTask* AddSet(TVxThreadSave& Sets, const std::string& Name, const fs::path& Source, const fs::path& Out,
                          TVxSaveMode Mode) {
  TVxThreadSaveTask* T = Sets.Saving()->Add();
  T->SetName(Name);
  T->DefineOutput()->SetOutputFolder(Utf8ToAnsi(Out.string()));
  T->DefineOutput()->SetFileName(Mode == tmZip ? "Arkiva" : "");
  T->DefineOutput()->SetPackMode(Mode);
  T->DefineOutput()->SetCreateLogFile(true);
  T->DefineOutput()->SetCreateErrorFile(true);
  TVxThreadSaveFile* F = T->AddFiles()->Add();
  F->SetName(Utf8ToAnsi((Source / "*.*").string()));
  F->SetSubDir(true);
  return T;
}

// Loads the sets file into a worker, runs the set by name (or waits for the
// one whose schedule is due) and waits for the end of that run.
void RunOnce(const std::string& Xml, const std::string& Name, bool ByName) {
  TVxThreadSave Worker(nullptr);
  Worker.SetPauses({10, 0, 0, 0});
  Worker.LoadFromFile(Xml);
  std::atomic<bool> Done{false};
  Worker.OnAfterBackup = [&](TObject*, TVxThreadActiveTask*) { Done = true; };
  if (ByName) Worker.Saving()->FindTask(Name)->RunNow();
  Worker.Resume();
  while (!Done) CheckSynchronize(20);
  Worker.Terminate();
}

void WriteDemo(const fs::path& Root) {
  fs::path Adat = Root / "adat", Prog = Root / "prog", Out = Root / "mentes";
  WriteData(Adat);
  fs::create_directories(Prog);
  // The worker keeps the history beside "the program"; the demo's runs
  // write it beside this tool and it is renamed for Arkiva afterwards.
  setenv("VX_PROGRAM_DIR", Prog.c_str(), 1);
  std::string Xml = Utf8ToAnsi((Prog / "arkiva.Xml").string());

  TVxThreadSave Sets(nullptr);
  Sets.SetPauses({0, 0, 0, 0});
  TVxThreadSaveTask* Napi = AddSet(Sets, "Napi mentés", Adat / "dokumentumok", Out / "napi", tmZip);
  TVxThreadSaveFunc* Wait = Napi->EndFuncList()->Add();
  Wait->SetName("PAUSE;1");
  TVxThreadSaveTask* Tablak = AddSet(Sets, "Táblák másolata", Adat / "tablak", Out / "tablak", tmCopy);
  TVxThreadSaveFile* Skip = Tablak->ExtractFiles()->Add();
  Skip->SetName("*.tmp");
  TVxThreadSaveTask* Heti = AddSet(Sets, "Heti frissítés", Adat, Out / "heti", tmZip);
  TVxThreadSaveTimering* Weekly = Heti->TimerList()->Add();
  Weekly->SetName("Péntek délután");
  Weekly->SetTimerType(ttWeek);
  Weekly->SetDows(TVxSaveDows{sdFriday});
  Weekly->SetTime(EncodeTime(16, 30, 0, 0));
  Weekly->SetUpdateSaving(true);
  Sets.SaveToFile(Xml);

  // A complete run, a change, then an update run fired by a one-off
  // schedule that saves only the changes (the schedule is not kept).
  RunOnce(Xml, "Napi mentés", true);
  demo::WriteDemoFile(Adat / "dokumentumok" / "jegyzet.txt", "Mentés hetente, másolat naponta; frissítés pénteken.\r\n");
  TVxThreadSaveTimering* Once = Napi->TimerList()->Add();
  Once->SetName("Frissítés");
  Once->SetTimerType(ttOne);
  // Due two seconds after it is written: the worker picks it up then.
  TDateTime Soon = Now() + 2.0 / SecsPerDay;
  Once->SetDate(static_cast<int>(Soon));
  Once->SetTime(Soon - static_cast<int>(Soon));
  Once->SetUpdateSaving(true);
  Sets.SaveToFile(Xml);
  RunOnce(Xml, "Napi mentés", false);
  Napi->TimerList()->Clear();
  Sets.SaveToFile(Xml);

  fs::path History = Prog / (fs::path(AnsiToUtf8(ParamStr(0))).filename().string() + ".Ini");
  if (fs::exists(History)) fs::rename(History, Prog / "arkiva.Ini");
  std::printf("arkiva-demo: the demo is in %s\n", Root.c_str());
}

}  // namespace

int main(int argc, char** argv) { return demo::RunDemoWriter(argc, argv, "arkiva-demo", "arkiva-demo 1", WriteDemo); }
