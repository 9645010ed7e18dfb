#include "ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <map>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/PathMapper.h"
#include "ui/Forms.h"
#include "ui/QtBridge.h"

namespace vx {

// --- Captions ---------------------------------------------------------------------------

const char* MsgDlgButtonCaption(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return "&Yes";
    case mbNo: return "&No";
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "&Abort";
    case mbRetry: return "&Retry";
    case mbIgnore: return "&Ignore";
    case mbAll: return "&All";
    case mbNoToAll: return "N&o to All";
    case mbYesToAll: return "Yes to &All";
    case mbHelp: return "&Help";
  }
  return "";
}

const char* MsgDlgTypeCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return "";
  }
}

namespace {

// The parent of a dialog: the active form's window, so that the dialog
// stands over it.
QWidget* DialogParent() {
  TCustomForm* Form = Screen()->ActiveForm();
  return Form && Form->Widget() ? Form->Widget()->window() : nullptr;
}

// A program path as the disk spells it, for a dialog to start at; empty when
// it cannot be mapped.
QString DiskFolder(const std::string& Path) {
  std::string Disk;
  if (Path.empty() || !TryMapPath(Path, Disk)) return {};
  return QString::fromStdString(Disk);
}

std::string ProgramPath(const QString& Disk) { return UnmapPath(Disk.toStdString()); }

// "desc|mask;mask|desc|mask" as Qt's name filters ("desc (mask mask)").
QStringList NameFilters(const std::string& Filter) {
  QStringList Parts = ToQString(Filter).split(QLatin1Char('|'));
  QStringList Result;
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    QString Masks = Parts[I + 1];
    Masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    Result << Parts[I] + QStringLiteral(" (") + Masks.simplified() + QLatin1Char(')');
  }
  return Result;
}

// The extension DefaultExt stands for: without a leading "*." or ".".
std::string DefaultExtension(const std::string& DefaultExt) {
  std::string Ext = DefaultExt;
  if (Ext.rfind("*.", 0) == 0) Ext.erase(0, 2);
  else if (Ext.rfind(".", 0) == 0) Ext.erase(0, 1);
  return Ext;
}

