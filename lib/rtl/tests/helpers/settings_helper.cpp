// Test helper: a second program using the settings store. Usage:
//   settings_helper write KEY NAME VALUE   one string value under the current user's KEY
//   settings_helper many KEY PREFIX N      N string values PREFIX0 .. PREFIX<N-1>
//   settings_helper flood KEY              rewrites the value "Counter" and a long value, without end
#include <cstdlib>
#include <string>

#include "rtl/Registry.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  std::string mode = argv[1];
  vx::TRegistry reg;
  if (!reg.OpenKey(argv[2], true)) return 1;
  if (mode == "write" && argc == 5) {
    reg.WriteString(argv[3], argv[4]);
    return 0;
  }
  if (mode == "many" && argc == 5) {
    for (int i = 0, n = std::atoi(argv[4]); i < n; ++i) reg.WriteString(argv[3] + std::to_string(i), std::to_string(i));
    return 0;
  }
  if (mode == "flood") {
    std::string padding(20000, 'x');
    for (int i = 0;; ++i) {
      reg.WriteInteger("Counter", i);
      reg.WriteString("Padding", padding + std::to_string(i));
    }
  }
  return 64;
}
