// Font unit: the .kvf header and cells, dump_font, and text layout at own size and scaled.
#include "kvfont.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

// Allocation can be made to fail, and SDL's lock calls are counted.
static int allocations_until_failure = -1;
// Calls seen by the two SDL wrappers below. They are shared by the whole program, so a test that
// counts must set both to 0 first.
static int lock_calls, unlock_calls;
extern "C" {
void *__real_malloc(size_t);
void *__real_calloc(size_t, size_t);
static bool allocation_fails()
{
    // The failure happens once. Set to 2, the counter lets two requests through (2, then 1), fails
    // the third at 0 and stays at -1, where the first test stops it from counting. So requests
    // made while cleaning up after the failure succeed again.
    return allocations_until_failure >= 0 && allocations_until_failure-- == 0;
}
// With the linker's --wrap option a call to malloc arrives here and __real_malloc is the library's
// own, so the code under test needs no hook for its allocations to fail.
void *__wrap_malloc(size_t n)
{
    return allocation_fails() ? nullptr : __real_malloc(n);
}
void *__wrap_calloc(size_t n, size_t size)
{
    return allocation_fails() ? nullptr : __real_calloc(n, size);
}
// The tests' surfaces live in memory: a lock only needs counting.
int __wrap_SDL_LockSurface(SDL_Surface *)
{
    // The return value 0 is SDL's success, so the caller goes on to draw and the matching unlock
    // can be counted too.
    ++lock_calls;
    return 0;
}
void __wrap_SDL_UnlockSurface(SDL_Surface *)
{
    ++unlock_calls;
}
}

namespace {

using support::own;
using Bytes = std::vector<uint8_t>;

// Appends v in little-endian order whatever the host's is: 0x11223344 becomes the bytes 44 33 22
// 11.
void put(Bytes &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 16 bytes before the cells. The sizes are unsigned so that a test can give any bit pattern,
// such as 0xFFFFFFFF for a height of -1.
Bytes header(uint32_t magic, uint32_t width, uint32_t height, uint32_t fill)
{
    Bytes b;
    put(b, magic), put(b, width), put(b, height), put(b, fill);
    return b;
}

constexpr uint32_t MAGIC = 0xFFFFFF9C; // -100

// A complete file whose cell (g, c, r) holds g * 10000 + c * 100 + r + 1.
Bytes numbered(int width, int height, uint32_t fill = 0)
{
    // The nesting glyph, column, row is the file's cell order. The + 1 keeps the first cell from
    // being 0, and with sizes below 100 no two cells share a value: the last one of a 2 x 3 font
    // is 127 * 10000 + 100 + 2 + 1 = 1270103.
    Bytes b = header(MAGIC, width, height, fill);
    for (int g = 0; g < KVF_GLYPHS; ++g)
        for (int c = 0; c < width; ++c)
            for (int r = 0; r < height; ++r)
                put(b, g * 10000 + c * 100 + r + 1);
    return b;
}

struct Loaded {
    // Null when the file was rejected. The test that called load() owns it and passes it to
    // SDL_FreeFont().
    SDL_Font *font;
    std::string err;    // what it wrote on stderr
    std::string reason; // SDL's error afterwards
};

Loaded load(const Bytes &bytes)
{
    support::write_file("font.kvf", bytes);
    // SDL keeps its last error until it is replaced or cleared, so without this an empty reason
    // couldn't show that the load itself set none.
    SDL_ClearError();
    testing::internal::CaptureStderr();
    // Loaded in a statement of its own, before the capture is read; the braces below then evaluate
    // from left to right.
    SDL_Font *font = SDL_InitFont("font.kvf");
    return {font, testing::internal::GetCapturedStderr(), SDL_GetError()};
}

// Counts directory entries, among them "." and ".." and the descriptor opendir() itself holds. The
// number is therefore useful only when compared with another result of this function.
int open_files()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

class FontFile : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a font.kvf written by one test isn't there
    // for the next.
    support::TempDir dir;
};

// ---- loading

struct HeaderCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the list.
    const char *name;
    Bytes bytes;
    bool loads;
    // Whether the one line about the format appears on stderr. A wrong magic is refused without
    // it, a size over the limit with it.
    bool message;
    // Compared only when the font loads; the rejected cases leave them 0.
    int width, height;
    const char *reason; // SDL's error: "" when the file is complete and loads
};

