// TVxServiceDlg: the machine's services in a list window ("Szolgáltatások")
// that lets the user pick one (saSelect) or several (saMultiSelect) of them,
// or start, stop, pause and continue them from a pop-up menu (saControl).
// The list comes from the service control (systemd through the engine's
// service manager; a fake in tests), and every status and configuration
// column is read live.
#pragma once

#include <memory>
#include <string>

#include "arkiva/VxService.h"
#include "rtl/StringList.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

namespace vx {

class TListView;
class TListItem;
class TPopupMenu;
class TMenuItem;
class TImageList;

VX_ENUM(ServiceAction, saSelect, saMultiSelect, saControl);
VX_ENUM(ServiceColumn, scDisplayName, scState, scStart, scProgram, scDependencies, scOrderGroup, scStartName);
using ServiceColumns = Set<ServiceColumn>;

// The window the dialog shows.
class TVxServiceForm : public TForm {
  VX_CLASS(TVxServiceForm, TForm)

 public:
  explicit TVxServiceForm(TComponent* AOwner);
  TListView* List = nullptr;
  TVxServiceCtrl* Services = nullptr;
  TPopupMenu* Menu = nullptr;
  TMenuItem *StartItem = nullptr, *StopItem = nullptr, *PauseItem = nullptr, *ContinueItem = nullptr;
  ServiceAction Action = saControl;
  ServiceColumns Columns{scDisplayName, scState};
  TStringList Picked;

  // Fills the list from the service control (as showing the window does).
  void FillList();
  // The item's service (nullptr for none).
  TVxServiceItem* ServiceOf(TListItem* Item) const;

 protected:
  void DoShow() override;

 private:
  void ListSelect(TObject* Sender, TListItem* Item, bool Selected);
  void ListDblClick(TObject* Sender);
  void ListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MenuPopup(TObject* Sender);
  TImageList* FImages = nullptr;
};

class TVxServiceDlg : public TCommonDialog {
  VX_CLASS(TVxServiceDlg, TCommonDialog)

 public:
  explicit TVxServiceDlg(TComponent* AOwner);
  ~TVxServiceDlg() override;

  // Shows the window modally. True for saControl; otherwise true when at
  // least one service was picked.
  bool Execute() override;

  ServiceAction Action() const { return FAction; }
  void SetAction(ServiceAction Value) { FAction = Value; }
  const std::string& ServerName() const { return FServerName; }
  void SetServerName(const std::string& Value) { FServerName = Value; }
  TServiceSorting Sorting() const { return FSorting; }
  void SetSorting(TServiceSorting Value) { FSorting = Value; }
  TServiceType ServiceType() const { return FServiceType; }
  void SetServiceType(TServiceType Value) { FServiceType = Value; }
  TServiceState ServiceState() const { return FServiceState; }
  void SetServiceState(TServiceState Value) { FServiceState = Value; }
  ServiceColumns Columns() const { return FColumns; }
  void SetColumns(ServiceColumns Value) { FColumns = Value; }

  const std::string& SelectedService() const { return FSelectedService; }
  TStrings* SelectedServices() const { return FSelectedServices.get(); }
  // The window while Execute shows it (for tests).
  TVxServiceForm* Form() const { return FForm; }
  // Called with the window just before it is shown (for tests).
  std::function<void(TVxServiceForm*)> OnWindowShowing;

 private:
  ServiceAction FAction = saControl;
  std::string FServerName;
  TServiceSorting FSorting = ssServiceName;
  TServiceType FServiceType = stWIN32;
  TServiceState FServiceState = ssAll;
  ServiceColumns FColumns{scDisplayName, scState};
  std::string FSelectedService;
  std::unique_ptr<TStringList> FSelectedServices;
  bool FHasRect = false;
  TRect FRect;
  TVxServiceForm* FForm = nullptr;
};

// The texts the window shows for a state and a start type.
const char* ServiceStateText(TServiceCurrentState State);
const char* ServiceStartText(TServiceStart Start);

void RegisterServiceDlgClasses();

}  // namespace vx
