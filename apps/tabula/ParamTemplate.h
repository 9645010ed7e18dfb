// Parameter templates of the form-kind table: the parameters of the DOS
// programs (RUNPARM, DELPARM, the Func fields) and the texts of the export
// templates are tokens joined by "||". A token that begins with "'" is a
// literal (without its first and last character); any other token is a
// placeholder that the caller resolves ("$Nyomt_ID" ...), names compared
// without regard to case.
//
// The expansion keeps apart what the template wrote (literals) and what
// came from the data (placeholders), so that a command line built from it
// can keep every value inside its own word: no value becomes command syntax.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vx {

struct TParamPiece {
  std::string Text;
  bool FromData = false;  // the value of a placeholder
};
using TParamPieces = std::vector<TParamPiece>;

// Resolves one placeholder token (trimmed, as written); unknown ones give "".
using TResolveToken = std::function<std::string(const std::string& Token)>;

// The template's tokens expanded in order (the number of "||" plus one
// tokens, each trimmed at both ends).
TParamPieces ExpandTemplate(const std::string& Template, const TResolveToken& Resolve);
// The pieces' texts joined.
std::string PiecesText(const TParamPieces& Pieces);
// The blanks at both ends of the joined text removed from the pieces.
void TrimPieces(TParamPieces& Pieces);

// The command line "Program Tail" with the pieces as the tail. A DOS program
// gets the tail's bytes exactly as expanded (it reads its own command tail;
// the runner hands it over without a shell). A Linux program's tail is split
// into words by the Windows rules where the template wrote it, while every
// value stays inside the word it stands in, whatever blanks, quotes or
// backslashes it holds. A program that cannot be found gets the plain text:
// starting it then raises the runner's error.
std::string BuildCommandLine(const std::string& Program, const TParamPieces& Pieces);

}  // namespace vx
