#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// The overlay kinds the report's `overlay` line names (the desktop's
// overlays; kNone while none is open).
namespace overlay {
inline constexpr const char* kExchange = "0";
inline constexpr const char* kLooting = "1";
inline constexpr const char* kTrade = "2";
inline constexpr const char* kMilitia = "3";
inline constexpr const char* kCharacter = "4";
inline constexpr const char* kLaptop = "5";
inline constexpr const char* kOptions = "6";
inline constexpr const char* kDialog = "7";
inline constexpr const char* kNone = "8";
}  // namespace overlay

// The interface modules the report's `module` line names, numbered as the
// desktop numbers them (Client::Interface::CDesktop's kStrategicMap to
// kGameOver).
namespace module {
inline constexpr int32_t kStrategicMap = 0;
inline constexpr int32_t kCombat = 1;
inline constexpr int32_t kMainMenu = 2;
inline constexpr int32_t kGameStart = 3;
inline constexpr int32_t kGameOver = 4;
}  // namespace module

// The options' pages the report's `options_page` line names
// (Client::Interface::COptionsWindow's kMainPage, kLoadPage, kSavePage and
// kQuitPage).
namespace options_page {
inline constexpr int32_t kMain = 0;
inline constexpr int32_t kLoad = 5;
inline constexpr int32_t kSave = 6;
inline constexpr int32_t kQuit = 7;
}  // namespace options_page

// The agency's pages the report's `browser_page` line names
// (Client::Interface::CLaptopBrowserWindow's kAgencyPage and kDetailsPage).
namespace browser_page {
inline constexpr int32_t kAgency = 22;
inline constexpr int32_t kDetails = 24;
}  // namespace browser_page

// The hiring call as the report's `hiring_phase` and `hiring_step` lines
// give it: the phases of Client::Interface::CDialogHiring (kCalling,
// kTalking, kEnded), and its step once the mercenary has answered the offer,
// hired or refused, with only hanging up left.
namespace hiring {
inline constexpr int32_t kCalling = 0;
inline constexpr int32_t kTalking = 2;
inline constexpr int32_t kEnded = 3;
inline constexpr int32_t kStepAnswered = 3;
}  // namespace hiring

// The state the report's `fader` line gives while the screen fader covers
// nothing (Client::CScreenFader::kStateOff).
inline constexpr int32_t kFaderOff = 0;

// Sides of the report's `character`, `side` and `location` lines that the
// product names only inside its campaign classes: the enemy's
// (Logic::KS::CWorldAI::kEnemySide), whose raiders hold the Old Mine, and
// the militia's (Logic::KS::CWorld::kSideMilitia). The player's and the
// neutral side are Logic::KS::kSidePlayer and kSideNeutral
// (rules/campaign/side_relations.h).
inline constexpr int32_t kEnemySide = 2;
inline constexpr int32_t kMilitiaSide = 1;

// A window of the game's desktop as the report names it:
// `window <name> <x> <y> <w> <h> <enabled 0|1>`, in pixels of the game's
// screen (the inside of its window).
struct ReportedWindow {
  std::string name;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool enabled = false;

  int32_t CentreX() const { return x + width / 2; }
  int32_t CentreY() const { return y + height / 2; }
};

// The bag among the places of the report's item lines: `squad_item` and
// `mercenary_item` number the body's places 0-9 and the bag's from this one
// (10-27); `member_slot` names the bag by it and gives the bag index apart.
inline constexpr int32_t kBagPlace = 10;

// A stack a squad member carries in a level:
// `squad_item <character> <place> <item> <count>`.
struct CarriedStack {
  int32_t character = 0;
  int32_t place = 0;
  int32_t item = 0;
  int64_t count = 0;
  bool InBag() const { return place >= kBagPlace; }
  // The bag's place 0-17; meaningful only in the bag.
  int32_t BagIndex() const { return place - kBagPlace; }
  auto operator<=>(const CarriedStack&) const = default;
};

