/*
 * Builds one record per font name from the printer's or the screen's font list, in list order.
 * Each is marked raster or TrueType by name, symbol charset for three names, and fixed or variable
 * pitch as Qt reports it for the substituted name.
 */
#include "ui/FontFamilies.h"

#include <QFontDatabase>

#include "rtl/StringList.h"
#include "rtl/AnsiStrings.h"
#include "ui/Forms.h"
#include "ui/Printers.h"
#include "ui/QtBridge.h"

namespace vx {

std::vector<TFontFamily> EnumFontFamilies(bool Printer) {
  // Qt must exist before QFontDatabase can be asked about pitch.
  EnsureQtApplication();
  TStrings* Names = Printer ? vx::Printer()->Fonts() : Screen()->Fonts();
  std::vector<TFontFamily> Families;
  for (int I = 0; I < Names->Count(); ++I) {
    TFontFamily F;
    F.Name = Names->Strings(I);
    const bool Raster = SameText(F.Name, "MS Sans Serif") || SameText(F.Name, "MS Serif");
    F.FontType = Raster ? RASTER_FONTTYPE : TRUETYPE_FONTTYPE;
    for (const char* Symbol : {"Marlett", "Symbol", "Wingdings"})
      if (SameText(F.Name, Symbol)) F.Charset = SYMBOL_CHARSET;
    F.Pitch = QFontDatabase::isFixedPitch(ToQString(SubstituteFontName(F.Name))) ? fpFixed : fpVariable;
    Families.push_back(std::move(F));
  }
  return Families;
}

}  // namespace vx
