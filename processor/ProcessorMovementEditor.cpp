// The movement editor the controller shows under a knob: reading and writing a
// knob's movements and meta movements, the buttons and encoder rows of the
// editor, random new movements and the texts it flashes.

#include "processor/FxParam.h"
#include "processor/MovementRows.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorEffects.h"
#include "processor/ProcessorGraph.h"

#include "engine/FastRate.h"
#include "engine/ParamInfo.h"
#include "fx/finish/Parameters.h"
#include "fx/reverb/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mv = engine::movement;

namespace
{
constexpr int kNoSlot = 8;

bool entryInRange (int owner, int parameter, int slot) noexcept
{
    return owner >= 0 && owner < (int) mv::kOwners && parameter >= 0 && parameter < (int) mv::kRows && slot >= 0
           && slot < (int) mv::kSlots;
}

std::uint32_t metaKeyOf (int owner, int parameter, int slot) noexcept
{
    return (std::uint32_t) owner * 4096u + (std::uint32_t) parameter * 16u + (std::uint32_t) slot;
}

mv::Target targetOf (int target) noexcept { return target == 1 ? mv::Target::speed : mv::Target::depth; }

// Whole steps of four units of encoder travel, keeping the rest.
int takeSteps (float& acc, float delta) noexcept
{
    acc += delta;
    int steps = 0;
    while (acc >= 4.0f)
    {
        acc -= 4.0f;
        ++steps;
    }
    while (acc <= -4.0f)
    {
        acc += 4.0f;
        --steps;
    }
    return steps;
}

float decayTurned (float beats, float step) noexcept
{
    const float p = std::clamp (std::log (std::clamp (beats, 1.0f / 16.0f, 16.0f) * 16.0f) / std::log (256.0f) + step,
                                0.0f, 1.0f);
    return std::exp2 (8.0f * p) / 16.0f;
}

float unitOf (std::uint32_t x) noexcept { return (float) (x % 10001u) / 10000.0f; }

int rateModeSlotFor (int c) noexcept
{
    const auto row = qv::push2::generalLayout (c);
    for (int i = 0; i < 8; ++i)
        if (row[(std::size_t) i] == qv::push2::roleLength)
            return i;
    return kNoSlot;
}

int kindSlotFor (int c) noexcept { return c == 0 ? 1 : 0; }
int removeSlotFor (int c) noexcept { return c == 7 ? 6 : 7; }

int modSlotFor (int c) noexcept
{
    const int rate = rateModeSlotFor (c);
    if (c >= 6)
        return rate == 5 ? 4 : 5;
    if (rate != 6)
        return 6;
    return c == 5 ? 4 : 5;
}
} // namespace

// ---- reading and writing -------------------------------------------------------------

namespace
{
mv::Store* mainStore (Processor::Graph* g) noexcept { return g == nullptr ? nullptr : &g->shell.movements; }
} // namespace

Processor::MovementRecord Processor::movementAt (int owner, int parameter, int slot) const
{
    const auto lfo = movementAt (owner, parameter, slot, mv::lfoKind);
    return lfo.active != 0 ? lfo : movementAt (owner, parameter, slot, mv::envelopeKind);
}

Processor::MovementRecord Processor::movementAt (int owner, int parameter, int slot, int kind) const
{
    const juce::ScopedLock hold (stateLock);
    const auto* store = mainStore (graph);
    if (store == nullptr || ! entryInRange (owner, parameter, slot))
        return mv::inactive ((std::uint8_t) kind);
    return store->get ((unsigned) owner, (unsigned) parameter, (unsigned) slot, (std::uint8_t) kind);
}

void Processor::setMovementAt (int owner, int parameter, int slot, const MovementRecord& m)
{
    {
        const juce::ScopedLock hold (stateLock);
        if (auto* store = mainStore (graph); store != nullptr && entryInRange (owner, parameter, slot))
            store->set ((unsigned) owner, (unsigned) parameter, (unsigned) slot, m);
    }
    noteEdit();
}

namespace
{
// The store the controller page edits for an owner: the layer's while the page
// shows the current track's layer.
mv::Store* editedStore (const Processor& p, Processor::Graph* g, int owner)
{
    if (g == nullptr)
        return nullptr;
    if (p.surfaceOnLayer() && owner == p.selectedTrack.load())
        return &g->layerShell.movements;
    return &g->shell.movements;
}
} // namespace

