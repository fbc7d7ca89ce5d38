/*
 * Tests writing records as JSON text and reading them back. The two macros name a struct's fields,
 * after which ToJson and FromJson handle the struct itself, records nested in it and vectors of
 * it. Reading starts from the defaults in the struct, so absent keys leave them in place, while
 * text of the wrong shape throws. Numbers have to survive the trip exactly.
 */
#include "engine/Record.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/RecordJson.h"

namespace recordtest {

// The defaults differ from zero and from empty text, so a test can tell a kept default from a
// field that was merely cleared.
struct Part {
    int count = 3;
    std::string label = "none";
};
SW_RECORD_DECLARE(Part)
SW_RECORD_DEFINE(Part, count, label)

// Fields deliberately out of alphabetical order: the text must follow the declaration.
struct Sheet {
    int zeta = 1;
    double alpha = 0.5;
    int64_t moment = 0;
    bool ready = false;
    Part part;
    std::vector<Part> parts;
    std::vector<int> numbers;
};
SW_RECORD_DECLARE(Sheet)
SW_RECORD_DEFINE(Sheet, zeta, alpha, moment, ready, part, parts, numbers)

struct Figure {
    // One field keeps the text printed on a failure down to the number in question.
    double value = 0;
};
SW_RECORD_DECLARE(Figure)
SW_RECORD_DEFINE(Figure, value)

}  // namespace recordtest

using engine::FromJson;
using engine::ToJson;
using recordtest::Figure;
using recordtest::Part;
using recordtest::Sheet;

TEST(Record, KeysFollowTheDeclarationOrder) {
    Sheet s;
    s.zeta = 7;
    s.alpha = 2.25;
    s.moment = -5;
    s.ready = true;
    s.part = {4, "core"};
    s.parts = {{1, "a"}, {2, "b"}};
    s.numbers = {3, 1, 2};
    EXPECT_EQ(ToJson(s),
              R"({"zeta":7,"alpha":2.25,"moment":-5,"ready":true,"part":{"count":4,"label":"core"},)"
              R"("parts":[{"count":1,"label":"a"},{"count":2,"label":"b"}],"numbers":[3,1,2]})");

    // Passing true selects the other form of the text, so the compact form is checked above and
    // this one by reading it back.
    const Sheet back = FromJson<Sheet>(ToJson(s, true));
    EXPECT_EQ(back.zeta, 7);
    EXPECT_EQ(back.alpha, 2.25);
    EXPECT_EQ(back.moment, -5);
    EXPECT_TRUE(back.ready);
    EXPECT_EQ(back.part.label, "core");
    ASSERT_EQ(back.parts.size(), 2u);
    EXPECT_EQ(back.parts[1].count, 2);
    EXPECT_EQ(back.parts[1].label, "b");
    EXPECT_EQ(back.numbers, (std::vector<int>{3, 1, 2}));
}

TEST(Record, MissingFieldsKeepTheirDefaults) {
    // The unknown key is ignored, and the empty object in parts still makes one element, filled
    // with Part's defaults.
    const Sheet s = FromJson<Sheet>(R"({"alpha": 9, "part": {"label": "x"}, "parts": [{}], "unknown": 1})");
    EXPECT_EQ(s.zeta, 1);
    EXPECT_EQ(s.alpha, 9.0);
    EXPECT_EQ(s.part.count, 3);  // the nested record's own default
    EXPECT_EQ(s.part.label, "x");
    ASSERT_EQ(s.parts.size(), 1u);
    EXPECT_EQ(s.parts[0].count, 3);
    EXPECT_EQ(s.parts[0].label, "none");
    EXPECT_TRUE(s.numbers.empty());

    // An empty object is a valid record, unlike the broken texts in the last test.
    const Sheet empty = FromJson<Sheet>("{}");
    EXPECT_EQ(empty.zeta, 1);
    EXPECT_EQ(empty.alpha, 0.5);
}

TEST(Record, DoublesReadBackExactly) {
    // Includes the smallest subnormal, both ends of the normal range and negative zero.
    // 9007199254740993 is 2^53 + 1, which the compiler already rounds to a neighbouring double, so
    // the text has to reproduce that rounded value.
    const double values[] = {0.1,
                             1e300,
                             5e-324,
                             1.5299999713897705,
                             1.0 / 3.0,
                             -0.0,
                             DBL_MAX,
                             DBL_MIN,
                             9007199254740993.0,
                             123456789012345.67,
                             -2.5e-10};
    for (double v : values) {
        Figure f;
        f.value = v;
        const Figure back = FromJson<Figure>(ToJson(f));
        // Compares bytes because -0.0 == 0.0 holds, and a lost sign would pass an ordinary
        // comparison.
        EXPECT_EQ(std::memcmp(&back.value, &v, sizeof v), 0) << ToJson(f);
    }
    // Whole numbers written without a fraction still read into a double field.
    EXPECT_EQ(FromJson<Figure>(R"({"value": 12})").value, 12.0);
}

TEST(Record, Int64ValuesSurvive) {
    // A detour through double would spoil these: -(2^53 + 1) would come back as -9007199254740992,
    // and the largest int64_t would round up to 2^63, which is out of range.
    const int64_t values[] = {-1, -9'007'199'254'740'993, std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max(), -8'584'698'347'293'904'896};  // a local date-time
    for (int64_t v : values) {
        Sheet s;
        s.moment = v;
        EXPECT_EQ(FromJson<Sheet>(ToJson(s)).moment, v);
    }
}

TEST(Record, VectorsOfRecordsRoundTrip) {
    const std::vector<Part> parts = {{1, "a"}, {-2, "b"}};
    // A vector can also be the outermost value and is then written as a bare array.
    EXPECT_EQ(ToJson(parts), R"([{"count":1,"label":"a"},{"count":-2,"label":"b"}])");
    const auto back = FromJson<std::vector<Part>>(ToJson(parts));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].count, -2);
    EXPECT_EQ(back[1].label, "b");
}

TEST(Record, MalformedTextThrowsARuntimeError) {
    // The texts cover broken syntax, an array where a record belongs, and wrong types both at the
    // top level and inside a nested vector. All of them must surface as the same exception type,
    // so a caller needs only one handler.
    const char* texts[] = {
        "",
        "{",
        "{\"zeta\": 1,}",
        "[1, 2]",
        "{\"zeta\": \"one\"}",
        "{\"parts\": {\"count\": 1}}",
        "{\"parts\": [{\"count\": \"x\"}]}",
        "{\"ready\": 1} trailing",
    };
    for (const char* text : texts) EXPECT_THROW(FromJson<Sheet>(text), std::runtime_error) << text;
}
