// The font's face: fontconfig chooses the file for the requested name, weight
// and slant (with its synthetic bold and slant where the family lacks them),
// FreeType opens it at the size D3DXCreateFontA describes and renders glyphs as
// 8-bit coverage. Line metrics follow the Windows convention: the line height is
// the face's Windows ascent plus descent, the em height what is left after the
// internal leading.
#include "D3DX/Font/D3DX9FontInternal.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "System/Win32.h"

namespace Platform::D3DXFont {

namespace {

// A line of this many pixels when the height asked for is 0.
constexpr int kDefaultLineHeight = 16;
// Em heights beyond this are refused rather than rendered into huge pages.
constexpr double kLargestEm = 512.0;

// Turns a font request into an open FreeType face that measures glyphs and renders them. OpenFace
// has MatchFace pick a file, face index and synthetic style, then passes them to
// FreeTypeFace::Open. Open has to succeed before metrics or glyphs are asked for, because those
// methods use face_ without testing it. Matching and D3DXFontAddConfigFile both take the mutex
// returned here, so rules are never added in the middle of a match, and they affect only later
// matches.
std::mutex& FontconfigLock() {
    static std::mutex lock;
    return lock;
}

// Holds copies of what fontconfig chose, so nothing here points into a pattern that has been
// destroyed. An empty file means no match, and Open rejects it.
struct Match {
    std::string file;
    int index = 0;
    bool embolden = false;
    bool hasMatrix = false;
    FcMatrix matrix{1, 0, 0, 1};
};

Match MatchFace(const std::string& name, UINT weight, bool italic) {
    std::lock_guard<std::mutex> guard(FontconfigLock());
    Match match;
    if (!FcInit())
        return match;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return match;
    if (!name.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Weight 0 becomes FW_NORMAL and anything above 1000 is cut to 1000, so 1200 gives 1000. The
    // next line converts from that scale to fontconfig's own, where 400 is 80.
    const int openTypeWeight = weight == 0 ? FW_NORMAL : static_cast<int>(std::min(weight, 1000u));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(openTypeWeight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The order matters: the configured rules edit the request first, the defaults then fill what
    // is still unset, and FcFontMatch expects both to have run.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return match;
    // The string belongs to the found pattern, so it is copied into match before that pattern is
    // destroyed.
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
        match.file = reinterpret_cast<const char*>(file);
    // The result is not tested: without an index in the pattern, match.index stays 0, the first
    // face in the file.
    FcPatternGetInteger(found, FC_INDEX, 0, &match.index);
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
        match.embolden = embolden;
    FcMatrix* matrix = nullptr;
    if (FcPatternGetMatrix(found, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix) {
        match.hasMatrix = true;
        match.matrix = *matrix;
    }
    FcPatternDestroy(found);
    return match;
}

// Converts to FreeType's 16.16 fixed point: 1.0 becomes 65536 and 0.2 becomes 13107.
FT_Fixed Fixed(double value) {
    return static_cast<FT_Fixed>(std::lround(value * 65536.0));
}

// Owns one FreeType library and one face. The face has a single glyph slot, which Advance and
// Render both load into, so each load replaces the previous glyph and calls on one object must not
// overlap.
class FreeTypeFace final : public Face {
public:
    // The face goes first, since closing the library would also free its faces and leave face_
    // dangling. The null tests cover an Open that stopped part way.
    ~FreeTypeFace() override {
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }

    // A positive height is the whole line, a negative one the em, and 0 the default line. On false
    // the object may be half open; it should be dropped, and the destructor releases what was
    // acquired.
    bool Open(const Match& match, INT height, UINT width) {
        if (match.file.empty() || FT_Init_FreeType(&library_) != 0)
            return false;
        if (FT_New_Face(library_, match.file.c_str(), match.index, &face_) != 0)
            return false;
        if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0)
            return false;
        embolden_ = match.embolden;
        if (match.hasMatrix) {
            FT_Matrix m{Fixed(match.matrix.xx), Fixed(match.matrix.xy), Fixed(match.matrix.yx),
                        Fixed(match.matrix.yy)};
            // FreeType applies the matrix on each later glyph load, so a synthetic slant reaches
            // Advance and Render without further work there.
            FT_Set_Transform(face_, &m, nullptr);
        }

        // Windows measures lines by the OS/2 table's Windows ascent and descent.
        const double units = face_->units_per_EM;
        double ascentUnits = face_->ascender;
        // FreeType counts the descender as negative below the baseline; the sign is turned to get
        // a distance.
        double descentUnits = -face_->descender;
        double averageUnits = 0;
        // Version 0xFFFF marks a face without a usable OS/2 table. The ascender and descender
        // above then stay in use, and averageUnits stays 0, which leads to the measured average
        // below.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            ascentUnits = os2->usWinAscent;
            descentUnits = os2->usWinDescent;
            averageUnits = os2->xAvgCharWidth;
        }
        const double cellUnits = ascentUnits + descentUnits;
        if (cellUnits <= 0)
            return false;
        const int line = height > 0 ? height : kDefaultLineHeight;
        // With 2048 units per em and a cell of 1854 + 434 = 2288 units, height 16 gives an em of
        // 16 * 2048 / 2288 = 14.32 pixels, while height -16 gives an em of 16.
        const double em = height < 0 ? -static_cast<double>(height) : line * units / cellUnits;
        if (em < 1.0 || em > kLargestEm)
            return false;
        const double scale = em / units;

        metrics_.ascent = static_cast<int>(std::lround(ascentUnits * scale));
        // For a positive height the descent is the remainder, so the two add up to exactly that
        // height. Rounding separately could miss it: 12.5 and 3.5 would become 13 and 4, a line of
        // 17 instead of 16.
        metrics_.descent = height > 0 ? height - metrics_.ascent
                                      : static_cast<int>(std::lround(descentUnits * scale));
        metrics_.internalLeading =
            std::max(0, metrics_.ascent + metrics_.descent - static_cast<int>(std::lround(em)));
        const double gapUnits = face_->height - (face_->ascender - face_->descender);
        metrics_.externalLeading = std::max(0, static_cast<int>(std::lround(gapUnits * scale)));

        // Sizes are in 64ths of a point, and at 72 dpi a point is one pixel: an em of 14.32 is
        // passed as 917. Width 0 means the same as the height.
        if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
            return false;
        int average = static_cast<int>(std::lround(averageUnits * scale));
        // Measures the letter x instead. This needs the size set above, and it leaves an entry in
        // advances_.
        if (average <= 0)
            average = Advance(GlyphIndex(U'x'));
        double widthScale = 1.0;
        if (width > 0 && average > 0) {
            // Stretches only horizontally: width 10 against an average of 8 gives 1.25, and the
            // vertical em stays as it was.
            widthScale = static_cast<double>(width) / average;
            if (FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(std::lround(em * widthScale * 64)),
                                 static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
                return false;
            // Advances cached at the unstretched size, such as the x above, no longer hold.
            advances_.clear();
            average = static_cast<int>(width);
        }
        metrics_.averageWidth = std::max(1, average);
        metrics_.maxWidth =
            std::max(metrics_.averageWidth,
                     static_cast<int>(std::ceil(face_->max_advance_width * scale * widthScale)));
        return true;
    }

    const FaceMetrics& Metrics() const override { return metrics_; }
    unsigned GlyphCount() const override { return static_cast<unsigned>(face_->num_glyphs); }
    unsigned GlyphIndex(char32_t ch) override { return FT_Get_Char_Index(face_, ch); }

    // Rounds from 64ths to whole pixels: 544 (8.5 pixels) gives 9. A glyph that fails to load is
    // remembered with advance 0 and not tried again.
    int Advance(unsigned glyph) override {
        auto known = advances_.find(glyph);
        if (known != advances_.end())
            return known->second;
        int advance = 0;
        if (Load(glyph))
            advance = static_cast<int>((face_->glyph->advance.x + 32) >> 6);
        advances_.emplace(glyph, advance);
        return advance;
    }

    // On failure the bitmap is left empty. A glyph without pixels still succeeds, with zero width
    // or height and no coverage, so callers must accept empty bitmaps.
    bool Render(unsigned glyph, GlyphBitmap& bitmap) override {
        bitmap = {};
        if (!Load(glyph) || FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        const FT_Bitmap& source = face_->glyph->bitmap;
        bitmap.left = face_->glyph->bitmap_left;
        bitmap.top = face_->glyph->bitmap_top;
        bitmap.width = static_cast<int>(source.width);
        bitmap.height = static_cast<int>(source.rows);
        bitmap.coverage.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height, 0);
        for (int y = 0; y < bitmap.height; ++y) {
            // Rows are stepped by pitch, not width, because FreeType may pad them.
            const unsigned char* row =
                source.buffer + static_cast<std::ptrdiff_t>(y) * source.pitch;
            for (int x = 0; x < bitmap.width; ++x) {
                unsigned char value = 0;
                // Grey levels are stretched to 0..255, so with 17 levels the value 16 becomes 255.
                // Mono rows pack eight pixels to a byte, leftmost in the high bit: x = 10 reads
                // byte 1 with mask 0x20. Other pixel modes leave 0.
                if (source.pixel_mode == FT_PIXEL_MODE_GRAY)
                    value = static_cast<unsigned char>(row[x] * 255 /
                                                       std::max(1, source.num_grays - 1));
                else if (source.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x] = value;
            }
        }
        return true;
    }

private:
    // Emboldening happens straight after loading, so Advance and Render both see the thickened
    // glyph.
    bool Load(unsigned glyph) {
        if (glyph >= GlyphCount() || FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT) != 0)
            return false;
        if (embolden_)
            FT_GlyphSlot_Embolden(face_->glyph);
        return true;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool embolden_ = false;
    FaceMetrics metrics_;
    // Valid for the current size only; a change of size must clear it.
    std::unordered_map<unsigned, int> advances_;
};

} // namespace

std::unique_ptr<Face> OpenFace(const std::string& name, INT height, UINT width, UINT weight,
                               bool italic) {
    auto face = std::make_unique<FreeTypeFace>();
    if (!face->Open(MatchFace(name, weight, italic), height, width))
        return nullptr;
    return face;
}

std::string MatchFaceFile(const std::string& name, UINT weight, bool italic) {
    return MatchFace(name, weight, italic).file;
}

} // namespace Platform::D3DXFont

BOOL D3DXFontAddConfigFile(LPCSTR path) {
    if (!path || !*path)
        return FALSE;
    const std::string file = Platform::ResolvePath(path);
    if (access(file.c_str(), R_OK) != 0)
        return FALSE;
    std::lock_guard<std::mutex> guard(Platform::D3DXFont::FontconfigLock());
    if (!FcInit())
        return FALSE;
    // The current configuration is also what MatchFace uses by passing null, so the added rules
    // reach it.
    FcConfig* config = FcConfigGetCurrent();
    // Rules already added stay; loading the same file twice would repeat them.
    static std::vector<std::string> added;
    // Compares resolved path strings, so another spelling of the same file counts as a new one.
    // The list is covered by the lock above.
    if (std::find(added.begin(), added.end(), file) != added.end())
        return TRUE;
    if (!config ||
        !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue))
        return FALSE;
    // Recorded only after a successful load, so a file that failed can be tried again.
    added.push_back(file);
    return TRUE;
}

// fontconfig keeps its configuration, once initialised, for the life of the
// process; in a sanitizer build the leak checker is told so, or every program
// that chose a face would fail at exit.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