Processor::MovementRecord Processor::editedMovementAt (int owner, int parameter, int slot, int kind) const
{
    const juce::ScopedLock hold (stateLock);
    auto* store = editedStore (*this, graph, owner);
    if (store == nullptr || ! entryInRange (owner, parameter, slot))
        return mv::inactive ((std::uint8_t) kind);
    const int target = movementMetaTarget.load();
    if (movementEditorColumn.load() >= 0 && target != -1 && movementMetaKey.load() == metaKeyOf (owner, parameter, slot))
        return store->meta ((unsigned) owner, (unsigned) parameter, (unsigned) slot, targetOf (target), (std::uint8_t) kind);
    return store->get ((unsigned) owner, (unsigned) parameter, (unsigned) slot, (std::uint8_t) kind);
}

void Processor::setEditedMovementAt (int owner, int parameter, int slot, const MovementRecord& m)
{
    {
        const juce::ScopedLock hold (stateLock);
        auto* store = editedStore (*this, graph, owner);
        if (store != nullptr && entryInRange (owner, parameter, slot))
        {
            const int target = movementMetaTarget.load();
            if (movementEditorColumn.load() >= 0 && target != -1
                && movementMetaKey.load() == metaKeyOf (owner, parameter, slot))
                store->setMeta ((unsigned) owner, (unsigned) parameter, (unsigned) slot, targetOf (target), m);
            else
                store->set ((unsigned) owner, (unsigned) parameter, (unsigned) slot, m);
        }
    }
    noteEdit();
}

// ---- slots ----------------------------------------------------------------------------

int Processor::movementKindSlot() const { return kindSlotFor (std::max (movementEditorColumn.load(), 0)); }
int Processor::movementRemoveSlot() const { return removeSlotFor (std::max (movementEditorColumn.load(), 0)); }

int Processor::movementModSlot() const
{
    const int e = movementEditorColumn.load();
    return e < 0 ? kNoSlot : modSlotFor (e);
}

int Processor::movementRateModeSlot() const
{
    const int e = movementEditorColumn.load();
    return e < 0 ? kNoSlot : rateModeSlotFor (e);
}

int Processor::movementCurveSlotFor (int column)
{
    const int c = std::clamp (column, 0, 7);
    const int taken[] = { c, kindSlotFor (c), removeSlotFor (c), modSlotFor (c), rateModeSlotFor (c) };
    for (int i = 0; i < 8; ++i)
        if (std::find (std::begin (taken), std::end (taken), i) == std::end (taken))
            return i;
    return kNoSlot;
}

// ---- meta movements -------------------------------------------------------------------

int Processor::movementEditorMeta() const
{
    return movementEditorColumn.load() >= 0 ? movementMetaTarget.load() : -1;
}

float Processor::movementEditorReach() const
{
    mv::Spec spec { 0, 0.0f, 1.0f };
    const int e = movementEditorColumn.load();
    const int track = selectedTrack.load();
    if (e >= 0 && surfaceFirstParam() == kFxNone && track >= 0 && track <= 7)
    {
        const int wide = surfaceParamIndex (e);
        const juce::ScopedLock hold (stateLock);
        if (graph != nullptr && wide >= 0)
        {
            const auto& shell = surfaceOnLayer() ? graph->layerShell : graph->shell;
            if (const auto* info = shell.tracks[(std::size_t) track].paramInfo ((unsigned) wide))
                spec = mv::specFor (*info);
        }
    }
    auto lfo = mv::inactive (mv::lfoKind);
    lfo.active = 1;
    lfo.amount = 1.0f;
    return mv::offset (lfo, spec, 0.25, 0.0f, 0.0f);
}

Processor::MovementRecord Processor::lfoModulator (int target, int kind) const
{
    const int e = movementEditorColumn.load();
    int page = 0, slot = 0;
    if (e < 0 || ! surfaceMovementTarget (e, page, slot))
        return mv::inactive ((std::uint8_t) kind);
    const int owner = selectedTrack.load();
    const juce::ScopedLock hold (stateLock);
    auto* store = editedStore (*this, graph, owner);
    if (store == nullptr || ! entryInRange (owner, page, slot))
        return mv::inactive ((std::uint8_t) kind);
    return store->meta ((unsigned) owner, (unsigned) page, (unsigned) slot, targetOf (target), (std::uint8_t) kind);
}