// Qt's dialogs with the class library's English texts.
class TQtDialogs : public IDialogFactory {
 public:
  TModalResult MessageBox(const TPromptRequest& Request) override {
    QMessageBox Box(DialogParent());
    switch (Request.DlgType) {
      case mtWarning: Box.setIcon(QMessageBox::Warning); break;
      case mtError: Box.setIcon(QMessageBox::Critical); break;
      case mtInformation: Box.setIcon(QMessageBox::Information); break;
      case mtConfirmation: Box.setIcon(QMessageBox::Question); break;
      default: Box.setIcon(QMessageBox::NoIcon); break;
    }
    std::string Caption = Request.Caption.empty() ? Application()->Title() : Request.Caption;
    Box.setWindowTitle(ToQString(Caption));
    Box.setText(ToQString(Request.Text));
    std::map<QAbstractButton*, TMsgDlgBtn> Map;
    TMsgDlgButtons Wanted = Request.Buttons.Empty() ? TMsgDlgButtons{mbOK} : Request.Buttons;
    // Esc gives Cancel, else No, else OK, as the class library's boxes do.
    TMsgDlgBtn Escape = Wanted.Contains(mbCancel) ? mbCancel : Wanted.Contains(mbNo) ? mbNo : mbOK;
    for (int I = mbYes; I <= mbHelp; ++I) {
      auto B = static_cast<TMsgDlgBtn>(I);
      if (!Wanted.Contains(B)) continue;
      QMessageBox::ButtonRole Role = B == Escape ? QMessageBox::RejectRole
                                     : B == mbHelp ? QMessageBox::HelpRole
                                                   : QMessageBox::AcceptRole;
      QPushButton* Q = Box.addButton(QString::fromLatin1(MsgDlgButtonCaption(B)), Role);
      Map[Q] = B;
      if (Request.HasDefault && Request.DefaultButton == B) Box.setDefaultButton(Q);
      if (B == Escape) Box.setEscapeButton(Q);
    }
    Box.exec();
    auto It = Map.find(Box.clickedButton());
    if (It == Map.end()) return DefaultAnswer(Request);
    return ModalResultOf(It->second);
  }

  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
    QInputDialog Box(DialogParent());
    Box.setWindowTitle(ToQString(Caption));
    Box.setLabelText(ToQString(Prompt));
    Box.setTextValue(ToQString(Value));
    Box.setOkButtonText(QStringLiteral("OK"));
    Box.setCancelButtonText(QStringLiteral("Cancel"));
    if (Box.exec() != QDialog::Accepted) return false;
    Value = FromQString(Box.textValue());
    return true;
  }

  bool FileDialog(const TOpenDialog& Dialog, TStrings* Files, int& FilterIndex) override {
    bool Save = Dialog.IsSaveDialog();
    TOpenOptions Options = Dialog.Options();
    std::string Title = Dialog.Title().empty() ? (Save ? "Save As" : "Open") : Dialog.Title();
    QFileDialog Box(DialogParent(), ToQString(Title));
    Box.setOption(QFileDialog::DontUseNativeDialog);
    Box.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (Save) {
      Box.setFileMode(QFileDialog::AnyFile);
      if (!Options.Contains(ofOverwritePrompt)) Box.setOption(QFileDialog::DontConfirmOverwrite);
    } else if (Options.Contains(ofAllowMultiSelect)) {
      Box.setFileMode(QFileDialog::ExistingFiles);
    } else {
      Box.setFileMode(Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    QStringList Filters = NameFilters(Dialog.Filter());
    if (!Filters.isEmpty()) {
      Box.setNameFilters(Filters);
      int Index = Dialog.FilterIndex();
      if (Index >= 1 && Index <= Filters.size()) Box.selectNameFilter(Filters[Index - 1]);
    }
    Box.setDefaultSuffix(ToQString(DefaultExtension(Dialog.DefaultExt())));
    // Where it starts: the folder of FileName, else InitialDir.
    QString Folder = DiskFolder(ExtractFilePath(Dialog.FileName()));
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) Folder = DiskFolder(Dialog.InitialDir());
    if (!Folder.isEmpty() && QFileInfo(Folder).isDir()) Box.setDirectory(Folder);
    if (!Dialog.FileName().empty()) Box.selectFile(ToQString(ExtractFileName(Dialog.FileName())));
    if (Box.exec() != QDialog::Accepted) return false;
    Files->Clear();
    for (const QString& F : Box.selectedFiles()) Files->Add(ProgramPath(F));
    FilterIndex = static_cast<int>(Filters.indexOf(Box.selectedNameFilter())) + 1;
    return Files->Count() > 0;
  }

  bool FolderDialog(TFolderRequest& Request) override {
    std::string Title = Request.Caption.empty() ? "Select Directory" : Request.Caption;
    QFileDialog Box(DialogParent(), ToQString(Title));
    Box.setOption(QFileDialog::DontUseNativeDialog);
    Box.setOption(QFileDialog::ShowDirsOnly);
    Box.setFileMode(Request.MayCreate ? QFileDialog::AnyFile : QFileDialog::Directory);
    QString Folder = DiskFolder(Request.Directory);
    if (!Folder.isEmpty() && QFileInfo(Folder).isDir()) Box.setDirectory(Folder);
    if (Request.CenterOnScreen) {
      Box.resize(Box.sizeHint());
      if (QScreen* Screen = QGuiApplication::primaryScreen())
        Box.move(Screen->geometry().center() - QPoint(Box.width() / 2, Box.height() / 2));
    }
    if (Request.Shown) QTimer::singleShot(0, &Box, [&] { Request.Shown(); });
    if (Request.SelectionChanged) {
      auto Selected = [&](const QString& Path) {
        if (QFileInfo(Path).isDir()) Request.SelectionChanged(ProgramPath(Path));
      };
      QObject::connect(&Box, &QFileDialog::currentChanged, Selected);
      QObject::connect(&Box, &QFileDialog::directoryEntered, Selected);
    }
    if (Box.exec() != QDialog::Accepted || Box.selectedFiles().isEmpty()) return false;
    Request.Directory = ProgramPath(Box.selectedFiles().first());
    if (Request.SelectionChanged) Request.SelectionChanged(Request.Directory);
    return true;
  }
};

TQtDialogs GQtDialogs;
IDialogFactory* GFactory = nullptr;