class Header : public FontFile, public testing::WithParamInterface<HeaderCase> {};

TEST_P(Header, AcceptsOrRejectsAsTheSizeTestsSayAndSetsTheReason)
{
    const HeaderCase &c = GetParam();
    const Loaded l = load(c.bytes);
    EXPECT_EQ(l.font != nullptr, c.loads);
    EXPECT_EQ(l.err, c.message ? "Error invalid font file format!\n" : "");
    EXPECT_EQ(l.reason, c.reason);
    if (l.font) {
        EXPECT_EQ(l.font->width, c.width);
        EXPECT_EQ(l.font->height, c.height);
        EXPECT_EQ(l.font->transparent, 0);
    }
    // Reached with null in the rejected cases too, which SDL_FreeFont() has to accept.
    SDL_FreeFont(l.font);
}

// A complete file has 16 + 128 x width x height x 4 bytes: 32,784 for 8 x 8 and 32,000,016 for 250
// x 250. A header alone still loads, with the shortage as the reason. The two sizes are treated
// differently: a width of 0xFFFFFFFF is judged as unsigned and refused, while the same height is
// kept as -1. A font whose width is 0 or whose height is negative has no cells, so its 16 bytes
// are already complete and the reason stays empty.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Header,
    testing::Values(
        HeaderCase{"blank_8x8", header(MAGIC, 8, 8, 0), true, false, 8, 8, "font.kvf is cut short at 16 of 32784 bytes"},
        HeaderCase{"largest", header(MAGIC, 250, 250, 0), true, false, 250, 250,
                   "font.kvf is cut short at 16 of 32000016 bytes"},
        HeaderCase{"width_251", header(MAGIC, 251, 8, 0), false, true, 0, 0,
                   "font.kvf is not a usable .kvf font: its width, 251, is over 250"},
        HeaderCase{"height_251", header(MAGIC, 8, 251, 0), false, true, 0, 0,
                   "font.kvf is not a usable .kvf font: its height, 251, is over 250"},
        HeaderCase{"width_minus_1", header(MAGIC, 0xFFFFFFFF, 8, 0), false, true, 0, 0,
                   "font.kvf is not a usable .kvf font: its width, 4294967295, is over 250"},
        HeaderCase{"height_minus_1", header(MAGIC, 8, 0xFFFFFFFF, 0), true, false, 8, -1, ""},
        HeaderCase{"height_most_negative", header(MAGIC, 3, 0x80000000, 0), true, false, 3, INT32_MIN, ""},
        HeaderCase{"width_0", header(MAGIC, 0, 8, 0), true, false, 0, 8, ""},
        HeaderCase{"magic_only", Bytes{0x9C, 0xFF, 0xFF, 0xFF}, true, false, 0, 0,
                   "font.kvf is cut short at 4 of 16 bytes"},
        HeaderCase{"magic_100", header(100, 8, 8, 0), false, false, 0, 0,
                   "font.kvf is not a .kvf font: it starts with 64 00 00 00, where a .kvf font starts with 9C FF FF FF"},
        HeaderCase{"three_bytes", Bytes{0x9C, 0xFF, 0xFF}, false, false, 0, 0,
                   "font.kvf is not a .kvf font: it starts with 9C FF FF, where a .kvf font starts with 9C FF FF FF"},
        HeaderCase{"empty", Bytes{}, false, false, 0, 0, "font.kvf is not a .kvf font: it is empty"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FontFile, AHeaderCutAtAnyLengthReadsTheMissingBytesAsZero)
{
    // Each header is cut after every byte; a field cut short has only the bytes present.
    const Bytes wide = header(MAGIC, 0x0102, 8, 0);           // width 258 once its second byte is there
    const Bytes tall = header(MAGIC, 8, 0x0104, 0);           // height 260 once its second byte is there
    const Bytes fill = header(MAGIC, 8, 4, 0x11223344);       // a default cell value of every length
    const struct {
        // A reference, because the failure text below tells the three headers apart by address.
        const Bytes &bytes;
        size_t length;
        bool loads, message;
        int width, height;
        uint32_t default_cell; // what every cell holds, where there are cells
        // 16 where a size is still 0, and 16 + 128 x 8 x 4 x 4 = 16,400 for 8 x 4. It is 0, and
        // not read, where the load fails.
        int complete;          // the size a complete file of that header has
    } cases[] = {
        {wide, 0, false, false, 0, 0, 0, 0},       {wide, 3, false, false, 0, 0, 0, 0},
        {wide, 4, true, false, 0, 0, 0, 16},       {wide, 5, true, false, 2, 0, 0, 16},
        {wide, 6, false, true, 0, 0, 0, 0},        {wide, 16, false, true, 0, 0, 0, 0},
        {tall, 8, true, false, 8, 0, 0, 16},       {tall, 9, true, false, 8, 4, 0, 16400},
        {tall, 10, false, true, 0, 0, 0, 0},       {fill, 12, true, false, 8, 4, 0, 16400},
        {fill, 13, true, false, 8, 4, 0x44, 16400}, {fill, 15, true, false, 8, 4, 0x223344, 16400},
        {fill, 16, true, false, 8, 4, 0x11223344, 16400},
    };
    // The low byte of a field comes first, so a cut can turn a bad size into a good one: 258 is
    // stored as 02 01, and at 5 bytes the width is 2 and loads, while at 6 it is 258 and is
    // refused. In the same way the fill 0x11223344 is 0x44 after 13 bytes and 0x223344 after 15.
    for (const auto &c : cases) {
        const Loaded l = load(Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<long>(c.length)));
        const std::string at = "cut at " + std::to_string(c.length) + " of a header " +
                               (&c.bytes == &wide ? "258 wide" : &c.bytes == &tall ? "260 tall" : "with a fill");
        EXPECT_EQ(l.font != nullptr, c.loads) << at;
        EXPECT_EQ(!l.err.empty(), c.message) << at;
        // Everything below reads the font, and a rejected header has none.
        if (!l.font)
            continue;
        EXPECT_EQ(l.font->width, c.width) << at;
        EXPECT_EQ(l.font->height, c.height) << at;
        // The last cell of the last glyph exists only when both sizes are positive; with a height
        // of 0 the index would be -1.
        if (c.width > 0 && c.height > 0) { // no cell data: every cell holds the default
            EXPECT_EQ(uint32_t(l.font->letters[127][c.width - 1][c.height - 1]), c.default_cell) << at;
        }
        EXPECT_EQ(l.reason, "font.kvf is cut short at " + std::to_string(c.length) + " of " +
                                std::to_string(c.complete) + " bytes")
            << at;
        SDL_FreeFont(l.font);
    }
}

