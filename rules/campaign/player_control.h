#pragma once

#include <cstdint>

namespace Logic::KS {

class CPlayer;

// What the campaign side asks of a tactical character's player control (its
// command queue and state); the tactical rules implement it.
class CPlayerControl {
 public:
  virtual ~CPlayerControl() = default;
  // The character the control steers.
  virtual CPlayer& GetBody() = 0;
  virtual const CPlayer& GetBody() const = 0;
  virtual bool IsActive() const = 0;
  // Queued commands are found by their sequence number.
  virtual bool HasCommand(int32_t sequence) const = 0;
  // Marks or clears the command's waiting mark; false when the command is
  // not (or no longer) queued.
  virtual bool SetCommandWaiting(int32_t sequence, bool waiting) = 0;
  // The command is at the front of its queue and the character can act.
  virtual bool IsCommandReady(int32_t sequence) const = 0;
};

}  // namespace Logic::KS
