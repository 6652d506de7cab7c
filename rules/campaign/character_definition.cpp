/*
 * Reads character definitions from a text of blocks of the form Character ("name", side) { keys }
 * and prices their equipment. The outer reader checks each header, cuts out the body and gives it
 * to ParseBody, which looks up one key at a time and stores its values in the definition. Problems
 * become issues with file line numbers, and reading goes on where it can. Equipment values are a
 * separate, later step, because they need the catalogue's items.
 */
#include "rules/campaign/character_definition.h"

#include <utility>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/text_reading.h"

namespace Logic::KS {

namespace character_definition_detail {

// The order matters: IntegerField turns the runs from Agility to Detect and from Cap to Feet into
// array indexes by subtraction, so a key inserted into either run shifts the fields after it.
enum EKey : int32_t {
  kKeyAgility = 0,  // 0-10: the attributes, skills and Detect in their stored order
  kKeyDetect = 10,
  kKeyHiringFee,
  kKeyHiringDeathRate,
  kKeyHiringReputation,
  kKeyVoiceType,
  kKeyEyeColor,
  kKeyFacialAnimType,
  kKeyPortrait,
  kKeyTextIndex,
  kKeyRejectAnswer,
  kKeyCap,
  kKeyHead,
  kKeyGlasses,
  kKeyTorso,
  kKeyVest,
  kKeyLegs,
  kKeyFeet,
  kKeyXPForKilling,
  kKeyLevel,
  kKeyTraderMoney,
  kKeyRecruitAchievement,
  kKeyNPCType,
  kKeyGender,
  kKeySkinColor,
  kKeyPath,
  kKeyAddItem,
  kKeyAddTradeItem,
  kKeyAttachment,
  kKeyUnlockTrader,
  kKeyTrait,
  kKeyLikes,
  kKeyDislikes,
  kKeyHates,
};

const CBaseKeyword kTopLevelKeywords[] = {{"Character", 0}, {"end", -1}};

const CBaseKeyword kBodyKeywords[] = {
    {"Agility", kKeyAgility},
    {"Dexterity", kKeyAgility + 1},
    {"Strength", kKeyAgility + 2},
    {"Wisdom", kKeyAgility + 3},
    {"Perception", kKeyAgility + 4},
    {"Medical", kKeyAgility + 5},
    {"Explosives", kKeyAgility + 6},
    {"Marksmanship", kKeyAgility + 7},
    {"Sneak", kKeyAgility + 8},
    {"Mechanics", kKeyAgility + 9},
    {"Detect", kKeyDetect},
    {"HiringFee", kKeyHiringFee},
    {"HiringDeathRate", kKeyHiringDeathRate},
    {"HiringReputation", kKeyHiringReputation},
    {"VoiceType", kKeyVoiceType},
    {"EyeColor", kKeyEyeColor},
    {"FacialAnimType", kKeyFacialAnimType},
    {"Portrait", kKeyPortrait},
    {"TextIndex", kKeyTextIndex},
    {"RejectAnswer", kKeyRejectAnswer},
    {"Cap", kKeyCap},
    {"Head", kKeyHead},
    {"Glasses", kKeyGlasses},
    {"Torso", kKeyTorso},
    {"Vest", kKeyVest},
    {"Legs", kKeyLegs},
    {"Feet", kKeyFeet},
    {"XPForKilling", kKeyXPForKilling},
    {"Level", kKeyLevel},
    {"TraderMoney", kKeyTraderMoney},
    {"RecruitAchievement", kKeyRecruitAchievement},
    {"NPCType", kKeyNPCType},
    {"Gender", kKeyGender},
    {"SkinColor", kKeySkinColor},
    {"Path", kKeyPath},
    {"AddItem", kKeyAddItem},
    {"AddTradeItem", kKeyAddTradeItem},
    {"Attachment", kKeyAttachment},
    {"UnlockTrader", kKeyUnlockTrader},
    {"Trait", kKeyTrait},
    {"Likes", kKeyLikes},
    {"Dislikes", kKeyDislikes},
    {"Hates", kKeyHates},
    {"end", -1},
};

// These codes are what a definition stores as its traits. In the pairs from 0 to 15 the adept code
// is even and the expert code is the next odd number.
const CBaseKeyword kTraitKeywords[] = {
    {"ShotgunAdept", 0},
    {"ShotgunExpert", 1},
    {"HandgunAdept", 2},
    {"HandgunExpert", 3},
    {"AssaultRifleAdept", 4},
    {"AssaultRifleExpert", 5},
    {"SniperRifleAdept", 6},
    {"SniperRifleExpert", 7},
    {"MachineGunAdept", 8},
    {"MachineGunExpert", 9},
    {"SubmachineGunAdept", 10},
    {"SubmachineGunExpert", 11},
    {"ExplosivesAdept", 12},
    {"ExplosivesExpert", 13},
    {"MeleeAdept", 14},
    {"MeleeExpert", 15},
    {"Loner", 16},
    {"TeamPlayer", 17},
    {"Macho", 18},
    {"Amazon", 19},
    {"NightOps", 20},
    {"Nightblind", 21},
    {"DeathWish", 22},
    {"Wimp", 23},
    {"Untouched", 24},
    {"ShortSighted", 25},
    {"Nudist", 26},
    {"Tough", 27},
    {"Runner", 28},
    {"Overweight", 29},
    {"Chameleon", 30},
    {"Gunslinger", 31},
    {"Bargainer", 32},
    {"Scavenger", 33},
    {"Scout", 34},
    {"Pathfinder", 35},
    {"end", -1},
};

// The integer field a plain integer key sets, or null for the other keys.
int32_t* IntegerField(CCharacterDefinition& definition, int32_t key) {
  if (key >= kKeyAgility && key <= kKeyDetect) return &definition.stats[key - kKeyAgility];
  // Vest is key 24 and Cap is key 20, so Vest sets appearance[4].
  if (key >= kKeyCap && key <= kKeyFeet) return &definition.appearance[key - kKeyCap];
  switch (key) {
    case kKeyHiringFee: return &definition.hiringFee;
    case kKeyHiringDeathRate: return &definition.hiringDeathRate;
    case kKeyHiringReputation: return &definition.hiringReputation;
    case kKeyVoiceType: return &definition.voiceType;
    case kKeyEyeColor: return &definition.eyeColor;
    case kKeyFacialAnimType: return &definition.facialAnimType;
    case kKeyPortrait: return &definition.portrait;
    case kKeyTextIndex: return &definition.textIndex;
    case kKeyRejectAnswer: return &definition.rejectAnswer;
    case kKeyXPForKilling: return &definition.xpForKilling;
    case kKeyLevel: return &definition.level;
    case kKeyTraderMoney: return &definition.traderMoney;
    case kKeyRecruitAchievement: return &definition.recruitAchievement;
    case kKeyNPCType: return &definition.npcType;
    case kKeyGender: return &definition.gender;
    case kKeySkinColor: return &definition.skinColor;
    default: return nullptr;
  }
}

// Collects the problems of one file, numbering body lines from the file's.
using CIssueSink = CTextIssueSink<CCharacterFileIssue>;

// The tokenizer reads "no digits" as a successful 0; the file's rule is that
// a value that is not a number leaves the field as it was.
bool ReadNumber(CUtlScriptParser& parser, const std::string& text, int32_t& out) {
  int32_t value = 0;
  // The text must be the one the parser was built on, because the cursor positions index into it.
  // For "Level abc" ReadInt succeeds with 0, but no digit was passed, so the result is false and
  // the field is left alone.
  const size_t before = parser.GetCursor();
  if (!parser.ReadInt(value)) return false;
  // Blanks, a sign and the digits lie between the two positions.
  const size_t after = parser.GetCursor() < text.size() ? parser.GetCursor() : text.size();
  for (size_t i = before; i < after; ++i) {
    if (CBaseStringParser::IsDigitChar(text[i])) {
      out = value;
      return true;
    }
  }
  return false;
}

// Unsigned arithmetic makes the lowest value wrap to the highest instead of overflowing a signed
// integer, which would be undefined.
int32_t WrappingDecrement(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) - 1u); }

