/*
 * Declares the MIDI-only processor whose processBlock writes each block's output into its own
 * mappedMidi buffer and then swaps that buffer with the caller's, so the caller must refill its
 * buffer before every call. prepareToPlay reserves the storage that swap relies on, and mappedMidi
 * is the only state it keeps.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Rewrites drum notes for General MIDI through drum_map::mapping. A MIDI
// effect: no audio buses, no parameters, no state of its own.
class NotefoldProcessor final : public juce::AudioProcessor
{
public:
    // Built with an empty BusesProperties(), so the processor starts with no audio buses.
    NotefoldProcessor();
    ~NotefoldProcessor() override;

    //==============================================================================
    const juce::String getName() const override                 { return JucePlugin_Name; }

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    // Does nothing: the storage reserved in mappedMidi stays until the processor is destroyed.
    void releaseResources() override;

    // Drops notes whose table entry is -1, remaps note-on, note-off and aftertouch notes, passes
    // other messages unchanged and skips any message too long for MidiBuffer to store.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    //==============================================================================
    double getTailLengthSeconds() const override                { return 0.0; }
    bool acceptsMidi() const override                           { return true; }
    bool producesMidi() const override                          { return true; }
    bool isMidiEffect() const override                          { return true; }

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override                             { return true; }

    //==============================================================================
    int getNumPrograms() override                               { return 1; }
    int getCurrentProgram() override                            { return 0; }
    void setCurrentProgram (int) override                       {}
    const juce::String getProgramName (int) override            { return {}; }
    void changeProgramName (int, const juce::String&) override  {}

    //==============================================================================
    void getStateInformation (juce::MemoryBlock&) override      {}
    // Nothing is restored, as the processor has no settings to save.
    void setStateInformation (const void*, int) override        {}

    //==============================================================================
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        // Only the layout with no buses at all is accepted, matching the empty buses the
        // constructor declares.
        return layout.inputBuses.isEmpty() && layout.outputBuses.isEmpty();
    }

private:
    //==============================================================================
    juce::MidiBuffer mappedMidi;    // each block's output, swapped into the caller's buffer

    // mappedMidi is swapped with the caller's buffer, so copying the processor would share no
    // meaningful state.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotefoldProcessor)
};
