#pragma once

#include <array>
#include <cstdint>

namespace drum_map
{
    // General MIDI drum note for each note of the source drum layout, indexed
    // by input note number. -1 drops the message: those are the source's
    // cymbal mute notes, which General MIDI has no use for.
    inline constexpr std::array<std::int32_t, 128> mapping
    {
    //   +0  +1  +2  +3  +4  +5  +6  +7
          0, 39, 70, 54,  4,  5, 38, 42,   //   0
         42, 42, 44, 42, 42, 46, 46, 46,   //   8
         46, 46, 42, 42, 42, 44, 42, 46,   //  16
         46, 46, 46, 49, 49, 51, 53, 57,   //  24
         57, 38, 36, 36, 36, 37, 38, 38,   //  32
         40, 41, 42, 43, 44, 45, 46, 47,   //  40
         48, 49, -1, 51, 59, 53, -1, 55,   //  48
         -1, 57, -1, 59, 46, 42, 42, 42,   //  56
         42, 42, 38, 37, 38, 38, 38, 37,   //  64
         41, 41, 43, 43, 37, 45, 45, 47,   //  72
         47, 48, 48, -1, 49, 53, 49, 49,   //  80
         53, 49, 53, 49, 53, 53, -1, -1,   //  88
         57, 53, 57, -1, 53, 57, 53, 57,   //  96
         51, 53, -1, -1, 51, 53, 59, 51,   // 104
         53, 51, 53, 59, 51, 53, -1, 42,   // 112
         42, 46, 42, 46, 46, 38, 40, 37,   // 120
    };
}
