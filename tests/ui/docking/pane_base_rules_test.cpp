// The rules of the pane base that need no window: link groups, header-bar scaling, floating
// geometry, the binding JSON, popup state access and the alert sounds.

#include <gtest/gtest.h>

#include <string>

#include "contract/zr_contract.h"
#include "platform/ui/sound.h"
#include "platform/ui/testing.h"
#include "ui/docking/alert_sound.h"
#include "ui/docking/float_geometry.h"
#include "ui/docking/link_groups.h"
#include "ui/docking/pane_binding_json.h"
#include "platform/gfx/image.h"
#include "platform/gfx/resources.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/popup_state_access.h"

namespace {

using namespace ui::docking;
using platform::ui::RECT;

TEST(LinkGroups, CommandsAndColours) {
    struct Case {
        unsigned command;
        int group;
    };
    // Groups 0 to 5 sit at 1030 plus the group. 1036 is not a group, so from 1037 on the offset is
    // one larger: 1037 - 1031 = 6. 1040 lies past the last group.
    for (const Case& c : {Case{1030, 0}, Case{1035, 5}, Case{1036, -1}, Case{1037, 6}, Case{1039, 8}, Case{1040, -1}})
        EXPECT_EQ(linkGroupFromCommand(c.command), c.group) << c.command;
    // Numbers outside the groups still get a colour. -7 gives entry 2, which is what wrapping
    // around nine groups yields (-7 + 9 = 2).
    EXPECT_EQ(linkGroupColour(11), 0x00A5FFu);
    EXPECT_EQ(linkGroupColour(-7), linkGroupColors[2]);
    EXPECT_EQ(linkGroupCommand(3), 1033u);
}

TEST(HeaderBar, ScalesOnlyByAPositiveFactorOtherThanOne) {
    CPaneHeaderBar bar(nullptr);
    auto b = std::make_unique<HeaderButton>();
    b->rect = RECT{10, 0, 110, 24};
    // The bar takes over the button, so this plain pointer is how the test still reaches it. It
    // must not be followed after removeButton.
    HeaderButton* raw = b.get();
    bar.buttons().push_back(std::move(b));
    bar.scale(1.0);
    bar.scale(-2.0);
    EXPECT_EQ(raw->rect.right, 110);
    // The two calls before left the rectangle alone, so the factor applies to the original: 10 to
    // 15, 110 to 165 and 24 to 36. Scaling changes the stored rectangle, so repeated factors would
    // multiply.
    bar.scale(1.5);
    EXPECT_EQ(raw->rect.left, 15);
    EXPECT_EQ(raw->rect.right, 165);
    EXPECT_EQ(raw->rect.bottom, 36);
    // Removing the selected button has to clear the selection too, or the index would point past
    // the end of the empty list.
    bar.selected = 0;
    bar.removeButton(raw);
    EXPECT_TRUE(bar.buttons().empty());
    EXPECT_EQ(bar.selected, -1);
}

TEST(HeaderBar, IconsAreDecodedOnceAndKept) {
    // An icon of the test's own, as the bars' icons are resources.
    static const std::string png = [] {
        platform::gfx::Image img(4, 3, platform::gfx::PixelFormat::Argb32Premultiplied);
        return img.encodePng().value_or(std::string());
    }();
    ASSERT_FALSE(png.empty());
    // The entry points into the bytes of png and does not own them. Both are static, so the
    // registered pointer stays valid after the test has ended.
    static const platform::gfx::ResourceEntry entry{970001, nullptr, reinterpret_cast<const unsigned char*>(png.data()),
                                                    png.size()};
    platform::gfx::RegisterResources(std::span<const platform::gfx::ResourceEntry>(&entry, 1));
    for (int id : {970001}) {
        const platform::gfx::Image* first = headerIconImage(id);
        ASSERT_NE(first, nullptr) << id;
        EXPECT_GT(first->width(), 0) << id;
        // Comparing the addresses shows that the second request did not decode the icon again.
        EXPECT_EQ(headerIconImage(id), first) << id << ": the same image for every later paint";
    }
    EXPECT_EQ(headerIconImage(-1), nullptr) << "no resource, no image";
    EXPECT_EQ(headerIconImage(-1), nullptr);
}

TEST(FloatGeometry, RoundTripAndClamping) {
    const RECT work144{960, 0, 3840, 2120};
    // The stored values are relative to the work area and in 96-DPI units: x = (1100-960)/1.5 =
    // 93.33, y = 80/1.5 = 53.33, width = 600/1.5 = 400 and height = 450/1.5 = 300.
    const Json::Value e = geometryJsonFromRect(RECT{1100, 80, 1700, 530}, work144, 144.0);
    EXPECT_NEAR(e["x"].asDouble(), 93.3333, 1e-3);
    EXPECT_NEAR(e["y"].asDouble(), 53.3333, 1e-3);
    EXPECT_DOUBLE_EQ(e["width"].asDouble(), 400.0);
    EXPECT_DOUBLE_EQ(e["height"].asDouble(), 300.0);
    RECT out{};
    ASSERT_TRUE(geometryRectFromJson(e, work144, 144.0, out));
    EXPECT_EQ(out.left, 1100);
    EXPECT_EQ(out.top, 80);
    EXPECT_EQ(out.right, 1700);
    EXPECT_EQ(out.bottom, 530);
    // The same entry on a 96-DPI screen that starts at 0 keeps its size of 400x300 and lands at
    // whole pixels, 93 and 53.
    ASSERT_TRUE(geometryRectFromJson(e, RECT{0, 0, 1920, 1040}, 96.0, out));
    EXPECT_EQ(out.left, 93);
    EXPECT_EQ(out.top, 53);
    EXPECT_EQ(out.right, 493);
    EXPECT_EQ(out.bottom, 353);

    Json::Value narrow = e;
    // A width below the minimum is raised to 100 and not refused.
    narrow["width"] = 30;
    ASSERT_TRUE(geometryRectFromJson(narrow, RECT{0, 0, 1920, 1040}, 96.0, out));
    EXPECT_EQ(out.right - out.left, 100);
    Json::Value wide = e;
    // A width beyond the work area is cut to 1920, and the left edge moves from 93 to 0 so that
    // the frame fits.
    wide["width"] = 5000;
    ASSERT_TRUE(geometryRectFromJson(wide, RECT{0, 0, 1920, 1040}, 96.0, out));
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 1920);

