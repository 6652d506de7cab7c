/*
 * Defines the shared pointer to the counters, null at start.
 */
#include "code_shared/display/statistics.h"

CDspStatistics* CDspStatistics::Instance = nullptr;
