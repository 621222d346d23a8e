// The translation cache kept between runs: a second "start" (the process's own
// cache dropped) reads a translation back whole without translating again; a
// damaged entry is a miss that translates afresh; failures are never kept.
// Preprocessed sources are kept the same way, keyed by all of their inputs.
#include "Direct3D/Shaders/ShaderDiskCache.h"
#include "Direct3D/Shaders/ShaderTranslator.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace Shaders = Platform::Shaders;

// A source no earlier run has seen, so the first translation is a real one.
std::string UniqueSource() {
    // The tick count goes into the source as a literal of at most five digits: a count of 1234567
    // gives "34567.0".
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // Tint, Scale and Base are all used in the result, so the translation has constants to list;
    // the read-back test needs that list to be non-empty.
    return "float4 Tint;\nfloat Scale[2];\nsampler2D Base;\n"
           "float4 main(float2 uv : TEXCOORD0) : COLOR0 {\n"
           "    return tex2D(Base, uv) * Tint * Scale[1] + " +
           std::to_string(now % 100000) + ".0;\n}\n";
}

// Each test works on a cache folder under its own Temp, reached through XDG_CACHE_HOME. The
// in-memory translations are dropped on both sides of a test, so a count of files or translations
// is not upset by a neighbour.
class ShaderDiskCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv need not stay valid after the environment changes.
        if (const char* old = std::getenv("XDG_CACHE_HOME"))
            Previous = old;
        setenv("XDG_CACHE_HOME", (Temp.Path + "/cache").c_str(), 1);
        // Dropped only once the variable points at the new folder, so that no translation made
        // earlier in the process answers in place of the disk.
        Shaders::ForgetTranslations();
    }
    void TearDown() override {
        // A variable that was set but empty is put back as empty, and one that was absent is
        // removed again; the optional keeps the two apart.
        if (Previous)
            setenv("XDG_CACHE_HOME", Previous->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        Shaders::ForgetTranslations();
    }

    // The file name, entry point and profile are fixed, so two calls differ by their source alone.
    // The error text is dropped; a failure shows only as false.
    bool Translate(const std::string& source, Shaders::Translation* out) {
        std::string errors;
        return Shaders::TranslateHlsl(source, "tint.fx", "main", "ps_2_0", out, &errors);
    }
    std::vector<fs::path> Entries() {
        std::vector<fs::path> found;
        std::error_code error;
        // With an error code the iterator does not throw on a folder that does not exist: the loop
        // runs zero times and the list is empty. The order of the entries is unspecified.
        for (const auto& e : fs::directory_iterator(Shaders::ShaderCacheFolder(), error))
            found.push_back(e.path());
        return found;
    }

    TempFolder Temp;
    std::optional<std::string> Previous;
};

TEST_F(ShaderDiskCacheTest, ASecondStartReadsTheTranslationBackWithoutTranslating) {
    ASSERT_FALSE(Shaders::ShaderCacheFolder().empty()) << "the platform library has no build id";
    const std::string source = UniqueSource();
    Shaders::Translation first;
    // ForgetTranslations leaves this counter alone, so the tests compare differences: before + 1
    // after the first call, and still before + 1 after a read from disk.
    const size_t before = Shaders::TranslationCount();
    ASSERT_TRUE(Translate(source, &first));
    EXPECT_EQ(Shaders::TranslationCount(), before + 1);
    ASSERT_EQ(Entries().size(), 1u);

    Shaders::ForgetTranslations(); // as a new process would start
    Shaders::Translation second;
    ASSERT_TRUE(Translate(source, &second));
    EXPECT_EQ(Shaders::TranslationCount(), before + 1) << "translated again";
    EXPECT_EQ(second.stage, first.stage);
    EXPECT_EQ(second.version, first.version);
    EXPECT_EQ(second.glsl, first.glsl);
    EXPECT_EQ(second.blockName, first.blockName);
    EXPECT_EQ(second.blockSize, first.blockSize);
    // The sizes are asserted, not just expected, because the loop indexes both vectors by the
    // length of the first.
    ASSERT_EQ(second.registers.size(), first.registers.size());
    for (size_t i = 0; i < first.registers.size(); ++i) {
        EXPECT_EQ(second.registers[i].uniform, first.registers[i].uniform);
        EXPECT_EQ(second.registers[i].reg, first.registers[i].reg);
        EXPECT_EQ(second.registers[i].offset, first.registers[i].offset);
    }
    ASSERT_EQ(second.samplers.size(), first.samplers.size());
    ASSERT_EQ(second.constants.size(), first.constants.size());
    // An empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(first.constants.empty());
    for (size_t i = 0; i < first.constants.size(); ++i) {
        EXPECT_EQ(second.constants[i].name, first.constants[i].name);
        EXPECT_EQ(second.constants[i].klass, first.constants[i].klass);
        EXPECT_EQ(second.constants[i].type, first.constants[i].type);
        EXPECT_EQ(second.constants[i].elements, first.constants[i].elements);
        EXPECT_EQ(second.constants[i].reg, first.constants[i].reg);
        EXPECT_EQ(second.constants[i].sampler, first.constants[i].sampler);
    }
}