TEST_F(FontFile, CellsAreReadColumnMajorAndTheDefaultShowsOnlyWhereTheFileIsShort)
{
    // The fill 0x55 differs from what is expected in the first cells, so a default left where file
    // data belongs would show.
    Bytes complete = numbered(2, 3, 0x55);
    complete.insert(complete.end(), {1, 2, 3, 4, 5}); // bytes after the last cell are not read
    Loaded l = load(complete);
    ASSERT_NE(l.font, nullptr);
    EXPECT_EQ(l.reason, "");
    for (int g = 0; g < KVF_GLYPHS; ++g)
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 3; ++r)
                ASSERT_EQ(l.font->letters[g][c][r], g * 10000 + c * 100 + r + 1);
    SDL_FreeFont(l.font);

    // This file ends after 16 + 4 + 4 + 2 = 26 bytes, where a complete 2 x 3 font has 16 + 128 x 6
    // x 4 = 3,088.
    Bytes cut = header(MAGIC, 2, 3, 0xAABBCCDD);
    put(cut, 1);                     // glyph 0, column 0, row 0
    put(cut, 0xFFFFFFFF);            // row 1: -1
    cut.insert(cut.end(), {0x11, 0x22}); // row 2, cut after two bytes
    l = load(cut);
    ASSERT_NE(l.font, nullptr);
    EXPECT_EQ(l.reason, "font.kvf is cut short at 26 of 3088 bytes");
    EXPECT_EQ(l.font->letters[0][0][0], 1);
    EXPECT_EQ(l.font->letters[0][0][1], -1);
    // The default lies in memory as DD CC BB AA, and the two bytes read replace the first two: 11
    // 22 BB AA, which is 0xAABB2211.
    EXPECT_EQ(uint32_t(l.font->letters[0][0][2]), 0xAABB2211u) << "the cut cell keeps the default's high bytes";
    EXPECT_EQ(uint32_t(l.font->letters[0][1][0]), 0xAABBCCDDu);
    EXPECT_EQ(uint32_t(l.font->letters[127][1][2]), 0xAABBCCDDu);
    SDL_FreeFont(l.font);
}

