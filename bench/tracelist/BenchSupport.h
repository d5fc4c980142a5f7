#pragma once

#include "tracelist/core/forest/CLinkTree.h"

// What the Tracelist benchmarks share: a forest of realistic links, and the process's memory.
namespace Twinora::Bench {

using namespace Twinora::Tracelist;

// Resident memory figures of this process from /proc/self/status ("VmHWM", "VmRSS"), in bytes.
long long StatusValue(const char* szKey);

// Lets the next VmHWM reading show the peak from now on.
bool ResetPeak();

// Pages a user could have visited: a few hundred sites, paths and queries of 30 to 150
// characters in all, titles of a few words; each window a root whose pages mostly follow one
// another, with a step back now and then; a quarter of the links expanded.
void BuildForest(CLinkTree& tree, int nLinks);

} // namespace Twinora::Bench
