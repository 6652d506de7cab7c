#pragma once
// Builder of "fknc" chunk files: a tree of named chunks, written with the
// children of every chunk consecutive, after their parent and sorted by the
// CRC-32 of their names (same names keep the order they were added in), and
// the directory after the data.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kit::SceneResource {

class ChunkNode {
 public:
  ChunkNode(std::string name, std::vector<uint8_t> data, uint32_t level)
      : m_name(std::move(name)), m_data(std::move(data)), m_level(level) {}

  // Adds a child and answers it, for adding grandchildren.
  ChunkNode& Add(const std::string& name, std::vector<uint8_t> data, uint32_t level = 0);

  const std::string& GetName() const { return m_name; }
  const std::vector<uint8_t>& GetData() const { return m_data; }
  uint32_t GetLevel() const { return m_level; }
  const std::vector<std::unique_ptr<ChunkNode>>& GetChildren() const { return m_children; }

 private:
  std::string m_name;
  std::vector<uint8_t> m_data;
  uint32_t m_level;
  std::vector<std::unique_ptr<ChunkNode>> m_children;
};

class ChunkFileWriter {
 public:
  ChunkFileWriter() : m_root("", {}, 0) {}
  ChunkNode& Root() { return m_root; }
  std::vector<uint8_t> Build() const;

 private:
  ChunkNode m_root;
};

uint32_t ChunkNameHash(const std::string& name);

}  // namespace Kit::SceneResource
