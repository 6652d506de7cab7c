/*
 * Holds the part of the texture registry that needs no Direct3D: the global instance pointer, the
 * search paths, name handling and the forwarders used by texture objects. A load by name passes
 * through a forwarder, which adjusts the level skip and calls the virtual LoadTexture of the
 * derived registry. ResolveFileName turns a name into an existing path, and SharingKey reduces it
 * to the key under which textures are shared.
 */
#include "code_shared/display/texture_registry.h"

#include <cctype>

#include "code_shared/fs/file_system.h"

CDspTextures* CDspTextures::Instance = nullptr;

namespace dsp_texture_registry {

// The order is the preference: with both a .dds and a .jpg present, a name without extension finds
// the .dds.
const char* const kExtensions[4] = {".dds", ".jpg", ".tga", ".bmp"};

std::string Lower(std::string_view text) {
  std::string result(text);
  // The cast to unsigned char matters because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// File name with extension: the part after the last separator.
std::string_view FileNamePart(std::string_view name) {
  const size_t slash = name.find_last_of("\\/:");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The sum is formed in 64 bits so that it cannot overflow before clamping: skip 1 with bias -3
// gives -2 and becomes 0.
int32_t ClampedSkip(int32_t levelSkip, int32_t bias) {
  const int64_t sum = static_cast<int64_t>(levelSkip) + bias;
  return sum < 0 ? 0 : (sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum));
}

}  // namespace dsp_texture_registry

CDspTextures::CDspTextures() { Instance = this; }

CDspTextures::~CDspTextures() {
  // A newer registry may have replaced this one as Instance; its pointer must then survive this
  // destructor.
  if (Instance == this) Instance = nullptr;
}

void CDspTextures::SetSearchPath(std::string_view path, int32_t index) {
  if (index < 0 || index >= kSearchPathCount) return;
  std::string stored(path);
  if (!stored.empty() && stored.back() != '\\') stored += '\\';
  m_searchPaths[index] = std::move(stored);
}

const std::string& CDspTextures::GetSearchPath(int32_t index) const {
  // A static string, because the function returns a reference that must outlive the call when the
  // index is out of range.
  static const std::string empty;
  return index >= 0 && index < kSearchPathCount ? m_searchPaths[index] : empty;
}

// Only the last extension is cut, so "Tex\Rock.dds" and "rock.tga" both give "rock" and share,
// while "a.b.dds" gives "a.b".
std::string CDspTextures::SharingKey(std::string_view name) {
  std::string_view file = dsp_texture_registry::FileNamePart(name);
  const size_t dot = file.find_last_of('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return dsp_texture_registry::Lower(file);
}

// Any directory in the name is discarded and the rest lowered before the search. On failure path
// is left unchanged.
bool CDspTextures::ResolveFileName(std::string_view name, std::string& path) const {
  const std::string file = dsp_texture_registry::Lower(dsp_texture_registry::FileNamePart(name));
  const CFsFileSystem* fs = CFsFileSystem::Instance();
  auto tryAll = [&](const std::string& candidate) {
    if (fs->FileExists(candidate)) {
      path = candidate;
      return true;
    }
    for (const std::string& directory : m_searchPaths) {
      if (directory.empty()) continue;
      if (fs->FileExists(directory + candidate)) {
        path = directory + candidate;
        return true;
      }
    }
    return false;
  };
  if (file.empty()) return false;
  if (file.find('.') != std::string::npos) return tryAll(file);
  // One extension is tried in all places before the next: with "tex\" as the only search path,
  // "rock" tries rock.dds, tex\rock.dds, rock.jpg, tex\rock.jpg and so on.
  for (const char* extension : dsp_texture_registry::kExtensions)
    if (tryAll(file + extension)) return true;
  return false;
}

bool CDspTextures::LoadTextureBiased(const std::string& name, uint32_t flags, int32_t& handle, int32_t levelSkip,
                                     int32_t type, float* uvRect, CDspTextureFormat format) {
  return LoadTexture(name, flags, handle, dsp_texture_registry::ClampedSkip(levelSkip, LevelSkipBias), type, uvRect,
                     format);
}

bool CDspTextures::LoadTextureFromStreamBiased(CBaseStreamIn& stream, uint32_t byteCount, uint32_t flags,
                                               int32_t& handle, int32_t levelSkip, int32_t type,
                                               CDspTextureFormat format) {
  return LoadTextureFromStream(stream, byteCount, flags, handle,
                               dsp_texture_registry::ClampedSkip(levelSkip, LevelSkipBias), type, format);
}

// Creation has no level skip, so the bias plays no part here.
bool CDspTextures::CreateTextureForward(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t flags,
                                        int32_t& handle, int32_t type, uint32_t depth) {
  return CreateTexture(format, width, height, flags, handle, type, depth);
}