bool Processor::openLfoModulator (int target, int kind)
{
    const int e = movementEditorColumn.load();
    int page = 0, slot = 0;
    if (e < 0 || ! surfaceMovementTarget (e, page, slot))
        return false;
    const int owner = selectedTrack.load();
    {
        const juce::ScopedLock hold (stateLock);
        auto* store = editedStore (*this, graph, owner);
        if (store == nullptr || ! entryInRange (owner, page, slot))
            return false;
        const auto u = (unsigned) owner, r = (unsigned) page, s = (unsigned) slot;
        if (store->get (u, r, s, mv::lfoKind).active == 0)
            return false;
        if (store->meta (u, r, s, targetOf (target), (std::uint8_t) kind).active == 0)
        {
            auto m = mv::inactive ((std::uint8_t) kind);
            m.active = 1;
            m.amount = 0.5f;
            m.tilt = kind == mv::envelopeKind ? -0.6f : 0.0f;
            m.length = kind == mv::lfoKind ? 1 : 3;
            store->setMeta (u, r, s, targetOf (target), m);
        }
    }
    noteEdit();
    movementMetaKey.store (metaKeyOf (owner, page, slot));
    movementMetaTarget.store (target);
    movementEditorKind.store ((std::uint8_t) kind);
    movementLengthAcc.store (0.0f);
    movementTriggerAcc.store (0.0f);
    movementStopAcc.store (0.0f);
    return true;
}

void Processor::removeLfoModulator (int target, int kind)
{
    const int e = movementEditorColumn.load();
    int page = 0, slot = 0;
    if (e < 0 || ! surfaceMovementTarget (e, page, slot))
        return;
    const int owner = selectedTrack.load();
    {
        const juce::ScopedLock hold (stateLock);
        if (auto* store = editedStore (*this, graph, owner); store != nullptr && entryInRange (owner, page, slot))
            store->detachMeta ((unsigned) owner, (unsigned) page, (unsigned) slot, targetOf (target), (std::uint8_t) kind);
    }
    noteEdit();
}

// ---- random movements and texts --------------------------------------------------------

std::uint32_t Processor::nextMovementRandom() noexcept
{
    std::uint32_t x = movementRandomState.load();
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    movementRandomState.store (x);
    return x;
}

Processor::MovementRecord Processor::randomisedAttachment()
{
    auto m = mv::inactive (mv::lfoKind);
    m.active = 1;
    const auto r1 = nextMovementRandom(), r2 = nextMovementRandom(), r3 = nextMovementRandom();
    m.length = (std::uint8_t) (r1 % 8u);
    m.tilt = -0.95f + 1.9f * unitOf (r2);
    m.amount = 0.06f + 0.24f * unitOf (r3);
    return m;
}

Processor::MovementRecord Processor::randomisedEnvelope()
{
    auto m = mv::inactive (mv::envelopeKind);
    m.active = 1;
    const auto r1 = nextMovementRandom(), r2 = nextMovementRandom(), r3 = nextMovementRandom();
    const auto r4 = nextMovementRandom(), r5 = nextMovementRandom();
    m.tilt = 0.2f + 0.7f * unitOf (r2);
    if (r1 % 10u < 7u)
        m.tilt = -m.tilt;
    m.decay = 0.25f * std::exp2 (4.0f * unitOf (r3));
    m.amount = 0.1f + 0.3f * unitOf (r4);
    if ((r5 & 1u) != 0)
        m.amount = -m.amount;
    m.trigger = rememberedEnvTrigger.load();
    return m;
}

void Processor::rememberEnvTrigger (int trigger)
{
    rememberedEnvTrigger.store ((std::uint8_t) std::clamp (trigger, 0, 8));
}

juce::String Processor::movementDecayName (float beats)
{
    if (beats < 0.995f)
        return juce::String (beats, 2) + " beat";
    return juce::String (beats, 1) + " beats";
}

void Processor::flashMadeMovement (const MovementRecord& m)
{
    const int percent = (int) std::nearbyint (m.amount * 100.0f);
    juce::String text;
    if (m.kind == mv::envelopeKind)
    {
        text << "ENV  " << (m.amount >= 0.0f ? "+" : "") << percent << "%  " << (m.tilt < 0.0f ? "PLUCK  " : "SWELL  ")
             << movementDecayName (m.decay).toUpperCase();
    }
    else
    {
        static const char* const lengths[8] = { "2 BARS", "4 BARS", "6 BARS", "8 BARS", "12 BARS", "16 BARS", "24 BARS", "32 BARS" };
        text << "LFO  " << percent << "%  " << (m.length < 8 ? lengths[m.length] : "8 BARS");
    }
    flashMessageFor (text, 0.8);
}

