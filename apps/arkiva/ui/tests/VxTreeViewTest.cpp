// The drop-target tree view: a desktop drop reports its files in order,
// whole, between one before and one after event; the view refuses drops
// while AcceptDropFiles is off, and the setting survives a new window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "arkiva/ui/VxTreeView.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Forms.h"

namespace vx {
namespace {

// Drops local files on the control's window as the desktop would; true
// when the window took the drop.
bool DropOn(TWinControl* Control, const std::vector<std::string>& Files) {
  QWidget* W = Control->Widget();
  QMimeData Data;
  QList<QUrl> Urls;
  for (const std::string& F : Files) Urls.push_back(QUrl::fromLocalFile(QString::fromStdString(F)));
  Data.setUrls(Urls);
  QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W, &Enter);
  if (!Enter.isAccepted()) return false;
  QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W, &Drop);
  return Drop.isAccepted();
}

TEST(VxTreeView, ADropReportsItsFilesInOrderBetweenOneBeforeAndOneAfter) {
  std::unique_ptr<TForm> Form(NewForm<TForm>(nullptr));
  auto* View = new TVxTreeView(Form.get());
  View->SetParent(Form.get());
  View->SetBounds(0, 0, 200, 150);
  Form->Show();
  std::vector<std::string> Log;
  View->OnBeforeDropFile = [&](TObject*) { Log.push_back("before"); };
  View->OnDropFile = [&](TObject*, const std::string& Name, int Index) {
    Log.push_back(std::to_string(Index) + " " + Name);
  };
  View->OnAfterDropFile = [&](TObject*) { Log.push_back("after"); };

  std::string Long = "/tmp/" + std::string(300, 'a') + ".txt";  // longer than 255: taken whole
  EXPECT_FALSE(DropOn(View, {"/tmp/a.txt"}));  // off by default: refused
  View->SetAcceptDropFiles(true);
  EXPECT_TRUE(DropOn(View, {"/tmp/a.txt", "/tmp/b b.txt", Long}));
  EXPECT_EQ(Log, (std::vector<std::string>{"before", "0 /tmp/a.txt", "1 /tmp/b b.txt", "2 " + Long, "after"}));

  View->SetAcceptDropFiles(false);
  EXPECT_FALSE(DropOn(View, {"/tmp/a.txt"}));
  View->SetAcceptDropFiles(true);
  View->RecreateWnd();
  Log.clear();
  EXPECT_TRUE(DropOn(View, {"/tmp/c.txt"}));
  EXPECT_EQ(Log.size(), 3u);
}

}  // namespace
}  // namespace vx
