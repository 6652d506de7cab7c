#pragma once

// The sink lives with the campaign rules, whose vehicles reward through it
// too.
#include "rules/campaign/tracker_experience_sink.h"
