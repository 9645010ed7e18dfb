/*
 * Helpers for the zip tests: running shell commands with their output and exit code, quoting
 * arguments for the shell, and running the unzip, 7z and Python zipfile checkers against an
 * archive. RunPython writes a script into a temporary folder and runs it through RunCommand, and
 * PythonZipListing parses the tab-separated lines that the embedded listing program prints.
 * ArchiveFiles reads an archive with the program's own zip directory reader, inflates each entry
 * and checks its CRC. It returns either every file's data by name or an empty map with Fault set.
 */
#include "ZipTestSupport.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include "arkiva/ZipFormat.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "testing/TestSupport.h"

namespace vx::testing {

namespace {

// Prints OK, then a COMMENT line with the archive comment in hex, then one line of seven
// tab-separated fields per entry; when the second argument is "1" it reads every entry to its end
// so zipfile checks the data, and any exception prints a single ERROR line instead. The name comes
// from a 0x7075 extra block whose stored CRC matches the raw name; otherwise the raw name is
// decoded as UTF-8 or cp852, depending on flag bit 0x800.
const char* const kListingProgram = R"PY(
import struct, sys, zipfile, zlib

def unicode_name(info):
    utf8 = info.flag_bits & 0x800
    raw = info.orig_filename.encode('utf-8' if utf8 else 'cp437')
    extra, p = info.extra, 0
    while p + 4 <= len(extra):
        block_id, size = struct.unpack('<HH', extra[p:p + 4])
        data = extra[p + 4:p + 4 + size]
        if block_id == 0x7075 and len(data) >= 5 and data[0] == 1 and \
                struct.unpack('<I', data[1:5])[0] == zlib.crc32(raw):
            return data[5:].decode('utf-8')
        p += 4 + size
    return raw.decode('utf-8' if utf8 else 'cp852')

try:
    lines = []
    with zipfile.ZipFile(sys.argv[1]) as z:
        lines.append('COMMENT\t' + z.comment.hex())
        for info in z.infolist():
            if sys.argv[2] == '1':
                with z.open(info) as f:
                    while f.read(1 << 20):
                        pass
            lines.append('\t'.join([unicode_name(info), str(info.file_size), str(info.compress_size),
                                    str(info.CRC), str(info.compress_type),
                                    '%d-%d-%d %d:%d:%d' % info.date_time, str(info.external_attr)]))
    print('OK')
    print('\n'.join(lines))
except Exception as e:
    print('ERROR\t' + repr(e))
)PY";

std::string Unhex(const std::string& Hex) {
  std::string out;
  // Two hex digits give one byte, so "4142" gives "AB"; an odd trailing digit is dropped.
  for (size_t i = 0; i + 1 < Hex.size(); i += 2) out += static_cast<char>(std::stoi(Hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

TCommandResult RunCommand(const std::string& CommandLine) {
  TCommandResult result;
  // Stderr is merged into the output so that a tool's error text lands in Output.
  FILE* pipe = ::popen((CommandLine + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.Output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  // A command that did not exit normally, for example one killed by a signal, gets -1.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ShellQuote(const std::string& Text) {
  std::string out = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
  for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TCommandResult UnzipTest(const std::string& Archive) { return RunCommand("unzip -t " + ShellQuote(Archive)); }

TCommandResult SevenZipTest(const std::string& Archive) { return RunCommand("7z t -bd -- " + ShellQuote(Archive)); }

TCommandResult RunPython(const std::string& Program, const std::vector<std::string>& Arguments) {
  TempDir dir;
  const std::string script = dir.File("program.py");
  WriteFileBytes(script, Program);
  std::vector<std::string> words = {"/usr/bin/python3", ShellQuote(script)};
  for (const std::string& a : Arguments) words.push_back(ShellQuote(a));
  std::string line;
  // Words are joined by single spaces, with no space before the first.
  for (const std::string& w : words) line.append(line.empty() ? "" : " ").append(w);
  return RunCommand(line);
}

TPyListing PythonZipListing(const std::string& Archive, bool WithData) {
  TPyListing listing;
  const TCommandResult run = RunPython(kListingProgram, {Archive, WithData ? "1" : "0"});
  std::istringstream in(run.Output);
  std::string line;
  std::getline(in, line);
  // Anything but a leading OK line leaves the whole output in Error.
  if (line != "OK") {
    listing.Error = run.Output;
    return listing;
  }
  listing.Ok = true;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string s; std::getline(fields, s, '\t');) f.push_back(s);
    // Only the two-field COMMENT line and seven-field entry lines are used; other lines are
    // skipped.
    if (f.size() == 2 && f[0] == "COMMENT") listing.Comment = Unhex(f[1]);
    if (f.size() != 7) continue;
    TPyEntry e;
    e.Name = f[0];
    e.Size = std::stoull(f[1]);
    e.CompressedSize = std::stoull(f[2]);
    e.Crc = static_cast<uint32_t>(std::stoul(f[3]));
    e.Method = std::stoi(f[4]);
    e.DateTime = f[5];
    e.ExternalAttributes = static_cast<uint32_t>(std::stoul(f[6]));
    listing.Entries.push_back(e);
  }
  return listing;
}

uint32_t Crc32Of(const std::string& Bytes) {
  // A starting value of 0 gives the standard CRC-32, the same value zip headers and Python's
  // zlib.crc32 hold.
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(Bytes.data()), static_cast<uInt>(Bytes.size())));
}

std::string RandomBytes(size_t Count, unsigned Seed) {
  std::mt19937 random(Seed);
  std::string s(Count, '\0');
  // Each byte is the low 8 bits of one draw, so the same seed and count always give the same
  // bytes.
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

std::string FileDosTime(const std::string& Path) {
  struct stat st {};
  ::stat(Path.c_str(), &st);
  struct tm lt {};
  localtime_r(&st.st_mtime, &lt);
  char text[64];
  // The seconds are rounded down to even, because DOS times count in 2-second steps; 13:05:07
  // prints as 13:5:6, which matches the listing program's date format.
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
                lt.tm_min, lt.tm_sec / 2 * 2);
  return text;
}

std::vector<std::string> Lines(TStrings* Strings) {
  std::vector<std::string> lines;
  for (int i = 0; i < Strings->Count(); ++i) lines.push_back(Strings->Strings(i));
  return lines;
}

namespace {

// The data of an entry, inflated when it is deflated.
std::string EntryData(TStream& In, const TZipRecord& R) {
  std::string packed(R.Central.CompressedSize, '\0');
  // The entry data starts right after its local header, so the read starts at LocalOffset plus
  // LocalHeaderSize.
  In.SetPosition(static_cast<int64_t>(R.Central.LocalOffset + R.LocalHeaderSize));
  In.ReadBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  if (R.Central.Method == ZipMethodStored) return packed;
  std::string plain(R.Central.UncompressedSize, '\0');
  z_stream z{};
  // A negative window size selects raw deflate with no zlib header, which is how zip stores
  // deflated entries.
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(plain.data());
  z.avail_out = static_cast<uInt>(plain.size());
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  // One stream that ends with the data: nothing behind its final block.
  return rc == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0 ? plain : std::string("<damaged>");
}

}  // namespace

std::map<std::string, std::string> ArchiveFiles(const std::string& Path, std::string& Fault) {
  std::map<std::string, std::string> files;
  TFileStream in(Path, fmOpenRead | fmShareDenyNone);
  TZipDirectory dir;
  ReadZipDirectory(in, dir);
  if (!dir.Valid || dir.Damaged) {
    Fault = "its directory does not read";
    return {};
  }
  for (const TZipRecord& r : dir.Records) {
    const std::string name = ZipUnicodeName(r.Central);
    std::string data = EntryData(in, r);
    // The first entry whose data does not match its CRC sets Fault and discards the whole result.
    if (Crc32Of(data) != r.Central.Crc32) {
      Fault = name + " does not match its CRC";
      return {};
    }
    // Names ending in '/' are folder entries: they are checked but not returned.
    if (name.back() != '/') files[name] = std::move(data);
  }
  return files;
}

}  // namespace vx::testing
