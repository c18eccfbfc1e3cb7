// scale.cpp: nearest-neighbour copies of the frame, and its place in a target.
#include "scale.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && OMSS_SIMD
#define SCALE_SSE2
#include <emmintrin.h>
#endif

Placement place_frame(int frame_w, int frame_h, int target_w, int target_h, int scale)
{
    Placement p{};
    if (scale <= 0)
        scale = std::min({target_w / frame_w, target_h / frame_h, MAX_SCALE});
    if (scale >= 1) {
        p.scale = scale;
        p.w = frame_w * scale, p.h = frame_h * scale;
    } else if (static_cast<long long>(target_w) * frame_h <= static_cast<long long>(target_h) * frame_w) {
        // narrower than the frame's shape: the width decides
        p.w = target_w;
        p.h = std::max(1, static_cast<int>(static_cast<long long>(target_w) * frame_h / frame_w));
    } else {
        p.h = target_h;
        p.w = std::max(1, static_cast<int>(static_cast<long long>(target_h) * frame_w / frame_h));
    }
    p.x = (target_w - p.w) / 2;
    p.y = (target_h - p.h) / 2;
    p.src_w = frame_w, p.src_h = frame_h;
    p.scaled_w = p.w, p.scaled_h = p.h;
    return p;
}

Placement cover_frame(int part_w, int part_h, int target_w, int target_h)
{
    Placement p{};
    p.src_w = part_w, p.src_h = part_h;
    const long long wide = static_cast<long long>(target_w) * part_h, tall = static_cast<long long>(target_h) * part_w;
    if (target_w <= part_w && target_h <= part_h) { // shrunk, or cut at scale 1
        if (wide >= tall) // as wide as the part's shape or wider: the width decides
            p.scaled_w = target_w, p.scaled_h = static_cast<int>((wide + part_w - 1) / part_w);
        else
            p.scaled_h = target_h, p.scaled_w = static_cast<int>((tall + part_h - 1) / part_h);
        p.scale = p.scaled_w == part_w && p.scaled_h == part_h ? 1 : 0;
    } else {
        p.scale = std::min(MAX_SCALE, std::max((target_w + part_w - 1) / part_w, (target_h + part_h - 1) / part_h));
        p.scaled_w = part_w * p.scale, p.scaled_h = part_h * p.scale;
    }
    // Each way: what overhangs is cut at the end, what falls short is centred.
    p.w = std::min(p.scaled_w, target_w), p.x = (target_w - p.w) / 2;
    p.h = std::min(p.scaled_h, target_h), p.y = (target_h - p.h) / 2;
    return p;
}

bool prepare_scaler(Scaler *s, int bytes, const Placement &p)
{
    if (bytes < 1 || bytes > 4 || p.w < 1 || p.h < 1 || p.src_w < 1 || p.src_h < 1 || p.scaled_w < 1 ||
        p.scaled_h < 1)
        return false;
    s->bytes = bytes;
    s->dst_w = p.w, s->dst_h = p.h;
    const int n = p.scaled_w / p.src_w;
    s->whole = p.scaled_w % p.src_w == 0 && p.scaled_h == n * p.src_h ? n : 0;
    // NOTE: x * src / scaled is the pixel whose span holds x's left edge; for
    // a whole scale N it is x / N, so every block is exactly N x N.
    s->column.resize(p.w);
    for (int x = 0; x < p.w; ++x)
        s->column[x] = static_cast<int>(static_cast<long long>(x) * p.src_w / p.scaled_w);
    s->row.resize(p.h);
    for (int y = 0; y < p.h; ++y)
        s->row[y] = static_cast<int>(static_cast<long long>(y) * p.src_h / p.scaled_h);
    if (s->whole) // a cut may end inside a block
        s->blocks = p.w / s->whole, s->trail = p.w % s->whole;
    return true;
}

bool prepare_scaler(Scaler *s, int bytes, int src_w, int src_h, int dst_w, int dst_h)
{
    Placement whole{};
    whole.w = whole.scaled_w = dst_w, whole.h = whole.scaled_h = dst_h;
    whole.src_w = src_w, whole.src_h = src_h;
    return prepare_scaler(s, bytes, whole);
}

namespace {

// One pixel of Bytes bytes; memcpy of a constant size compiles to one move.
template <int Bytes> inline void put(uint8_t *d, const uint8_t *s)
{
    std::memcpy(d, s, Bytes);
}

#ifdef SCALE_SSE2
// The pixels of p (2 or 4 bytes each) N times each, N a power of 2, stored
// at dst on: each halving interleaves a vector with itself.
template <int Bytes, int N> inline void stretch(__m128i p, uint8_t *&dst)
{
    if constexpr (N == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), p);
        dst += 16;
    } else if constexpr (Bytes == 4) {
        stretch<Bytes, N / 2>(_mm_unpacklo_epi32(p, p), dst);
        stretch<Bytes, N / 2>(_mm_unpackhi_epi32(p, p), dst);
    } else {
        stretch<Bytes, N / 2>(_mm_unpacklo_epi16(p, p), dst);
        stretch<Bytes, N / 2>(_mm_unpackhi_epi16(p, p), dst);
    }
}
#endif

