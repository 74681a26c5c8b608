// The bundle as JUCE's VST3 hosting sees it: discovery, the hosted
// instance's answers, and MIDI across the VST3 boundary in both directions.

#include "Vst3TestHost.h"

#include <MidiEvents.h>

#include <gtest/gtest.h>

using namespace host_test;

namespace
{
    // Copies a message's raw bytes into a MidiEvent at the given position, so expected blocks are
    // built with JUCE's own message constructors.
    MidiEvent at (int samplePosition, const juce::MidiMessage& m)
    {
        return { { m.getRawData(), m.getRawData() + m.getRawDataSize() }, samplePosition };
    }

    class HostedInstance : public ::testing::Test
    {
    protected:
        // One initialiser serves the whole suite. It exists before the first SetUp and is
        // destroyed after the last TearDown, so every instance lives inside it.
        static void SetUpTestSuite()
        {
            juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        }

        static void TearDownTestSuite()
        {
            juceInitialiser.reset();
        }

        void SetUp() override
        {
            // Each test builds its own format manager and finds the bundle again.
            formatManager.addFormat (std::make_unique<juce::VST3PluginFormat>());
            formatManager.getFormat (0)->findAllTypesForFile (types, getBundlePath());
            // An ASSERT in SetUp stops the test before its body runs when discovery does not yield
            // exactly one type.
            ASSERT_EQ (types.size(), 1);

            juce::String error;
            instance = formatManager.createPluginInstance (*types[0], 48000.0, 256, error);
            // On failure, the loader's error text is printed with the message.
            ASSERT_NE (instance, nullptr) << error;
        }

        void TearDown() override
        {
            // The instance is released at the end of each test, while the suite's initialiser
            // still exists.
            instance.reset();
        }

        static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;

        juce::AudioPluginFormatManager formatManager;
        juce::OwnedArray<juce::PluginDescription> types;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };

    using juce::MidiMessage;
}

//==============================================================================
TEST_F (HostedInstance, DescribesOneMidiEffect)
{
    const auto& type = *types[0];
    // The factory tests read the same name, vendor and version directly from the module.
    EXPECT_EQ (type.name, "Pellory to GM");
    EXPECT_EQ (type.manufacturerName, "Morvelle Notefold");
    EXPECT_EQ (type.version, "1.0.0");
    EXPECT_EQ (type.category, "Fx");
    EXPECT_EQ (type.pluginFormatName, "VST3");
    EXPECT_FALSE (type.isInstrument);

    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    // No audio buses either way, matching the component's own bus counts.
    EXPECT_EQ (instance->getBusCount (true), 0);
    EXPECT_EQ (instance->getBusCount (false), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_FALSE (instance->supportsDoublePrecisionProcessing());

    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getBypassParameter()->getName (100), "Bypass");
    // Bypass starts off.
    EXPECT_EQ (instance->getBypassParameter()->getValue(), 0.0f);
}

TEST_F (HostedInstance, MidiCrossesTheBoundaryMapped)
{
    struct Case
    {
        const char* name;
        bool bypassed;
        MidiEvents input, expected;
    };

    // Each case is one block. Events are compared by raw bytes and position, so a note-on of
    // velocity 0 would not match an expected note-off.
    const Case cases[]
    {
        { "note-on keeps channel, velocity and position", false,
          { at (3, MidiMessage::noteOn (10, 25, (juce::uint8) 91)) },
          { at (3, MidiMessage::noteOn (10, 46, (juce::uint8) 91)) } },

        { "note-off keeps its velocity", false,
          { at (5, MidiMessage::noteOff (10, 25, (juce::uint8) 33)) },
          { at (5, MidiMessage::noteOff (10, 46, (juce::uint8) 33)) } },

        { "polyphonic pressure is mapped", false,
          { at (4, MidiMessage::aftertouchChange (10, 25, 62)) },
          { at (4, MidiMessage::aftertouchChange (10, 46, 62)) } },

        { "a cymbal mute is dropped", false,
          { at (6, MidiMessage::noteOn (10, 50, (juce::uint8) 91)) },
          {} },

        { "a note-on of velocity 0 leaves as a note-off", false,
          { at (7, MidiMessage::noteOn (1, 61, (juce::uint8) 0)) },
          { at (7, MidiMessage::noteOff (1, 42, (juce::uint8) 0)) } },

        { "a controller passes unchanged", false,
          { at (8, MidiMessage::controllerEvent (10, 4, 45)) },
          { at (8, MidiMessage::controllerEvent (10, 4, 45)) } },

        { "order and positions survive a drop in between", false,
          { at (3, MidiMessage::noteOn (10, 25, (juce::uint8) 91)),
            at (3, MidiMessage::noteOn (10, 50, (juce::uint8) 91)),
            at (3, MidiMessage::noteOn (10, 36, (juce::uint8) 80)),
            at (9, MidiMessage::noteOff (10, 25, (juce::uint8) 0)) },
          { at (3, MidiMessage::noteOn (10, 46, (juce::uint8) 91)),
            at (3, MidiMessage::noteOn (10, 36, (juce::uint8) 80)),
            at (9, MidiMessage::noteOff (10, 46, (juce::uint8) 0)) } },

        { "bypassed, a cymbal mute passes unmapped", true,
          { at (6, MidiMessage::noteOn (10, 50, (juce::uint8) 91)) },
          { at (6, MidiMessage::noteOn (10, 50, (juce::uint8) 91)) } },

        { "bypassed, a mapped note passes unmapped", true,
          { at (3, MidiMessage::noteOn (10, 25, (juce::uint8) 91)) },
          { at (3, MidiMessage::noteOn (10, 25, (juce::uint8) 91)) } },

        { "bypass off again, a cymbal mute is dropped again", false,
          { at (6, MidiMessage::noteOn (10, 50, (juce::uint8) 91)) },
          {} },
    };

    // Prepared once. All cases run as successive blocks on the same instance, so their order
    // matters.
    instance->prepareToPlay (48000.0, 256);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The host's bypass switch reaches the plug-in with the next block;
        // the cases run in order, so bypass goes on and then off again.
        instance->getBypassParameter()->setValueNotifyingHost (c.bypassed ? 1.0f : 0.0f);
        // processMidi runs one block. On a mismatch, gtest prints both event lists through
        // MidiEvent's operator<<.
        EXPECT_EQ (processMidi (*instance, c.input), c.expected);
    }

    // Releases what prepareToPlay set up, before TearDown resets the instance.
    instance->releaseResources();
}
