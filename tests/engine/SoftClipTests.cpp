#include "engine/dsp/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::softclip::Curve;
using engine::softclip::transfer;

TEST (SoftClip, CurvesAtStatedPoints)
{
    struct Case
    {
        int kind;
        float x, knee, bias, expected;
    };
    const Case cases[] = {
        { 0, 0.5f, 1.0f, 0.0f, 0.5f },        // below the knee: untouched
        { 0, 0.9f, 1.0f, 0.0f, 0.84375f },    // knee 1: only the ceiling, 0.75 + 0.25 x 0.15 / 0.4
        { 0, -0.9f, 1.0f, 0.0f, -0.84375f },
        { 1, 5.0f, 1.0f, 0.0f, 0.875f },      // knee 1, beyond it: held at 1, then the ceiling
        { 3, -50.0f, 1.0f, 0.0f, -0.875f },
        { 0, 0.5f, 0.0f, 0.0f, 0.465811966f }, // 0.5 x 27.25 / 29.25
        { 1, 0.5f, 0.0f, 0.0f, 0.333333333f }, // 0.5 / 1.5
        { 3, 0.5f, 0.0f, 0.0f, 0.492479061f }, // 0.5 / 1.0625^(1/4)
        { 0, 2.0f, 0.5f, 0.0f, 0.875f },      // t = 3: curve at 1, ceiling 0.75 + 0.25 x 0.25 / 0.5
        { 0, 0.6f, 0.5f, 0.0f, 0.598830409f }, // t = 0.2: 0.5 x 0.2 x 27.04 / 27.36 + 0.5
        { 7, 0.6f, 0.5f, 0.0f, 0.598830409f }, // unknown kinds use the default curve
        { 2, 0.0f, 0.4f, 0.0f, 0.0f },        // kind 2 with bias 0 maps 0 to 0
        { 2, 0.2f, 0.0f, 0.0f, 0.173578956f }, // c(0.5) - c(0.3), bias 0.3 built in
        { 0, 0.0f, 0.0f, 0.2f, 0.0f },
        { 0, 0.2f, 1.0f, 0.3f, 0.2f },        // biased, still below the knee
        { 0, 0.5f, 2.0f, 0.0f, 0.5f },        // knees above 1 count as 1
        { 0, 0.5f, -1.0f, 0.0f, 0.465811966f }, // knees below 0 count as 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR (transfer (static_cast<Curve> (c.kind), c.x, c.knee, c.bias), c.expected, 1e-6f)
            << "kind " << c.kind << ", x " << c.x << ", knee " << c.knee << ", bias " << c.bias;
}

TEST (SoftClip, MonotoneBoundedAndFiniteEverywhere)
{
    for (int kind = 0; kind <= 4; ++kind)
        for (float knee : { 0.0f, 0.3f, 0.7f, 0.99f, 1.0f })
            for (float bias : { 0.0f, 0.2f, -0.45f })
            {
                SCOPED_TRACE (testing::Message() << "kind " << kind << ", knee " << knee << ", bias " << bias);
                float last = -2.0f;
                for (int i = -20000; i <= 20000; ++i)
                {
                    const float x = static_cast<float> (i) * 0.002f;
                    const float y = transfer (static_cast<Curve> (kind), x, knee, bias);
                    ASSERT_TRUE (std::isfinite (y)) << x;
                    ASSERT_LT (std::abs (y), 1.0f) << x;
                    ASSERT_GE (y, last - 1e-6f) << x; // float rounding only
                    last = y;
                    if (bias == 0.0f && kind != 2)
                    {
                        ASSERT_EQ (transfer (static_cast<Curve> (kind), -x, knee, bias), -y) << x;
                    }
                }
                EXPECT_EQ (transfer (static_cast<Curve> (kind), 0.0f, knee, bias), 0.0f);
                for (float huge : { 1e6f, 1e12f, 3e38f })
                    EXPECT_TRUE (std::isfinite (transfer (static_cast<Curve> (kind), huge, knee, bias)));
            }
}
