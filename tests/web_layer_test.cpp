// The page's SDL layer (web/video.cpp, built here with its calls renamed
// web_SDL_..., see tests/CMakeLists.txt) held to the desktop's SDL 1.2 on the
// same inputs: surfaces' formats and SDL_MapRGB, BMP reading and writing; and
// the streams its SDL_SaveBMP_RW refuses.
#include "support.h"
#include "web.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The layer's calls, as renamed from its list, typed from the desktop's header
// as video.cpp was built with it.
#define WEB_LAYER(name, why) extern "C" decltype(::name) web_##name;
#define WEB_KEPT(name, why)
#include "sdl_calls.h"
#undef WEB_LAYER
#undef WEB_KEPT

// The page's part, played by the test: a canvas that is always there, and
// downloads that take every file unless offer_refusal says why not.
static std::vector<std::string> offered;
static const char *offer_refusal;

extern "C" int page_open_screen(int, int)
{
    return 1;
}
extern "C" void page_show(const void *, int, int, int, int, int, int) {}
extern "C" int page_wants_wait()
{
    return 0;
}
extern "C" void page_next_frame() {}
extern "C" int page_offer(const char *name, char *why, int size)
{
    if (offer_refusal) {
        std::snprintf(why, static_cast<size_t>(size), "%s", offer_refusal);
        return 0;
    }
    offered.push_back(name);
    return 1;
}
void web_between_frames() {}

namespace {

using support::SurfacePtr;
using support::own;

SurfacePtr own_web(SDL_Surface *s)
{
    return SurfacePtr(s, web_SDL_FreeSurface);
}

// The layer follows classic SDL 1.2. SDL 1.2 on SDL 2 (sdl12-compat, 1.2.50
// on) answers some formats SDL 2's way: 5-5-5 masks in 16 bits give 15 bits
// per pixel, and a BMP is saved by SDL 2's rules (alpha kept in 32 bits,
// narrow channels widened by repeating their bits). Under it those formats
// leave out the depth and the saved bytes.
bool sdl2_based()
{
    return SDL_Linked_Version()->patch >= 50;
}

struct Format {
    const char *name;
    int depth;
    Uint32 r, g, b, a;
    bool sdl2_way; // sdl12-compat answers it otherwise (above)
};

// The page's screen and pictures, the BMP's own order, and narrower channels.
const Format formats[] = {
    {"RGBA 8888 (the page's screen)", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, true},
    {"RGB 888 in 32 bits (the page's pictures)", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, false},
    {"XRGB 8888", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, false},
    {"BGRX 8888", 32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0, false},
    {"BGR 888 (a BMP's)", 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, false},
    {"RGB 888", 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, false},
    {"RGB 565", 16, 0xF800, 0x07E0, 0x001F, 0, true},
    {"XRGB 1555", 16, 0x7C00, 0x03E0, 0x001F, 0, true},
    {"ARGB 4444", 16, 0x0F00, 0x00F0, 0x000F, 0xF000, true},
};

struct Pair {
    SurfacePtr desktop, web;
};

// A w x h surface of format from each, the same pseudo-random pixel bytes in
// both (alpha and unused bits too); padding stays as each made it.
Pair make_pair(const Format &f, int w, int h)
{
    Pair p{own(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f.depth, f.r, f.g, f.b, f.a)),
           own_web(web_SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f.depth, f.r, f.g, f.b, f.a))};
    if (!p.desktop || !p.web)
        return p;
    const int row = w * p.web->format->BytesPerPixel;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < row; ++i) {
            const uint8_t v = static_cast<uint8_t>(support::noise(f.depth, i, y).r);
            static_cast<uint8_t *>(p.desktop->pixels)[y * p.desktop->pitch + i] = v;
            static_cast<uint8_t *>(p.web->pixels)[y * p.web->pitch + i] = v;
        }
    return p;
}