TEST_F(ShaderDiskCacheTest, ADamagedEntryIsTranslatedAfresh) {
    ASSERT_FALSE(Shaders::ShaderCacheFolder().empty());
    // The first four damages change the length of the entry. The last four keep it and alter one
    // byte, so a check of the length alone would not notice them.
    const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
        {"one byte short", [](std::string& b) { b.pop_back(); }},
        {"trailing bytes", [](std::string& b) { b += "xx"; }},
        {"wrong magic", [](std::string& b) { b[0] ^= 0x55; }},
        {"another key's hash", [](std::string& b) { b[5] ^= 0x55; }},
        {"a flipped byte in the shader", [](std::string& b) { b[60] ^= 0x20; }},
        {"a flipped byte in the constants", [](std::string& b) { b[b.size() - 30] ^= 0x20; }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        Shaders::ForgetTranslations();
        // The damage's name is appended as a shader comment, which gives each round a source, and
        // so an entry, of its own.
        const std::string source = UniqueSource() + "// " + name + "\n";
        // Entries of earlier rounds stay in the folder, so this round's file is found as the
        // difference between two listings.
        const std::vector<fs::path> before = Entries();
        Shaders::Translation good;
        ASSERT_TRUE(Translate(source, &good));
        std::vector<fs::path> added;
        for (const fs::path& entry : Entries())
            if (std::find(before.begin(), before.end(), entry) == before.end())
                added.push_back(entry);
        ASSERT_EQ(added.size(), 1u);
        const std::vector<std::uint8_t> read = TempFolder::Read(added[0].string());
        std::string bytes(read.begin(), read.end());
        damage(bytes);
        // Written back under the same path, so that the next lookup of this source meets the
        // damaged bytes.
        TempFolder::Write(added[0].string(), bytes);

        // Without this the good translation still in memory would answer and the damaged file
        // would not be read.
        Shaders::ForgetTranslations();
        const size_t count = Shaders::TranslationCount();
        Shaders::Translation again;
        ASSERT_TRUE(Translate(source, &again));
        // One more translation shows that the entry was turned down; the comparisons after it show
        // that the fresh result equals the undamaged one.
        EXPECT_EQ(Shaders::TranslationCount(), count + 1);
        EXPECT_EQ(again.glsl, good.glsl);
        EXPECT_EQ(again.constants.size(), good.constants.size());
    }
}

TEST_F(ShaderDiskCacheTest, AFailedTranslationIsNotKept) {
    Shaders::Translation out;
    // The operand missing after the plus sign is a syntax error, so there is no result to store.
    EXPECT_FALSE(Translate("float4 main() : COLOR0 { return 1 +; }\n", &out));
    EXPECT_TRUE(Entries().empty());
}

// The preprocessor's output without its spaces, which it places its own way.
std::string Squeezed(std::string text) {
    // Only blanks go; line breaks stay, so a searched piece must lie on one line. "float a = ((3)
    // * 2);" becomes "floata=((3)*2);".
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' '; }),
               text.end());
    return text;
}

