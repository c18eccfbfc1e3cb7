// noise.h: the hash behind the tests' and benchmarks' noise pictures, with
// nothing else, so the handheld's counter builds the same pictures.
#ifndef TESTSUPPORT_NOISE_H
#define TESTSUPPORT_NOISE_H

#include <cstdint>

namespace support {

// A hash of i, x and y: every byte of it looks random.
inline uint32_t noise_bits(int i, int x, int y)
{
    uint32_t h = static_cast<uint32_t>(i) * 0x9E3779B9u ^ static_cast<uint32_t>(y) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(x) * 0xC2B2AE35u;
    h ^= h >> 16, h *= 0x7FEB352Du, h ^= h >> 15, h *= 0x846CA68Bu, h ^= h >> 16; // a 32-bit mix
    return h;
}

} // namespace support

#endif
