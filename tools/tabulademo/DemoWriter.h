// Writes the demo installation of the DOS suite that Tabula opens: a folder
// that is drive C of the programs, and the settings Tabula reads.
//
//   ROOT/c          drive C (VX_DRIVE_C)
//     TABULA\BER.INI        Tabula's system file; the folder is Tabula's own
//                           (VX_PROGRAM_DIR)
//     BER\FOMENU.INI        the main file: the years 2023 and 2024
//     BER\LOGIKAI.INI       logical names of the shared tables (BER\DATA)
//     BER\MEZOK.INI         the system's field definitions
//     BER\2023, BER\2024    each year's system file and field file
//     BER\CEGEK\*.INI       the companies; each company's logical names (.LOG)
//                           and data folder: Szemely and the TulDat* tables
//     BER\DATA              NyVany, TulDef, bIdoszak, the form files (.FRM)
//     BER\OMNIX             the table dictionary
//     BER\NYGEN.EXE, NYDEL.EXE  the generator and delete programs the kinds
//                           name (placeholders: the stand-ins run in their place)
//   ROOT/settings   the settings store (VX_SETTINGS_DIR), seeded
//
// Text files are in code page 852 with CR LF, as the DOS suite keeps them;
// tables and indexes are written by the DBF engine, and the generated form
// instances by the stand-in generator.
#pragma once

#include <string>

namespace vx::demo {

// The demo's layout version: a demo written by another version is written
// again.
extern const int DemoVersion;

// Writes the installation into Root (a Linux folder, program text), from the
// text files and form sources in SourceDir (files/ beside this file). Root
// must be missing, empty or an earlier demo (its c/ and settings/ are
// replaced). Needs the library started (StartSystemCtrl); VX_DRIVE_C and
// VX_SETTINGS_DIR point into Root while it runs and are restored after; the
// dictionary (SystemCtrl) is left open on the demo's system. Raises with the
// reason on any failure.
void WriteTabulaDemo(const std::string& Root, const std::string& SourceDir);

// Whether Root holds a demo of this version.
bool TabulaDemoIsCurrent(const std::string& Root);

}  // namespace vx::demo
