// Preferences store and encrypted preferences: cost of committed writes and of encrypted
// round trips through the store.
#include "kit/PreferencesUtility.h"
#include "kit/SimpleEncryption.h"
#include "platform/base/log.h"
#include "platform/prefs/preferences_store.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh store file in a temporary folder, removed when done.
struct TempStore {
    fs::path dir;
    engine::PreferencesStore store;

    // Opens the store in a folder of its own, so runs do not share a file.
    explicit TempStore(engine::Durability durability) {
        engine::log::SetQuiet(true);
        std::string tmpl = (fs::temp_directory_path() / "havoc-prefs-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, hence the writable string. If it fails, dir
        // stays empty and the store is never opened, which BM_PrefsSetInt detects through
        // IsInMemory.
        if (!mkdtemp(tmpl.data())) return;
        dir = tmpl;
        engine::PrefsOptions options;
        options.durability = durability;
        store.Open((dir / "prefs.sqlite").string(), options);
    }
    ~TempStore() {
        // Close comes first so the database file is no longer in use when its folder is deleted.
        // The error_code overload reports a failed removal through ec instead of throwing from the
        // destructor.
        store.Close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::vector<std::string> MakeKeys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("key" + std::to_string(i));
    return keys;
}

void BM_PrefsSetInt(benchmark::State& state) {
    const auto durability = static_cast<engine::Durability>(state.range(0));
    TempStore t(durability);
    // Without this check, a store that has no file would report memory speed as the cost of
    // committed writes.
    if (t.store.IsInMemory()) {
        state.SkipWithError("could not open a store file");
        return;
    }
    const auto keys = MakeKeys(100);
    std::int32_t n = 0;
    for (auto _ : state) {
        // Cycles through the 100 keys with a growing value: key0 receives 0, then 100, then 200.
        // Each write therefore changes what is stored.
        t.store.SetInt(keys[static_cast<size_t>(n) % keys.size()], n);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsSetInt)
    ->ArgName("powerSafe")
    ->Arg(static_cast<int>(engine::Durability::CrashSafe))
    ->Arg(static_cast<int>(engine::Durability::PowerSafe))
    ->Unit(benchmark::kMicrosecond);

void BM_PrefsSetIntInMemory(benchmark::State& state) {
    // This store is never opened, so the same key and value pattern as in BM_PrefsSetInt runs
    // without a file; the difference between the two results is the price of the file.
    engine::PreferencesStore store;
    const auto keys = MakeKeys(100);
    std::int32_t n = 0;
    for (auto _ : state) {
        store.SetInt(keys[static_cast<size_t>(n) % keys.size()], n);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsSetIntInMemory)->Unit(benchmark::kMicrosecond);

void BM_PrefsGetInt(benchmark::State& state) {
    TempStore t(engine::Durability::CrashSafe);
    const auto keys = MakeKeys(100);
    // Writes all the keys before the clock starts, so the timed reads look up entries that were
    // set.
    for (size_t i = 0; i < keys.size(); ++i) t.store.SetInt(keys[i], static_cast<std::int32_t>(i));
    size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(t.store.GetInt(keys[n++ % keys.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsGetInt)->Unit(benchmark::kMicrosecond);

// 10,000 SetEncryptedInt + GetEncryptedInt pairs through a store file, per iteration.
void BM_EncryptedIntRoundTrips10k(benchmark::State& state) {
    const auto durability = static_cast<engine::Durability>(state.range(0));
    // The settings must be loaded before the first encrypted call. The path is joined by literal
    // concatenation, so HAVOC_SOURCE_DIR has to be a string literal.
    if (!QUORIX::LoadEncryptionSettings(HAVOC_SOURCE_DIR "/content")) {
        state.SkipWithError("no encryption settings");
        return;
    }
    TempStore t(durability);
    // PreferencesUtility receives the address of a local store, so t must outlive each call made
    // through it.
    QUORIX::PreferencesUtility::SetStore(&t.store);
    const auto keys = MakeKeys(100);
    // Using the values read keeps the reads from being dropped as unused. When each read returns
    // what was just written, one pass adds 0 to 9,999, which is 49,995,000.
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const std::string& key = keys[static_cast<size_t>(i) % keys.size()];
            QUORIX::PreferencesUtility::SetEncryptedInt(key, i);
            sum += QUORIX::PreferencesUtility::GetEncryptedInt(key);
        }
    }
    benchmark::DoNotOptimize(sum);
    // Detaches the store before t is destroyed; otherwise PreferencesUtility would be left with a
    // pointer to a dead object.
    QUORIX::PreferencesUtility::SetStore(nullptr);
    // One item is a write and read pair, so the rate is per pair and not per pass.
    state.SetItemsProcessed(state.iterations() * 10000);
}
// The count is fixed at two passes, so each durability mode does 20,000 pairs however long they
// take.
BENCHMARK(BM_EncryptedIntRoundTrips10k)
    ->ArgName("powerSafe")
    ->Arg(static_cast<int>(engine::Durability::CrashSafe))
    ->Arg(static_cast<int>(engine::Durability::PowerSafe))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The cipher work alone: one encrypted int value and its key, no store.
void BM_EncryptIntAndKey(benchmark::State& state) {
    if (!QUORIX::LoadEncryptionSettings(HAVOC_SOURCE_DIR "/content")) {
        state.SkipWithError("no encryption settings");
        return;
    }
    std::int32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QUORIX::SimpleEncryption::EncryptString("key42"));
        // The counter gives the cipher a new plaintext in each pass. One item covers three
        // operations: the key encryption above, this int encryption and its decryption.
        benchmark::DoNotOptimize(QUORIX::SimpleEncryption::DecryptInt(QUORIX::SimpleEncryption::EncryptInt(n++)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncryptIntAndKey)->Unit(benchmark::kMicrosecond);

}  // namespace
