// Which effect parameter a panel knob edits. Panels were extended over time,
// so several show rows added long after their neighbours; the maps below keep
// the panels' knob order while the table keeps its historical order.

#include "fx/mixinteract/MixInteract.h"
#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr int kShapeSlotFirst[] = { 38, 59, 80, 101 };  // first knob of SHAPE slots A to D
constexpr int kCombineFirst = 18;                       // mix_sample
constexpr int kFilterFourthFirst = 200;                 // filter_d1
constexpr int kFinishMore = 172;                        // retired finish_eq_model: FINISH MORE
constexpr int kReverbLowCut = 308;
constexpr int kReverbBleed = 322;
constexpr int kDuckFirst = 314;                         // fin_duck_rate
constexpr int kDelaySide = 319;
constexpr int kDelayBleed = 323;
constexpr int kEq3First = 410;                          // fin_eq3_gain
constexpr int kBandsFirst = 414;                        // fin_band1_sat
constexpr int kCurvesFirst = 474;                       // filter_curve1
constexpr int kFormsFirst = 499;                        // filter_f1_form

// The group keys of the flagship FILTER's first four pages.
constexpr int g_first[] = { 120, 180, 188, 200 };

// A run of rows that ends after count knobs.
FxParam run (int first, unsigned knob, unsigned count)
{
    return knob < count ? fxParam (first + static_cast<int> (knob)) : kFxNone;
}
} // namespace

FxParam Processor::knobParam (FxParam group, unsigned knob)
{
    const int g = fxIndex (group);
    const int k = static_cast<int> (knob);

    for (const int first : kShapeSlotFirst)
        if (g == first && knob <= 7)
            return knob == 0 ? fxParam (g + 7) : fxParam (g + k - 1); // the slot's mix leads its panel

    switch (g)
    {
        case kCombineFirst:
            if (knob < qv::fx::mixinteract::g_shownOrder.size())
                return fxParam (kCombineFirst + static_cast<int> (qv::fx::mixinteract::g_shownOrder[knob]));
            break;
        case kFilterFourthFirst:
            if (knob == 4)
                return fxParam (305); // filter_acid
            if (knob == 5)
                return fxParam (320); // filter_lfo_shift
            if (knob == 6)
                return fxParam (321); // filter_lfo_depth
            break;
        case kFinishMore: return knob <= 7 ? finishParam (24 + knob) : fxParam (g + k);
        case kReverbLowCut: return knob == 0 ? fxParam (kReverbLowCut) : (knob == 1 ? fxParam (kReverbBleed) : kFxNone);
        case kDuckFirst: return run (kDuckFirst, knob, 5);
        case kDelaySide:
        case kDelayBleed: return knob == 0 ? fxParam (kDelayBleed) : (knob == 1 ? fxParam (kDelaySide) : kFxNone);
        case kEq3First: return run (kEq3First, knob, 4);
        case kBandsFirst: return run (kBandsFirst, knob, 6);
        case kCurvesFirst: return run (kCurvesFirst, knob, 8);
        case kFormsFirst: return run (kFormsFirst, knob, 8);
        default: break;
    }
    return fxParam (g + k);
}

FxParam Processor::finishParam (unsigned knob)
{
    const int k = static_cast<int> (knob);
    if (knob <= 7)
        return fxParam (128 + k);  // SOUND: fin_hpf .. fin_volume
    if (knob <= 15)
        return fxParam (156 + k);  // DYNAMICS: fin_sc .. fin_sustain
    if (knob <= 23)
        return fxParam (366 + k);  // GAIN: fin_gain_in .. fin_gain_mix
    if (knob == 24)
        return fxParam (306);      // MORE: fin_width
    if (knob == 25)
        return fxParam (307);      // fin_mono
    if (knob <= 30)
        return fxParam (283 + k);  // fin_eq2_gain .. fin_hpf_slope
    if (knob == 31)
        return kFxNone;
    if (knob <= 36)
        return fxParam (282 + k);  // DUCK: fin_duck_rate .. fin_duck_rise
    if (knob <= 39)
        return kFxNone;
    if (knob <= 43)
        return fxParam (370 + k);  // EQ3: fin_eq3_gain .. fin_eq3_type
    if (knob <= 47)
        return kFxNone;
    if (knob <= 53)
        return fxParam (366 + k);  // BANDS: fin_band1_sat .. fin_band3_ms
    return kFxNone;
}

FxParam Processor::filterFlagshipParam (unsigned knob)
{
    const int a = static_cast<int> (knob);
    if (knob < 32)
        return knobParam (fxParam (g_first[knob / 8]), knob % 8);
    if (knob < 48)
        return fxParam (a + 330); // filter_e1 .. filter_f8
    if (knob < 56)
        return fxParam (a + 426); // filter_curve1 .. filter_wet
    if (knob < 64)
        return fxParam (a + 443); // filter_f1_form .. filter_f2_form_c
    return kFxNone;
}
