// Tabula's settings: the values of one key of the current user's registry
// (the settings store of rtl/Registry.h). Every user of the key creates it
// when it is missing; value names are not case-sensitive.
#pragma once

#include <string>

namespace vx::tabula {

// "Software\Vornel\Dorodadudud".
extern const char* const SettingsKey;

// Writes each of the values that the program relies on with its default
// when it does not exist yet, and leaves the existing ones alone (a first
// start writes them all):
//   JavaPath         /usr/share/abevjava/abevjava.jar  (ABEVJava's Linux install)
//   AbevPath         C:\Program files\Abev 2006\Abev.exe (a Windows program, through drive C)
//   XmlPath          ProgramFolder + "Export"
//   ImpPath          ProgramFolder + "Bev"
//   BlackWhitePrint  0
//   BlockColorPrint  1
//   PagePer          1
// ProgramFolder is the program's folder with its trailing separator;
// nothing is added between it and the folder names. Raises the registry's
// error when the store cannot be written.
void WriteDefaultSettings(const std::string& ProgramFolder);

}  // namespace vx::tabula
