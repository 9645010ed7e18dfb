#include "ui/CodePageInput.h"

#include <QLineEdit>
#include <QValidator>

#include "ui/Controls.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// A text is acceptable when code page 1250 holds it, and never merely
// intermediate: the line edit undoes the change that made it invalid.
class TCodePageValidator : public QValidator {
 public:
  explicit TCodePageValidator(QObject* Parent) : QValidator(Parent) {}
  State validate(QString& Input, int&) const override {
    std::string Ansi;
    return TryFromQString(Input, Ansi) ? Acceptable : Invalid;
  }
};

}  // namespace

bool TakeUserText(const QString& Text, std::string& Ansi) {
  if (TryFromQString(Text, Ansi)) return true;
  MessageBeep();
  return false;
}

void KeepToCodePage(QLineEdit* Edit) {
  Edit->setValidator(new TCodePageValidator(Edit));
  QObject::connect(Edit, &QLineEdit::inputRejected, Edit, [] { MessageBeep(); });
}

}  // namespace vx
