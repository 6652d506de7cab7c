/*
 * Prices a mercenary and decides whether the player may hire one or extend a contract.
 * HireCharacter runs CheckHire itself before HireMercenary acts, so callers may use CheckHire
 * alone as a preview.
 */
#include "rules/campaign/character_definition.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_player_squad.h"

namespace Logic::KS {

int32_t CWorld::GetHiringPrice(const CCharacterDefinition& definition) {
  // A hiringPrice of 0 or less counts as unset: price 0 with fee 500 gives 500.
  return definition.hiringPrice > 0 ? definition.hiringPrice : definition.hiringFee;
}

CWorld::EHireAnswer CWorld::CheckHire(const CWorldCharacter& character, int32_t price) const {
  if (!character.GetDefinition().IsHireable() || character.GetSide() != kSidePlayer ||
      character.HasFlags(CWorldCharacter::kFlagDead) || price < 0)
    return kHireNotOffered;
  // Someone already in a player squad takes no new place, so the team limit is skipped.
  const bool extension = m_troops->FindPlayerOfCharacter(character) != nullptr;
  // The landing puts the whole team into one squad, so before it a seventh
  // mercenary would have nowhere to go.
  if (!extension && !IsCampaignStarted() && GetTeamSize() >= CWorldObjectPlayerSquad::kMaxMembers) return kHireTeamFull;
  // A balance equal to the price is enough.
  if (m_finances->GetBalance() < price) return kHireNoMoney;
  return kHireAccepted;
}

CWorld::EHireAnswer CWorld::HireCharacter(CWorldCharacter& character, int32_t price) {
  const EHireAnswer answer = CheckHire(character, price);
  if (answer != kHireAccepted) return answer;
  return HireMercenary(character, price) ? kHireAccepted : kHireNoMoney;
}

}  // namespace Logic::KS
