// Built into every program of a sanitizer build (the tests, the programs the
// X tests start, the tools), so that a run needs no environment of its own:
// `ctest` in the build folder and a program started by hand report the same.

// Leaks that are not ours. fontconfig keeps its configuration cache for the
// whole process (288 bytes that Qt's font database never hands back); it is
// freed by nobody, by design of the library. libdbus keeps a read buffer of
// the session bus connection that Qt's D-Bus thread opens for a program
// under X (1,032 bytes, allocated and dropped inside libdbus).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}

// Undefined behaviour ends the run (-fno-sanitize-recover); the stack says
// where it came from.
extern "C" const char* __ubsan_default_options() {
  return "print_stacktrace=1";
}
