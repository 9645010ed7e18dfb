#include "ui/CodePageInput.h"

#include <QLineEdit>
#include <QValidator>

#include "ui/Controls.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// A text is acceptable when code page 1250 holds it, and never merely
// intermediate: the line edit undoes the change that made it invalid (and
// then tells that it rejected input; the text is kept for that).
class TCodePageValidator : public QValidator {
 public:
  explicit TCodePageValidator(QObject* Parent) : QValidator(Parent) {}
  State validate(QString& Input, int&) const override {
    std::string Ansi;
    if (TryFromQString(Input, Ansi)) return Acceptable;
    FRejected = Input;
    return Invalid;
  }
  const QString& Rejected() const { return FRejected; }

 private:
  mutable QString FRejected;
};

void Refuse(const QString& Text, const TTextRefusal& Refused) {
  if (Refused) Refused(DisplayFromQString(Text));
  else MessageBeep();
}

}  // namespace

bool TakeUserText(const QString& Text, std::string& Ansi, const TTextRefusal& Refused) {
  if (TryFromQString(Text, Ansi)) return true;
  Refuse(Text, Refused);
  return false;
}

void KeepToCodePage(QLineEdit* Edit, TTextRefusal Refused) {
  auto* Validator = new TCodePageValidator(Edit);
  Edit->setValidator(Validator);
  QObject::connect(Edit, &QLineEdit::inputRejected, Edit,
                   [Validator, Refused = std::move(Refused)] { Refuse(Validator->Rejected(), Refused); });
}

}  // namespace vx
