// Reading every member of a zip archive of 2,000 small members through the
// file object, as a loader that walks an archive does: listed by index, each
// opened by name. The member index is built once per open, so the cost grows
// with the member count, not its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"

using namespace Zelkor;

namespace {

constexpr int Members = 2000;

// The archive, written once by the engine's own zip writer from small files.
const std::string& Archive() {
    static std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("orvane-zipbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "data");
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        ZK.FileSystem.ZKZIP_CreateArchive("many.zip");
        for (int i = 0; i < Members; ++i) {
            const std::string name = "data/member" + std::to_string(i) + ".txt";
            if (FILE* f = std::fopen(name.c_str(), "wb")) {
                std::fprintf(f, "member %d of a benchmark archive\n", i);
                std::fclose(f);
            }
            ZK.FileSystem.ZKZIP_AddFile(name);
        }
        ZK.FileSystem.ZKZIP_CloseArchive();
        std::filesystem::current_path(previous);
        return (folder / "many.zip").string();
    }();
    return path;
}

void ReadEveryMember(benchmark::State& state) {
    const std::string& archive = Archive();
    std::int64_t members = 0;
    for (auto _ : state) {
        ZKFileSystem& fs = ZK.FileSystem;
        fs.OpenLibrary(archive);
        const int count = fs.GetNumFiles();
        for (int i = 0; i < count; ++i) {
            std::string name;
            fs.GetFileName(i, name);
            ZKFile file;
            if (file.fopen(name.c_str())) {
                benchmark::DoNotOptimize(file.Data);
                file.fclose();
                ++members;
            }
        }
        fs.CloseLibrary();
    }
    if (members != state.iterations() * Members)
        state.SkipWithError("not every member was read");
    state.counters["members/s"] =
        benchmark::Counter(static_cast<double>(members), benchmark::Counter::kIsRate);
}
BENCHMARK(ReadEveryMember)->Unit(benchmark::kMillisecond);

} // namespace
