/*
 * Moves a cursor through configuration text. Comment skipping is the shared step: the name and
 * keyword reads run it between the blanks and the identifier, and the block read runs it before
 * each character it copies. The bracket and comma methods look at raw characters instead. Except
 * for the look-ahead, which puts the cursor back, a failed call leaves the cursor where it
 * stopped.
 */
#include "code_shared/base/script_parser.h"

#include "code_shared/base/keyword.h"

bool CUtlScriptParser::SkipComments() {
  for (;;) {
    if (!IsChar('/')) break;
    if (!Advance()) break;
    if (IsChar('*')) {
      while (Advance()) {
        if (Current() != '*') continue;
        char next = 0;
        if (!PeekNext(next)) return false;
        if (next == '/') {
          // The cursor stays on the closing '/', which the next pass sees.
          Advance();
          break;
        }
      }
    } else if (IsChar('/')) {
      if (!SkipLine()) return false;
    }
    // Otherwise the lone '/' has been dropped.
    if (!SkipWhitespace(false)) break;
  }
  return !IsAtEnd();
}

bool CUtlScriptParser::OpenBlock(bool parentheses) {
  const char wanted = parentheses ? '(' : '{';
  while (!IsAtEnd()) {
    const char c = Current();
    if (c == wanted) return Advance();
    if (IsPrintableChar(c)) return false;
    if (!Advance()) return false;
  }
  return false;
}

bool CUtlScriptParser::CloseBlock(bool parentheses) {
  const char wanted = parentheses ? ')' : '}';
  while (!IsAtEnd()) {
    if (Current() == wanted) return Advance();
    if (!Advance()) return false;
  }
  return false;
}

bool CUtlScriptParser::SkipComma() {
  while (!IsAtEnd()) {
    const char c = Current();
    if (c == ',') return Advance();
    if (IsPrintableChar(c)) return false;
    if (!Advance()) return false;
  }
  return false;
}

bool CUtlScriptParser::HasMoreOnLine() {
  const size_t savedCursor = GetCursor();
  const int32_t savedLine = GetLine();
  bool answer = false;
  for (;;) {
    if (IsAtEnd() || IsChar('\n') || IsChar('\r')) break;
    if (!SkipWhitespace(true)) break;
    if (!SkipComments()) break;
    if (IsPrintableChar(Current())) {
      answer = true;
      break;
    }
    // A line end after blanks: stepping over it lets the next line decide.
    if (!Advance()) break;
  }
  RestorePosition(savedCursor, savedLine);
  return answer;
}

bool CUtlScriptParser::ReadName(std::string& out) {
  if (!SkipWhitespace(false)) return false;
  // Blanks must go first, because SkipComments does nothing unless '/' is current.
  if (!SkipComments()) return false;
  return ReadIdentifier(out);
}

bool CUtlScriptParser::ReadBlock(std::string& out, bool parentheses) {
  const char open = parentheses ? '(' : '{';
  const char close = parentheses ? ')' : '}';
  // The caller's opening bracket counts as level 1. From "a{b}c}" the depth goes 1, 2, 1, `out`
  // gains "a{b}c", and the cursor stays on the last '}'. On failure the text copied so far remains
  // in `out`.
  int32_t depth = 1;
  while (SkipComments()) {
    const char c = Current();
    if (c == open) {
      ++depth;
    } else if (c == close) {
      if (depth == 1) return true;
      --depth;
    }
    out.push_back(c);
    if (!Advance()) break;
  }
  return false;
}

int32_t CUtlScriptParser::ReadKeyword(const CBaseKeyword* table, std::string& out) {
  out.clear();
  // If the text ends here, the lookup below still runs, with the empty word.
  if (SkipWhitespace(false) && SkipComments()) ReadIdentifier(out);
  return LookupKeyword(out, table);
}
