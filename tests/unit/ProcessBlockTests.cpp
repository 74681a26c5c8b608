/*
 * Runs MIDI through the processor's processBlock and checks the output event by event. Note-off,
 * note-on and poly aftertouch messages whose note byte is below 128 get their note number replaced
 * by the drum_map::mapping entry, or are dropped when that entry is negative. The other messages
 * tested, including malformed note messages, pass unchanged, and sample positions, event order
 * within a position and the audio buffer are left as they came. The ProcessBlock fixture prepares
 * one processor at 48 kHz with 256-sample blocks. Its process helper first checks that the MIDI
 * buffer round trip keeps the input, then runs it through processMidi.
 */
#include <MidiEvents.h>

#include <DrumMap.h>
#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // One event and what should come back from it: an empty expected means the event must be
    // dropped, and what labels the trace when the case fails.
    struct Case
    {
        const char* what;
        MidiEvent input;
        MidiEvents expected;
    };

    class ProcessBlock : public ::testing::Test
    {
    protected:
        // gtest builds a new fixture for every test, so each test starts with its own freshly
        // prepared processor.
        ProcessBlock()
        {
            processor.prepareToPlay (48000.0, 256);
        }

        // The input as the MIDI buffer holds it must be what the case says,
        // or a pass-through case would prove nothing.
        MidiEvents process (const MidiEvents& input)
        {
            EXPECT_EQ (fromMidiBuffer (toMidiBuffer (input)), input) << "the MIDI buffer did not keep the input as written";
            return processMidi (processor, input);
        }

        // Each case goes through as a block of its own, so one case's output cannot mix with
        // another's, and SCOPED_TRACE names the case that failed.
        void expectEachAlone (const std::vector<Case>& cases)
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.what);
                EXPECT_EQ (process ({ c.input }), c.expected);
            }
        }

        NotefoldProcessor processor;
    };

    // Data bytes count 0 to 127 and wrap around so that each stays below 0x80 and none can be read
    // as a status byte. With 1000 data bytes the message is 1002 bytes long, at position 12.
    MidiEvent longSysEx (int dataBytes)
    {
        MidiEvent event { { 0xf0 }, 12 };

        for (int i = 0; i < dataBytes; ++i)
            event.bytes.push_back ((std::uint8_t) (i % 128));

        event.bytes.push_back (0xf7);
        return event;
    }
}

TEST_F (ProcessBlock, RewritesOrDropsNoteMessagesByTheirNoteNumber)
{
    // The high nibble of the status byte is the kind and the low nibble the channel, so 0x99 is a
    // note-on on channel 10. Expected notes come from the table: 25 gives 46, 61 gives 42, 1 gives
    // 39, 2 gives 70 and 3 gives 54. A note-on with velocity 0 keeps its status byte and is not
    // turned into a note-off.
    const std::vector<Case> cases
    {
        { "note-on, channel 10",                 { { 0x99, 25, 91 }, 3 },     { { { 0x99, 46, 91 }, 3 } } },
        { "poly aftertouch, channel 10",         { { 0xa9, 25, 62 }, 4 },     { { { 0xa9, 46, 62 }, 4 } } },
        { "note-off, channel 10",                { { 0x89, 25, 33 }, 5 },     { { { 0x89, 46, 33 }, 5 } } },
        { "note-on of velocity 0 stays one",     { { 0x90, 61, 0 }, 0 },      { { { 0x90, 42, 0 }, 0 } } },
        { "note-off, channel 1",                 { { 0x80, 1, 64 }, 7 },      { { { 0x80, 39, 64 }, 7 } } },
        { "note-on, channel 16, last entry",     { { 0x9f, 127, 127 }, 255 }, { { { 0x9f, 37, 127 }, 255 } } },
        { "poly aftertouch, channel 16",         { { 0xaf, 2, 10 }, 1 },      { { { 0xaf, 70, 10 }, 1 } } },
        { "note-off, channel 13",                { { 0x8c, 3, 0 }, 2 },       { { { 0x8c, 54, 0 }, 2 } } },
        { "first entry keeps its number",        { { 0xa0, 0, 1 }, 6 },       { { { 0xa0, 0, 1 }, 6 } } },
        { "note 4 keeps its number",             { { 0x93, 4, 100 }, 9 },     { { { 0x93, 4, 100 }, 9 } } },
        { "note 5 keeps its number",             { { 0x85, 5, 0 }, 9 },       { { { 0x85, 5, 0 }, 9 } } },
        { "channel pressure is not aftertouch",  { { 0xd9, 25 }, 4 },         { { { 0xd9, 25 }, 4 } } },
        { "note-on of note 50 is dropped",       { { 0x99, 50, 100 }, 0 },    {} },
        { "note-off of note 50 is dropped",      { { 0x89, 50, 0 }, 0 },      {} },
        { "aftertouch of note 50 is dropped",    { { 0xa4, 50, 20 }, 0 },     {} },
        { "note 118 is dropped",                 { { 0x9b, 118, 1 }, 0 },     {} },
    };

    expectEachAlone (cases);
}