// A place of an item screen's store ("player", "other", a stall's name):
// `working_place <store> <place> <item> <amount>`.
struct WorkingPlace {
  std::string store;
  int32_t place = 0;
  int32_t item = 0;
  int64_t amount = 0;
};

// A character in the running level:
// `character <id> <side> <x> <z> <standing 0|1> <alert>`.
struct ReportedCharacter {
  int32_t id = 0;
  int32_t side = 0;
  float x = 0.0f;
  float z = 0.0f;
  bool standing = false;
  int32_t alert = 0;
};

// A door of the level and the state of its item: `door <id> <state>`.
struct ReportedDoor {
  int32_t id = 0;
  int32_t state = 0;
};

// The states of a door's item the `door` line gives.
inline constexpr int32_t kDoorOpen = 1;
inline constexpr int32_t kDoorClosed = 2;
inline constexpr int32_t kDoorMoving = 4;

// How far a door's leaf has turned: `door_leaf <door> <entity> <degrees>`.
struct DoorLeaf {
  int32_t door = 0;
  int32_t entity = 0;
  int32_t degrees = 0;
};

// Where a thing of the level is drawn on the screen:
// `screen_point <what> <id> <x> <y>`, `what` "character" or "door".
struct ReportedScreenPoint {
  std::string what;
  int32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// A speech bubble over a character, its anchor on the screen and its
// letters: `speech_bubble <character> <x> <y> <letters>`.
struct SpeechBubble {
  int32_t character = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t letters = 0;
};

// A quest of the campaign: `quest <number> <state> <fulfilled 0|1>`.
struct ReportedQuest {
  int32_t number = 0;
  int32_t state = 0;
  bool fulfilled = false;
};

// A selected character's queued order kinds:
// `selected_character <id> <count> <kind,kind,...|->`.
struct SelectedCharacter {
  int32_t id = 0;
  std::vector<int32_t> queuedKinds;
};

// What a mercenary's voice has said:
// `voice <voice id> <lines begun> <kind of the line sounding, -1 for none>`.
struct ReportedVoice {
  int32_t id = 0;
  int64_t started = 0;
  int32_t sounding = -1;
};

// A stack a squad member holds, as the combat screen's slots show it:
// `member_slot <character> <slot> <bag index, -1 on the body> <item> <amount>`.
struct MemberSlot {
  int32_t character = 0;
  int32_t slot = 0;
  int32_t bagIndex = -1;
  int32_t item = 0;
  int32_t amount = 0;
};

// A row of the character screen's stats page: attributes 0-4, skills 5-9,
// the value shown and the raise waiting for confirmation (0 while none
// shows): `stat <row> <value> <raise>`.
struct ShownStat {
  int32_t row = 0;
  int32_t value = 0;
  int32_t raise = 0;
};

// A container of the level and the units of items it holds:
// `container <number> <places> <units>`.
struct ReportedContainer {
  int32_t number = 0;
  int32_t places = 0;
  int64_t units = 0;
};

// The item panel of the character screen: `item_info <name> <weight>`, the
// texts as shown (blanks as '_').
struct ItemInfo {
  std::string name;
  std::string weight;
};

// A squad member in the running level, where it stands and its health:
// `squad_member <id> <x> <y> <z> <health>`.
struct ReportedMember {
  int32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float health = 0.0f;
};

// The level's view: the screen's size in pixels and the rows of the view and
// projection matrix that place a world point on it (m00 m01 m03, m10 m11
// m13, m20 m21 m23, m30 m31 m33):
// `view_projection <width> <height> <twelve numbers>`.
struct ViewProjection {
  float width = 0.0f;
  float height = 0.0f;
  std::array<float, 12> m{};
  bool operator==(const ViewProjection&) const = default;
};

// The level's camera: `camera <target x> <y> <z> <yaw> <distance>`.
struct ReportedCamera {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float yaw = 0.0f;
  float distance = 0.0f;
  bool operator==(const ReportedCamera&) const = default;
};

// A mark on the ground, shown or fading:
// `ground_decal <serial> <state> <opacity> <x> <z>`.
struct GroundDecal {
  int64_t serial = 0;
  int64_t state = 0;
  float opacity = 0.0f;
  float x = 0.0f;
  float z = 0.0f;
};

// A squad on the strategic map:
// `squad <id> <x> <y> <members> <state> <route points>`.
struct MapSquad {
  int32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;
  int32_t members = 0;
  int32_t state = 0;
  int32_t routePoints = 0;
  bool operator==(const MapSquad&) const = default;
};

// The level loading screen: `level_loading <redraws> <picture> <hint> <ring
// frame>`.
struct LevelLoading {
  int32_t redraws = 0;
  int32_t picture = 0;
  int32_t hint = 0;
  int32_t ringFrame = 0;
};

// A location of the map: `location <number> <side> <garrison members>`.
struct ReportedLocation {
  int32_t number = 0;
  int32_t side = 0;
  int32_t garrison = 0;
};

// A side's characters in the running level:
// `side <side> <present> <standing> <shots>`.
struct SidePresence {
  int32_t side = 0;
  int32_t present = 0;
  int32_t standing = 0;
  int32_t shots = 0;
};

// The game over screen's clip: `outro <clip> <playing 0|1>`.
struct Outro {
  int32_t clip = 0;
  bool playing = false;
};

// The tooltip shown: `tooltip <alpha %> <x> <y> <w> <h> <text>`.
struct ShownTooltip {
  int32_t alpha = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string text;
};

// The combat HUD's mini-map, in pixels of the screen, and where it looks:
// `minimap <left> <top> <right> <bottom> <centre x> <centre y> <zoom>
// <rotation>`.
struct MiniMap {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  float centreX = 0.0f;
  float centreY = 0.0f;
  float zoom = 0.0f;
  float rotation = 0.0f;
};

// A character's marker on the mini-map: `minimap_character <id> <x> <y>`.
struct MiniMapCharacter {
  int32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// A target's marker on the mini-map: `minimap_target <x> <y>`.
struct MiniMapTarget {
  int32_t x = 0;
  int32_t y = 0;
};

// A squad member's quick bar: `quickbar <row> <character> <health shown>
// <ammunition text>`. The text shows `<rounds>/<magazine>`, `(<magazine>)`
// for an empty magazine, a stack's count alone or `-` for nothing.
struct QuickBar {
  int32_t row = 0;
  int32_t character = 0;
  int32_t health = 0;
  // The rounds and the magazine the text shows; -1 both when it shows no
  // magazine.
  int32_t rounds = -1;
  int32_t magazine = -1;
};

// A quick bar's portrait: `quickbar_portrait <row> <renders that drew the
// head> <expression shown>`.
struct QuickBarPortrait {
  int32_t row = 0;
  int32_t heads = 0;
  int64_t expression = 0;
};

// What a squad member holds: `member_items <id> <weapon> <hand> <loaded
// rounds> <places filled> <units>`, -1 for an empty weapon or hand.
struct MemberItems {
  int32_t id = 0;
  int32_t weapon = -1;
  int32_t hand = -1;
  int32_t loaded = 0;
  int32_t slots = 0;
  int32_t units = 0;
};

// A number floating over a character's head:
// `floating_number <id> <kind> <value> <age ms> <x> <y>`.
struct FloatingNumber {
  int32_t character = 0;
  int64_t kind = 0;
  int64_t value = 0;
  int64_t age = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// The arrow at the view's edge toward an off-screen character:
// `combat_marker <index> <character> <x> <y> <angle mrad> <selected 0|1>
// <icon>`.
struct CombatMarker {
  int32_t index = 0;
  int32_t character = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t angle = 0;
  bool selected = false;
  int32_t icon = -1;
};

// A door, mine or explosives spot of the level:
// `level_item <id> <kind> <state> <number>`.
struct LevelItem {
  int32_t id = 0;
  int32_t kind = 0;
  int32_t state = 0;
  int32_t number = 0;
};

// The kinds of the level's items the `level_item` line gives.
inline constexpr int32_t kMineKind = 7;
inline constexpr int32_t kDoorKind = 9;
inline constexpr int32_t kSpotKind = 11;

// The target panel beside the target under the pointer and the figures of
// an attack on it: `target_panel <left> <top> <width> <height> <rows> <hit
// %> <class> <zone> <share %> <aiming ms> <distance> <stance>`.
struct TargetPanel {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rows = 0;
  int32_t hit = -1;
  int32_t chance = -1;
  int32_t zone = -1;
  int32_t share = -1;
  int32_t aimingMs = -1;
  float distance = 0.0f;
  int32_t stance = -1;
};

// A plan's icon stack over the world, its anchor the top-left corner of the
// bottom icon: `command_stack <member> <x> <y> <orders> <last of selected
// 0|1>`.
struct CommandStack {
  int32_t member = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t orders = 0;
  bool last = false;
};

// An order's icon in a command line, by its middle:
// `command_icon <character> <key> <x> <y>`.
struct CommandIcon {
  int32_t character = 0;
  int32_t key = -1;
  int32_t x = 0;
  int32_t y = 0;
};

// A linked order: `command_group <character> <group> <key>`.
struct CommandGroup {
  int32_t character = 0;
  int32_t group = 0;
  int32_t key = 0;
};

// What the next click of the selected member does: `hand_mode <character>
// <pending mode> <checked slot> <fire mode>`.
struct HandMode {
  int32_t character = 0;
  int64_t pending = -1;
  int64_t checked = -1;
  int64_t fireMode = -1;
};

// The tutorial: `tutorial <step> <status> <failed step> <finished 0|1>
// <waiting 0|1> <step shown> <main window 0|1> <result window 0|1>`.
struct TutorialProgress {
  int32_t step = -1;
  int32_t status = -1;
  int32_t failed = -1;
  bool finished = false;
  bool waiting = false;
  int32_t shown = -1;
  bool mainShown = false;
  bool resultShown = false;
};

// A marker of the tutorial's lesson, in the world and on the screen:
// `tutorial_marker <x> <y> <z> <pixel x> <pixel y>`.
struct TutorialMarker {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  int32_t pixelX = 0;
  int32_t pixelY = 0;
};

// A mercenary as the tutorial's lessons see him:
// `tutorial_merc <name> <x> <z> <stance>`.
struct TutorialMerc {
  std::string name;
  float x = 0.0f;
  float z = 0.0f;
  int32_t stance = 0;
};

// A character's health and shots in the level:
// `fighter <id> <health> <shots fired> <shots that hit>`.
struct ReportedFighter {
  int32_t id = 0;
  float health = 0.0f;
  int32_t fired = 0;
  int32_t hit = 0;
};

// A grenade on its way or lying: `grenade <id> <x> <y> <z> <thrower, -1 for
// none>`.
struct ReportedGrenade {
  int32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  int32_t thrower = -1;
};

// A vehicle of the level as it is shown: `vehicle <id> <kind> <side> <x> <y>
// <z> <turret heading in degrees> <turret state> <drawn 0|1> <hit points>`
// (kind 1 a tank, 2 a target dummy; turret state 0 idle, 2 firing, 3
// recoiling, 4 destroyed).
struct ReportedVehicle {
  int32_t id = 0;
  int32_t kind = 0;
  int32_t side = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  int32_t heading = 0;
  int32_t turretState = 0;
  bool drawn = false;
  int32_t hitPoints = 0;
};

// The intro's video playing: `intro <video> <seconds played>`.
struct IntroVideo {
  int32_t video = 0;
  float seconds = 0.0f;
};

// A row of the save list showing a save: `save_row <row> <slot> <key>
// <day> <money> <team> <fallen> <conquest %>` (a new save's row,
// `save_row <row> new`, is none).
struct SaveRow {
  int32_t row = 0;
  int32_t slot = 0;
  int32_t key = 0;
  int32_t day = 0;
  int64_t money = 0;
  int32_t team = 0;
  int32_t fallen = 0;
  int32_t conquest = 0;
};

// The stance button lit for the selected member: `stance <character>
// <stance>`.
struct LitStance {
  int32_t character = 0;
  int32_t stance = 0;
};

// Where the strategic map looks: `map_view <centre x> <centre y> <zoom>
// <size> <left> <top> <width>`, the last three in pixels of the screen.
struct MapView {
  double centreX = 0.0;
  double centreY = 0.0;
  double zoom = 0.0;
  double size = 0.0;
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
};

// A grenade's arc while it is shown: `throw_arc <points> <in reach 0|1>
// <alpha>`.
struct ThrowArc {
  int64_t points = 0;
  bool inReach = false;
  float alpha = 0.0f;
};

// A character's cone of sight shown: `sight_cone <id> <relation> <alpha>
// <batch>`.
struct SightCone {
  int32_t id = -1;
  int32_t relation = -1;
  float alpha = 0.0f;
  int32_t batch = -1;
};

// The guard button of the selected member: `guard_mode <character> <lit
// 0|1>`.
struct GuardButton {
  int32_t character = 0;
  bool lit = false;
};

// The character screen's split window: `split <count> <maximum>`.
struct SplitCount {
  int32_t count = 0;
  int32_t maximum = 0;
};

// The hiring call's face: `call_portrait <expression shown> <renders that
// drew the head>`.
struct CallPortrait {
  int64_t expression = 0;
  int64_t heads = 0;
};

// What the hiring call says: the status's main text and the spoken line's
// character text (ids, -1 for none), each with whether it shows:
// `hiring_text <status> <shown 0|1> <spoken> <shown 0|1>`.
struct HiringText {
  int32_t status = -1;
  bool statusShown = false;
  int32_t spoken = -1;
  bool spokenShown = false;
};

// The pointer as the game read it this frame: `mouse <x> <y> <left> <right>
// <middle>`, the buttons' counters running while held.
struct ReportedMouse {
  int32_t x = 0;
  int32_t y = 0;
  int64_t left = 0;
  int64_t right = 0;
  int64_t middle = 0;
};

// The laptop's money log: `transactions_page <page shown, from 1> <pages>`.
struct TransactionsPage {
  int32_t page = 0;
  int32_t pages = 0;
  bool operator==(const TransactionsPage&) const = default;
};

// An offer on the laptop agency's front page, as the player reads it:
// `agency_offer <name, blanks as '_'> <fee and equipment>`.
struct AgencyOffer {
  std::string name;
  int64_t cost = 0;
  bool operator==(const AgencyOffer&) const = default;
};

// The laptop shop's open cart: `shop_cart <pieces> <goods price> <shipping>`.
struct ShopCart {
  int64_t pieces = 0;
  int64_t goods = 0;
  int64_t shipping = 0;
  bool operator==(const ShopCart&) const = default;
};

// The game's state report as read back: lines of `key value...`.
class StateReport {
 public:
  static StateReport Parse(std::string_view text);

