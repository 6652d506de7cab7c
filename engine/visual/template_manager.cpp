/*
 * Reads template packs into templates owned through m_all, indexes them by kind and id, and moves
 * the wanted ones from pending to ready once their assets are there. Each template is built with
 * the manager as its listener, so instance counting drives RequestTemplate and CancelRequest. A
 * template whose assets are still incomplete stays pending, so PromoteLoaded has to be called
 * again until it moves.
 */
#include "engine/visual/template_manager.h"

#include <algorithm>

#include "code_shared/base/progress.h"
#include "code_shared/base/stream_in.h"
#include "engine/visual/stream_offset.h"

namespace Visual {

namespace {

const char* const kKindNames[kKindCount] = {"Resource", "Animation", "Effect", "Physic", "Shadow"};
// The smallest template: id, version, flag, empty name, no parts, one byte.
constexpr uint64_t kMinTemplateBytes = 4 + 1 + 1 + 4 + 1 + 1;
constexpr uint32_t kRefreshEvery = 50;

// Holds a finished template until the whole pack has been read; on refusal the unique_ptr frees it
// and the manager's maps stay untouched.
struct ReadTemplate {
  uint32_t kind = 0;
  uint32_t id = 0;
  std::unique_ptr<CTemplate> templ;
};

}  // namespace

CTemplateManager::~CTemplateManager() {
  // m_all is the sole owner. A template whose map entry was replaced by a recurring id is still in
  // it, so it is freed here too, once.
  for (CTemplate* templ : m_all) delete templ;
}

bool CTemplateManager::ReadPack(CBaseStreamIn& stream, CBaseProgress& progress) {
  m_error.clear();
  uint8_t version = 0;
  uint8_t groups = 0;
  StreamReadU8(stream, version);
  StreamReadU8(stream, groups);
  std::vector<ReadTemplate> read;
  const auto refuse = [&](const std::string& what) {
    m_error = "template pack: " + what + StreamOffsetText(stream);
    return false;
  };
  if (stream.HasFailed()) return refuse("the header is cut short");
  progress.BeginStep(0.5f, "Templates");
  const float groupStep = groups > 0 ? 1.0f / static_cast<float>(groups) : 0.0f;
  bool ok = true;
  for (uint8_t g = 0; g < groups && ok; ++g) {
    uint8_t kind = 0;
    uint16_t count = 0;
    StreamReadU8(stream, kind);
    StreamReadU16(stream, count);
    if (stream.HasFailed()) {
      ok = refuse("a group header is cut short");
      break;
    }
    if (kind >= kKindCount) {
      ok = refuse("unknown template kind " + std::to_string(kind));
      break;
    }
    const uint64_t remaining = stream.Remaining();
    // Tested before any template is built: at 12 bytes each, 100 templates need at least 1200
    // bytes. A stream of unknown length skips this and relies on the test after each template.
    if (remaining != CBaseStreamIn::kUnknownRemaining && count * kMinTemplateBytes > remaining) {
      ok = refuse(std::to_string(count) + " templates exceed the stream");
      break;
    }
    progress.BeginStep(groupStep, kKindNames[kind]);
    for (uint32_t i = 0; i < count; ++i) {
      ReadTemplate entry;
      entry.kind = kind;
      StreamReadU32(stream, entry.id);
      switch (kind) {
        case kKindResource:
        case kKindShadow: entry.templ = std::make_unique<CResourceTemplate>(this, stream, kind == kKindShadow); break;
        case kKindAnimation: entry.templ = std::make_unique<CAnimationTemplate>(this, stream); break;
        case kKindEffect: entry.templ = std::make_unique<CEffectTemplate>(this, stream); break;
        // Only the physic kind is left here, since larger values were refused above.
        default: entry.templ = std::make_unique<CPhysicTemplate>(this, stream); break;
      }
      if (stream.HasFailed()) {
        ok = refuse(std::string(kKindNames[kind]) + " template " + std::to_string(i) + " is cut short");
        break;
      }
      read.push_back(std::move(entry));
      progress.Advance(1.0f / static_cast<float>(count), i % kRefreshEvery == 0);
    }
    // Also reached after a cut-short template, so the group's BeginStep stays paired.
    progress.EndStep();
    progress.Advance(groupStep, true);
  }
  progress.EndStep();
  if (!ok) return false;
  // Nothing can be refused any more, so ownership passes to m_all. Meshes and shadow meshes share
  // one map and therefore one range of ids.
  for (ReadTemplate& entry : read) {
    CTemplate* templ = entry.templ.release();
    switch (entry.kind) {
      case kKindResource:
      case kKindShadow: m_resources[entry.id] = static_cast<CResourceTemplate*>(templ); break;
      case kKindAnimation: m_animations[entry.id] = static_cast<CAnimationTemplate*>(templ); break;
      case kKindEffect: m_effects[entry.id] = static_cast<CEffectTemplate*>(templ); break;
      default: m_physics[entry.id] = static_cast<CPhysicTemplate*>(templ); break;
    }
    m_all.push_back(templ);
  }
  return true;
}

void CTemplateManager::RequestTemplate(CTemplate* templ) {
  const auto has = [&](const std::vector<CTemplate*>& list) {
    return std::find(list.begin(), list.end(), templ) != list.end();
  };
  // A template that lost its instances but was not released yet is still in the ready list, and
  // needs no new request.
  if (!has(m_ready) && !has(m_pending)) m_pending.push_back(templ);
}

void CTemplateManager::CancelRequest(CTemplate* templ) { std::erase(m_pending, templ); }

void CTemplateManager::PromoteLoaded(CAssetManager& assets) {
  for (size_t i = 0; i < m_pending.size();) {
    CTemplate* templ = m_pending[i];
    if (templ->RefreshLoaded(assets)) {
      // Erasing moves the next template into slot i, so i stays.
      m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
      m_ready.push_back(templ);
    } else {
      ++i;
    }
  }
}

void CTemplateManager::ReleaseList(std::vector<CTemplate*>& list, CAssetManager& assets) {
  if (m_keep) return;
  for (size_t i = 0; i < list.size();) {
    CTemplate* templ = list[i];
    // Templates in use keep both their assets and their place in the list.
    if (templ->GetInstanceCount() > 0) {
      ++i;
      continue;
    }
    templ->Release(assets);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void CTemplateManager::ReleaseAll(CAssetManager& assets) {
  ReleaseList(m_pending, assets);
  ReleaseList(m_ready, assets);
}

}  // namespace Visual
