#pragma once

#include <cstdint>
#include <string>

#include "presentation/game_options.h"

// Reads "<application>\gamesettings" into the options, each over its current
// value. A value outside what the options screen can set (qualities 0..1,
// reflections 0..2, volumes 0..100) takes the option's default, with a line
// on standard error.
void ReadGameSettings(const std::string& applicationName, CGameOptionValues& options);
// Writes all eight options (never "disable_intro"). False, with a message on
// standard error, when they could not be kept.
bool WriteGameSettings(const std::string& applicationName, const CGameOptionValues& options);
// "disable_intro": the intro plays when this is 0 (the default).
uint32_t ReadDisableIntro(const std::string& applicationName);
