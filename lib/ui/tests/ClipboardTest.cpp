// The clipboard: text in code page 1250 against the desktop's Unicode text,
// bytes that come back exactly, formats gathered between Open and Close,
// pictures both ways.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "rtl/Exceptions.h"
#include "ui/Clipbrd.h"
#include "ui/Graphics.h"
#include "ui/QtBridge.h"

namespace vx {
namespace {

QString DesktopText() { return QGuiApplication::clipboard()->text(); }
std::string Utf8Bytes(const char8_t* S) { return reinterpret_cast<const char*>(S); }

TEST(Clipboard, TextCrossesToTheDesktopAsUnicode) {
  TClipboard* C = Clipboard();
  C->SetAsText("Árvíztűrő tükörfúrógép");
  EXPECT_EQ(DesktopText(), QString::fromUtf8(u8"Árvíztűrő tükörfúrógép"));
  EXPECT_EQ(C->AsText(), "Árvíztűrő tükörfúrógép");
  EXPECT_EQ(C->GetBuffer(CF_TEXT), std::string("Árvíztűrő tükörfúrógép") + '\0');

  // Another program's text: what code page 1250 lacks reads "?"; the block ends with a zero byte.
  QGuiApplication::clipboard()->setText(QString::fromUtf8(u8"Ő → 12,5 €"));
  EXPECT_TRUE(C->HasFormat(CF_TEXT));
  EXPECT_EQ(C->AsText(), "Ő ? 12,5 €");
  EXPECT_EQ(C->GetBuffer(CF_TEXT), std::string("Ő ? 12,5 €") + '\0');

  C->Clear();
  EXPECT_FALSE(C->HasFormat(CF_TEXT));
  EXPECT_EQ(C->AsText(), "");
  EXPECT_EQ(C->GetBuffer(CF_TEXT), "");
}

TEST(Clipboard, BytesComeBackExactly) {
  TClipboard* C = Clipboard();
  // UTF-8 bytes under CF_TEXT (not code page 1250 text) with the zero byte and what follows it.
  const std::string Xml = Utf8Bytes(u8"<Saving><Item Name=\"Mentés\"/></Saving>") + '\0' + "x";
  C->SetBuffer(CF_TEXT, Xml.data(), Xml.size());
  EXPECT_EQ(C->GetBuffer(CF_TEXT), Xml);
  EXPECT_EQ(C->AsText(), Xml.substr(0, Xml.find('\0')));
  EXPECT_TRUE(DesktopText().startsWith("<Saving><Item Name=\"Ment"));

  // A format of our own; the next Set outside Open replaces it.
  const std::string Raw("\x00\x01\xff\x80", 4);
  C->SetBuffer(0xC123, Raw.data(), Raw.size());
  EXPECT_TRUE(C->HasFormat(0xC123));
  EXPECT_FALSE(C->HasFormat(CF_TEXT));
  EXPECT_EQ(C->GetBuffer(0xC123), Raw);
  C->SetAsText("1,25");
  EXPECT_FALSE(C->HasFormat(0xC123));
  EXPECT_EQ(C->GetBuffer(0xC123), "");
}

TEST(Clipboard, FormatsSetWhileOpenArriveTogetherAtTheLastClose) {
  TClipboard* C = Clipboard();
  C->SetAsText("régi");
  C->Open();
  C->Open();
  C->SetAsText("új");
  const char Own[] = "abc";
  C->SetBuffer(0xC200, Own, 3);
  EXPECT_EQ(DesktopText(), QString::fromUtf8(u8"régi"));  // nothing reached the desktop yet
  EXPECT_EQ(C->AsText(), "új");       // but reads see it
  C->Close();
  EXPECT_EQ(DesktopText(), QString::fromUtf8(u8"régi"));
  C->Close();
  EXPECT_EQ(DesktopText(), QString::fromUtf8(u8"új"));
  EXPECT_EQ(C->GetBuffer(0xC200), "abc");
  C->Close();  // one Close too many changes nothing
  EXPECT_EQ(C->AsText(), "új");

  C->Open();
  C->Clear();
  EXPECT_FALSE(C->HasFormat(CF_TEXT));
  C->Close();
  EXPECT_FALSE(C->HasFormat(CF_TEXT));
  EXPECT_FALSE(C->HasFormat(0xC200));
}

TEST(Clipboard, PicturesBothWays) {
  TClipboard* C = Clipboard();
  TBitmap Source;
  Source.SetSize(4, 3);
  Source.Canvas()->Brush()->SetColor(clRed);
  Source.Canvas()->FillRect(Rect(0, 0, 4, 3));
  Source.Canvas()->SetPixels(1, 2, clBlue);
  C->Assign(&Source);
  EXPECT_TRUE(C->HasFormat(CF_BITMAP));
  EXPECT_FALSE(C->HasFormat(CF_TEXT));
  QImage Desktop = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
  EXPECT_EQ(Desktop.size(), QSize(4, 3));
  EXPECT_EQ(Desktop.pixelColor(1, 2), QColor(Qt::blue));

  TBitmap Back;
  Back.Assign(C);
  ASSERT_EQ(Back.Width(), 4);
  ASSERT_EQ(Back.Height(), 3);
  EXPECT_EQ(Back.Canvas()->Pixels(1, 2), clBlue);
  EXPECT_EQ(Back.Canvas()->Pixels(3, 0), clRed);
  TPicture Picture;
  Picture.Assign(C);
  ASSERT_TRUE(Picture.Graphic());
  EXPECT_EQ(Picture.Graphic()->Width(), 4);

  // Errors: no picture to take; nothing to copy from an empty picture.
  C->SetAsText("szöveg");
  EXPECT_THROW(Back.Assign(C), EInvalidGraphic);
  EXPECT_EQ(Back.Width(), 4);
  TPicture Empty;
  EXPECT_THROW(C->Assign(&Empty), EConvertError);
  EXPECT_EQ(C->AsText(), "szöveg");
}

}  // namespace
}  // namespace vx
