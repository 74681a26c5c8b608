// Fuzz target: arbitrary MIDI bytes through NotefoldProcessor::processBlock,
// the output checked against a model of the remapping rules kept here.
//
// Input layout (every read past the end yields zero bytes, so any input is
// valid):
//
//   setup byte   bit 0     call prepareToPlay before the first block
//                bit 1     reuse one caller buffer across blocks, as JUCE's
//                          VST3 client does (ensureSize (2048) on activation),
//                          instead of a fresh buffer for each block
//                bits 2-3  audio channels (0-3)
//                bits 4-7  audio samples / 37
//
//   then blocks, until the input ends; a block is
//     start position   int16, little-endian
//     records, until one has bit 7 of its control byte set
//
//   record       control byte
//                  bits 0-1  position step before the event: 0 none,
//                            1 + next byte, 2 + next uint16,
//                            3 jump up to next int32 (never down)
//                  bits 2-4  event length: 0-4 gives 1-5 bytes,
//                            5 gives 1 + next byte, 6 gives 1 + next uint16
//                            (at most 65529, see below), 7 no event
//                  bit 5     add the event 1 + next byte times
//                  bit 6     re-activate (releaseResources, prepareToPlay)
//                            after this block
//                  bit 7     this record ends the block
//                the event's bytes, taken from the input; when the input
//                runs short, what was taken is repeated up to the length
//
// Positions only go up inside a block, so the events are added in
// juce::MidiBuffer order. The input buffer is read back before processing:
// juce::MidiBuffer::addEvent normalises what it is given (it cuts a channel
// message to its natural length, ends system exclusive at the first 0xF7,
// drops bytes that do not start with a status byte, refuses events of 64 KiB
// or more), and the rules apply to the events the processor actually sees.
//
// Events are kept below 65530 bytes: juce::MidiBuffer mis-steps over a stored
// event of 65530-65535 bytes (its size plus header wraps a 16-bit sum), so
// adding anything after one corrupts the buffer, the input as much as the
// output. ProcessBlockRobustnessTests.cpp covers how processBlock treats
// such an event in a well-formed input.

