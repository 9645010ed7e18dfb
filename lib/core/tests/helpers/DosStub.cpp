// A stand-in for the programs that the command runner starts in the tests.
//   DosStub lines              output with CR, BS and LF, the last line without LF
//   DosStub sleep SECS MARKER  prints "start", sleeps, then prints a quarter
//                              megabyte (more than a pipe holds) and "late", and
//                              last creates the file MARKER
//   DosStub quiet MSECS        prints nothing and ends after MSECS milliseconds
//   DosStub env NAME           prints NAME=value of its environment
//   DosStub args ...           prints each argument between < and >
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void Put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "lines") {
    Put("one\rtw\n");
    Put("progress 10%\rprogress 20%\n");
    Put(std::string("abc\bd\n"));
    Put("x\b\b\byz\n");
    Put(std::string("nul\0l\n", 6));
    Put("last without a line feed");
    return 0;
  }
  if (mode == "sleep" && argc > 3) {
    Put("start\n");
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
    const std::string block(1023, 'x');
    for (int i = 0; i < 256; ++i) Put(block + "\n");
    Put("late\n");
    if (std::FILE* f = std::fopen(argv[3], "w")) std::fclose(f);
    return 0;
  }
  if (mode == "quiet" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  if (mode == "env" && argc > 2) {
    const char* value = std::getenv(argv[2]);
    Put(std::string(argv[2]) + "=" + (value ? value : "(unset)") + "\n");
    return 0;
  }
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) Put(std::string("<") + argv[i] + ">\n");
    return 0;
  }
  std::fprintf(stderr, "DosStub: unknown mode\n");
  return 2;
}
