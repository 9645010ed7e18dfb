// shot: renders a form read from a form file to a PNG picture, drawn
// offscreen by the visual layer exactly as the programs draw it (paint-copy
// state, fixed colours and fonts), so that a form can be looked at without
// running its program.
//
//   shot [--frame] FORMFILE OUTPUT.png
//
// The form file is the binary stream (TPF0) or its text notation. Every
// class it names must be registered by the visual layer; the form's event
// handlers are left unbound (their lines are dropped), and properties that
// no class publishes are listed on the error output. --frame draws the
// window's classic frame and caption around the client area.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "rtl/ObjectText.h"
#include "rtl/Prompt.h"
#include "rtl/TextConv.h"
#include "ui/Forms.h"
#include "ui/Snapshot.h"

namespace {

// The text notation without the lines that bind events to handlers
// ("OnClick = Button1Click"): the handlers belong to the program, not here.
std::string WithoutHandlers(const std::string& Text) {
  static const std::regex Binding(R"(^\s*On[A-Z][A-Za-z0-9_]*\s*=\s*[A-Za-z_][A-Za-z0-9_]*\s*$)");
  std::istringstream In(Text);
  std::string Line, Out;
  while (std::getline(In, Line)) {
    std::string Plain = Line;
    if (!Plain.empty() && Plain.back() == '\r') Plain.pop_back();
    if (!std::regex_match(Plain, Binding)) Out += Line + "\n";
  }
  return Out;
}

}  // namespace

int main(int argc, char** argv) {
  bool Frame = false;
  std::vector<std::string> Args;
  for (int I = 1; I < argc; ++I) {
    std::string A = argv[I];
    if (A == "--frame") Frame = true;
    else Args.push_back(A);
  }
  if (Args.size() != 2) {
    std::fprintf(stderr, "usage: shot [--frame] FORMFILE OUTPUT.png\n");
    return 2;
  }
  try {
    vx::Application()->Initialize(argc, argv);
    vx::SetPromptHandler(nullptr);
    vx::RegisterUiClasses();
    std::ifstream In(Args[0], std::ios::binary);
    if (!In) throw std::runtime_error("cannot read " + Args[0]);
    std::string Input((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::string Text = Input.compare(0, 4, "TPF0") == 0 ? vx::ObjectBinaryToText(Input) : Input;
    vx::TForm Form(nullptr);
    Form.LoadFromText(WithoutHandlers(Text), [](vx::TPersistent* Instance, const std::string& Name) {
      std::fprintf(stderr, "shot: %s has no property %s (skipped)\n", vx::AnsiToUtf8(Instance->GetNamePath()).c_str(),
                   vx::AnsiToUtf8(Name).c_str());
    });
    auto Picture = vx::SnapshotControl(&Form, Frame);
    vx::SaveBitmapAsPng(Picture.get(), vx::FileNameFromDisk(Args[1]));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "shot: %s\n", vx::AnsiToUtf8(E.what()).c_str());
    return 1;
  }
  return 0;
}
