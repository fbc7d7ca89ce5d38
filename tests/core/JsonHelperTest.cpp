/*
 * Checks that JsonHelper writes a vector of records as a JSON object with one "Items" array and
 * reads it back. The shared roster and a small record defined here both go through writing and
 * reading, so neither direction may lean on one record type. Reading is lenient about the fields
 * of a record but strict about the wrapper and the value types, where bad text must end in a
 * std::runtime_error that names the problem.
 */
#include "core/JsonHelper.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/EnemyList.h"
#include "engine/RecordJson.h"

namespace {

// A record of the tests' own, to show the wrapper works for any record type, not only the roster.
struct Sample {
    // Not zero, so a field left out of the text can be told from one read as zero.
    int count = 7;
    double share = 0;
    std::string label;
    bool operator==(const Sample&) const = default;
};
SW_RECORD_DECLARE(Sample)
SW_RECORD_DEFINE(Sample, count, share, label)

using game::EnemyList;
using game::JsonHelper;

// Two paths, none and one: the middle entry takes an empty inner list through both directions.
const std::vector<EnemyList> roster = {{{"Enemy/0_Gold/A", "Enemy/0_Gold/B"}}, {{}}, {{"Enemy/1_Zone/0_Boss_X"}}};

TEST(JsonHelperTest, WritesTheWrapperCompactAndIndented) {
    EXPECT_EQ(JsonHelper::ToJson(roster),
              R"({"Items":[{"list":["Enemy/0_Gold/A","Enemy/0_Gold/B"]},{"list":[]},{"list":["Enemy/1_Zone/0_Boss_X"]}]})");
    EXPECT_EQ(JsonHelper::ToJson(roster, false), JsonHelper::ToJson(roster));
    EXPECT_EQ(JsonHelper::ToJson(roster, true), R"({
    "Items": [
        {
            "list": [
                "Enemy/0_Gold/A",
                "Enemy/0_Gold/B"
            ]
        },
        {
            "list": []
        },
        {
            "list": [
                "Enemy/1_Zone/0_Boss_X"
            ]
        }
    ]
})");
    // An empty vector still writes the "Items" key, because the reader rejects an object without
    // it.
    EXPECT_EQ(JsonHelper::ToJson(std::vector<EnemyList>{}), R"({"Items":[]})");
    // Fields in declaration order, whatever their names.
    EXPECT_EQ(JsonHelper::ToJson(std::vector<Sample>{{2, 0.5, "z"}}), R"({"Items":[{"count":2,"share":0.5,"label":"z"}]})");
}

TEST(JsonHelperTest, ReadsBackWhatItWrote) {
    EXPECT_EQ(JsonHelper::FromJson<EnemyList>(JsonHelper::ToJson(roster, true)), roster);
    EXPECT_EQ(JsonHelper::FromJson<EnemyList>(JsonHelper::ToJson(roster)), roster);
    EXPECT_TRUE(JsonHelper::FromJson<EnemyList>(R"({"Items":[]})").empty());

    // 0.1 + 0.2 is not exactly 0.3 as a double, and the comparison is exact, so the text must
    // carry enough digits to restore the same bits.
    const std::vector<Sample> samples = {{-3, 0.1 + 0.2, "tab\there \"quoted\" \u00e9"}, {0, 1e-300, ""}};
    EXPECT_EQ(JsonHelper::FromJson<Sample>(JsonHelper::ToJson(samples, true)), samples);
}

TEST(JsonHelperTest, MissingRecordFieldsKeepTheirDefaultsAndUnknownKeysAreIgnored) {
    auto samples = JsonHelper::FromJson<Sample>(R"({"Items":[{"label":"x","extra":1},{}]})");
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0], (Sample{7, 0, "x"}));
    EXPECT_EQ(samples[1], Sample{});
    auto lists = JsonHelper::FromJson<EnemyList>(R"({"Items":[{}],"Other":5})");
    EXPECT_EQ(lists, std::vector<EnemyList>{EnemyList{}});
}

TEST(JsonHelperTest, RejectsTextThatIsNotTheWrapper) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"", "parse"},
        {R"({"Items":[{"list":["a"]}])", "parse"},
        {R"([{"list":["a"]}])", "type"},
        {R"({})", "Items"},
        {R"({"items":[]})", "Items"},
        {R"({"Items":{"list":[]}})", "array"},
        {R"({"Items":[1]})", "type"},
        {R"({"Items":[{"list":"Enemy/A/b"}]})", "array"},
        {R"({"Items":[{"list":[3]}]})", "string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Reaching the next line means no exception came, which fails the case.
            JsonHelper::FromJson<EnemyList>(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

}  // namespace
