#pragma once

namespace engine::partials
{
// 1024 natural logarithms shared by partial-based synthesis: entry 0 is 0, entry
// k is ln(k). Built once on first use (thread-safe), kept for the program's life.
const float* logTable();
} // namespace engine::partials
