#include <DrumMap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <type_traits>
#include <vector>

namespace
{
    // The table read the other way round: each output note with every input
    // that leads to it. Written out independently of DrumMap.h, so that a
    // mistyped entry there shows up as a disagreement here.
    struct OutputGroup
    {
        int output;
        std::vector<int> inputs;
    };

    const std::vector<OutputGroup> inputsByOutput
    {
        { 0,  { 0 } },
        { 4,  { 4 } },
        { 5,  { 5 } },
        { 36, { 34, 35, 36 } },                                                          // bass drum 1
        { 37, { 37, 67, 71, 76, 127 } },                                                 // side stick
        { 38, { 6, 33, 38, 39, 66, 68, 69, 70, 125 } },                                  // acoustic snare
        { 39, { 1 } },                                                                   // hand clap
        { 40, { 40, 126 } },                                                             // electric snare
        { 41, { 41, 72, 73 } },                                                          // low floor tom
        { 42, { 7, 8, 9, 11, 12, 18, 19, 20, 22, 42, 61, 62, 63, 64, 65, 119, 120, 122 } }, // closed hi-hat
        { 43, { 43, 74, 75 } },                                                          // high floor tom
        { 44, { 10, 21, 44 } },                                                          // pedal hi-hat
        { 45, { 45, 77, 78 } },                                                          // low tom
        { 46, { 13, 14, 15, 16, 17, 23, 24, 25, 26, 46, 60, 121, 123, 124 } },           // open hi-hat
        { 47, { 47, 79, 80 } },                                                          // low-mid tom
        { 48, { 48, 81, 82 } },                                                          // hi-mid tom
        { 49, { 27, 28, 49, 84, 86, 87, 89, 91 } },                                      // crash cymbal 1
        { 51, { 29, 51, 104, 108, 111, 113, 116 } },                                     // ride cymbal 1
        { 53, { 30, 53, 85, 88, 90, 92, 93, 97, 100, 102, 105, 109, 112, 114, 117 } },   // ride bell
        { 54, { 3 } },                                                                   // tambourine
        { 55, { 55 } },                                                                  // splash cymbal
        { 57, { 31, 32, 57, 96, 98, 101, 103 } },                                        // crash cymbal 2
        { 59, { 52, 59, 110, 115 } },                                                    // ride cymbal 2
        { 70, { 2 } },                                                                   // maracas
        { -1, { 50, 54, 56, 58, 83, 94, 95, 99, 106, 107, 118 } },                       // cymbal mutes
    };

    std::vector<int> inputsLeadingTo (int output)
    {
        std::vector<int> inputs;

        for (int note = 0; note < 128; ++note)
            if (drum_map::mapping[(size_t) note] == output)
                inputs.push_back (note);

        return inputs;
    }
}

TEST (DrumMap, AgreesWithTheTableReadByOutputNote)
{
    std::set<int> inputsSeen;

    for (const auto& group : inputsByOutput)
    {
        EXPECT_EQ (inputsLeadingTo (group.output), group.inputs) << "output " << group.output;
        inputsSeen.insert (group.inputs.begin(), group.inputs.end());
    }

    // The groups above cover every input exactly once, so no entry of the
    // table can hold a value that none of them names.
    size_t groupSizes = 0;
    for (const auto& group : inputsByOutput)
        groupSizes += group.inputs.size();

    EXPECT_EQ (groupSizes, 128u);
    EXPECT_EQ (inputsSeen.size(), 128u);
}

TEST (DrumMap, EveryEntryIsANoteNumberOrMinusOne)
{
    // 128 signed 32-bit entries, fixed at compile time.
    static_assert (std::is_same_v<std::decay_t<decltype (drum_map::mapping[0])>, std::int32_t>);
    static_assert (drum_map::mapping.size() == 128 && drum_map::mapping[127] == 37);

    for (size_t note = 0; note < drum_map::mapping.size(); ++note)
    {
        const auto entry = drum_map::mapping[note];
        EXPECT_TRUE (entry == -1 || (entry >= 0 && entry <= 127)) << "input " << note << " gives " << entry;
    }
}

TEST (DrumMap, StatedProperties)
{
    std::vector<int> dropped, kept, outputs;

    for (int note = 0; note < 128; ++note)
    {
        const auto entry = drum_map::mapping[(size_t) note];

        if (entry < 0)
            dropped.push_back (note);
        else if (entry == note)
            kept.push_back (note);

        if (entry >= 0 && std::find (outputs.begin(), outputs.end(), entry) == outputs.end())
            outputs.push_back (entry);
    }

    std::sort (outputs.begin(), outputs.end());

    EXPECT_EQ (dropped, (std::vector<int> { 50, 54, 56, 58, 83, 94, 95, 99, 106, 107, 118 }));
    EXPECT_EQ (kept, (std::vector<int> { 0, 4, 5, 36, 37, 38, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 51, 53, 55, 57, 59 }));
    EXPECT_EQ (outputs, (std::vector<int> { 0, 4, 5, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
                                            51, 53, 54, 55, 57, 59, 70 }));

    // Apart from 0, 4 and 5, which map to themselves, every kept input lands
    // on a General MIDI percussion key.
    for (int note = 0; note < 128; ++note)
    {
        const auto entry = drum_map::mapping[(size_t) note];

        if (entry >= 0 && note != 0 && note != 4 && note != 5)
        {
            EXPECT_TRUE (entry >= 35 && entry <= 81) << "input " << note << " gives " << entry;
        }
    }
}

TEST (DrumMap, EntriesTheSelfCheckProgramReliesOn)
{
    EXPECT_EQ (drum_map::mapping[25], 46);
    EXPECT_LT (drum_map::mapping[50], 0);
    EXPECT_EQ (drum_map::mapping[4], 4);
    EXPECT_EQ (drum_map::mapping[61], 42);
    EXPECT_EQ (drum_map::mapping[0], 0);
    EXPECT_EQ (drum_map::mapping[127], 37);
}
