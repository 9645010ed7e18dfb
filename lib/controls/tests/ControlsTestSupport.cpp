#include "ControlsTestSupport.h"

namespace vx::test {

std::unique_ptr<TForm> NewTestForm(int ClientWidth, int ClientHeight) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetClientSize(ClientWidth, ClientHeight);
  Form->SetColor(clWhite);
  return Form;
}

}  // namespace vx::test
