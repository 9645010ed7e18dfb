/*
 * Holds a fixed table of user-facing messages, each row a key, a numeric code and a text, and
 * answers lookups by code, by key or by 1-based row number. Codes resolve to keys, and keys
 * resolve to texts, so every text lookup goes through GetMessageTextByKey. That function first
 * asks an optional caption hook, installed with SetMessageCaptionHook, and only falls back to the
 * table when the hook is absent or gives an empty string. A code or key with no row raises
 * Exception carrying message 51, whose text is itself looked up the same way and formatted with
 * the missing code or key.
 */
#include "core/MessageTable.h"

#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Variant.h"

namespace vx {
namespace {

// key, code, text. Ascending codes, gaps between the groups; keys unique
// without regard to case. The texts are code page 1250 once compiled.
constexpr EmRecord kMessages[] = {
    // Library errors
    {"VxErr_FileNothing", 1, "Nem létező file (%s)"},
    {"VxErr_DirNothing", 2, "Nem létező könyvtár (%s)"},
    {"VxErr_SystemNothing", 3, "Nem létező rendszer (%s)"},
    {"VxErr_YearNothing", 4, "Nem létező év (%s)"},
    {"VxErr_DatabaseNothing", 5, "Nem létező adatfile (%s)"},
    {"VxErr_LogFile", 6, "Nem azonosítható logikai név (%s)"},
    {"VxErr_RptSyserror", 7, "Report nyitási hiba - rendszer nem elérhető (%s)"},
    {"VxErr_RptFileerror", 8, "Report nyitási hiba - File nem elérhető (%s)"},
    {"VxErr_RptFieldserror", 9, "Report nyitási hiba - Mező nem elérhető (%s)"},
    {"VxErr_OpenedDataset", 11, "Nem állítható ha a Dataset nyitva van !"},
    // A post refused because another program changed the record since the
    // edit began (raised by the DBF engine; the user sees it).
    {"VxErr_RecordChanged", 13, "A rekordot közben egy másik program módosította!"},
    // Restore of saved data
    {"VXDataLoad_SavedSys", 21, "Rendszer :"},
    {"VXDataLoad_Saved", 22, "Mentés :"},
    {"VXDataLoad_SavedTime", 23, "Mentés ideje :"},
    {"VXDataLoad_SavedMod", 24, "Modul :"},
    {"VXDataLoad_DBDifferent", 25, "A mentés más adatbázisból készült!"},
    {"VXDataLoad_SystemDiff", 26, "A mentés más rendszerből készült!"},
    {"VXDataLoad_SavedError", 27, "Sérült mentést akar betölteni!"},
    {"VXDataLoad_NothingArj", 28, "Nem található az ARJ tömörítő program!"},
    {"VXDataLoad_NothingFile", 29, "Nem található a mentés állománya!"},
    {"VXDataLoad_ARJERROR", 30, "Hiba a kitömörítés közben!"},
    {"VXDataload_ValidateErr", 31, "A visszatöltött adatok ellenőrzése hibát talált!"},
    // Saving data
    {"VXDataSave_SaveOk", 41, "Mentés végrehajtva"},
    {"VXDataSave_Savenoexist", 42, "Nincs mit menteni!"},
    {"VXDataSave_SaveCancel", 43, "Mentés megszakítva"},
    {"VXDataSave_NothingArj", 44, "Nem található az ARJ tömörítő program!"},
    {"VXDataSave_SaveError", 45, "Mentés nem sikerült!"},
    {"VXDataSave_SaveMsg", 46, "A file nincs elmentve! Elmenti ?"},
    // Missing message
    {"VxMessageNotFound", 51, "Nem létező üzenet (%s)"},
    // Tagged-value type errors
    {"VxValueIntError", 61, "Tipus hiba (Int)"},
    {"VxValueNumError", 62, "Tipus hiba (Numerikus)"},
    {"VxValueLogError", 63, "Tipus hiba (Logikai)"},
    {"VxValueStrError", 64, "Tipus hiba (String)"},
    {"VxValueDateError", 65, "Tipus hiba (Dátum)"},
    {"VxValueMemoError", 66, "Tipus hiba (Memo)"},
    {"VxValueDimError", 67, "Tipus hiba (Tömb)"},
    {"VxValueArrayAcc", 68, "Tömb index hiba (%d)"},
    {"VxValueaClearError", 69, "Tipus hiba (aClear)"},
    {"VxValueaAddError", 70, "Tipus hiba (aAdd)"},
    {"VxValueaInsError", 71, "Tipus hiba (aIns)"},
    {"VxValueaFillError", 72, "Tipus hiba (aFill)"},
    {"VxValueaDelError", 73, "Tipus hiba (aDel)"},
    {"VxValueaSizeError", 74, "Tipus hiba (aSize)"},
    {"VxValueBlockError", 75, "Tipus hiba (Block)"},
    // Table save and restore
    {"VXBDESave_OpenError", 101, "FIGYELEM ! Nem megnyitható állomány ! Mentés nem sikerült !"},
    {"VXBDESave_LoadError", 102, "FIGYELEM ! A mentésből hiányzik, vagy sérült a(z) %s állomány !"},
    {"VXBDESave_LockError", 103, "FIGYELEM ! Valaki fogja a rendszert ! A visszatöltés nem lehetséges !"},
    // Compressed files
    {"VXCompress_ExistZip", 111, "Létező VNzip file-t nem tud felülírni !"},
    {"VXCompress_ErrorFile", 112, "Sérült a Vornel zip állomány!"},
    // Field input checks
    {"VXExtField_FieldNoEmpty", 151, "Mező kitöltése kötelező"},
    {"VXExtField_DateError", 152, "Hibás dátum"},
    {"VXExtField_NothingCode", 153, "Nem létező kód"},
    {"VXExtField_Edify", 154, "%s Javít ?"},
    {"VXExtAllField_Edify", 155, "%s\rJavít ?"},
    {"VXExtField_ExistsCode", 156, "Már létező kód"},
    // Navigator question
    {"VXDBNav_DeletingQuestion", 181, "Valóban törli a rekordot ?"},
    // Database connection, login and installation
    {"VXDBNotConnected", 201, "Nincs adatbázis kapcsolat"},
    {"VXSystemName", 202, "Rendszer"},
    {"VXUserName", 203, "Felhasználó"},
    {"VXPassword", 204, "Jelszó"},
    {"VXLogin", 205, "Bejelentkezés"},
    {"VXDBNotLogin", 206, "Nem létező felhasználó azonosító, vagy hibás jelszó"},
    {"VXDBLoginAccessDenided", 207, "Hozzáférés megtagadva"},
    {"VXSysNotInstalled", 208, "Nincs a %s rendszer installálva !"},
    {"VXSysFieldNotConnected", 209, "Nem található a VornelSys Component"},
    {"VXSysFieldNotOpen", 210, "Nincs nyitva a VornelSys Component"},
    {"VXSysFieldNotField", 211, "Nincs meg a %s mező az installban"},
    // Navigator hints; 225 to 229 are also captions of the data grid's popup
    // menu, worded as the menu shows them.
    {"VXDbNAvFirst", 221, "Első rekord"},
    {"VXDbNAvPrior", 222, "Előző rekord"},
    {"VXDbNAvNext", 223, "Következő rekord"},
    {"VXDbNAvLast", 224, "Utolsó rekord"},
    {"VXDbNAvAdd", 225, "Új Rekord"},
    {"VXDbNAvDel", 226, "Rekord Törlés"},
    {"VXDbNAvEdit", 227, "Rekord Javítás"},
    {"VXDbNAvPost", 228, "Változások mentése"},
    {"VXDbNAvCancel", 229, "Változások elhagyása"},
    {"VXDbNAvRefresh", 230, "Adatok frissítése"},
    {"VXDbNAvTFirst", 231, "Első tétel"},
    {"VXDbNAvTPrior", 232, "Előző tétel"},
    {"VXDbNAvTNext", 233, "Következő tétel"},
    {"VXDbNAvTLast", 234, "Utolsó tétel"},
    {"VXDbNAvTAdd", 235, "Új tétel"},
    {"VXDbNAvTDel", 236, "Tétel törlése"},
    {"VXDbNAvTEdit", 237, "Tétel javítása"},
    {"VXDbNAvTPost", 238, "Tétel mentése"},
    {"VXDbNAvTCancel", 239, "Tétel módosításának elvetése"},
    {"VXDbNAvTRefresh", 240, "Tételek frissítése"},
    // Data modes
    {"VXDataDelete", 241, "Törlés"},
    {"VXDataAdd", 242, "Felvitel"},
    {"VXDataEdit", 243, "Javítás"},
    {"VXDataBrowse", 244, "Böngészés"},
    {"VXDataTetelDelete", 245, "Tétel törlés"},
    {"VXDataTetelAdd", 246, "Tétel felvitel"},
    {"VXDataTetelEdit", 247, "Tétel javítás"},
    // Refused operations
    {"VXNotAllowedEdit", 248, "Javítás nem engedélyezett"},
    {"VXNotAllowedInsert", 249, "Felvitel nem engedélyezett"},
    {"VXNotAllowedPost", 250, "Mentés nem engedélyezett"},
    {"VXNotAllowedDelete", 251, "Törlés nem engedélyezett"},
    {"VXNotAllowedCancel", 252, "Elvetés nem engedélyezett"},
    {"VXNotAllowedTetelEdit", 253, "Tétel javítás nem engedélyezett"},
    {"VXNotAllowedTetelInsert", 254, "Tétel felvitel nem engedélyezett"},
    {"VXNotAllowedTetelPost", 255, "Tétel mentés nem engedélyezett"},
    {"VXNotAllowedTetelDelete", 256, "Tétel törlés nem engedélyezett"},
    {"VXNotAllowedTetelCancel", 257, "Tétel elvetés nem engedélyezett"},
    // Business questions and checks
    {"VXCopySzla", 260, "Valóban másolni akarja a számlát?"},
    {"VXStornoSzla", 261, "Valóban stornózni akarja a számlát?"},
    {"VXStornoBizonylat", 262, "Valóban stornózni akarja a bizonylatot?"},
    {"VXDeleteDay", 263, "Valóban törölni akarja a napot?"},
    {"VxUjIrszam", 264, "Új irányítószám! Felveszi ?"},
    {"VXKotelezoVevonev", 265, "A vevő nevének megadása kötelező!"},
    {"VXErrCsomagolasiEgyseg", 266, "Hibás csomagolási egység!"},
    {"VXErrMozgasnemNov", 267, "A mozgásnem nem növelő!"},
    {"VXErrMozgasnemCsok", 268, "A mozgásnem nem csökkentő!"},
    {"VXErrKod", 269, "Hibás kód!"},
    // Editor texts
    {"sOverWrite", 302, "OK ha felülírja a %s file-t"},
    {"sUntitled", 303, "Névtelen"},
    {"sModified", 304, "Módosítva"},
    {"sColRowInfo", 305, "Sor: %3d   Oszlop: %3d"},
    // Dictionary and general texts, dialog buttons
    {"SysCaptionNotFound", 311, "A %s felirat nem található"},
    {"SysFormNotFound", 312, "A %s form nincs az installációban"},
    {"SysFormAccessDenied", 313, "A %s form használata nem engedélyezett"},
    {"SysCtrlCodeError", 314, "Hibás vezérlő kód"},
    {"SysYearNotFound", 315, "A %s év nincs az installációban"},
    {"SysSetupNotFound", 316, "A %s setup nincs az installációban"},
    {"SysDatabaseNotFound", 317, "A %s database nincs az installációban"},
    {"SysTablesNotFound", 318, "A %s table nincs az installációban"},
    {"SysExistsDatabase", 319, "Mér létező adatbázis név (%s)"},
    {"SysCaptionBackroundColor", 321, "Felirat háttérszíne"},
    {"SysCaptionFont", 322, "Felirat betűtípusa"},
    {"SysColumnBackroundColor", 323, "Oszlop háttérszíne"},
    {"SysColumnFont", 324, "Oszlop betűtípusa"},
    {"SysColumnHidden", 325, "Oszlop elrejtése"},
    {"SysColumnVisible", 326, "Oszlop megjelenítése"},
    {"SysColumnLeftJustify", 327, "Balra igazítás"},
    {"SysColumnCenter", 328, "Középre igazítás"},
    {"SysColumnRightJustify", 329, "Jobbra igazítás"},
    {"SysCompanyNotFound", 330, "Nincs ilyen cég (%s)"},
    {"SysCompanyNotInstalled", 331, "A cég nincs installálva !"},
    {"SysGroupFooterLabel", 332, "%s összesen :"},
    {"SysGroupFooterLabel2", 333, "Mindösszesen :"},
    {"SysGroupHeadLabel", 334, "%s : %s  %s"},
    {"SysGroupBackroundColor", 335, "Csoport háttérszíne"},
    {"SysGroupFont", 336, "Csoport betűtípusa"},
    {"Sys_Yes", 337, "Igen"},
    {"Sys_No", 338, "Nem"},
    {"SysPrinting", 339, "Nyomtatás..."},
    {"SysParameterNotFound", 340, "Nem létező paraméter (%s)"},
    {"SysModulNotFound", 341, "Nem létező modul (%s)"},
    {"SysFloatRangeError", 342, "Nem megfelelő érték (%n - %n)"},
    {"SysIntegerRangeError", 343, "Nem megfelelő érték (%d - %d)"},
    {"Sys_True", 344, "Igaz"},
    {"Sys_False", 345, "Hamis"},
    {"SysNotImplemented", 380, "Nincs megvalósítva"},
    {"SysOutOfResources", 381, "Elfogytak az erőforrások"},
    {"SysOSError", 382, "OS Error (%d): %s "},
    {"SysOKButton", 383, "Igen"},
    {"SysCancelButton", 384, "Mégse"},
    {"SysYesButton", 385, "Igen"},
    {"SysNoButton", 386, "Nem"},
    {"SysHelpButton", 387, "Segítség"},
    {"SysCloseButton", 388, "Bezárás"},
    {"SysIgnoreButton", 389, "Kihagy"},
    {"SysRetryButton", 390, "Újra"},
    {"SysAbortButton", 391, "Megszakít"},
    {"SysAllButton", 392, "Mind"},
    {"SysOpenError", 393, "Megnyitási hiba (%s)"},
    {"SysCreateError", 394, "Létrehozási hiba (%s)"},
    {"SysReadError", 395, "Olvasási hiba"},
    {"SysWriteError", 396, "Írási hiba (%s)"},
    {"SysResNotFound", 397, "Resource nincs (%s)"},
    {"SysPrevYear", 398, "Előző év"},
    {"SysPrevMonth", 399, "Előző hónap"},
    {"SysNextMonth", 400, "Következő hónap"},
    {"SysNextYear", 401, "Következő év"},
    {"SysDateDlgTitle", 402, "Naptár"},
    {"SysInsertLineError", 403, "Sor beszúrása nem sikerült"},
    {"SysBrowse", 404, "Browse"},
    {"SysDefaultFilter", 405, "*.*"},
    {"SysInvalidFilename", 406, "Helytelen file név (%s)"},
    {"SysOutOfRange", 407, "Határon kívüli érték (%d,%d)"},
    {"SysSelectDirCap", 408, "Könyvtár kiválasztása"},
    {"SysCalculator", 409, "Számológép"},
    {"SysCalcError", 410, "Számolási hiba"},
    {"SysNothingPropName", 411, "Nem létező azonosító (%s)"},
    {"SysSaveChanges", 412, "Menti a módosítást %s?"},
    {"SysOverWrite", 413, "OK ha felülírja a %s file-t"},
    {"SysUntitled", 414, "Névtelen"},
    {"SysModified", 415, "Módosítva"},
    {"SysColRowInfo", 416, "Sor: %3d   Oszlop: %3d"},
    {"SysInvalidPropertyValue", 417, "Érvénytelen tulajdonság érték"},
    {"SysRichEditLoadFail", 418, "A szöveg betöltése nem sikerült"},
    {"SysRichEditSaveFail", 419, "A szöveg mentése nem sikerült"},
    {"SysDeleteOldFields", 420, "Ez a művelet törli a régi mezőket\r\nTovább?"},
    {"SysMnuTest", 421, "Teszt"},
    {"SysMnuFieldsEditor", 422, "Mezőszerkesztő..."},
    {"SysMnuRetriveFields", 423, "Mezők lekérése"},
    {"SysMnuRetriveDBColumns", 424, "Adatbázis oszlopok lekérése"},
    // Data-access refusals
    {"AdoCannotDelete", 451, "Nem törölhető"},
    {"AdoCannotUpdate", 452, "Nem módosítható"},
    {"AdoCannotInsert", 453, "Nem bővíthető"},
    {"AdoNoRecordsAffected", 454, "AdoNoRecordsAffected"},
    // Grid, filter, find and input validation
    {"emPrintMessage", 480, "Nyomtatás..."},
    {"emErrSaveChanges", 482, "A módosítások mentése nem sikerült!"},
    {"emDeleteWarning", 483, "Valóban törölni akarod a(z) %s táblát?"},
    {"emEmptyWarning", 484, "Valóban üríteni akarod a(z) %s táblát?"},
    {"emTitle", 485, "Fejléc"},
    {"emData", 486, "Adat"},
    {"emTitleCaption", 487, "Fejléc szövege"},
    {"emTitleAlignment", 488, "Fejléc igazítása"},
    {"emTitleColor", 489, "Fejléc színe"},
    {"emTitleFont", 490, "Fejléc betűtípusa"},
    {"emWidth", 491, "Szélesség"},
    {"emWidthFix", 492, "Rögzített szélesség"},
    {"emAlignLeft", 493, "Balra"},
    {"emAlignRight", 494, "Jobbra"},
    {"emAlignCenter", 495, "Középre"},
    {"emApplyAll", 496, "Mindegyikre"},
    {"emStrEqual", 497, "= egyenlő"},
    {"emStrNonEqual", 498, "<> nem egyenlő"},
    {"emStrNonMore", 499, "nem nagyobb"},
    {"emStrNonLess", 500, "nem kisebb"},
    {"emStrLessThan", 501, "< kisebb"},
    {"emStrLargeThan", 502, "> nagyobb"},
    {"emStrExist", 503, "üres"},
    {"emStrNonExist", 504, "nem üres"},
    {"emStrIn", 505, "listában"},
    {"emStrBetween", 506, "között"},
    {"emStrLike", 507, "tartalmazza"},
    {"emStrOR", 508, "VAGY"},
    {"emStrAND", 509, "ÉS"},
    {"emStrField", 510, "Mező"},
    {"emStrCondition", 511, "Feltétel"},
    {"emStrValue", 512, "Érték"},
    {"emStrAddCondition", 513, " A következő feltétel megadása:"},
    {"emStrSelection", 514, " A rekord kijelölése a következő feltétel szerint:"},
    {"emStrAddToList", 515, "Hozzáadás a listához"},
    {"emStrEditInList", 516, "Lista szerkesztése"},
    {"emStrDeleteFromList", 517, "Törlés a listából"},
    {"emStrTemplate", 518, "Szürő dialógus"},
    {"emStrFLoadFrom", 519, "Betölt..."},
    {"emStrFSaveAs", 520, "Mentés más néven.."},
    {"emStrFDescription", 521, "Lerás"},
    {"emStrFFileName", 522, "Állomány név"},
    {"emStrFCreate", 523, "Létrehozva: %s"},
    {"emStrFModify", 524, "Módosítva: %s"},
    {"emStrFProtect", 525, "Írásvédett"},
    {"emStrFProtectErr", 526, "Védett állomány!"},
    {"emInsertRecord", 527, "Rekord beszúrás"},
    {"emCopyRecord", 528, "Rekord másolás"},
    {"emFilterRecord", 529, "Rekord szűrés"},
    {"emFindRecord", 530, "Rekord keresés"},
    {"emPrintRecord", 531, "Rekord nyomtatás"},
    {"emExportRecord", 532, "Rekord exportálás"},
    {"emChoice", 533, "Rekord kijelölés"},
    {"emAllChoice", 534, "Összes kijelölése"},
    {"emClear", 535, "jelölés törlése"},
    {"emAllClear", 536, "Összes jelölés törlése"},
    {"emDeleteRecordQuestion", 537, "Törlöd a rekordot?"},
    {"emDeleteMultipleRecordsQuestion", 538, "Valóban törölni akarod a kijelölt rekordokat?"},
    {"emRecordNotFound", 539, "nincs találat"},
    {"emFirstName", 540, "Első"},
    {"emPriorName", 541, "Előző"},
    {"emNextName", 542, "Következő"},
    {"emLastName", 543, "Utolsó"},
    {"emInsertName", 544, "Beszúrás"},
    {"emCopyName", 545, "Másolás"},
    {"emDeleteName", 546, "Törlés"},
    {"emEditName", 547, "Javítás"},
    {"emFilterName", 548, "Szűrés"},
    {"emFindName", 549, "Keresés"},
    {"emPrintName", 550, "Nyomtatás"},
    {"emExportName", 551, "Exportálás"},
    {"emPostName", 552, "Mentés"},
    {"emCancelName", 553, "Elvetés"},
    {"emRefreshName", 554, "Frissítés"},
    {"emChoiceName", 555, "Kijelölés"},
    {"emClearName", 556, "Kijelölés törlése"},
    {"emBtnOk", 557, "Rendben"},
    {"emBtnCancel", 558, "Mégsem"},
    {"emBtnLoad", 559, "Tölt"},
    {"emBtnSave", 560, "Ment"},
    {"emBtnCopy", 561, "Másol"},
    {"emBtnPaste", 562, "Beilleszt"},
    {"emBtnClear", 563, "Töröl"},
    {"emRecNo", 564, " # "},
    {"emRecOf", 565, " / "},
    {"emMenuLine", 566, "-"},
    {"etValidNumber", 567, "érvényes szám"},
    {"etValidInteger", 568, "érvényes egész szám"},
    {"etValidDateTime", 569, "érvényes dátum/idő"},
    {"etValidDate", 570, "érvényes dátum"},
    {"etValidTime", 571, "érvényes idő"},
    {"etValid", 572, "érvényes"},
    {"etIsNot", 573, "nem egy"},
    {"etOutOfRange", 574, "Az érték %s az értékhatáron kívül esik %s..%s"},
    {"emdbanOf", 575, ""},
    {"emNoDataToDisplay", 576, "<Nincs adat>"},
    {"emChoices", 577, "Rekordok kijelölése"},
    {"emColumnPosSave", 578, "Az oszlop helyzetének mentése"},
    {"emColumnPosRestore", 579, "Az oszlop helyzetének visszaállítása"},
    {"emSetting", 580, "Beállítások"},
    {"emFilter", 581, "Szűrő"},
    {"emSearch", 582, "Keresés"},
    {"emExcelExport", 583, "Exportálás Excel-be"},
    {"emWordExport", 584, "Exportálás Word-be"},
    {"emClipboardExport", 585, "Exportálás vágólapra"},
    {"emTxtExport", 586, "Exportálás szöveg file-ba"},
    {"emRTFExport", 587, "Exportálás RTF file-ba"},
    {"emHtmlExport", 588, "Exportálás HTML file-ba"},
    {"emDataExport", 589, "Adatok exportálása"},
    {"emChangeCheck", 590, "Módosítások ellenőrzése"},
    {"emExport", 591, "Exportálás"},
    {"emDataNotSaved", 592, "Az adatok nincsenek elmentve!"},
    {"emInBlockerror", 593, "Blokkon kívüli utasítás (%s)"},
    {"emNothingVariable", 594, "Nem létező változó (%s)"},
    {"emCommentNotEnd", 595, "Megjegyzés nincs lezárva"},
    {"emBlockNotEnd", 596, "Blokk nincs lezárva (%s)"},
    {"emStringNotEnd", 597, "String nincs lezárva"},
    {"emSyntaxError", 598, "Szintaktikus hiba (%s)"},
    {"emAllInField", 599, "Összes mezőben"},
    {"emInField", 600, "mezőben"},
    {"emOptions", 601, "Opciók"},
    {"emDirection", 602, "Irány"},
    {"emFindFirst", 603, "Első rekord keresés"},
    {"emFindCurrent", 604, "Aktuális pozíciótól"},
    {"emCaseSensitive", 605, "Kisbetű nem számít"},
    {"emBeginingOfString", 606, "String eleji egyezőség"},
    {"emExactlyCoincidence", 607, "Teljes egyezőség"},
    {"emAnyPosition", 608, "Résztring"},
    {"emSearching", 609, "Keresés..."},
    {"emColumnFilter", 610, "Szűrés"},
    {"emColumnSearch", 611, "Keresés"},
    {"emSablon", 612, "Sablon"},
    {"emFilterAll", 613, "(Mind)"},
    {"emFilterExtend", 614, "(Egyéni...)"},
    {"emFilterEmpty", 615, "(Üres)"},
    {"emFilterNotEmpty", 616, "(Nem Üres)"},
    {"emFilterNull", 617, "(Null)"},
    {"emFilterNotNull", 618, "(Nem Null)"},
    {"emEasyFilter", 619, "Egyszerű szűrés"},
    {"emExtendFilter", 620, "Bővített szűrés"},
    {"emManualFilter", 621, "Egyéni feltétel"},
    {"emNothingHelpFile", 622, "Help file nem létezik (%s)!"},
    {"emDefaultPrinter", 623, "Alapértelmezett nyomtató"},
};

// The row count is computed from the array at compile time, so adding or removing a row needs no
// other edit. Row numbers handed out by FindMessageByCode and FindMessageByKey run from 1 to this
// count.
constexpr int kMessageCount = static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0]));
// This key must stay in the table. RaiseNotFound looks up its text by key, and with no hook
// caption a missing row would make that lookup raise the not-found error again and recurse.
constexpr const char* kMessageNotFoundKey = "VxMessageNotFound";  // message 51

