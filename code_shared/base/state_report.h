#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// What the running program tells a test that drives it through its window:
// a text of one item per line, `key value...`, that always starts with
// `frame <n>` (the frames the loop has run). Parts of the program add their
// lines through providers, called in the order they were registered.
//
// The program's report writes to the file that KST_STATE_FILE names, after
// every frame, by writing <path>.tmp and renaming it over <path>, so a reader
// never sees half a report. Without the variable nothing is asked of the
// providers and nothing is written.
//
// Main thread only; providers must not register or unregister from inside a
// provider.
class CBaseStateReport {
 public:
  // The lines of one provider. Each Add is one line of single-space separated
  // tokens; whitespace inside a text becomes '_' and an empty text '-', so
  // every value stays exactly one token.
  class CLines {
   public:
    template <typename... Values>
    void Add(std::string_view key, const Values&... values) {
      AppendToken(key);
      (AppendValue(values), ...);
      m_text += '\n';
    }
    const std::string& Text() const { return m_text; }

   private:
    template <typename Value>
    void AppendValue(const Value& value) {
      m_text += ' ';
      if constexpr (std::is_same_v<Value, bool>) {
        m_text += value ? '1' : '0';
      } else if constexpr (std::is_arithmetic_v<Value>) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        m_text.append(buffer, result.ptr);
      } else {
        AppendToken(std::string_view(value));
      }
    }
    void AppendToken(std::string_view text);

    std::string m_text;
  };
  using Provider = std::function<void(CLines&)>;

  // The program's report, writing where KST_STATE_FILE says (created on
  // first use, never destroyed, so late unregistrations stay safe).
  static CBaseStateReport& Instance();

  // Writing to `path`; empty: off.
  explicit CBaseStateReport(std::string path);

  bool IsEnabled() const { return !m_path.empty(); }
  const std::string& GetPath() const { return m_path; }

  // A provider of that owner and name replaces the one registered before.
  void Register(const void* owner, std::string_view name, Provider provider);
  // Every provider of that owner.
  void Unregister(const void* owner);
  // Only the provider of that owner and name.
  void Unregister(const void* owner, std::string_view name);

  // The whole report for that frame; of one loading screen's frame with
  // `screen`.
  std::string Compose(uint64_t frame, const void* screen = nullptr) const;

  // Once after every frame: counts it and, when enabled, writes the report.
  // A failed write is said once on standard error and the run goes on.
  // A frame a loading screen drew in the middle of a load (`screen` its
  // owner) reports a "loading_frame" line and that screen's lines only: the
  // rest of the program is being built or torn down meanwhile.
  void OnFrameEnd(const void* screen = nullptr);
  uint64_t GetFrame() const { return m_frame; }

 private:
  struct Entry {
    const void* m_owner;
    std::string m_name;
    Provider m_provider;
  };

  bool Write(const std::string& text, std::string& error) const;

  std::string m_path;
  std::vector<Entry> m_entries;
  uint64_t m_frame = 0;
  bool m_failureSaid = false;
};
