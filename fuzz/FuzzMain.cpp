// The project's own coverage-guided mutation fuzzer: the main program of
// every driver in this folder. A driver defines
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
//
// (the libFuzzer interface, so a driver also links with libFuzzer where a
// compiler with the code page option has it). The libraries are built by
// g++ with -fsanitize-coverage=trace-pc: every basic block calls
// __sanitizer_cov_trace_pc below, which counts the edge from the previous
// block in a map. An input that reaches a new edge, or an edge a new number
// of times (in AFL's buckets), joins the corpus and is mutated further. This
// file itself is built without the coverage calls.
//
//   fuzz_X [-max_total_time=S] [-runs=N] [-max_len=N] [-timeout=S] [-seed=N]
//          [-dict=FILE] [-artifact_prefix=P] CORPUS_DIR [SEED_DIR...]
//   fuzz_X FILE...        runs each file once (to reproduce a finding)
//
// New inputs are written to the first folder. A finding (AddressSanitizer
// or UndefinedBehaviorSanitizer report, an exception that escapes the
// driver, an abort() of a driver's own check, a leak, a run longer than the
// time-out) is saved as
// <prefix>crash-/leak-/timeout-<hash> and ends the program with exit code 1.
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
// In the sanitizer run-time, though GCC's headers do not declare it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, size_t),
                                                         void (*Free)(const volatile void*));

namespace {

constexpr size_t MapSize = 1 << 16;
uint8_t Counters[MapSize];
uintptr_t PreviousBlock = 0;

}  // namespace

// Called by every instrumented basic block of the libraries and drivers.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
  const uintptr_t Block = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  const uintptr_t Hash = (Block * 0x9E3779B97F4A7C15ull) >> 48;
  ++Counters[(Hash ^ PreviousBlock) & (MapSize - 1)];
  PreviousBlock = Hash >> 1;
}

// A finding ends the run; allocations far beyond any input's needs are one.
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=2048:allocator_may_return_null=0:hard_rss_limit_mb=4096:detect_leaks=1";
}

namespace {

std::string ArtifactPrefix;
std::string Current;  // the input being run
volatile sig_atomic_t Running = 0;

std::string HashOf(const std::string& Data) {
  uint64_t H = 1469598103934665603ull;
  for (unsigned char C : Data) H = (H ^ C) * 1099511628211ull;
  char Text[17];
  std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(H));
  return Text;
}

// Writes the current input as a finding with only async-signal-safe calls.
void SaveFinding(const char* Kind) {
  const std::string Path = ArtifactPrefix + Kind + "-" + HashOf(Current);
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (Fd >= 0) {
    const ssize_t Written = ::write(Fd, Current.data(), Current.size());
    ::close(Fd);
    if (Written == static_cast<ssize_t>(Current.size())) {
      const std::string Line = "fuzz: " + std::string(Kind) + " input saved as " + Path + "\n";
      [[maybe_unused]] ssize_t N = ::write(2, Line.data(), Line.size());
    }
  }
}

void OnDeath() {
  if (Running) SaveFinding("crash");
}

// A driver's own check that fails ends the run with abort(): the input is a
// finding too.
void OnAbort(int) {
  if (Running) SaveFinding("crash");
  Running = 0;
  ::signal(SIGABRT, SIG_DFL);
  ::raise(SIGABRT);
}

void OnTerminate() {
  std::fprintf(stderr, "fuzz: an exception escaped the driver\n");
  try {
    if (std::exception_ptr E = std::current_exception()) std::rethrow_exception(E);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "fuzz: %s: %s\n", typeid(E).name(), E.what());
  } catch (...) {
  }
  SaveFinding("crash");
  Running = 0;
  std::abort();
}

void OnAlarm(int) {
  const char Text[] = "fuzz: the run took longer than the time-out\n";
  [[maybe_unused]] ssize_t N = ::write(2, Text, sizeof Text - 1);
  SaveFinding("timeout");
  ::_exit(1);
}

// Mallocs and frees of one run: a run that leaves more allocated than it
// found is checked for leaks.
long Allocations = 0;
void OnMalloc(const volatile void*, size_t) { ++Allocations; }
void OnFree(const volatile void*) { --Allocations; }

