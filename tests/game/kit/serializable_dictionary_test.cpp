/*
 * Tests a dictionary that keeps its pairs in a list, in insertion order, with an index from key to
 * list position beside it. Most risks lie in the two drifting apart, so tests change the
 * dictionary and then check both the order of the list and lookup by key. Loading from JSON
 * rebuilds both parts, and a rejected load must leave both as they were. Abc supplies the usual
 * starting contents, and PairsOf reads the list back through enumeration.
 */
#include "kit/SerializableDictionary.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

using QUORIX::SerializableDictionary;
using Dict = SerializableDictionary<std::string, int>;
using Pair = std::pair<std::string, int>;

namespace {

// Values follow the list order, so a wrong position shows up as a wrong number.
Dict Abc() {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    d.Add("c", 3);
    return d;
}

// The pairs in list order, as enumeration yields them.
std::vector<Pair> PairsOf(const Dict& d) {
    std::vector<Pair> out;
    for (auto p : d) out.push_back(p);
    return out;
}

// Returns the text of a standard exception, or a marker that matches no expected message when fn
// returns normally.
template <typename Fn>
std::string ThrownMessage(Fn fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

}  // namespace

// Checked at compile time: code that handles the form without arguments can also take a concrete
// dictionary.
static_assert(std::is_base_of_v<SerializableDictionary<>, Dict>);

// Taking out "a" shifts "b" from position 0 + 1 to 0 and "c" from 2 to 1. An index that kept the
// old positions would read the wrong pair or run past the end.
TEST(SerializableDictionary, RemovingTheFirstKeyMovesTheOthersDown) {
    Dict d = Abc();
    EXPECT_TRUE(d.Remove("a"));
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.Keys(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(d.Get("c"), 3);
    EXPECT_EQ(d.Get("b"), 2);
    // The index was renumbered: further changes land on the right pairs.
    d.Set("c", 30);
    EXPECT_EQ(PairsOf(d), (std::vector<Pair>{{"b", 2}, {"c", 30}}));
}

TEST(SerializableDictionary, RemovingTheLastKeyOrAnAbsentOne) {
    Dict d = Abc();
    EXPECT_TRUE(d.Remove("c"));
    EXPECT_EQ(PairsOf(d), (std::vector<Pair>{{"a", 1}, {"b", 2}}));
    EXPECT_FALSE(d.Remove("zzz"));
    EXPECT_EQ(PairsOf(d), (std::vector<Pair>{{"a", 1}, {"b", 2}}));
}

TEST(SerializableDictionary, IndexerWriteKeepsThePlaceOfAnExistingKey) {
    Dict d = Abc();
    // Writing through the brackets replaces the value in place for a known key and appends a pair
    // for a new one.
    d["b"] = 20;
    EXPECT_EQ(d.Keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(static_cast<int>(d["b"]), 20);
    d["new"] = 4;
    EXPECT_EQ(d.Keys().back(), "new");
    EXPECT_EQ(d.Values(), (std::vector<int>{1, 20, 3, 4}));
}

TEST(SerializableDictionary, AddingAnExistingKeyThrowsAndChangesNothing) {
    Dict d = Abc();
    EXPECT_THROW(d.Add("b", 99), std::invalid_argument);
    EXPECT_EQ(ThrownMessage([&] { d.Add("b", 99); }), "An element with the same key already exists in the dictionary.");
    // The overload taking a pair must refuse duplicates in the same way as the one taking key and
    // value.
    EXPECT_EQ(ThrownMessage([&] {
                  d.Add(Pair{"a", 5});
              }),
              "An element with the same key already exists in the dictionary.");
    EXPECT_EQ(PairsOf(d), (std::vector<Pair>{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TEST(SerializableDictionary, ReadingAMissingKeyThrowsKeyNotFound) {
    Dict d = Abc();
    EXPECT_THROW(d.Get("x"), std::out_of_range);
    const Dict& cd = d;
    EXPECT_THROW((void)cd["x"], std::out_of_range);
    // Unlike std::map, reading a missing key through the brackets throws and inserts nothing; the
    // count below stays at 3.
    EXPECT_THROW((void)static_cast<int>(d["x"]), std::out_of_range);
    EXPECT_EQ(d.Count(), 3);
    // Starts at 7 to show that a failed TryGetValue resets the output to 0 instead of leaving it
    // alone.
    int value = 7;
    EXPECT_FALSE(d.TryGetValue("x", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(d.TryGetValue("c", value));
    EXPECT_EQ(value, 3);
}

TEST(SerializableDictionary, ClearForgetsEveryKey) {
    Dict d = Abc();
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.ContainsKey("a"));
    // Add throws for a known key, so this also proves that the index was emptied along with the
    // list.
    d.Add("a", 10);
    EXPECT_EQ(d.Get("a"), 10);
}

TEST(SerializableDictionary, PairOperationsCompareOnlyTheKey) {
    Dict d = Abc();
    // The value 999 matches nothing stored, yet both Contains and Remove succeed, as only the key
    // counts.
    EXPECT_TRUE(d.Contains(Pair{"b", 999}));
    EXPECT_FALSE(d.Contains(Pair{"q", 2}));
    EXPECT_TRUE(d.Remove(Pair{"b", 999}));
    EXPECT_FALSE(d.ContainsKey("b"));
}

struct CopyCase {
    size_t arrayLength;
    int arrayIndex;
    bool fits;
    friend std::ostream& operator<<(std::ostream& os, const CopyCase& c) {
        return os << "length " << c.arrayLength << " index " << c.arrayIndex;
    }
};

class SerializableDictionaryCopyTo : public ::testing::TestWithParam<CopyCase> {};

TEST_P(SerializableDictionaryCopyTo, FillsFromTheIndexOrThrowsArrayIndex) {
    const auto c = GetParam();
    Dict d = Abc();
    // The filler pair does not occur in the dictionary, so untouched slots can be told from copied
    // ones.
    std::vector<Pair> array(c.arrayLength, Pair{"-", -1});
    const std::vector<Pair> before = array;
    if (!c.fits) {
        EXPECT_EQ(ThrownMessage([&] { d.CopyTo(array, c.arrayIndex); }), "arrayIndex");
        EXPECT_THROW(d.CopyTo(array, c.arrayIndex), std::invalid_argument);
        // The room is checked before copying starts, so a refused call leaves no partly filled
        // array.
        EXPECT_EQ(array, before);
        return;
    }
    d.CopyTo(array, c.arrayIndex);
    for (size_t i = 0; i < array.size(); ++i) {
        // Computed in signed ints: with index 2, slot 0 gives -2 and is skipped, where unsigned
        // arithmetic would wrap to a huge number.
        const auto at = static_cast<int>(i) - c.arrayIndex;
        if (at >= 0 && at < 3) {
            EXPECT_EQ(array[i], PairsOf(d)[static_cast<size_t>(at)]);
        } else {
            EXPECT_EQ(array[i], before[i]);
        }
    }
}

// Three pairs need index + 3 slots. Length 5 holds them from index 2, exactly to the end, but not
// from 3, which would need 6. A negative index and one beyond the end are refused as well.
INSTANTIATE_TEST_SUITE_P(Cases, SerializableDictionaryCopyTo,
                         ::testing::Values(CopyCase{5, 3, false}, CopyCase{5, 2, true}, CopyCase{3, 0, true},
                                           CopyCase{2, 0, false}, CopyCase{5, -1, false}, CopyCase{5, 6, false}),
                         [](const auto& info) {
                             return havoc_test::CaseName("length", info.param.arrayLength, "index",
                                                         info.param.arrayIndex);
                         });

// Only loading can bring in a repeated key, since Add refuses one. The count covers list entries,
// so it is 3 here, while lookup and Set reach the last "a".
TEST(SerializableDictionary, ALoadedListWithADuplicateKeyReadsItsLastPair) {
    Dict d;
    d.LoadFromJson(nlohmann::json::parse(R"({"list":[{"Key":"a","Value":1},{"Key":"b","Value":2},
                                                    {"Key":"a","Value":3}]})"));
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(d.Get("a"), 3);
    d.Set("a", 30);
    EXPECT_EQ(PairsOf(d), (std::vector<Pair>{{"a", 1}, {"b", 2}, {"a", 30}}));
    // Removing the later pair leaves the earlier one in the list and reachable by its key.
    EXPECT_TRUE(d.Remove("a"));
    EXPECT_EQ(d.Count(), 2);
    EXPECT_TRUE(d.ContainsKey("a"));
    EXPECT_EQ(d.Get("a"), 1);
    // The second removal takes the earlier pair, after which the key is gone.
    EXPECT_TRUE(d.Remove("a"));
    EXPECT_FALSE(d.ContainsKey("a"));
    EXPECT_EQ(PairsOf(d), (std::vector<Pair>{{"b", 2}}));
}

TEST(SerializableDictionary, SavesAndLoadsAsTheListOfPairs) {
    Dict d = Abc();
    d.Remove("a");
    // Called before the conversion, following the serialisation order; the saved text must reflect
    // the removal of "a".
    d.OnBeforeSerialize();
    const nlohmann::json saved = d;
    EXPECT_EQ(saved, nlohmann::json::parse(R"({"list":[{"Key":"b","Value":2},{"Key":"c","Value":3}]})"));
    Dict loaded = saved.get<Dict>();
    EXPECT_EQ(PairsOf(loaded), PairsOf(d));
    EXPECT_EQ(loaded.Get("c"), 3);
    // A bare array of pairs reads too.
    Dict bare;
    bare.LoadFromJson(saved["list"]);
    EXPECT_EQ(PairsOf(bare), PairsOf(d));
}

TEST(SerializableDictionary, LoadingReplacesTheListAndTheIndex) {
    Dict d = Abc();
    d.LoadFromJson(nlohmann::json::parse(R"({"list":[{"Key":"z","Value":26}]})"));
    // A key from before the load must not linger in the index, where it would point at an
    // unrelated pair.
    EXPECT_FALSE(d.ContainsKey("a"));
    EXPECT_EQ(d.Get("z"), 26);
}

struct BadSave {
    const char* what;
    const char* json;
};

class SerializableDictionaryBadSave : public ::testing::TestWithParam<BadSave> {};

// The starting contents are checked through the list and through a lookup, so a half-replaced
// index would also be caught.
TEST_P(SerializableDictionaryBadSave, ThrowsAndLeavesTheDictionaryAsItWas) {
    Dict d = Abc();
    EXPECT_THROW(d.LoadFromJson(nlohmann::json::parse(GetParam().json)), std::invalid_argument);
    EXPECT_EQ(PairsOf(d), (std::vector<Pair>{{"a", 1}, {"b", 2}, {"c", 3}}));
    EXPECT_EQ(d.Get("b"), 2);
}

// In second_value_a_string the first entry is good, so storing entries while parsing would leave
// "ok" behind. 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits, and
// 18446744073709551615 is 2^64 - 1, which would turn into -1.
INSTANTIATE_TEST_SUITE_P(
    Malformed, SerializableDictionaryBadSave,
    ::testing::Values(BadSave{"no_list", R"({})"}, BadSave{"list_a_number", R"({"list": 5})"},
                      BadSave{"not_an_object", R"("text")"}, BadSave{"entry_not_an_object", R"({"list":[1]})"},
                      BadSave{"entry_without_key", R"({"list":[{"Value":1}]})"},
                      BadSave{"entry_without_value", R"({"list":[{"Key":"a"}]})"},
                      BadSave{"second_value_a_string",
                              R"({"list":[{"Key":"ok","Value":1},{"Key":"a","Value":"one"}]})"},
                      BadSave{"key_a_number", R"({"list":[{"Key":7,"Value":1}]})"},
                      // Numbers an int cannot hold are refused, never cast.
                      BadSave{"value_past_an_int", R"({"list":[{"Key":"a","Value":1e300}]})"},
                      BadSave{"value_past_32_bits", R"({"list":[{"Key":"a","Value":4294967297}]})"},
                      BadSave{"value_past_64_bits", R"({"list":[{"Key":"a","Value":18446744073709551615}]})"},
                      BadSave{"value_a_fraction", R"({"list":[{"Key":"a","Value":1.5}]})"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SerializableDictionary, SavedNumbersOfOtherTypesAreReadWhenTheyFit) {
    SerializableDictionary<std::string, float> floats;
    // 1e39 lies beyond the largest float, about 3.4e38, and must not become infinity.
    EXPECT_THROW(floats.LoadFromJson(nlohmann::json::parse(R"([{"Key":"a","Value":1e39}])")), std::invalid_argument);
    // A whole number such as 2 is accepted for a float value.
    floats.LoadFromJson(nlohmann::json::parse(R"([{"Key":"a","Value":2}, {"Key":"b","Value":0.25}])"));
    EXPECT_FLOAT_EQ(floats.Get("b"), 0.25f);
    SerializableDictionary<int, std::vector<int>> lists;
    // The check reaches into nested values: 2.5 inside the array is refused just as it would be on
    // its own.
    EXPECT_THROW(lists.LoadFromJson(nlohmann::json::parse(R"([{"Key":1,"Value":[1, 2.5]}])")), std::invalid_argument);
    lists.LoadFromJson(nlohmann::json::parse(R"([{"Key":-1,"Value":[1, -2]}])"));
    EXPECT_EQ(lists.Get(-1), (std::vector<int>{1, -2}));
}

TEST(SerializableDictionary, EnumerationReadsTheListAsItGoes) {
    Dict d = Abc();
    std::vector<std::string> seen;
    for (auto [key, value] : d) {
        seen.push_back(key);
        // Adding during the loop is supported: enumeration looks at the current list at each step,
        // so "d" is visited too. Iterators fixed at the start could miss it or be invalidated when
        // the list grows.
        if (key == "a") d.Add("d", 4);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The copy has its own list and index, so changes to it do not reach the original. Assignment must
// likewise replace both parts.
TEST(SerializableDictionary, CopiesAreIndependent) {
    Dict original = Abc();
    Dict copy = original;
    copy.Remove("a");
    copy.Set("b", 20);
    EXPECT_EQ(original.Get("a"), 1);
    EXPECT_EQ(original.Get("b"), 2);
    EXPECT_EQ(copy.Get("c"), 3);
    original = copy;
    EXPECT_FALSE(original.ContainsKey("a"));
    EXPECT_EQ(original.Get("c"), 3);
}

TEST(SerializableDictionary, WorksWithOtherKeyAndValueTypes) {
    SerializableDictionary<int, std::vector<std::string>> d;
    d.Add(3, {"x", "y"});
    // Assigning through the brackets must also work when the key is an int and so looks like a
    // position: 5 is a key here, not a place in the list.
    d[5] = std::vector<std::string>{"z"};
    EXPECT_EQ(d.Get(3).size(), 2u);
    const nlohmann::json saved = d;
    auto loaded = saved.get<SerializableDictionary<int, std::vector<std::string>>>();
    EXPECT_EQ(loaded.Get(5), std::vector<std::string>{"z"});
}
