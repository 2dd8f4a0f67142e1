#include "processor/MovementRows.h"

namespace qv::push2
{
namespace
{
// Rows go from the knob towards the far side of the eight columns; a row that
// finds no room there goes to the near side, next to the knob.
MovementRow place (int column, const std::uint8_t* rows, int count) noexcept
{
    MovementRow out {};
    if (column < 0 || column > 7)
        return out;
    const int away = column < 4 ? 1 : -1;
    out[(std::size_t) column] = roleKnob;
    int far = column, near = column;
    for (int i = 0; i < count; ++i)
    {
        if (far + away >= 0 && far + away <= 7)
        {
            far += away;
            out[(std::size_t) far] = rows[i];
        }
        else if (near - away >= 0 && near - away <= 7)
        {
            near -= away;
            out[(std::size_t) near] = rows[i];
        }
    }
    return out;
}
} // namespace

MovementRow generalLayout (int column) noexcept
{
    static constexpr std::uint8_t rows[] = { roleAmount, roleTilt, roleLength, roleTrigger, roleTime };
    return place (column, rows, 5);
}

MovementRow lfoLayout (int column, bool triggerRow) noexcept
{
    static constexpr std::uint8_t withTrigger[] = { roleAmount, roleTilt, roleLength, roleTrigger, roleShape, rolePhase };
    static constexpr std::uint8_t without[] = { roleAmount, roleTilt, roleLength, roleShape, rolePhase };
    return triggerRow ? place (column, withTrigger, 6) : place (column, without, 5);
}
} // namespace qv::push2
