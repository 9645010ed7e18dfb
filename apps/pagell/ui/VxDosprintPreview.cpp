#include "pagell/ui/VxDosprintPreview.h"

#include <algorithm>
#include <cmath>

#include "rtl/ClassBuilder.h"
#include "rtl/StringList.h"
#include "ui/Printers.h"

namespace vx {

VX_CLASS_IMPL(TVxDosPrintPreview) {}

TVxDosPrintPreview::TVxDosPrintPreview(TVxDosPrint* Renderer)
    : FOwnRenderer(Renderer ? nullptr : std::make_unique<TVxDosPrint>(nullptr)),
      FRenderer(Renderer ? Renderer : FOwnRenderer.get()),
      FImage(std::make_unique<TBitmap>()) {
  FRenderer->OnNewPage = [this](TObject*) { Changed(); };
  FRenderer->OnPageResize = [this](TObject*, int, int) {
    if (OnResize) OnResize(this);
  };
}

TVxDosPrintPreview::~TVxDosPrintPreview() {
  if (!FOwnRenderer) {
    FRenderer->OnNewPage = nullptr;
    FRenderer->OnPageResize = nullptr;
  }
}

void TVxDosPrintPreview::OpenFile(const std::string& FileName) {
  FCurrentPage = 1;
  try {
    FRenderer->RenderToImage(FileName, FImage.get(), nullptr, true);
  } catch (...) {
    Changed();
    throw;
  }
  Changed();
}

void TVxDosPrintPreview::ShowPage(int Page) {
  if (Page < 1 || Page > FRenderer->PageCount()) return;  // the buttons do not offer it
  FCurrentPage = Page;
  FRenderer->RenderPage(FCurrentPage);
  Changed();
}

void TVxDosPrintPreview::First() { ShowPage(1); }
void TVxDosPrintPreview::Prior() { ShowPage(FCurrentPage - 1); }
void TVxDosPrintPreview::Next() { ShowPage(FCurrentPage + 1); }
void TVxDosPrintPreview::Last() { ShowPage(FRenderer->PageCount()); }

void TVxDosPrintPreview::ZoomIn() {
  if (!Buttons().ZoomIn) return;
  FRenderer->SetZoom(FRenderer->Zoom() + ZoomStep);
  FRenderer->RenderPage(FCurrentPage);
  Changed();
}

void TVxDosPrintPreview::ZoomOut() {
  if (!Buttons().ZoomOut) return;
  FRenderer->SetZoom(FRenderer->Zoom() - ZoomStep);
  FRenderer->RenderPage(FCurrentPage);
  Changed();
}

void TVxDosPrintPreview::PrintWith(int Copies, int First, int Last) {
  TPrinter* P = Printer();
  FRenderer->SetDefaultPrinter(P->Printers()->Strings(P->PrinterIndex()));
  P->SetCopies(Copies);
  FRenderer->PrintRange(First, Last);
}

void TVxDosPrintPreview::PrintAll(int Copies) { PrintWith(Copies, -1, -1); }
void TVxDosPrintPreview::PrintPages(int From, int To, int Copies) { PrintWith(Copies, From, To); }
void TVxDosPrintPreview::PrintSelection(int Copies) { PrintWith(Copies, FCurrentPage, FCurrentPage); }

TVxDosPrintPreview::TButtons TVxDosPrintPreview::Buttons() const {
  const int Count = FRenderer->HasFile() ? FRenderer->PageCount() : 0;
  const bool Pages = Count > 0;
  TButtons B;
  B.First = B.Prior = Pages && FCurrentPage != 1;
  B.Next = B.Last = FCurrentPage < Count;
  B.ZoomIn = Pages && FRenderer->Zoom() < MaxZoom;
  B.ZoomOut = Pages && FRenderer->Zoom() > MinZoom;
  B.Print = B.PrinterSetup = B.ImageVisible = Pages;
  return B;
}

std::string TVxDosPrintPreview::PageText() const {
  return "Lap : " + std::to_string(FCurrentPage) + "/" + std::to_string(FRenderer->HasFile() ? FRenderer->PageCount() : 0);
}

std::string TVxDosPrintPreview::ZoomText() const { return "Zoom :" + std::to_string(FRenderer->Zoom()) + " %"; }

TSize TVxDosPrintPreview::PanelSize() const { return {FImage->Width() + 32, FImage->Height() + 32}; }

TPoint TVxDosPrintPreview::PanelPlace(TSize ClientSize, TSize Panel) {
  return {std::max(0, static_cast<int>(std::nearbyint((ClientSize.cx - Panel.cx) / 2.0))),
          std::max(0, static_cast<int>(std::nearbyint((ClientSize.cy - Panel.cy) / 2.0)))};
}

void TVxDosPrintPreview::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace vx
