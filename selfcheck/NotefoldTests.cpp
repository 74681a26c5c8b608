// NotefoldTests: checks the processor directly, then the built VST3 bundle
// through JUCE's VST3 hosting. Prints "Notefold tests passed" and exits with
// 0, or prints "FAIL: <check>" on standard error and exits with 1.

#include <PluginProcessor.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
    // Reports the first failed check and ends the process; writes nothing
    // when the condition holds.
    void require (bool condition, const char* checkName)
    {
        // Only a false condition writes or exits. std::exit ends the process at once with status
        // 1, so no later check runs and the message names the single check that failed.
        if (! condition)
        {
            std::cerr << "FAIL: " << checkName << '\n';
            std::exit (1);
        }
    }
}

int main (int argc, char* argv[])
{
    //==============================================================================
    // Phase 1: a processor of our own, called directly.
    NotefoldProcessor processor;
    // Prepared at 48 kHz with blocks of 256 samples before any processBlock call. The audio buffer
    // below uses the same block length.
    processor.prepareToPlay (48000.0, 256);

    // Zero channels and 256 samples, so the processor gets MIDI only, as a MIDI effect does. The
    // block length sets the range that event positions may take.
    juce::AudioBuffer<float> audio (0, 256);
    juce::MidiBuffer midi;

    // The seven events sit at positions 3 to 9, one per sample, so each output position shows
    // which input event survived. Channels here use JUCE's 1-based numbering.
    midi.addEvent (juce::MidiMessage::noteOn (10, 25, (juce::uint8) 91), 3);
    midi.addEvent (juce::MidiMessage::aftertouchChange (10, 25, 62), 4);
    midi.addEvent (juce::MidiMessage::noteOff (10, 25, (juce::uint8) 33), 5);
    // Note 50 on and off on channel 1 are both expected to vanish, so the mute rule does not
    // depend on channel 10.
    midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), 6);
    midi.addEvent (juce::MidiMessage::noteOff (1, 50), 7);
    // A controller, then a note on channel 2 whose number 4 the checks below expect back
    // unchanged.
    midi.addEvent (juce::MidiMessage::controllerEvent (10, 4, 45), 8);
    midi.addEvent (juce::MidiMessage::noteOn (2, 4, (juce::uint8) 80), 9);
    // processBlock rewrites this same MidiBuffer in place, and the checks read the result from it.
    processor.processBlock (audio, midi);

    // Seven events go in and five come out: the two note-50 events at positions 6 and 7 are
    // dropped and nothing is added.
    require (midi.getNumEvents() == 5, "mute events omitted");

    {
        // MidiBuffer iterates in sample-position order, so the five blocks below read the
        // survivors at positions 3, 4, 5, 8 and 9 in turn. The count check above keeps the
        // iterator within the buffer.
        auto iterator = midi.cbegin();

        {
            const auto event = *iterator++;
            // The raw bytes are rebuilt as a MidiMessage only to reach its typed accessors.
            const juce::MidiMessage message (event.data, event.numBytes, event.samplePosition);
            // Note 25 comes out as 46, with channel, velocity and position unchanged. isNoteOn
            // (false) rejects a note-on of velocity 0.
            require (event.samplePosition == 3
                     && message.isNoteOn (false)
                     && message.getNoteNumber() == 46
                     && message.getChannel() == 10
                     && message.getVelocity() == 91,
                     "note-on fields");
        }
        {
            const auto event = *iterator++;
            const juce::MidiMessage message (event.data, event.numBytes, event.samplePosition);
            // Polyphonic aftertouch carries a note number, so it is remapped like the note, 25 to
            // 46, and keeps its pressure of 62.
            require (event.samplePosition == 4
                     && message.isAftertouch()
                     && message.getNoteNumber() == 46
                     && message.getAfterTouchValue() == 62,
                     "polyphonic aftertouch");
        }
        {
            const auto event = *iterator++;
            const juce::MidiMessage message (event.data, event.numBytes, event.samplePosition);
            // isNoteOff (true) also accepts a note-on of velocity 0, so this check holds for
            // either form as long as note 46 and velocity 33 come through.
            require (event.samplePosition == 5
                     && message.isNoteOff (true)
                     && message.getNoteNumber() == 46
                     && message.getVelocity() == 33,
                     "note-off fields");
        }
        {
            const auto event = *iterator++;
            const juce::MidiMessage message (event.data, event.numBytes, event.samplePosition);
            // Controller 4 at position 8 passes with its number and value unchanged, after the two
            // dropped events.
            require (event.samplePosition == 8
                     && message.isController()
                     && message.getControllerNumber() == 4
                     && message.getControllerValue() == 45,
                     "controller passthrough");
        }
        {
            const auto event = *iterator++;
            const juce::MidiMessage message (event.data, event.numBytes, event.samplePosition);
            // Only position and number are checked, because note 4 on channel 2 has no mapping and
            // keeps its number.
            require (event.samplePosition == 9
                     && message.getNoteNumber() == 4,
                     "unassigned note passthrough");
        }
    }

    // The buffer is reused. Clearing it leaves just the one event for the second block.
    midi.clear();
    // A note-on of velocity 0 on note 61, channel 1, is expected back as a note-off on note 42.
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 0), 1);
    processor.processBlock (audio, midi);

    // Each part reads the first event afresh, and only once the count has
    // shown that there is one.
    require (midi.getNumEvents() == 1
             && (*midi.cbegin()).getMessage().isNoteOff (true)
             && (*midi.cbegin()).getMessage().getNoteNumber() == 42,
             "zero-velocity note-on");

    //==============================================================================
    // Phase 2: the built bundle, through JUCE's VST3 hosting.
    require (argc == 2, "VST3 bundle path provided");

    // JUCE's plug-in hosting needs this initialiser alive while it runs. It is declared before the
    // format manager and the instance, so it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::AudioPluginFormatManager formatManager;
    // VST3 is the only format added, so getFormat (0) below returns it.
    formatManager.addFormat (std::make_unique<juce::VST3PluginFormat>());

    juce::OwnedArray<juce::PluginDescription> descriptions;

    {
        auto* format = formatManager.getFormat (0);
        // The argument is read as UTF-8, so that a bundle under a folder
        // name outside ASCII is found where it lies, and without the trailing
        // '/' that a shell's completion adds, which would hide the bundle's
        // ".vst3" from JUCE's search.
        const auto bundlePath = juce::String (juce::CharPointer_UTF8 (argv[1])).trimCharactersAtEnd ("/");
        // An empty result here makes the next check fail with "VST3 bundle discovered".
        format->findAllTypesForFile (descriptions, bundlePath);
    }

    // Exactly one plug-in is expected, and getFirst below relies on that.
    require (descriptions.size() == 1, "VST3 bundle discovered");

    juce::String errorText;
    // Uses the same sample rate and block size as phase 1. On failure the pointer is null and
    // errorText holds the loader's reason.
    std::unique_ptr<juce::AudioPluginInstance> instance
        = formatManager.createPluginInstance (*descriptions.getFirst(), 48000.0, 256, errorText);

    // The reason is printed before the check, so it appears above the FAIL line.
    if (instance == nullptr)
        std::cerr << "VST3 load error: " << errorText.toRawUTF8() << '\n';

    require (instance != nullptr, "VST3 instance created");
    // require exits on a null instance, so this dereference is reached only when an instance
    // exists.
    require (instance->acceptsMidi() && instance->producesMidi(), "VST3 MIDI input and output");

    // The hosted instance also needs prepareToPlay before its first processBlock.
    instance->prepareToPlay (48000.0, 256);

    // Three events: note 25 on and off, and a note 50 that is dropped, which leaves two.
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (10, 25, (juce::uint8) 91), 3);
    // noteOff without a velocity argument sends velocity 0, so the note-off check below tests only
    // note and position.
    midi.addEvent (juce::MidiMessage::noteOff (10, 25), 5);
    midi.addEvent (juce::MidiMessage::noteOn (10, 50, (juce::uint8) 91), 6);
    instance->processBlock (audio, midi);

    require (midi.getNumEvents() == 2, "VST3 processing omits mute");

    {
        auto iterator = midi.cbegin();

        {
            const auto event = *iterator++;
            const juce::MidiMessage message (event.data, event.numBytes, event.samplePosition);
            require (event.samplePosition == 3
                     && message.isNoteOn (false)
                     && message.getNoteNumber() == 46
                     && message.getChannel() == 10
                     && message.getVelocity() == 91,
                     "VST3 mapped note-on");
        }
        {
            const auto event = *iterator++;
            const juce::MidiMessage message (event.data, event.numBytes, event.samplePosition);
            require (event.samplePosition == 5
                     && message.isNoteOff (true)
                     && message.getNoteNumber() == 46,
                     "VST3 mapped note-off");
        }
    }

    // Resources are released before main returns. The instance itself is destroyed on return,
    // ahead of the initialiser declared earlier.
    instance->releaseResources();

    // Reached only if every require passed.
    std::cout << "Notefold tests passed\n";
    return 0;
}
