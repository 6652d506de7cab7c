/*
 * Turns template source text into a CuiFile by recursive descent over lines already split into
 * words. ParseCuiSource loads the lines and their numbers into a Parser and calls File, which
 * chooses by the first word and passes styles and layouts to readers of their own. The readers
 * share the cursor `at`: each starts on its entry's first line and, on success, leaves the cursor
 * on the entry's last line, so the calling loop's increment reaches the next entry. A failure
 * records its message and travels up as false.
 */
#include "tools/cui/cui_source.h"

#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "tools/kit_files/source_lines.h"

namespace Kit {
namespace {

// The two vectors run in parallel, with numbers[i] belonging to lines[i]. The readers take word 0
// of a line without a check, so each line stored here needs at least one word.
struct Parser {
  std::vector<std::vector<std::string>> lines;  // words of each line
  std::vector<int> numbers;                     // source line numbers
  size_t at = 0;
  std::string error;

  // Keeps the first message only, so an outer reader cannot replace the more exact one. When the
  // cursor has run past the end, as with an unclosed block, the last line's number is used, or 0
  // for an empty source. Returns false so that callers can return the call itself.
  bool Fail(const std::string& problem) {
    if (error.empty())
      error = LineError(at < numbers.size() ? numbers[at] : numbers.empty() ? 0 : numbers.back(), problem);
    return false;
  }
  bool Int(const std::string& text, int64_t& value) {
    char* end = nullptr;
    // Base 0 takes the prefix into account: 16, 0x10 and 020 all give sixteen. The end pointer
    // must reach the terminator, so "12x" is refused.
    value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0') return Fail("not a number: " + text);
    return true;
  }
  template <class T>
  bool Number(const std::string& text, T& out) {
    int64_t v = 0;
    if (!Int(text, v)) return false;
    // The cast lets hexadecimal bit patterns fill signed fields: 0xFFFFFFFF is read as 4294967295
    // and becomes -1 in an int32_t.
    out = static_cast<T>(v);
    return true;
  }
  bool Color(const std::string& text, CuiColor& out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    // All eight digits are required, so alpha cannot be left out: FF0000 is refused, while
    // FFFF0000 is opaque red.
    if (text.size() != 8 || *end != '\0') return Fail("a colour is written AARRGGBB: " + text);
    out = CuiColor::FromArgb(static_cast<uint32_t>(v));
    return true;
  }
  // "a,b,c" into exactly n numbers.
  template <class T>
  bool List(const std::string& text, T* out, size_t n) {
    // An empty part between commas is kept and then refused by Number, so "1,,3" fails. A trailing
    // comma adds no part: "1,2," still counts as two.
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    if (parts.size() != n) return Fail("expected " + std::to_string(n) + " values: " + text);
    for (size_t i = 0; i < n; ++i)
      if (!Number(parts[i], out[i])) return false;
    return true;
  }
  // Looks at the last word alone, so '{' has to stand apart from the value before it.
  bool OpensBlock() const { return !lines[at].empty() && lines[at].back() == "{"; }
  bool ClosesBlock() const { return lines[at].size() == 1 && lines[at][0] == "}"; }

  // The limits count the keyword but not a closing '{': "style 5 Title 2 {" has five words and
  // counts as four. Readers call this before they index into the line.
  bool Words(size_t least, size_t most) {
    size_t n = lines[at].size() - (OpensBlock() ? 1 : 0);
    if (n < least || n > most) return Fail("wrong number of values for " + lines[at][0]);
    return true;
  }

