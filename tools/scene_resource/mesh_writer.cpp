/*
 * Serialises a StoredMesh field by field into a stream, with the counts and strides a reader needs
 * to find where each block ends.
 */
#include "tools/scene_resource/mesh_writer.h"

#include "code_shared/base/stream_out.h"

namespace Kit::SceneResource {

void WriteStoredMesh(CBaseStreamOut& out, const StoredMesh& mesh) {
  StreamWriteU32(out, mesh.vertexCount);
  StreamWriteU32(out, static_cast<uint32_t>(mesh.indices.size() / 3));
  const bool big = mesh.vertexCount >= 65536;
  // Dividing and multiplying by 3 drops an incomplete last triangle: 7 indices give a count of 2
  // and 6 written indices.
  for (size_t i = 0; i < mesh.indices.size() / 3 * 3; ++i) {
    if (big) StreamWriteU32(out, mesh.indices[i]);
    else StreamWriteU16(out, static_cast<uint16_t>(mesh.indices[i]));
  }
  StreamWriteU8(out, static_cast<uint8_t>(mesh.streams.size()));
  for (const StoredStream& stream : mesh.streams) {
    StreamWriteU32(out, stream.format);
    StreamWriteU32(out, stream.stride);
    // No byte length precedes the data, so its size must equal vertexCount times stride.
    if (!stream.data.empty()) out.Write(stream.data.data(), static_cast<uint32_t>(stream.data.size()));
    if (stream.format == 0) {
      StreamWriteU32(out, stream.elementCount);
      if (!stream.elements.empty()) out.Write(stream.elements.data(), static_cast<uint32_t>(stream.elements.size()));
    }
  }
  for (float value : mesh.box) StreamWriteF32(out, value);
}

}  // namespace Kit::SceneResource
