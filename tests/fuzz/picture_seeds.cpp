// picture_seeds FOLDER: writes the picture fuzzer's seeds into FOLDER: BMPs of
// every depth the format has, top-down, run-length encoded and with bit
// fields, one pixel too small, and cut short in the header, the palette and
// the pixels. ImageMagick's own BMPs are kept beside them in corpus/picture/.
#include "support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using support::Rgb;

Rgb two(int x, int y) { return (x / 16 + y / 16) % 2 ? Rgb{255, 255, 255} : Rgb{0, 64, 128}; }

Rgb sixteen(int x, int y)
{
    const int i = (x / 40 + y / 34 * 12) % 16;
    return {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i % 4 * 80)};
}

// 256 patches of 30 x 17 pixels, each its own colour
Rgb many(int x, int y)
{
    const int i = (x / 30 + y / 17 * 16) % 256;
    return {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const auto put = [&](const std::string &name, const std::vector<uint8_t> &bytes) {
        support::write_file(folder + "/" + name + ".bmp", bytes);
    };
    const int W = 480, H = 272;
    using support::BITFIELDS;
    using support::RLE;

    put("pal1", support::bmp_bytes(W, H, 1, two));
    put("pal4", support::bmp_bytes(W, H, 4, sixteen));
    put("pal8", support::bmp_bytes(W, H, 8, many));
    put("rle4", support::bmp_bytes(W, H, 4, sixteen, RLE));
    put("rle8", support::bmp_bytes(W, H, 8, many, RLE));
    put("rgb555", support::bmp_bytes(W, H, 16, sixteen));
    put("rgb565-bitfields", support::bmp_bytes(W, H, 16, sixteen, BITFIELDS));
    put("rgb24", support::bmp_bytes(W, H, 24, sixteen));
    put("xrgb32", support::bmp_bytes(W, H, 32, sixteen));
    put("xrgb32-bitfields", support::bmp_bytes(W, H, 32, sixteen, BITFIELDS));
    put("rgb24-top-down", support::bmp_bytes(W, -H, 24, sixteen));
    put("pal8-top-down", support::bmp_bytes(W, -H, 8, many));
    put("rgb24-larger", support::bmp_bytes(W + 7, H + 3, 24, sixteen)); // rows padded, more than is used
    put("rgb24-narrow", support::bmp_bytes(W - 1, H, 24, sixteen));
    put("rgb24-short", support::bmp_bytes(W, H - 1, 24, sixteen));
    put("rgb24-tiny", support::bmp_bytes(8, 8, 24, sixteen));
    put("pal8-tiny", support::bmp_bytes(8, 8, 8, many));

    const std::vector<uint8_t> rgb24 = support::bmp_bytes(W, H, 24, sixteen), pal8 = support::bmp_bytes(W, H, 8, many);
    const struct {
        const char *name;
        const std::vector<uint8_t> &from;
        size_t size;
    } cut[] = {{"cut-2", rgb24, 2},          {"cut-14", rgb24, 14},
               {"cut-26", rgb24, 26},        {"cut-32", rgb24, 32},
               {"cut-53", rgb24, 53},        {"rgb24-cut-pixels", rgb24, rgb24.size() / 2},
               {"rgb24-cut-last-byte", rgb24, rgb24.size() - 1},
               {"pal8-cut-palette", pal8, 54 + 512}, {"pal8-cut-pixels", pal8, pal8.size() - 1000}};
    for (const auto &c : cut)
        put(c.name, std::vector<uint8_t>(c.from.begin(), c.from.begin() + static_cast<long>(c.size)));
    return 0;
}
