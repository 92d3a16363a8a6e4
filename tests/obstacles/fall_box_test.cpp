// FallBox: one way down (or up), a pause at the far end, a jump back to the start height and
// off again without a pause.

#include <gtest/gtest.h>

#include <vector>

#include "obstacles/FallBox.hpp"
#include "obstacles/shuttling_support.hpp"
#include "support/test_engine.hpp"

using namespace shuttling;
using testing_support::TestEngine;
using zentrik::FallBox;

namespace {

struct FallCase {
    bool Invers;
    float sign; // -1: down, +1: up
};

TEST(FallBox, TravelsOneWayPausesJumpsBackToItsStartHeightAndSetsOffAtOnce) {
    for (const FallCase c : {FallCase{false, -1}, FallCase{true, 1}}) {
        SCOPED_TRACE(c.Invers ? "Invers" : "not Invers");
        TestEngine t;
        auto* box = place<FallBox>(t.world(), {1.5f, 2, 0.5f});
        box->ChangePos = 0.6f;
        box->speed = 1;
        box->Wait = 0.5f;
        box->Invers = c.Invers;

        t.frames(4, kDt);
        EXPECT_EQ(box->PosA, 2.0f);
        EXPECT_EQ(box->PosB, 2 + c.sign * 0.6f);
        // Moved sideways by something else while pausing: the jump back only restores y.
        box->gameObject().setPosition({-3, box->gameObject().position().y, 0.5f});
        t.frames(5, kDt);

        // Passes the far end by 0.15, shows it for two frames (the 0.5 s pause), and the frame
        // that ends the pause already shows the first step from the start height.
        const std::vector<float> travelled = {0.25f, 0.5f, 0.75f, 0.75f, 0.25f, 0.5f, 0.75f, 0.75f, 0.25f};
        EXPECT_EQ(ys(*box), offsets(2, c.sign, travelled));
        EXPECT_EQ(xs(*box), (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f, -3, -3, -3, -3, -3}));
        EXPECT_EQ(zs(*box), repeated(0.5f, 9));
    }
}

TEST(FallBox, WithoutFirstWaitItSetsOffInTheFirstFrame) {
    TestEngine t;
    auto* box = place<FallBox>(t.world(), {0, 2, 0});
    box->ChangePos = 1;
    box->speed = 1;
    t.frames(2, kDt);
    EXPECT_EQ(ys(*box), (std::vector<float>{1.75f, 1.5f}));
    EXPECT_EQ(angles(*box), (std::vector<float>{0, 0})) << "no spin unless Rotate";
}

} // namespace
