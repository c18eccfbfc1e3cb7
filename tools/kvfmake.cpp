// kvfmake: makes a .kvf bitmap font from any font FreeType reads.
//
// Usage: kvfmake FONT PIXELS OUT.kvf
// FONT may be PCF (also gzipped), BDF, OTB, TTF or OTF; bitmap fonts give the
// crispest small text. Codes 32 to 126 are rendered monochrome at PIXELS
// pixels, the rest stay blank. Each glyph's ink starts at column 2, and the
// tallest ink at row 2, on a common baseline: the drawing code advances by the
// last inked column and a newline by the largest inked row, so two blank
// columns and rows leave one pixel between glyphs and between lines. Ink is 1.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "new_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int GLYPHS = 128, FIRST = 32, LAST = 126, MAX_SIZE = 250, MARGIN = 2;

struct Ink {
    int column; // from the glyph's first inked column
    int up;     // height above the baseline of the pixel row's top edge
};

constexpr const char *USAGE = "usage: kvfmake FONT PIXELS OUT.kvf\n"
                              "  makes a .kvf font of the glyphs 32 to 126 of FONT at PIXELS pixels\n";

int usage()
{
    std::fputs(USAGE, stderr);
    return 2;
}

// FreeType's reason in a person's words, for the errors a wrong file gives.
std::string freetype_reason(FT_Error e)
{
    switch (e) {
    case FT_Err_Unknown_File_Format:
        return "not a font format FreeType reads";
    case FT_Err_Invalid_File_Format:
    case FT_Err_Invalid_Table:
        return "its font data are damaged";
    case FT_Err_Out_Of_Memory:
        return "out of memory";
    default:
        char code[32];
        std::snprintf(code, sizeof code, "FreeType error 0x%02X", static_cast<unsigned>(e));
        return code;
    }
}

bool bit(const FT_Bitmap &b, int x, int y)
{
    const unsigned char *row = b.buffer + y * b.pitch; // NOTE: pitch is negative for bottom-up bitmaps
    if (b.pixel_mode == FT_PIXEL_MODE_MONO)
        return row[x / 8] & (0x80 >> (x % 8));
    return row[x] >= 128;
}

// Picks the size: a scalable font is set to it, a bitmap font must have it.
bool choose_size(FT_Face face, int pixels, const char *path)
{
    if (FT_IS_SCALABLE(face))
        return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) == 0;
    std::string sizes;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Bitmap_Size &s = face->available_sizes[i];
        if (s.height == pixels || (s.y_ppem + 32) / 64 == pixels)
            return FT_Select_Size(face, i) == 0;
        sizes += " " + std::to_string(s.height);
    }
    std::fprintf(stderr, "kvfmake: %s has no %d-pixel size; its sizes are:%s\n", path, pixels,
                 sizes.empty() ? " none" : sizes.c_str());
    return false;
}

bool write_font(const char *path, int width, int height, const std::vector<std::vector<Ink>> &glyphs, int top)
{
    std::vector<int32_t> cells(static_cast<size_t>(GLYPHS) * width * height, 0);
    for (int g = 0; g < GLYPHS; ++g)
        for (const Ink &ink : glyphs[g])
            cells[(static_cast<size_t>(g) * width + MARGIN + ink.column) * height + MARGIN + (top - ink.up)] = 1;

    // magic, width, height, default cell value, then the cells; all little-endian
    std::vector<int32_t> words = {-100, width, height, 0};
    words.insert(words.end(), cells.begin(), cells.end());
    std::vector<unsigned char> bytes;
    for (int32_t v : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));

    NewFile out; // an old font at path stays until the new one is complete
    std::string error;
    if (!begin_file(out, path, error)) {
        std::fprintf(stderr, "kvfmake: couldn't create %s: %s\n", path, error.c_str());
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out.file); // a failed write shows in finish_file
    if (!finish_file(out, error)) {
        std::fprintf(stderr, "kvfmake: couldn't write %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return finish_output("kvfmake", 0);
    }
    if (argc != 4)
        return usage();
    const char *font_path = argv[1], *out_path = argv[3];
    char *end = nullptr;
    const long pixels = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || pixels < 1 || pixels > MAX_SIZE) {
        std::fprintf(stderr, "kvfmake: PIXELS must be a whole number from 1 to %d, not \"%s\"\n", MAX_SIZE, argv[2]);
        return usage();
    }

    // FreeType says only "cannot open" for a missing file, and waits on a FIFO.
    std::string error;
    if (!plain_input(font_path, error)) {
        std::fprintf(stderr, "kvfmake: couldn't read %s: %s\n", font_path, error.c_str());
        return 1;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "kvfmake: couldn't start FreeType\n");
        return 1;
    }
    FT_Face face;
    if (const FT_Error e = FT_New_Face(library, font_path, 0, &face)) {
        std::fprintf(stderr, "kvfmake: couldn't read %s as a font: %s\n", font_path, freetype_reason(e).c_str());
        FT_Done_FreeType(library);
        return 1;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE); // if it has one; else its own map
    int status = 1;
    if (choose_size(face, static_cast<int>(pixels), font_path)) {
        std::vector<std::vector<Ink>> glyphs(GLYPHS);
        int widest = 0, top = INT_MIN, bottom = INT_MAX;
        for (int code = FIRST; code <= LAST; ++code) {
            if (FT_Get_Char_Index(face, code) == 0)
                continue; // not in the font: stays blank
            if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap &b = slot->bitmap;
            int first = INT_MAX, last = INT_MIN;
            for (unsigned y = 0; y < b.rows; ++y)
                for (unsigned x = 0; x < b.width; ++x)
                    if (bit(b, static_cast<int>(x), static_cast<int>(y)))
                        first = std::min(first, static_cast<int>(x)), last = std::max(last, static_cast<int>(x));
            for (unsigned y = 0; y < b.rows; ++y)
                for (unsigned x = 0; x < b.width; ++x)
                    if (bit(b, static_cast<int>(x), static_cast<int>(y))) {
                        const int up = slot->bitmap_top - static_cast<int>(y);
                        glyphs[code].push_back({static_cast<int>(x) - first, up});
                        top = std::max(top, up), bottom = std::min(bottom, up);
                    }
            if (last >= first)
                widest = std::max(widest, last - first + 1);
        }
        if (widest == 0) {
            std::fprintf(stderr, "kvfmake: %s renders no ink at %ld pixels\n", font_path, pixels);
        } else {
            const int width = MARGIN + widest, height = MARGIN + top - bottom + 1;
            if (width > MAX_SIZE || height > MAX_SIZE)
                std::fprintf(stderr, "kvfmake: %s at %ld pixels needs %d x %d cells; a .kvf font holds at most %d x %d\n",
                             font_path, pixels, width, height, MAX_SIZE, MAX_SIZE);
            else if (write_font(out_path, width, height, glyphs, top))
                status = 0;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return status;
}
