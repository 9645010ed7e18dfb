// Test helper: a child process for the process tests. Usage:
//   child_helper lines N CODE   N lines "out i" on stdout, one "err" on stderr, exit CODE
//   child_helper env NAME...    "NAME=value" (or "NAME unset") per name
//   child_helper args WORD...   "[WORD]" per argument
//   child_helper cwd            the working folder
//   child_helper sleep          never ends by itself
//   child_helper flood N FILE   N lines of output, then "done" into FILE
//   child_helper record FILE ARG...  writes each ARG to FILE as "<length>:<bytes>\n" (a stand-in DOS runner)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  std::string mode = argv[1];
  if (mode == "lines" && argc == 4) {
    int n = std::atoi(argv[2]);
    for (int i = 1; i <= n; ++i) std::printf("out %d\n", i);
    std::fflush(stdout);
    std::fprintf(stderr, "err\n");
    return std::atoi(argv[3]);
  }
  if (mode == "flood" && argc == 4) {
    int n = std::atoi(argv[2]);
    for (int i = 1; i <= n; ++i) std::printf("line %d of the flood\n", i);
    std::fflush(stdout);
    FILE* out = std::fopen(argv[3], "wb");
    if (!out) return 1;
    std::fputs("done", out);
    std::fclose(out);
    return 0;
  }
  if (mode == "env") {
    for (int i = 2; i < argc; ++i) {
      const char* value = std::getenv(argv[i]);
      if (value) {
        std::printf("%s=%s\n", argv[i], value);
      } else {
        std::printf("%s unset\n", argv[i]);
      }
    }
    return 0;
  }
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
  }
  if (mode == "cwd") {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return 1;
    std::printf("%s\n", buffer);
    return 0;
  }
  if (mode == "sleep") {
    for (;;) pause();
  }
  if (mode == "record" && argc >= 3) {
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    for (int i = 3; i < argc; ++i) std::fprintf(out, "%zu:%s\n", std::strlen(argv[i]), argv[i]);
    std::fclose(out);
    return 0;
  }
  return 64;
}
