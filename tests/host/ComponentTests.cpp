// The processing component as a host drives it through the VST3 interfaces:
// its buses, processing setup, units and programs, saved state, and the
// events of a process call.

#include "Vst3TestHost.h"

#include <gtest/gtest.h>

using namespace host_test;
using namespace Steinberg;

namespace
{
    // Parameter ID of the bypass parameter. The controller tests find the same ID at index 0.
    constexpr Vst::ParamID bypassId = 0x62797073;
    // The ID that both the root unit and the program list report.
    constexpr Vst::ProgramListID programListId = 0x70727374;

    // Fixture whose instance comes from InstanceTest. The helpers below wrap the three host calls
    // these tests repeat.
    class Component : public InstanceTest
    {
    protected:
        // Writes the component's state into a fresh stream and returns the bytes. The EXPECT is
        // non-fatal, so a failed getState still returns whatever was written, for the caller to
        // compare.
        std::vector<std::uint8_t> saveState()
        {
            StateStream stream;
            EXPECT_EQ (instance->getComponent().getState (&stream), kResultOk);
            return stream.getBytes();
        }

        // A process call of 0 samples that only carries a parameter change:
        // how a host flushes parameters outside of playback.
        void setBypass (bool on)
        {
            ParameterChanges changes;
            // A normalized value of 1.0 switches bypass on and 0.0 switches it off.
            changes.set (bypassId, on ? 1.0 : 0.0);
            // The call passes no input or output events, only the parameter changes.
            // SavedStateIsJucePrivateDataOnly activates the instance before calling this.
            EXPECT_EQ (instance->process (0, nullptr, nullptr, &changes), kResultOk);
        }

        std::vector<Vst::Event> processEvents (std::vector<Vst::Event> events)
        {
            // Events go in through one list and come back through a second, so the output holds
            // only what the plug-in emitted.
            EventList input, output;

            for (auto& e : events)
                input.addEvent (e);

            // One block of 256 samples with no parameter changes. Event offsets must fall inside
            // it.
            EXPECT_EQ (instance->process (256, &input, &output, nullptr), kResultOk);
            return output.getEvents();
        }
    };

    // What JUCE's client appends to the processor's (empty) state: 8 zero
    // bytes, its private value tree, the tree's size as a 64-bit little-endian
    // number, then the marker text.
    std::vector<std::uint8_t> expectedState (bool bypassed)
    {
        // Built with JUCE's own ValueTree, so the expected bytes follow its binary format.
        juce::ValueTree privateData ("JUCEPrivateData");
        privateData.setProperty ("Bypass", bypassed, nullptr);

        juce::MemoryOutputStream tree;
        privateData.writeToStream (tree);

        std::vector<std::uint8_t> bytes (8, 0);

        const auto* treeBytes = static_cast<const std::uint8_t*> (tree.getData());
        bytes.insert (bytes.end(), treeBytes, treeBytes + tree.getDataSize());

        // The size is written lowest byte first. For example, a tree of 300 bytes (0x12C) gives 2C
        // 01 followed by six zero bytes.
        for (int i = 0; i < 8; ++i)
            bytes.push_back ((std::uint8_t) (((std::uint64_t) tree.getDataSize() >> (8 * i)) & 0xff));

        // Iterating a std::string stops before its terminator, so the state ends with the marker
        // and no NUL byte.
        for (auto c : std::string ("JUCEPrivateData"))
            bytes.push_back ((std::uint8_t) c);

        return bytes;
    }
}

//==============================================================================
TEST_F (Component, BusesAreOneEventInputAndOneEventOutput)
{
    auto& component = instance->getComponent();

    // A MIDI-only plug-in: no audio bus in either direction, and one event bus each way.
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kOutput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 1);

    struct Expected
    {
        Vst::BusDirection direction;
        const char* name;
    };

    for (const auto& expected : { Expected { Vst::kInput, "MIDI Input" }, Expected { Vst::kOutput, "MIDI Output" } })
    {
        SCOPED_TRACE (expected.name);

        Vst::BusInfo info {};
        ASSERT_EQ (component.getBusInfo (Vst::kEvent, expected.direction, 0, info), kResultOk);
        EXPECT_EQ (info.mediaType, Vst::kEvent);
        EXPECT_EQ (info.direction, expected.direction);
        // Each event bus has 16 channels, the same 16 channels the controller maps per controller
        // number.
        EXPECT_EQ (info.channelCount, 16);
        EXPECT_EQ (fromUtf16 (info.name), expected.name);
        EXPECT_EQ (info.busType, Vst::kMain);
        EXPECT_EQ (info.flags, (uint32) Vst::BusInfo::kDefaultActive);

        // Index 1 and any audio bus are out of range. The reused info is not checked after these
        // calls.
        EXPECT_EQ (component.getBusInfo (Vst::kEvent, expected.direction, 1, info), kResultFalse);
        EXPECT_EQ (component.getBusInfo (Vst::kAudio, expected.direction, 0, info), kResultFalse);
    }
}