juce::String Processor::movementTriggerName (int track, int trigger) const
{
    if (trigger == 0 || trigger > 8 || trigger == track + 1 || trigger < 0)
        return "SELF";
    juce::String name;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph != nullptr)
            name = graph->shell.tracks[(std::size_t) (trigger - 1)].machineName();
    }
    return "T" + juce::String (trigger) + " " + name.substring (0, 6);
}

bool Processor::isSourceKnob (int owner, FxParam p) const
{
    if (! fxValid (p))
        return false;
    if (owner >= 0 && owner <= 7)
    {
        const juce::ScopedLock hold (stateLock);
        return graph != nullptr && isSourceKnob (*graph, owner, p);
    }
    if (owner != 8)
        return false;
    const int i = fxIndex (p);
    for (int band = 0; band < 3; ++band)
        for (int k : { 228, 230, 231, 232, 233, 234, 240 })
            if (i == k + 21 * band)
                return true;
    if (isConvolvePrepared (p))
        return true;
    namespace id = fxvalues::id;
    if (i == id::delaySend)
        return std::nearbyint (rackValue (fxParam (id::delayType))) == 9.0f;
    if (i == id::reverb5)
        return std::nearbyint (rackValue (fxParam (id::reverbType))) == 10.0f;
    if (i == id::reverbC5)
    {
        qv::fx::reverb::Model m {};
        return qv::fx::reverb::bEngine (rackValue (fxParam (id::reverbBEngine)), m) && m == qv::fx::reverb::Model::CONVOLVE;
    }
    return false;
}

void Processor::holdEditGesture (bool hold)
{
    endDecision();
    editGestureHeld.store (hold);
}

// ---- the editor's buttons --------------------------------------------------------------

namespace
{
bool fastKnob (const Processor& p, int track, int page, int slot)
{
    return p.dualKnobBase (track, (unsigned) page) >= 0 || p.synthAudioRateKnob (track, (unsigned) page, (unsigned) slot);
}
} // namespace

