/*
 * Puts every dialog behind one replaceable IDialogFactory: DialogFactory() returns the installed
 * one or, when none is installed, a file-local TQtDialogs that builds Qt dialogs from the
 * library's caption constants. The free functions and the components' Execute methods fill a
 * request, pass it to the factory and read the answer back, so a test factory sees the same
 * requests the Qt one does. Paths are mapped from program form to disk form on the way into Qt and
 * back on the way out. The print components copy the printer object's state into a TPrintRequest
 * and write the choice back into the printer object only when the dialog is confirmed.
 */
#include "ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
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
#include "ui/CodePageInput.h"
#include "ui/Consts.h"
#include "ui/Forms.h"
#include "ui/QtBridge.h"

namespace vx {

// --- Captions ---------------------------------------------------------------------------

const char* MsgDlgButtonCaption(TMsgDlgBtn Button) {
  // Any value outside the listed buttons falls through to an empty caption, so a button never gets
  // a null text.
  switch (Button) {
    case mbYes: return SYesButton;
    case mbNo: return SNoButton;
    case mbOK: return SOKButton;
    case mbCancel: return SCancelButton;
    case mbAbort: return SAbortButton;
    case mbRetry: return SRetryButton;
    case mbIgnore: return SIgnoreButton;
    case mbAll: return SAllButton;
    case mbNoToAll: return SNoToAllButton;
    case mbYesToAll: return SYesToAllButton;
    case mbHelp: return SHelpButton;
  }
  return "";
}

const char* MsgDlgTypeCaption(TMsgDlgType DlgType) {
  // mtCustom and any other unlisted type get an empty caption; MessageDlg replaces that with the
  // application's title.
  switch (DlgType) {
    case mtWarning: return SMsgDlgWarning;
    case mtError: return SMsgDlgError;
    case mtInformation: return SMsgDlgInformation;
    case mtConfirmation: return SMsgDlgConfirm;
    default: return "";
  }
}

namespace {

// The parent of a dialog: the active form's window, so that the dialog
// stands over it.
QWidget* DialogParent() {
  // This is null when no form is active or the active form has no widget, and Qt then shows the
  // dialog without a parent. window() gives the top-level window even when Widget() is an embedded
  // child.
  TCustomForm* Form = Screen()->ActiveForm();
  return Form && Form->Widget() ? Form->Widget()->window() : nullptr;
}

// A program path as the disk spells it, for a dialog to start at; empty when
// it cannot be mapped.
QString DiskFolder(const std::string& Path) {
  std::string Disk;
  // An empty path and a path TryMapPath cannot map both give an empty string, which callers treat
  // as "no folder" and replace with a fallback.
  if (Path.empty() || !TryMapPath(Path, Disk)) return {};
  return QString::fromStdString(Disk);
}

// This is the reverse of DiskFolder and is applied to every name a Qt dialog returns.
std::string ProgramPath(const QString& Disk) { return UnmapPath(Disk.toStdString()); }

// "desc|mask;mask|desc|mask" as Qt's name filters ("desc (mask mask)").
QStringList NameFilters(const std::string& Filter) {
  QStringList Parts = ToQString(Filter).split(QLatin1Char('|'));
  QStringList Result;
  // Parts are read in pairs, so a trailing description with no mask is dropped. For example,
  // "Text|*.txt;*.log|All|*.*" splits into four parts and gives "Text (*.txt *.log)" and "All
  // (*.*)".
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    QString Masks = Parts[I + 1];
    Masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    // simplified() trims the text and collapses runs of spaces, so "*.a; *.b" becomes "*.a *.b"
    // and not a double space.
    Result << Parts[I] + QStringLiteral(" (") + Masks.simplified() + QLatin1Char(')');
  }
  return Result;
}

// The extension DefaultExt stands for: without a leading "*." or ".".
std::string DefaultExtension(const std::string& DefaultExt) {
  std::string Ext = DefaultExt;
  // rfind(x, 0) == 0 tests for a prefix: "*.txt" and ".txt" both give "txt", and "txt" passes
  // unchanged.
  if (Ext.rfind("*.", 0) == 0) Ext.erase(0, 2);
  else if (Ext.rfind(".", 0) == 0) Ext.erase(0, 1);
  return Ext;
}

// Asks whether the file Path, which exists, may be replaced (No is the default).
bool MayReplace(const std::string& Title, const std::string& Path) {
  TPromptRequest R;
  R.Text = Path + SReplaceFileQuestion;
  R.Caption = Title;
  R.DlgType = mtWarning;
  R.Buttons = {mbYes, mbNo};
  R.HasDefault = true;
  R.DefaultButton = mbNo;
  // The question goes through DialogFactory() and not a QMessageBox of its own, so a scripted
  // factory answers it as well. Any answer other than mrYes refuses the replacement.
  return DialogFactory()->MessageBox(R) == mrYes;
}

// Qt's dialogs with the class library's Hungarian texts (the file dialog's
// own labels, buttons and columns through the application's translator).
class TQtDialogs : public IDialogFactory {
 public:
  // Maps the request's type to an icon, adds one Qt button per wanted TMsgDlgBtn, runs the box,
  // and translates the clicked Qt button back through Map.
  TModalResult MessageBox(const TPromptRequest& Request) override {
    QMessageBox Box(DialogParent());
    switch (Request.DlgType) {
      case mtWarning: Box.setIcon(QMessageBox::Warning); break;
      case mtError: Box.setIcon(QMessageBox::Critical); break;
      case mtInformation: Box.setIcon(QMessageBox::Information); break;
      case mtConfirmation: Box.setIcon(QMessageBox::Question); break;
      default: Box.setIcon(QMessageBox::NoIcon); break;
    }
    // An empty caption falls back to the application's title, so the window is never untitled.
    std::string Caption = Request.Caption.empty() ? Application()->Title() : Request.Caption;
    Box.setWindowTitle(ToQString(Caption));
    Box.setText(ToQString(Request.Text));
    std::map<QAbstractButton*, TMsgDlgBtn> Map;
    // An empty button set is shown as a single OK button, so the box always has a button to close
    // it.
    TMsgDlgButtons Wanted = Request.Buttons.Empty() ? TMsgDlgButtons{mbOK} : Request.Buttons;
    // Esc gives Cancel, else No, else OK, as the class library's boxes do.
    TMsgDlgBtn Escape = Wanted.Contains(mbCancel) ? mbCancel : Wanted.Contains(mbNo) ? mbNo : mbOK;
    // Buttons are added in enum order from mbYes to mbHelp, whatever order the set was built in.
    for (int I = mbYes; I <= mbHelp; ++I) {
      auto B = static_cast<TMsgDlgBtn>(I);
      if (!Wanted.Contains(B)) continue;
      // The Escape button, when the box has it, is the only one with RejectRole, so Esc maps to
      // it. For {mbYes, mbRetry}, Escape is mbOK, which is not added, so no button is rejecting.
      QMessageBox::ButtonRole Role = B == Escape ? QMessageBox::RejectRole
                                     : B == mbHelp ? QMessageBox::HelpRole
                                                   : QMessageBox::AcceptRole;
      QPushButton* Q = Box.addButton(ToQString(MsgDlgButtonCaption(B)), Role);
      Map[Q] = B;
      if (Request.HasDefault && Request.DefaultButton == B) Box.setDefaultButton(Q);
      if (B == Escape) Box.setEscapeButton(Q);
    }
    Box.exec();
    // When no mapped button was clicked, clickedButton() is not found in Map and the request's
    // DefaultAnswer is returned.
    auto It = Map.find(Box.clickedButton());
    if (It == Map.end()) return DefaultAnswer(Request);
    return ModalResultOf(It->second);
  }

  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
    QInputDialog Box(DialogParent());
    Box.setWindowTitle(ToQString(Caption));
    Box.setLabelText(ToQString(Prompt));
    Box.setTextValue(ToQString(Value));
    // QInputDialog has no accessor for its line edit, so the edit is looked up among the children;
    // if none is found, KeepToCodePage is not applied.
    if (auto* Edit = Box.findChild<QLineEdit*>()) KeepToCodePage(Edit);
    Box.setOkButtonText(ToQString(SOKButton));
    Box.setCancelButtonText(ToQString(SCancelButton));
    // Value is written only on OK, so a cancelled box leaves the caller's value as it was.
    // InputBox relies on this to return ADefault.
    if (Box.exec() != QDialog::Accepted) return false;
    Value = FromQString(Box.textValue());
    return true;
  }

