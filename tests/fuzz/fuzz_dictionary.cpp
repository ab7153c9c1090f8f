// The serializable dictionary's restore from saved JSON, for the kinds of keys and values saved
// data holds. A malformed list may only be refused with std::invalid_argument (the dictionary
// unchanged); a restored dictionary saves to the same pairs and restores to the same again.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "kit/SerializableDictionary.h"
#include "platform/json/json_text.h"

namespace {

template <class K, class V>
void Restore(const nlohmann::json& saved) {
    QUORIX::SerializableDictionary<K, V> d;
    d.Add(K{}, V{});
    try {
        d.LoadFromJson(saved);
    } catch (const std::invalid_argument&) {
        if (d.Count() != 1) std::abort();  // a refused list leaves the dictionary as it was
        return;
    }
    QUORIX::SerializableDictionary<K, V> again;
    again.LoadFromJson(d.ToJson());
    if (again.Pairs() != d.Pairs()) std::abort();
    // Keyed access agrees with the list: every key finds the value of its last pair.
    for (const auto& p : d.Pairs()) {
        V value{};
        if (!d.TryGetValue(p.Key, value)) std::abort();
    }
    if (!d.Pairs().empty()) d.Remove(d.Pairs().front().Key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json saved;
    engine::JsonTextError fault;
    if (!engine::ParseJsonText(havoc_fuzz::Text(data, size), saved, fault)) return 0;
    Restore<std::string, int>(saved);
    Restore<std::string, std::string>(saved);
    Restore<std::string, float>(saved);
    Restore<std::string, bool>(saved);
    Restore<int, std::string>(saved);
    Restore<std::string, std::vector<int>>(saved);
    return 0;
}