TEST_F (Component, ActivatesOnlyTheEventBusesThatExist)
{
    auto& component = instance->getComponent();

    // Only index 0 of each event bus can be switched.
    EXPECT_EQ (component.activateBus (Vst::kEvent, Vst::kInput, 0, true), kResultTrue);
    EXPECT_EQ (component.activateBus (Vst::kEvent, Vst::kOutput, 0, true), kResultTrue);
    EXPECT_EQ (component.activateBus (Vst::kEvent, Vst::kInput, 1, true), kResultFalse);
    EXPECT_EQ (component.activateBus (Vst::kEvent, Vst::kOutput, 1, true), kResultFalse);
    // There is no audio output to activate.
    EXPECT_EQ (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultFalse);
}

TEST_F (Component, RefusesEveryAudioArrangement)
{
    auto& processor = instance->getProcessor();

    // A stereo arrangement, used only for the cases that must be refused.
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    EXPECT_EQ (processor.setBusArrangements (&stereo, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ (processor.setBusArrangements (nullptr, 0, &stereo, 1), kResultFalse);
    // Only an empty arrangement on both sides matches the bus layout, so only it is accepted.
    EXPECT_EQ (processor.setBusArrangements (nullptr, 0, nullptr, 0), kResultTrue);
}

TEST_F (Component, Processes32BitSamplesOnlyWithoutTailOrLatency)
{
    auto& processor = instance->getProcessor();

    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample64), kResultFalse);

    // Fields in SDK order: mode, sample size, maximum block size, sample rate. The 64-bit setup is
    // refused, in line with canProcessSampleSize.
    Vst::ProcessSetup setup64 { Vst::kRealtime, Vst::kSample64, 256, 48000.0 };
    EXPECT_EQ (processor.setupProcessing (setup64), kResultFalse);

    Vst::ProcessSetup setup32 { Vst::kRealtime, Vst::kSample32, 256, 48000.0 };
    EXPECT_EQ (processor.setupProcessing (setup32), kResultTrue);

    // No tail and no latency, consistent with events leaving at the sample positions they came in
    // at.
    EXPECT_EQ (processor.getTailSamples(), (uint32) Vst::kNoTail);
    EXPECT_EQ (processor.getLatencySamples(), 0u);
}

TEST_F (Component, UnitsAndProgramListOnComponentAndController)
{
    // IUnitInfo is asked of both objects, and each must report the same single unit and program
    // list.
    const std::pair<const char*, IPtr<Vst::IUnitInfo>> sides[]
    {
        { "component",  queryPluginInterface<Vst::IUnitInfo> (&instance->getComponent()) },
        { "controller", queryPluginInterface<Vst::IUnitInfo> (&instance->getController()) },
    };

    for (const auto& [side, units] : sides)
    {
        SCOPED_TRACE (side);
        // An ASSERT inside the loop ends the whole test at the first side that lacks the
        // interface.
        ASSERT_NE (units, nullptr);

        ASSERT_EQ (units->getUnitCount(), 1);

        Vst::UnitInfo unit {};
        ASSERT_EQ (units->getUnitInfo (0, unit), kResultTrue);
        EXPECT_EQ (unit.id, Vst::kRootUnitId);
        EXPECT_EQ (unit.parentUnitId, Vst::kNoParentUnitId);
        EXPECT_EQ (fromUtf16 (unit.name), "Root Unit");
        // The root unit points at the one program list checked below.
        EXPECT_EQ (unit.programListId, programListId);

        ASSERT_EQ (units->getProgramListCount(), 1);

        Vst::ProgramListInfo list {};
        ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
        EXPECT_EQ (list.id, programListId);
        EXPECT_EQ (fromUtf16 (list.name), "Factory Presets");
        EXPECT_EQ (list.programCount, 1);

        Vst::String128 programName {};
        // Seeded with '?', so the empty result shows that the call wrote an empty name rather than
        // leaving the buffer as it was.
        programName[0] = u'?';
        EXPECT_EQ (units->getProgramName (programListId, 0, programName), kResultTrue);
        EXPECT_EQ (fromUtf16 (programName), "");

        // The processor names none of its notes, drum notes included.
        EXPECT_EQ (units->hasProgramPitchNames (programListId, 0), kResultFalse);
    }
}

