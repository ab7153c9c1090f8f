/*
 * Checks writing and reading WAV files on disk. One test sends samples through WriteWavFile and
 * back through ReadWavFile; the others assemble files byte by byte with small helpers, to reach
 * layouts and faults the writer is not asked for here. Each file goes to a temporary path and is
 * removed after it has been read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/synth/wav_file.h"

namespace {

using namespace engine;

// The process id keeps test processes running at the same time apart. Within one process, the same
// name gives the same path.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("havoc-wav-" + std::to_string(getpid()) + "-" + name)).string();
}

// The stream closes on return, so the bytes are flushed before the caller opens the file for
// reading.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// WAV numbers are little-endian, so the low byte goes first on any host: 0xFFFE becomes FE FF.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Copies exactly four characters without the terminator, so t needs at least four; that is why
// "fmt " carries a trailing space.
void Tag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

TEST(WavFile, RoundTripsMono16) {
    std::string path = TempPath("round.wav");
    std::vector<float> s = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, 0.25f};
    ASSERT_TRUE(WriteWavFile(path, s, 22050));
    WavData w;
    ASSERT_TRUE(ReadWavFile(path, w));
    EXPECT_EQ(w.sampleRate, 22050);
    EXPECT_EQ(w.channels, 1);
    ASSERT_EQ(w.samples.size(), s.size());
    // 2.0 is out of range and must come back as 1.0, not wrapped round. The tolerance is about two
    // 16-bit steps of 1/32768.
    for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(w.samples[i], std::clamp(s[i], -1.0f, 1.0f), 1.0 / 16000);
    std::filesystem::remove(path);
}

// The layout OpenAL Soft's wave writer produces: extensible header, float samples, stereo.
TEST(WavFile, ReadsExtensibleFloatStereo) {
    std::vector<uint8_t> b;
    Tag(b, "RIFF");
    // The RIFF size is left at 0, and the reader must accept the file regardless.
    Put32(b, 0);
    Tag(b, "WAVE");
    Tag(b, "fmt ");
    // The fields up to the data tag must total these 40 bytes: 16 of basic format, 2 for the
    // extension size, then 22 of extension.
    Put32(b, 40);
    Put16(b, 0xFFFE);
    Put16(b, 2);
    Put32(b, 44100);
    Put32(b, 44100 * 8);
    Put16(b, 8);
    Put16(b, 32);
    Put16(b, 22);
    Put16(b, 32);
    Put32(b, 3);
    Put16(b, 3);  // sub-format: IEEE float
    // Fills the sub-format field to its 16 bytes; one byte off and the data tag would be looked
    // for in the wrong place.
    for (int i = 0; i < 14; ++i) b.push_back(0);
    Tag(b, "data");
    Put32(b, 16);
    for (float f : {0.25f, -0.25f, 0.5f, -0.5f}) {
        // memcpy takes the float's bit pattern without breaking aliasing rules, and Put32 then
        // fixes the byte order.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put32(b, u);
    }
    std::string path = TempPath("float.wav");
    WriteBytes(path, b);
    WavData w;
    std::string error;
    ASSERT_TRUE(ReadWavFile(path, w, &error)) << error;
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 44100);
    EXPECT_EQ(w.Frames(), 2u);
    // Samples are interleaved, so index 2 is the first channel of the second frame.
    EXPECT_FLOAT_EQ(w.samples[2], 0.5f);
    std::filesystem::remove(path);
}

struct BadWav {
    const char* label;
    std::vector<uint8_t> bytes;
};

TEST(WavFile, RejectsBrokenFilesCleanly) {
    std::vector<uint8_t> noData;
    Tag(noData, "RIFF");
    Put32(noData, 4);
    Tag(noData, "WAVE");
    // Each later case starts as a copy of the valid 12-byte RIFF header, so the fault lies in the
    // chunks that follow it. Here samples arrive before any format describes them.
    std::vector<uint8_t> dataFirst = noData;
    Tag(dataFirst, "data");
    Put32(dataFirst, 2);
    Put16(dataFirst, 0);
    std::vector<uint8_t> shortFmt = noData;
    Tag(shortFmt, "fmt ");
    // Four bytes cannot hold even the 16-byte basic format, so the reader must check the chunk's
    // size before using its fields.
    Put32(shortFmt, 4);
    Put32(shortFmt, 0);
    std::vector<BadWav> cases = {{"empty", {}},
                                 {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
                                 {"no data chunk", noData},
                                 {"data before format", dataFirst},
                                 {"short format", shortFmt}};
    for (const BadWav& c : cases) {
        std::string path = TempPath("bad.wav");
        WriteBytes(path, c.bytes);
        WavData w;
        std::string error;
        EXPECT_FALSE(ReadWavFile(path, w, &error)) << c.label;
        // Failure must come with a message as well as a false result.
        EXPECT_FALSE(error.empty()) << c.label;
        std::filesystem::remove(path);
    }
    WavData w;
    // The error argument is left out on purpose: the failure path must also work without somewhere
    // to put the message.
    EXPECT_FALSE(ReadWavFile(TempPath("missing.wav"), w));
}

}  // namespace
