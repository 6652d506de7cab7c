/*
 * Turns the text of a speech list into checked records, and each record into arguments for the
 * synthesiser. ReadSpeechList goes through the source once, stops at the first error and remembers
 * the speakers met so far. It copies a speaker's settings into each of its lines, so a record
 * stands without the speaker table.
 */
#include "tools/speech/speech_list.h"

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "tools/kit_files/source_lines.h"

namespace Kit {
namespace speech_list {

constexpr size_t kMaxText = 200;

struct Speaker {
  std::string voice;
  int pitch = 0;
  int speed = 0;
};

// The whole text must be a number: "12x" stops strtol before the end and is refused. A number too
// big for long comes back as the largest long, which the upper limit refuses too. `value` changes
// only on success.
bool ParseInt(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || end != text.c_str() + text.size() || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

// `extra` lists the characters allowed besides the plain ones: with "+-" the voice "en+m3" passes,
// while a capital letter still fails.
bool IsWord(const std::string& text, const char* extra) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain && std::string(extra).find(c) == std::string::npos) return false;
  }
  return true;
}

// Relative, below the output folder, and nothing the shell or the
// synthesiser could take for an option.
bool IsSafePath(const std::string& path) {
  // Five characters are the least that leave one before ".wav".
  if (path.size() < 5 || path.compare(path.size() - 4, 4, ".wav") != 0) return false;
  std::istringstream parts(path.substr(0, path.size() - 4));
  std::string part;
  int count = 0;
  while (std::getline(parts, part, '/')) {
    // A leading or doubled '/' gives an empty part, which IsWord refuses. Dots are refused too, so
    // ".." cannot lead out of the folder.
    if (!IsWord(part, "")) return false;
    ++count;
  }
  return count > 0 && path.back() != '/';
}

bool IsSafeText(const std::string& text) {
  if (text.empty() || text.size() > kMaxText || text[0] == '-') return false;
  for (char c : text) {
    // Bytes of non-ASCII characters are refused whether char is signed (below ' ') or unsigned
    // (above '~'), so the size limit counts characters as well as bytes.
    if (c < ' ' || c > '~' || c == '"') return false;
  }
  return true;
}

}  // namespace speech_list

bool ReadSpeechList(const std::string& source, std::vector<SpeechLine>& lines, std::string& error) {
  namespace sl = speech_list;
  lines.clear();
  std::map<std::string, sl::Speaker> speakers;
  std::set<std::string> paths;
  int lineNumber = 0;
  // Captures lineNumber by reference, so the message names the line being read at the time of the
  // call.
  auto fail = [&](const std::string& why) {
    error = LineError(lineNumber, why);
    return false;
  };
  for (const SourceLine& entry : ReadSourceLines(source)) {
    lineNumber = entry.number;
    // The quoted text, taken out before the words are split.
    std::string line = entry.text;
    std::string text;
    const size_t open = line.find('"');
    bool quoted = false;
    if (open != std::string::npos) {
      const size_t close = line.find('"', open + 1);
      if (close == std::string::npos) return fail("the text has no closing '\"'");
      text = line.substr(open + 1, close - open - 1);
      if (close + 1 != line.size()) return fail("nothing but a comment may follow the text");
      // Only the part before the quote is split into words: line a/b.wav bob "Hi  all" leaves
      // three tokens, and the text keeps both its blanks.
      line = line.substr(0, open);
      quoted = true;
    }
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    if (tokens.empty() && !quoted) continue;
    // The quotes take part in the choice: a speaker with a quoted text, or a line without one,
    // ends at the last branch.
    if (!tokens.empty() && tokens[0] == "speaker" && !quoted) {
      sl::Speaker speaker;
      if (tokens.size() != 5 || !sl::IsWord(tokens[1], "") || !sl::IsWord(tokens[2], "+-") ||
          !sl::ParseInt(tokens[3], 0, 99, speaker.pitch) || !sl::ParseInt(tokens[4], 80, 450, speaker.speed)) {
        return fail(
            "speaker wants a name, a voice (letters, digits, '_', '+', '-'), a pitch 0 to 99 and a speed "
            "80 to 450");
      }
      speaker.voice = tokens[2];
      // emplace leaves an existing entry alone and reports false, which is how a repeated name
      // shows.
      if (!speakers.emplace(tokens[1], speaker).second) return fail("speaker " + tokens[1] + " is given twice");
    } else if (!tokens.empty() && tokens[0] == "line" && quoted) {
      if (tokens.size() != 3) return fail("line wants a path, a speaker and a quoted text");
      if (!sl::IsSafePath(tokens[1])) {
        return fail("the path must be relative, of lower-case letters, digits and '_' between '/', ending in .wav");
      }
      auto speaker = speakers.find(tokens[2]);
      if (speaker == speakers.end()) return fail("no speaker " + tokens[2] + " before this line");
      if (!sl::IsSafeText(text)) {
        return fail("the text must be 1 to 200 printable characters, without '\"', not starting with '-'");
      }
      if (!paths.insert(tokens[1]).second) return fail(tokens[1] + " is given twice");
      lines.push_back(SpeechLine{tokens[1], speaker->second.voice, speaker->second.pitch, speaker->second.speed, text});
    } else {
      return fail("expected \"speaker\" or \"line\"");
    }
  }
  // An empty list is no fault of a single entry, so the message names the end of the source.
  // Speakers alone do not count as content.
  lineNumber = LastLineNumber(source);
  if (lines.empty()) return fail("no line");
  return true;
}

// Each value is an element of its own, so a text with blanks stays one argument. The text comes
// last, with no option before it, which is why IsSafeText refuses a leading '-'.
std::vector<std::string> SpeechArguments(const SpeechLine& line, const std::string& output) {
  return {"-v", line.m_voice, "-p",       std::to_string(line.m_pitch), "-s", std::to_string(line.m_speed),
          "-w", output,       line.m_text};
}

}  // namespace Kit