void expect_same_format(const SDL_Surface *desktop, const SDL_Surface *web, bool depth_too = true)
{
    const SDL_PixelFormat &d = *desktop->format, &w = *web->format;
    EXPECT_EQ(web->w, desktop->w);
    EXPECT_EQ(web->h, desktop->h);
    EXPECT_EQ(web->pitch, desktop->pitch);
    if (depth_too) {
        EXPECT_EQ(w.BitsPerPixel, d.BitsPerPixel);
    }
    EXPECT_EQ(w.BytesPerPixel, d.BytesPerPixel);
    EXPECT_EQ(w.Rmask, d.Rmask);
    EXPECT_EQ(w.Gmask, d.Gmask);
    EXPECT_EQ(w.Bmask, d.Bmask);
    EXPECT_EQ(w.Amask, d.Amask);
    EXPECT_EQ(w.Rshift, d.Rshift);
    EXPECT_EQ(w.Gshift, d.Gshift);
    EXPECT_EQ(w.Bshift, d.Bshift);
    EXPECT_EQ(w.Rloss, d.Rloss);
    EXPECT_EQ(w.Gloss, d.Gloss);
    EXPECT_EQ(w.Bloss, d.Bloss);
}

// ---- surfaces and SDL_MapRGB

TEST(Surfaces, FormatAndMapRgbAreTheDesktopsForEveryFormat)
{
    // Channel levels at the edges of what 4, 5, 6 and 8 bits keep.
    const int levels[] = {0, 1, 3, 4, 7, 8, 15, 16, 127, 128, 200, 247, 248, 251, 252, 254, 255};
    for (const Format &f : formats) {
        SCOPED_TRACE(f.name);
        const Pair p = make_pair(f, 5, 3);
        ASSERT_TRUE(p.desktop && p.web) << SDL_GetError() << " / " << web_SDL_GetError();
        expect_same_format(p.desktop.get(), p.web.get(), !(f.sdl2_way && sdl2_based()));
        int wrong = 0;
        for (int r : levels)
            for (int g : levels)
                for (int b : levels) {
                    const Uint32 want = SDL_MapRGB(p.desktop->format, Uint8(r), Uint8(g), Uint8(b));
                    const Uint32 got = web_SDL_MapRGB(p.web->format, Uint8(r), Uint8(g), Uint8(b));
                    if (got != want && wrong++ < 3)
                        ADD_FAILURE() << "MapRGB(" << r << ", " << g << ", " << b << ") is 0x" << std::hex << got
                                      << ", the desktop's 0x" << want;
                }
        EXPECT_EQ(wrong, 0);
    }
}

// ---- reading BMPs

support::Rgb pattern(int x, int y)
{
    return {uint8_t(37 * x + 11 * y), uint8_t(200 - 13 * x + y), uint8_t(x * y + 5)};
}

std::vector<uint8_t> bmp(int w, int h, int bits = 24, int flags = support::PLAIN)
{
    return support::bmp_bytes(w, h, bits, pattern, flags);
}

void put32(std::vector<uint8_t> &v, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(value >> 8 * i);
}

// b with n bytes of fill inserted after its 54-byte headers, the pixels'
// offset and the file's size moved to match; a larger info header says so.
std::vector<uint8_t> widened(std::vector<uint8_t> b, size_t n, uint8_t fill, uint32_t info_size = 40)
{
    b.insert(b.begin() + 54, n, fill);
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, static_cast<uint32_t>(54 + n));
    put32(b, 14, info_size);
    return b;
}

// The oldest BMP: a 12-byte header of 16-bit sizes, 24 bits, w x 2 pixels.
std::vector<uint8_t> core_bmp(int w)
{
    const int row = (w * 3 + 3) & ~3;
    std::vector<uint8_t> b(26 + 2 * row, 0x33);
    const uint8_t head[26] = {'B', 'M', uint8_t(b.size()), 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0,
                              uint8_t(w), 0, 2, 0, 1, 0, 24, 0};
    std::memcpy(b.data(), head, sizeof head);
    return b;
}

struct ReadCase {
    const char *name;
    std::vector<uint8_t> bytes;
    bool desktop_reads = true; // classic SDL 1.2 reads no compressed BMP
};

