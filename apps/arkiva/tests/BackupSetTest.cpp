// The backup-set model: schedules, actions' text forms, the run's paths, the
// copies, and the set as the settings XML holds it.
#include <gtest/gtest.h>

#include <string>

#include "arkiva/BackupSet.h"
#include "arkiva/VxTreeData.h"
#include "rtl/DateTime.h"
#include "rtl/StringStream.h"
#include "rtl/TypInfo.h"

namespace vx {
namespace {

// Seconds and milliseconds are always zero, so the times are whole minutes.
TDateTime At(int Y, int M, int D, int H = 0, int N = 0) { return EncodeDate(Y, M, D) + EncodeTime(H, N, 0, 0); }

// Formats only down to the minute, so compared values that differ in seconds alone look equal.
std::string Text(TDateTime Value) { return FormatDateTime("yyyy.mm.dd hh:nn", Value); }

class BackupSetTest : public ::testing::Test {
 protected:
  // Tuesday, 5 March 2024, 14:07.
  TFixedClock Clock{At(2024, 3, 5, 14, 7)};
  // Every Timer() computation in these tests sees Tuesday 2024.03.05 14:07 until Clock.Set moves
  // the clock.
  BackupSetTest() { SetClock(&Clock); }

  TVxThreadSaveTasks Sets{nullptr};
};

TEST_F(BackupSetTest, NextRunOfEachKindOfSchedule) {
  struct Case {
    const char* What;
    TVxSaveTimerType Type;
    TDateTime Time;
    TVxSaveDows Dows;
    TVxSaveDayList Days;
    TVxSaveMonths Months;
    TDateTime Date;
    const char* Expected;
  };
  const TDateTime ten = EncodeTime(10, 0, 0, 0), fifteen = EncodeTime(15, 0, 0, 0);
  // "Never" shows up as midnight of the clock's date 200 years on (2224.03.05 00:00). Example:
  // "day, passed" asks for 10:00, which is behind 14:07, so the result is 2024.03.06 10:00. "week,
  // only today, passed" lands on the next Tuesday, 2024.03.12. The 29 February case also gives
  // never, so the yearly search does not reach the next leap year.
  const Case cases[] = {
      {"day, later today", ttDay, fifteen, {}, {}, {}, 0, "2024.03.05 15:00"},
      {"day, passed", ttDay, ten, {}, {}, {}, 0, "2024.03.06 10:00"},
      {"week, only today, passed", ttWeek, ten, {sdTuesday}, {}, {}, 0, "2024.03.12 10:00"},
      {"week, Friday", ttWeek, fifteen, {sdFriday}, {}, {}, 0, "2024.03.08 15:00"},
      {"week, no day", ttWeek, ten, {}, {}, {}, 0, "2224.03.05 00:00"},
      {"month, the 31st", ttMonth, ten, {}, {sd31}, {}, 0, "2024.03.31 10:00"},
      {"month, the 5th, passed", ttMonth, ten, {}, {sd05}, {}, 0, "2024.04.05 10:00"},
      {"year, 1 January", ttYear, ten, {}, {sd01}, {smJanuary}, 0, "2025.01.01 10:00"},
      {"year, 29 February", ttYear, ten, {}, {sd29}, {smFebruary}, 0, "2224.03.05 00:00"},
      {"one-off, ahead", ttOne, ten, {}, {}, {}, EncodeDate(2024, 3, 6), "2024.03.06 10:00"},
      {"one-off, past", ttOne, ten, {}, {}, {}, EncodeDate(2024, 3, 4), "2224.03.05 00:00"},
  };
  TVxThreadSaveTimerings list(nullptr);
  for (const Case& c : cases) {
    TVxThreadSaveTimering* t = list.Add();
    t->SetTimerType(c.Type);
    t->SetTime(c.Time);
    t->SetDows(c.Dows);
    t->SetDays(c.Days);
    t->SetMonths(c.Months);
    t->SetDate(c.Date);
    EXPECT_EQ(Text(t->Timer()), c.Expected) << c.What;
  }

  // A 31st that the 32 days after the first candidate do not hold: never.
  Clock.Set(At(2024, 4, 1, 9, 0));
  TVxThreadSaveTimering* t = list.Add();
  t->SetTimerType(ttMonth);
  t->SetDays({sd31});
  EXPECT_EQ(Text(t->Timer()), "2224.04.01 00:00");

  // Every three hours after the last computation.
  Clock.Set(At(2024, 3, 5, 14, 7));
  t = list.Add();
  // 14:07 plus three hours gives 17:07.
  t->SetTimerType(ttTime);
  EXPECT_EQ(Text(t->Timer()), "2024.03.05 17:07");
}

TEST_F(BackupSetTest, TimerChangesOnlyThroughTheSchedule) {
  TVxThreadSaveTask* set = Sets.Add();
  TVxThreadSaveTimering* t = set->TimerList()->Add();
  // No timer type is set here, yet after the clock passes 15:00 the recomputation gives the next
  // day at 15:00, as a daily entry would.
  t->SetTime(EncodeTime(15, 0, 0, 0));
  const TDateTime timer = t->Timer();
  SetFloatProp(t, "Timer", 1.5);  // the published setter drops the value
  EXPECT_EQ(t->Timer(), timer);

  // A copy keeps the stored Timer, even one that the clock has overtaken.
  Clock.Set(At(2024, 3, 5, 16, 0));
  TVxThreadSaveTimerings copies(nullptr);
  copies.Assign(set->TimerList());
  EXPECT_EQ(copies.Items(0)->Timer(), timer);
  // Only this explicit call moves the stored 15:00, already behind the 16:00 clock, on to
  // 2024.03.06 15:00.
  set->RecomputeTimers();
  EXPECT_EQ(Text(t->Timer()), "2024.03.06 15:00");
}

TEST_F(BackupSetTest, ASetIsDueWhenAnEntryFiredOrItWasMarked) {
  TVxThreadSaveTask* set = Sets.Add();
  TVxThreadSaveTimering* morning = set->TimerList()->Add();
  morning->SetTime(EncodeTime(15, 0, 0, 0));
  TVxThreadSaveTimering* evening = set->TimerList()->Add();
  evening->SetTime(EncodeTime(16, 0, 0, 0));
  // At 14:07 neither 15:00 nor 16:00 has come, so no entry has fired.
  EXPECT_EQ(set->FiredTimerIndex(), -1);
  EXPECT_FALSE(set->IsDue());
  // RunNow makes the set due without any entry firing, but Disable overrides it.
  set->RunNow();
  EXPECT_TRUE(set->IsDue());
  set->SetDisable(true);
  EXPECT_FALSE(set->IsDue());
  set->SetDisable(false);
  // The run-now mark is cleared so that the next IsDue depends on the timers alone.
  set->SetRunNowFlag(false);
  // At 16:30 both entries have passed, and FiredTimerIndex reports 1, not 0.
  Clock.Set(At(2024, 3, 5, 16, 30));
  EXPECT_EQ(set->FiredTimerIndex(), 1);  // the highest index that fired
  EXPECT_TRUE(set->IsDue());
}

TEST_F(BackupSetTest, ActionTextForms) {
  struct Case {
    const char* Text;
    TVxSaveFunc Func;
    const char* Param1;
    const char* Param2;
    const char* Written;
  };
  // The keyword is matched without regard to case and written back in one spelling. An unknown
  // keyword or an empty text gives seNone and an empty name. Parameters past those the action uses
  // are dropped: "PAUSE;05;x" keeps "05" but writes "Pause;5". Start_Service, Pause_Service and
  // ExecuteWait are written with a trailing ';'.
  const Case cases[] = {
      {"PAUSE;05;x", sePause, "05", "", "Pause;5"},
      {"Stop_Service;Spooler;extra", seServiceStop, "Spooler", "", "Stop_Service;Spooler"},
      {"start_service;Spooler;kept?", seServiceStart, "Spooler", "", "Start_Service;Spooler;"},
      {"Execute;c:\\prg\\a.exe;/q /x", seExeRun, "c:\\prg\\a.exe", "/q /x", "Execute;c:\\prg\\a.exe;/q /x"},
      {"ExecuteWait;b.exe", seExeRunWait, "b.exe", "", "ExecuteWait;b.exe;"},
      {"Close;Notepad;2", seExeClose, "Notepad", "", "Close;Notepad"},
      {"Pause_Service;w3svc", seServicePause, "w3svc", "", "Pause_Service;w3svc;"},
      {"Shutdown;now", seShutDown, "", "", "Shutdown"},
      {"RESTART", seRestart, "", "", "Restart"},
      {"Format;c:", seNone, "", "", ""},
      {"", seNone, "", "", ""},
  };
  TVxThreadSaveFuncs list(nullptr);
  for (const Case& c : cases) {
    TVxThreadSaveFunc* f = list.Add();
    f->SetName(c.Text);
    EXPECT_EQ(f->FuncType(), c.Func) << c.Text;
    EXPECT_EQ(f->Param1(), c.Param1) << c.Text;
    EXPECT_EQ(f->Param2(), c.Param2) << c.Text;
    EXPECT_EQ(f->Name(), c.Written) << c.Text;
  }
  // A copy goes through the text form: a service start's second parameter is lost.
  TVxThreadSaveFunc* start = list.Add();
  start->SetFuncType(seServiceStart);
  start->SetParam1("Spooler");
  start->SetParam2("kept");
  TVxThreadSaveFunc* copy = list.Add();
  copy->Assign(start);
  EXPECT_EQ(copy->Param2(), "");
  // DisplayName still shows the second parameter that the copy lost.
  EXPECT_EQ(start->DisplayName(), "Start_Service;Spooler;kept");
}

TEST_F(BackupSetTest, PathsOfARun) {
  TVxThreadSaveTask* set = Sets.Add();
  set->SetName("Napi");
  TVxThreadSaveTimering* reggel = set->TimerList()->Add();
  reggel->SetName("Reggel");
  // StartDate and StartTime supply the date suffix 2024.03.05 and the time suffix 1407.
  TVxThreadActiveTask run;
  run.StartDate = EncodeDate(2024, 3, 5);
  run.StartTime = EncodeTime(14, 7, 0, 0);

  struct Case {
    const char* What;
    const char* Folder;
    bool Date, Time, WeekDay, MonthDay;
    const char* Temp;
    int TimerIndex;
    const char* Final;
    const char* Work;
  };
  const Case cases[] = {
      {"by hand", "d:\\mentes\\", true, false, false, false, "", -1, "d:\\mentes 2024.03.05\\Napi.Zip",
       "d:\\mentes 2024.03.05\\Napi.Zip"},
      {"drive root", " d:\\ ", false, false, false, false, "", 0, "d:\\Napi Reggel.Zip", "d:\\Napi Reggel.Zip"},
      {"default folder", "", false, true, false, false, "", -1, "c:\\mentes 1407\\Napi.Zip", "c:\\mentes 1407\\Napi.Zip"},
      // Linux folders keep their form: "/" throughout, a trailing one dropped before the suffixes.
      {"Linux folder", "/srv/mentes/", true, false, false, false, "", -1, "/srv/mentes 2024.03.05/Napi.Zip",
       "/srv/mentes 2024.03.05/Napi.Zip"},
      {"Linux work folder", "/srv/uj", false, false, false, false, "/tmp/munka/", -1, "/srv/uj/Napi.Zip",
       "/tmp/munka/Napi.Zip"},
      {"work folder", "x:\\out", true, true, true, true, "t:\\tmp\\", -1, "x:\\out 2024.03.05 1407 3 5\\Napi.Zip",
       "t:\\tmp 3 5\\Napi.Zip"},
  };
  for (const Case& c : cases) {
    TVxThreadDefineOutput* d = set->DefineOutput();
    d->SetOutputFolder(c.Folder);
    d->SetOutputFolderDate(c.Date);
    d->SetOutputFolderTime(c.Time);
    d->SetOutputFolderWeekDay(c.WeekDay);
    d->SetOutputFolderMonthDay(c.MonthDay);
    d->SetTemp(c.Temp);
    run.Assign(set);
    run.TimerIndex = c.TimerIndex;
    EXPECT_EQ(run.GetFinalArchivePath(), c.Final) << c.What;
    EXPECT_EQ(run.GetWorkArchivePath(), c.Work) << c.What;
  }
  // Copy mode has no work folder; the duplicate has its own folder and name.
  set->DefineOutput()->SetPackMode(tmCopy);
  set->DefineOutput()->SetFileName("Mentes");
  set->DefineOutput()->SetFileNameDate(true);
  set->DefineOutput()->SetDuplicateFolder("e:\\dup\\");
  set->DefineOutput()->SetDuplicateFolderTime(true);
  set->DefineOutput()->SetDuplicateFileNameWeekDay(true);
  run.Assign(set);
  // In copy mode the temp folder still counts as used, but the work path equals the final one.
  EXPECT_TRUE(run.UsesTemp());
  EXPECT_EQ(run.GetWorkArchivePath(), run.GetFinalArchivePath());
  EXPECT_EQ(run.GetFinalArchivePath(), "x:\\out 2024.03.05 1407 3 5\\Mentes 2024.03.05.Zip");
  // The duplicate is named after the set ("Napi"), not after FileName, and gets the time suffix on
  // its folder and the weekday 3 on its name.
  EXPECT_EQ(run.BuildDuplicatePath(), "e:\\dup 1407\\Napi 3.Zip");

  // A schedule entry with ExtendedSaving brings its own output definition.
  reggel->SetExtendedSaving(true);
  reggel->DefineOutput()->SetOutputFolder("r:\\");
  run.Assign(set);
  run.TimerIndex = 0;
  EXPECT_EQ(run.GetFinalArchivePath(), "r:\\Napi Reggel.Zip");
  EXPECT_FALSE(run.UsesDuplicate());
}

TEST_F(BackupSetTest, CopiesAndLookUps) {
  TVxThreadSaveTask* a = Sets.Add();
  a->SetName("Napi");
  a->AddFiles()->Add()->SetName("c:\\adat");
  a->EndFuncList()->Add()->SetName("Shutdown");
  a->DefineOutput()->SetTemp("t:\\");
  TVxThreadSaveTask* b = Sets.Add();
  // Assign copies the file list, the end actions and the temp folder, and the copied output
  // definition is owned by b, not a.
  b->Assign(a);
  b->RunNow();
  EXPECT_EQ(b->AddFiles()->Items(0)->Name(), "c:\\adat");
  EXPECT_EQ(b->EndFuncList()->Items(0)->FuncType(), seShutDown);
  EXPECT_EQ(b->DefineOutput()->Temp(), "t:\\");
  EXPECT_EQ(b->DefineOutput()->GetOwner(), b);
  // FindTask compares names without regard to case, and of "Napi" twice it returns the later one.
  EXPECT_EQ(Sets.FindTask("NAPI"), b);  // the last of equal names
  EXPECT_EQ(Sets.IndexOfTask("heti"), -1);

  TVxThreadActiveTask run;
  run.Assign(b);
  EXPECT_TRUE(run.RunNowFlag());
  TVxThreadSaveFile entry(nullptr);
  // A task assigned to a file entry raises EConvertError instead of copying anything.
  EXPECT_THROW(entry.Assign(a), EConvertError);
}

TEST_F(BackupSetTest, TheSetInTheSettingsXml) {
  TVxThreadSaveTask* set = Sets.Add();
  set->SetName("Napi");
  set->DefineOutput()->SetOutputFolder("d:\\mentes");
  set->DefineOutput()->SetPackMode(tmCopy);
  TVxThreadSaveFile* source = set->AddFiles()->Add();
  source->SetName("c:\\adat\\*.dbf");
  source->SetHidden(false);
  TVxThreadSaveTimering* t = set->TimerList()->Add();
  t->SetName("Reggel");
  t->SetTimerType(ttWeek);
  t->SetDows({sdMonday, sdFriday});
  t->SetTime(0.5);
  TVxThreadSaveFunc* start = set->BeginFuncList()->Add();
  start->SetFuncType(seServiceStart);
  start->SetParam1("Spooler");
  start->SetParam2("kept");

  TVxTreeData tree(nullptr);
  TVxTreeDataNode* saving = tree.Root()->AddNode("Saving");
  saving->AddNode("")->Assign(set);
  TStringStream out;
  tree.SaveToStream(&out);
  const std::string xml = out.DataString();
  // The elements without the indentation between them.
  std::string flat;
  // A newline and the spaces after it are skipped, so the elements are compared back to back.
  for (std::size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] == '\n')
      while (i + 1 < xml.size() && xml[i + 1] == ' ') ++i;
    else
      flat += xml[i];
  }
  auto at = [&](const char* Part) { return flat.find(Part); };
  EXPECT_NE(at("<Item Name=\"Napi\"><Disable>0</Disable><OutputFolder>d:\\mentes</OutputFolder>"),
            std::string::npos)
      << xml;
  // The output definition's fields are written straight into the set's Item, not inside a
  // DefineOutput element, and tmCopy is written as 0.
  EXPECT_EQ(at("<DefineOutput"), std::string::npos);
  EXPECT_NE(at("<PackMode>0</PackMode>"), std::string::npos);
  EXPECT_LT(at("<DuplicateFileNameMonthDay>"), at("<AddFiles>"));
  EXPECT_NE(at("<Item Name=\"c:\\adat\\*.dbf\"><SubDir>1</SubDir><Hidden>0</Hidden><System>1</System></Item>"),
            std::string::npos);
  // Time 0.5 (noon) is written with a comma as the decimal separator.
  EXPECT_NE(at("<TimerType>1</TimerType><Date>0</Date><Time>0,5</Time><Timer>"), std::string::npos);
  EXPECT_NE(at("<Dows>17</Dows>"), std::string::npos);
  EXPECT_NE(at("<Item Name=\"Start_Service;Spooler;kept\"><FuncType>5</FuncType><Param1>Spooler</Param1>"
               "<Param2>kept</Param2></Item>"),
            std::string::npos);

