// Owner-drawn pickers: TVxColorComboBox lists named colours, each with a
// swatch; TVxFontComboBox lists the font families of the screen, the
// printer or both, TrueType and device families marked with a small picture.
// Both stand on TOwnerDrawComboBox, which keeps its list owner-drawn in one
// of three kinds (drop-down, simple, drop-down list) and its items' height
// fitted to its font.
//
// Colour values are the class library's: 0x00BBGGRR, system colours as
// clBtnFace and kin. A value given in the form 0xFF0000nn (another spelling
// of system colour nn) is taken as that system colour.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "rtl/Set.h"
#include "ui/Graphics.h"
#include "ui/ListBoxes.h"

namespace vx {

class TStringList;

VX_ENUM(TOwnerDrawComboStyle, ocsDropDown, ocsSimple, ocsDropDownList);

class TOwnerDrawComboBox : public TCustomComboBox {
  VX_CLASS(TOwnerDrawComboBox, TCustomComboBox)

 public:
  explicit TOwnerDrawComboBox(TComponent* AOwner);
  TOwnerDrawComboStyle ComboStyle() const { return FComboStyle; }
  void SetComboStyle(TOwnerDrawComboStyle Value);
  // The larger of 9 and the font's character height + 1.
  virtual int GetItemHeight();
  virtual void PopulateList() {}

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void CMFontChanged(TMessage& Message) override;
  bool IsListStyle() const { return FComboStyle == ocsDropDownList; }
  bool Reading() const;

 private:
  TOwnerDrawComboStyle FComboStyle = ocsDropDownList;
};

VX_ENUM(TVxColorComboOption, coIncludeDefault, coIncludeNone);
using TVxColorComboOptions = Set<TVxColorComboOption>;

class TVxColorComboBox : public TOwnerDrawComboBox {
  VX_CLASS(TVxColorComboBox, TOwnerDrawComboBox)

 public:
  explicit TVxColorComboBox(TComponent* AOwner);
  ~TVxColorComboBox() override;

  // The colours listed, in order (default and none included).
  static const std::vector<TColor>& BuiltInColors();

  TColor ColorValue() const;
  void SetColorValue(TColor Value);
  TStringList* ColorNames() const { return FColorNames.get(); }
  void SetColorNames(TStrings* Value);
  bool DisplayNames() const { return FDisplayNames; }
  void SetDisplayNames(bool Value);
  TVxColorComboOptions Options() const { return FOptions; }
  void SetOptions(TVxColorComboOptions Value);
  // The colour of item Index.
  TColor Colors(int Index) const;
  void PopulateList() override;

 protected:
  void CreateWnd() override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void Change() override;
  void Click() override;

 private:
  std::string ColorName(int Position, TColor Color) const;
  void NamesChanged();

  TColor FColorValue = clBlack;
  std::unique_ptr<TStringList> FColorNames;
  bool FDisplayNames = true;
  TVxColorComboOptions FOptions;
};

VX_ENUM(TFontDevice, fdScreen, fdPrinter, fdBoth);
VX_ENUM(TFontListOption, foAnsiOnly, foTrueTypeOnly, foFixedPitchOnly, foNoOEMFonts, foOEMFontsOnly, foScalableOnly,
        foNoSymbolFonts);
using TFontListOptions = Set<TFontListOption>;

class TVxFontComboBox : public TOwnerDrawComboBox {
  VX_CLASS(TVxFontComboBox, TOwnerDrawComboBox)

 public:
  // Raises EResNotFound (message 397) when a marker picture is missing.
  explicit TVxFontComboBox(TComponent* AOwner);
  ~TVxFontComboBox() override;

  std::string FontName() const { return GetText(); }
  void SetFontName(const std::string& Value);
  TFontDevice Device() const { return FDevice; }
  void SetDevice(TFontDevice Value);
  TFontListOptions Options() const { return FOptions; }
  void SetOptions(TFontListOptions Value);
  bool TrueTypeOnly() const { return FOptions.Contains(foTrueTypeOnly); }
  void SetTrueTypeOnly(bool Value);
  bool UseFonts() const { return FUseFonts; }
  void SetUseFonts(bool Value);
  // The kind of item Index's family (RASTER_, DEVICE_, TRUETYPE_FONTTYPE)
  // and whether it is not a symbol font.
  unsigned FontType(int Index) const;
  bool NotSymbol(int Index) const;

  int GetItemHeight() override;
  void PopulateList() override;
  // The installed fonts changed: the list is made again.
  void FontsChanged();

 protected:
  void CreateWnd() override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void Change() override;
  void Click() override;

 private:
  void Relist();
  // The list made again, Name chosen in it (or kept as the text).
  void ListAgain(const std::string& Name);
  void FireChange();

  TFontDevice FDevice = fdScreen;
  TFontListOptions FOptions;
  bool FUseFonts = false;
  bool FUpdating = false;
  std::unique_ptr<TBitmap> FTrueTypeBmp, FDeviceBmp;
};

}  // namespace vx