#include <MidiEvents.h>
#include <PluginProcessor.h>
#include <DrumMap.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace
{
    // Bounds on the work one input can ask for: juce::MidiBuffer::addEvent is
    // linear in the buffer's size, and repeats of long events add up.
    constexpr int maxEventsPerInput = 4096;
    constexpr size_t maxEventBytesPerInput = 1 << 20;
    constexpr size_t maxEventBytes = 65529;

    class InputReader
    {
    public:
        InputReader (const std::uint8_t* d, size_t n)  : data (d), size (n) {}

        bool isExhausted() const    { return position >= size; }

        std::uint32_t readLittleEndian (int numBytes)
        {
            std::uint32_t value = 0;

            for (int i = 0; i < numBytes; ++i)
                value |= (std::uint32_t) readByte() << (8 * i);

            return value;
        }

        std::uint8_t readByte()     { return position < size ? data[position++] : 0; }

        // Up to numBytes of the input, repeated to numBytes when the input runs
        // short; empty when nothing is left.
        std::vector<std::uint8_t> readBytes (size_t numBytes)
        {
            const auto available = std::min (numBytes, size - std::min (position, size));
            std::vector<std::uint8_t> bytes (data + position, data + position + available);
            bytes.reserve (numBytes);
            position += available;

            for (size_t i = 0; ! bytes.empty() && bytes.size() < numBytes; ++i)
                bytes.push_back (bytes[i]);

            return bytes;
        }

    private:
        const std::uint8_t* data;
        size_t size;
        size_t position = 0;
    };

    int saturatedPosition (std::int64_t value)
    {
        return (int) std::clamp<std::int64_t> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }

    // The remapping rules, stated independently of the processor: a note-off,
    // note-on or polyphonic key pressure that carries a note number 0-127 has
    // that byte replaced through the table, or is dropped for a negative
    // entry; every other event, malformed note messages included, passes
    // byte for byte. Positions and order stay.
    MidiEvents expectedOutput (const MidiEvents& input)
    {
        MidiEvents output;

        for (const auto& event : input)
        {
            const auto status = event.bytes.at (0);
            const auto isNoteMessage = (status & 0xe0) == 0x80 || (status & 0xf0) == 0xa0;

            if (isNoteMessage && event.bytes.size() >= 2 && event.bytes[1] < 128)
            {
                const auto entry = drum_map::mapping[event.bytes[1]];

                if (entry < 0)
                    continue;

                auto mapped = event;
                mapped.bytes[1] = (std::uint8_t) entry;
                output.push_back (mapped);
                continue;
            }

            output.push_back (event);
        }

        return output;
    }

    void printEvents (const char* title, const MidiEvents& events)
    {
        std::fprintf (stderr, "%s (%zu events):\n", title, events.size());

        for (const auto& event : events)
        {
            std::fprintf (stderr, "  @%d [%zu]", event.position, event.bytes.size());

            for (size_t i = 0; i < event.bytes.size() && i < 16; ++i)
                std::fprintf (stderr, " %02x", event.bytes[i]);

            std::fprintf (stderr, event.bytes.size() > 16 ? " ...\n" : "\n");
        }
    }

    [[noreturn]] void failBlock (int blockIndex, const char* what,
                                 const MidiEvents& input,
                                 const MidiEvents& expected,
                                 const MidiEvents& actual)
    {
        std::fprintf (stderr, "processBlock mismatch in block %d: %s\n", blockIndex, what);
        printEvents ("input", input);
        printEvents ("expected", expected);
        printEvents ("actual", actual);
        std::abort();
    }

    constexpr float audioPattern (int channel, int sample)
    {
        return (float) (channel * 1000 + sample) * 0.25f;
    }

    void fillAudio (juce::AudioBuffer<float>& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int sample = 0; sample < audio.getNumSamples(); ++sample)
                audio.setSample (channel, sample, audioPattern (channel, sample));
    }

    bool audioIsUntouched (const juce::AudioBuffer<float>& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int sample = 0; sample < audio.getNumSamples(); ++sample)
                if (! juce::exactlyEqual (audio.getSample (channel, sample), audioPattern (channel, sample)))
                    return false;

        return true;
    }

    // Emulates the activation of JUCE's VST3 client: the processor's reserve,
    // then the client's own.
    void activate (NotefoldProcessor& processor, juce::MidiBuffer& callerMidi)
    {
        processor.prepareToPlay (48000.0, 512);
        callerMidi.ensureSize (2048);
        callerMidi.clear();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    InputReader input (data, size);

    const auto setup = input.readByte();
    const auto prepareFirst = (setup & 0x01) != 0;
    const auto reuseCallerBuffer = (setup & 0x02) != 0;
    const auto numChannels = (setup >> 2) & 0x03;
    const auto numSamples = (setup >> 4) * 37;

    NotefoldProcessor processor;
    juce::MidiBuffer sharedCallerMidi;
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    int eventsAdded = 0;
    size_t eventBytesAdded = 0;

    if (prepareFirst)
        activate (processor, sharedCallerMidi);

    for (int blockIndex = 0; ! input.isExhausted(); ++blockIndex)
    {
        juce::MidiBuffer freshCallerMidi;
        auto& midi = reuseCallerBuffer ? sharedCallerMidi : freshCallerMidi;
        midi.clear();

        std::int64_t position = (std::int16_t) input.readLittleEndian (2);
        auto reactivate = false;

        auto endOfBlock = false;

        while (! endOfBlock && ! input.isExhausted())
        {
            const auto control = input.readByte();

            switch (control & 0x03)
            {
                case 1:  position += input.readByte(); break;
                case 2:  position += input.readLittleEndian (2); break;
                case 3:  position = std::max (position, (std::int64_t) (std::int32_t) input.readLittleEndian (4)); break;
                default: break;
            }

            position = saturatedPosition (position);

            const auto lengthCode = (control >> 2) & 0x07;
            const auto repeats = (control & 0x20) != 0 ? 1 + input.readByte() : 1;
            reactivate = reactivate || (control & 0x40) != 0;
            endOfBlock = (control & 0x80) != 0;

            size_t length = 0;

            if (lengthCode <= 4)        length = (size_t) lengthCode + 1;
            else if (lengthCode == 5)   length = 1 + (size_t) input.readByte();
            else if (lengthCode == 6)   length = std::min (maxEventBytes, 1 + (size_t) input.readLittleEndian (2));

            if (length == 0)
                continue;

            const auto bytes = input.readBytes (length);

            for (int i = 0; i < repeats && ! bytes.empty(); ++i)
            {
                if (eventsAdded >= maxEventsPerInput || eventBytesAdded + bytes.size() > maxEventBytesPerInput)
                    break;

                midi.addEvent (bytes.data(), (int) bytes.size(), (int) position);
                ++eventsAdded;
                eventBytesAdded += bytes.size();
            }
        }

        const auto in = fromMidiBuffer (midi);
        const auto expected = expectedOutput (in);

        fillAudio (audio);
        processor.processBlock (audio, midi);

        const auto actual = fromMidiBuffer (midi);

        if (actual.size() != expected.size())
            failBlock (blockIndex, "event count differs", in, expected, actual);

        for (size_t i = 0; i < expected.size(); ++i)
            if (! (actual[i] == expected[i]))
                failBlock (blockIndex, "event differs", in, expected, actual);

        if (! audioIsUntouched (audio))
            failBlock (blockIndex, "audio buffer was written", in, expected, actual);

        if (reactivate)
        {
            processor.releaseResources();
            activate (processor, sharedCallerMidi);
        }
    }

    return 0;
}
