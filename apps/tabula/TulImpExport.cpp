// The IMP export of the generation engine: one file per item and kind, in
// the program's code page with CR LF, and the list file that names them.
#include <memory>

#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Files.h"
#include "rtl/StringList.h"
#include "tabula/TabulaTables.h"
#include "tabula/TulGeneralasEngine.h"

namespace vx {

namespace {

// The identifier of a value's definition: the page code, copy "0001" and the
// rest of the identifier (a dynamic page's copies share one definition).
std::string DefinitionIdent(const std::string& Eazon) {
  return Copy(Eazon, 1, 2) + "0001" + Copy(Eazon, 7, 20);
}

bool HasName(const TStringList& List, const std::string& Name) { return List.IndexOfName(Name) >= 0; }

// An IMP file is lines of name "=" value: a line break in a value would add
// lines of its own, so a value with any control character is refused.
void CheckImpValue(const std::string& Value, const std::string& What, const std::string& Kind,
                   const std::string& ItemComment) {
  for (char c : Value) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) continue;
    static const char Digits[] = "0123456789ABCDEF";
    throw EImpExport(std::string("Az IMP fájlba nem írható vezérlőkarakter (0x") + Digits[b >> 4] + Digits[b & 15] +
                     ") " + What + ", nyomtatvány: " + RTrimStr(Kind) + ", tétel: " + ItemComment);
  }
}

}  // namespace

std::string TTulGeneralasEngine::ImpExport() {
  // Every file is made before the first is written.
  std::vector<std::pair<std::string, std::unique_ptr<TStringList>>> Files;
  std::string ListFolder, ListComment;
  const std::string Key = BuildKey();
  for (FItemIndex = 0; FItemIndex < static_cast<int>(FItems.size()); ++FItemIndex) {
    const TTulItem& Item = FItems[FItemIndex];
    if (IsBlank(Item.ImpTemplate) || !FileExists(Item.ImpTemplate)) continue;
    TStringList Template;
    Template.LoadFromFile(Item.ImpTemplate);
    SelectKind(Item.KindId);
    // Only the key's instance is exported: without one there is nothing.
    if (!LocateInstance(Item.KindId, Key)) continue;
    const std::string Comment = RTrimStr(*FInstanceComment);
    const std::string InstanceFolder =
        JoinPath(JoinPath(FImpFolder, SafeFileComponent(FCompanyIdent)), SafeFileComponent(Comment));
    ListFolder = InstanceFolder;
    ListComment = Comment;

    const std::string SavedTetel = FCurTetel;
    const int RecNo = FTulDatL->RecNo();
    if (LocateFirstOf(*FTulDatL, "Tuld_Sorsz", {FCurSorsz})) {
      while (!FTulDatL->Eof() && RTrimStr(FieldText(*FTulDatL, "Tuld_Sorsz")) == RTrimStr(FCurSorsz)) {
        FCurTetel = FieldText(*FTulDatL, "Tuld_Tetel");
        const std::string ItemComment = RTrimStr(FieldText(*FTulDatL, "Comment"));
        auto Made = std::make_unique<TStringList>();
        TStringList& File = *Made;
        for (int i = 0; i < Template.Count(); ++i)
          if (!Template.Strings(i).empty() && Template.Strings(i)[0] == '$') File.Add(Template.Strings(i));
        std::vector<std::pair<std::string, int>> Pages;
        const int PageCount = ValInt(File.Values("$d_lapok_száma"));
        for (int i = 1; i <= PageCount; ++i) {
          const std::string Page = ExtractToken(File.Values("$d_lap" + std::to_string(i)), ",", 1);
          bool Known = false;
          for (const auto& P : Pages) Known = Known || P.first == Page;
          if (!Known) Pages.emplace_back(Page, 1);
        }
        FillImpValues(File, Pages, Template, ItemComment);
        for (std::size_t j = 0; j < Pages.size(); ++j)
          File.SetValues("$d_lap" + std::to_string(j + 1), Pages[j].first + "," + std::to_string(Pages[j].second));
        File.SetValues("$sorok_száma", std::to_string(File.Count()));
        CheckImpValue(ItemComment, "a tétel megjegyzésében ($info)", Item.KindId, ItemComment);
        File.SetValues("$info", ItemComment);
        const std::string Path = JoinPath(
            InstanceFolder, SafeFileComponent(RTrimStr(Item.KindId) + " " + ItemComment) + ".imp");
        Files.emplace_back(Path, std::move(Made));
        FTulDatL->Next();
      }
    }
    if (RecNo > 0) FTulDatL->SetRecNo(RecNo);
    FCurTetel = SavedTetel;
  }
  if (Files.empty()) return {};
  // Put in place with the list once every file is written.
  TExportFiles Written;
  TStringList List;
  for (const auto& [Path, File] : Files) {
    Written.Add(Path, File->Text());
    List.Add(DiskPathText(Path));
  }
  SelectKind(FItems.back().KindId);
  const std::string LastName = FNyVany ? RTrimStr(FieldText(*FNyVany, "Nyomt_Neve")) : std::string();
  const std::string ListPath =
      JoinPath(ListFolder, SafeFileComponent(LastName + "-" + ListComment + "-" + FCompanyIdent) + ".lst");
  Written.Add(ListPath, List.Text());
  Written.Commit();
  return ListPath;
}

void TTulGeneralasEngine::FillImpValues(TStringList& File, std::vector<std::pair<std::string, int>>& Pages,
                                        const TStringList& Template, const std::string& ItemComment) {
  const int RecNo = FTulDat->RecNo();
  if (LocateFirstOf(*FTulDat, "Tuld_Sorsz;Tuld_Tetel", {FCurSorsz, FCurTetel})) {
    while (!FTulDat->Eof() && RTrimStr(FieldText(*FTulDat, "Tuld_Sorsz")) == RTrimStr(FCurSorsz) &&
           RTrimStr(FieldText(*FTulDat, "Tuld_Tetel")) == RTrimStr(FCurTetel)) {
      const std::string Eazon = FieldText(*FTulDat, "EAZON");
      if (LocateExact(*FTulDef, "Nyomt_ID;EAZON", {FCurrentKind, DefinitionIdent(Eazon)})) {
        const std::string Code = RTrimStr(FieldText(*FTulDef, "Imp_Kod"));
        const std::string Value = AllTrimStr(Copy(FieldText(*FTulDat, "Tul_Adat"), 3, 250));
        const std::string Page = RTrimStr(FieldText(*FTulDef, "Nyomt_Lap"));
        const int CopyNo = ValInt(Copy(Eazon, 3, 4));
        const bool Dynamic = FieldText(*FTulDef, "Dinamikus") != "F";
        if (HasName(Template, Dynamic ? Code + "[1]" : Code)) {
          CheckImpValue(Value, "a(z) " + RTrimStr(Eazon) + " mező (" + Code + ") értékében", FCurrentKind, ItemComment);
          for (auto& P : Pages)
            if (P.first == Page) P.second = std::max(P.second, CopyNo);
          File.SetValues(Dynamic ? Code + "[" + std::to_string(CopyNo) + "]" : Code, Value);
        }
      }
      FTulDat->Next();
    }
  }
  if (RecNo > 0) FTulDat->SetRecNo(RecNo);
}

}  // namespace vx
