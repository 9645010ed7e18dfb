// Stand-ins for the classes of the tax-form files, with the published
// properties that the reference form holds, so that the run-time's tests and
// the fuzz drivers can read and write it without the visual classes. They
// keep a parent and children like controls do.
#pragma once

#include <string>
#include <vector>

#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/StringList.h"

namespace vx::standin {

VX_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient);
VX_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace);
VX_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter);
VX_ENUM(TNyOrientation, nyPortrait, nyLandscape);
VX_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut);
using TFontStyles = Set<TFontStyle>;

enum TColor : int32_t {};
const TIntegerIdents& IntegerIdentsOf(TColor);
constexpr TColor clBtnFace = static_cast<TColor>(static_cast<int32_t>(0x8000000F));
constexpr TColor clWindow = static_cast<TColor>(static_cast<int32_t>(0x80000005));
constexpr TColor clWindowText = static_cast<TColor>(static_cast<int32_t>(0x80000008));
constexpr TColor clNavy = static_cast<TColor>(0x800000);

enum TFontCharset : uint8_t {};
const TIntegerIdents& IntegerIdentsOf(TFontCharset);

class TFont : public TPersistent {
  VX_CLASS(TFont, TPersistent)

 public:
  void Assign(TPersistent* Source) override;
  TFontCharset Charset = static_cast<TFontCharset>(1);
  TColor Color = clWindowText;
  int Height = -11;
  std::string Name = "MS Sans Serif";
  TFontStyles Style;
};

// A control: parent, children, bounds; counts its Loaded calls.
class TStandIn : public TComponent {
  VX_CLASS(TStandIn, TComponent)

 public:
  explicit TStandIn(TComponent* AOwner) : TComponent(AOwner) {}
  ~TStandIn() override;

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return FParent; }
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void ReadState(TReader* Reader) override;
  void SetChildOrder(TComponent* Child, int Order) override;
  TStandIn* Child(int Index) const { return FChildren.at(static_cast<std::size_t>(Index)); }
  int ChildCount() const { return static_cast<int>(FChildren.size()); }

  int Left = 0, Top = 0, Width = 0, Height = 0, TabOrder = 0;
  TAlign Align = alNone;
  int LoadedCount = 0;
  bool LoadingWhenLoaded = false;

 protected:
  void Loaded() override;

 private:
  TStandIn* FParent = nullptr;
  std::vector<TStandIn*> FChildren;
};

#define VX_STANDIN(Name)                                           \
  class Name : public TStandIn {                                   \
    VX_CLASS(Name, TStandIn)                                       \
                                                                   \
   public:                                                         \
    explicit Name(TComponent* AOwner) : TStandIn(AOwner) {}

VX_STANDIN(TPanel)
  TBevelCut BevelOuter = bvRaised;
  TColor Color = clBtnFace;
};

class TNyTabSheet;
VX_STANDIN(TNyPageControl)
  TNyTabSheet* ActivePage = nullptr;
};

VX_STANDIN(TNyTabSheet)
  std::string Caption, PageIdent;
  bool DynamicPage = false;
  int ActiveDynPage = 1;
};

VX_STANDIN(TNyScrollBox)
};

VX_STANDIN(TNyPage)
  TNyOrientation Orientation = nyPortrait;
};

VX_STANDIN(TNyLabel)
  ~TNyLabel() override { delete Font; }
  bool IsFontStored() const { return !ParentFont; }
  std::string Caption;
  TFont* Font = new TFont;
  bool ParentFont = true;
};

VX_STANDIN(TNyPanel)
  std::string BlockIdent;
};

VX_STANDIN(TNyEdit)
  int Sorszam = 0, TxtLength = 0;
  bool EditCell = false;
  std::string Mask, Id;
  TAlignment Alignment = taLeftJustify;
};

VX_STANDIN(TNyMemo)
  ~TNyMemo() override { delete Lines; }
  TStringList* Lines = new TStringList;
};

class TCell : public TCollectionItem {
  VX_CLASS(TCell, TCollectionItem)

 public:
  explicit TCell(TCollection* Collection) : TCollectionItem(Collection) {}
  std::string Text;
};

class TCellsItem : public TCollectionItem {
  VX_CLASS(TCellsItem, TCollectionItem)

 public:
  explicit TCellsItem(TCollection* Collection)
      : TCollectionItem(Collection), Cells(this, TCell::StaticClass()) {}
  bool HasCells() const { return Cells.Count() > 0; }
  TOwnedCollection Cells;
  int Size = 20;
  std::string Ident;
};

VX_STANDIN(TNyGridEdit)
  std::string BlockIdent;
  TOwnedCollection Rows{this, TCellsItem::StaticClass()};
  TOwnedCollection Cols{this, TCellsItem::StaticClass()};
};

#undef VX_STANDIN

// Registers the stand-in classes (again is harmless).
void RegisterTaxFormStandIns();

}  // namespace vx::standin