// Fills a definition whose name is already set, since the issue texts quote it. A faulty entry
// costs only itself: the definition keeps what was read before and after it. A repeated integer
// key overwrites the earlier value, while repeated item and attachment keys add to their lists.
void ParseBody(const std::string& body, int32_t firstLine, CCharacterDefinition& definition, CIssueSink& sink) {
  CUtlScriptParser parser(body);
  // Stored minus one at the end, so an absent key gives -1.
  definition.recruitAchievement = 0;
  while (parser.SkipWhitespace(false) && parser.SkipComments()) {
    const int32_t line = firstLine + parser.GetLine() - 1;
    std::string word;
    parser.ReadIdentifier(word);
    const int32_t key = LookupKeyword(word, kBodyKeywords);
    if (key < 0) {
      sink.Add(line, word.empty() ? "unexpected character in " + definition.name
                                  : "unknown key " + word + " in " + definition.name);
      // The rest of the line goes too, so that the values of an unknown key are not taken for keys
      // themselves.
      if (!parser.SkipLine()) break;
      continue;
    }
    if (int32_t* field = IntegerField(definition, key)) {
      if (!ReadNumber(parser, body, *field)) sink.Add(line, word + " without a number in " + definition.name);
      continue;
    }
    int32_t number = 0;
    std::string text;
    switch (key) {
      // The quoted path is read past but not stored; left in place, it would be taken for the next
      // key.
      case kKeyPath: parser.ReadQuotedString(text); break;
      case kKeyAddItem:
      case kKeyAddTradeItem:
      case kKeyAttachment:
        if (!ReadNumber(parser, body, number)) {
          sink.Add(line, word + " without a number in " + definition.name);
        } else if (key == kKeyAttachment) {
          definition.attachments.push_back(number);
        } else {
          // Only the low 16 bits are kept, as a signed number: 40000 becomes -25536 and 65535
          // becomes -1.
          const auto index = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFF));
          (key == kKeyAddItem ? definition.startingItems : definition.traderGoods).push_back(index);
        }
        break;
      case kKeyUnlockTrader: definition.unlockTrader = 1; break;
      case kKeyTrait: {
        parser.ReadIdentifier(text);
        const int32_t trait = LookupTraitCode(text);
        if (trait < 0) sink.Add(line, "unknown trait " + text + " in " + definition.name);
        // An unknown trait is reported and its negative code still takes a place; traits beyond
        // the limit are dropped without an issue.
        if (definition.traits.size() < kDefinitionMaxTraits) definition.traits.push_back(trait);
        break;
      }
      case kKeyLikes:
      case kKeyDislikes:
      case kKeyHates: {
        // Both reads run before either result is tested, so a bad index does not leave the quoted
        // name behind to be read as a key.
        const bool hasIndex = ReadNumber(parser, body, number);
        const bool hasName = parser.ReadQuotedString(text);
        if (!hasIndex || !hasName || (number != 0 && number != 1)) {
          sink.Add(line, word + " needs the index 0 or 1 and a quoted name in " + definition.name);
          break;
        }
        // The key gives the first slot of its pair and the number the offset, so Hates 1 fills the
        // slot after kRelatedHated0.
        const int32_t first = key == kKeyHates      ? kRelatedHated0
                              : key == kKeyDislikes ? kRelatedDisliked0
                                                    : kRelatedLiked0;
        definition.relatedPersons[first + number] = text;
        break;
      }
      default: break;
    }
  }
  // The file counts from one: 5 is stored as 4, and an absent key or 0 as -1.
  definition.recruitAchievement = WrappingDecrement(definition.recruitAchievement);
}

}  // namespace character_definition_detail

