/*
 * Builds a plain-text report of the program's state from registered providers and writes it to a
 * file after each frame. Providers sit in one list keyed by owner and name; OnFrameEnd advances
 * the frame counter, Compose runs the providers over a shared line buffer, and Write puts the
 * result on disk. With an empty path only the counter moves.
 */
#include "code_shared/base/state_report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

void CBaseStateReport::CLines::AppendToken(std::string_view text) {
  // An empty token would leave two separators in a row and shift the values a reader splits out,
  // hence the '-'.
  if (text.empty()) {
    m_text += '-';
    return;
  }
  for (const char c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    m_text += space ? '_' : c;
  }
}

CBaseStateReport& CBaseStateReport::Instance() {
  static CBaseStateReport* const report = [] {
    const char* path = std::getenv("KST_STATE_FILE");
    return new CBaseStateReport(path != nullptr ? path : "");
  }();
  return *report;
}

CBaseStateReport::CBaseStateReport(std::string path) : m_path(std::move(path)) {}

void CBaseStateReport::Register(const void* owner, std::string_view name, Provider provider) {
  for (Entry& entry : m_entries) {
    if (entry.m_owner == owner && entry.m_name == name) {
      // Replacing in place keeps the entry's position, so its lines stay where they were in the
      // report.
      entry.m_provider = std::move(provider);
      return;
    }
  }
  m_entries.push_back(Entry{owner, std::string(name), std::move(provider)});
}

void CBaseStateReport::Unregister(const void* owner) {
  std::erase_if(m_entries, [owner](const Entry& entry) { return entry.m_owner == owner; });
}

void CBaseStateReport::Unregister(const void* owner, std::string_view name) {
  std::erase_if(m_entries,
                [owner, name](const Entry& entry) { return entry.m_owner == owner && entry.m_name == name; });
}

std::string CBaseStateReport::Compose(uint64_t frame, const void* screen) const {
  CLines lines;
  lines.Add("frame", frame);
  if (screen != nullptr) lines.Add("loading_frame");
  for (const Entry& entry : m_entries) {
    // An empty std::function would throw when called, so it is skipped. With a screen given,
    // entries of other owners are not run at all.
    if (entry.m_provider && (screen == nullptr || entry.m_owner == screen)) entry.m_provider(lines);
  }
  return lines.Text();
}

void CBaseStateReport::OnFrameEnd(const void* screen) {
  ++m_frame;
  if (!IsEnabled()) return;
  std::string error;
  // Once a failure has been said, later frames still try to write; only the message is suppressed.
  if (Write(Compose(m_frame, screen), error) || m_failureSaid) return;
  m_failureSaid = true;
  std::fprintf(stderr, "state report: %s cannot be written: %s\n", m_path.c_str(), error.c_str());
  std::fflush(stderr);
}

bool CBaseStateReport::Write(const std::string& text, std::string& error) const {
  const std::string temporary = m_path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose may change errno, so the value left by fwrite is kept first. Buffered bytes may reach
  // the disk only in fclose, which is why its result counts too.
  const int savedErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = std::strerror(written ? errno : savedErrno);
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), m_path.c_str()) != 0) {
    error = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