bool Processor::movementEditorButton (int column)
{
    if (column < 0 || column > 7)
        return false;
    const int owner = selectedTrack.load();
    const int e = movementEditorColumn.load();
    if (e >= 0 && movementEditorKind.load() == mv::curveKind)
        return curveEditorButton (column);

    const int knobColumn = e >= 0 ? e : column;
    const bool effectPage = surfaceFirstParam() != kFxNone;
    if (e < 0 && effectPage)
    {
        const FxParam param = surfaceKnobParam (column);
        const char* id = fxParamId (param);
        if (std::strcmp (id, "filter_acid") == 0)
        {
            flashMessage ("NO MOVEMENT ON A CHOICE");
            return true;
        }
        if (param == kFxNone || std::strcmp (id, "reverb_bleed") == 0 || std::strcmp (id, "delay_bleed") == 0)
            return true;
    }
    int page = 0, slot = 0;
    if (! surfaceMovementTarget (knobColumn, page, slot) || ! entryInRange (owner, page, slot))
    {
        flashMessage ("PREPARED RESPONSE - NO LIVE MOVEMENT");
        return true;
    }
    const auto u = (unsigned) owner, r = (unsigned) page, s = (unsigned) slot;

    if (e < 0)
    {
        if (surfaceStage == 7
            && qv::fx::finish::frontChoiceCount ((unsigned) (stagePanel (owner, 7) * 8 + column)) != 0)
        {
            flashMessage ("NO MOVEMENT ON A CHOICE");
            return true;
        }
        if (effectPage && isSourceKnob (owner, surfaceKnobParam (column)))
        {
            flashMessage ("NO MOVEMENT ON A SOURCE");
            return true;
        }
        movementLengthAcc.store (0.0f);
        movementLastParam.store (r);
        movementLastSlot.store (s);
        mv::Both both;
        {
            const juce::ScopedLock hold (stateLock);
            auto* store = editedStore (*this, graph, owner);
            if (store == nullptr)
                return true;
            both = store->both (u, r, s);
        }
        auto open = [&] (std::uint8_t kind) {
            movementEditorKind.store (kind);
            movementShownKind.store (kind);
            movementMetaTarget.store (-1);
            movementEditorColumn.store (column);
        };
        MovementRecord made;
        if (shiftHeld.load())
        {
            if (both.envelope.active != 0)
            {
                open (mv::envelopeKind);
                return true;
            }
            made = randomisedEnvelope();
        }
        else if (both.lfo.active != 0)
        {
            open (mv::lfoKind);
            return true;
        }
        else if (both.envelope.active != 0 || both.curve.active != 0)
        {
            open (both.envelope.active != 0 ? mv::envelopeKind : mv::curveKind);
            return true;
        }
        else
        {
            made = randomisedAttachment();
            if (fastKnob (*this, owner, page, slot))
                mv::makeFast (made);
        }
        {
            const juce::ScopedLock hold (stateLock);
            if (auto* store = editedStore (*this, graph, owner))
                store->set (u, r, s, made);
        }
        movementShownKind.store (made.kind);
        noteEdit();
        flashMadeMovement (made);
        return true;
    }

    // The editor is open on column e.
    const auto k = movementEditorKind.load();
    const int metaTarget = movementMetaTarget.load();
    const bool metaEdit = metaTarget != -1 && movementMetaKey.load() == metaKeyOf (owner, page, slot);
    auto clearAccumulators = [this] {
        movementLengthAcc.store (0.0f);
        movementTriggerAcc.store (0.0f);
        movementStopAcc.store (0.0f);
    };
    auto withStore = [&] (auto&& use) {
        const juce::ScopedLock hold (stateLock);
        if (auto* store = editedStore (*this, graph, owner))
            use (*store);
    };

    if (metaEdit)
    {
        auto leave = [&] {
            movementMetaTarget.store (-1);
            movementEditorKind.store (mv::lfoKind);
            movementShownKind.store (mv::lfoKind);
        };
        if (column == e)
        {
            leave();
            return true;
        }
        if (column == removeSlotFor (e))
        {
            withStore ([&] (mv::Store& st) { st.detachMeta (u, r, s, targetOf (metaTarget), k); });
            leave();
            noteEdit();
            return true;
        }
        int newTarget = metaTarget;
        std::uint8_t newKind = k;
        if (column == kindSlotFor (e))
            newKind = k == mv::envelopeKind ? mv::lfoKind : mv::envelopeKind;
        else if (column == modSlotFor (e))
        {
            newTarget = metaTarget == 1 ? 0 : 1;
            newKind = mv::lfoKind;
            withStore ([&] (mv::Store& st) {
                const auto metas = st.metaBoth (u, r, s, targetOf (newTarget));
                if (metas.lfo.active == 0 && metas.envelope.active != 0)
                    newKind = mv::envelopeKind;
            });
        }
        else
            return true;
        withStore ([&] (mv::Store& st) {
            if (st.meta (u, r, s, targetOf (newTarget), newKind).active == 0)
            {
                auto m = mv::inactive (newKind);
                m.active = 1;
                m.tilt = newKind == mv::envelopeKind ? -0.6f : 0.0f;
                st.setMeta (u, r, s, targetOf (newTarget), m);
            }
        });
        noteEdit();
        movementMetaTarget.store (newTarget);
        movementEditorKind.store (newKind);
        clearAccumulators();
        return true;
    }

    if (column == modSlotFor (e) && k == mv::lfoKind)
    {
        mv::Both amountMetas, speedMetas;
        bool lfoActive = false;
        withStore ([&] (mv::Store& st) {
            lfoActive = st.get (u, r, s, mv::lfoKind).active != 0;
            amountMetas = st.metaBoth (u, r, s, mv::Target::depth);
            speedMetas = st.metaBoth (u, r, s, mv::Target::speed);
        });
        if (lfoActive)
        {
            const bool anyAmount = amountMetas.lfo.active || amountMetas.envelope.active || amountMetas.curve.active;
            const bool anySpeed = speedMetas.lfo.active || speedMetas.envelope.active || speedMetas.curve.active;
            const int target = anyAmount || ! anySpeed ? 0 : 1;
            const auto& metas = target == 0 ? amountMetas : speedMetas;
            int kind = mv::lfoKind;
            if (shiftHeld.load() || (metas.lfo.active == 0 && metas.envelope.active != 0))
                kind = mv::envelopeKind;
            openLfoModulator (target, kind);
            return true;
        }
    }
    if (column == e)
    {
        movementEditorColumn.store (-1);
        return true;
    }
    if (column == removeSlotFor (e))
    {
        withStore ([&] (mv::Store& st) { st.detachAt (u, r, s, k); });
        movementEditorColumn.store (-1);
        noteEdit();
        return true;
    }
    if (column == kindSlotFor (e))
    {
        const std::uint8_t next = k == mv::envelopeKind ? mv::lfoKind : mv::envelopeKind;
        movementEditorKind.store (next);
        movementShownKind.store (next);
        clearAccumulators();
        bool present = false;
        withStore ([&] (mv::Store& st) { present = st.get (u, r, s, next).active != 0; });
        if (present)
            return true;
        auto made = next == mv::lfoKind ? randomisedAttachment() : randomisedEnvelope();
        if (next == mv::lfoKind && fastKnob (*this, owner, page, slot))
            mv::makeFast (made);
        withStore ([&] (mv::Store& st) { st.set (u, r, s, made); });
        noteEdit();
        flashMadeMovement (made);
        return true;
    }
    const int rateSlot = rateModeSlotFor (e);
    if (column == movementCurveSlotFor (e) && column != rateSlot)
    {
        openCurveEditor();
        return true;
    }
    if (column == rateSlot && k == mv::lfoKind && fastKnob (*this, owner, page, slot))
    {
        MovementRecord lfo;
        withStore ([&] (mv::Store& st) { lfo = st.get (u, r, s, mv::lfoKind); });
        if (lfo.active == 0)
            return true;
        if (lfo.fast == 0)
            mv::makeFast (lfo);
        const auto mode = engine::fastrate::modeOf (lfo.rate);
        const int next = mode == engine::fastrate::Mode::free ? 1 : (mode == engine::fastrate::Mode::synced ? 2 : 0);
        setFastRateMode (lfo, next, owner);
        withStore ([&] (mv::Store& st) { st.set (u, r, s, lfo); });
        noteEdit();
        return true;
    }
    return true;
}