  // Builds a QFileDialog from the component's settings and loops until the user cancels or gives
  // an answer the overwrite check allows. It then returns the chosen names in program form and the
  // 1-based filter.
  bool FileDialog(const TOpenDialog& Dialog, TStrings* Files, int& FilterIndex) override {
    bool Save = Dialog.IsSaveDialog();
    TOpenOptions Options = Dialog.Options();
    std::string Title = Dialog.Title().empty() ? (Save ? SSaveAsTitle : SOpenTitle) : Dialog.Title();
    QFileDialog Box(DialogParent(), ToQString(Title));
    // Qt's own dialog is used in place of the platform's, so its labels come through the
    // application's translator, as the class comment says.
    Box.setOption(QFileDialog::DontUseNativeDialog);
    Box.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The question before a file is replaced is ours (below), in Hungarian.
    Box.setOption(QFileDialog::DontConfirmOverwrite);
    // A save dialog accepts any name. An open dialog with ofAllowMultiSelect wants existing files,
    // and a single open insists on an existing file only with ofFileMustExist.
    if (Save) {
      Box.setFileMode(QFileDialog::AnyFile);
    } else if (Options.Contains(ofAllowMultiSelect)) {
      Box.setFileMode(QFileDialog::ExistingFiles);
    } else {
      Box.setFileMode(Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    QStringList Filters = NameFilters(Dialog.Filter());
    if (!Filters.isEmpty()) {
      Box.setNameFilters(Filters);
      int Index = Dialog.FilterIndex();
      // FilterIndex is 1-based; 0, a negative value or one past the last filter leaves Qt's own
      // choice of filter.
      if (Index >= 1 && Index <= Filters.size()) Box.selectNameFilter(Filters[Index - 1]);
    }
    // An empty DefaultExt gives an empty suffix, which adds nothing to typed names.
    Box.setDefaultSuffix(ToQString(DefaultExtension(Dialog.DefaultExt())));
    // Where it starts: the folder of FileName, else InitialDir.
    QString Folder = DiskFolder(ExtractFilePath(Dialog.FileName()));
    // A folder that cannot be mapped or is not on disk falls back to InitialDir; if that fails
    // too, Qt's starting directory is kept.
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) Folder = DiskFolder(Dialog.InitialDir());
    if (!Folder.isEmpty() && QFileInfo(Folder).isDir()) Box.setDirectory(Folder);
    // Only the name part is preselected, because its folder was already set above.
    if (!Dialog.FileName().empty()) Box.selectFile(ToQString(ExtractFileName(Dialog.FileName())));
    // The loop repeats only for a save dialog with ofOverwritePrompt whose first chosen file
    // exists and whose replacement the user refused. Every other case leaves after one exec().
    for (;;) {
      if (Box.exec() != QDialog::Accepted) return false;
      if (!Save || !Options.Contains(ofOverwritePrompt) || Box.selectedFiles().isEmpty()) break;
      const QString Chosen = Box.selectedFiles().first();
      // Existence is checked on the disk path, but the question shows the program path.
      if (!QFileInfo::exists(Chosen) || MayReplace(Title, ProgramPath(Chosen))) break;
    }
    Files->Clear();
    for (const QString& F : Box.selectedFiles()) Files->Add(ProgramPath(F));
    // indexOf gives -1 when the selected filter is not in the list, for example when no filters
    // were set. FilterIndex then becomes 0, which Execute treats as "keep the old index".
    FilterIndex = static_cast<int>(Filters.indexOf(Box.selectedNameFilter())) + 1;
    // An accepted dialog with no selected file counts as not confirmed.
    return Files->Count() > 0;
  }

  bool FolderDialog(TFolderRequest& Request) override {
    std::string Title = Request.Caption.empty() ? SSelectDirCap : Request.Caption;
    QFileDialog Box(DialogParent(), ToQString(Title));
    Box.setOption(QFileDialog::DontUseNativeDialog);
    Box.setOption(QFileDialog::ShowDirsOnly);
    // With MayCreate the dialog runs in AnyFile mode, so the name of a folder that does not exist
    // can be typed; otherwise only existing directories are accepted.
    Box.setFileMode(Request.MayCreate ? QFileDialog::AnyFile : QFileDialog::Directory);
    // It opens in the folder asked for; without one (or one that is not
    // there), in the user's home, never in the program's working folder.
    QString Folder = DiskFolder(Request.Directory);
    Box.setDirectory(!Folder.isEmpty() && QFileInfo(Folder).isDir() ? Folder : QDir::homePath());
    // The box is sized to its hint before it is moved, since it has not been shown yet. Without a
    // primary screen it stays where Qt places it.
    if (Request.CenterOnScreen) {
      Box.resize(Box.sizeHint());
      if (QScreen* Screen = QGuiApplication::primaryScreen())
        Box.move(Screen->geometry().center() - QPoint(Box.width() / 2, Box.height() / 2));
    }
    // A zero-time single shot runs once exec() starts its event loop, that is, after the dialog
    // appears. Tying it to &Box drops it if the box is destroyed first.
    if (Request.Shown) QTimer::singleShot(0, &Box, [&] { Request.Shown(); });
    if (Request.SelectionChanged) {
      // Only directories reach SelectionChanged, so highlighting a file is not reported. Both
      // signals feed it, so the same folder may be reported more than once.
      auto Selected = [&](const QString& Path) {
        if (QFileInfo(Path).isDir()) Request.SelectionChanged(ProgramPath(Path));
      };
      QObject::connect(&Box, &QFileDialog::currentChanged, Selected);
      QObject::connect(&Box, &QFileDialog::directoryEntered, Selected);
    }
    if (Box.exec() != QDialog::Accepted || Box.selectedFiles().isEmpty()) return false;
    Request.Directory = ProgramPath(Box.selectedFiles().first());
    // The chosen folder is reported once more after confirmation, so the last SelectionChanged
    // call carries the answer, as TFolderRequest promises.
    if (Request.SelectionChanged) Request.SelectionChanged(Request.Directory);
    return true;
  }

  // Builds a QDialog by hand, with a printer group always and a page-range group only when not
  // Setup. The widgets belong to Box through its layouts and go with it.
  bool PrintDialog(TPrintRequest& Request) override {
    QDialog Box(DialogParent());
    Box.setWindowTitle(ToQString(Request.Setup ? SPrintSetupTitle : SPrintTitle));
    auto* Layout = new QVBoxLayout(&Box);
    TPrinterSettings& S = Request.Settings;

    auto* PrinterBox = new QGroupBox(ToQString(SPrinterGroup));
    auto* PrinterForm = new QFormLayout(PrinterBox);
    auto* Name = new QComboBox;
    for (const std::string& P : Request.Printers) Name->addItem(ToQString(P));
    auto* Paper = new QComboBox;
    auto FillPapers = [&](const std::string& Printer) {
      Paper->clear();
      // Without a Papers callback the only paper offered is the current one. An empty list from
      // the callback leaves the combo empty, and S.Paper stays selected only if the new list has
      // it.
      std::vector<std::string> Papers = Request.Papers ? Request.Papers(Printer) : std::vector<std::string>{S.Paper};
      for (const std::string& P : Papers) Paper->addItem(ToQString(P));
      int Current = Paper->findText(ToQString(S.Paper));
      if (Current >= 0) Paper->setCurrentIndex(Current);
    };
    // findText gives -1 for a printer that is not in Printers, which leaves no current item. The
    // index is set before the signal is connected, so this first fill runs once.
    Name->setCurrentIndex(Name->findText(ToQString(S.Printer)));
    FillPapers(S.Printer);
    // Choosing another printer refills the paper list from that printer's papers.
    QObject::connect(Name, &QComboBox::currentTextChanged, &Box,
                     [&](const QString& Text) { FillPapers(FromQString(Text)); });
    PrinterForm->addRow(ToQString(SPrinterName), Name);
    PrinterForm->addRow(ToQString(SPaperSize), Paper);
    auto* Portrait = new QRadioButton(ToQString(SPortrait));
    auto* Landscape = new QRadioButton(ToQString(SLandscape));
    (S.Orientation == poLandscape ? Landscape : Portrait)->setChecked(true);
    auto* Turn = new QHBoxLayout;
    Turn->addWidget(Portrait);
    Turn->addWidget(Landscape);
    PrinterForm->addRow(ToQString(SOrientation), Turn);
    auto* Copies = new QSpinBox;
    // Copies is limited to 1..9999, and the spin box clamps a stored 0 to 1.
    Copies->setRange(1, 9999);
    Copies->setValue(S.Copies);
    PrinterForm->addRow(ToQString(SCopies), Copies);
    auto* Collate = new QCheckBox(ToQString(SCollate));
    Collate->setChecked(S.Collate);
    PrinterForm->addRow(QString(), Collate);
    auto* Duplex = new QComboBox;
    Duplex->addItems({ToQString(SDuplexNone), ToQString(SDuplexLongEdge), ToQString(SDuplexShortEdge)});
    // The row index is the TPrinterDuplex value cast to int and cast back on accept, so the three
    // rows must stay in that enum's order.
    Duplex->setCurrentIndex(static_cast<int>(S.Duplex));
    PrinterForm->addRow(ToQString(SDuplex), Duplex);
    Layout->addWidget(PrinterBox);

    QRadioButton *All = nullptr, *Pages = nullptr, *Selection = nullptr;
    QSpinBox *From = nullptr, *To = nullptr;
    if (!Request.Setup) {
      auto* RangeBox = new QGroupBox(ToQString(SPrintRange));
      auto* Range = new QGridLayout(RangeBox);
      All = new QRadioButton(ToQString(SPrintAll));
      Pages = new QRadioButton(ToQString(SPrintPages));
      Selection = new QRadioButton(ToQString(SPrintSelection));
      From = new QSpinBox;
      To = new QSpinBox;
      // The range is MinPage..max(MinPage, MaxPage), so a MaxPage below MinPage still gives a
      // one-value range; FromPage and ToPage outside it are clamped.
      for (QSpinBox* B : {From, To}) B->setRange(Request.MinPage, std::max(Request.MinPage, Request.MaxPage));
      From->setValue(Request.FromPage);
      To->setValue(Request.ToPage);
      bool ByPages = Request.Options.Contains(poPageNums);
      // Without poPageNums the page choice and both spin boxes are disabled.
      for (QWidget* W : std::initializer_list<QWidget*>{Pages, From, To}) W->setEnabled(ByPages);
      // The requested range is checked only when its choice is enabled; otherwise All is checked,
      // so prPageNums without poPageNums shows All.
      Selection->setEnabled(Request.Options.Contains(poSelection));
      (Request.PrintRange == prPageNums && ByPages ? Pages
       : Request.PrintRange == prSelection && Selection->isEnabled() ? Selection
                                                                     : All)
          ->setChecked(true);
      Range->addWidget(All, 0, 0);
      Range->addWidget(Pages, 1, 0);
      Range->addWidget(new QLabel(ToQString(SPageFrom)), 1, 1);
      Range->addWidget(From, 1, 2);
      Range->addWidget(new QLabel(ToQString(SPageTo)), 1, 3);
      Range->addWidget(To, 1, 4);
      Range->addWidget(Selection, 2, 0);
      Layout->addWidget(RangeBox);
    }
    auto* Buttons = new QDialogButtonBox;
    // OK is the default button, so Enter accepts.
    Buttons->addButton(ToQString(SOKButton), QDialogButtonBox::AcceptRole)->setDefault(true);
    Buttons->addButton(ToQString(SCancelButton), QDialogButtonBox::RejectRole);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Box, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Box, &QDialog::reject);
    Layout->addWidget(Buttons);
    // On cancel nothing is written back, so Request keeps what the caller filled in.
    if (Box.exec() != QDialog::Accepted) return false;

    S.Printer = FromQString(Name->currentText());
    S.Paper = FromQString(Paper->currentText());
    S.Orientation = Landscape->isChecked() ? poLandscape : poPortrait;
    S.Copies = Copies->value();
    S.Collate = Collate->isChecked();
    S.Duplex = static_cast<TPrinterDuplex>(Duplex->currentIndex());
    // The page fields are read only in the print dialog; in Setup those widgets were never created
    // and the pointers are null.
    if (!Request.Setup) {
      Request.PrintRange = Pages->isChecked() ? prPageNums : Selection->isChecked() ? prSelection : prAllPages;
      Request.FromPage = From->value();
      Request.ToPage = To->value();
    }
    return true;
  }
};

