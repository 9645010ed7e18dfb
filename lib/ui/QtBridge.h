// Private to lib/ui: the crossings between the layer's types and Qt's.
// Only lib/ui's own .cpp files include this header.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

#include "rtl/TextConv.h"
#include "ui/Graphics.h"

namespace vx {

// Creates the Qt application (once, on the main thread) with the fixed look:
// Fusion, the classic palette, the substituted default font, offscreen
// drawing when there is no display. argc and argv, when given, must live as
// long as the program.
void EnsureQtApplication(int* argc = nullptr, char** argv = nullptr);

// Ends the controls' mouse capture whenever a window of Qt's own that takes
// the mouse shows (once, when the application is made).
void ReleaseCaptureForPopups();

// Installs the Hungarian texts of Qt's own file dialog and of the standard
// buttons of Qt's own boxes (once, when the application is made).
void InstallHungarianQtTexts();

// Program text (code page 1250) to a Qt string and back.
inline QString ToQString(std::string_view Ansi) {
  std::u16string U = AnsiToUtf16(Ansi);
  return QString(reinterpret_cast<const QChar*>(U.data()), static_cast<qsizetype>(U.size()));
}
inline std::u16string_view Utf16Of(const QString& S) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(S.utf16()), static_cast<size_t>(S.size()));
}
inline std::string FromQString(const QString& S) { return Utf16ToAnsi(Utf16Of(S)); }
// A text from the user as program text only when code page 1250 holds all
// of it (true and Ansi set); an editor refuses it otherwise.
inline bool TryFromQString(const QString& S, std::string& Ansi) { return TryUtf16ToAnsi(Utf16Of(S), Ansi); }
// A text from the user as messages show it (FileNameForDisplay): what code
// page 1250 lacks written out as "<U+XXXX>".
inline std::string DisplayFromQString(const QString& S) { return FileNameForDisplay(S.toStdString()); }

// A colour as Qt draws it (system colours resolved; clNone transparent).
inline QColor ToQColor(TColor Color) {
  if (Color == clNone) return QColor(0, 0, 0, 0);
  int32_t C = ColorToRGB(Color);
  return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}
inline TColor FromQColor(const QColor& C) { return RGB(C.red(), C.green(), C.blue()); }
// 0xAARRGGBB as QImage stores it.
inline QRgb ToQRgb(TColor Color) { return ToQColor(Color).rgb(); }
// The grey level of a pixel by the system's weights (GrayLevel).
inline int GrayLevelOf(QRgb Pixel) { return GrayLevel(qRed(Pixel), qGreen(Pixel), qBlue(Pixel)); }

// Rectangles: ours exclude Right and Bottom, as QRect's width does.
inline QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
inline TRect FromQRect(const QRect& R) { return TRect{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()}; }

// The 32-bit format every bitmap draws in.
constexpr QImage::Format DrawFormat = QImage::Format_RGB32;

}  // namespace vx