int32_t LookupTraitCode(const std::string& word) {
  return LookupKeyword(word, character_definition_detail::kTraitKeywords);
}

// Adds up the starting items, each priced as a slot holding one, and skips unregistered indexes
// and values that are not positive. With a fee of 500 and items worth 200 and 0, the equipment
// value is 200 and the price 700. The sums run in 64 bits and are clamped, so large values stop at
// INT32_MAX instead of wrapping.
void CCharacterDefinition::ComputeEquipmentValue(const CCatalogue& catalogue) {
  int64_t sum = 0;
  for (const int16_t itemIndex : startingItems) {
    const CItemRecord* record = catalogue.GetItem(itemIndex);
    if (record == nullptr) continue;
    const int32_t value = CItemSlot(*record, 1).GetValue(catalogue);
    if (value > 0) sum += value;
  }
  const auto clamp = [](int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  equipmentValue = clamp(sum);
  hiringPrice = clamp(static_cast<int64_t>(hiringFee) + equipmentValue);
}

// Adds to the map and returns the number of blocks read, not the growth of the map: a repeated
// name counts again. Definitions already present stay unless the text names them.
int32_t ReadCharacterDefinitions(const std::string& text, CCharacterDefinitionMap& definitions,
                                 std::vector<CCharacterFileIssue>* issues) {
  using namespace character_definition_detail;
  CIssueSink sink(issues);
  CUtlScriptParser parser(text);
  int32_t read = 0;
  while (parser.SkipWhitespace(false) && parser.SkipComments()) {
    const int32_t line = parser.GetLine();
    std::string word;
    parser.ReadIdentifier(word);
    if (LookupKeyword(word, kTopLevelKeywords) != 0) {
      sink.Add(line, word.empty() ? "unexpected character" : "unknown word " + word);
      if (!parser.SkipLine()) break;
      continue;
    }
    std::string name;
    // The number is optional to the reader: ReadInt's result is not tested, and without a value
    // the side stays 0.
    int32_t side = 0;
    if (!parser.OpenBlock(true)) {
      sink.Add(line, "Character without (");
      if (!parser.SkipLine()) break;
      continue;
    }
    if (!parser.ReadQuotedString(name)) {
      sink.Add(line, "Character without a quoted name");
      if (!parser.SkipLine()) break;
      continue;
    }
    parser.SkipComma();
    parser.ReadInt(side);
    if (!ExpectTextChar(parser, ')') || !ExpectTextChar(parser, '{')) {
      sink.Add(line, "Character " + name + " without ) or {");
      // Only the header's line is skipped, so the body lines that follow are met at the top level
      // and reported as unknown words.
      if (parser.IsAtEnd() || !parser.SkipLine()) break;
      continue;
    }
    // Taken before ReadBlock moves the parser past the body, because ParseBody numbers its lines
    // from here.
    const int32_t bodyLine = parser.GetLine();
    std::string body;
    if (!parser.ReadBlock(body, false)) {
      sink.Add(line, "Character " + name + " without a closing }");
      // Without the brace there is no telling where the next block starts, so reading ends;
      // definitions stored earlier remain.
      break;
    }
    parser.Advance();  // past the closing brace
    auto definition = std::make_unique<CCharacterDefinition>(name, side);
    ParseBody(body, bodyLine, *definition, sink);
    // A later block with the same name replaces the earlier definition whole; their fields are not
    // merged.
    definitions[name] = std::move(definition);
    ++read;
  }
  return read;
}

}  // namespace Logic::KS
