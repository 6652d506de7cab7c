#pragma once

#include "rules/tactical/move_entity_agent.h"

namespace tactical_fixtures {

// A character's agent on the crowd of the tactical test ground. The tests
// set the crowd's speeds themselves, so the character's gait leaves them.
class CCrowdAgent : public Logic::KS::CMoveEntityAgent {
 public:
  using CMoveEntityAgent::CMoveEntityAgent;
  int32_t GetMode() const override { return 0; }
  void SetMode(int32_t /*mode*/) override {}
  void SetMoveParameters(float /*maxSpeed*/, float /*rate*/) override {}
};

}  // namespace tactical_fixtures
