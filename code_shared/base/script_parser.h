#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/string_parser.h"

struct CBaseKeyword;

// The reader every text configuration file goes through: the tokenizer over
// a private copy of the text, plus comments ("//" to the line end, "/*" to
// the next "*/"), commas, brackets, whole bracketed blocks and keyword
// lookup. Only SkipComments, ReadName, ReadKeyword, HasMoreOnLine and
// ReadBlock look through comments; the typed reads, OpenBlock, CloseBlock
// and SkipComma do not, so a comment inside an argument list makes the next
// read fail. Every answer is a plain boolean; nothing is reported.
class CUtlScriptParser : public CBaseStringParser {
 public:
  explicit CUtlScriptParser(const std::string& text) : CBaseStringParser(text, false) {}
  ~CUtlScriptParser() override = default;

  // Removes comments from the cursor on (it does nothing, blanks included,
  // unless '/' is current). The cursor rests on the closing '/' of a block
  // comment, which is then looked at again as if it opened a comment. True
  // when text remains.
  bool SkipComments();
  // '(' when parentheses, else '{': skips blanks to it and consumes it. False
  // when another printable character comes first (the cursor stays on it) or
  // when no text follows the bracket.
  bool OpenBlock(bool parentheses);
  // ')' when parentheses, else '}': skips everything up to the first such
  // bracket, regardless of nesting, comments or quotes, and consumes it.
  bool CloseBlock(bool parentheses);
  // Like OpenBlock for ','.
  bool SkipComma();
  // True when a printable character follows on the current line, looking
  // through comments; the cursor and the line number are restored.
  bool HasMoreOnLine();
  // Blanks, comments, then an identifier.
  bool ReadName(std::string& out);
  // Appends the text up to the bracket matching an opening bracket that the
  // caller has already consumed; comments are dropped with the blanks after
  // them, a '/' that opens no comment likewise. The cursor stops on the
  // closing bracket. True when that bracket was found.
  bool ReadBlock(std::string& out, bool parentheses);
  // The code of the next name in `table`, or -1 (text ended, no word, or a
  // word missing from the table); `out` holds the word read.
  int32_t ReadKeyword(const CBaseKeyword* table, std::string& out);
};