// Stays nullptr until SetMessageCaptionHook installs a function. While it is null, every text
// comes straight from the table.
TMessageCaptionHook gCaptionHook = nullptr;

// Message 51 goes through the caption override like any other, so a
// dictionary can reword the missing-message error too.
[[noreturn]] void RaiseNotFound(std::string_view What) {
  // For example, FindMessageByCode(999) ends here with What = "999". It throws "Nem létező üzenet
  // (999)", or the hook's wording of key 51 with "999" formatted in.
  throw Exception(Format(GetMessageTextByKey(kMessageNotFoundKey), {Variant(What)}));
}

}  // namespace

// Returns the hook it replaces so a caller can put it back later. Passing nullptr turns the
// override off and leaves only the table texts.
TMessageCaptionHook SetMessageCaptionHook(TMessageCaptionHook Hook) {
  TMessageCaptionHook previous = gCaptionHook;
  gCaptionHook = Hook;
  return previous;
}

// This is the number of rows, not the highest code: codes have gaps between groups, so the count
// is smaller than the last code.
int MessageCount() { return kMessageCount; }

// Number is a 1-based row number as returned by the Find functions, and the caller keeps it within
// 1..MessageCount(). Index Number - 1 is read directly.
const EmRecord& MessageRow(int Number) { return kMessages[Number - 1]; }

