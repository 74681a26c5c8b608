#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <vector>

// A block's MIDI as plain values: raw bytes and sample position per event, so
// that whole blocks compare with == and print readably when they differ.
struct MidiEvent
{
    std::vector<std::uint8_t> bytes;
    int position = 0;

    bool operator== (const MidiEvent& other) const  { return bytes == other.bytes && position == other.position; }
    bool operator!= (const MidiEvent& other) const  { return ! operator== (other); }
};

using MidiEvents = std::vector<MidiEvent>;

inline std::ostream& operator<< (std::ostream& out, const MidiEvent& event)
{
    out << "{" << std::hex << std::setfill ('0');

    for (size_t i = 0; i < event.bytes.size(); ++i)
        out << (i == 0 ? "" : " ") << std::setw (2) << (int) event.bytes[i];

    return out << std::dec << std::setfill (' ') << " @" << event.position << "}";
}

// Raw bytes go in unchecked, so malformed messages can be built too.
inline juce::MidiBuffer toMidiBuffer (const MidiEvents& events)
{
    juce::MidiBuffer buffer;

    for (const auto& event : events)
        buffer.addEvent (event.bytes.data(), (int) event.bytes.size(), event.position);

    return buffer;
}

inline MidiEvents fromMidiBuffer (const juce::MidiBuffer& buffer)
{
    MidiEvents events;

    for (const auto metadata : buffer)
        events.push_back ({ { metadata.data, metadata.data + metadata.numBytes }, metadata.samplePosition });

    return events;
}

// One processBlock call with an audio buffer of no channels, as a MIDI effect
// gets; for a processor of our own or a hosted instance alike.
inline MidiEvents processMidi (juce::AudioProcessor& processor, const MidiEvents& input)
{
    juce::AudioBuffer<float> audio (0, 256);
    auto midi = toMidiBuffer (input);
    processor.processBlock (audio, midi);
    return fromMidiBuffer (midi);
}