// 3 kinds by 16 channels by 128 notes by 3 values gives 18432 events. Dividing the position by 4
// puts four consecutive events at each sample position, so order within a position is checked as
// well.
TEST_F (ProcessBlock, AppliesTheTableToEveryNoteKindChannelAndNote)
{
    // Larger than prepareToPlay's reserve, so the output buffer also grows.
    MidiEvents input, expected;
    int position = 0;

    for (const std::uint8_t kind : { std::uint8_t { 0x80 }, std::uint8_t { 0x90 }, std::uint8_t { 0xa0 } })
        for (std::uint8_t channel = 0; channel < 16; ++channel)
            for (std::uint8_t note = 0; note < 128; ++note)
                for (const std::uint8_t value : { std::uint8_t { 0 }, std::uint8_t { 64 }, std::uint8_t { 127 } })
                {
                    // Each channel is ORed into the kind's high nibble; for example, 0x90 with
                    // channel 15 gives 0x9f.
                    const auto status = (std::uint8_t) (kind | channel);
                    input.push_back ({ { status, note, value }, position / 4 });

                    // The expected output is built from the table itself, so this test checks that
                    // the processor applies the table; the table's contents are checked in
                    // DrumMapTests.
                    if (const auto entry = drum_map::mapping[note]; entry >= 0)
                        expected.push_back ({ { status, (std::uint8_t) entry, value }, position / 4 });

                    ++position;
                }

    EXPECT_EQ (process (input), expected);
}

TEST_F (ProcessBlock, PassesEveryOtherMessageByteForByte)
{
    // Channel, system common, real-time, system exclusive and meta messages; a channel pressure
    // carrying 50, a dropped note's number, shows that only note messages are looked up.
    const MidiEvents input
    {
        { { 0xb9, 4, 45 }, 8 },                          // controller (hi-hat pedal position)
        { { 0xb0, 123, 0 }, 8 },                         // channel mode: all notes off
        { { 0xc3, 7 }, 9 },                              // program change
        { { 0xd9, 50 }, 10 },                            // channel pressure, a dropped note's number as value
        { { 0xe0, 0x00, 0x40 }, 11 },                    // pitch wheel, centre
        { { 0xef, 0x7f, 0x7f }, 11 },                    // pitch wheel, top, channel 16
        { { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }, 12 },  // short system exclusive
        longSysEx (1000),                                // long system exclusive
        { { 0xf1, 0x25 }, 13 },                          // MTC quarter frame
        { { 0xf2, 0x19, 0x32 }, 13 },                    // song position
        { { 0xf3, 0x32 }, 14 },                          // song select
        { { 0xf6 }, 14 },                                // tune request
        { { 0xf8 }, 15 },                                // clock
        { { 0xfa }, 15 },                                // start
        { { 0xfb }, 15 },                                // continue
        { { 0xfc }, 16 },                                // stop
        { { 0xfe }, 16 },                                // active sensing
        { { 0xff }, 17 },                                // reset
        { { 0xff, 0x2f, 0x00 }, 17 },                    // meta event: end of track
    };

    EXPECT_EQ (process (input), input);
}

