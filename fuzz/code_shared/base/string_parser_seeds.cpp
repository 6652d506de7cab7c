/*
 * Hands the fuzzer the seeds that ConfigSeedsWithProgram builds, unchanged.
 */
#include "fuzz/code_shared/base/config_text_seeds.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() { return ConfigSeedsWithProgram(); }
