// The service dialog over the fake service manager: its columns, picking
// one or several services, a configuration that cannot be read, and the
// control menu that only the control mode offers.
#include <gtest/gtest.h>

#include "arkiva/FakeServiceManager.h"
#include "arkiva/ui/VxServiceDlg.h"
#include "rtl/Thread.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/Menus.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

// A manager whose "broken" service cannot tell its configuration.
class TBrokenConfig : public TFakeServiceManager {
 public:
  bool QueryConfig(const std::string& Machine, const std::string& Service, TServiceConfigRecord& Config,
                   std::string& Error) override {
    if (Service == "broken") {
      Error = "Access is denied";
      return false;
    }
    return TFakeServiceManager::QueryConfig(Machine, Service, Config, Error);
  }
};

struct TServiceFixture : ::testing::Test {
  TBrokenConfig Manager;
  TServiceManager* Old;
  TVxServiceDlg Dlg{nullptr};
  TServiceFixture() {
    Manager.AddService("apache2", "Apache web server", SERVICE_RUNNING);
    Manager.AddService("broken", "Broken one", SERVICE_STOPPED);
    Manager.AddService("cups", "Printing", SERVICE_RUNNING, false);
    Old = SetServiceManager(&Manager);
  }
  ~TServiceFixture() override { SetServiceManager(Old); }
  // Runs Steps inside the window's modal loop, then closes it.
  bool Run(const std::function<void(TVxServiceForm*)>& Steps) {
    Dlg.OnWindowShowing = [&](TVxServiceForm*) {
      TThread::Queue([&] {
        Steps(Dlg.Form());
        Dlg.Form()->Close();
      });
    };
    return Dlg.Execute();
  }
  static std::vector<std::string> Row(TListItem* Item) {
    std::vector<std::string> R{Item->Caption()};
    for (int I = 0; I < Item->SubItems()->Count(); ++I) R.push_back(Item->SubItems()->Strings(I));
    return R;
  }
};

TEST_F(TServiceFixture, ColumnsRowsAndAConfigurationThatCannotBeRead) {
  Dlg.SetAction(saSelect);
  EXPECT_FALSE(Run([&](TVxServiceForm* F) {
    EXPECT_EQ(F->List->Columns()->Count(), 3);  // name, description, state
    ASSERT_EQ(F->List->Items()->Count(), 3);
    EXPECT_EQ(Row(F->List->Items()->Item(0)), (std::vector<std::string>{"apache2", "Apache web server", "Elindítva"}));
    EXPECT_EQ(F->List->Items()->Item(0)->ImageIndex(), 1);
    EXPECT_EQ(F->List->Items()->Item(1)->ImageIndex(), 0);
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("service-dialog.png"));
  }));  // closed without a pick
  EXPECT_EQ(Dlg.SelectedService(), "");

  Dlg.SetColumns(ServiceColumns{scDisplayName, scState, scStart, scStartName});
  Run([&](TVxServiceForm* F) {
    EXPECT_EQ(F->List->Columns()->Count(), 5);
    EXPECT_EQ(Row(F->List->Items()->Item(1)), (std::vector<std::string>{"broken", "Broken one", "Leállítva"}));
    EXPECT_EQ(Row(F->List->Items()->Item(2)).size(), 5u);
  });
}

TEST_F(TServiceFixture, PickingKeepsRowOrderAndOnlyControlOffersTheMenu) {
  Dlg.SetAction(saMultiSelect);
  EXPECT_TRUE(Run([&](TVxServiceForm* F) {
    F->List->Items()->Item(2)->SetSelected(true);  // picked first
    F->List->Items()->Item(0)->SetSelected(true);
  }));
  // The first in row order, not the first picked.
  EXPECT_EQ(Dlg.SelectedService(), "apache2");
  ASSERT_EQ(Dlg.SelectedServices()->Count(), 2);
  EXPECT_EQ(Dlg.SelectedServices()->Strings(1), "cups");

  Dlg.SetAction(saControl);
  EXPECT_TRUE(Run([&](TVxServiceForm* F) {
    F->List->SetSelected(F->List->Items()->Item(2));  // cups: running, cannot pause
    F->Menu->OnPopup(F->Menu);
    EXPECT_FALSE(F->StartItem->Enabled());
    EXPECT_TRUE(F->StopItem->Enabled());
    EXPECT_FALSE(F->PauseItem->Enabled());
    F->StopItem->Click();
    EXPECT_EQ(Manager.StateOf("cups"), SERVICE_STOPPED);
    EXPECT_EQ(Row(F->List->Items()->Item(2))[2], "Elindítva");  // the row is not read again
  }));
}

}  // namespace
}  // namespace vx
