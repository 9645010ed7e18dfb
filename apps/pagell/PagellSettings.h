// Pagell's settings in the current user's registry: the polling interval,
// the printer slots (one subkey per slot, "1", "2", ...), the move of an older
// flat layout into slot keys, the input-file patterns, and the program's
// automatic start. The tray form, the settings window and the renderer read
// and write their values through these routines, under exactly these value
// names.
//
// Registry errors (a key that cannot be created, a value of another type)
// reach the caller as ERegistryException. Main thread only, as the program's
// windows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/Exceptions.h"

namespace vx {

// An input pattern that the settings window refuses; the message says why.
VX_DECLARE_EXCEPTION(EInputPatternError, Exception);

class TRegistry;

// The base key, "SOFTWARE\Vornel\Server\DosPrint".
extern const char* const PagellKey;

// Value names. The store finds names without regard to case; the settings
// window writes three of a slot's values in another spelling than the readers
// use, and both spellings are kept as they are.
namespace PagellValues {
// Under the base key.
constexpr const char* Refresh = "Refresh";  // 8-byte float, milliseconds
constexpr const char* PrinterCount = "PrinterCount";
// Under a slot's key, as read.
constexpr const char* Inputfile = "Inputfile";
constexpr const char* Fontname = "Fontname";
constexpr const char* Color = "Color";
constexpr const char* OutputPrinter = "OutputPrinter";
constexpr const char* DefaultSetup = "DefaultSetup";
constexpr const char* PrinterSetup = "PrinterSetup";
constexpr const char* LeftMargo = "LeftMargo";
constexpr const char* TopMargo = "TopMargo";
constexpr const char* CharScale = "CharScale";
constexpr const char* Proportional = "Proportional";
constexpr const char* Scale = "Scale";
constexpr const char* CharSpace = "CharSpace";
// As the settings window writes them (its controls' names without "ed").
constexpr const char* InputFile = "InputFile";
constexpr const char* FontName = "FontName";
constexpr const char* Outputprinter = "Outputprinter";
}  // namespace PagellValues

// The first slot's print file when it names none.
constexpr const char* DefaultInputFile = "c:\\lsttemp.lst";
// The printer choices before the installed printers: the default printer and
// the preview window.
constexpr const char* PrinterChoiceDefault = "Alapértelmezett";
constexpr const char* PrinterChoicePreview = "Előnézet";
// The polling interval in milliseconds while "Refresh" is absent.
constexpr int DefaultRefresh = 3000;
// The name of the automatic-start value.
constexpr const char* AutoStartName = "Pagell";

// The base key's path, and a slot's (index from 0): base + "\" + (index + 1).
std::string BaseKeyName();
std::string SlotKeyName(int SlotIndex);
// A registry object on the current user's root with that key open, created
// when missing.
std::unique_ptr<TRegistry> OpenBaseKey();
std::unique_ptr<TRegistry> OpenSlotKey(int SlotIndex);

// The ranges the settings window allows for a slot's numbers. A number read
// from a slot's key is brought to the nearer end of its range, so that a
// damaged or hand-made value never reaches the renderer's arithmetic.
struct TSlotRange {
  int Min, Max;
  int Clamp(int Value) const { return Value < Min ? Min : Value > Max ? Max : Value; }
};
constexpr TSlotRange MargoRange{0, 15};  // LeftMargo, TopMargo: millimetres
constexpr TSlotRange CharScaleRange{0, 100};
constexpr TSlotRange ScaleRange{0, 400};
constexpr TSlotRange CharSpaceRange{-20, 20};

// A slot's values, each with its default where it is absent and within its
// range.
struct TSlotSettings {
  std::string InputFile;  // the first slot: DefaultInputFile where empty
  std::string FontName = "Courier new";
  int Color = 0;
  std::string OutputPrinter = PrinterChoiceDefault;
  bool DefaultSetup = true;
  bool HasPrinterSetup = false;
  int LeftMargo = 0;
  int TopMargo = 0;
  int CharScale = 100;
  bool Proportional = false;
  int Scale = 100;
  int CharSpace = 0;
};
TSlotSettings ReadSlotSettings(int SlotIndex);

// The number of slots that polling visits ("PrinterCount", 0 when absent or
// negative) and that the settings window shows (at least 1).
int PollingSlotCount();
int SettingsSlotCount();

// The polling interval in milliseconds that "Refresh" holds, rounded; nullopt
// when it is absent or holds no usable interval (not a number, below 1 ms or
// beyond the timer's range).
std::optional<int> ReadRefresh();
void WriteRefresh(double Milliseconds);

// Write a slot's value when it is absent or holds something else (another
// value or another type); true when written. Booleans are stored as 0 and 1.
bool WriteSlotString(int SlotIndex, const std::string& Name, const std::string& Value);
bool WriteSlotInteger(int SlotIndex, const std::string& Name, int Value);
bool WriteSlotBool(int SlotIndex, const std::string& Name, bool Value);
void DeleteSlotValue(int SlotIndex, const std::string& Name);

// A new slot after the settings window's ones: "PrinterCount" grows by one.
// The new slot's index.
int AddSlot();
// Deletes a slot's key and moves the keys behind it one place forward
// ("3" becomes "2", ...); "PrinterCount" shrinks by one. Only while more than
// one slot exists; false otherwise (nothing changes).
bool DeleteSlot(int SlotIndex);

// At start, before anything else reads the settings: when "PrinterCount" is
// absent, moves the values of the older flat layout ("Inputfile",
// "Fontname", "OutputPrinter", "LeftMargo" and "TopMargo" with no suffix and
// with the suffixes "1" to "5", one group per printer file) into slot keys,
// numbering the groups that have values without gaps, and sets
// "PrinterCount" (at least 1). The flat values go only after every slot and
// the count are written, so a start that breaks off half-way repeats the
// move whole at the next start.
void MigrateSettings();

// The pattern a slot's print files are looked for under: its "Inputfile"
// without surrounding quotes; for the first slot DefaultInputFile where that
// is empty.
std::string SlotInputPattern(int SlotIndex);
// Text without the double quotes around it (a file-name edit quotes a name
// that holds blanks): the form in which a pattern is stored.
std::string UnquotePattern(std::string_view Text);
// Whether a pattern may stand as a slot's input file: it must name files in
// one folder. Empty when it may, else the reason (Hungarian, for the user):
// an empty pattern, a pattern that ends in a folder separator or names an
// existing folder, and wildcards in the folder part are refused.
std::string CheckInputPattern(const std::string& Pattern);
// The settings window's write of a slot's input file: the pattern without its
// quotes under "InputFile", when it changed; true when written. Raises
// EInputPatternError with CheckInputPattern's reason, and stores nothing,
// for a pattern it refuses.
bool WriteSlotInputFile(int SlotIndex, const std::string& Text);

// The program's automatic start with the session: the value Name (the
// program uses AutoStartName) under the local machine's Run key, holding the
// program's executable (quoted when its path holds a blank).
bool AutoStartExists(const std::string& Name);
void AutoStartAdd(const std::string& Name);
void AutoStartRemove(const std::string& Name);

}  // namespace vx
