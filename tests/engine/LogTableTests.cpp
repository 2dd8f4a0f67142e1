#include "engine/dsp/LogTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

TEST (LogTable, EntriesAreNaturalLogarithmsSharedByEveryCaller)
{
    std::vector<const float*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = engine::partials::logTable(); });
    for (auto& t : threads)
        t.join();
    const float* table = engine::partials::logTable();
    for (const float* p : seen)
        EXPECT_EQ (p, table);

    EXPECT_EQ (table[0], 0.0f);
    EXPECT_EQ (table[1], 0.0f);
    EXPECT_FLOAT_EQ (table[1023], static_cast<float> (std::log (1023.0)));
    for (int k = 1; k < 1024; ++k)
        ASSERT_NEAR (table[k], std::log (static_cast<double> (k)), 1e-6) << k;
}