// The Qt factory is a static object used whenever none is installed; GFactory only borrows the
// pointer it holds.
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
  // OK is the default when present, else Yes, else Retry. For {mbAbort, mbIgnore} the request
  // names mbRetry, which TQtDialogs never adds, so no button becomes the default.
  R.DefaultButton = Buttons.Contains(mbOK) ? mbOK : Buttons.Contains(mbYes) ? mbYes : mbRetry;
  return DialogFactory()->MessageBox(R);
}

}  // namespace

IDialogFactory* DialogFactory() {
  // EnsureQtApplication is called on every lookup, before either factory is returned, including an
  // installed one.
  EnsureQtApplication();
  return GFactory ? GFactory : &GQtDialogs;
}

IDialogFactory* SetDialogFactory(IDialogFactory* Factory) {
  // Installing is a swap that returns the old pointer, so nested factories such as TDialogScript
  // restore the previous one by installing the returned value when they go.
  IDialogFactory* Old = GFactory;
  GFactory = Factory;
  return Old;
}

// --- Message and input boxes ----------------------------------------------------------

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  // mtCustom has no type caption, so it takes the application's title.
  std::string Caption = DlgType == mtCustom ? Application()->Title() : MsgDlgTypeCaption(DlgType);
  return MessageDlgCaption(Caption, Msg, DlgType, Buttons, HelpCtx);
}

