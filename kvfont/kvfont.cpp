// kvfont.cpp: loading, dumping and releasing ".kvf" fonts, and drawing text with them.
#include "kvfont.h"

#include "pixelbuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char FORMAT_ERROR[] = "Error invalid font file format!\n";
static_assert(sizeof FORMAT_ERROR - 1 == 32, "the message is 32 bytes, written without its NUL");

constexpr int HEADER_BYTES = 16;

// A little-endian 32-bit field of the header; NOTE: bytes a cut header lacks
// are 0, so they read as zeros.
uint32_t field(const unsigned char *header, int i)
{
    const unsigned char *b = header + 4 * i;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

int32_t as_signed(uint32_t v)
{
    int32_t s;
    std::memcpy(&s, &v, 4);
    return s;
}

// True when InitFont got every allocation it asked for.
bool built(const SDL_Font *font)
{
    for (int32_t **columns : font->letters) {
        if (!columns)
            return false;
        for (int c = 0; c < font->width; ++c)
            if (!columns[c])
                return false;
    }
    return true;
}

// Reads the cell data column by column. Cells the file doesn't reach keep
// their value; a cell cut by the end of the file takes the bytes present as
// its lowest-order bytes.
void read_cells(SDL_Font *font, std::FILE *file)
{
    if (font->width <= 0 || font->height <= 0)
        return;
    std::vector<unsigned char> column(static_cast<size_t>(font->height) * 4);
    for (int32_t **columns : font->letters) {
        for (int c = 0; c < font->width; ++c) {
            const size_t got = std::fread(column.data(), 1, column.size(), file);
            if (got == 0)
                return;
            int32_t *cells = columns[c];
            for (size_t r = 0; r * 4 < got; ++r) {
                uint32_t v;
                std::memcpy(&v, &cells[r], 4);
                for (size_t b = 0; b < 4 && r * 4 + b < got; ++b)
                    v = (v & ~(0xFFu << (8 * b))) | static_cast<uint32_t>(column[r * 4 + b]) << (8 * b);
                cells[r] = as_signed(v);
            }
        }
    }
}

bool inked(const SDL_Font *font, const int32_t *column, int row)
{
    return column[row] != font->transparent;
}

// The glyph of a text byte; bytes 128 to 255 (negative as signed) have none.
int32_t **glyph_of(const SDL_Font *font, char byte)
{
    const signed char code = static_cast<signed char>(byte);
    return code < 0 ? nullptr : font->letters[code];
}

} // namespace

SDL_Font *SDL_InitFont(const char *path)
{
    std::FILE *file = std::fopen(path, "rb");
    if (!file) {
        SDL_SetError("couldn't open %s: %s", path, std::strerror(errno));
        return nullptr;
    }
    SDL_Font *font = static_cast<SDL_Font *>(std::calloc(1, sizeof(SDL_Font)));
    if (!font) {
        SDL_SetError("out of memory for the font %s", path);
        std::fclose(file);
        return nullptr;
    }
    unsigned char header[HEADER_BYTES] = {};
    const size_t got = std::fread(header, 1, HEADER_BYTES, file);
    if (as_signed(field(header, 0)) != KVF_MAGIC) {
        if (got == 0) {
            SDL_SetError("%s is not a .kvf font: it is empty", path);
        } else {
            char start[16] = ""; // "9C FF FF": up to four bytes
            for (size_t i = 0; i < std::min<size_t>(got, 4); ++i)
                std::snprintf(start + 3 * i, sizeof start - 3 * i, "%02X ", header[i]);
            start[3 * std::min<size_t>(got, 4) - 1] = '\0';
            SDL_SetError("%s is not a .kvf font: it starts with %s, where a .kvf font starts with 9C FF FF FF", path,
                         start);
        }
        std::fclose(file);
        std::free(font);
        return nullptr;
    }
    const uint32_t width = field(header, 1);
    const int32_t height = as_signed(field(header, 2));
    font->transparent = as_signed(field(header, 3)); // the default cell value, until InitFont
    if (width > KVF_MAX_SIZE || height > KVF_MAX_SIZE) { // NOTE: width unsigned, height signed
        std::fwrite(FORMAT_ERROR, 1, sizeof FORMAT_ERROR - 1, stderr);
        if (width > KVF_MAX_SIZE)
            SDL_SetError("%s is not a usable .kvf font: its width, %u, is over %d", path, width, KVF_MAX_SIZE);
        else
            SDL_SetError("%s is not a usable .kvf font: its height, %d, is over %d", path, height, KVF_MAX_SIZE);
        std::free(font);
        std::fclose(file);
        return nullptr;
    }
    InitFont(font, static_cast<int>(width), height, font->transparent);
    if (!built(font)) {
        SDL_SetError("out of memory for the %u x %d font %s", width, height, path);
        SDL_FreeFont(font);
        std::fclose(file);
        return nullptr;
    }
    read_cells(font, file);
    // A cut file still loads; SDL's error tells how much of it there was.
    const long have = std::ftell(file);
    const long complete = HEADER_BYTES + (width > 0 && height > 0 ? 4L * KVF_GLYPHS * static_cast<long>(width) * height : 0);
    if (have >= 0 && have < complete)
        SDL_SetError("%s is cut short at %d of %d bytes", path, static_cast<int>(have), static_cast<int>(complete));
    std::fclose(file);
    return font;
}

