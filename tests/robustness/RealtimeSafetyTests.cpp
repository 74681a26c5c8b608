// Heap traffic of NotefoldProcessor::processBlock on the audio thread.
//
// The C library's allocation functions are replaced here and forward to
// glibc's own; operator new and JUCE's HeapBlock (the storage behind
// juce::MidiBuffer, which uses std::malloc and std::realloc) both end in them.
// Only calls made on the thread inside heapTrafficOf() are counted, so other
// threads and the test framework leave the figures alone. AddressSanitizer
// replaces the same functions, so this program is built without it only.

#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <vector>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    struct HeapTraffic
    {
        int allocations = 0;    // malloc, calloc, aligned allocations, realloc of nothing
        int reallocations = 0;  // realloc of a live block: a container growing
        int releases = 0;       // free of a live block

        int growths() const     { return allocations + reallocations; }
        int total() const       { return allocations + reallocations + releases; }
    };

    // Constant-initialised, so touching them never allocates.
    thread_local bool countingThisThread = false;
    thread_local HeapTraffic counted;

    void countAllocation()      { if (countingThisThread) ++counted.allocations; }
    void countReallocation()    { if (countingThisThread) ++counted.reallocations; }
    void countRelease()         { if (countingThisThread) ++counted.releases; }

    void* alignedAllocation (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }
}

extern "C"
{
    void* malloc (size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* block, size_t size) noexcept
    {
        if (block == nullptr)
            countAllocation();
        else
            countReallocation();

        return __libc_realloc (block, size);
    }

    void free (void* block) noexcept
    {
        if (block != nullptr)
            countRelease();

        __libc_free (block);
    }

    void* memalign (size_t alignment, size_t size) noexcept        { return alignedAllocation (alignment, size); }
    void* aligned_alloc (size_t alignment, size_t size) noexcept   { return alignedAllocation (alignment, size); }
    void* valloc (size_t size) noexcept                            { return alignedAllocation (4096, size); }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        *result = alignedAllocation (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}

namespace
{
    template <typename Function>
    HeapTraffic heapTrafficOf (Function&& function)
    {
        counted = {};
        countingThisThread = true;
        function();
        countingThisThread = false;
        return counted;
    }

    // Keeps the compiler from pairing up and removing an allocation and its release.
    void* volatile sink = nullptr;

    constexpr int blockSize = 256;

    // What JUCE's VST3 client does around processBlock: on activation,
    // prepareToPlay and then a 2048-byte reserve in its own buffer; for each
    // block, its buffer emptied and filled with the host's events, then
    // processBlock, which leaves the output in that same buffer. The storages
    // of the client's buffer and of the processor's own swap at every block.
    class VST3ClientEmulation
    {
    public:
        VST3ClientEmulation()
        {
            processor.prepareToPlay (48000.0, blockSize);
            clientMidi.ensureSize (2048);
            clientMidi.clear();
        }

        // The heap traffic of processBlock alone; filling the client's
        // buffer is JUCE's business and is not counted.
        HeapTraffic process (const std::vector<juce::MidiMessage>& events)
        {
            clientMidi.clear();

            for (size_t i = 0; i < events.size(); ++i)
                clientMidi.addEvent (events[i], (int) (i * blockSize / events.size()));

            ++blocksProcessed;
            return heapTrafficOf ([this] { processor.processBlock (audio, clientMidi); });
        }

        // The first block after activation is built in prepareToPlay's
        // storage, the second in the client's, and so on.
        bool nextBlockIsBuiltInClientStorage() const    { return blocksProcessed % 2 == 1; }

        int outputBytes() const                         { return clientMidi.data.size(); }

    private:
        NotefoldProcessor processor;
        juce::MidiBuffer clientMidi;
        juce::AudioBuffer<float> audio { 0, blockSize };
        int blocksProcessed = 0;
    };

    // Notes that are mapped, notes that are dropped, and messages that pass,
    // across all 16 channels.
    std::vector<juce::MidiMessage> mixedEvents (int count)
    {
        std::vector<juce::MidiMessage> events;

        for (int i = 0; i < count; ++i)
        {
            const auto channel = 1 + i % 16;
            const auto note = (i * 7) % 128;

            switch (i % 7)
            {
                case 0:  events.push_back (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100)); break;
                case 1:  events.push_back (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64)); break;
                case 2:  events.push_back (juce::MidiMessage::aftertouchChange (channel, note, 50)); break;
                case 3:  events.push_back (juce::MidiMessage::controllerEvent (channel, 4, 45)); break;
                case 4:  events.push_back (juce::MidiMessage::pitchWheel (channel, 8192 + i)); break;
                case 5:  events.push_back (juce::MidiMessage::programChange (channel, i % 128)); break;
                default: events.push_back (juce::MidiMessage::channelPressureChange (channel, 90)); break;
            }
        }

        return events;
    }

    // Three-byte messages that all leave, so that the output is as large as the input.
    std::vector<juce::MidiMessage> keptEvents (int count)
    {
        std::vector<juce::MidiMessage> events;

        for (int i = 0; i < count; ++i)
            events.push_back (i % 2 == 0 ? juce::MidiMessage::noteOn (10, 25, (juce::uint8) 91)
                                         : juce::MidiMessage::controllerEvent (10, 4, i % 128));

        return events;
    }

    // The bytes that a juce::MidiBuffer really holds after ensureSize (2048),
    // found by filling one until its storage first grows.
    int storageAfterClientReserve()
    {
        juce::MidiBuffer buffer;
        buffer.ensureSize (2048);
        const auto message = juce::MidiMessage::controllerEvent (1, 4, 45);

        for (;;)
        {
            const auto bytesBefore = buffer.data.size();

            if (heapTrafficOf ([&] { buffer.addEvent (message, 0); }).growths() > 0)
                return bytesBefore;
        }
    }

    juce::MidiMessage sysEx (int totalBytes)
    {
        std::vector<juce::uint8> body ((size_t) totalBytes - 2, 0x11);
        return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
    }
}

