#pragma once
// Vertex arrays: each owns one vertex buffer of CDspBuffer and describes its
// vertices by a vertex-format mask (vertex_format.h). One lock at a time.
//
// Stored vertex block (after the mask, which the block's owner reads to pick
// the class): the stride as a 32-bit value, count x stride raw bytes, and for
// custom arrays the element count as a 32-bit value and the element records
// raw. The count itself belongs to the owner. A block whose stride or
// element count does not fit what the stream holds is refused: the array is
// left without a buffer and the stream is marked failed.

#include <cstdint>
#include <vector>

#include "code_shared/display/buffer_owner.h"
#include "code_shared/display/vertex_format.h"

class CBaseStreamIn;
class CBaseStreamOut;

class CDspVertices : public CDspBufferOwner {
 public:
  ~CDspVertices() override;
  CDspVertices& operator=(const CDspVertices&) = delete;

  virtual uint32_t GetFormat() const = 0;
  // Writes the stored vertex block (mask first). False when the array could
  // not be read or the stream refused bytes.
  virtual bool WriteToStream(CBaseStreamOut& stream);
  // The declaration that feeds the requested elements of each stream from
  // streams of the given formats.
  virtual bool GetDeclaration(const uint32_t* requested, const uint32_t* formats, uint32_t streamCount,
                              int32_t& handle);

  // Lock (read-only, the whole buffer), LockRange, LockAll, Unlock, Resize
  // and the count, handle, usage and lock state come from CDspBufferOwner.
  uint32_t GetStride() const { return m_stride; }
  uint32_t GetStreamOffset() const { return m_streamOffset; }

 protected:
  CDspVertices(uint32_t count, uint32_t stride, uint32_t usage);
  // Copies the source's vertices into a new buffer; the source must be unlocked.
  CDspVertices(const CDspVertices& source);
  // Reads a stored block; the stored stride must be at least minimumStride.
  CDspVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage, uint32_t minimumStride);
  // Reads count x stride raw bytes into a new buffer; false leaves no buffer.
  bool ReadData(CBaseStreamIn& stream);

  uint32_t m_stride = 0;
  uint32_t m_streamOffset = 0;

 private:
  uint32_t ItemSize() const override { return m_stride; }
};

// The classes with a fixed mask and stride.
template <uint32_t Format, uint32_t Stride>
class CDspFixedVertices : public CDspVertices {
 public:
  CDspFixedVertices(uint32_t count, uint32_t usage) : CDspVertices(count, Stride, usage) {}
  CDspFixedVertices(const CDspFixedVertices& source) : CDspVertices(source) {}
  CDspFixedVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage)
      : CDspVertices(stream, count, usage, Stride) {}
  uint32_t GetFormat() const override { return Format; }
};

#define KST_DSP_FIXED_VERTICES(Name, Format, Stride)                \
  class Name final : public CDspFixedVertices<(Format), (Stride)> { \
   public:                                                          \
    using CDspFixedVertices::CDspFixedVertices;                     \
  }

// XYZ
KST_DSP_FIXED_VERTICES(CDspSimpleVertices, 0x00000001u, 12);
// XYZ, Normal, Tex1
KST_DSP_FIXED_VERTICES(CDspStdVertices, 0x00020801u, 32);
// XYZ, Tex1
KST_DSP_FIXED_VERTICES(CDspUVVertices, 0x00020001u, 20);
// XYZ, Diffuse, Tex1
KST_DSP_FIXED_VERTICES(CDspStdColoredVertices, 0x00028001u, 24);
// Tex2
KST_DSP_FIXED_VERTICES(CDsp2ndUVVertices, 0x00040000u, 8);
// Tangent, Binormal
KST_DSP_FIXED_VERTICES(CDspTangentVertices, 0x00003000u, 24);
// BlendWeight0, BlendIndices
KST_DSP_FIXED_VERTICES(CDspSkinnedVertices, 0x0000000Cu, 8);
// BlendIndices
KST_DSP_FIXED_VERTICES(CDspRigidSkinnedVertices, 0x00000008u, 4);
// XYZW, Diffuse, Tex1x3
KST_DSP_FIXED_VERTICES(CDspScreenVertices, 0x0000C002u, 32);
// Diffuse
KST_DSP_FIXED_VERTICES(CDspColorVertices, 0x00008000u, 4);
// 1Scalar
KST_DSP_FIXED_VERTICES(CDspSingleScalarVertices, 0x00200000u, 4);
// XYZ, Diffuse, Specular, Tex1 Short, Tex2 Short, BlendWeight1
KST_DSP_FIXED_VERTICES(CDspCompressed32ByteVertices, 0x0C018021u, 32);
// XYZ, Tex1 Short
KST_DSP_FIXED_VERTICES(CDspCompressed16ByteVertices, 0x04000001u, 16);

#undef KST_DSP_FIXED_VERTICES

// Tex3, read from stored data only; the stride is the stored one.
class CDsp3rdUVVertices final : public CDspVertices {
 public:
  CDsp3rdUVVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage);
  uint32_t GetFormat() const override { return DspVertexFormat::Tex3; }
};

// Vertices laid out by an explicit element list instead of the flag table.
class CDspCustomVertices final : public CDspVertices {
 public:
  // The most elements a declaration can take besides its end marker.
  static constexpr uint32_t kMaxElements = 29;

  CDspCustomVertices(uint32_t count, uint32_t stride, uint32_t elementCount, const CDspVertexElement* elements,
                     uint32_t usage, uint32_t format);
  // The mask of a stored array reads back as 0.
  CDspCustomVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage);

  uint32_t GetFormat() const override { return m_format; }
  bool WriteToStream(CBaseStreamOut& stream) override;
  // Ignores the masks: the declaration is the array's own element list.
  bool GetDeclaration(const uint32_t* requested, const uint32_t* formats, uint32_t streamCount,
                      int32_t& handle) override;
  const std::vector<CDspVertexElement>& GetElements() const { return m_elements; }

 private:
  uint32_t m_format = 0;
  std::vector<CDspVertexElement> m_elements;
};

// Raw bytes whose layout the user defines: count is a byte count, stride 1,
// usage 27 (dynamic, write-only, video memory, append).
class CDspDynamicVertices final : public CDspVertices {
 public:
  explicit CDspDynamicVertices(uint32_t byteCount);
  uint32_t GetFormat() const override { return m_format; }
  void SetFormat(uint32_t format) { m_format = format; }

 private:
  uint32_t m_format = 0;
};
