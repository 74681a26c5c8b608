/*
 * Checks the processor's host-facing shell: its name, no buses, no latency or tail, MIDI in and
 * out, a single nameless program, no saved state, and a factory that gives separate instances.
 * probeInput and probeExpected make up a small block that these tests run through processMidi,
 * showing that rewriting still works after preparation, release and state calls, or with none of
 * them.
 */
#include <MidiEvents.h>

#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Note 25 becomes 46 and note 50 is dropped: enough to tell a working
    // processor from one that passes or loses everything.
    const MidiEvents probeInput     { { { 0x99, 25, 91 }, 3 }, { { 0x99, 50, 91 }, 4 }, { { 0xb9, 4, 45 }, 8 } };
    const MidiEvents probeExpected  { { { 0x99, 46, 91 }, 3 }, { { 0xb9, 4, 45 }, 8 } };

    // Builds a layout from input and output channel-set arrays, so each test can state exactly
    // which buses it offers.
    juce::AudioProcessor::BusesLayout layoutOf (juce::Array<juce::AudioChannelSet> inputs,
                                                juce::Array<juce::AudioChannelSet> outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = std::move (inputs);
        layout.outputBuses = std::move (outputs);
        return layout;
    }
}

TEST (ProcessorShell, IsAMidiEffectWithoutBusesLatencyOrTail)
{
    NotefoldProcessor processor;

    EXPECT_EQ (processor.getName(), "Pellory to GM");
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getBusCount (false), 0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_TRUE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (ProcessorShell, SupportsOnlyTheLayoutWithoutBuses)
{
    const NotefoldProcessor processor;
    using Set = juce::AudioChannelSet;

    // Only the layout with no buses at all is accepted.
    EXPECT_TRUE (processor.isBusesLayoutSupported (layoutOf ({}, {})));

    // A bus counts even when it carries no channel.
    for (const auto& set : { Set::disabled(), Set::mono(), Set::stereo(), Set::discreteChannels (16) })
    {
        SCOPED_TRACE (set.getDescription().toStdString());
        EXPECT_FALSE (processor.isBusesLayoutSupported (layoutOf ({ set }, {})));
        EXPECT_FALSE (processor.isBusesLayoutSupported (layoutOf ({}, { set })));
    }

    // A stereo input with a stereo output, the usual audio effect layout, is also refused.
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutOf ({ Set::stereo() }, { Set::stereo() })));
}

TEST (ProcessorShell, HasOneNamelessProgram)
{
    NotefoldProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);

    // Index 5 is beyond the single program, yet the current program stays 0.
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Renames are accepted for valid and invalid indices alike, but every name stays empty,
    // including index -1.
    processor.changeProgramName (0, "Kit");
    processor.changeProgramName (1, "Other");

    for (const auto index : { 0, 1, -1 })
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << "program " << index;
}

TEST (ProcessorShell, KeepsNoStateOfItsOwn)
{
    NotefoldProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // getStateInformation leaves a non-empty block unchanged and an empty one empty, so it neither
    // appends nor replaces data.
    const juce::MemoryBlock filled ("host data", 9);
    auto block = filled;
    processor.getStateInformation (block);
    EXPECT_EQ (block, filled);

    juce::MemoryBlock empty;
    processor.getStateInformation (empty);
    EXPECT_EQ (empty.getSize(), 0u);

    // Restoring from real data and from a null pointer with size 0 is accepted; afterwards the
    // state is still empty and processing still gives probeExpected.
    processor.setStateInformation (filled.getData(), (int) filled.getSize());
    processor.setStateInformation (nullptr, 0);

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (after.getSize(), 0u);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processMidi (processor, probeInput), probeExpected);
}

TEST (ProcessorShell, FactoryGivesIndependentProcessors)
{
    std::unique_ptr<juce::AudioProcessor> first (createPluginFilter());
    std::unique_ptr<juce::AudioProcessor> second (createPluginFilter());

    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());
    // The factory's result must be a NotefoldProcessor, not merely some AudioProcessor.
    EXPECT_NE (dynamic_cast<NotefoldProcessor*> (first.get()), nullptr);
    EXPECT_EQ (first->getBusCount (true) + first->getBusCount (false), 0);

    first->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processMidi (*first, probeInput), probeExpected);

    // The second one was never prepared; it still works, and outlives the first.
    first.reset();
    EXPECT_EQ (processMidi (*second, probeInput), probeExpected);
}

// Prepare and release in any order, including no preparation at all, must leave the rewriting
// unchanged, even with sample rates and block sizes that differ from the other tests.
TEST (ProcessorShell, ProcessesAfterReleaseAndWithoutPreparation)
{
    NotefoldProcessor processor;
    EXPECT_EQ (processMidi (processor, probeInput), probeExpected);

    processor.prepareToPlay (96000.0, 32);
    EXPECT_EQ (processMidi (processor, probeInput), probeExpected);

    processor.releaseResources();
    EXPECT_EQ (processMidi (processor, probeInput), probeExpected);

    processor.prepareToPlay (22050.0, 4096);
    EXPECT_EQ (processMidi (processor, probeInput), probeExpected);
}
