#include "engine/machines/compact/Tuned.h"

namespace engine
{
namespace tuned
{
const std::vector<Entry>& table()
{
    // Rows are grouped by machine name; the voices that read them add theirs here.
    static const std::vector<Entry> rows {};
    return rows;
}
} // namespace tuned
} // namespace engine
