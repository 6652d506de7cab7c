#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/character_event.h"

namespace Game::KS {

class CActionCamera;
class CAudioManager;

// Who a character's game events of one frame go to: an enemy or other
// character with a shout voice (ids 200 and above) shouts at its place; one
// of the player's characters under the player's control tells the action
// camera, which may pause the game at the event's place later.
struct CEventSpeaker {
  int32_t side = 0;
  int32_t voiceId = -1;
  bool controlled = false;
  CMatVector3 position;
};

// Hands the events on as above; answers the reaction slot the character
// shows (below 11), or 22 for none.
int32_t DeliverGameEvents(const std::vector<Logic::KS::CCharacterEvent>& events, const CEventSpeaker& speaker,
                          CActionCamera& camera, CAudioManager* audio);

// The shout of the first event that has one in the shout table, unless the
// voice still shouts; true when one started.
bool PlayEnemyShout(CAudioManager& audio, int32_t voiceId, const CMatVector3& point,
                    const std::vector<Logic::KS::CCharacterEvent>& events);

}  // namespace Game::KS