TEST_F (ProcessBlock, PassesMalformedNoteMessagesUnchanged)
{
    // No entry exists for these; they must not be looked up, masked or dropped.
    const MidiEvents input
    {
        { { 0x90 }, 0 },                 // too short to carry a note number
        { { 0x8f }, 1 },
        { { 0xa5 }, 2 },
        { { 0x90, 0x80, 0x40 }, 3 },     // note byte 128
        { { 0x99, 0x80 + 25, 0x40 }, 4 },   // masked to 7 bits this would become 25, then 46
        { { 0x80, 0x80 + 50, 0x00 }, 5 },   // masked, 50: dropped
        { { 0xaf, 0xff, 0x7f }, 6 },     // note byte 255
    };

    // Every event, including the one-byte note statuses and the note bytes of 128 and above, must
    // come back exactly as it went in.
    EXPECT_EQ (process (input), input);

    // A note message that carries its note number but no velocity is still rewritten.
    EXPECT_EQ (process ({ { { 0x99, 25 }, 7 } }), (MidiEvents { { { 0x99, 46 }, 7 } }));
}

TEST_F (ProcessBlock, KeepsTheOrderOfEventsAtOneSamplePosition)
{
    // The system exclusive message sits between note messages at position 10, so this also checks
    // that a message of another length keeps its place.
    const auto sysEx = MidiEvent { { 0xf0, 0x43, 0x10, 0xf7 }, 10 };

    const MidiEvents input
    {
        { { 0x99, 34, 1 }, 9 },
        { { 0x99, 25, 91 }, 10 },
        { { 0xb9, 4, 45 }, 10 },
        { { 0x99, 50, 80 }, 10 },
        { { 0xa9, 25, 62 }, 10 },
        sysEx,
        { { 0x89, 25, 0 }, 10 },
        { { 0xd9, 40 }, 10 },
        { { 0x99, 56, 80 }, 10 },
        { { 0x92, 61, 0 }, 10 },
        { { 0x89, 34, 1 }, 11 },
    };

    // The note-ons of 50 and 56 are missing because both entries are negative. Every other event
    // keeps its relative order, including the controller, system exclusive and channel pressure
    // events at position 10.
    const MidiEvents expected
    {
        { { 0x99, 36, 1 }, 9 },
        { { 0x99, 46, 91 }, 10 },
        { { 0xb9, 4, 45 }, 10 },
        { { 0xa9, 46, 62 }, 10 },
        sysEx,
        { { 0x89, 46, 0 }, 10 },
        { { 0xd9, 40 }, 10 },
        { { 0x92, 42, 0 }, 10 },
        { { 0x89, 36, 1 }, 11 },
    };

    EXPECT_EQ (process (input), expected);
}

TEST_F (ProcessBlock, LeavesSamplePositionsAsTheyCame)
{
    // Positions below zero, beyond the 256-sample block and up to int's maximum all come back
    // unchanged, so the processor neither clamps nor reorders by position.
    constexpr auto maxPosition = std::numeric_limits<int>::max();

    const MidiEvents input
    {
        { { 0x90, 25, 100 }, -100 },
        { { 0xb0, 4, 1 }, -1 },
        { { 0x90, 8, 100 }, 0 },
        { { 0x80, 8, 0 }, 256 },
        { { 0x90, 50, 0 }, 300 },
        { { 0xa0, 9, 5 }, 100000 },
        { { 0x80, 25, 0 }, maxPosition },
    };

    const MidiEvents expected
    {
        { { 0x90, 46, 100 }, -100 },
        { { 0xb0, 4, 1 }, -1 },
        { { 0x90, 42, 100 }, 0 },
        { { 0x80, 42, 0 }, 256 },
        { { 0xa0, 42, 5 }, 100000 },
        { { 0x80, 46, 0 }, maxPosition },
    };

    EXPECT_EQ (process (input), expected);
}