// Returns the 1-based row number of the row with this code, not the code itself. Codes and row
// numbers differ because the codes leave gaps.
int FindMessageByCode(int Code) {
  // Scans from the last row to the first, so if two rows shared a code the later row would be the
  // one returned. With the table's ascending, distinct codes, the first match is the only match.
  for (int i = kMessageCount; i >= 1; --i)
    if (kMessages[i - 1].Code == Code) return i;
  // Reached only when no row has the code. RaiseNotFound never returns, which is why the function
  // needs no return after the loop.
  RaiseNotFound(std::to_string(Code));
}

// Returns the 1-based row number of the key's row. The search is the same backward scan as for
// codes.
int FindMessageByKey(std::string_view Key) {
  // SameText ignores case, so "vxerr_filenothing" finds the row stored as "VxErr_FileNothing".
  // This is why keys must be unique without regard to case.
  for (int i = kMessageCount; i >= 1; --i)
    if (SameText(kMessages[i - 1].Key, Key)) return i;
  // The missing key itself, as given with its original case, becomes the %s of message 51.
  RaiseNotFound(Key);
}

// Maps a code to its key so that the hook, which is keyed by name, can override texts asked for by
// code. Raises the not-found error when the code has no row.
std::string MessageKeyOf(int Code) { return kMessages[FindMessageByCode(Code) - 1].Key; }

