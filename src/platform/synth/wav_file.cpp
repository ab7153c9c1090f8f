/*
 * Turns float samples into a 16-bit PCM mono file, and a WAV file back into interleaved floats.
 * Both directions work on a buffer holding the whole file: the writer fills it through the Put
 * helpers and saves it in one write, the reader loads it and walks its chunks with the Get
 * helpers. The format chunk has to come before the data chunk, because the samples are decoded
 * with the values found there.
 */
#include "platform/synth/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

// Low byte first, as RIFF requires on any host: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// This and Get32 build values byte by byte, so alignment and host byte order do not matter; the
// caller checks that the bytes exist.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

bool WriteWavFile(const std::string& path, const std::vector<float>& monoSamples, int sampleRate) {
    if (sampleRate <= 0) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(monoSamples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // The size counts what follows this field: the 44-byte header less 8, plus the data. 100
    // samples give 200 data bytes and 236 here.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, static_cast<uint32_t>(sampleRate));
    Put32(b, static_cast<uint32_t>(sampleRate) * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (float s : monoSamples) {
        // NaN and infinity become silence, since lround has no usable result for them.
        float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

bool ReadWavFile(const std::string& path, WavData& out, std::string* error) {
    // Cleared first, so a failed read leaves an empty result rather than old samples.
    out = WavData{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, path + ": cannot be opened");
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return Fail(error, path + ": not a RIFF/WAVE file");
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* chunk = b.data() + pos;
        uint32_t size = Get32(chunk + 4);
        size_t body = pos + 8;
        // A writer that was not closed cleanly leaves the size unset: take what is there.
        size_t available = b.size() - body;
        // The length is held to the bytes in the buffer, so a chunk that claims more does not lead
        // past the end.
        size_t len = std::min<size_t>(size, available);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16) return Fail(error, path + ": format chunk too short");
            format = Get16(b.data() + body);
            channels = Get16(b.data() + body + 2);
            rate = Get32(b.data() + body + 4);
            bits = Get16(b.data() + body + 14);
            if (format == 0xFFFE && len >= 26) format = Get16(b.data() + body + 24);  // extensible: sub-format
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return Fail(error, path + ": data before format");
            if (channels <= 0 || rate == 0) return Fail(error, path + ": bad channel count or rate");
            if (size == 0 || size == 0xFFFFFFFFu) len = available;
            const uint8_t* d = b.data() + body;
            const int bytes = bits / 8;
            // Checked before the division below, where fewer than 8 bits would make bytes zero.
            if (!((format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                  (format == 3 && bits == 32))) {
                return Fail(error, path + ": unsupported sample format " + std::to_string(format) + "/" +
                                       std::to_string(bits) + " bit");
            }
            size_t count = len / static_cast<size_t>(bytes);
            // Drops an incomplete last frame: 7 stereo samples become 6.
            count -= count % static_cast<size_t>(channels);
            out.samples.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = d + i * static_cast<size_t>(bytes);
                float v = 0;
                if (format == 3) {
                    uint32_t u = Get32(p);
                    std::memcpy(&v, &u, 4);
                } else if (bits == 8) {
                    // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives
                    // about 0.992.
                    v = (static_cast<int>(p[0]) - 128) / 128.0f;
                } else if (bits == 16) {
                    v = static_cast<int16_t>(Get16(p)) / 32768.0f;
                } else if (bits == 24) {
                    // The three bytes fill the top of the word, and the shift back down copies the
                    // sign: FF FF FF becomes -1, not 16777215.
                    int32_t s =
                        static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24)) >> 8;
                    v = s / 8388608.0f;
                } else {
                    v = static_cast<float>(static_cast<int32_t>(Get32(p)) / 2147483648.0);
                }
                out.samples[i] = v;
            }
            out.sampleRate = static_cast<int>(rate);
            out.channels = channels;
            return true;
        }
        // Chunks start on even offsets, so an odd body is followed by a pad byte: 5 bytes advance
        // by 6.
        pos = body + len + (len & 1);
    }
    return Fail(error, path + ": no data chunk");
}

}  // namespace engine