  // Read back: the elements of an action win over its text form, a stored
  // Timer is dropped, a missing element keeps its default.
  std::string edited = xml;
  // The Hidden element is removed, so on reading it keeps its default, true, although false was
  // saved.
  edited.replace(edited.find("<Hidden>0</Hidden>"), 18, "");
  TStringStream in(edited);
  tree.LoadFromStream(&in);
  TVxThreadSaveTask* back = Sets.Add();
  tree.Root()->FindNode("Saving")->Nodes()->Items(0)->AssignTo(back);
  EXPECT_EQ(back->Name(), "Napi");
  EXPECT_EQ(back->DefineOutput()->PackMode(), tmCopy);
  EXPECT_TRUE(back->AddFiles()->Items(0)->Hidden());
  EXPECT_EQ(back->TimerList()->Items(0)->Dows(), (TVxSaveDows{sdMonday, sdFriday}));
  EXPECT_EQ(back->TimerList()->Items(0)->Time(), 0.5);
  EXPECT_EQ(back->BeginFuncList()->Items(0)->Param2(), "kept");
  // The Timer is computed again from the schedule: from Tuesday 14:07, the next Monday or Friday
  // at noon is Friday 2024.03.08 12:00.
  EXPECT_EQ(Text(back->TimerList()->Items(0)->Timer()), "2024.03.08 12:00");
}

}  // namespace
}  // namespace vx