// The hook is asked first, so a key absent from the table still yields text when the hook knows
// it. The table, and with it the not-found error, is reached only when the hook stays silent.
std::string GetMessageTextByKey(std::string_view Key) {
  if (gCaptionHook != nullptr) {
    std::string caption = gCaptionHook(Key);
    // An empty string from the hook means "no override". A message can therefore never be reworded
    // to an empty text this way.
    if (!caption.empty()) return caption;
  }
  // Falls back to the table's text. When the key has no row, FindMessageByKey raises instead.
  return kMessages[FindMessageByKey(Key) - 1].Text;
}

// Goes code to key to text, so a hook caption registered for the key also replaces the text asked
// for by number. For example, code 1 resolves to "VxErr_FileNothing", then to its caption or its
// table text. An unknown code raises before the hook is consulted.
std::string GetMessageText(int Code) { return GetMessageTextByKey(MessageKeyOf(Code)); }

// Fills the text's placeholders from Args in order. For example, code 343 with Args {1, 9} turns
// "Nem megfelelő érték (%d - %d)" into "Nem megfelelő érték (1 - 9)". Text from the hook is
// formatted the same way, so an override should keep the placeholders.
std::string FormatMessageText(int Code, const std::vector<Variant>& Args) {
  return Format(GetMessageText(Code), Args);
}

}  // namespace vx
