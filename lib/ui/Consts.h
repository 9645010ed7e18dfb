// The visual layer's own user texts: the class library's resource strings as
// a Hungarian installation of it has them. Captions of the message boxes and
// their buttons, of the button kinds, of the open, save, folder and print
// dialogs, and the questions these dialogs and the data grid ask. The texts of
// the library core's message table come from there; these are the ones the
// class library itself shows. Program text: code page 1250 once compiled.
#pragma once

namespace vx {

// Message box titles by box type.
inline constexpr const char* SMsgDlgWarning = "Figyelmeztetés";
inline constexpr const char* SMsgDlgError = "Hiba";
inline constexpr const char* SMsgDlgInformation = "Információ";
inline constexpr const char* SMsgDlgConfirm = "Megerősítés";

// Buttons: of the message boxes, of the button kinds and of the dialogs.
inline constexpr const char* SOKButton = "&Rendben";
inline constexpr const char* SCancelButton = "Mégsem";
inline constexpr const char* SYesButton = "&Igen";
inline constexpr const char* SNoButton = "&Nem";
inline constexpr const char* SHelpButton = "Segítség";
inline constexpr const char* SCloseButton = "&Bezárás";
inline constexpr const char* SAbortButton = "&Megszakítás";
inline constexpr const char* SRetryButton = "Ú&jra";
inline constexpr const char* SIgnoreButton = "&Kihagyás";
inline constexpr const char* SAllButton = "&Mind";
inline constexpr const char* SNoToAllButton = "Mindre n&em";
inline constexpr const char* SYesToAllButton = "Mindre i&gen";

// The open, save and folder dialogs (the labels and buttons of Qt's file
// dialog are in ui/QtTexts.cpp).
inline constexpr const char* SOpenTitle = "Megnyitás";
inline constexpr const char* SSaveAsTitle = "Mentés másként";
inline constexpr const char* SSelectDirCap = "Könyvtár kiválasztása";
// After the name of a file that exists.
inline constexpr const char* SReplaceFileQuestion = " már létezik.\nLecseréli?";
inline constexpr const char* SCreateDirQuestion = "A megadott könyvtár nem létezik. Létrehozza?";
inline constexpr const char* SCannotCreateDir = "A könyvtár nem hozható létre: ";

// The picture dialogs' filter: all kinds first, then each registered kind.
inline constexpr const char* SAllFilter = "Minden";
inline constexpr const char* SVBitmaps = "Bitképek";
inline constexpr const char* SVIcons = "Ikonok";

// The print and printer set-up dialogs.
inline constexpr const char* SPrintTitle = "Nyomtatás";
inline constexpr const char* SPrintSetupTitle = "Nyomtató beállítása";
inline constexpr const char* SPrinterGroup = "Nyomtató";
inline constexpr const char* SPrinterName = "&Név:";
inline constexpr const char* SPaperSize = "Papír&méret:";
inline constexpr const char* SOrientation = "Tájolás:";
inline constexpr const char* SPortrait = "&Álló";
inline constexpr const char* SLandscape = "&Fekvő";
inline constexpr const char* SCopies = "&Példányszám:";
inline constexpr const char* SCollate = "Szét&válogatás";
inline constexpr const char* SDuplex = "&Kétoldalas:";
inline constexpr const char* SDuplexNone = "Nincs";
inline constexpr const char* SDuplexLongEdge = "Hosszú él mentén";
inline constexpr const char* SDuplexShortEdge = "Rövid él mentén";
inline constexpr const char* SPrintRange = "Nyomtatási tartomány";
inline constexpr const char* SPrintAll = "Ö&sszes";
inline constexpr const char* SPrintPages = "&Oldalak";
inline constexpr const char* SPrintSelection = "Ki&jelölt rész";
inline constexpr const char* SPageFrom = "ettől:";
inline constexpr const char* SPageTo = "eddig:";

// The data grid's delete questions.
inline constexpr const char* SDeleteRecordQuestion = "Törli a rekordot?";
inline constexpr const char* SDeleteMultipleRecordsQuestion = "Törli az összes kijelölt rekordot?";

}  // namespace vx