TEST_F (Component, SavedStateIsJucePrivateDataOnly)
{
    // A fresh instance starts with bypass off.
    const auto bypassOff = saveState();
    EXPECT_EQ (bypassOff, expectedState (false));

    // The bypass change travels through a process call, so the instance is active around it, and
    // the state is saved after deactivation.
    ASSERT_TRUE (instance->activate());
    setBypass (true);
    instance->deactivate();

    const auto bypassOn = saveState();
    EXPECT_EQ (bypassOn, expectedState (true));

    // Restoring the first saved bytes must bring back bypass off: a round trip through setState
    // and getState.
    StateStream restore (bypassOff);
    ASSERT_EQ (instance->getComponent().setState (&restore), kResultTrue);
    EXPECT_EQ (saveState(), expectedState (false));
}

TEST_F (Component, RestoredBypassDecidesWhetherNotesAreMapped)
{
    // Note 50 is a cymbal mute: dropped when mapping, kept when bypassed.
    const auto muteNote = makeNoteOn (5, 9, 50, 0.5f);

    // The state is set while the instance is inactive and applies from the first block after
    // activate.
    StateStream bypassedState (expectedState (true));
    ASSERT_EQ (instance->getComponent().setState (&bypassedState), kResultTrue);

    ASSERT_TRUE (instance->activate());
    // When bypassed, note 50 comes out unchanged.
    auto output = processEvents ({ muteNote });
    ASSERT_EQ (output.size(), 1u);
    EXPECT_EQ (output[0].type, Vst::Event::kNoteOnEvent);
    EXPECT_EQ (output[0].noteOn.pitch, 50);
    // Deactivated before the next setState, so each state is restored outside processing.
    instance->deactivate();

    StateStream mappingState (expectedState (false));
    ASSERT_EQ (instance->getComponent().setState (&mappingState), kResultTrue);

    ASSERT_TRUE (instance->activate());
    // With bypass off the mute is dropped, and the block yields no events.
    EXPECT_TRUE (processEvents ({ muteNote }).empty());
}

TEST_F (Component, ProcessTurnsEventsIntoMappedEvents)
{
    ASSERT_TRUE (instance->activate());

    // Channel 10 is index 9 on the bus. A note-on of velocity 0 is rewritten
    // like any other and leaves as a note-off.
    const auto output = processEvents ({ makeNoteOn (3, 9, 25, 91.0f / 127.0f),
                                         makeNoteOn (3, 9, 50, 91.0f / 127.0f),
                                         makeNoteOn (7, 0, 61, 0.0f),
                                         makeNoteOff (9, 9, 25, 33.0f / 127.0f) });

    struct Expected
    {
        Vst::Event::EventTypes type;
        int32 sampleOffset;
        int channel, pitch, velocity;
    };

    // The rows follow output order. The note-50 event at offset 3 is dropped, and the other three
    // keep their offsets, channels and velocities.
    const Expected expected[]
    {
        { Vst::Event::kNoteOnEvent,  3, 9, 46, 91 },
        { Vst::Event::kNoteOffEvent, 7, 0, 42, 0 },
        { Vst::Event::kNoteOffEvent, 9, 9, 46, 33 },
    };

    // Four events go in and three come out.
    ASSERT_EQ (output.size(), std::size (expected));

    for (size_t i = 0; i < output.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& e = output[i];
        // Vst::Event holds note data in a union, so the type decides which member is read.
        const auto isNoteOn = e.type == Vst::Event::kNoteOnEvent;

        EXPECT_EQ (e.type, expected[i].type);
        // Bus 0 is the only output event bus.
        EXPECT_EQ (e.busIndex, 0);
        EXPECT_EQ (e.sampleOffset, expected[i].sampleOffset);
        EXPECT_EQ (isNoteOn ? e.noteOn.channel : e.noteOff.channel, expected[i].channel);
        EXPECT_EQ (isNoteOn ? e.noteOn.pitch : e.noteOff.pitch, expected[i].pitch);
        // Velocities are normalized floats. For example, 91/127 times 127, rounded, gives 91
        // again, and 0 gives 0.
        EXPECT_EQ (juce::roundToInt ((isNoteOn ? e.noteOn.velocity : e.noteOff.velocity) * 127.0f), expected[i].velocity);
    }
}

TEST_F (Component, DeactivatedOutputBusDeliversNoEvents)
{
    // The output bus is switched off before activation.
    ASSERT_EQ (instance->getComponent().activateBus (Vst::kEvent, Vst::kOutput, 0, false), kResultTrue);
    ASSERT_TRUE (instance->activate());

    // Note 25 on channel index 9 would otherwise come out as 46. With the bus off, nothing
    // arrives.
    EXPECT_TRUE (processEvents ({ makeNoteOn (0, 9, 25, 0.5f) }).empty());
}