// ---- the editor's encoders -------------------------------------------------------------

bool Processor::movementEditorEncoder (int column, float delta, bool fine)
{
    const int e = movementEditorColumn.load();
    if (e < 0)
        return false;
    if (movementEditorKind.load() == mv::curveKind)
        return curveEditorEncoder (column, delta, fine);
    if (column < 0 || column > 7)
        return true;
    int role = qv::push2::generalLayout (e)[(std::size_t) column];
    if (role == qv::push2::roleNone)
        return true;
    if (role == qv::push2::roleKnob)
        return false;
    const int owner = selectedTrack.load();
    int page = 0, slot = 0;
    if (! surfaceMovementTarget (e, page, slot) || ! entryInRange (owner, page, slot))
        return true;
    const auto kind = movementEditorKind.load();
    auto m = editedMovementAt (owner, page, slot, kind);
    if (m.active == 0)
    {
        m = mv::inactive (kind);
        m.active = 1;
        m.tilt = kind == mv::envelopeKind ? -0.6f : 0.0f;
    }
    const bool metaEdit = movementMetaTarget.load() != -1 && movementMetaKey.load() == metaKeyOf (owner, page, slot);
    if (! metaEdit && kind == mv::lfoKind && fastKnob (*this, owner, page, slot))
        mv::makeFast (m);
    if (kind == mv::lfoKind && m.fast == 0)
        role = qv::push2::lfoLayout (e, false)[(std::size_t) column];

    float lengthAcc = movementLengthAcc.load(), triggerAcc = movementTriggerAcc.load(), stopAcc = movementStopAcc.load();
    const int ownTrack = owner <= 7 ? owner : -1;
    const bool applies = turnMovementRow (m, role, delta, fine, ownTrack, lengthAcc, triggerAcc, stopAcc);
    movementLengthAcc.store (lengthAcc);
    movementTriggerAcc.store (triggerAcc);
    movementStopAcc.store (stopAcc);
    if (m.kind == mv::envelopeKind && role == qv::push2::roleTrigger)
        rememberEnvTrigger (m.trigger);
    if (applies)
        setEditedMovementAt (owner, page, slot, m);
    return true;
}