  // Reads the header line, then the block if there is one. Keys may come in any order, a repeated
  // key overwrites the earlier value, and keys left out keep the defaults of CuiStyle.
  bool Style(CuiStyle& s) {
    const auto& w = lines[at];
    if (!Words(4, 20) || !Number(w[1], s.id) || !Number(w[3], s.font)) return false;
    s.name = w[2];
    for (size_t i = 4; i < w.size() && w[i] != "{"; ++i) {
      const size_t eq = w[i].find('=');
      if (eq == std::string::npos) return Fail("expected key=value: " + w[i]);
      const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
      if (key == "size") {
        if (!Number(value, s.size)) return false;
      } else if (key == "spacing") {
        if (!Number(value, s.spacing)) return false;
      } else if (key == "align") {
        uint8_t a[2];
        if (!List(value, a, 2)) return false;
        s.horizontal = a[0];
        s.vertical = a[1];
      } else if (key == "shadow") {
        // The mode travels in the same int16_t list as the offsets, which may be negative, and is
        // narrowed to its byte afterwards.
        int16_t a[3];
        if (!List(value, a, 3)) return false;
        s.shadow = static_cast<uint8_t>(a[0]);
        s.shadowX = a[1];
        s.shadowY = a[2];
      } else if (key == "border") {
        int16_t a[2];
        if (!List(value, a, 2)) return false;
        s.borderX = a[0];
        s.borderY = a[1];
      } else return Fail("unknown style key " + key);
    }
    if (!OpensBlock()) return true;
    // Starts on the line after the header and stops on the '}' without stepping over it; the loop
    // in File does that. Moving `at` also makes Fail report the inner line.
    for (++at; at < lines.size() && !ClosesBlock(); ++at) {
      const auto& v = lines[at];
      if (v[0] == "state") {
        CuiStyle::State st;
        if (!Words(5, 5) || !Number(v[1], st.state) || !Color(v[2], st.a) || !Color(v[3], st.b) ||
            !Number(v[4], st.mode))
          return false;
        s.states.push_back(st);
      } else if (v[0] == "image") {
        int32_t slot = 0, image = 0;
        if (!Words(3, 3) || !Number(v[1], slot) || !Number(v[2], image)) return false;
        s.images.emplace_back(slot, image);
      } else if (v[0] == "sound") {
        int16_t slot = 0;
        int32_t sound = 0;
        if (!Words(3, 3) || !Number(v[1], slot) || !Number(v[2], sound)) return false;
        if (slot < 0 || slot > 13) return Fail("sound slots run from 0 to 13");
        s.sounds.emplace_back(slot, sound);
      } else {
        return Fail("unknown style entry " + v[0]);
      }
    }
    // Reached with `at` equal to lines.size() when no '}' was found.
    if (at >= lines.size()) return Fail("style block not closed");
    return true;
  }

  // Reads one element and, by recursion, its children. Layout passes depth 0, so depths 0 to 32
  // are accepted and a 33rd level of nesting below the outermost element is refused, which bounds
  // the recursion.
  bool Element(CuiElement& e, int depth) {
    if (depth > 32) return Fail("elements nested too deep");
    // This reference stays on the header line while `at` moves through the block, and remains
    // valid because `lines` does not change during parsing.
    const auto& w = lines[at];
    if (!Words(2, 40)) return false;
    e.name = w[1];
    for (size_t i = 2; i < w.size() && w[i] != "{"; ++i) {
      const size_t eq = w[i].find('=');
      if (eq == std::string::npos) return Fail("expected key=value: " + w[i]);
      const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
      bool ok = true;
      if (key == "kind") ok = Number(value, e.kind);
      else if (key == "style") ok = Number(value, e.style);
      else if (key == "image") ok = Number(value, e.image);
      else if (key == "layer") ok = Number(value, e.layer);
      else if (key == "options") ok = Number(value, e.options);
      else if (key == "align") ok = Number(value, e.alignment);
      else if (key == "message") ok = Number(value, e.message);
      else if (key == "parameter") ok = Number(value, e.parameter);
      else if (key == "anchor") {
        uint8_t a[2];
        ok = List(value, a, 2);
        e.hAnchor = a[0];
        e.vAnchor = a[1];
      } else if (key == "rect") {
        int16_t a[4];
        ok = List(value, a, 4);
        e.x = a[0];
        e.y = a[1];
        e.width = a[2];
        e.height = a[3];
      } else if (key == "text") {
        int32_t a[2];
        ok = List(value, a, 2);
        e.text = a[0];
        e.textTable = a[1];
      } else if (key == "tooltip") {
        int32_t a[2];
        ok = List(value, a, 2);
        e.toolTip = a[0];
        e.toolTipTable = a[1];
      } else if (key == "alttooltip") {
        int32_t a[2];
        ok = List(value, a, 2);
        e.altToolTip = a[0];
        e.altToolTipTable = a[1];
      } else if (key == "sound") {
        int32_t a[2];
        ok = List(value, a, 2);
        // Unlike the other keys, which overwrite, each sound key adds a pair: "sound=1,20
        // sound=2,21" stores two.
        e.sounds.emplace_back(static_cast<int16_t>(a[0]), a[1]);
      } else return Fail("unknown element key " + key);
      if (!ok) return false;
    }
    if (!OpensBlock()) return true;
    for (++at; at < lines.size() && !ClosesBlock(); ++at) {
      if (lines[at][0] != "element") return Fail("only elements nest in an element");
      CuiElement child;
      // The call returns with `at` on the child's own last line. If the child had a block, that is
      // its '}', which the increment skips, so it is not taken for the end of this block.
      if (!Element(child, depth + 1)) return false;
      e.children.push_back(std::move(child));
    }
    if (at >= lines.size()) return Fail("element block not closed");
    return true;
  }

