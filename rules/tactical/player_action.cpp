#include "rules/tactical/player_action.h"

namespace Logic::KS {

int32_t CPlayerActionPending::GetVariant() const {
  // A door action's variant is its door operation.
  return m_command.GetKind() == CommandKind::kHandleDoor ? m_command.GetIntParam(1) : 0;
}

int32_t CPlayerActionPending::GetTargetId() const {
  switch (m_command.GetKind()) {
    case CommandKind::kCommunicate:
    case CommandKind::kTrade:
    case CommandKind::kAccessContainer:
    case CommandKind::kDisarm:
      return m_command.GetIntParam(0);
    default:
      return -1;
  }
}

}  // namespace Logic::KS