int MessageDlgCaption(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                      int) {
  return AskMessage(Caption, Msg, DlgType, Buttons);
}

// mtCustom gives the box no icon.
void ShowMessage(const std::string& Msg) { AskMessage(Application()->Title(), Msg, mtCustom, {mbOK}); }

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value) {
  return DialogFactory()->InputQuery(ACaption, APrompt, Value);
}

std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault) {
  std::string Value = ADefault;
  // The result is not needed: Value changes only on OK, so a cancel returns ADefault.
  InputQuery(ACaption, APrompt, Value);
  return Value;
}

// --- Folder choosers ------------------------------------------------------------------

bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int) {
  TFolderRequest R;
  R.Directory = Directory;
  R.MayCreate = Options.Contains(sdAllowCreate);
  if (!DialogFactory()->FolderDialog(R)) return false;
  // A confirmed folder that is not on disk gets this handling only when creation was allowed.
  if (R.MayCreate && !DirectoryExists(R.Directory)) {
    // Without sdPrompt no question is asked. Refusing returns false and leaves Directory
    // untouched.
    if (Options.Contains(sdPrompt) &&
        MessageDlg(SCreateDirQuestion, mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
      return false;
    // Without sdPerformCreate the folder is returned without being created.
    if (Options.Contains(sdPerformCreate) && !ForceDirectories(R.Directory))
      throw EInOutError(SCannotCreateDir + R.Directory);
  }
  // Directory changes only when the result is true.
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

// OnShow runs before the dialog and OnClose after it, whether or not the dialog was confirmed. An
// exception from Show skips OnClose.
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
    // The filter index goes through a copy, so a cancel leaves FFilterIndex alone.
    int Index = FFilterIndex;
    // A factory that reports success but gives no names is treated as a cancel, leaving FileName
    // and Files unchanged.
    if (!DialogFactory()->FileDialog(*this, &Chosen, Index) || Chosen.Count() == 0) return false;
    // A name given without an extension takes the default one.
    std::string Ext = DefaultExtension(FDefaultExt);
    FFiles->Clear();
    for (int I = 0; I < Chosen.Count(); ++I) {
      std::string Name = Chosen[I];
      // Only names with an empty extension get the default one: with DefaultExt "*.txt", "a"
      // becomes "a.txt" while "a.log" stays as it is.
      if (!Ext.empty() && ExtractFileExt(Name).empty()) Name += "." + Ext;
      FFiles->Add(Name);
    }
    // FileName is the first chosen name, after the extension is added.
    FFileName = FFiles->Strings(0);
    // An index of 0 means no filter matched and keeps the previous FilterIndex.
    if (Index > 0) FFilterIndex = Index;
    return true;
  });
}