  const std::string& Text() const { return m_text; }
  // The `frame` line's number; 0 when the report has none.
  uint64_t Frame() const;
  // The interface module the desktop shows (one of harness::module); none
  // without a well-formed `module` line.
  std::optional<int32_t> Module() const;
  // True when the desktop shows that module.
  bool ShowsModule(int32_t module) const { return Module() == module; }
  // The screen fader's state (kFaderOff while it covers nothing); none
  // without a well-formed `fader` line.
  std::optional<int32_t> Fader() const;
  // The values of the first line with that key; null when there is none.
  const std::vector<std::string>* Find(std::string_view key) const;
  // The values of every line with that key, in order.
  std::vector<const std::vector<std::string>*> FindAll(std::string_view key) const;
  // True when some line with that key starts with these values.
  bool Has(std::string_view key, std::initializer_list<std::string_view> values = {}) const;
  // True when some line with that key starts with that whole number.
  bool HasNumber(std::string_view key, int64_t value) const;
  // True when the first value of some line with that key starts with the
  // prefix.
  bool HasStarting(std::string_view key, std::string_view prefix) const;
  // The whole number at that place of the first line with that key.
  std::optional<int64_t> Number(std::string_view key, size_t index = 0) const;
  // Every value of the first line with that key as whole numbers; none
  // without the line or when one is not a whole number.
  std::optional<std::vector<int64_t>> Numbers(std::string_view key) const;
  // The value after `name` on the first line with that key that starts with
  // it (`key name <value>`), as written; none without one.
  std::optional<std::string> ValueAfter(std::string_view key, std::string_view name) const;
  // The same value as a whole number; none without one.
  std::optional<int64_t> NumberAfter(std::string_view key, std::string_view name) const;
  // The value at that place of every line with that key, in report order.
  std::vector<std::string> Column(std::string_view key, size_t index = 0) const;
  // The whole numbers at that place of every line with that key, in report
  // order; lines where it is not one are left out.
  std::vector<int64_t> NumberColumn(std::string_view key, size_t index = 0) const;
  // Every well-formed `squad_item` line, in report order; those of one
  // character when `character` is given.
  std::vector<CarriedStack> SquadItems(std::optional<int32_t> character = std::nullopt) const;
  // Units of the item the character carries, body and bag.
  int64_t CarriedUnits(int32_t character, int32_t item) const;
  // Every well-formed `working_place` line, in report order; those of one
  // store when `store` is not empty.
  std::vector<WorkingPlace> WorkingPlaces(std::string_view store = {}) const;
  // The `window` line of that name; none when absent or malformed.
  std::optional<ReportedWindow> Window(std::string_view name) const;
  // Every well-formed `window` line of that name, in report order.
  std::vector<ReportedWindow> Windows(std::string_view name) const;
  // Every well-formed `character` line, in report order.
  std::vector<ReportedCharacter> Characters() const;
  // The character of that id; none when the report has no such line.
  std::optional<ReportedCharacter> Character(int32_t id) const;
  // The state of door `id`'s item; none without its line.
  std::optional<int32_t> DoorState(int32_t id) const;
  // Every well-formed `door_leaf` line, in report order.
  std::vector<DoorLeaf> DoorLeaves() const;
  // Every well-formed `screen_point` line of that kind, in report order.
  std::vector<ReportedScreenPoint> ScreenPoints(std::string_view what) const;
  // The bubble over that character; none when it has none.
  std::optional<SpeechBubble> BubbleOver(int32_t character) const;
  // Every well-formed `speech_bubble` line, in report order.
  std::vector<SpeechBubble> SpeechBubbles() const;
  // The quest of that number; none when the campaign has none.
  std::optional<ReportedQuest> Quest(int32_t number) const;
  // Every well-formed `selected_character` line, in report order.
  std::vector<SelectedCharacter> SelectedCharacters() const;
  // The voice of that id; none when the report has no such voice.
  std::optional<ReportedVoice> Voice(int32_t id) const;
  // The counts of parts the body of character `id` shows per slot (cap,
  // head, glasses, torso, vest, legs, feet, attachments):
  // `body_parts <id> <count>...`; none without the line.
  std::optional<std::vector<int32_t>> BodyParts(int32_t id) const;
  // Every well-formed `member_slot` line of that character, in report order.
  std::vector<MemberSlot> MemberSlots(int32_t character) const;
  // Every well-formed `stat` line, in report order.
  std::vector<ShownStat> Stats() const;
  // Every well-formed `window` line whose name starts with the prefix.
  std::vector<ReportedWindow> WindowsStartingWith(std::string_view prefix) const;
  // Every well-formed `container` line, in report order.
  std::vector<ReportedContainer> Containers() const;
  // The item panel; none while it is hidden.
  std::optional<ItemInfo> ShownItemInfo() const;
  // Every well-formed `squad_member` line, in report order.
  std::vector<ReportedMember> SquadMembers() const;
  // The level's view; none without a well-formed line.
  std::optional<ViewProjection> View() const;
  // The level's camera; none without a well-formed line.
  std::optional<ReportedCamera> Camera() const;
  // Every well-formed `ground_decal` line, in report order.
  std::vector<GroundDecal> GroundDecals() const;
  // The orders queued for character `id` (`queued <id> <count>`); none
  // without its line.
  std::optional<int64_t> QueuedOrders(int32_t id) const;
  // The ground point under the mouse (`cursor_point <x> <y> <z>`); none
  // without one.
  std::optional<std::array<float, 3>> CursorPoint() const;
  // The hired mercenaries' stacks on the map, as `mercenary_item` lines of
  // the same shape as `squad_item`.
  std::vector<CarriedStack> MercenaryItems() const;
  // The first well-formed `squad` line of the map; none without one.
  std::optional<MapSquad> FirstMapSquad() const;
  // The level loading screen; none while it is not shown.
  std::optional<LevelLoading> Loading() const;
  // The location of that number; none without its line.
  std::optional<ReportedLocation> Location(int32_t number) const;
  // The counts of that side in the level; none when it has nobody there.
  std::optional<SidePresence> Side(int32_t side) const;
  // The game over screen's clip; none while it is not shown.
  std::optional<Outro> ShownOutro() const;
  // The tooltip; none while none shows.
  std::optional<ShownTooltip> Tooltip() const;
  // The statistics page's texts, by row (`statistic <row> <text>`), in
  // report order.
  std::vector<std::string> StatisticTexts() const;
  // The combat HUD's mini-map; none without a well-formed line.
  std::optional<MiniMap> ShownMiniMap() const;
  // Every well-formed `minimap_character` line, in report order.
  std::vector<MiniMapCharacter> MiniMapCharacters() const;
  // Every well-formed `minimap_target` line, in report order.
  std::vector<MiniMapTarget> MiniMapTargets() const;
  // Every well-formed `quickbar` line, in report order.
  std::vector<QuickBar> QuickBars() const;
  // Every well-formed `quickbar_portrait` line, in report order.
  std::vector<QuickBarPortrait> QuickBarPortraits() const;
  // What member `id` holds; none without its line.
  std::optional<MemberItems> ItemsOfMember(int32_t id) const;
  // Every well-formed `floating_number` line, in report order.
  std::vector<FloatingNumber> FloatingNumbers() const;
  // Every well-formed `combat_marker` line, in report order.
  std::vector<CombatMarker> CombatMarkers() const;
  // Every well-formed `level_item` line, in report order.
  std::vector<LevelItem> LevelItems() const;
  // The target panel; none while it is hidden.
  std::optional<TargetPanel> ShownTargetPanel() const;
  // Every well-formed `command_stack` line, in report order.
  std::vector<CommandStack> CommandStacks() const;
  // Every well-formed `command_icon` line, in report order.
  std::vector<CommandIcon> CommandIcons() const;
  // Every well-formed `command_group` line, in report order.
  std::vector<CommandGroup> CommandGroups() const;
  // The hand mode of character `id`; none without its line.
  std::optional<HandMode> HandModeOf(int32_t id) const;
  // How tall character `id`'s body is drawn, from its lowest to its highest
  // bone (`body_height <id> <units>`); none without its line.
  std::optional<int64_t> BodyHeight(int32_t id) const;
  // The condition and the uses left of the squad's stacks, as
  // `squad_item_condition` and `squad_item_uses` lines of the same shape as
  // `squad_item` (the count holds the condition or the uses); those of one
  // character when `character` is given.
  std::vector<CarriedStack> SquadItemConditions(std::optional<int32_t> character = std::nullopt) const;
  std::vector<CarriedStack> SquadItemUses(std::optional<int32_t> character = std::nullopt) const;
  // The tutorial; none while none runs.
  std::optional<TutorialProgress> Tutorial() const;
  // Every well-formed `tutorial_marker` line, in report order.
  std::vector<TutorialMarker> TutorialMarkers() const;
  // Every well-formed `tutorial_merc` line, in report order.
  std::vector<TutorialMerc> TutorialMercs() const;
  // The fighter of that id; none without its line.
  std::optional<ReportedFighter> Fighter(int32_t id) const;
  // Every well-formed `grenade` line, in report order.
  std::vector<ReportedGrenade> Grenades() const;
  // Every well-formed `vehicle` line, in report order.
  std::vector<ReportedVehicle> Vehicles() const;
  // The intro's video; none while no video plays.
  std::optional<IntroVideo> Intro() const;
  // Every well-formed `save_row` line of a save, in report order.
  std::vector<SaveRow> SaveRows() const;
  // The row of the save list that makes a new save (`save_row <row> new`);
  // none when the list shows none.
  std::optional<int32_t> NewSaveRow() const;
  // Every well-formed `door` line, in report order.
  std::vector<ReportedDoor> Doors() const;
  // Every well-formed `voice` line, in report order.
  std::vector<ReportedVoice> Voices() const;
  // Every well-formed `side` line, in report order.
  std::vector<SidePresence> Sides() const;
  // The stance button lit; none while no member is selected.
  std::optional<LitStance> Stance() const;
  // Where the strategic map looks; none without a well-formed line.
  std::optional<MapView> ShownMapView() const;
  // The grenade's arc; none while none is shown.
  std::optional<ThrowArc> ShownThrowArc() const;
  // Every well-formed `sight_cone` line, in report order.
  std::vector<SightCone> SightCones() const;
  // Every well-formed `fighter` line, in report order.
  std::vector<ReportedFighter> Fighters() const;
  // The options' notice as shown (blanks as '_'); none while none shows.
  std::optional<std::string> Notice() const;
  // Every line with that key as the report writes it (the key and its
  // values, one blank apart), in report order.
  std::vector<std::string> Lines(std::string_view key) const;
  // The state of the report's first door (the Old Mine has one); none
  // without a well-formed `door` line.
  std::optional<int32_t> FirstDoorState() const;
  // The hand mode of the selected member (the report's one `hand_mode`
  // line); none while no member is selected.
  std::optional<HandMode> SelectedHandMode() const;
  // The guard button; none while no member is selected.
  std::optional<GuardButton> Guard() const;
  // The split window's count; none while it is closed.
  std::optional<SplitCount> Split() const;
  // The hiring call's face; none while no call shows.
  std::optional<CallPortrait> ShownCallPortrait() const;
  // What the hiring call says; none while no call shows.
  std::optional<HiringText> CallTexts() const;
  // The pointer; none without a well-formed line.
  std::optional<ReportedMouse> Mouse() const;
  // The money log's page; none while the log is not shown.
  std::optional<TransactionsPage> Transactions() const;
  // Every well-formed `agency_offer` line, in report order.
  std::vector<AgencyOffer> AgencyOffers() const;
  // The shop's cart; none while the campaign has none.
  std::optional<ShopCart> Cart() const;

 private:
  // The one whole number of the first line with that key; none without the
  // line or when it holds anything else.
  std::optional<int32_t> OnlyInt(std::string_view key) const;
  std::vector<CarriedStack> Stacks(std::string_view key, std::optional<int32_t> character) const;

  struct Line {
    std::string key;
    std::vector<std::string> values;
  };

  std::string m_text;
  std::vector<Line> m_lines;
};

}  // namespace harness