SDL_Surface *web_load(const std::string &path)
{
    return web_SDL_LoadBMP_RW(web_SDL_RWFromFile(path.c_str(), "rb"), 1);
}

TEST(ReadingBmp, TwentyFourBitPicturesReadAsTheDesktopReadsThem)
{
    std::vector<ReadCase> cases;
    for (int w : {1, 2, 3, 4, 5, 17}) { // rows padded by 3, 2, 1, 0, 3 and 1 bytes
        cases.push_back({"bottom row first", bmp(w, 3)});
        cases.push_back({"top row first", bmp(w, -3)});
    }
    cases.push_back({"a 108-byte (V4) info header", widened(bmp(5, 3), 68, 0, 108)});
    cases.push_back({"a gap before the pixels", widened(bmp(5, -3), 6, 0xEE)});

    support::TempDir dir;
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.bytes.size()) + " bytes");
        support::write_file(dir.file("in.bmp"), c.bytes);
        const SurfacePtr desktop = own(SDL_LoadBMP(dir.file("in.bmp").c_str()));
        const SurfacePtr web = own_web(web_load(dir.file("in.bmp")));
        ASSERT_TRUE(desktop) << SDL_GetError();
        ASSERT_TRUE(web) << web_SDL_GetError();
        expect_same_format(desktop.get(), web.get());
        for (int y = 0; y < desktop->h; ++y)
            EXPECT_EQ(std::memcmp(static_cast<uint8_t *>(web->pixels) + y * web->pitch,
                                  static_cast<uint8_t *>(desktop->pixels) + y * desktop->pitch,
                                  static_cast<size_t>(desktop->w) * 3),
                      0)
                << "row " << y;
    }
}

TEST(ReadingBmp, BadFilesFailWithAReasonAsTheDesktopsDo)
{
    std::vector<uint8_t> cut = bmp(5, 3);
    cut.resize(cut.size() - 4);
    std::vector<uint8_t> far = bmp(5, 3);
    put32(far, 10, 100000); // the pixels' offset
    std::vector<uint8_t> head = bmp(5, 3);
    head.resize(30);
    std::vector<uint8_t> not_bmp = bmp(5, 3);
    not_bmp[0] = 'G', not_bmp[1] = 'I';
    const std::vector<ReadCase> cases = {
        {"an empty file", {}},
        {"\"BM\" alone", {'B', 'M'}},
        {"a header cut short", head},
        {"not a BMP", not_bmp},
        {"pixels cut short", cut},
        {"pixels past the end", far},
    };
    support::TempDir dir;
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        support::write_file(dir.file("in.bmp"), c.bytes);
        const SurfacePtr desktop = own(SDL_LoadBMP(dir.file("in.bmp").c_str()));
        EXPECT_FALSE(desktop) << "the desktop's SDL read it";
        web_SDL_ClearError();
        EXPECT_FALSE(own_web(web_load(dir.file("in.bmp"))));
        EXPECT_STRNE(web_SDL_GetError(), "");
    }
}

// The page reads only the 24-bit BMPs it writes itself; the others the
// desktop reads are refused with the reason, never misread.
TEST(ReadingBmp, OtherKindsThanTwentyFourBitsAreRefusedWithTheReason)
{
    const std::vector<ReadCase> cases = {
        {"8 bits", bmp(5, 3, 8)},
        {"16 bits", bmp(5, 3, 16)},
        {"32 bits", bmp(5, 3, 32)},
        {"8 bits, run-length encoded", bmp(5, 3, 8, support::RLE), false},
        {"a 12-byte header", core_bmp(3)},
    };
    support::TempDir dir;
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        support::write_file(dir.file("in.bmp"), c.bytes);
        if (c.desktop_reads) {
            EXPECT_TRUE(own(SDL_LoadBMP(dir.file("in.bmp").c_str()))) << "the desktop's SDL: " << SDL_GetError();
        }
        EXPECT_FALSE(own_web(web_load(dir.file("in.bmp"))));
        EXPECT_TRUE(std::strstr(web_SDL_GetError(), "not supported here")) << web_SDL_GetError();
    }
}

