// Runs the processBlock fuzz target without libFuzzer: every file of the
// given corpus directories, then a fixed pseudo-random sequence of inputs.
// The fuzz target aborts on the first mismatch; reaching the end is a pass.
//
//   NotefoldFuzzReplay [--random COUNT] [--seed N] CORPUS_DIR_OR_FILE...

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace
{
    // xorshift64*: the same sequence on every machine and compiler.
    class Random
    {
    public:
        explicit Random (std::uint64_t seed)  : state (seed != 0 ? seed : 0x9e3779b97f4a7c15ull) {}

        std::uint64_t next()
        {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            return state * 0x2545f4914f6cdd1dull;
        }

        std::uint32_t below (std::uint32_t limit)     { return (std::uint32_t) (next() % limit); }

    private:
        std::uint64_t state;
    };

    // Mostly short inputs, now and then a long one; bytes either uniform or
    // drawn from the values that steer the decoder and the note rules.
    std::vector<std::uint8_t> randomInput (Random& random)
    {
        static constexpr std::uint8_t interesting[] = { 0x00, 0x7f, 0x80, 0x8f, 0x90, 0x99, 0xa0, 0xa9, 0xb0, 0xd0,
                                                        0xf0, 0xf7, 0xff, 0x19, 0x32, 0x3d, 0x04, 0xc8, 0xfe, 0x01 };

        const auto size = random.below (8) == 0 ? random.below (4096) : random.below (96);
        const auto biased = random.below (2) == 0;
        std::vector<std::uint8_t> bytes (size);

        for (auto& b : bytes)
            b = biased && random.below (2) == 0 ? interesting[random.below (std::size (interesting))]
                                                : (std::uint8_t) random.next();

        return bytes;
    }

    bool runFile (const std::filesystem::path& path)
    {
        std::ifstream file (path, std::ios::binary);

        if (! file)
        {
            std::fprintf (stderr, "cannot read %s\n", path.c_str());
            return false;
        }

        const std::vector<std::uint8_t> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
        return true;
    }
}

int main (int argc, char** argv)
{
    long randomCount = 0;
    std::uint64_t seed = 1;
    int filesRun = 0;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--random") == 0 && i + 1 < argc)
        {
            randomCount = std::strtol (argv[++i], nullptr, 10);
        }
        else if (std::strcmp (argv[i], "--seed") == 0 && i + 1 < argc)
        {
            seed = std::strtoull (argv[++i], nullptr, 10);
        }
        else if (std::filesystem::is_directory (argv[i]))
        {
            for (const auto& entry : std::filesystem::directory_iterator (argv[i]))
            {
                if (! entry.is_regular_file())
                    continue;

                if (! runFile (entry.path()))
                    return 1;

                ++filesRun;
            }
        }
        else
        {
            if (! runFile (argv[i]))
                return 1;

            ++filesRun;
        }
    }

    Random random (seed);

    for (long i = 0; i < randomCount; ++i)
    {
        const auto input = randomInput (random);
        LLVMFuzzerTestOneInput (input.data(), input.size());
    }

    std::printf ("%d corpus files and %ld pseudo-random inputs passed\n", filesRun, randomCount);
    return 0;
}
