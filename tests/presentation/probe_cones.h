#pragma once
// Sight cones over the tactical tests' probe characters: each looks along
// its heading (tilted down by the pitch) from its eye height, as far and as
// wide as the test says.

#include <cmath>
#include <utility>

#include "presentation/sight_cones.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace preview_test {

class ProbeCones : public Game::KS::CSightCones {
 public:
  struct Look {
    float eyeHeight = 10.0f;
    float range = 40.0f;
    float angle = 30.0f;
    float pitch = 0.0f;
  };
  ProbeCones(Game::KS::SightConeLevelSource level, const Look& look) : CSightCones(std::move(level)), m_look(look) {}

 protected:
  bool GetSight(const Logic::KS::CPlayer& character, Logic::KS::CPlayerSightCone& sight) const override {
    const auto* probe = dynamic_cast<const tactical_test::CProbePlayer*>(&character);
    if (probe == nullptr) return false;
    sight.eye = probe->position + CMatVector3(0.0f, m_look.eyeHeight, 0.0f);
    sight.heading = probe->heading;
    sight.direction = CMatVector3(std::cos(probe->heading), -m_look.pitch, std::sin(probe->heading)).GetNormalized();
    sight.range = m_look.range;
    sight.angle = m_look.angle;
    sight.factor = 0.75f;
    return true;
  }

 private:
  Look m_look;
};

}  // namespace preview_test
