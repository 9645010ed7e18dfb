// A window the X tests drag files from, as from a desktop's file manager: a
// press on it starts a drag of the files named in VX_DRAG_FILES (one a line)
// as a text/uri-list. It tells the test how the drag goes on its error
// output, one line each: "start" when the drag begins, "action N" whenever
// the window under the pointer takes (N > 0) or refuses (0) it, "end N" with
// the drop's result (N: the Qt drop action, 0 when nothing took the drop).
// It stands at the screen's lower right corner, clear of the programs'
// centred windows.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {

void Say(const char* What, int N = -1) {
  if (N < 0) std::fprintf(stderr, "%s\n", What);
  else std::fprintf(stderr, "%s %d\n", What, N);
  std::fflush(stderr);
}

class TDragSource : public QLabel {
 public:
  TDragSource() : QLabel("Drag me") {
    const char* Files = std::getenv("VX_DRAG_FILES");
    for (const QString& F : QString::fromLocal8Bit(Files ? Files : "").split('\n', Qt::SkipEmptyParts))
      FUrls.push_back(QUrl::fromLocalFile(F));
    setWindowTitle("Drag source");
    setAlignment(Qt::AlignCenter);
    setGeometry(1060, 880, 200, 120);
  }

 protected:
  void mousePressEvent(QMouseEvent* E) override {
    if (E->button() != Qt::LeftButton) return;
    auto* Data = new QMimeData;
    Data->setUrls(FUrls);
    auto* Drag = new QDrag(this);
    Drag->setMimeData(Data);
    QObject::connect(Drag, &QDrag::actionChanged, [](Qt::DropAction A) { Say("action", A); });
    Say("start");
    Say("end", Drag->exec(Qt::CopyAction));
  }

 private:
  QList<QUrl> FUrls;
};

}  // namespace

int main(int Argc, char** Argv) {
  QApplication App(Argc, Argv);
  TDragSource Source;
  Source.show();
  return App.exec();
}