TModalResult AskMessage(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType,
                        TMsgDlgButtons Buttons) {
  TPromptRequest R;
  R.Text = Msg;
  R.Caption = Caption;
  R.DlgType = DlgType;
  R.Buttons = Buttons;
  R.HasDefault = true;
  R.DefaultButton = Buttons.Contains(mbOK) ? mbOK : Buttons.Contains(mbYes) ? mbYes : mbRetry;
  return DialogFactory()->MessageBox(R);
}

}  // namespace

IDialogFactory* DialogFactory() {
  EnsureQtApplication();
  return GFactory ? GFactory : &GQtDialogs;
}

IDialogFactory* SetDialogFactory(IDialogFactory* Factory) {
  IDialogFactory* Old = GFactory;
  GFactory = Factory;
  return Old;
}

// --- Message and input boxes ----------------------------------------------------------

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  std::string Caption = DlgType == mtCustom ? Application()->Title() : MsgDlgTypeCaption(DlgType);
  return MessageDlgCaption(Caption, Msg, DlgType, Buttons, HelpCtx);
}

int MessageDlgCaption(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                      int) {
  return AskMessage(Caption, Msg, DlgType, Buttons);
}

void ShowMessage(const std::string& Msg) { AskMessage(Application()->Title(), Msg, mtCustom, {mbOK}); }

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value) {
  return DialogFactory()->InputQuery(ACaption, APrompt, Value);
}

std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault) {
  std::string Value = ADefault;
  InputQuery(ACaption, APrompt, Value);
  return Value;
}

// --- Folder choosers ------------------------------------------------------------------

bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int) {
  TFolderRequest R;
  R.Directory = Directory;
  R.MayCreate = Options.Contains(sdAllowCreate);
  if (!DialogFactory()->FolderDialog(R)) return false;
  if (R.MayCreate && !DirectoryExists(R.Directory)) {
    if (Options.Contains(sdPrompt) &&
        MessageDlg("The specified directory does not exist. Create it?", mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
      return false;
    if (Options.Contains(sdPerformCreate) && !ForceDirectories(R.Directory))
      throw EInOutError("Unable to create directory " + R.Directory);
  }
  Directory = R.Directory;
  return true;
}

bool SelectDirectory(const std::string& Caption, const std::string&, std::string& Directory) {
  TFolderRequest R;
  R.Caption = Caption;
  R.Directory = Directory;
  if (!DialogFactory()->FolderDialog(R)) return false;
  Directory = R.Directory;
  return true;
}

// --- Common dialogs ---------------------------------------------------------------------

VX_CLASS_IMPL(TCommonDialog) {
  P.Prop("Ctl3D", &TCommonDialog::Ctl3D, &TCommonDialog::SetCtl3D).Default(true);
  P.Prop("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).Default(0);
  P.Prop("OnShow", &TCommonDialog::OnShow);
  P.Prop("OnClose", &TCommonDialog::OnClose);
}

bool TCommonDialog::Run(const std::function<bool()>& Show) {
  if (OnShow) OnShow(this);
  bool Result = Show();
  if (OnClose) OnClose(this);
  return Result;
}

VX_CLASS_IMPL(TOpenDialog) {
  P.Prop("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
  P.Prop("FileEditStyle", &TOpenDialog::FileEditStyle, &TOpenDialog::SetFileEditStyle).Default(fsEdit);
  P.Prop("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
  P.Prop("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
  P.Prop("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
  P.Prop("HistoryList", &TOpenDialog::HistoryList, &TOpenDialog::SetHistoryList);
  P.Prop("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
  P.Prop("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions)
      .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
  P.Prop("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
}

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()), FHistoryList(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
  return Run([this] {
    TStringList Chosen;
    int Index = FFilterIndex;
    if (!DialogFactory()->FileDialog(*this, &Chosen, Index) || Chosen.Count() == 0) return false;
    // A name given without an extension takes the default one.
    std::string Ext = DefaultExtension(FDefaultExt);
    FFiles->Clear();
    for (int I = 0; I < Chosen.Count(); ++I) {
      std::string Name = Chosen[I];
      if (!Ext.empty() && ExtractFileExt(Name).empty()) Name += "." + Ext;
      FFiles->Add(Name);
    }
    FFileName = FFiles->Strings(0);
    if (Index > 0) FFilterIndex = Index;
    return true;
  });
}

VX_CLASS_IMPL(TSaveDialog) {}

void RegisterDialogClasses() {
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass()});
}

}  // namespace vx
