// The text forms of file sets that a put-back reads from the disk, whatever
// another process or a damage left there: a set's record (in each of its
// forms) and a reference, a note of names taken, the names that a kept
// name tells, and what a text that is no record names. Each input is read
// as it is, and again with "MARK" standing for a mark of this process and
// its check line made anew, so that the mutations reach past the writer's
// mark and the checksum. What reads back is written again and must read
// back the same.
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "rtl/Checksum64.h"
#include "rtl/FileSetForms.h"

using namespace vx;

namespace {

// Text with every "MARK" replaced by Mark and its check line made anew.
std::string Marked(std::string_view Text, const std::string& Mark) {
  std::string Out;
  for (std::size_t At = 0;;) {
    const std::size_t Next = Text.find("MARK", At);
    Out.append(Text.substr(At, Next - At));
    if (Next == std::string_view::npos) break;
    Out += Mark;
    At = Next + 4;
  }
  const std::size_t Check = Out.rfind("check ");
  if (Check == std::string::npos) return Out;
  Out.erase(Check);
  char Sum[17];
  std::snprintf(Sum, sizeof Sum, "%016llx", static_cast<unsigned long long>(Checksum64(Out)));
  return Out + "check " + Sum + "\nend\n";
}

void Read(std::string_view Text, const std::string& Mark) {
  TSetRecord Record;
  if (ParseRecord(Text, Mark, Record)) {
    TSetRecord Again;
    if (!ParseRecord(RecordText(Record), Mark, Again) || RecordText(Again) != RecordText(Record))
      fuzz::Finding("a record does not read back as written");
  }
  TSetReference Reference;
  if (ParseReference(Text, Mark, Reference)) {
    TSetReference Again;
    if (!ParseReference(ReferenceText(Reference), Mark, Again) || Again.Record != Reference.Record ||
        Again.Folders != Reference.Folders)
      fuzz::Finding("a reference does not read back as written");
  }
  std::vector<std::string> Taken;
  if (ParseTakenNote(Text, Taken)) {
    std::vector<std::string> Again;
    if (!ParseTakenNote(TakenNoteText(Taken), Again) || Again != Taken)
      fuzz::Finding("a note of names taken does not read back as written");
  }
  WhyUnread(Text);
  WaitingForm(Text);
  FilesNamed(Text);
  FolderNamed(Text);
  if (TSetReference Parsed; ParseReference(Text, Mark, Parsed) && RecordNamed(Text, Mark) != Parsed.Record)
    fuzz::Finding("a reference names another record than its set line");
  for (std::size_t Start = 0, End; (End = Text.find('\n', Start)) != std::string_view::npos; Start = End + 1) {
    const std::string_view Line = Text.substr(Start, End - Start);
    if (Line.starts_with("kept ")) ReadKeptName(Line.substr(Line.rfind('/') + 1)).Keeps("a.xml");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::string Mark = NewWriterMark();
  const std::string_view Text = fuzz::AsText(Data, Size);
  fuzz::Expect([&] {
    Read(Text, Mark);
    Read(Marked(Text, Mark), Mark);
  });
  return 0;
}