// A target row from source row src: each pixel N times (a whole scale).
// NOTE: N known at compile time lets the compiler widen whole vectors.
template <int Bytes, int N> void widen_by(const uint8_t *src, int src_w, uint8_t *dst)
{
#ifdef SCALE_SSE2
    if constexpr ((Bytes == 2 || Bytes == 4) && (N & (N - 1)) == 0) { // a vector of pixels at a time
        constexpr int per = 16 / Bytes;
        int x = 0;
        for (; x + per <= src_w; x += per, src += 16)
            stretch<Bytes, N>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src)), dst);
        for (; x < src_w; ++x, src += Bytes)
            for (int k = 0; k < N; ++k, dst += Bytes)
                put<Bytes>(dst, src);
        return;
    }
    if constexpr (Bytes == 4 && N == 3) { // a b c d: a a a b, b b c c, c d d d
        int x = 0;
        for (; x + 4 <= src_w; x += 4, src += 16, dst += 48) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 32), _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
        }
        for (; x < src_w; ++x, src += 4)
            for (int k = 0; k < 3; ++k, dst += 4)
                put<4>(dst, src);
        return;
    }
#endif
    if (Bytes == 4 && N % 2 == 0) { // pairs of pixels as one 8-byte store
        for (int x = 0; x < src_w; ++x, src += 4) {
            uint32_t p;
            std::memcpy(&p, src, 4);
            const uint64_t pair = p | static_cast<uint64_t>(p) << 32;
            for (int k = 0; k < N / 2; ++k, dst += 8)
                std::memcpy(dst, &pair, 8);
        }
        return;
    }
    if (Bytes == 2 && N % 2 == 0) {
        for (int x = 0; x < src_w; ++x, src += 2) {
            uint16_t p;
            std::memcpy(&p, src, 2);
            const uint32_t pair = p | static_cast<uint32_t>(p) << 16;
            for (int k = 0; k < N / 2; ++k, dst += 4)
                std::memcpy(dst, &pair, 4);
        }
        return;
    }
    for (int x = 0; x < src_w; ++x, src += Bytes)
        for (int k = 0; k < N; ++k, dst += Bytes)
            put<Bytes>(dst, src);
}

template <int Bytes> void widen(const uint8_t *src, int src_w, int n, uint8_t *dst)
{
    switch (n) {
    case 2: widen_by<Bytes, 2>(src, src_w, dst); return;
    case 3: widen_by<Bytes, 3>(src, src_w, dst); return;
    case 4: widen_by<Bytes, 4>(src, src_w, dst); return;
    default: break;
    }
    for (int x = 0; x < src_w; ++x, src += Bytes)
        for (int k = 0; k < n; ++k, dst += Bytes)
            put<Bytes>(dst, src);
}

// A target row from source row src through the column table (any size).
template <int Bytes> void pick(const uint8_t *src, const int *column, int dst_w, uint8_t *dst)
{
    for (int x = 0; x < dst_w; ++x, dst += Bytes)
        put<Bytes>(dst, src + column[x] * Bytes);
}

template <int Bytes> void scale_rows(const Scaler &s, const uint8_t *src, int src_pitch, uint8_t *dst, int dst_pitch)
{
    const std::size_t row_bytes = static_cast<std::size_t>(s.dst_w) * Bytes;
    const uint8_t *made = nullptr; // the last target row made, and the source row it came from
    int made_from = -1;
    for (int y = 0; y < s.dst_h; ++y, dst += dst_pitch) {
        const int from = s.row[y];
        if (from == made_from) { // the rows of one block: copies of its first
            std::memcpy(dst, made, row_bytes);
            continue;
        }
        const uint8_t *line = src + static_cast<std::ptrdiff_t>(from) * src_pitch;
        if (s.whole == 1) {
            std::memcpy(dst, line, row_bytes);
        } else if (s.whole > 1) {
            widen<Bytes>(line, s.blocks, s.whole, dst);
            uint8_t *to = dst + static_cast<std::ptrdiff_t>(s.blocks) * s.whole * Bytes;
            for (int k = 0; k < s.trail; ++k, to += Bytes)
                put<Bytes>(to, line + s.blocks * Bytes);
        } else {
            pick<Bytes>(line, s.column.data(), s.dst_w, dst);
        }
        made = dst, made_from = from;
    }
}

} // namespace

void scale_frame(const Scaler &s, const uint8_t *src, int src_pitch, uint8_t *dst, int dst_pitch)
{
    switch (s.bytes) {
    case 1: scale_rows<1>(s, src, src_pitch, dst, dst_pitch); break;
    case 2: scale_rows<2>(s, src, src_pitch, dst, dst_pitch); break;
    case 3: scale_rows<3>(s, src, src_pitch, dst, dst_pitch); break;
    case 4: scale_rows<4>(s, src, src_pitch, dst, dst_pitch); break;
    default: break;
    }
}
