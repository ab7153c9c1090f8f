/*
 * Points OpenAL Soft at a configuration file of this process's own during static initialisation,
 * choosing the wave-file writer as its output. A single function-local static builds the paths,
 * writes the file and sets ALSOFT_CONF on first use, and WaveOutputPath() reads from that same
 * object. Its destructor removes both files at normal exit.
 */
#include "platform/audio/wave_driver_env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace audio_test {
namespace {

struct WaveDriverSetup {
    std::string wavPath;
    std::string confPath;
    WaveDriverSetup() {
        std::filesystem::path tmp = std::filesystem::temp_directory_path();
        // The process id keeps test binaries that run at the same time apart: process 4321 writes
        // havoc-audio-4321.wav.
        std::string tag = std::to_string(getpid());
        wavPath = (tmp / ("havoc-audio-" + tag + ".wav")).string();
        confPath = (tmp / ("havoc-alsoft-" + tag + ".conf")).string();
        std::ofstream conf(confPath, std::ios::trunc);
        conf << "[general]\n"
                "drivers = wave\n"
                "channels = stereo\n"
                "sample-type = float32\n"
                "frequency = 44100\n"
                "[wave]\n"
                "file = "
             << wavPath << "\n";
        // Closing flushes the text, so the file is complete before ALSOFT_CONF names it.
        conf.close();
        setenv("ALSOFT_CONF", confPath.c_str(), 1);
    }
    ~WaveDriverSetup() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove(wavPath, ec);
        std::filesystem::remove(confPath, ec);
    }
};

WaveDriverSetup& Setup() {
    static WaveDriverSetup setup;
    return setup;
}

// Runs during static initialisation, before any test can touch OpenAL.
const bool kInstalled = (Setup(), true);

}  // namespace

const std::string& WaveOutputPath() { return Setup().wavPath; }

}  // namespace audio_test
