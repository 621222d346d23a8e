// zk-libpack: writes a library archive (".LIB", ".CHR", ".LSL", ".PBS") from
// disk files, with this project's name-scrambling constants.
//   zk-libpack [--short] [--seed N] [--password TEXT] ARCHIVE FILE[=STORED NAME]...
// Stored names default to the file's path with backslashes; --short writes
// 14-character records instead of the 119-character ones.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Files/ZK_LibraryFormat.h"

// Packs the files named on the command line into one archive. Options are read first, then the
// archive's path, then each file is loaded whole into a member with its stored name; ZKLibraryPack
// turns the members into the archive's bytes, which are written last. Nothing is written until all
// files have been read and packed, so an unreadable file or a bad name leaves an existing archive
// untouched.
int main(int argc, char** argv) {
    bool longNames = true;
    std::uint32_t seed = 0x5EED1234u;
    std::string password;
    int i = 1;
    // Stops at the first argument without two dashes, so options after the archive's name are
    // taken as files. An option that lacks its value falls through to the error branch.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        std::string option = argv[i];
        if (option == "--short")
            longNames = false;
        else if (option == "--seed" && i + 1 < argc)
            seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        else if (option == "--password" && i + 1 < argc)
            password = argv[++i];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (argc - i < 1) {
        std::fprintf(stderr, "usage: zk-libpack [--short] [--seed N] [--password TEXT] ARCHIVE "
                             "FILE[=STORED NAME]...\n");
        return 2;
    }
    const std::string archive = argv[i++];
    std::vector<Zelkor::ZKLibraryMember> members;
    for (; i < argc; ++i) {
        std::string argument = argv[i];
        // Splits at the first equals sign: "a=b=c" reads file "a" and stores it as "b=c".
        std::size_t equals = argument.find('=');
        std::string path = argument.substr(0, equals);
        std::string name = equals == std::string::npos ? path : argument.substr(equals + 1);
        // Only the stored name is changed; the path keeps its slashes for opening the file.
        for (char& c : name)
            if (c == '/')
                c = '\\';
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        members.push_back({name, {std::istreambuf_iterator<char>(in), {}}});
    }
    std::vector<std::uint8_t> bytes;
    if (!Zelkor::ZKLibraryPack(members, longNames, seed, password, bytes)) {
        std::fprintf(stderr, "a name is empty or too long (%d characters at most)\n",
                     longNames ? Zelkor::ZK_FILERECORD_LFN_NAME : Zelkor::ZK_FILERECORD_NAME);
        return 1;
    }
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", archive.c_str());
        return 1;
    }
    return 0;
}
