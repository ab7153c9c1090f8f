// WAV files for listening to clips and for checking what the sound device wrote. Writes 16-bit
// PCM mono; reads 8/16/24/32-bit PCM and 32-bit float, plain or extensible headers, any channel
// count (samples come back interleaved as floats in -1..1). Depends on nothing.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

bool WriteWavFile(const std::string& path, const std::vector<float>& monoSamples, int sampleRate);
// False with `error` set when the file is missing, truncated or in a format it cannot read.
bool ReadWavFile(const std::string& path, WavData& out, std::string* error = nullptr);

}  // namespace engine
