#pragma once

#include <cstdint>
#include <string>

#include "presentation/game_options.h"

// Reads "<application>\gamesettings" into the options, each over its current
// value.
void ReadGameSettings(const std::string& applicationName, CGameOptionValues& options);
// Writes all eight options (never "disable_intro"). False, with a message on
// standard error, when they could not be kept.
bool WriteGameSettings(const std::string& applicationName, const CGameOptionValues& options);
// "disable_intro": the intro plays when this is 0 (the default).
uint32_t ReadDisableIntro(const std::string& applicationName);
