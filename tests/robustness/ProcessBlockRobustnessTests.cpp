// processBlock on inputs that are valid juce::MidiBuffer contents but sit at
// the edge of what juce::MidiBuffer itself handles.

#include <MidiEvents.h>
#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Ends the process with a message when the scope it guards does not
    // finish in time: a hang is a failure, not a stuck test run.
    class Watchdog
    {
    public:
        Watchdog (std::string whatRuns, std::chrono::seconds limit)
            : thread ([this, whatRuns = std::move (whatRuns), limit]
              {
                  std::unique_lock<std::mutex> lock (mutex);

                  if (! finishedInTime.wait_for (lock, limit, [this] { return finished; }))
                  {
                      std::fprintf (stderr, "%s did not return within %d s\n", whatRuns.c_str(), (int) limit.count());
                      std::_Exit (1);
                  }
              })
        {
        }

        ~Watchdog()
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
                finished = true;
            }

            finishedInTime.notify_one();
            thread.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable finishedInTime;
        bool finished = false;
        std::thread thread;
    };

    std::vector<juce::uint8> sysExOfTotalSize (size_t totalBytes)
    {
        std::vector<juce::uint8> bytes (totalBytes, 0x11);
        bytes.front() = 0xf0;
        bytes.back() = 0xf7;
        return bytes;
    }
}

// juce::MidiBuffer::addEvent finds its insertion point by stepping over the
// stored events with a 16-bit sum of an event's size and its 6-byte header,
// which wraps for an event of 65530-65535 bytes. processBlock appends every
// kept event with addEvent, so for any event after such a message addEvent
// either never returns (65530 bytes: a step of 0) or lands inside the long
// message's bytes: the output is garbage, and walking it reads past the
// buffer.
// The input here is a well-formed buffer (the later event went in first, so
// building it never stepped over the long one). processBlock leaves such a
// message out rather than hand it to addEvent.
TEST (ProcessBlockRobustness, SysExOf65530BytesOrMoreLeavesTheOutputWellFormed)
{
    for (const size_t sysExBytes : { (size_t) 65530, (size_t) 65531, (size_t) 65535 })
    {
        SCOPED_TRACE (juce::String ((int) sysExBytes) + "-byte system exclusive");
        const auto sysEx = sysExOfTotalSize (sysExBytes);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (10, 25, (juce::uint8) 91), 5);
        midi.addEvent (sysEx.data(), (int) sysEx.size(), 0);
        ASSERT_EQ (std::distance (midi.cbegin(), midi.cend()), 2);    // getNumEvents() has the same fault

        NotefoldProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> audio (0, 256);

        {
            const Watchdog watchdog ("processBlock with a " + std::to_string (sysExBytes) + "-byte system exclusive",
                                    std::chrono::seconds (10));
            processor.processBlock (audio, midi);
        }

        // Either the long message passes intact or it is left out; the note
        // is mapped either way, and nothing else appears.
        // Walked with a bound, as a broken buffer would lead the iterator
        // past its end: each event is a 6-byte header (position, size) and
        // its bytes.
        std::vector<juce::MidiMessage> output;
        std::vector<int> positions;
        const auto bufferBytes = (size_t) midi.data.size();
        size_t bytesWalked = 0;

        for (auto it = midi.cbegin(); bytesWalked < bufferBytes; ++it)
        {
            ASSERT_LE (bytesWalked + 6, bufferBytes) << "an event header runs past the buffer";
            const auto metadata = *it;
            ASSERT_LE (bytesWalked + 6 + (size_t) metadata.numBytes, bufferBytes) << "an event runs past the buffer";
            ASSERT_LT (output.size(), 2u) << "more events came out than went in";

            output.push_back (metadata.getMessage());
            positions.push_back (metadata.samplePosition);
            bytesWalked += 6 + (size_t) metadata.numBytes;
        }

        ASSERT_GE (output.size(), 1u);

        if (output.size() == 2)
        {
            EXPECT_EQ (positions[0], 0);
            EXPECT_EQ (std::vector<juce::uint8> (output[0].getRawData(), output[0].getRawData() + output[0].getRawDataSize()), sysEx);
        }

        const auto& note = output.back();
        EXPECT_EQ (positions.back(), 5);
        EXPECT_EQ (std::vector<juce::uint8> (note.getRawData(), note.getRawData() + note.getRawDataSize()),
                   (std::vector<juce::uint8> { 0x99, 46, 91 }));
    }
}

// The largest message that juce::MidiBuffer steps over correctly passes
// through with events after it; together with the test above this pins the
// fault to the last six sizes that a juce::MidiBuffer accepts.
TEST (ProcessBlockRobustness, SysExOf65529BytesPassesWithTheEventsAfterIt)
{
    const auto sysEx = sysExOfTotalSize (65529);

    NotefoldProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    EXPECT_EQ (processMidi (processor, { { sysEx, 0 }, { { 0x99, 25, 91 }, 0 }, { { 0xb9, 4, 45 }, 5 } }),
               (MidiEvents { { sysEx, 0 }, { { 0x99, 46, 91 }, 0 }, { { 0xb9, 4, 45 }, 5 } }));
}