    // Three kinds of entry are refused outright: a position far out of range, a text in place of a
    // number, and a negative size.
    Json::Value bad[3] = {e, e, e};
    bad[0]["x"] = 2e6;
    bad[1]["y"] = "1";
    bad[2]["height"] = -5;
    for (const Json::Value& b : bad) EXPECT_FALSE(geometryRectFromJson(b, work144, 144.0, out));
    // A work area without width gives nothing to place the frame in, so even a good entry fails.
    EXPECT_FALSE(geometryRectFromJson(e, RECT{0, 0, 0, 10}, 96.0, out));
}

TEST(BindingJson, WritesOnlyAccountBoundContracts) {
    tillerbay::ZRContract c("rb2501", 0);
    // A contract without an account id gives an empty result; the same contract is written once
    // the id is set.
    EXPECT_TRUE(writeBindingJson(&c, 7, 2).empty());
    std::strcpy(c.accountId, "8800123");
    // With 0 as the second argument the leg 2 is dropped and written as -1. With 7 there, the leg
    // is kept.
    const Json::Value plain = writeBindingJson(&c, 0, 2);
    EXPECT_EQ(plain["legIndex"].asInt(), -1);
    EXPECT_EQ(plain["contract"]["contract"].asString(), "rb2501");
    EXPECT_EQ(writeBindingJson(&c, 7, 1)["legIndex"].asInt(), 1);
    EXPECT_TRUE(validateContractJson(plain["contract"], false));
}

