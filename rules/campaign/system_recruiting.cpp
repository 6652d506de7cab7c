/*
 * Lets a character join the player's squad during a running level: the mercenary's name leads to a
 * world character, that to the player object holding it, and JoinCharacterInLevel does the rest.
 */
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_player.h"

namespace Logic::KS {

bool CSystem::RecruitCharacter(CWorldCharacter& character, const std::string& mercenaryName) {
  if (m_world == nullptr || m_level == nullptr) return false;
  const CWorldCharacter* mercenary = m_world->FindCharacter(mercenaryName);
  const CWorldObjectPlayer* player =
      mercenary != nullptr ? m_world->GetTroops().FindPlayerOfCharacter(*mercenary) : nullptr;
  if (player == nullptr) return false;
  return JoinCharacterInLevel(character, player);
}

}  // namespace Logic::KS
