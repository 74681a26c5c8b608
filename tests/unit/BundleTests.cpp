// The built bundle as a VST3 host finds it on disk. Read with the standard
// library and <elf.h> alone, so that nothing of JUCE stands between the test
// and the files.

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // The library sits under the x86_64-linux architecture folder and the module information under
    // Resources, both fixed places inside the bundle.
    const fs::path bundle { NOTEFOLD_BUNDLE_PATH };
    const fs::path library = bundle / "Contents" / "x86_64-linux" / "Notefold.so";
    const fs::path moduleInfo = bundle / "Contents" / "Resources" / "moduleinfo.json";

    // The string is sized from file_size and then filled by one read. A stat error adds a
    // non-fatal failure and returns an empty string, so callers get an empty file rather than an
    // exception.
    std::string readFile (const fs::path& path)
    {
        std::error_code error;
        const auto size = fs::file_size (path, error);

        if (error)
        {
            ADD_FAILURE() << "cannot read " << path << ": " << error.message();
            return {};
        }

        std::string contents (size, '\0');
        std::ifstream in (path, std::ios::binary);
        in.read (contents.data(), (std::streamsize) contents.size());
        EXPECT_TRUE (in.good()) << "cannot read " << path;
        return contents;
    }

    // The defaults describe a local, untyped, undefined symbol, which the export filter below
    // skips.
    struct DynamicSymbol
    {
        std::string name;
        int binding = STB_LOCAL;
        int type = STT_NOTYPE;
        int visibility = STV_DEFAULT;
        bool defined = false;
    };

    // offset is checked against the size before the subtraction, so offset + sizeof (T) is never
    // computed and a huge offset from a damaged header cannot wrap around. memcpy is used because
    // a field at an arbitrary file offset need not be aligned.
    template <typename T>
    bool readAt (const std::string& file, std::uint64_t offset, T& result)
    {
        if (offset > file.size() || file.size() - offset < sizeof (T))
            return false;

        std::memcpy (&result, file.data() + offset, sizeof (T));
        return true;
    }

    // The .dynsym table of a 64-bit little-endian x86-64 shared object: what
    // the dynamic loader, and so a host, can bind to. Every read is bounds-checked.
    std::vector<DynamicSymbol> readDynamicSymbols (const std::string& file)
    {
        Elf64_Ehdr header {};

        // The magic bytes are checked before any other header field is trusted.
        if (! readAt (file, 0, header) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0)
        {
            ADD_FAILURE() << "not an ELF file";
            return {};
        }

        // These mismatches are reported but parsing goes on; every later read stays bounds-checked
        // even if the layout does not match.
        EXPECT_EQ (header.e_ident[EI_CLASS], ELFCLASS64);
        EXPECT_EQ (header.e_ident[EI_DATA], ELFDATA2LSB);
        EXPECT_EQ (header.e_type, ET_DYN);
        EXPECT_EQ (header.e_machine, EM_X86_64);

        // Section headers are read as Elf64_Shdr, so any other entry size would misplace every
        // header after the first.
        if (header.e_shentsize != sizeof (Elf64_Shdr))
        {
            ADD_FAILURE() << "unexpected section header size " << header.e_shentsize;
            return {};
        }

        // e_shnum is 16-bit, so this vector holds at most 65535 headers. A count of 0 leaves it
        // empty, and the .dynsym search then fails.
        std::vector<Elf64_Shdr> sections (header.e_shnum);

        for (size_t i = 0; i < sections.size(); ++i)
        {
            if (! readAt (file, header.e_shoff + i * sizeof (Elf64_Shdr), sections[i]))
            {
                ADD_FAILURE() << "section header " << i << " lies outside the file";
                return {};
            }
        }

        // Only the first SHT_DYNSYM section is used. Its sh_link names the string table that holds
        // the symbol names, and that index is checked next.
        const auto dynsym = std::find_if (sections.begin(), sections.end(),
                                          [] (const Elf64_Shdr& s) { return s.sh_type == SHT_DYNSYM; });

        if (dynsym == sections.end() || dynsym->sh_entsize != sizeof (Elf64_Sym) || dynsym->sh_link >= sections.size())
        {
            ADD_FAILURE() << "no usable .dynsym section";
            return {};
        }

        const auto& strings = sections[dynsym->sh_link];
        std::vector<DynamicSymbol> symbols;

        // The loop starts at 1 because entry 0 of a symbol table is the reserved null symbol. The
        // count is sh_size / 24: for example, sh_size 96 gives entries 1 to 3.
        for (std::uint64_t i = 1; i < dynsym->sh_size / sizeof (Elf64_Sym); ++i)
        {
            Elf64_Sym raw {};

            if (! readAt (file, dynsym->sh_offset + i * sizeof (Elf64_Sym), raw) || raw.st_name >= strings.sh_size)
            {
                ADD_FAILURE() << "dynamic symbol " << i << " lies outside the file";
                return {};
            }

            // A name runs from its offset to the next zero byte. That byte must lie inside the
            // string table, so a name that spills into the following bytes is rejected.
            const auto nameStart = strings.sh_offset + raw.st_name;
            const auto nameEnd = file.find ('\0', nameStart);

            if (nameStart >= file.size() || nameEnd == std::string::npos || nameEnd >= strings.sh_offset + strings.sh_size)
            {
                ADD_FAILURE() << "dynamic symbol " << i << " has no terminated name";
                return {};
            }

            // SHN_UNDEF marks a symbol the library imports rather than one it provides.
            symbols.push_back ({ file.substr (nameStart, nameEnd - nameStart),
                                 ELF64_ST_BIND (raw.st_info),
                                 ELF64_ST_TYPE (raw.st_info),
                                 ELF64_ST_VISIBILITY (raw.st_other),
                                 raw.st_shndx != SHN_UNDEF });
        }

        return symbols;
    }
}

