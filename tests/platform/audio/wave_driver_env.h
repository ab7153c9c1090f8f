// OpenAL Soft reads its configuration once per process, at its first call. This test binary
// points it at the wave-file writer before main() runs, so every real device opened here writes
// its mix to WaveOutputPath() (rewritten on each open) instead of needing a sound card.
#pragma once

#include <string>

namespace audio_test {

const std::string& WaveOutputPath();

}  // namespace audio_test
