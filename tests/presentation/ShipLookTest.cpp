/*
 * Checks how a JSON ship description becomes a ShipLook value, and how a bad one is refused with
 * one exact error text. Most tests parse the complete description in fullLook, some after changing
 * a single field, so a failure points at that field. Calls to Parse cover the fields themselves;
 * the last test goes through engine::NodeTemplate and FromTemplate, where the template's path
 * takes the place of the source name in errors. Messages are compared whole, so rewording one in
 * the parser means changing it here too.
 */
#include "shipmesh/ShipLook.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/NodeTemplate.h"

namespace {

using game::ShipLook;
using Json = nlohmann::ordered_json;

// Each optional field here differs from its default (chord 0.35 against 0.3, detail 0.8 against
// 0.5, cockpit "eye" against "bubble"), so a parser that ignored one would be caught by
// ReadsEveryField. Other tests edit parsed copies and rely on this text being valid as it stands.
const char* const fullLook = R"({
  "hull": "crab", "size": 4.6, "width": 1.2, "height": 0.3,
  "primary": "#C2410C", "secondary": "#4a3b36", "glow": "#FF7A1A",
  "wings": {"count": 2, "span": 0.8, "sweep": -10, "chord": 0.35},
  "engines": {"count": 3, "size": 0.1},
  "fins": 1, "turrets": 2, "cockpit": "eye", "detail": 0.8,
  "seed": 4294967295, "shimmer": true, "pulse": 1.5
})";

TEST(ShipLookTest, ReadsEveryField) {
    ShipLook look = ShipLook::Parse(Json::parse(fullLook), "Enemy/1_Test/Crab");
    EXPECT_EQ(look.hull, ShipLook::Hull::Crab);
    EXPECT_FLOAT_EQ(look.size, 4.6f);
    EXPECT_FLOAT_EQ(look.width, 1.2f);
    EXPECT_FLOAT_EQ(look.height, 0.3f);
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(look.primary, (ShipLook::Rgb{0xC2, 0x41, 0x0C}));
    EXPECT_EQ(look.secondary, (ShipLook::Rgb{0x4A, 0x3B, 0x36}));  // lower-case digits
    EXPECT_EQ(look.glow, (ShipLook::Rgb{0xFF, 0x7A, 0x1A}));
    EXPECT_EQ(look.wings.count, 2);
    EXPECT_FLOAT_EQ(look.wings.span, 0.8f);
    EXPECT_FLOAT_EQ(look.wings.sweep, -10.0f);
    EXPECT_FLOAT_EQ(look.wings.chord, 0.35f);
    EXPECT_EQ(look.engines.count, 3);
    EXPECT_FLOAT_EQ(look.engines.size, 0.1f);
    EXPECT_EQ(look.fins, 1);
    EXPECT_EQ(look.turrets, 2);
    EXPECT_EQ(look.cockpit, ShipLook::Cockpit::Eye);
    EXPECT_FLOAT_EQ(look.detail, 0.8f);
    // The largest 32-bit unsigned value, which a read through a signed int could not hold.
    EXPECT_EQ(look.seed, 4294967295u);
    EXPECT_TRUE(look.shimmer);
    EXPECT_FLOAT_EQ(look.pulse, 1.5f);
    // Wings, engines, fins and turrets add up to 8; the cockpit is not counted although this look
    // has one.
    EXPECT_EQ(look.PartCount(), 2 + 3 + 1 + 2);
    // Each byte is divided by 255, so 0x7A (122) becomes about 0.478. The comparison is exact,
    // with no tolerance.
    EXPECT_EQ(look.glow.ToVec3(), glm::vec3(1.0f, 0x7A / 255.0f, 0x1A / 255.0f));
}

TEST(ShipLookTest, OptionalFieldsTakeTheirDefaults) {
    // A wing span of 0 is accepted because the wing count is 0; with wings present the same span
    // is an error. Size 1, height 0.05 and engine size 0.02 sit on their lower limits, which shows
    // that the limits themselves are allowed.
    Json data = Json::parse(R"({
      "hull": "ring", "size": 1, "width": 0.1, "height": 0.05,
      "primary": "#000000", "secondary": "#FFFFFF", "glow": "#00ff00",
      "wings": {"count": 0, "span": 0, "sweep": 0}, "engines": {"count": 0, "size": 0.02}, "seed": 0
    })");
    ShipLook look = ShipLook::Parse(data, "x");
    EXPECT_EQ(look.hull, ShipLook::Hull::Ring);
    // The chord has its own default inside a "wings" object that is present but incomplete.
    EXPECT_FLOAT_EQ(look.wings.chord, 0.3f);
    EXPECT_EQ(look.fins, 0);
    EXPECT_EQ(look.turrets, 0);
    EXPECT_EQ(look.cockpit, ShipLook::Cockpit::Bubble);
    EXPECT_FLOAT_EQ(look.detail, 0.5f);
    EXPECT_FALSE(look.shimmer);
    EXPECT_FLOAT_EQ(look.pulse, 0.0f);
}

