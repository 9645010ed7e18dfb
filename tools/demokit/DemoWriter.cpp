/*
 * RunDemoWriter checks the arguments, may stop early on a matching stamp, empties ROOT, runs the
 * caller's Write and stamps ROOT last through WriteDemoFile. Either a vx Exception or a
 * std::exception from those steps becomes exit code 1.
 */
#include "DemoWriter.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "rtl/Exceptions.h"
#include "rtl/TextConv.h"

namespace vx::demo {

namespace fs = std::filesystem;

void WriteDemoFile(const fs::path& File, const std::string& Bytes) {
  fs::create_directories(File.parent_path());
  std::ofstream Out(File, std::ios::binary);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  Out.close();
  // Checked after close, so a failing final flush is caught as well.
  if (!Out) throw std::runtime_error("cannot write " + File.string());
}

int RunDemoWriter(int argc, char** argv, const std::string& Name, const std::string& Version,
                  const std::function<void(const fs::path& Root)>& Write) {
  bool IfOutdated = false;
  std::string RootArg;
  // A second positional argument or any other dash option clears RootArg and ends the loop, so "a
  // b" and "-x a" both end in the usage message.
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg == "--if-outdated") IfOutdated = true;
    else if (RootArg.empty() && !Arg.empty() && Arg[0] != '-') RootArg = Arg;
    else RootArg.clear(), I = argc;
  }
  if (RootArg.empty()) {
    std::fprintf(stderr, "usage: %s [--if-outdated] ROOT\n", Name.c_str());
    return 2;
  }
  const fs::path Root = fs::absolute(RootArg);
  const fs::path Stamp = Root / "demo-version";
  if (IfOutdated && fs::exists(Stamp)) {
    std::ifstream In(Stamp);
    std::string Have;
    std::getline(In, Have);
    if (Have == Version) return 0;
  }
  try {
    fs::remove_all(Root);
    Write(Root);
    // Written last: if Write throws, remove_all has already taken the old stamp and none is left,
    // so the next --if-outdated run writes again.
    WriteDemoFile(Stamp, Version + "\n");
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s: %s\n", Name.c_str(), AnsiToUtf8(E.Message()).c_str());
    return 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s: %s\n", Name.c_str(), E.what());
    return 1;
  }
  return 0;
}

}  // namespace vx::demo
