// ShakeBox: full swings relative to its parent, a snap to local x 0 after each, then a
// pause.

#include <gtest/gtest.h>

#include <vector>

#include "obstacles/ShakeBox.hpp"
#include "obstacles/shuttling_support.hpp"
#include "support/test_engine.hpp"

using namespace shuttling;
using testing_support::TestEngine;
using zentrik::ShakeBox;

namespace {

struct SwingCase {
    bool Invers;
    std::vector<float> localX; // shown by frames 1, 2, ...
};

TEST(ShakeBox, SwingsFullyUnderItsParentSnapsToLocalZeroAndKeepsItsFirstTurningPoints) {
    // Placed at local x 0.5 with ChangePos 0.6: turning points -0.1 and 1.1 around 0.5. After
    // each full swing it snaps to 0, not to 0.5, pauses two frames' worth (0.5 s) and swings
    // again between the same turning points.
    const std::vector<SwingCase> cases = {
        {false,
         {0.25f, 0, -0.25f,         // left past -0.1
          0, 0.25f, 0.5f,           // right back to the first position
          0.75f, 1.0f, 1.25f,       // right past 1.1
          1.0f, 0.75f, 0.5f,        // left back to the first position
          0,                        // snapped, pausing
          -0.25f, 0, 0.25f, 0.5f, 0.75f}},
        {true,
         {0.75f, 1.0f, 1.25f,       // right past 1.1
          1.0f, 0.75f, 0.5f,        // left back to the first position
          0.25f, 0, -0.25f,         // left past -0.1
          0, 0.25f, 0.5f,           // right back to the first position
          0,                        // snapped, pausing
          0.25f, 0.5f, 0.75f, 1.0f, 1.25f}},
    };
    for (const SwingCase& c : cases) {
        SCOPED_TRACE(c.Invers ? "Invers" : "not Invers");
        TestEngine t;
        eng::GameObject* parent = t.world().createObject("row");
        parent->setPosition({10, 5, 0});
        auto* box = place<ShakeBox>(t.world(), {0.5f, 1, 0.25f}, parent);
        box->ChangePos = 0.6f;
        box->speed = 1;
        box->Wait = 0.5f;
        box->Invers = c.Invers;

        t.frames(6, kDt);
        EXPECT_EQ(box->FirstPos, 0.5f);
        EXPECT_EQ(box->PosA, 0.5f - 0.6f);
        EXPECT_EQ(box->PosB, 0.5f + 0.6f);
        parent->setPosition({-3, 7, 0}); // the swing goes on relative to the parent
        t.frames(static_cast<int>(c.localX.size()) - 6, kDt);

        EXPECT_EQ(localXs(*box), c.localX);
        const auto& seen = probeOf(*box).seen;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const float parentX = i < 6 ? 10.0f : -3.0f;
            const float parentY = i < 6 ? 5.0f : 7.0f;
            EXPECT_FLOAT_EQ(seen[i].world.x, parentX + c.localX[i]) << "frame " << i + 1;
            EXPECT_FLOAT_EQ(seen[i].world.y, parentY + 1) << "frame " << i + 1;
            EXPECT_EQ(seen[i].local.y, 1.0f) << "frame " << i + 1;
            EXPECT_EQ(seen[i].local.z, 0.25f) << "frame " << i + 1;
        }
    }
}

} // namespace
