#include "engine/machines/compact/HypnoticField.h"

namespace engine
{
namespace hypnotic
{
Field::Field (Flavour newFlavour) : flavour (newFlavour)
{
    applyTuning();
}

const char* Field::name() const
{
    return "FIELD";
}
} // namespace hypnotic
} // namespace engine
