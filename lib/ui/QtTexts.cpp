// The texts that Qt's own file dialog shows (its labels, buttons, tool tips,
// menu, column titles and questions), in Hungarian: a translator that the
// application installs once. It answers only the contexts of the file dialog
// and of the standard buttons that Qt's own boxes carry; every other text of
// Qt stays as it is, and our own dialogs set their texts themselves.
#include <QCoreApplication>
#include <QTranslator>

#include <string>
#include <unordered_map>

#include "ui/QtBridge.h"

namespace vx {

namespace {

struct TQtText {
  const char* Context;
  const char* Source;  // as Qt asks for it (ASCII)
  const char* Text;    // program text, code page 1250
};

constexpr TQtText kTexts[] = {
    {"QFileDialog", "Look in:", "Hely:"},
    {"QFileDialog", "File &name:", "Fájl&név:"},
    {"QFileDialog", "Directory:", "Könyvtár:"},
    {"QFileDialog", "Files of type:", "Fájltípus:"},
    {"QFileDialog", "&Open", "&Megnyitás"},
    {"QFileDialog", "&Save", "M&entés"},
    {"QFileDialog", "&Choose", "&Kiválasztás"},
    {"QFileDialog", "Back", "Vissza"},
    {"QFileDialog", "Go back", "Vissza"},
    {"QFileDialog", "Forward", "Előre"},
    {"QFileDialog", "Go forward", "Előre"},
    {"QFileDialog", "Parent Directory", "Szülőkönyvtár"},
    {"QFileDialog", "Go to the parent directory", "Ugrás a szülőkönyvtárba"},
    {"QFileDialog", "Create New Folder", "Új mappa létrehozása"},
    {"QFileDialog", "Create a New Folder", "Új mappa létrehozása"},
    {"QFileDialog", "List View", "Lista"},
    {"QFileDialog", "Change to list view mode", "Lista"},
    {"QFileDialog", "Detail View", "Részletek"},
    {"QFileDialog", "Change to detail view mode", "Részletek"},
    {"QFileDialog", "Sidebar", "Helyek"},
    {"QFileDialog", "List of places and bookmarks", "Helyek és könyvjelzők"},
    {"QFileDialog", "Files", "Fájlok"},
    {"QFileDialog", "All Files (*)", "Minden fájl (*)"},
    {"QFileDialog", "Directories", "Könyvtárak"},
    {"QFileDialog", "&Rename", "Át&nevezés"},
    {"QFileDialog", "&Delete", "&Törlés"},
    {"QFileDialog", "Show &hidden files", "&Rejtett fájlok is"},
    {"QFileDialog", "&New Folder", "Ú&j mappa"},
    {"QFileDialog", "New Folder", "Új mappa"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Biztosan törli: '%1'?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?", "'%1' írásvédett.\nMégis törli?"},
    {"QFileDialog", "Could not delete directory.", "A könyvtár nem törölhető."},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nA fájl nem található.\nEllenőrizze a fájl nevét."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nA könyvtár nem található.\nEllenőrizze a könyvtár nevét."},
    {"QFileSystemModel", "Name", "Név"},
    {"QFileSystemModel", "Size", "Méret"},
    {"QFileSystemModel", "Type", "Típus"},
    {"QFileSystemModel", "Date Modified", "Módosítva"},
    {"QFileSystemModel", "Computer", "Számítógép"},
    {"QFileSystemModel", "Invalid filename", "Érvénytelen fájlnév"},
    {"QAbstractFileIconProvider", "Drive", "Meghajtó"},
    {"QAbstractFileIconProvider", "Folder", "Mappa"},
    {"QAbstractFileIconProvider", "File", "Fájl"},
    // The standard buttons of Qt's own boxes (the file dialog's questions).
    {"QPlatformTheme", "OK", "&Rendben"},
    {"QPlatformTheme", "Cancel", "Mégsem"},
    {"QPlatformTheme", "&Yes", "&Igen"},
    {"QPlatformTheme", "&No", "&Nem"},
    {"QPlatformTheme", "Open", "&Megnyitás"},
    {"QPlatformTheme", "Save", "M&entés"},
    {"QPlatformTheme", "Close", "&Bezárás"},
};

class THungarianQtTexts : public QTranslator {
 public:
  THungarianQtTexts() {
    for (const TQtText& T : kTexts) FTexts.emplace(Key(T.Context, T.Source), ToQString(T.Text));
  }
  QString translate(const char* Context, const char* Source, const char*, int) const override {
    if (!Context || !Source) return {};
    auto It = FTexts.find(Key(Context, Source));
    return It == FTexts.end() ? QString() : It->second;
  }
  bool isEmpty() const override { return false; }

 private:
  static std::string Key(const char* Context, const char* Source) {
    std::string K = Context;
    K += '\x1';
    K += Source;
    return K;
  }
  std::unordered_map<std::string, QString> FTexts;
};

}  // namespace

void InstallHungarianQtTexts() {
  static THungarianQtTexts Texts;  // lives as long as the application
  QCoreApplication::installTranslator(&Texts);
}

}  // namespace vx