VX_CLASS_IMPL(TSaveDialog) {}

VX_CLASS_IMPL(TOpenPictureDialog) {}

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  // The filter starts as every picture kind GraphicFilter lists; it is then an ordinary Filter
  // value and can be replaced.
  SetFilter(GraphicFilter(TGraphic::StaticClass()));
}

VX_CLASS_IMPL(TSavePictureDialog) {}

// --- Print dialogs ---------------------------------------------------------------------------

namespace {

// The printer object's printers and the selected one's settings.
TPrintRequest PrinterRequest(bool Setup) {
  TPrinter* P = Printer();
  TPrintRequest R;
  R.Setup = Setup;
  // Read first: raises when no printer is listed, selects the default otherwise.
  R.Settings.Orientation = P->Orientation();
  R.Settings.Paper = P->PaperName();
  R.Settings.Copies = P->Copies();
  R.Settings.Collate = P->Collate();
  R.Settings.Duplex = P->Duplex();
  TStrings* Names = P->Printers();
  for (int I = 0; I < Names->Count(); ++I) R.Printers.push_back(Names->Strings(I));
  // Settings.Printer is the name at PrinterIndex(), which is valid after the reads above have
  // selected a printer.
  R.Settings.Printer = Names->Strings(P->PrinterIndex());
  // The callback holds the printer object's pointer. For the current printer it lists the papers
  // directly.
  R.Papers = [P](const std::string& Name) -> std::vector<std::string> {
    int Index = P->Printers()->IndexOf(Name);
    if (Index < 0) return {};
    if (Index == P->PrinterIndex()) return P->PaperNames();
    // Another printer's papers: select it for a moment, then put the set-up back.
    std::string Device, Driver, Port, Mode;
    // The current device is saved so that SetPrinter can restore it after another printer's papers
    // have been read.
    P->GetPrinter(Device, Driver, Port, Mode);
    P->SetPrinterIndex(Index);
    std::vector<std::string> Papers = P->PaperNames();
    P->SetPrinter(Device, Driver, Port, Mode);
    return Papers;
  };
  return R;
}

// The printer and settings of a confirmed dialog into the printer object.
void ApplyPrinterChoice(const TPrintRequest& R) {
  TPrinter* P = Printer();
  int Index = P->Printers()->IndexOf(R.Settings.Printer);
  // The printer is looked up by name, and a name not in the list raises EPrinter.
  if (Index < 0) throw EPrinter("Printer index out of range");
  // The printer is reselected only when it differs. This happens before the paper is set, so the
  // paper applies to the printer just chosen.
  if (Index != P->PrinterIndex()) P->SetPrinterIndex(Index);
  // An empty paper keeps the printer's own, and an unchanged one is not set again.
  if (!R.Settings.Paper.empty() && R.Settings.Paper != P->PaperName()) P->SetPaperName(R.Settings.Paper);
  P->SetOrientation(R.Settings.Orientation);
  P->SetCopies(R.Settings.Copies);
  P->SetCollate(R.Settings.Collate);
  P->SetDuplex(R.Settings.Duplex);
}

}  // namespace