// ---- writing BMPs

// Where two files first differ ("" when they don't), for a short failure.
std::string difference(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want)
{
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    if (i == got.size() && i == want.size())
        return "";
    const auto at = [i](const std::vector<uint8_t> &v) { return i < v.size() ? std::to_string(v[i]) : "the end"; };
    return "byte " + std::to_string(i) + " of " + std::to_string(got.size()) + " is " + at(got) + ", the desktop's " +
           at(want) + " (of " + std::to_string(want.size()) + ")";
}

TEST(WritingBmp, EveryFormatIsSavedByteForByteAsTheDesktopSavesIt)
{
    support::TempDir dir;
    for (const Format &f : formats)
        for (int w : {1, 2, 3, 4, 7}) {
            if (f.sdl2_way && sdl2_based())
                continue;
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(w) + " pixels wide");
            const Pair p = make_pair(f, w, 3);
            ASSERT_TRUE(p.desktop && p.web);
            ASSERT_EQ(SDL_SaveBMP(p.desktop.get(), dir.file("desktop.bmp").c_str()), 0) << SDL_GetError();
            offered.clear();
            const std::string name = dir.file("web.bmp");
            ASSERT_EQ(web_SDL_SaveBMP_RW(p.web.get(), web_SDL_RWFromFile(name.c_str(), "wb"), 1), 0)
                << web_SDL_GetError();
            EXPECT_EQ(offered, std::vector<std::string>{name});
            EXPECT_EQ(difference(support::read_file(name), support::read_file(dir.file("desktop.bmp"))), "");
        }
}

// A stream the layer didn't make: counts what is done with it.
int foreign_writes, foreign_closes;
int SDLCALL foreign_write(SDL_RWops *, const void *, int, int)
{
    ++foreign_writes;
    return 0;
}
int SDLCALL foreign_close(SDL_RWops *)
{
    ++foreign_closes;
    return 0;
}

TEST(WritingBmp, SaveBmpRwRefusesAStreamItDidNotMakeAndClosesItWhenAsked)
{
    const SurfacePtr screen = make_pair(formats[0], 4, 2).web;
    ASSERT_TRUE(screen);
    for (int freedst : {0, 1}) {
        SCOPED_TRACE(freedst ? "freedst" : "kept open");
        SDL_RWops stream{};
        stream.write = foreign_write;
        stream.close = foreign_close;
        foreign_writes = foreign_closes = 0;
        offered.clear();
        web_SDL_ClearError();
        EXPECT_EQ(web_SDL_SaveBMP_RW(screen.get(), &stream, freedst), -1);
        EXPECT_TRUE(std::strstr(web_SDL_GetError(), "SDL_RWFromFile")) << web_SDL_GetError();
        EXPECT_EQ(foreign_writes, 0);
        EXPECT_EQ(foreign_closes, freedst);
        EXPECT_TRUE(offered.empty());
    }
}

TEST(WritingBmp, SaveBmpRwFailsWithTheReasonForNoFileOrAPageThatCantKeepIt)
{
    support::TempDir dir;
    const SurfacePtr screen = make_pair(formats[0], 4, 2).web;
    ASSERT_TRUE(screen);
    const std::string nowhere = dir.file("no folder/shot.bmp");
    EXPECT_EQ(web_SDL_SaveBMP_RW(screen.get(), web_SDL_RWFromFile(nowhere.c_str(), "wb"), 1), -1);
    EXPECT_EQ(std::string(web_SDL_GetError()), "Couldn't open " + nowhere);

    offer_refusal = "too many waiting";
    EXPECT_EQ(web_SDL_SaveBMP_RW(screen.get(), web_SDL_RWFromFile(dir.file("shot.bmp").c_str(), "wb"), 1), -1);
    offer_refusal = nullptr;
    EXPECT_STREQ(web_SDL_GetError(), "the page couldn't keep it for downloading: too many waiting");
}

} // namespace
