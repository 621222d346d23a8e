// A fresh folder under the system's temporary folder for one test, made the
// current folder while the test runs and removed afterwards, with helpers to
// write and read whole files there.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/orvane-files-XXXXXX";
        Path = mkdtemp(pattern);
        Previous = std::filesystem::current_path();
        std::filesystem::current_path(Path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::current_path(Previous, ignored);
        // ORVANE_KEEP_TEMP keeps the folder (the played program's logs) to look at.
        if (!std::getenv("ORVANE_KEEP_TEMP"))
            std::filesystem::remove_all(Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    static void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::path path(name);
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    static void Write(const std::string& name, const std::string& text) {
        Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    static std::vector<std::uint8_t> Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string Path;

private:
    std::filesystem::path Previous;
};
