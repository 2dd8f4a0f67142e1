#include "engine/machines/ensemble/MinimalDub.h"

namespace engine
{
namespace minimal
{
const char* Dub::name() const
{
    return "DUB";
}
} // namespace minimal
} // namespace engine
