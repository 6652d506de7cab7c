#pragma once

#include <cstdint>

class CCamBase;
class CDspRenderContext;
class CDspView;
class CScnRenderList;

namespace Game {

// Two render contexts and the reflection flag handed to world-view items
// while they collect.
struct CWorldViewContexts;

// Everything the world view draws besides the level.
class CWorldViewItem {
 public:
  virtual ~CWorldViewItem() = default;
  virtual void CollectNodes(const CCamBase& /*camera*/, CScnRenderList& /*list*/, int32_t /*frame*/,
                            const CWorldViewContexts& /*contexts*/) {}
  virtual void CollectExtraNodes() {}
  virtual void Render(CDspView& /*view*/, CDspRenderContext& /*context*/) {}
};

// The ordered passes that draw a level.
class CWorldView {
 public:
  CWorldView() = default;
  CWorldView(const CWorldView&) = delete;
  CWorldView& operator=(const CWorldView&) = delete;
};

}  // namespace Game