bool Processor::turnMovementRow (MovementRecord& m, int role, float delta, bool fine, int ownTrack, float& lengthAcc,
                                 float& triggerAcc, float& stopAcc)
{
    const float step = delta * (fine ? 0.00078125f : 0.0078125f);
    const bool envelope = m.kind == mv::envelopeKind;
    const bool lfo = m.kind == mv::lfoKind;
    const bool fastLfo = lfo && m.fast != 0;
    const bool slowLfo = lfo && m.fast == 0;
    switch (role)
    {
        case qv::push2::roleAmount:
            m.amount = std::clamp (m.amount + 2.0f * step, -1.0f, 1.0f);
            return true;
        case qv::push2::roleTilt:
        {
            const float limit = lfo ? 0.95f : 1.0f;
            m.tilt = std::clamp (m.tilt + 2.0f * step, -limit, limit);
            return true;
        }
        case qv::push2::roleLength:
            if (fastLfo)
            {
                if (m.rate >= 2.0f)
                    m.rate = engine::fastrate::turned (m.rate, step, fine);
                else
                    m.rate = std::clamp (m.rate + step, 0.0f, 1.0f);
                m.length = engine::fastrate::lengthFor (m.rate);
                return true;
            }
            if (envelope)
            {
                m.decay = decayTurned (m.decay, step);
                return true;
            }
            if (slowLfo)
            {
                m.length = (std::uint8_t) std::clamp ((int) m.length + takeSteps (lengthAcc, delta), 0, 7);
                return true;
            }
            return false;
        case qv::push2::roleTrigger:
            if (fastLfo)
            {
                m.speedEnv = std::clamp (m.speedEnv + 2.0f * step, -1.0f, 1.0f);
                return true;
            }
            if (envelope && ownTrack >= 0)
            {
                const int steps = takeSteps (triggerAcc, delta);
                int t = m.trigger > 8 ? 0 : m.trigger;
                const int own = ownTrack + 1;
                for (int i = 0; i < std::abs (steps); ++i)
                {
                    const int dir = steps > 0 ? 1 : -1;
                    int next = t + dir;
                    if (next == own)
                        next += dir;
                    if (next < 0 || next > 8)
                        break;
                    t = next;
                }
                m.trigger = (std::uint8_t) (t == own ? 0 : t);
                return true;
            }
            if (ownTrack < 0 && (envelope || lfo))
            {
                const int steps = takeSteps (triggerAcc, delta);
                if (envelope)
                {
                    const int t = std::max<int> (m.trigger, 1);
                    m.trigger = (std::uint8_t) std::clamp (t + steps, 1, 8);
                    return true;
                }
                for (int i = 0; i < std::abs (steps); ++i)
                {
                    const bool up = steps > 0;
                    if (m.retrig == 0)
                    {
                        if (up)
                            m.retrig = 1;
                        m.trigger = (std::uint8_t) std::max<int> (m.trigger, 1);
                    }
                    else if (! up && m.trigger <= 1)
                        m.retrig = 0;
                    else
                        m.trigger = (std::uint8_t) std::clamp ((int) m.trigger + (up ? 1 : -1), 1, 8);
                }
                return true;
            }
            return false;
        case qv::push2::roleTime:
            if (fastLfo)
            {
                m.speedTime = decayTurned (m.speedTime, step);
                return true;
            }
            if (envelope && ! (ownTrack >= 0 && m.trigger == 0))
            {
                const int steps = takeSteps (stopAcc, delta);
                if (steps != 0)
                    m.stopMuted = steps > 0 ? 1 : 0;
                return true;
            }
            return false;
        case qv::push2::roleShape:
            if (slowLfo)
            {
                float d = 2.0f * step;
                if (d != 0.0f && std::abs (d) < 1.0f / 511.0f)
                    d = d > 0.0f ? 1.0f / 511.0f : -1.0f / 511.0f;
                m.shape = std::clamp (m.shape + d, -1.0f, 1.0f);
                if (std::abs (m.shape) < 0.5f / 511.0f)
                    m.shape = 0.0f;
                return true;
            }
            return false;
        case qv::push2::rolePhase:
            if (slowLfo)
            {
                const float p = m.phase + step;
                m.phase = p - std::floor (p);
                if (m.phase >= 1.0f)
                    m.phase = 0.0f;
                return true;
            }
            return false;
        default: return false;
    }
}
