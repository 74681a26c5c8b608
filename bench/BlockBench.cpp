// NotefoldBench: what NotefoldProcessor::processBlock costs per event, on
// drum blocks of 8 to 8192 events, beside
//   - the floor: the least work that yields the same output bytes, one pass
//     over the raw events into a preallocated byte array;
//   - a flat append: processBlock's behaviour with each event appended to the
//     end of the output's storage, instead of placed by MidiBuffer::addEvent,
//     which searches the whole output for the insertion point every time;
//   - the built bundle hosted through JUCE's VST3 hosting, for the cost of the
//     VST3 boundary.
// Before timing anything it checks once that they all give the same output.
//
// Timing: processBlock swaps the caller's buffer with the processor's own, so
// the caller's buffer has to be refilled with the block's input before every
// call, as JUCE's client does. Pausing the timer around the refill costs more
// than a small block and leaks into the figure, so the refill stays in the
// loop, the Refill benchmark times the identical loop without the processor,
// and the summary subtracts it. The refill copies the input's storage as it
// is: the same events as the client's event-by-event fill, and far less to
// subtract.
//
// --profile=<process|flat|floor|hosted>:<events>:<blocks> skips the timing
// and runs that loop a fixed number of times, for callgrind.

#include <PluginProcessor.h>
#include <DrumMap.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSamples = 256;
    constexpr int drumChannel = 10;

    const std::vector<int> blockSizes  { 8, 32, 256, 2048, 8192 };
    const std::vector<int> hostedSizes { 256, 2048 };     // JUCE's VST3 code passes at most 2048 events each way

    //==============================================================================
    // A drum part squeezed into one block: notes from all over the table,
    // a hi-hat pedal controller stream (CC 4), note-offs, some polyphonic
    // pressure, and one cymbal mute in every 16 events, which the table drops.
    juce::MidiBuffer makeDrumBlock (int numEvents)
    {
        std::vector<int> keptNotes, mutedNotes;

        for (size_t note = 0; note < drum_map::mapping.size(); ++note)
            (drum_map::mapping[note] < 0 ? mutedNotes : keptNotes).push_back ((int) note);

        juce::uint32 seed = 0x2545f491;
        const auto next = [&seed] (size_t range)
        {
            seed = seed * 1664525u + 1013904223u;
            return (size_t) (seed >> 8) % range;
        };

        juce::MidiBuffer block;
        auto lastNote = keptNotes.front();

        for (int i = 0; i < numEvents; ++i)
        {
            const auto position = (int) ((juce::int64) i * blockSamples / numEvents);
            juce::MidiMessage message;

            switch (i % 8)
            {
                case 1:
                case 5:
                    message = juce::MidiMessage::controllerEvent (drumChannel, 4, (int) next (128));
                    break;

                case 6:
                    message = juce::MidiMessage::noteOff (drumChannel, lastNote);
                    break;

                case 7:
                    if (i % 16 == 7)
                        message = juce::MidiMessage::noteOn (drumChannel, mutedNotes[next (mutedNotes.size())], (juce::uint8) 100);
                    else
                        message = juce::MidiMessage::aftertouchChange (drumChannel, lastNote, (int) next (128));
                    break;

                default:
                    lastNote = keptNotes[next (keptNotes.size())];
                    message = juce::MidiMessage::noteOn (drumChannel, lastNote, (juce::uint8) (1 + next (127)));
                    break;
            }

            block.addEvent (message, position);
        }

        return block;
    }

    // Puts the block's input back into the caller's buffer. Copying the
    // storage as it stands gives the same events as adding them one by one.
    void refill (juce::MidiBuffer& midi, const juce::MidiBuffer& input)
    {
        midi.data.clearQuick();
        midi.data.addArray (input.data.begin(), input.data.size());
    }

    // The table entry for a message, -1 when the message is dropped, or
    // std::nullopt when it leaves unchanged; the same choice processBlock makes.
    inline std::optional<int> entryFor (const juce::uint8* bytes, int numBytes)
    {
        const auto status = bytes[0];

        if (status < 0x80 || status > 0xaf || numBytes < 2 || bytes[1] > 127)
            return std::nullopt;

        return drum_map::mapping[bytes[1]];
    }

    // Each event as its sample position (4 bytes), byte count (2 bytes) and
    // bytes: the form in which output is compared, and the floor's output.
    constexpr size_t eventHeaderSize = sizeof (juce::int32) + sizeof (juce::uint16);

    size_t serialisedSize (const juce::MidiBuffer& midi)
    {
        size_t size = 0;

        for (const auto event : midi)
            size += eventHeaderSize + (size_t) event.numBytes;

        return size;
    }

    std::vector<juce::uint8> serialise (const juce::MidiBuffer& midi)
    {
        std::vector<juce::uint8> bytes;

        for (const auto event : midi)
        {
            juce::uint8 header[eventHeaderSize];
            juce::writeUnaligned<juce::int32> (header, event.samplePosition);
            juce::writeUnaligned<juce::uint16> (header + sizeof (juce::int32), (juce::uint16) event.numBytes);
            bytes.insert (bytes.end(), header, header + eventHeaderSize);
            bytes.insert (bytes.end(), event.data, event.data + event.numBytes);
        }

        return bytes;
    }

    // The events sorted within each sample position. Through the bundle the
    // order within a position may change: JUCE's VST3 hosting turns controller
    // messages into the plug-in's MIDI-controller parameters, and JUCE's client
    // puts those back ahead of the other events at the same position.
    std::vector<std::pair<int, std::vector<juce::uint8>>> sortedWithinPositions (const juce::MidiBuffer& midi)
    {
        std::vector<std::pair<int, std::vector<juce::uint8>>> events;

        for (const auto event : midi)
            events.emplace_back (event.samplePosition, std::vector<juce::uint8> (event.data, event.data + event.numBytes));

        std::sort (events.begin(), events.end());
        return events;
    }

    // The floor: one pass, one table read per note message, each kept event
    // written once into storage reserved beforehand. Returns the bytes written.
    size_t floorPass (const juce::MidiBuffer& input, juce::uint8* out)
    {
        auto* const start = out;

        for (const auto event : input)
        {
            const auto entry = entryFor (event.data, event.numBytes);

            if (entry.has_value() && *entry < 0)
                continue;

            juce::writeUnaligned<juce::int32> (out, event.samplePosition);
            juce::writeUnaligned<juce::uint16> (out + sizeof (juce::int32), (juce::uint16) event.numBytes);
            auto* const bytes = out + eventHeaderSize;

            // Channel messages, nearly every event of a drum part, are three
            // bytes: copied inline rather than through a call of memcpy.
            if (event.numBytes == 3)
            {
                bytes[0] = event.data[0];
                bytes[1] = event.data[1];
                bytes[2] = event.data[2];
            }
            else
            {
                std::memcpy (bytes, event.data, (size_t) event.numBytes);
            }

            if (entry.has_value())
                bytes[1] = (juce::uint8) *entry;

            out += eventHeaderSize + (size_t) event.numBytes;
        }

        return (size_t) (out - start);
    }

    // processBlock's behaviour at a flat cost per event. Every event comes out
    // of a MidiBuffer, so it is in time order and already trimmed to its real
    // length: appending it to the end of the storage, in JUCE's event layout
    // (int32 position, uint16 size, bytes), is what addEvent would do after
    // searching the whole buffer for that same place.
    void flatAppendBlock (juce::MidiBuffer& midi, juce::MidiBuffer& output)
    {
        output.clear();

        for (const auto event : midi)
        {
            const auto entry = entryFor (event.data, event.numBytes);

            if (entry.has_value() && *entry < 0)
                continue;

            const auto offset = output.data.size();
            juce::uint8 header[eventHeaderSize];
            juce::writeUnaligned<juce::int32> (header, event.samplePosition);
            juce::writeUnaligned<juce::uint16> (header + sizeof (juce::int32), (juce::uint16) event.numBytes);
            output.data.addArray (static_cast<const juce::uint8*> (header), (int) eventHeaderSize);
            output.data.addArray (event.data, event.numBytes);

            if (entry.has_value())
                output.data.getReference (offset + (int) eventHeaderSize + 1) = (juce::uint8) *entry;
        }

        midi.swapWith (output);
    }

    //==============================================================================
    // One instance of the built bundle, created the way a host would.
    struct HostedBundle
    {
        HostedBundle()
        {
            formatManager.addFormat (std::make_unique<juce::VST3PluginFormat>());

            juce::OwnedArray<juce::PluginDescription> descriptions;
            formatManager.getFormat (0)->findAllTypesForFile (descriptions, NOTEFOLD_BUNDLE_PATH);

            if (descriptions.size() != 1)
            {
                error = "no plug-in found in " NOTEFOLD_BUNDLE_PATH;
                return;
            }

            instance = formatManager.createPluginInstance (*descriptions.getFirst(), sampleRate, blockSamples, error);

            if (instance != nullptr)
                instance->prepareToPlay (sampleRate, blockSamples);
        }

        ~HostedBundle()
        {
            if (instance != nullptr)
                instance->releaseResources();
        }

        juce::AudioPluginFormatManager formatManager;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;
    };

    enum class Path { refill, process, flat, floor, hosted };

    // Sets up one path and hands its per-block work to loop(). Every path but
    // the floor refills the caller's buffer first, as JUCE's client does.
    template <typename Loop>
    void runPath (Path path, const juce::MidiBuffer& input, juce::MidiBuffer& midi, HostedBundle* hosted, Loop&& loop)
    {
        juce::AudioBuffer<float> audio (0, blockSamples);
        midi.ensureSize (2048);     // what JUCE's client reserves in its buffer

        switch (path)
        {
            case Path::refill:
            {
                // Swapped like processBlock swaps, so the refill alternates
                // between two storages as it does in the other loops.
                juce::MidiBuffer spare;
                loop ([&] { refill (midi, input); midi.swapWith (spare); });
                break;
            }

            case Path::process:
            {
                NotefoldProcessor processor;
                processor.prepareToPlay (sampleRate, blockSamples);
                loop ([&] { refill (midi, input); processor.processBlock (audio, midi); });
                break;
            }

            case Path::flat:
            {
                juce::MidiBuffer output;
                output.ensureSize (65536);  // the processor's reserve
                loop ([&] { refill (midi, input); flatAppendBlock (midi, output); });
                break;
            }

            case Path::floor:
            {
                std::vector<juce::uint8> out (serialisedSize (input));
                loop ([&]
                {
                    benchmark::DoNotOptimize (floorPass (input, out.data()));
                    benchmark::ClobberMemory();
                });
                break;
            }

            case Path::hosted:
            {
                jassert (hosted != nullptr && hosted->instance != nullptr);
                loop ([&] { refill (midi, input); hosted->instance->processBlock (audio, midi); });
                break;
            }
        }
    }

    const char* nameOf (Path path)
    {
        switch (path)
        {
            case Path::refill:  return "Refill";
            case Path::process: return "ProcessBlock";
            case Path::flat:    return "FlatAppend";
            case Path::floor:   return "Floor";
            case Path::hosted:  return "Hosted";
        }

        return "";
    }

    std::string benchmarkName (Path path, int numEvents)
    {
        return std::string (nameOf (path)) + "/" + std::to_string (numEvents);
    }

    //==============================================================================
    // Checks once that processBlock, the flat append and the floor give the
    // same output for every block, and the hosted bundle the same events at
    // the same positions. Returns false on a mismatch.
    bool checkOutputs (const std::map<int, juce::MidiBuffer>& blocks, HostedBundle& hosted)
    {
        const auto once = [] (auto&& block) { block(); };
        auto allSame = true;

        for (const auto& [numEvents, input] : blocks)
        {
            juce::MidiBuffer direct;
            runPath (Path::process, input, direct, nullptr, once);
            const auto expected = serialise (direct);

            juce::MidiBuffer flat;
            runPath (Path::flat, input, flat, nullptr, once);

            std::vector<juce::uint8> floorOutput (serialisedSize (input));
            floorOutput.resize (floorPass (input, floorOutput.data()));

            const auto report = [&] (const char* what, bool same)
            {
                if (! same)
                    std::fprintf (stderr, "output check: %s/%d differs from processBlock\n", what, numEvents);

                allSame = allSame && same;
            };

            report ("FlatAppend", serialise (flat) == expected);
            report ("Floor", floorOutput == expected);

            if (std::find (hostedSizes.begin(), hostedSizes.end(), numEvents) != hostedSizes.end())
            {
                juce::MidiBuffer viaBundle;
                runPath (Path::hosted, input, viaBundle, &hosted, once);
                report ("Hosted", sortedWithinPositions (viaBundle) == sortedWithinPositions (direct));
            }
        }

        return allSame;
    }

    //==============================================================================
    // The console output, plus each benchmark's time per block (the median
    // when repetitions are asked for) for the summary.
    class SummaryReporter final : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                if (run.error_occurred)
                    continue;

                const auto isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

                if (run.run_type != Run::RT_Iteration && ! isMedian)
                    continue;

                auto& slot = results[run.run_name.function_name];

                if (isMedian || ! slot.fromMedian)
                    slot = { run.GetAdjustedRealTime(), isMedian };
            }
        }

        std::optional<double> nsPerBlock (Path path, int numEvents) const
        {
            const auto found = results.find (benchmarkName (path, numEvents));
            return found != results.end() ? std::optional<double> (found->second.ns) : std::nullopt;
        }

    private:
        struct Result
        {
            double ns = 0.0;
            bool fromMedian = false;
        };

        std::map<std::string, Result> results;
    };

    std::string formatted (std::optional<double> value, int decimals)
    {
        if (! value.has_value())
            return "-";

        char text[32];
        std::snprintf (text, sizeof (text), "%.*f", decimals, *value);
        return text;
    }

    void printSummary (const SummaryReporter& reporter)
    {
        std::printf ("\nns per event, the refill of the caller's buffer subtracted; x = ratio to the floor;\n"
                     "us/block = processBlock's time per block (a block of %d samples lasts %.0f us at %.0f Hz);\n"
                     "growth = processBlock's ns per event over that of the smallest block\n",
                     blockSamples, 1.0e6 * blockSamples / sampleRate, sampleRate);
        std::printf ("%7s %13s %13s %7s %9s %12s %7s %12s %7s %10s %7s\n",
                     "events", "refill/block", "processBlock", "x", "us/block", "flat append", "x", "hosted", "x", "floor", "growth");

        std::optional<double> smallestBlockCost;

        for (const auto numEvents : blockSizes)
        {
            const auto refillCost = reporter.nsPerBlock (Path::refill, numEvents);

            const auto perEvent = [&] (Path path) -> std::optional<double>
            {
                const auto blockCost = reporter.nsPerBlock (path, numEvents);

                if (path == Path::floor)
                    return blockCost.has_value() ? std::optional<double> (*blockCost / numEvents) : std::nullopt;

                if (! blockCost.has_value() || ! refillCost.has_value())
                    return std::nullopt;

                return (*blockCost - *refillCost) / numEvents;
            };

            const auto floorCost = perEvent (Path::floor);

            const auto ratio = [&floorCost] (std::optional<double> cost) -> std::optional<double>
            {
                if (cost.has_value() && floorCost.has_value() && *floorCost > 0.0)
                    return *cost / *floorCost;

                return std::nullopt;
            };

            const auto processCost = perEvent (Path::process);
            const auto flatCost = perEvent (Path::flat);
            const auto hostedCost = perEvent (Path::hosted);

            if (! smallestBlockCost.has_value())
                smallestBlockCost = processCost;

            const auto growth = processCost.has_value() && smallestBlockCost.value_or (0.0) > 0.0
                                  ? std::optional<double> (*processCost / *smallestBlockCost) : std::nullopt;

            const auto processBlockTime = processCost.has_value() ? std::optional<double> (*processCost * numEvents / 1000.0)
                                                                  : std::nullopt;

            std::printf ("%7d %13s %13s %7s %9s %12s %7s %12s %7s %10s %7s\n", numEvents,
                         formatted (refillCost, 0).c_str(),
                         formatted (processCost, 2).c_str(), formatted (ratio (processCost), 1).c_str(),
                         formatted (processBlockTime, 1).c_str(),
                         formatted (flatCost, 2).c_str(), formatted (ratio (flatCost), 1).c_str(),
                         formatted (hostedCost, 2).c_str(), formatted (ratio (hostedCost), 1).c_str(),
                         formatted (floorCost, 2).c_str(), formatted (growth, 1).c_str());
        }
    }

    //==============================================================================
    struct ProfileRequest
    {
        Path path;
        int numEvents;
        int numBlocks;
    };

    // Takes --profile=<path>:<events>:<blocks> out of the arguments.
    std::optional<ProfileRequest> takeProfileRequest (int& argc, char** argv, bool& malformed)
    {
        std::optional<ProfileRequest> request;
        auto kept = 1;

        for (auto i = 1; i < argc; ++i)
        {
            const juce::String argument (argv[i]);

            if (! argument.startsWith ("--profile="))
            {
                argv[kept++] = argv[i];
                continue;
            }

            const auto parts = juce::StringArray::fromTokens (argument.fromFirstOccurrenceOf ("=", false, false), ":", "");
            const std::map<juce::String, Path> paths { { "process", Path::process }, { "flat", Path::flat },
                                                       { "floor", Path::floor }, { "hosted", Path::hosted } };
            const auto found = parts.size() == 3 ? paths.find (parts[0]) : paths.end();

            if (found == paths.end() || parts[1].getIntValue() <= 0 || parts[2].getIntValue() <= 0)
                malformed = true;
            else
                request = ProfileRequest { found->second, parts[1].getIntValue(), parts[2].getIntValue() };
        }

        argc = kept;
        return request;
    }
}