TEST_F(FontFile, MissingFileGivesNullWithoutAMessageAndSaysWhyInSDLsError)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(SDL_InitFont("no-such-font.kvf"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(SDL_GetError(), "couldn't open no-such-font.kvf: No such file or directory");
    // Freeing null must do nothing, so callers needn't test the result of a failed load.
    SDL_FreeFont(nullptr);
}

TEST_F(FontFile, MemoryRunningOutAnywhereGivesNullAndLeavesNothingOpen)
{
    support::write_file("font.kvf", numbered(3, 4));
    // Taken before the first failure. An early return that forgot to close the font file would
    // raise the count.
    const int files = open_files();
    // one record, 128 column tables and 128 x 3 cell arrays
    for (int fail_at : {0, 1, 2, 60, 200, 512}) {
        // Zero-based: with 1 + 128 + 384 = 513 allocations, 0 fails the record and 512 the very
        // last cell array, when there is the most to give back.
        allocations_until_failure = fail_at;
        SDL_Font *font = SDL_InitFont("font.kvf");
        // Switched off before any expectation, so that a countdown the load didn't use up can't
        // fail an allocation of the test itself.
        allocations_until_failure = -1;
        EXPECT_EQ(font, nullptr) << "allocation " << fail_at;
        SDL_FreeFont(font);
        EXPECT_EQ(open_files(), files);
    }
    // The same file loads once memory is there, so the nulls above came from the failed
    // allocations and not from the file.
    SDL_Font *font = SDL_InitFont("font.kvf");
    EXPECT_NE(font, nullptr);
    SDL_FreeFont(font);
}

TEST_F(FontFile, TheLargestFontLoadsAndDraws)
{
    // Only the header is written. The missing cells take the fill, 1, so 32 MB of ink needs a file
    // of 16 bytes.
    const Loaded l = load(header(MAGIC, 250, 250, 1)); // every cell ink: a solid 250 x 250 square a glyph
    ASSERT_NE(l.font, nullptr);
    const support::Surface s = support::make_surface(480, 272, 8);
    SDL_FillRect(s.get(), nullptr, 0);
    // 0 + 2 x 249 reaches past 480: a new line 249 down, which reaches past 272: the stop
    EXPECT_EQ(SDL_PrintText(s.get(), l.font, 0, 0, 7, "AB"), 1);
    const Uint8 *px = static_cast<const Uint8 *>(s->pixels);
    EXPECT_EQ(px[0], 7);
    EXPECT_EQ(px[249 * s->pitch + 249], 7);
    // One pixel right of the square and, on the next line, one below it. The "B" would have begun
    // at row 249 and inked row 250, so a 0 there shows that the stop came before it was drawn.
    EXPECT_EQ(px[249 * s->pitch + 250], 0);
    EXPECT_EQ(px[250 * s->pitch], 0);
    SDL_FillRect(s.get(), nullptr, 0);
    SDL_PrintTextScaled(s.get(), l.font, 10, 10, 30, 20, 7, "A");
    // Drawn 30 x 20 from (10, 10), the glyph covers columns 10 to 39 and rows 10 to 29: both
    // corners are inked and the pixel diagonally past the last one is not.
    EXPECT_EQ(px[10 * s->pitch + 10], 7);
    EXPECT_EQ(px[29 * s->pitch + 39], 7);
    EXPECT_EQ(px[30 * s->pitch + 40], 0);
    SDL_FreeFont(l.font);
}

// ---- dump_font

TEST_F(FontFile, DumpPrintsEveryCellInFileOrderAsSignedDecimal)
{
    Bytes b = numbered(2, 3);
    // Offset 16 is the first byte after the header. A negative cell shows whether values are
    // printed as signed.
    std::memcpy(b.data() + 16, "\xFF\xFF\xFF\xFF", 4); // cell (0, 0, 0) is -1
    const Loaded l = load(b);
    ASSERT_NE(l.font, nullptr);
    testing::internal::CaptureStdout();
    dump_font(l.font);
    const std::string out = testing::internal::GetCapturedStdout();
    // One line a cell: 128 x 2 x 3 = 768.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 768);
    EXPECT_EQ(out.substr(0, 39), "-1 \n2 \n3 \n101 \n102 \n103 \n10001 \n10002 \n");
    EXPECT_EQ(out.substr(out.size() - 9), "1270103 \n");
    SDL_FreeFont(l.font);

    // A negative height and a width of 0 both load, and the loops over their cells must not run at
    // all.
    for (const Bytes &empty : {header(MAGIC, 8, 0xFFFFFFFF, 0), header(MAGIC, 0, 8, 0)}) {
        const Loaded e = load(empty);
        ASSERT_NE(e.font, nullptr);
        testing::internal::CaptureStdout();
        dump_font(e.font);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        SDL_FreeFont(e.font);
    }
}

// ---- drawing at the font's size

constexpr Uint32 INK = 0xAB;

// An 8 x 8 font in which 'A' is inked at the given cells and every other glyph is blank.
struct Font {
    // Part of this object and not allocated on its own, so the destructor frees just the tables
    // hanging from it. A copy would share those tables and free them twice.
    SDL_Font record{};
    Font(std::initializer_list<std::pair<int, int>> a_cells, int width = 8, int height = 8)
    {
        InitFont(&record, width, height, 0);
        // The pairs are (column, row), matching the order of the cell index, and must lie inside
        // the given size. A cell other than 0 is ink here.
        for (auto [c, r] : a_cells)
            record.letters[int('A')][c][r] = 1;
    }
    ~Font()
    {
        // The column arrays go first, since their addresses are stored in the table freed after
        // them. With a width of 0 only the table is left to free.
        for (int32_t **glyph : record.letters) {
            for (int c = 0; c < record.width; ++c)
                std::free(glyph[c]);
            std::free(glyph);
        }
    }
    // Lets a test pass &font wherever an SDL_Font * is wanted; the address of the Font itself can
    // no longer be had with a plain &.
    SDL_Font *operator&() { return &record; }
};

struct Screen {
    support::Surface surface;
    explicit Screen(int w = 480, int h = 272, int bits = 8) : surface(support::make_surface(w, h, bits))
    {
        // Clears to 0, which differs from INK, so whatever inked() finds was drawn by the test.
        SDL_FillRect(surface.get(), nullptr, 0);
    }
    SDL_Surface *get() const { return surface.get(); }
    // Reads one byte a pixel, so it is right only for 8-bit surfaces. It steps by pitch because
    // rows may be padded.
    Uint8 at(int x, int y) const { return static_cast<Uint8 *>(surface->pixels)[y * surface->pitch + x]; }
    // Goes row by row, so the result is ordered by y and then x. Expected lists must be sorted the
    // same way before they are compared.
    std::vector<std::pair<int, int>> inked() const
    {
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                if (at(x, y) == INK)
                    cells.emplace_back(x, y);
        return cells;
    }
};

using Cells = std::vector<std::pair<int, int>>;

struct LayoutCase {
    const char *name;
    int x, y;
    const char *text;
    // 1 when the text stopped at the bottom edge, 0 when it was laid out to its end.
    int result;
    Cells inked; // (x, y) pixels drawn; 'A' has ink at (0, 0) and (6, 7)
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesInkAndAdvancesByTheTrackers)
{
    const LayoutCase &c = GetParam();
    Font font({{0, 0}, {6, 7}});
    Screen screen;
    EXPECT_EQ(SDL_PrintText(screen.get(), &font, c.x, c.y, INK, c.text), c.result);
    Cells expected = c.inked;
    // The cases list pixels glyph by glyph; this puts them in the order of inked().
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    EXPECT_EQ(screen.inked(), expected);
}

// The last inked column is 6 and the largest inked row 7, and those are the steps. In "A A" the
// blank starts at 6 and repeats the step, so the second A starts at 12. A line wraps when the next
// glyph's step would reach 480: 467 + 6 + 6 = 479 fits, 468 + 12 = 480 starts again at x = 468, 7
// lower. The text stops once y + 7 is over 272: 265 + 7 = 272 goes on, 266 + 7 = 273 returns 1.
// Ink outside the surface isn't stored but counts for both steps.
INSTANTIATE_TEST_SUITE_P(
    Texts, Layout,
    testing::Values(
        LayoutCase{"empty", 5, 5, "", 0, {}},
        LayoutCase{"at_origin", 0, 0, "A", 0, {{0, 0}, {6, 7}}},
        LayoutCase{"blank_first_does_not_move", 0, 0, " A", 0, {{0, 0}, {6, 7}}},
        LayoutCase{"blank_after_ink_moves_by_its_last_column", 0, 0, "A A", 0, {{0, 0}, {12, 0}, {6, 7}, {18, 7}}},
        LayoutCase{"glyph_starts_on_last_inked_column", 0, 0, "AA", 0, {{0, 0}, {6, 0}, {6, 7}, {12, 7}}},
        LayoutCase{"high_bytes_are_blank", 0, 0, "A\x80\xFF" "A", 0, {{0, 0}, {18, 0}, {6, 7}, {24, 7}}},
        LayoutCase{"newline_before_ink_stays", 3, 0, "\nA", 0, {{3, 0}, {9, 7}}},
        LayoutCase{"newline_after_ink_moves_by_largest_row", 3, 0, "A\nA", 0, {{3, 0}, {3, 7}, {9, 7}, {9, 14}}},
        LayoutCase{"fits_at_467", 467, 0, "AA", 0, {{467, 0}, {473, 0}, {473, 7}, {479, 7}}},
        LayoutCase{"wraps_at_468", 468, 0, "AA", 0, {{468, 0}, {474, 7}, {468, 7}, {474, 14}}},
        LayoutCase{"goes_on_at_265", 0, 265, "A", 0, {{0, 265}}},
        LayoutCase{"stops_at_266", 0, 266, "AA", 1, {{0, 266}}},
        LayoutCase{"first_glyph_cut_at_the_bottom", 0, 270, "AAA", 1, {{0, 270}}},
        LayoutCase{"wrap_past_the_bottom_ends_at_once", 468, 259, "AAA", 1, {{468, 259}, {474, 266}}},
        LayoutCase{"ink_off_the_left_still_moves", -6, 0, "AA", 0, {{0, 0}, {0, 7}, {6, 7}}},
        LayoutCase{"ink_above_still_counts_for_newline", 0, -7, "A\nA", 0, {{6, 0}, {0, 0}, {6, 7}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PrintText, LocksOnceAroundTheTextAndDrawsNothingWithoutAFontOrAPixelPointer)
{
    Font font({{0, 0}, {6, 7}});
    Screen screen;
    // The surface is really in memory; the flag only makes SDL_MUSTLOCK() true, so that the
    // wrappers are reached. It is taken off again below, before the surface is freed.
    screen.get()->flags |= SDL_HWSURFACE; // makes lock() call SDL
    lock_calls = unlock_calls = 0;
    EXPECT_EQ(SDL_PrintText(screen.get(), &font, 0, 0, INK, ""), 0);
    // Stops after the first glyph, as 266 + 7 is over 272. This early way out has to unlock as
    // well.
    EXPECT_EQ(SDL_PrintText(screen.get(), &font, 0, 266, INK, "AAAA"), 1);
    EXPECT_EQ(lock_calls, 2);
    EXPECT_EQ(unlock_calls, 2) << "unlocked at the end and at the bottom stop";
    EXPECT_EQ(SDL_PrintText(screen.get(), nullptr, 0, 0, INK, "A"), 0);
    SDL_PrintTextScaled(screen.get(), nullptr, 0, 0, 16, 16, INK, "A");
    EXPECT_EQ(lock_calls, 2) << "a null font doesn't touch the surface";
    screen.get()->flags &= ~SDL_HWSURFACE;

    Screen fifteen(64, 32, 15); // lock() gives null: laid out all the same, nothing stored
    // Copies whole rows with their padding, so a stray write beside the visible pixels would show
    // too.
    const std::vector<uint8_t> before(static_cast<uint8_t *>(fifteen.get()->pixels),
                                      static_cast<uint8_t *>(fifteen.get()->pixels) + 32 * fifteen.get()->pitch);
    // The result is still 1, from 26 + 7 = 33 on a surface 32 high: the layout doesn't depend on
    // having pixels to write.
    EXPECT_EQ(SDL_PrintText(fifteen.get(), &font, 0, 26, INK, "AA"), 1);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t *>(fifteen.get()->pixels),
                                   static_cast<uint8_t *>(fifteen.get()->pixels) + 32 * fifteen.get()->pitch),
              before);
}

TEST(PrintText, FontsWithoutCellsDrawNothing)
{
    for (auto size : {std::pair{0, 8}, std::pair{8, 0}, std::pair{8, -1}}) {
        Font font({}, size.first, size.second);
        Screen screen;
        // Without ink nothing advances, neither across nor at the newline, so the bottom is never
        // reached and the result is 0.
        EXPECT_EQ(SDL_PrintText(screen.get(), &font, 0, 0, INK, "AAA\nAA"), 0);
        SDL_PrintTextScaled(screen.get(), &font, 0, 0, 16, 16, INK, "AAA");
        EXPECT_TRUE(screen.inked().empty());
    }
}

// ---- scaled

TEST(Sampling, TruncatesInSinglePrecisionAndStaysInsideTheGlyph)
{
    Font font({}, 8, 4);
    // Column j of 5 samples j x 8 / 5 cut to a whole number: 0, 1.6, 3.2, 4.8 and 6.4 give 0, 1,
    // 3, 4 and 6.
    const int fifths[] = {0, 1, 3, 4, 6};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(SDL_GetFX(&font, j, 5), fifths[j]);
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(SDL_GetFX(&font, j, 16), j / 2);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(SDL_GetFZ(&font, k, 6), k * 4 / 6);
    // A drawn size of 0 or less gives the first column or row and must not be divided by.
    EXPECT_EQ(SDL_GetFX(&font, 3, 0), 0);
    EXPECT_EQ(SDL_GetFZ(&font, 3, -5), 0);
    // A float holds whole numbers exactly only up to 2^24. 16,777,217 rounds to 16,777,216, the
    // same as the last column's index, so the ratio becomes 1 and the sample would be column 8 of
    // 0 to 7. The result has to be held at the last column and row.
    for (int drawn : {(1 << 24) + 1, (1 << 24) + 3, 1 << 30, INT32_MAX}) {
        EXPECT_EQ(SDL_GetFX(&font, drawn - 1, drawn), 7) << drawn;
        EXPECT_EQ(SDL_GetFZ(&font, drawn - 1, drawn), 3) << drawn;
    }
}

TEST(PrintTextScaled, ResamplesEachGlyphAndAdvancesByItsLastDrawnColumnPlusTwo)
{
    Font font({{0, 0}, {6, 7}});
    Screen screen;
    SDL_PrintTextScaled(screen.get(), &font, 10, 20, 16, 16, INK, "AA");
    // glyph column 6 is drawn columns 12 and 13, row 7 drawn rows 14 and 15
    const Cells one = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {12, 14}, {13, 14}, {12, 15}, {13, 15}};
    Cells expected;
    // The last drawn column with ink is 13, and 13 + 2 = 15 is where the second glyph starts.
    for (int shift : {0, 15})
        for (auto [cx, cy] : one)
            expected.emplace_back(10 + shift + cx, 20 + cy);
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    EXPECT_EQ(screen.inked(), expected);
}

TEST(PrintTextScaled, IsCutAtTheRightEdgeAndNeverWraps)
{
    Font font({{0, 0}, {6, 7}});
    // At 15 columns a glyph the four start at 0, 15, 30 and 45: the third is cut and the fourth
    // lies wholly outside. Had it wrapped, it would have left ink at row 16 or below.
    Screen screen(40, 40);
    SDL_PrintTextScaled(screen.get(), &font, 0, 0, 16, 16, INK, "AAAA");
    for (auto [x, y] : screen.inked())
        EXPECT_LT(y, 16) << "drawn below the first line at " << x;
    EXPECT_EQ(screen.at(30, 0), INK);  // the third glyph starts at 30, cut at 40
    EXPECT_EQ(screen.at(31, 1), INK);
}

TEST(PrintTextScaled, ADrawnSizeOfZeroDrawsNothingAndNewlinesUseDrawnRows)
{
    Font font({{0, 0}, {6, 7}});
    Screen screen;
    SDL_PrintTextScaled(screen.get(), &font, 0, 0, 0, 16, INK, "AAA");
    // A negative drawn size must behave like 0. Both calls use the same screen, so one check
    // covers them.
    SDL_PrintTextScaled(screen.get(), &font, 0, 0, 16, -1, INK, "AAA");
    EXPECT_TRUE(screen.inked().empty());

    SDL_PrintTextScaled(screen.get(), &font, 0, 0, 8, 8, INK, "A\nA");
    // The first A has ink in row 7 only at column 6, so ink at column 0 can only come from the
    // second line.
    EXPECT_EQ(screen.at(0, 7), INK) << "the newline moved down by the largest drawn row, 7";
}

} // namespace