// 34 and 35 both map to 36, so two note-ons of 36 come out. The note-off of 34 becomes a note-off
// of 36 even though 35's note is still held, and the three hi-hat inputs on channel 2 all become
// separate note-ons of 42.
TEST_F (ProcessBlock, InputsSharingAnOutputAreNeitherMergedNorPaired)
{
    const MidiEvents input
    {
        { { 0x90, 34, 100 }, 0 },
        { { 0x90, 35, 90 }, 0 },
        { { 0x80, 34, 0 }, 1 },
        { { 0x91, 8, 70 }, 2 },
        { { 0x91, 9, 71 }, 2 },
        { { 0x91, 61, 72 }, 2 },
    };

    const MidiEvents expected
    {
        { { 0x90, 36, 100 }, 0 },
        { { 0x90, 36, 90 }, 0 },
        { { 0x80, 36, 0 }, 1 },
        { { 0x91, 42, 70 }, 2 },
        { { 0x91, 42, 71 }, 2 },
        { { 0x91, 42, 72 }, 2 },
    };

    EXPECT_EQ (process (input), expected);
}

// A block whose every event is dropped (notes 50, 54 and 118) must come back as empty as a block
// that was empty to begin with.
TEST_F (ProcessBlock, EmptyAndAllDroppedBlocksComeBackEmpty)
{
    EXPECT_EQ (process ({}), MidiEvents{});
    EXPECT_EQ (process ({ { { 0x90, 50, 1 }, 0 }, { { 0xa0, 54, 2 }, 1 }, { { 0x8f, 118, 3 }, 2 } }), MidiEvents{});
}

TEST_F (ProcessBlock, EachBlockStandsAlone)
{
    // The output buffer swaps storage with the caller's at every block, so a
    // block that failed to start afresh would carry events over.
    const MidiEvents first  { { { 0x90, 25, 100 }, 0 }, { { 0xb0, 4, 1 }, 1 }, { { 0x80, 25, 0 }, 2 } };
    const MidiEvents second { { { 0x99, 8, 64 }, 5 } };

    // No audio channels, matching a processor that has no buses, and 256 samples, the prepared
    // block size.
    juce::AudioBuffer<float> audio (0, 256);
    auto midi = toMidiBuffer (first);

    processor.processBlock (audio, midi);
    EXPECT_EQ (fromMidiBuffer (midi), (MidiEvents { { { 0x90, 46, 100 }, 0 }, { { 0xb0, 4, 1 }, 1 }, { { 0x80, 46, 0 }, 2 } }));

    // The same buffer refilled, the way a host's client reuses its buffer.
    midi.clear();
    // The length of 3 is given explicitly, because addEvent takes raw bytes and a byte count.
    midi.addEvent (second[0].bytes.data(), 3, second[0].position);
    processor.processBlock (audio, midi);
    EXPECT_EQ (fromMidiBuffer (midi), (MidiEvents { { { 0x99, 42, 64 }, 5 } }));

    // A cleared buffer must come back empty, showing that nothing from the previous block is
    // carried over into this one.
    midi.clear();
    processor.processBlock (audio, midi);
    EXPECT_TRUE (midi.isEmpty());

    midi.clear();
    midi.addEvent (second[0].bytes.data(), 3, second[0].position);
    processor.processBlock (audio, midi);
    EXPECT_EQ (fromMidiBuffer (midi), (MidiEvents { { { 0x99, 42, 64 }, 5 } }));
}

TEST_F (ProcessBlock, LeavesTheAudioUntouched)
{
    // Every sample holds a different value, for example channel 1, sample 5 holds 973.5. A
    // shuffled, shifted or cleared sample would therefore fail an exact comparison.
    juce::AudioBuffer<float> audio (2, 64);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int sample = 0; sample < audio.getNumSamples(); ++sample)
            audio.setSample (channel, sample, (float) (channel * 1000 + sample) - 31.5f);

    juce::AudioBuffer<float> original;
    original.makeCopyOf (audio);

    // The processor is given a rewritten note, a dropped note and a passed controller, so every
    // branch runs while the audio is checked.
    auto midi = toMidiBuffer ({ { { 0x90, 25, 100 }, 0 }, { { 0x90, 50, 100 }, 1 }, { { 0xb0, 4, 1 }, 2 } });
    processor.processBlock (audio, midi);

    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), 64);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int sample = 0; sample < audio.getNumSamples(); ++sample)
            ASSERT_EQ (audio.getSample (channel, sample), original.getSample (channel, sample))
                << "channel " << channel << ", sample " << sample;
}