TEST(BindingJson, ValidatesAgainstTheDescriptorFields) {
    // Starts from an object with a contract code and sets one more member. Passing "contract" as
    // the member replaces the code.
    auto with = [](const char* member, Json::Value v) {
        Json::Value o(Json::objectValue);
        o["contract"] = "rb2501";
        o[member] = v;
        return o;
    };
    struct Case {
        Json::Value value;
        bool ok;
    };
    Json::Value nested = with("contract", "x");
    Json::Value legWithLegs = with("contract", "leg");
    legWithLegs["legList"].append(with("contract", "inner"));
    // A leg may not have legs of its own, so this two-level list must be refused while the
    // one-level list below passes.
    nested["legList"].append(legWithLegs);
    Json::Value goodLegs = with("contract", "x");
    goodLegs["legList"].append(with("multiplier", 10));
    Json::Value realLeg = with("multiplier", 10.5);
    Json::Value legsWithRealMultiplier = with("contract", "x");
    legsWithRealMultiplier["legList"].append(realLeg);
    // Strings have a limit per field: productName passes with 127 characters and fails with 128.
    // Numbers and booleans must have their exact kind, so 1.5, "10" and 1 for a boolean fail,
    // while a null member is accepted. The fields of a leg are checked as well, which is why a
    // multiplier of 10.5 inside legList fails.
    const Case cases[] = {
        {with("productName", std::string(127, 'p')), true},
        {with("productName", std::string(128, 'p')), false},
        {with("exchange", std::string(33, 'e')), false},
        {with("GUID", std::string(32, 'g')), true},
        {with("longName", std::string(500, 'l')), true},
        {with("contractType", 1.5), false},
        {with("contractType", Json::Value()), true},
        {with("multiplier", "10"), false},
        {with("isMultiLeg", 1), false},
        {with("legList", "x"), false},
        {nested, false},
        {goodLegs, true},
        {legsWithRealMultiplier, false},
        {Json::Value("x"), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(validateContractJson(cases[i].value, false), cases[i].ok) << i;
    // Both start with values that are not defaults, so the checks below show that a failed read
    // resets its outputs instead of leaving them.
    int64_t strategy = 5;
    int32_t leg = 5;
    EXPECT_EQ(readBindingJson(with("contract", "x"), strategy, leg), nullptr);  // no client proxy
    EXPECT_EQ(strategy, 0);
    EXPECT_EQ(leg, -1);
}

TEST(PopupStateAccess, ScopedAccessNestsInsideItsParent) {
    Json::Value store(Json::objectValue);
    PopupStateAccess base;
    base.load = [&] { return store; };
    base.save = [&](const Json::Value& v) {
        store = v;
        return true;
    };
    // The scopes read from the outside in: "normal" is a member of "contractSelect", which is a
    // member of the store. A save on the inner access goes through both parents.
    PopupStateAccess a = PopupStateAccess::scoped(PopupStateAccess::scoped(base, "contractSelect"), "normal");
    Json::Value value(Json::objectValue);
    value["state"]["k"] = 1;
    ASSERT_TRUE(a.save(value));
    EXPECT_EQ(store["contractSelect"]["normal"]["state"]["k"].asInt(), 1);
    EXPECT_EQ(PopupStateAccess::loadObject(a), value);
    // The base was given just load and save, so a checkpoint with nothing behind it counts as a
    // success.
    EXPECT_TRUE(a.checkpoint());
    // With no access behind the scope, a save reports failure and a load gives an empty object;
    // neither calls a missing function.
    PopupStateAccess orphan = PopupStateAccess::scoped(PopupStateAccess{}, "k");
    EXPECT_FALSE(orphan.save(value));
    EXPECT_TRUE(PopupStateAccess::loadObject(orphan).empty());
}

TEST(AlertSound, RequestsMergeAndPlayTheirResource) {
    struct Case {
        int waiting, kind, result;
    };
    // Between 1 and 2 the 2 wins in either order. Between 3 and 4 the later request replaces the
    // waiting one.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 2, 2}, Case{2, 1, 2}, Case{3, 4, 4}, Case{4, 3, 3}})
        EXPECT_EQ(mergeSoundRequest(c.waiting, c.kind), c.result) << c.waiting << "," << c.kind;
    EXPECT_EQ(soundResourceId(3), 365);
    EXPECT_EQ(soundResourceId(5), 0);

    // The list of played sounds is shared by the process, so it is cleared before counting.
    platform::ui::testing::ClearPlayedSounds();
    playNotifySound(9);  // no such sound
    playNotifySound(4);
    // The first sound must have been played before the second is requested; two requests waiting
    // together could merge into one.
    ASSERT_TRUE(platform::ui::testing::PumpUntil([] { return !platform::ui::testing::PlayedSounds().empty(); }));
    playNotifySound(2);
    ASSERT_TRUE(platform::ui::testing::PumpUntil([] { return platform::ui::testing::PlayedSounds().size() == 2; }));
    EXPECT_EQ(platform::ui::testing::PlayedSounds(), (std::vector<int>{325, 324}));
}

}  // namespace