//==============================================================================
int main (int argc, char** argv)
{
    auto malformed = false;
    const auto profile = takeProfileRequest (argc, argv, malformed);

    benchmark::Initialize (&argc, argv);

    if (malformed || benchmark::ReportUnrecognizedArguments (argc, argv))
    {
        std::fprintf (stderr, "usage: NotefoldBench [benchmark options] [--profile=<process|flat|floor|hosted>:<events>:<blocks>]\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // The hosted instance is destroyed before JUCE shuts down.
    HostedBundle hosted;

    if (hosted.instance == nullptr)
    {
        std::fprintf (stderr, "VST3 load error: %s\n", hosted.error.toRawUTF8());
        return 1;
    }

    if (profile.has_value())
    {
        const auto input = makeDrumBlock (profile->numEvents);
        juce::MidiBuffer midi;
        runPath (profile->path, input, midi, &hosted, [count = profile->numBlocks] (auto&& block)
        {
            for (auto i = 0; i < count; ++i)
                block();
        });
        return 0;
    }

    std::map<int, juce::MidiBuffer> blocks;

    for (const auto numEvents : blockSizes)
        blocks[numEvents] = makeDrumBlock (numEvents);

    if (! checkOutputs (blocks, hosted))
        return 1;

    std::printf ("output check: processBlock, flat append and floor give identical output, "
                 "the hosted bundle the same events at each position\n");

    for (const auto& [numEvents, input] : blocks)
    {
        for (const auto path : { Path::refill, Path::process, Path::flat, Path::floor, Path::hosted })
        {
            if (path == Path::hosted && std::find (hostedSizes.begin(), hostedSizes.end(), numEvents) == hostedSizes.end())
                continue;

            benchmark::RegisterBenchmark (benchmarkName (path, numEvents).c_str(),
                                          [path, numEvents = numEvents, &input = input, &hosted] (benchmark::State& state)
            {
                juce::MidiBuffer midi;
                runPath (path, input, midi, &hosted, [&state] (auto&& block)
                {
                    for ([[maybe_unused]] auto _ : state)
                    {
                        block();
                        benchmark::ClobberMemory();
                    }
                });

                state.counters["per_event"] = benchmark::Counter ((double) state.iterations() * numEvents,
                                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
            })->UseRealTime();
        }
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printSummary (reporter);
    return 0;
}
