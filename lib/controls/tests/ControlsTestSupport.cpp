/*
 * Builds the white test forms the controls' tests use, optionally shown and activated, and reads
 * form files into a root component. Unknown properties are collected instead of stopping the load.
 */
#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "controls/VxControls.h"
#include "rtl/MemoryStream.h"
#include "rtl/ObjectText.h"
#include "rtl/Reader.h"
#include "testing/ui/UiTestSupport.h"

namespace vx::test {

std::unique_ptr<TForm> NewTestForm(int ClientWidth, int ClientHeight) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetClientSize(ClientWidth, ClientHeight);
  Form->SetColor(clWhite);
  return Form;
}

std::unique_ptr<TForm> ShownTestForm(int ClientWidth, int ClientHeight) {
  auto Form = NewTestForm(ClientWidth, ClientHeight);
  Form->AfterConstruction();
  Form->Show();
  QWidget* Win = Form->Widget()->window();
  Win->activateWindow();
  // After 2000 ms without activation, the test fails, but the form is still returned.
  EXPECT_TRUE(WaitUntil([&] { return Win->isActiveWindow(); }, 2000));
  return Form;
}

std::vector<std::string> LoadFormFile(TComponent* Root, const std::string& Data) {
  RegisterControlsClasses();
  // Data starting with "TPF0" is read as the binary stream itself. Any other data is converted
  // from text first.
  std::string Binary = Data.rfind("TPF0", 0) == 0 ? Data : ObjectTextToBinary(Data);
  TMemoryStream M;
  M.WriteBuffer(Binary.data(), static_cast<int64_t>(Binary.size()));
  M.SetPosition(0);
  std::vector<std::string> Unknown;
  TReader Reader(&M);
  // Each unpublished property is recorded as "Class.Property", and reading goes on.
  Reader.OnUnknownProperty = [&](TReader*, TPersistent* Instance, const std::string& Name) {
    Unknown.push_back(Instance->ClassName() + "." + Name);
  };
  Reader.ReadRootComponent(Root);
  return Unknown;
}

}  // namespace vx::test
