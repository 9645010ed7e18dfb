// A stand-in for the outside programs Tabula starts (ABEV, java, function
// menu programs, DOS runners): appends to the file named by VX_ARG_RECORD
// one block per run: its arguments after its own name ("arg=" each), its
// working folder and CLIPPER, and a line "end". The file is written under
// another name and renamed, so that a reader sees whole blocks. Exits 0.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  const char* Record = std::getenv("VX_ARG_RECORD");
  if (Record == nullptr) return 2;
  std::string Old;
  {
    std::ifstream In(Record, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    Old = S.str();
  }
  const std::string Temp = std::string(Record) + ".part";
  {
    std::ofstream Out(Temp, std::ios::binary);
    Out << Old;
    for (int i = 1; i < argc; ++i) Out << "arg=" << argv[i] << "\n";
    char Cwd[4096];
    Out << "cwd=" << (::getcwd(Cwd, sizeof Cwd) ? Cwd : "?") << "\n";
    const char* Clipper = std::getenv("CLIPPER");
    Out << "CLIPPER=" << (Clipper ? Clipper : "") << "\nend\n";
  }
  return std::rename(Temp.c_str(), Record) == 0 ? 0 : 3;
}