struct TOptions {
  double MaxTotalTime = 0;
  long Runs = -1;
  size_t MaxLen = 64 * 1024;
  unsigned Timeout = 20;
  uint64_t Seed = 0;
  std::string Dict;
  std::vector<std::string> Paths;
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions O;
  O.Seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    auto Value = [&](const char* Name) -> const char* {
      const size_t N = std::strlen(Name);
      return A.compare(0, N, Name) == 0 ? A.c_str() + N : nullptr;
    };
    if (const char* V = Value("-max_total_time=")) O.MaxTotalTime = std::atof(V);
    else if (const char* V = Value("-runs=")) O.Runs = std::atol(V);
    else if (const char* V = Value("-max_len=")) O.MaxLen = static_cast<size_t>(std::atol(V));
    else if (const char* V = Value("-timeout=")) O.Timeout = static_cast<unsigned>(std::atoi(V));
    else if (const char* V = Value("-seed=")) O.Seed = std::strtoull(V, nullptr, 10);
    else if (const char* V = Value("-dict=")) O.Dict = V;
    else if (const char* V = Value("-artifact_prefix=")) ArtifactPrefix = V;
    else if (A.size() > 1 && A[0] == '-') std::fprintf(stderr, "fuzz: option %s ignored\n", A.c_str());
    else O.Paths.push_back(A);
  }
  return O;
}

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The dictionary: one token a line, taken as it stands ("\n" ends it; \xHH
// and \\ are escapes so that a token can hold any byte).
std::vector<std::string> ReadDictionary(const std::string& Path) {
  std::vector<std::string> Tokens;
  std::ifstream In(Path, std::ios::binary);
  for (std::string Line; std::getline(In, Line);) {
    std::string Token;
    for (size_t I = 0; I < Line.size(); ++I) {
      if (Line[I] == '\\' && I + 3 < Line.size() && Line[I + 1] == 'x') {
        Token += static_cast<char>(std::stoi(Line.substr(I + 2, 2), nullptr, 16));
        I += 3;
      } else if (Line[I] == '\\' && I + 1 < Line.size() && Line[I + 1] == '\\') {
        Token += '\\';
        ++I;
      } else {
        Token += Line[I];
      }
    }
    if (!Token.empty()) Tokens.push_back(Token);
  }
  return Tokens;
}

class TFuzzer {
 public:
  TFuzzer(const TOptions& Options) : O(Options), Random(Options.Seed) {
    if (!O.Dict.empty()) Dictionary = ReadDictionary(O.Dict);
  }

  // Runs one input; true when it reached something new.
  bool Run(const std::string& Input) {
    Current = Input;
    std::memset(Counters, 0, sizeof Counters);
    PreviousBlock = 0;
    Allocations = 0;
    Running = 1;
    alarm(O.Timeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Current.data()), Current.size());
    alarm(0);
    Running = 0;
    ++Runs;
    if (Allocations > 0 && __lsan_do_recoverable_leak_check()) {
      SaveFinding("leak");
      std::exit(1);
    }
    bool New = false;
    for (size_t I = 0; I < MapSize; ++I) {
      if (Counters[I] == 0) continue;
      const uint8_t Bucket = BucketOf(Counters[I]);
      if ((Seen[I] & Bucket) == 0) {
        if (Seen[I] == 0) ++Edges;
        Seen[I] |= Bucket;
        New = true;
      }
    }
    return New;
  }

  void Loop(const std::string& CorpusDir, const std::vector<std::string>& Seeds) {
    for (const std::string& S : Seeds)
      if (Run(S)) Corpus.push_back(S);
    if (Corpus.empty()) Corpus.push_back(std::string());
    std::printf("fuzz: %zu seed inputs, %zu kept, %zu edges\n", Seeds.size(), Corpus.size(), Edges);
    const auto Start = std::chrono::steady_clock::now();
    auto Elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); };
    double LastReport = 0;
    while ((O.Runs < 0 || Runs < O.Runs) && (O.MaxTotalTime <= 0 || Elapsed() < O.MaxTotalTime)) {
      std::string Input = Corpus[Random() % Corpus.size()];
      const int Steps = 1 + static_cast<int>(Random() % 8);
      for (int K = 0; K < Steps; ++K) Mutate(Input);
      if (Input.size() > O.MaxLen) Input.resize(O.MaxLen);
      if (Run(Input)) {
        Corpus.push_back(Input);
        if (!CorpusDir.empty()) {
          std::ofstream Out(std::filesystem::path(CorpusDir) / HashOf(Input), std::ios::binary);
          Out.write(Input.data(), static_cast<std::streamsize>(Input.size()));
        }
      }
      if (Elapsed() - LastReport >= 10) {
        LastReport = Elapsed();
        Report(Elapsed());
      }
    }
    Report(Elapsed());
    std::printf("fuzz: done, nothing found\n");
  }

 private:
  static uint8_t BucketOf(uint8_t Count) {
    if (Count <= 3) return static_cast<uint8_t>(1 << (Count - 1));
    if (Count <= 7) return 8;
    if (Count <= 15) return 16;
    if (Count <= 31) return 32;
    if (Count <= 127) return 64;
    return 128;
  }

  void Report(double Seconds) {
    std::printf("fuzz: %ld runs, %zu in corpus, %zu edges, %.0f runs/s\n", Runs, Corpus.size(), Edges,
                Seconds > 0 ? static_cast<double>(Runs) / Seconds : 0.0);
    std::fflush(stdout);
  }

  size_t Pick(size_t N) { return N == 0 ? 0 : Random() % N; }

  void Mutate(std::string& S) {
    static const int64_t Interesting[] = {0, 1, -1, 2, 0x20, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
                                          0x10000, 0x7FFFFFFF, INT32_MIN, 1000, 1024, 65535, 0x2020};
    switch (Random() % 12) {
      case 0:  // flip a bit
        if (!S.empty()) S[Pick(S.size())] ^= static_cast<char>(1 << (Random() % 8));
        break;
      case 1:  // set a byte
        if (!S.empty()) S[Pick(S.size())] = static_cast<char>(Random());
        break;
      case 2:  // set a byte to a notable value
        if (!S.empty()) S[Pick(S.size())] = static_cast<char>(Interesting[Random() % std::size(Interesting)]);
        break;
      case 3: {  // a little-endian 16- or 32-bit notable value
        const size_t Width = Random() % 2 ? 2 : 4;
        if (S.size() < Width) break;
        const int64_t V = Interesting[Random() % std::size(Interesting)];
        const size_t At = Pick(S.size() - Width + 1);
        for (size_t I = 0; I < Width; ++I) S[At + I] = static_cast<char>(V >> (8 * I));
        break;
      }
      case 4: {  // insert random bytes
        const size_t N = 1 + Pick(8);
        std::string Bytes;
        for (size_t I = 0; I < N; ++I) Bytes += static_cast<char>(Random());
        S.insert(Pick(S.size() + 1), Bytes);
        break;
      }
      case 5: {  // erase a stretch
        if (S.empty()) break;
        const size_t At = Pick(S.size());
        S.erase(At, 1 + Pick(std::min<size_t>(S.size() - At, 64)));
        break;
      }
      case 6: {  // copy a stretch over another place
        if (S.size() < 2) break;
        const size_t From = Pick(S.size()), To = Pick(S.size());
        const size_t N = 1 + Pick(std::min(S.size() - From, S.size() - To));
        S.replace(To, N, S.substr(From, N));
        break;
      }
      case 7: {  // duplicate a stretch in place
        if (S.empty()) break;
        const size_t At = Pick(S.size());
        const size_t N = 1 + Pick(std::min<size_t>(S.size() - At, 32));
        S.insert(At, S.substr(At, N));
        break;
      }
      case 8: {  // splice with another input
        const std::string& Other = Corpus[Pick(Corpus.size())];
        if (Other.empty()) break;
        const size_t Cut = Pick(S.size() + 1), From = Pick(Other.size());
        S = S.substr(0, Cut) + Other.substr(From, 1 + Pick(Other.size() - From));
        break;
      }
      case 9:
      case 10: {  // a dictionary token, inserted or written over
        if (Dictionary.empty()) return Mutate(S);
        const std::string& T = Dictionary[Pick(Dictionary.size())];
        const size_t At = Pick(S.size() + 1);
        if (Random() % 2)
          S.insert(At, T);
        else
          S.replace(At, std::min(T.size(), S.size() - At), T);
        break;
      }
      default: {  // a decimal number
        const std::string N = std::to_string(Interesting[Random() % std::size(Interesting)] * (Random() % 3 ? 1 : 31));
        S.replace(Pick(S.size() + 1), Random() % 3, N);
        break;
      }
    }
  }

  const TOptions& O;
  std::mt19937_64 Random;
  std::vector<std::string> Dictionary;
  std::vector<std::string> Corpus;
  uint8_t Seen[MapSize] = {};
  size_t Edges = 0;
  long Runs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const TOptions O = ParseOptions(argc, argv);
  __sanitizer_set_death_callback(OnDeath);
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  std::set_terminate(OnTerminate);
  signal(SIGALRM, OnAlarm);
  signal(SIGABRT, OnAbort);
  auto Fuzzer = std::make_unique<TFuzzer>(O);

  // Files only: run each once.
  if (!O.Paths.empty() && std::all_of(O.Paths.begin(), O.Paths.end(),
                                      [](const std::string& P) { return std::filesystem::is_regular_file(P); })) {
    for (const std::string& P : O.Paths) {
      std::printf("fuzz: running %s\n", P.c_str());
      Fuzzer->Run(ReadFile(P));
    }
    std::printf("fuzz: %zu inputs ran\n", O.Paths.size());
    return 0;
  }
  std::vector<std::string> Seeds;
  for (const std::string& Dir : O.Paths) {
    std::error_code Error;
    std::filesystem::create_directories(Dir, Error);
    std::vector<std::filesystem::path> Files;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir, Error))
      if (Entry.is_regular_file()) Files.push_back(Entry.path());
    std::sort(Files.begin(), Files.end());
    for (const auto& F : Files) {
      std::string Data = ReadFile(F);
      if (Data.size() <= O.MaxLen) Seeds.push_back(std::move(Data));
    }
  }
  std::printf("fuzz: seed %llu\n", static_cast<unsigned long long>(O.Seed));
  Fuzzer->Loop(O.Paths.empty() ? std::string() : O.Paths[0], Seeds);
  return 0;
}