TEST(ShipLookTest, EveryHullAndCockpitNameReadsBack) {
    // The order must match the numeric values of the Hull enumerators, because the loop compares
    // the index with the parsed value: "spindle" at index 4 must parse to the enumerator worth 4.
    const char* hulls[] = {"dart", "wedge", "saucer", "crab", "spindle", "hammer", "ring", "beetle", "manta", "trident"};
    for (int i = 0; i < 10; ++i) {
        Json data = Json::parse(fullLook);
        data["hull"] = hulls[i];
        ShipLook look = ShipLook::Parse(data, "x");
        EXPECT_EQ(static_cast<int>(look.hull), i);
        EXPECT_EQ(ShipLook::HullName(look.hull), hulls[i]);
    }
    // Cockpits are checked by name only, so this order is free.
    const char* cockpits[] = {"none", "bubble", "slit", "eye"};
    for (int i = 0; i < 4; ++i) {
        Json data = Json::parse(fullLook);
        data["cockpit"] = cockpits[i];
        ShipLook look = ShipLook::Parse(data, "x");
        EXPECT_EQ(ShipLook::CockpitName(look.cockpit), cockpits[i]);
    }
}

TEST(ShipLookTest, RejectsBadFieldsNamingTheSourceAndTheField) {
    struct Case {
        const char* pointer;  // JSON pointer of the field to change
        const char* value;    // new JSON value, or null to remove the field
        const char* message;
    };
    // Values are JSON text, so a string carries its own quotes: R"("big")" is a string while "3"
    // is a number. Numeric rows lie just outside a limit (fins 13 against a maximum of 12) or have
    // the wrong type. The seed 18446744073709551615 is the largest 64-bit unsigned value; a
    // conversion to signed would turn it into -1, and the message must still show the original
    // number.
    const Case cases[] = {
        {"/hull", nullptr, R"(S: ShipLook "hull": is missing)"},
        {"/hull", R"("blimp")",
         R"(S: ShipLook "hull": "blimp" is not one of dart, wedge, saucer, crab, spindle, hammer, ring, beetle, manta, trident)"},
        {"/hull", "3", R"(S: ShipLook "hull": must be one of dart, wedge, saucer, crab, spindle, hammer, ring, beetle, manta, trident)"},
        {"/hull", R"("Crab")", R"(S: ShipLook "hull": "Crab" is not one of dart, wedge, saucer, crab, spindle, hammer, ring, beetle, manta, trident)"},
        {"/size", "0.5", R"(S: ShipLook "size": 0.5 is out of range [1, 30])"},
        {"/size", "30.5", R"(S: ShipLook "size": 30.5 is out of range [1, 30])"},
        {"/size", R"("big")", R"(S: ShipLook "size": must be a number)"},
        {"/width", nullptr, R"(S: ShipLook "width": is missing)"},
        {"/height", "2", R"(S: ShipLook "height": 2 is out of range [0.05, 1.5])"},
        {"/primary", R"("#12345")", R"(S: ShipLook "primary": "#12345" is not a colour "#RRGGBB")"},
        {"/primary", R"("#1234567")", R"(S: ShipLook "primary": "#1234567" is not a colour "#RRGGBB")"},
        {"/primary", R"("#12345G")", R"(S: ShipLook "primary": "#12345G" is not a colour "#RRGGBB")"},
        {"/primary", R"("0x123456")", R"(S: ShipLook "primary": "0x123456" is not a colour "#RRGGBB")"},
        {"/secondary", "16711680", R"(S: ShipLook "secondary": must be a colour string "#RRGGBB")"},
        {"/glow", nullptr, R"(S: ShipLook "glow": is missing)"},
        {"/wings", "2", R"(S: ShipLook "wings": must be an object)"},
        {"/wings/count", nullptr, R"(S: ShipLook "wings.count": is missing)"},
        {"/wings/count", "2.5", R"(S: ShipLook "wings.count": must be a whole number)"},
        {"/wings/count", "9", R"(S: ShipLook "wings.count": 9 is out of range [0, 8])"},
        {"/wings/count", "-1", R"(S: ShipLook "wings.count": -1 is out of range [0, 8])"},
        {"/wings/span", "0", R"(S: ShipLook "wings.span": must be above 0 when there are wings)"},
        {"/wings/sweep", "81", R"(S: ShipLook "wings.sweep": 81 is out of range [-60, 80])"},
        {"/wings/chord", "0", R"(S: ShipLook "wings.chord": 0 is out of range [0.05, 1])"},
        {"/wings/angle", "5", R"(S: ShipLook "wings.angle": is not a ShipLook field)"},
        {"/engines", nullptr, R"(S: ShipLook "engines": is missing)"},
        {"/engines/size", "0.6", R"(S: ShipLook "engines.size": 0.6 is out of range [0.02, 0.5])"},
        {"/engines/count", "true", R"(S: ShipLook "engines.count": must be a whole number)"},
        {"/fins", "13", R"(S: ShipLook "fins": 13 is out of range [0, 12])"},
        {"/turrets", "-2", R"(S: ShipLook "turrets": -2 is out of range [0, 8])"},
        {"/cockpit", R"("visor")", R"(S: ShipLook "cockpit": "visor" is not one of none, bubble, slit, eye)"},
        {"/detail", "1.01", R"(S: ShipLook "detail": 1.01 is out of range [0, 1])"},
        {"/seed", nullptr, R"(S: ShipLook "seed": is missing)"},
        {"/seed", "-1", R"(S: ShipLook "seed": -1 is out of range [0, 4294967295])"},
        {"/seed", "4294967296", R"(S: ShipLook "seed": 4294967296 is out of range [0, 4294967295])"},
        {"/seed", "18446744073709551615", R"(S: ShipLook "seed": 18446744073709551615 is out of range [0, 4294967295])"},
        {"/shimmer", R"("yes")", R"(S: ShipLook "shimmer": must be true or false)"},
        {"/pulse", "4.5", R"(S: ShipLook "pulse": 4.5 is out of range [0, 4])"},
        {"/colour", R"("#FFFFFF")", R"(S: ShipLook "colour": is not a ShipLook field)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + " = " + (c.value ? c.value : "(removed)"));
        Json data = Json::parse(fullLook);
        Json::json_pointer pointer(c.pointer);
        // Assigning through a pointer creates a member that does not exist yet, which is how
        // "/wings/angle" and "/colour" add unknown fields. Removal needs the parent object and the
        // last key: "/wings/count" erases "count" from "wings", and for "/hull" the parent is the
        // whole document.
        if (c.value) data[pointer] = Json::parse(c.value);
        else data[pointer.parent_pointer()].erase(pointer.back());
        try {
            ShipLook::Parse(data, "S");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // A nested field is named with a dot in the message ("wings.count"), not with the
            // slash of the JSON pointer.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // With no object there is no field to name, so the message holds only the source.
    for (const char* notAnObject : {"[]", "null", R"("dart")"}) {
        try {
            ShipLook::Parse(Json::parse(notAnObject), "S");
            ADD_FAILURE() << notAnObject << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "S: ShipLook must be an object");
        }
    }
}

TEST(ShipLookTest, ReadsTheLookOfATemplate) {
    auto ship = engine::NodeTemplate::Parse(
        std::string(R"({"name": "Crab", "components": {"Enemy": {}, "ShipLook": )") + fullLook + "}}", "Enemy/1_Test/Crab");
    // The two sides were parsed under different source names and still compare equal, so the
    // source serves the messages and is not part of the look.
    EXPECT_EQ(ShipLook::FromTemplate(*ship), ShipLook::Parse(Json::parse(fullLook), "other"));

    // This template is itself valid; the error has to come from FromTemplate, which requires the
    // component.
    auto bare = engine::NodeTemplate::Parse(R"({"name": "Bare", "components": {"Enemy": {}}})", "Enemy/1_Test/Bare");
    try {
        ShipLook::FromTemplate(*bare);
        ADD_FAILURE() << "accepted a template without a look";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), R"(Enemy/1_Test/Bare: no "ShipLook" component)");
    }

    // The template has no "name", so the path in the message can only come from the source given
    // to NodeTemplate::Parse. Nearly all required fields are absent, and "size" must be the one
    // reported, which fixes the order of the checks.
    auto broken = engine::NodeTemplate::Parse(R"({"components": {"ShipLook": {"hull": "dart"}}})", "Enemy/1_Test/Broken");
    try {
        ShipLook::FromTemplate(*broken);
        ADD_FAILURE() << "accepted an incomplete look";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), R"(Enemy/1_Test/Broken: ShipLook "size": is missing)");
    }
}

}  // namespace
