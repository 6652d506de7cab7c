/*
 * Loads a table of chunk entries and walks it as a tree. The constructor reads the header, seeks
 * to the table and keeps the entries only if Check accepts them all; the iterator then follows
 * parent and child indices without testing each one. Find goes down by binary search on name
 * hashes, and Next walks on from there with a stack of the parents it entered. The iterator keeps
 * a pointer to the directory, which must outlive it.
 */
#include "code_shared/scene/chunk_directory.h"

#include "code_shared/base/checksum32.h"
#include "code_shared/base/stream_in.h"

uint32_t ScnChunkHash(std::string_view name) {
  return CBaseChecksum32::Update(0, name.data(), static_cast<uint32_t>(name.size()));
}

CScnChunkDirectory::CScnChunkDirectory(CBaseStreamInSeekable& stream) : m_stream(&stream) {
  const int32_t tell = stream.Tell();
  // Offsets in the table count from the start of the header, so a chunk file may begin partway
  // through a larger stream.
  m_base = tell > 0 ? static_cast<uint32_t>(tell) : 0;
  const uint64_t fileSize = m_base + stream.Remaining();
  uint32_t magic = 0;
  uint32_t count = 0;
  StreamReadU32(stream, magic);
  StreamReadU32(stream, m_version);
  StreamReadU32(stream, m_directoryOffset);
  StreamReadU32(stream, m_reserved);
  StreamReadU32(stream, count);
  if (stream.HasFailed()) {
    m_error = "the header is cut short";
    return;
  }
  if (magic != kMagic || m_version != kVersion) {
    m_error = "not a chunk file of version 1";
    return;
  }
  // A table without entries is valid: the error text stays empty.
  if (count == 0) return;
  const uint64_t start = static_cast<uint64_t>(m_base) + m_directoryOffset;
  // An entry is eight 32-bit words, 32 bytes. The sums are made in 64 bits so that a huge count
  // cannot wrap, and the test comes before the resize so that memory is taken only for entries the
  // file has room for.
  if (start + static_cast<uint64_t>(count) * 32 > fileSize || start > UINT32_MAX ||
      !stream.Seek(static_cast<uint32_t>(start))) {
    m_error = "the directory lies outside the file";
    return;
  }
  m_entries.resize(count);
  for (CScnChunkEntry& entry : m_entries) {
    uint32_t* words[8] = {&entry.hash,   &entry.reserved,   &entry.offset,     &entry.size,
                          &entry.parent, &entry.firstChild, &entry.childCount, &entry.flags};
    for (uint32_t* word : words) StreamReadU32(stream, *word);
  }
  if (stream.HasFailed() || !Check(fileSize)) {
    if (m_error.empty()) m_error = "the directory is cut short";
    m_entries.clear();
  }
}

bool CScnChunkDirectory::Check(uint64_t fileSize) {
  const uint64_t count = m_entries.size();
  for (uint64_t i = 0; i < count; ++i) {
    const CScnChunkEntry& e = m_entries[i];
    if (static_cast<uint64_t>(m_base) + e.offset + e.size > fileSize) {
      m_error = "a chunk lies outside the file";
      return false;
    }
    // Entry 0 has no earlier entry to name, so only the range of its parent is tested.
    if (e.parent >= count || (i != 0 && e.parent >= i)) {
      m_error = "a chunk's parent is not an earlier entry";
      return false;
    }
    // Each step down raises the index, so a descent cannot loop. Children 4 and 5 (firstChild 4,
    // childCount 2) need a table of at least 6 entries.
    if (e.childCount != 0 && (e.firstChild <= i || static_cast<uint64_t>(e.firstChild) + e.childCount > count)) {
      m_error = "a chunk's children lie outside the directory";
      return false;
    }
  }
  return true;
}

CScnChunkIterator::CScnChunkIterator(const CScnChunkDirectory& directory, std::string_view path, uint32_t flags)
    : m_directory(&directory), m_flags(flags) {
  m_current = Find(path);
}

uint32_t CScnChunkIterator::Find(std::string_view path) const {
  const CScnChunkDirectory& dir = *m_directory;
  if (dir.GetEntryCount() == 0) return 0;
  uint32_t current = 0;
  size_t position = 0;
  // The body runs once even for an empty path, which therefore leads to the root's first child
  // when the root has children.
  do {
    const CScnChunkEntry& entry = dir.GetEntry(current);
    if (entry.childCount == 0) break;
    const size_t slash = path.find('/', position);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end == position) {
      // An empty component descends to the first child without using up the
      // "/"; children always follow their parent, so this ends.
      current = entry.firstChild;
      continue;
    }
    const uint32_t hash = ScnChunkHash(path.substr(position, end - position));
    uint32_t lo = entry.firstChild;
    uint32_t hi = entry.firstChild + entry.childCount;
    // 0 can mean "not found" because a child index is always above 0.
    uint32_t found = 0;
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      const uint32_t midHash = dir.GetEntry(mid).hash;
      if (hash == midHash) {
        found = mid;
        break;
      }
      if (hash < midHash) hi = mid;
      else lo = mid + 1;
    }
    current = found;
    position = end == path.size() ? end : end + 1;
  } while (position < path.size());
  return current;
}

// Tries to go down first, then to an entry of the same name, then to a sibling, and finally climbs
// to the parent and tries again from there.
bool CScnChunkIterator::Next() {
  const CScnChunkDirectory& dir = *m_directory;
  const uint32_t count = dir.GetEntryCount();
  if (count == 0) {
    m_current = 0;
    return false;
  }
  if ((m_flags & kDescend) != 0 && dir.GetEntry(m_current).childCount != 0) {
    m_stack.push_back(m_current);
    m_current = dir.GetEntry(m_current).firstChild;
    return true;
  }
  // Going down is not tried again inside this loop; otherwise a parent just popped would be
  // entered a second time.
  for (;;) {
    const uint32_t hash = dir.GetEntry(m_current).hash;
    if ((m_flags & kSameName) != 0 && m_current + 1 < count && dir.GetEntry(m_current + 1).hash == hash) {
      m_current += 1;
      return true;
    }
    if (!m_stack.empty() || (m_flags & kSiblingsAtTop) != 0) {
      uint32_t candidate = m_current + 1;
      // Without kSameName a run of equal hashes counts as one entry: from the first of 5, 5, 9 the
      // walk moves to 9.
      if ((m_flags & kSameName) == 0) {
        while (candidate < count && dir.GetEntry(candidate).hash == hash) ++candidate;
      }
      const CScnChunkEntry& parent = dir.GetEntry(dir.GetEntry(m_current).parent);
      // A parent without children may carry any first-child value.
      if (candidate < count && parent.childCount != 0 && candidate < parent.firstChild + parent.childCount) {
        m_current = candidate;
        return true;
      }
    }
    // The stack holds only parents entered during this walk, so climbing ends at the level where
    // it began.
    if (m_stack.empty()) {
      m_current = 0;
      return false;
    }
    m_current = m_stack.back();
    m_stack.pop_back();
  }
}
