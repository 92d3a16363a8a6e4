// Rotator: a constant spin about the view axis.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obstacles/Rotator.hpp"
#include "obstacles/turning_support.hpp"
#include "support/test_engine.hpp"

using namespace turning;
using testing_support::TestEngine;
using zentrik::Rotator;

namespace {

// Each frame adds Speed x dt to z alone, so after n frames the angle is the authored 30 plus n
// equal shares.
TEST(Rotator, SpinsSpeedDegreesPerSecondKeepingTheOtherAngles) {
    struct Case {
        float Speed;
        float dt;
        float perFrame;
    };
    const std::vector<Case> cases = {
        {100, kDt, 25},        // the default speed
        {-40, kDt, -10},       // clockwise
        {0, kDt, 0},
        {720, 0.125f, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Speed " + std::to_string(c.Speed));
        TestEngine t;
        auto* r = place<Rotator>(t.world(), {3, 4, 0});
        r->gameObject().setLocalEuler({10, 20, 30});
        r->Speed = c.Speed;
        for (int n = 1; n <= 6; ++n) {
            t.frames(1, c.dt);
            const eng::Vec3 e = r->gameObject().localEuler();
            // The angle is expected to read back unwrapped: 720 at 0.125 s gives 30 + 6 x 90 =
            // 570, and -40 ends at 30 - 60 = -30.
            EXPECT_FLOAT_EQ(e.z, 30 + c.perFrame * n) << "frame " << n;
            EXPECT_EQ(e.x, 10.0f);
            EXPECT_EQ(e.y, 20.0f);
        }
        EXPECT_EQ(r->gameObject().localPosition(), (eng::Vec3{3, 4, 0}));
    }
}

// Speed is left untouched, so four frames of a quarter second, one second in all, show the default
// itself.
TEST(Rotator, DefaultsToAHundredDegreesPerSecond) {
    TestEngine t;
    auto* r = place<Rotator>(t.world(), {0, 0, 0});
    t.frames(4, kDt);
    EXPECT_FLOAT_EQ(r->gameObject().localEuler().z, 100);
}

} // namespace