//==============================================================================
// Without this, a hook that missed the allocator's calls would pass every
// test below.
TEST (RealtimeSafety, CountingHooksSeeTheAllocatorsThatJuceAndTheLibraryUse)
{
    const auto c = heapTrafficOf ([] { sink = std::calloc (4, 4); std::free (sink); });
    EXPECT_EQ (c.allocations, 1);
    EXPECT_EQ (c.releases, 1);

    const auto r = heapTrafficOf ([] { sink = std::malloc (8); sink = std::realloc (sink, 4096); std::free (sink); });
    EXPECT_EQ (r.allocations, 1);
    EXPECT_EQ (r.reallocations, 1);
    EXPECT_EQ (r.releases, 1);

    const auto n = heapTrafficOf ([] { auto* p = new int (3); sink = p; delete p; });
    EXPECT_EQ (n.allocations, 1);
    EXPECT_EQ (n.releases, 1);

    struct alignas (64) Wide { char bytes[64]; };
    const auto a = heapTrafficOf ([] { auto* p = new Wide(); sink = p; delete p; });
    EXPECT_EQ (a.allocations, 1);
    EXPECT_EQ (a.releases, 1);

    juce::MidiBuffer buffer;
    const auto growth = heapTrafficOf ([&] { buffer.ensureSize (100); buffer.ensureSize (100000); });
    EXPECT_EQ (growth.growths(), 2);
}

TEST (RealtimeSafety, BlocksThatFitBothStoragesNeverTouchTheHeap)
{
    VST3ClientEmulation client;

    // Empty, small and near the 2048-byte client reserve (9 bytes an event).
    for (const auto numEvents : { 0, 1, 40, 120, 220 })
    {
        const auto events = mixedEvents (numEvents);

        for (int block = 0; block < 6; ++block)
            EXPECT_EQ (client.process (events).total(), 0) << numEvents << " events, block " << block;
    }
}

TEST (RealtimeSafety, BlockTooLargeForTheClientReserveGrowsOnceThenSettles)
{
    const auto clientStorage = storageAfterClientReserve();
    ASSERT_GE (clientStorage, 2048);

    // Between the client's storage and half as much again, which one growth
    // of juce::MidiBuffer covers.
    const auto largeBlock = keptEvents (clientStorage * 5 / 4 / 9);

    // Whether the first large block lands on the client's storage or on
    // prepareToPlay's, at most one growth happens, and none after it.
    for (const auto startOnClientStorage : { true, false })
    {
        SCOPED_TRACE (startOnClientStorage ? "first large block in the client's storage"
                                           : "first large block in prepareToPlay's storage");
        VST3ClientEmulation client;

        for (int block = 0; block < 4 || client.nextBlockIsBuiltInClientStorage() != startOnClientStorage; ++block)
            ASSERT_EQ (client.process (mixedEvents (100)).total(), 0);

        const auto first = client.process (largeBlock);
        ASSERT_GT (client.outputBytes(), clientStorage);
        EXPECT_LE (first.growths(), 1);
        EXPECT_EQ (first.releases, 0);

        for (int block = 0; block < 6; ++block)
            EXPECT_EQ (client.process (largeBlock).total(), 0) << "large block " << block + 2;

        for (int block = 0; block < 4; ++block)
            EXPECT_EQ (client.process (mixedEvents (100)).total(), 0) << "small block " << block + 1 << " after the large ones";
    }
}

// A known cost, kept in view: processBlock makes a juce::MidiMessage of every
// event, and juce::MidiMessage holds at most 8 bytes inline, so each
// system-exclusive message longer than that costs one malloc and one free on
// the audio thread, in every block. Messages that are passed through
// unchanged do not need the copy; if the processor stops making it, these
// figures drop to zero and this test should say so.
TEST (RealtimeSafety, SysExLongerThanEightBytesAllocatesInTheWorkingCopy)
{
    struct Case { int sysExBytes; int allocationsPerMessage; };

    for (const auto& c : { Case { 6, 0 }, Case { 8, 0 }, Case { 9, 1 }, Case { 300, 1 } })
    {
        SCOPED_TRACE (juce::String (c.sysExBytes) + "-byte system exclusive");
        VST3ClientEmulation client;

        auto events = mixedEvents (40);
        const auto numSysEx = 5;

        for (int i = 0; i < numSysEx; ++i)
            events.insert (events.begin() + i * 8, sysEx (c.sysExBytes));

        for (int block = 0; block < 4; ++block)
        {
            const auto traffic = client.process (events);
            EXPECT_EQ (traffic.allocations, numSysEx * c.allocationsPerMessage) << "block " << block;
            EXPECT_EQ (traffic.releases, traffic.allocations) << "block " << block;
            EXPECT_EQ (traffic.reallocations, 0) << "block " << block;
        }
    }
}
