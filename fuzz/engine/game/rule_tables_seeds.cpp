/*
 * Supplies starting texts for the rule-table readers: a water rule, a move rule that adds a decal,
 * a decal template, and a text with a zero byte inside. The target runs its three readers on each
 * text, so a reader also meets rules written for the others.
 */
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  // A text is cut at its first zero byte.
  static const char kCut[] = "Material 70000\n  Trigger A B\nEnd\n\0tail";
  // The last entry passes an explicit length, which keeps the zero byte and the tail; the minus
  // one drops just the literal's own terminator.
  const std::string texts[] = {
      "Condition Wading\n  MinSpeed 5\n  MinBelowSurface 0.05\n  Cooldown 0.4 10\nEnd\n"
      "Action Splash\n  PlayEffect 0\nEnd\nMaterial 1\n  Trigger Wading Splash\nEnd\n",
      "Condition Step\n  MinSpeed 5\n  MaxDistanceToGround 3\n  Cooldown 0.3 12 1\nEnd\n"
      "Action LeftPrint\n  AddDecal Footprint 0 -1 0\nEnd\nMoveType HumanStanding\n  Trigger 0 Step LeftPrint\nEnd\n",
      "Item Scorch\n  Decal scorch\n  XZScale 45 45\n  Opacity 0.9\n  FadeDuration 0.3 8\n"
      "  AnimatedDecal\n    Looping\n    BlendDuration 0.2 0.3\n    Frame scorch 1\n  End\n"
      "  ForbiddenMaterial Water 0.5\n  RequiredMaterial Ground 0.1\nEnd\n"
      "Template GrenadeExplosion\n  Item Scorch\n  Lifetime 25 35\n  SortKeyBase 10\n  Persistent\nEnd\n",
      std::string(kCut, sizeof(kCut) - 1),
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
