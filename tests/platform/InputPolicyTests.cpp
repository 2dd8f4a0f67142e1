#include "platform/InputPolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records what the audio callback was handed.
struct Recorder : juce::AudioIODeviceCallback
{
    int inputs = -1;
    bool allZero = true;
    bool started = false;

    void audioDeviceIOCallbackWithContext (const float* const* input, int numInputs, float* const*, int, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        inputs = numInputs;
        allZero = true;
        for (int c = 0; c < numInputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                allZero = allZero && input[c][i] == 0.0f;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { started = true; }
    void audioDeviceStopped() override {}
};

bool deny (const juce::String&) { return false; }
bool allowUsb (const juce::String& name) { return name == "usb"; }

struct PolicyScope
{
    explicit PolicyScope (inputpolicy::Policy p) { inputpolicy::g_inputPolicy.store (p); }
    ~PolicyScope() { inputpolicy::g_inputPolicy.store (nullptr); }
};
} // namespace

TEST (InputPolicy, DeniedSetupOpensNoCaptureDevice)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.inputDeviceName = "usb mic";
    setup.inputChannels.setRange (0, 3, true);
    setup.useDefaultInputChannels = false;

    int expected = -1;
    EXPECT_EQ (inputpolicy::guardedSetup (setup, expected), setup); // no policy: inputs may run
    EXPECT_EQ (expected, 0);

    const PolicyScope scope (&allowUsb);
    auto guarded = inputpolicy::guardedSetup (setup, expected);
    EXPECT_TRUE (guarded.inputDeviceName.isEmpty());
    EXPECT_TRUE (guarded.inputChannels.isZero());
    EXPECT_FALSE (guarded.useDefaultInputChannels);
    EXPECT_EQ (expected, 3);

    setup.inputDeviceName = "usb";
    EXPECT_EQ (inputpolicy::guardedSetup (setup, expected), setup);
}

TEST (InputPolicy, DeniedInputsDeliverZerosInTheExpectedShape)
{
    const PolicyScope scope (&deny);
    Recorder real;
    inputpolicy::Trampoline trampoline (real);
    trampoline.make (2, 512);
    EXPECT_EQ (trampoline.frames(), inputpolicy::Trampoline::minFrames);

    std::vector<float> noise (inputpolicy::Trampoline::minFrames, 0.5f);
    const float* in[] = { noise.data(), noise.data() };
    std::vector<float> outData (inputpolicy::Trampoline::minFrames);
    float* out[] = { outData.data() };
    const juce::AudioIODeviceCallbackContext context {};

    for (const int frames : { 1, 512, inputpolicy::Trampoline::minFrames })
    {
        real.inputs = -1;
        // The device may open without inputs: the callback still sees two channels of silence.
        trampoline.audioDeviceIOCallbackWithContext (frames == 1 ? nullptr : in, frames == 1 ? 0 : 2, out, 1, frames,
                                                     context);
        EXPECT_EQ (real.inputs, 2) << frames;
        EXPECT_TRUE (real.allZero) << frames;
    }

    EXPECT_EQ (trampoline.channels(), 2);
    trampoline.make (1, 1 << 20);
    EXPECT_EQ (trampoline.frames(), inputpolicy::Trampoline::maxFrames);

    // No zeros wanted: the real inputs pass through.
    trampoline.make (0, 512);
    trampoline.audioDeviceIOCallbackWithContext (in, 2, out, 1, 512, context);
    EXPECT_EQ (real.inputs, 2);
    EXPECT_FALSE (real.allZero);
}