// The includer a preprocessing test hands over: one file, "common.h".
class OneInclude final : public Shaders::IncludeSource {
public:
    bool Open(bool, const std::string& name, std::string* text) override {
        // Any other name is refused and leaves the output text untouched.
        if (name != "common.h")
            return false;
        *text = "#define FROM_INCLUDE 7\n";
        return true;
    }
};

TEST_F(ShaderDiskCacheTest, APreprocessedSourceIsKeptUnderAllOfItsInputs) {
    ASSERT_FALSE(Shaders::ShaderCacheFolder().empty());
    // The expected ((3) * 2) needs both the macro in the text and the SIZE handed over as a
    // define.
    const std::string text = "#define TWICE(x) ((x) * 2)\nfloat a = TWICE(SIZE);\n";
    const std::vector<Shaders::Define> defines = {{"SIZE", "3"}};
    OneInclude includes;
    std::string first, errors;
    ASSERT_TRUE(Shaders::Preprocess(text, "a.fx", defines, &includes, &first, &errors)) << errors;
    EXPECT_NE(Squeezed(first).find("floata=((3)*2);"), std::string::npos) << first;
    ASSERT_EQ(Entries().size(), 1u);
    std::string again;
    ASSERT_TRUE(Shaders::Preprocess(text, "a.fx", defines, &includes, &again, &errors));
    EXPECT_EQ(again, first);
    EXPECT_EQ(Entries().size(), 1u);

    // A stand-in stored under the key shows which calls read the entry back.
    const std::string key = Shaders::PreprocessCacheKey(text, "a.fx", defines);
    // An empty key means that the text cannot be cached, and nothing could then be stored under
    // it.
    ASSERT_FALSE(key.empty());
    Shaders::StoreCachedText(key, "kept");
    struct Case {
        const char* name;
        std::string text, file;
        std::vector<Shaders::Define> defines;
        bool fromCache;
    };
    // Each case after the first departs from the stored inputs in its text, file name or defines,
    // and must therefore miss "kept". MORE has an empty value, yet its presence alone has to
    // change the key.
    const std::vector<Case> cases = {
        {"the same inputs", text, "a.fx", defines, true},
        {"another value", text, "a.fx", {{"SIZE", "4"}}, false},
        {"another name", text, "b.fx", defines, false},
        {"one define more", text, "a.fx", {{"SIZE", "3"}, {"MORE", ""}}, false},
        {"other text", text + "float b;\n", "a.fx", defines, false},
        {"an include", "#include \"common.h\"\nfloat c = FROM_INCLUDE;\n", "a.fx", defines, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ASSERT_TRUE(Shaders::Preprocess(c.text, c.file, c.defines, &includes, &out, &errors))
            << errors;
        // Compares two truth values: a hit where none is expected fails just as a missed one does.
        EXPECT_EQ(out == "kept", c.fromCache) << out;
    }
    EXPECT_TRUE(Shaders::PreprocessCacheKey("#include \"common.h\"\n", "a.fx", {}).empty())
        << "an included file's text is not part of the key";
    std::string included;
    // A text without a key is still preprocessed, and the includer's 7 reaches the output.
    ASSERT_TRUE(Shaders::Preprocess("#include \"common.h\"\nfloat c = FROM_INCLUDE;\n", "a.fx", {},
                                    &includes, &included, &errors));
    EXPECT_NE(Squeezed(included).find("floatc=7;"), std::string::npos) << included;
}

TEST_F(ShaderDiskCacheTest, AFailedPreprocessingIsNotKept) {
    std::string out, errors;
    // An #if without an expression is an error. No includer is needed, as the text includes
    // nothing.
    EXPECT_FALSE(Shaders::Preprocess("#if\nfloat a;\n", "bad.fx", {}, nullptr, &out, &errors));
    EXPECT_FALSE(errors.empty());
    EXPECT_TRUE(Entries().empty());
}

} // namespace