void InitFont(SDL_Font *font, int width, int height, int fill)
{
    font->width = width;
    font->height = height;
    const size_t columns = static_cast<size_t>(std::max(width, 0));
    const size_t cells = static_cast<size_t>(std::max(height, 0));
    // At least one entry each, so that null only ever means memory ran out.
    for (int32_t **&glyph : font->letters) {
        glyph = static_cast<int32_t **>(std::calloc(std::max<size_t>(columns, 1), sizeof(int32_t *)));
        if (!glyph)
            return;
        for (size_t c = 0; c < columns; ++c) {
            glyph[c] = static_cast<int32_t *>(std::malloc(std::max<size_t>(cells, 1) * sizeof(int32_t)));
            if (!glyph[c])
                return;
            std::fill(glyph[c], glyph[c] + cells, fill);
        }
    }
    font->transparent = 0;
}

void dump_font(SDL_Font *font)
{
    for (int32_t **glyph : font->letters)
        for (int c = 0; c < font->width; ++c)
            for (int r = 0; r < font->height; ++r)
                std::printf("%d \n", glyph[c][r]);
}

void SDL_FreeFont(SDL_Font *font)
{
    if (!font)
        return;
    for (int32_t **glyph : font->letters) {
        if (!glyph)
            continue;
        for (int c = 0; c < font->width; ++c)
            std::free(glyph[c]);
        std::free(glyph);
    }
    std::free(font);
}

namespace {

// One drawing call's state: where the next glyph goes and the two ink
// trackers, which are indices (of the last inked column met and the largest
// inked row), never reset within the call. Positions are kept wide so that
// no sum near the int range overflows.
struct Pen {
    SDL_Surface *surface;
    Uint8 *pixels; // as lock() gave it: null stores nothing
    Uint32 colour;
    long long start_x, x, y;
    int last_column = 0, largest_row = 0;

    Pen(SDL_Surface *s, int at_x, int at_y, Uint32 c)
        : surface(s), pixels(lock(s)), colour(c), start_x(at_x), x(at_x), y(at_y)
    {
    }

    // Cell (j, k) of the glyph at the pen is ink: its pixel if it is on the surface.
    void ink(int j, int k)
    {
        const long long px = x + j, py = y + k;
        if (px >= 0 && px < surface->w && py >= 0 && py < surface->h)
            setpixel(pixels, static_cast<int>(px), static_cast<int>(py), colour, surface->format->BitsPerPixel,
                     surface->pitch);
        last_column = j;
        largest_row = std::max(largest_row, k);
    }

    void new_line()
    {
        y += largest_row;
        x = start_x;
    }
};

} // namespace

int SDL_PrintText(SDL_Surface *surface, SDL_Font *font, int x, int y, Uint32 colour, const char *text)
{
    if (!font)
        return 0;
    Pen pen(surface, x, y, colour);
    for (const char *p = text; *p; ++p) {
        if (*p == '\n') {
            pen.new_line(); // no bottom test after a newline
            continue;
        }
        if (int32_t **glyph = glyph_of(font, *p))
            for (int j = 0; j < font->width; ++j)
                for (int k = 0; k < font->height; ++k)
                    if (inked(font, glyph[j], k))
                        pen.ink(j, k);
        if (pen.x + 2LL * pen.last_column < surface->w)
            pen.x += pen.last_column;
        else
            pen.new_line();
        if (surface->h < pen.y + pen.largest_row) {
            unlock(surface);
            return 1;
        }
    }
    unlock(surface);
    return 0;
}

void SDL_PrintTextScaled(SDL_Surface *surface, SDL_Font *font, int x, int y, int drawn_width, int drawn_height,
                         Uint32 colour, const char *text)
{
    if (!font)
        return;
    Pen pen(surface, x, y, colour); // trackers in drawn units
    const bool has_cells = font->width > 0 && font->height > 0;
    for (const char *p = text; *p; ++p) {
        if (*p == '\n') {
            pen.new_line();
            continue;
        }
        int32_t **glyph = glyph_of(font, *p);
        if (glyph && has_cells) {
            for (int j = 0; j < drawn_width; ++j) {
                const int32_t *column = glyph[SDL_GetFX(font, j, drawn_width)];
                for (int k = 0; k < drawn_height; ++k)
                    if (inked(font, column, SDL_GetFZ(font, k, drawn_height)))
                        pen.ink(j, k);
            }
        }
        pen.x += pen.last_column + 2LL; // no wrap, no bottom test
    }
    unlock(surface);
}

namespace {

// trunc(index * size / drawn) in single precision, kept inside the glyph.
int sample(int index, int size, int drawn)
{
    if (drawn <= 0 || size <= 0)
        return 0;
    const float q = static_cast<float>(index) * static_cast<float>(size) / static_cast<float>(drawn);
    if (!(q < static_cast<float>(size)))
        return size - 1; // NOTE: above 2^24 float rounding can reach size itself
    return q > 0 ? static_cast<int>(q) : 0;
}

} // namespace

int SDL_GetFX(SDL_Font *font, int drawn_column, int drawn_width)
{
    return sample(drawn_column, font->width, drawn_width);
}

int SDL_GetFZ(SDL_Font *font, int drawn_row, int drawn_height)
{
    return sample(drawn_row, font->height, drawn_height);
}
