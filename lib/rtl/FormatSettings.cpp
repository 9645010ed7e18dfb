/*
 * Builds the fixed Hungarian settings and keeps the single process-wide copy, which FormatSettings
 * returns by reference and ResetFormatSettings overwrites.
 */
#include "rtl/FormatSettings.h"

namespace vx {

TFormatSettings HungarianFormatSettings() {
  TFormatSettings fs;
  fs.CurrencyString = "Ft";
  fs.CurrencyFormat = 3;  // "1 Ft"
  fs.NegCurrFormat = 8;   // "-1 Ft"
  fs.CurrencyDecimals = 2;
  fs.ThousandSeparator = '\xA0';  // the no-break space
  fs.DecimalSeparator = ',';
  fs.DateSeparator = '.';
  fs.TimeSeparator = ':';
  fs.ListSeparator = ';';
  fs.ShortDateFormat = "yyyy.MM.dd.";
  fs.LongDateFormat = "yyyy. MMMM d.";
  fs.TimeAMString = "de.";
  fs.TimePMString = "du.";
  fs.ShortTimeFormat = "H:mm";
  fs.LongTimeFormat = "H:mm:ss";
  fs.ShortMonthNames = {"jan.", "febr.", "márc.", "ápr.", "máj.", "jún.",
                        "júl.", "aug.", "szept.", "okt.", "nov.", "dec."};
  fs.LongMonthNames = {"január", "február", "március",   "április", "május",    "június",
                       "július", "augusztus", "szeptember", "október", "november", "december"};
  fs.ShortDayNames = {"V", "H", "K", "Sze", "Cs", "P", "Szo"};
  fs.LongDayNames = {"vasárnap", "hétfő", "kedd", "szerda", "csütörtök", "péntek", "szombat"};
  // Two-digit years fall from 50 years before the current year to 49 years after it.
  fs.TwoDigitYearCenturyWindow = 50;
  fs.FarEast = false;
  return fs;
}

TFormatSettings& FormatSettings() {
  // Created on the first call; the reference stays valid for the rest of the run.
  static TFormatSettings settings = HungarianFormatSettings();
  return settings;
}

// Assigns into the same object, so references taken earlier from FormatSettings see the reset
// values.
void ResetFormatSettings() { FormatSettings() = HungarianFormatSettings(); }

}  // namespace vx
