// The XML export of the generation engine: the template interpreter and the
// files it writes.
#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/StringList.h"
#include "tabula/TabulaTables.h"
#include "tabula/TulGeneralasEngine.h"
#include "tabula/XmlTree.h"

namespace vx {

// A template file's lines; errors name the file and the line.
struct TTulGeneralasEngine::TTemplate {
  // The path as loaded, named in every error through Where.
  std::string FileName;
  std::vector<std::string> Lines;

  static TTemplate Load(const std::string& FileName) {
    TStringList List;
    List.LoadFromFile(FileName);
    TTemplate T{FileName, {}};
    for (int i = 0; i < List.Count(); ++i) T.Lines.push_back(List.Strings(i));
    return T;
  }
  int Count() const { return static_cast<int>(Lines.size()); }
  // The value of the first line named Name (without regard to case); empty
  // when there is none.
  std::string Header(const std::string& Name) const {
    // Every line is searched, directives too. The value is everything after the first "=",
    // untrimmed: "Encoding = UTF-8" asked for as "encoding" gives " UTF-8".
    for (const std::string& Line : Lines) {
      const std::size_t Eq = Line.find('=');
      if (Eq != std::string::npos && SameText(Trim(Line.substr(0, Eq)), Name)) return Line.substr(Eq + 1);
    }
    return {};
  }
  // Index is zero-based and is shown one-based: index 4 gives "(file, 5. sor: ...)".
  std::string Where(int Index) const {
    return " (" + FileName + ", " + std::to_string(Index + 1) + ". sor: " + Lines[Index] + ")";
  }
};

// The document being written: its current node and the interpreter's last
// node of one pass.
class TTulGeneralasEngine::TXmlWriter {
 public:
  TXmlDocument Document;
  // The element that Blokk and Mezo lines add under; nullptr before the root exists and again once
  // the root is closed.
  TXmlElement* Current = nullptr;
};

// Returns the position (1..8) of the line's trimmed name, the text before the first "=" or the
// whole line without one, in Names, compared without regard to case; 0 marks a line that the
// interpreter skips.
int TemplateTagKind(const std::string& Line) {
  static const char* const Names[] = {"<Attribute>", "<Main>",        "<Blokk>",      "<EndBlokk>",
                                      "<Mezo>",      "<MezoData>",    "<EndMezoData>", "<XMLDorodadudud>"};
  const std::size_t Eq = Line.find('=');
  const std::string Name = Trim(Line.substr(0, Eq));
  for (int i = 0; i < 8; ++i)
    if (SameText(Name, Names[i])) return i + 1;
  return 0;
}

namespace {

// Must stay in the order of the names in TemplateTagKind.
enum { tkAttribute = 1, tkMain, tkBlokk, tkEndBlokk, tkMezo, tkMezoData, tkEndMezoData, tkDorodadudud };

// The four ";"-separated parameters of a directive line's trimmed value.
std::vector<std::string> DirectiveParams(const std::string& Line) {
  const std::size_t Eq = Line.find('=');
  const std::string Value = Eq == std::string::npos ? std::string() : Trim(Line.substr(Eq + 1));
  std::vector<std::string> P;
  // Always four entries, so P[0]..P[3] can be read without a size check.
  for (int i = 1; i <= 4; ++i) P.push_back(ExtractToken(Value, ";", i));
  return P;
}

// "ns:Elem" gives "ns"; "Elem" gives "".
std::string PrefixOf(const std::string& Name) {
  const std::size_t Colon = Name.find(':');
  return Colon == std::string::npos ? std::string() : Name.substr(0, Colon);
}

// Declares Namespace on a new element unless its prefix is bound to it already.
void DeclareNamespace(TXmlElement* E, const std::string& Namespace) {
  // Called only for a root element. With no prefix, the namespace is declared through "xmlns".
  if (Namespace.empty()) return;
  const std::string Prefix = PrefixOf(E->Name());
  const std::string* Bound = E->LookupNamespace(Prefix);
  if (Bound && *Bound == Namespace) return;
  E->SetAttribute(Prefix.empty() ? std::string("xmlns") : "xmlns:" + Prefix, Namespace);
}

}  // namespace

std::string TTulGeneralasEngine::XmlExport() {
  std::vector<std::pair<std::string, std::string>> Documents;  // path, bytes
  std::string ListComment;
  const std::string Key = BuildKey();
  for (FItemIndex = 0; FItemIndex < static_cast<int>(FItems.size()); ++FItemIndex) {
    const TTulItem& Item = FItems[FItemIndex];
    SelectKind(Item.KindId);
    // Only the key's instance is exported: without one there is nothing.
    if (!LocateInstance(Item.KindId, Key)) continue;
    if (IsBlank(Item.XmlTemplate) || !FileExists(Item.XmlTemplate)) continue;
    // Ends as the comment of the last instance exported, which names the list.
    ListComment = *FInstanceComment;
    const TTemplate Template = TTemplate::Load(Item.XmlTemplate);
    // Kept for <XMLDorodadudud> lines, whose templates are looked up in this folder.
    FTemplateFolder = ExtractFilePath(Item.XmlTemplate);
    // With one item chosen, each item record of the instance gets its own document; otherwise each
    // item gets one document gathering all its item records.
    if (FItems.size() == 1) {
      const std::vector<Variant> Sorsz{FCurSorsz};
      if (!FTulDatL->FindKey(Sorsz)) continue;
      while (!FTulDatL->Eof() && FieldText(*FTulDatL, "Tuld_Sorsz") == FCurSorsz) {
        Documents.push_back(BuildXmlDocument(Template, true));
        FTulDatL->Next();
      }
    } else {
      Documents.push_back(BuildXmlDocument(Template, false));
    }
  }
  // No item had both an instance and a template: nothing is written and the path is empty.
  if (Documents.empty()) return {};
  // Every document was made: now they are written, in order (a later one
  // of the same name replaces an earlier one), and put in place with the
  // list once all are written.
  TExportFiles Files;
  TStringList List;
  for (const auto& [Path, Bytes] : Documents) {
    Files.Add(Path, Bytes);
    List.Add(DiskPathText(Path));
  }
  // Reselected so that FNyVany gives the last item's name; the list in FXmlFolder is named
  // "name-comment-company.txt" and holds one disk path per document.
  SelectKind(FItems.back().KindId);
  const std::string LastName = FNyVany ? RTrimStr(FieldText(*FNyVany, "Nyomt_Neve")) : std::string();
  const std::string ListName =
      SafeFileComponent(LastName + "-" + RTrimStr(ListComment) + "-" + FCompanyIdent) + ".txt";
  const std::string ListPath = JoinPath(FXmlFolder, ListName);
  Files.Add(ListPath, List.Text());
  Files.Commit();
  return ListPath;
}

std::pair<std::string, std::string> TTulGeneralasEngine::BuildXmlDocument(const TTemplate& Template,
                                                                          bool PerItem) {
  TXmlWriter Writer;
  Writer.Document.Version = ExpandParams(Template.Header("Version"));
  Writer.Document.Encoding = ExpandParams(Template.Header("Encoding"));
  int Main = -1;
  // Lines above the first <Main> serve only as headers; interpretation runs from it to the last
  // line.
  for (int i = 0; i < Template.Count() && Main < 0; ++i)
    if (TemplateTagKind(Template.Lines[i]) == tkMain) Main = i;
  if (Main < 0) throw EXmlExport("Nincs <Main> sor az XML sablonban: " + Template.FileName);
  InterpretForItems(Writer, Template, Main, Template.Count() - 1, PerItem);
  // FCurTetel is taken from the record FTulDatL stands on, because InterpretForItems put back the
  // earlier value, and only then is the FileName header expanded.
  if (!PerItem) FTulDatL->FindKey({FCurSorsz});
  FCurTetel = FieldText(*FTulDatL, "Tuld_Tetel");
  std::string Name = ExpandParams(Template.Header("FileName"));
  // Every dot is removed before ".xml" is set, so the expanded name keeps no dot that
  // ChangeFileExt could treat as an extension.
  std::erase(Name, '.');
  const std::string Path = ChangeFileExt(JoinPath(FXmlFolder, SafeFileComponent(Name)), ".xml");
  return {Path, Writer.Document.SaveToString()};
}

void TTulGeneralasEngine::InterpretForItems(TXmlWriter& Writer, const TTemplate& Template, int First, int Last,
                                            bool PerItem) {
  // Saved and put back so that a nested call from an embedded block leaves the caller's item in
  // place.
  const std::string SavedTetel = FCurTetel;
  if (PerItem) {
    FCurTetel = FieldText(*FTulDatL, "Tuld_Tetel");
    InterpretTemplateLines(Writer, Template, First, Last, PerItem);
  } else {
    const int RecNo = FTulDatL->RecNo();
    if (LocateFirstOf(*FTulDatL, "Tuld_Sorsz", {FCurSorsz})) {
      while (!FTulDatL->Eof() && RTrimStr(FieldText(*FTulDatL, "Tuld_Sorsz")) == RTrimStr(FCurSorsz)) {
        FCurTetel = FieldText(*FTulDatL, "Tuld_Tetel");
        // A pass may move FTulDatL, since an embedded block walks another instance's items, so the
        // record is put back before Next. All passes write into one Writer.
        const int ItemRecNo = FTulDatL->RecNo();
        InterpretTemplateLines(Writer, Template, First, Last, PerItem);
        FTulDatL->SetRecNo(ItemRecNo);
        FTulDatL->Next();
      }
    }
    if (RecNo > 0) FTulDatL->SetRecNo(RecNo);
  }
  FCurTetel = SavedTetel;
}

void TTulGeneralasEngine::InterpretTemplateLines(TXmlWriter& Writer, const TTemplate& Template, int First, int Last,
                                                 bool PerItem) {
  // The node Attribute lines act on; each call, a MezoData body included, starts without one.
  TXmlElement* LastNode = nullptr;
  // A new element under the current node, or the root without one.
  auto NewElement = [&](const std::string& Name, const std::string& Text, const std::string& Namespace, int Line) {
    if (!IsXmlName(Name)) throw EXmlExport("Hibás XML név: " + Name + Template.Where(Line));
    TXmlElement* E;
    if (Writer.Current) {
      E = Writer.Current->AddChild(Name);
    } else {
      // Once the root's EndBlokk has run, Current is nullptr, so any further element would be a
      // second root.
      if (Writer.Document.Root())
        throw EXmlExport("Az XML dokumentumnak már van gyökéreleme" + Template.Where(Line));
      E = Writer.Document.CreateRoot(Name);
      DeclareNamespace(E, Namespace);
    }
    if (!Text.empty()) E->SetText(Text);
    return E;
  };
  for (int i = First; i <= Last && i < Template.Count(); ++i) {
    const std::string& Line = Template.Lines[i];
    const int Kind = TemplateTagKind(Line);
    // EndMezoData is passed over because its MezoData case jumps past it.
    if (Kind == 0 || Kind == tkEndMezoData) continue;
    std::vector<std::string> P = DirectiveParams(Line);
    // Main, Blokk and Mezo take name, text and namespace; Attribute takes name, namespace and
    // value; XMLDorodadudud takes kind, instance comment, block name and template file.
    for (int k = 0; k < 4; ++k) P[k] = ExpandParams(AllTrimStr(P[k]));
    switch (Kind) {
      case tkMain:
        // Only the first pass makes the root. A later pass of a gathering document finds Current
        // set and adds its content under that node.
        if (!Writer.Current) {
          Writer.Current = NewElement(P[0], P[1], P[2], i);
        }
        LastNode = Writer.Current;
        break;
      case tkBlokk:
        Writer.Current = LastNode = NewElement(P[0], P[1], P[2], i);
        break;
      case tkEndBlokk:
        if (!Writer.Current) throw EXmlExport("Blokk hiba !" + Template.Where(i));
        // The closing line must name the open element, compared without regard to case.
        if (!SameText(P[0], Writer.Current->Name())) throw EXmlExport("Blokk hiba !" + Writer.Current->Name());
        Writer.Current = LastNode = Writer.Current->Parent();
        break;
      case tkMezo:
        // A Mezo element is not entered; it only receives the Attribute lines that follow.
        LastNode = NewElement(P[0], P[1], P[2], i);
        break;
      case tkAttribute: {
        if (!LastNode) throw EXmlExport("Attribútum csomópont nélkül" + Template.Where(i));
        if (!IsXmlName(P[0])) throw EXmlExport("Hibás XML név: " + P[0] + Template.Where(i));
        const std::string Prefix = PrefixOf(P[0]);
        // A prefixed attribute's namespace is declared on the node unless an ancestor or the node
        // itself binds the prefix to it already; "xmlns:" attributes are written as given.
        if (!P[1].empty() && !Prefix.empty() && Prefix != "xmlns") {
          const std::string* Bound = LastNode->LookupNamespace(Prefix);
          if (!Bound || *Bound != P[1]) LastNode->SetAttribute("xmlns:" + Prefix, P[1]);
        }
        LastNode->SetAttribute(P[0], P[2]);
        break;
      }
      case tkMezoData: {
        // The body runs once per value record of FCurSorsz and FCurTetel, skipping EAZONs ending
        // in "_". FTulDat is put back after each run because a nested MezoData moves it.
        const int End = FindBlockEnd(Template, i);
        const int RecNo = FTulDat->RecNo();
        if (LocateFirstOf(*FTulDat, "Tuld_Sorsz;Tuld_Tetel", {FCurSorsz, FCurTetel})) {
          while (!FTulDat->Eof() && RTrimStr(FieldText(*FTulDat, "Tuld_Sorsz")) == RTrimStr(FCurSorsz) &&
                 RTrimStr(FieldText(*FTulDat, "Tuld_Tetel")) == RTrimStr(FCurTetel)) {
            const std::string Eazon = RTrimStr(FieldText(*FTulDat, "EAZON"));
            if (Eazon.empty() || Eazon.back() != '_') {
              const int ValueRecNo = FTulDat->RecNo();
              InterpretTemplateLines(Writer, Template, i + 1, End, PerItem);
              FTulDat->SetRecNo(ValueRecNo);
            }
            FTulDat->Next();
          }
        }
        if (RecNo > 0) FTulDat->SetRecNo(RecNo);
        // End is the line before EndMezoData, so the loop's ++i continues after that line.
        i = End + 1;  // past the closing line
        break;
      }
      // Kind P[0] padded to 10 and comment P[1] padded to 20 locate another instance in FTulDatF.
      // Kind, record and FCurSorsz are put back afterwards, also when none is found and nothing is
      // written.
      case tkDorodadudud: {
        const int SavedRecNo = FTulDatF->RecNo();
        const std::string SavedSorsz = FCurSorsz, SavedKind = FCurrentKind;
        const std::string Kind10 = PadRStr(P[0], 10, " ");
        SelectKind(Kind10);
        if (LocateExact(*FTulDatF, "Nyomt_Id;Comment", {Kind10, PadRStr(P[1], 20, " ")})) {
          FCurSorsz = FieldText(*FTulDatF, "Tuld_Sorsz");
          const TTemplate Embedded = TTemplate::Load(JoinPath(FTemplateFolder, P[3]));
          const int Start = FindTemplateBlock(Embedded, P[2]);
          if (Start < 0) throw EXmlExport("Nincs ilyen Blokk " + P[2]);
          const int End = FindBlockEnd(Embedded, Start);
          // End + 1 includes the EndBlokk, so the embedded element is closed and Current returns
          // to where it was.
          InterpretForItems(Writer, Embedded, Start, End + 1, PerItem);
        }
        SelectKind(SavedKind);
        if (SavedRecNo > 0) FTulDatF->SetRecNo(SavedRecNo);
        FCurSorsz = SavedSorsz;
        break;
      }
    }
  }
}

int TTulGeneralasEngine::FindTemplateBlock(const TTemplate& Template, const std::string& Name) {
  for (int i = 0; i < Template.Count(); ++i) {
    if (TemplateTagKind(Template.Lines[i]) != tkBlokk) continue;
    if (SameText(ExpandParams(AllTrimStr(DirectiveParams(Template.Lines[i])[0])), Name))
      return i == Template.Count() - 1 ? -1 : i;
  }
  return -1;
}

// Both openers deepen the nesting, but only a closer of the opener's kind at depth 0 ends the
// block. With Blokk at index 10, MezoData at 11, EndMezoData at 12 and EndBlokk at 13, 12 is
// returned.
int TTulGeneralasEngine::FindBlockEnd(const TTemplate& Template, int Start) {
  const int Open = TemplateTagKind(Template.Lines[Start]);
  if (Open != tkBlokk && Open != tkMezoData) throw EXmlExport("Nem blokk kezdet " + Template.Lines[Start]);
  const int Close = Open == tkBlokk ? tkEndBlokk : tkEndMezoData;
  int Depth = 0;
  for (int i = Start + 1; i < Template.Count(); ++i) {
    const int Kind = TemplateTagKind(Template.Lines[i]);
    if (Kind == tkBlokk || Kind == tkMezoData) {
      ++Depth;
    } else if (Kind == tkEndBlokk || Kind == tkEndMezoData) {
      if (Depth == 0 && Kind == Close) return i - 1;
      --Depth;
    }
  }
  throw EXmlExport("Nincs meg a blokk vege " + Template.Lines[Start]);
}

}  // namespace vx
