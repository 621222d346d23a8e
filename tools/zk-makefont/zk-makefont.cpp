// zk-makefont: makes a bitmap font library (the glyph table "font.dat" and the
// page images "fontp%i.tga", ZK_FontFormat.h) from a face FreeType reads, so
// tests and the game have bitmap fonts without outside data.
//   zk-makefont [--face NAME | --file FONTFILE] [--size PIXELS] [--bold]
//               [--first CODE] [--last CODE] [--name TEXT] ARCHIVE
// Fontconfig picks the face for NAME (default "DejaVu Sans"). PIXELS is the line
// height (ascent plus descent, default 16). Character codes are Windows-1251
// (default 32 to 255); every letter's cell is the line's height and its advance
// wide, so the printed letters share a baseline.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Core/Files/ZK_LibraryFormat.h"
#include "ZK_FontFormat.h"

namespace {

using namespace Zelkor;

struct Options {
    std::string face = "DejaVu Sans";
    std::string file;
    int size = 16;
    bool bold = false;
    int first = 32, last = 255;
    std::string name;
    std::string archive;
};

int Usage() {
    std::fprintf(stderr, "usage: zk-makefont [--face NAME | --file FONTFILE] [--size PIXELS] "
                         "[--bold] [--first CODE] [--last CODE] [--name TEXT] ARCHIVE\n");
    return 2;
}

std::string MatchFile(const std::string& family, bool bold) {
    if (!FcInit())
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string path;
    FcChar8* file = nullptr;
    if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
        path = reinterpret_cast<const char*>(file);
    if (found)
        FcPatternDestroy(found);
    return path;
}

// The Unicode character of a Windows-1251 code; 0 for the one code it leaves undefined.
char32_t FromCp1251(int code) {
    if (code < 0x80)
        return static_cast<char32_t>(code);
    static iconv_t convert = iconv_open("UTF-32LE", "CP1251");
    if (convert == reinterpret_cast<iconv_t>(-1))
        return 0;
    char in = static_cast<char>(code);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = 4;
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    if (iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return 0;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
}

struct Pages {
    int lineHeight = 0;
    std::vector<std::vector<std::uint8_t>> coverage;
    int x = ZK_FONT_PAGE_SIDE, y = 0; // start with no page

    // Room for a cell of the given width (plus the extra column and row the
    // engine's measure takes); false when it cannot fit on any page.
    bool Place(int width, int& page, int& cellX, int& cellY) {
        const int w = width + 1, h = lineHeight + 1;
        if (w > ZK_FONT_PAGE_SIDE || h > ZK_FONT_PAGE_SIDE)
            return false;
        if (x + w > ZK_FONT_PAGE_SIDE) {
            x = 0;
            y += h;
        }
        if (coverage.empty() || y + h > ZK_FONT_PAGE_SIDE) {
            coverage.emplace_back(ZK_FONT_PAGE_SIDE * ZK_FONT_PAGE_SIDE, 0);
            x = 0;
            y = 0;
        }
        page = static_cast<int>(coverage.size()) - 1;
        cellX = x;
        cellY = y;
        x += w;
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--face" && hasValue)
            o.face = argv[++i];
        else if (option == "--file" && hasValue)
            o.file = argv[++i];
        else if (option == "--size" && hasValue)
            o.size = std::atoi(argv[++i]);
        else if (option == "--bold")
            o.bold = true;
        else if (option == "--first" && hasValue)
            o.first = static_cast<int>(std::strtol(argv[++i], nullptr, 0));
        else if (option == "--last" && hasValue)
            o.last = static_cast<int>(std::strtol(argv[++i], nullptr, 0));
        else if (option == "--name" && hasValue)
            o.name = argv[++i];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return Usage();
        }
    }
    if (argc - i != 1)
        return Usage();
    o.archive = argv[i];
    if (o.size < 2 || o.size > ZK_FONT_PAGE_SIDE - 1 || o.first < 0 || o.last > 255 ||
        o.first > o.last) {
        std::fprintf(stderr, "size must be 2 to 255 pixels, codes 0 to 255 with first <= last\n");
        return 2;
    }
    if (o.file.empty())
        o.file = MatchFile(o.face, o.bold);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (o.file.empty() || FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, o.file.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
        std::fprintf(stderr, "cannot open a scalable face for \"%s\" (%s)\n", o.face.c_str(),
                     o.file.c_str());
        return 1;
    }
    // Line height as Windows measures it: the OS/2 table's Windows ascent and descent.
    double ascentUnits = face->ascender, descentUnits = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    const double em = o.size * face->units_per_EM / (ascentUnits + descentUnits);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
    const int ascent = static_cast<int>(std::lround(ascentUnits * em / face->units_per_EM));

    ZKFontFileRecord font;
    font.Name = o.name;
    if (font.Name.empty()) {
        for (char c : std::string(face->family_name ? face->family_name : "Font"))
            if (c != ' ')
                font.Name += c;
        font.Name += std::to_string(o.size);
    }
    font.FirstChar = o.first;
    font.LastChar = o.last;

    Pages pages;
    pages.lineHeight = o.size;
    for (int code = o.first; code <= o.last; ++code) {
        ZKFontLetterRecord& letter = font.Letters[code];
        const char32_t ch = FromCp1251(code);
        int advance = 0;
        FT_Bitmap* bitmap = nullptr;
        int bitmapLeft = 0, bitmapTop = 0;
        // Codes the code page leaves undefined get an empty cell; characters the
        // face lacks its missing-glyph box.
        if (ch != 0 || code == 0) {
            const FT_UInt glyph = FT_Get_Char_Index(face, ch);
            if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0 &&
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
                bitmap = &face->glyph->bitmap;
                bitmapLeft = face->glyph->bitmap_left;
                bitmapTop = face->glyph->bitmap_top;
            }
        }
        // Ink left of the pen or past the advance widens the cell rather than being cut.
        const int shift = std::max(0, -bitmapLeft);
        const int inkRight = bitmap ? bitmapLeft + static_cast<int>(bitmap->width) : 0;
        const int width = std::max(advance, inkRight) + shift;
        int page = 0, x = 0, y = 0;
        if (!pages.Place(width, page, x, y)) {
            std::fprintf(stderr, "character %d does not fit on a page\n", code);
            return 1;
        }
        if (bitmap && bitmap->pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::vector<std::uint8_t>& target = pages.coverage[page];
            for (int row = 0; row < static_cast<int>(bitmap->rows); ++row) {
                const int ty = ascent - bitmapTop + row; // within the cell
                if (ty < 0 || ty >= o.size)
                    continue;
                for (int column = 0; column < static_cast<int>(bitmap->width); ++column) {
                    const int tx = shift + bitmapLeft + column;
                    target[static_cast<std::size_t>(y + ty) * ZK_FONT_PAGE_SIDE + x + tx] =
                        bitmap->buffer[row * bitmap->pitch + column];
                }
            }
        }
        constexpr float kTexel = 1.0f / ZK_FONT_PAGE_SIDE;
        letter.Page = page;
        letter.UL = x * kTexel;
        letter.VT = y * kTexel;
        letter.UR = (x + width + 1) * kTexel;
        letter.VB = (y + o.size + 1) * kTexel;
    }
    font.NumPages = static_cast<std::int32_t>(pages.coverage.size());
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::vector<ZKLibraryMember> members;
    members.push_back({"font.dat", ZKWriteFontFile(font)});
    for (std::size_t p = 0; p < pages.coverage.size(); ++p)
        members.push_back(
            {"fontp" + std::to_string(p) + ".tga", ZKWriteFontPage(pages.coverage[p])});
    std::vector<std::uint8_t> bytes;
    if (!ZKLibraryPack(members, true, 0x5EED1234u, "", bytes)) {
        std::fprintf(stderr, "cannot pack the library\n");
        return 1;
    }
    std::ofstream out(o.archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", o.archive.c_str());
        return 1;
    }
    std::printf("%s: \"%s\", %d pages, characters %d to %d, lines of %d pixels\n",
                o.archive.c_str(), font.Name.c_str(), font.NumPages, font.FirstChar, font.LastChar,
                o.size);
    return 0;
}

// fontconfig keeps its configuration for the life of the process: in a
// sanitizer build the leak checker is told so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