TEST (Bundle, HoldsTheLibraryAndTheModuleInformationOnly)
{
    ASSERT_TRUE (fs::is_directory (bundle)) << bundle;
    EXPECT_EQ (bundle.filename(), "Notefold.vst3");

    // Each entry is labelled by its kind, so a link or folder standing where a file should be
    // fails with a readable difference. Sorting removes any dependence on the iteration order.
    std::vector<std::string> entries;

    for (const auto& entry : fs::recursive_directory_iterator (bundle))
    {
        const auto relative = fs::relative (entry.path(), bundle).generic_string();

        if (entry.is_symlink())
            entries.push_back (relative + " (symbolic link)");
        else if (entry.is_directory())
            entries.push_back (relative + "/");
        else if (entry.is_regular_file())
            entries.push_back (relative);
        else
            entries.push_back (relative + " (neither file nor folder)");
    }

    std::sort (entries.begin(), entries.end());

    EXPECT_EQ (entries, (std::vector<std::string> { "Contents/",
                                                    "Contents/Resources/",
                                                    "Contents/Resources/moduleinfo.json",
                                                    "Contents/x86_64-linux/",
                                                    "Contents/x86_64-linux/Notefold.so" }));
}

TEST (Bundle, LibraryExportsExactlyTheThreeVst3EntryPoints)
{
    const auto symbols = readDynamicSymbols (readFile (library));
    ASSERT_FALSE (symbols.empty());

    // Every symbol a host could bind to, described by what makes it bindable.
    std::vector<std::string> exported;

    for (const auto& symbol : symbols)
    {
        // Undefined symbols are imports, and local ones cannot be bound from outside. Weak and
        // other bindings are kept.
        if (! symbol.defined || symbol.binding == STB_LOCAL)
            continue;

        // Binding, type and visibility are written out only when they differ from a plain global
        // default-visibility function. Any other kind of export therefore shows up in its own
        // string.
        exported.push_back (symbol.name
                            + (symbol.binding == STB_GLOBAL ? " global" : " binding " + std::to_string (symbol.binding))
                            + (symbol.type == STT_FUNC ? " function" : " type " + std::to_string (symbol.type))
                            + (symbol.visibility == STV_DEFAULT ? "" : " visibility " + std::to_string (symbol.visibility)));
    }

    std::sort (exported.begin(), exported.end());
    EXPECT_EQ (exported, (std::vector<std::string> { "GetPluginFactory global function",
                                                     "ModuleEntry global function",
                                                     "ModuleExit global function" }));
}

TEST (Bundle, ModuleInformationIsTheExpectedDocument)
{
    // A file that cannot be read adds its own failure, so two empty results still fail the test.
    EXPECT_EQ (readFile (moduleInfo), readFile (NOTEFOLD_EXPECTED_MODULEINFO));
}