VX_CLASS_IMPL(TPrintDialog) {
  P.Prop("Collate", &TPrintDialog::Collate, &TPrintDialog::SetCollate).Default(false);
  P.Prop("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies).Default(0);
  P.Prop("FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage).Default(0);
  P.Prop("MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage).Default(0);
  P.Prop("MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage).Default(0);
  P.Prop("Options", &TPrintDialog::Options, &TPrintDialog::SetOptions).Default(TPrintDialogOptions{});
  P.Prop("PrintRange", &TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange).Default(prAllPages);
  P.Prop("ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage).Default(0);
}

bool TPrintDialog::Execute() {
  return Run([this] {
    TPrintRequest R = PrinterRequest(false);
    // An FCopies of 0 keeps the printer's number of copies, while Collate always comes from the
    // component.
    if (FCopies > 0) R.Settings.Copies = FCopies;
    R.Settings.Collate = FCollate;
    R.Options = FOptions;
    R.PrintRange = FPrintRange;
    R.MinPage = FMinPage;
    R.MaxPage = FMaxPage;
    R.FromPage = FFromPage;
    R.ToPage = FToPage;
    if (!DialogFactory()->PrintDialog(R)) return false;
    // The printer object gets the choice first; if ApplyPrinterChoice throws, the properties keep
    // their old values.
    ApplyPrinterChoice(R);
    FCopies = R.Settings.Copies;
    FCollate = R.Settings.Collate;
    FPrintRange = R.PrintRange;
    FFromPage = R.FromPage;
    FToPage = R.ToPage;
    return true;
  });
}

VX_CLASS_IMPL(TPrinterSetupDialog) {}

bool TPrinterSetupDialog::Execute() {
  return Run([] {
    // Setup is true, so the dialog shows no page range and only the printer object changes.
    TPrintRequest R = PrinterRequest(true);
    if (!DialogFactory()->PrintDialog(R)) return false;
    ApplyPrinterChoice(R);
    return true;
  });
}

void RegisterDialogClasses() {
  // Registers the six concrete dialog classes by name; TCommonDialog is abstract and is not among
  // them.
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TOpenPictureDialog::StaticClass(),
                   TSavePictureDialog::StaticClass(), TPrintDialog::StaticClass(),
                   TPrinterSetupDialog::StaticClass()});
}

}  // namespace vx
