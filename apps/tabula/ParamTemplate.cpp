/*
 * Expands "||"-joined parameter templates into pieces marked as literal or as data, and turns them
 * into text or a command line. ExpandTemplate makes the pieces, TrimPieces and PiecesText treat
 * them as one joined text, and BuildCommandLine uses the piece bounds to tell template text from
 * values.
 */
#include "tabula/ParamTemplate.h"

#include "core/StrUtil.h"
#include "rtl/Process.h"

namespace vx {

TParamPieces ExpandTemplate(const std::string& Template, const TResolveToken& Resolve) {
  TParamPieces Pieces;
  // With n separators there are n + 1 tokens, so an empty template gives one empty token, which
  // goes to Resolve.
  const int Count = CountSubStr(Template, "||") + 1;
  for (int i = 1; i <= Count; ++i) {
    const std::string Token = AllTrimStr(ExtractToken(Template, "||", i));
    // A literal loses its first and last character: "'-x '" gives "-x ", and a lone "'" gives "".
    if (!Token.empty() && Token[0] == '\'')
      Pieces.push_back({Token.size() >= 2 ? Token.substr(1, Token.size() - 2) : std::string(), false});
    else
      Pieces.push_back({Resolve(Token), true});
  }
  return Pieces;
}

std::string PiecesText(const TParamPieces& Pieces) {
  std::string Text;
  for (const TParamPiece& P : Pieces) Text += P.Text;
  return Text;
}

void TrimPieces(TParamPieces& Pieces) {
  for (TParamPiece& P : Pieces) {
    // Blanks go from the front pieces until one keeps text; an all-blank piece becomes empty (npos
    // erases all), and the next piece is trimmed too.
    const std::size_t First = P.Text.find_first_not_of(' ');
    P.Text.erase(0, First);
    if (!P.Text.empty()) break;
  }
  for (auto P = Pieces.rbegin(); P != Pieces.rend(); ++P) {
    const std::size_t Last = P->Text.find_last_not_of(' ');
    P->Text.erase(Last == std::string::npos ? 0 : Last + 1);
    if (!P->Text.empty()) break;
  }
}

std::string BuildCommandLine(const std::string& Program, const TParamPieces& Pieces) {
  const std::string Tail = PiecesText(Pieces);
  // A program that cannot be found keeps the DOS kind and gets the plain "Program Tail" text.
  TProgramKind Kind = TProgramKind::pkDos;
  try {
    Kind = FindCommandProgram(Program).Kind;
  } catch (const TCreateProcessError&) {
    // Left to the start, which raises TCreateProcessError for the whole line.
  }
  if (Kind == TProgramKind::pkDos) return Program + " " + Tail;
  std::vector<bool> Plain;
  // One flag per byte of Tail, taken from the piece that byte came from.
  for (const TParamPiece& P : Pieces) Plain.insert(Plain.end(), P.Text.size(), P.FromData);
  std::string Line = Program;
  for (const std::string& Word : SplitArguments(Tail, Plain)) {
    Line += ' ';
    Line += QuoteArgument(Word);
  }
  return Line;
}

}  // namespace vx