  // The block is optional; without one the layout has no elements or hotkeys. Elements and hotkeys
  // may be mixed, as each goes to its own list in source order.
  bool Layout(CuiLayout& l) {
    const auto& w = lines[at];
    if (!Words(3, 3) || !Number(w[1], l.id)) return false;
    l.name = w[2];
    if (!OpensBlock()) return true;
    for (++at; at < lines.size() && !ClosesBlock(); ++at) {
      const auto& v = lines[at];
      if (v[0] == "element") {
        CuiElement e;
        if (!Element(e, 0)) return false;
        l.elements.push_back(std::move(e));
      } else if (v[0] == "hotkey") {
        CuiLayout::Hotkey h;
        // Four to six words leave one to three keys after the message and parameter. Keys not
        // given stay at -1: "hotkey 5 0 65" stores 65, -1, -1.
        if (!Words(4, 6) || !Number(v[1], h.message) || !Number(v[2], h.parameter)) return false;
        for (size_t k = 3; k < v.size(); ++k)
          if (!Number(v[k], h.keys[k - 3])) return false;
        l.hotkeys.push_back(h);
      } else {
        return Fail("unknown layout entry " + v[0]);
      }
    }
    if (at >= lines.size()) return Fail("layout block not closed");
    return true;
  }

  // Entries of different kinds may come in any order, since each goes to the list of its kind. Ids
  // are stored as given, without comparing them or looking up what they refer to.
  bool File(CuiFile& f) {
    for (at = 0; at < lines.size(); ++at) {
      const auto& w = lines[at];
      const std::string& kind = w[0];
      if (kind == "name") {
        CuiName n;
        if (!Words(3, 4) || !Number(w[1], n.id)) return false;
        n.name = w[2];
        if (w.size() > 3) n.second = w[3];
        f.names.push_back(n);
      } else if (kind == "sound") {
        int32_t id = 0;
        if (!Words(3, 3) || !Number(w[1], id)) return false;
        f.sounds.emplace_back(id, w[2]);
      } else if (kind == "gradient") {
        CuiGradient g;
        if (!Words(5, 5) || !Number(w[1], g.id) || !Number(w[2], g.mode) || !Color(w[3], g.a) || !Color(w[4], g.b))
          return false;
        f.gradients.push_back(g);
      } else if (kind == "font" || kind == "texture") {
        // Fonts and textures have the same fields, so one branch reads both and only the target
        // list differs.
        CuiNamedFile e;
        if (!Words(4, 4) || !Number(w[1], e.id)) return false;
        e.name = w[2];
        e.file = w[3];
        (kind == "font" ? f.fonts : f.textures).push_back(e);
      } else if (kind == "image") {
        CuiImage i;
        if (!Words(7, 7) || !Number(w[1], i.id) || !Number(w[2], i.texture) || !Number(w[3], i.left) ||
            !Number(w[4], i.top) || !Number(w[5], i.right) || !Number(w[6], i.bottom))
          return false;
        f.images.push_back(i);
      } else if (kind == "style") {
        CuiStyle s;
        if (!Style(s)) return false;
        f.styles.push_back(std::move(s));
      } else if (kind == "layout") {
        CuiLayout l;
        if (!Layout(l)) return false;
        f.layouts.push_back(std::move(l));
      } else {
        return Fail("unknown entry " + kind);
      }
    }
    return true;
  }
};

}  // namespace

bool ParseCuiSource(const std::string& source, CuiFile& file, std::string& error) {
  Parser parser;
  for (const SourceLine& line : ReadSourceLines(source)) {
    parser.lines.push_back(line.Words());
    parser.numbers.push_back(line.number);
  }
  // Parsed into a local so that a failure leaves the caller's file untouched. Success replaces its
  // former content; joining sources is left to AppendCui.
  CuiFile result;
  if (!parser.File(result)) {
    error = parser.error;
    return false;
  }
  file = std::move(result);
  return true;
}

namespace {

// Moves the entries one by one. The source vector keeps its length but its entries are moved from,
// so their content should not be used afterwards.
template <typename T>
void Append(std::vector<T>& to, std::vector<T>& from) {
  for (T& entry : from) to.push_back(std::move(entry));
}

}  // namespace

// Entries with equal ids are all kept. A list added to CuiFile needs a line here too, or its
// entries would be lost when sources are joined.
void AppendCui(CuiFile& file, CuiFile&& part) {
  Append(file.names, part.names);
  Append(file.sounds, part.sounds);
  Append(file.gradients, part.gradients);
  Append(file.fonts, part.fonts);
  Append(file.textures, part.textures);
  Append(file.images, part.images);
  Append(file.styles, part.styles);
  Append(file.layouts, part.layouts);
}

}  // namespace Kit
