// scale.cpp: nearest-neighbour copies of the frame, and its place in a target.
#include "scale.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__SSE2__) && OMSS_SIMD
#define SCALE_SSE2
#include <immintrin.h>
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

namespace {

constexpr int MOST_LOADS = 4; // a group's source bytes: beyond 64 (shrunk to a quarter), a column at a time

// Whether to shrink rows of src_w pixels with shuffles, and the groups'
// starts and masks if so.
void prepare_groups(Scaler *s, int src_w)
{
    s->loads = 0;
    s->pairs = false;
    s->starts.clear();
    s->picks.clear();
#ifdef SCALE_SSE2
    const int bytes = s->bytes, per = 16 / bytes, groups = s->dst_w / per;
    if ((bytes != 2 && bytes != 4) || s->scale || s->dst_w >= src_w || groups == 0 ||
        !__builtin_cpu_supports("ssse3"))
        return;
    int loads = 1;
    for (int g = 0; g < groups; ++g) {
        const int span = (s->column[g * per + per - 1] - s->column[g * per] + 1) * bytes;
        loads = std::max(loads, (span + 15) / 16);
    }
    if (loads > MOST_LOADS || src_w * bytes < 16 * loads)
        return;
    s->starts.resize(groups);
    s->picks.assign(static_cast<std::size_t>(groups) * loads * 16, 0x80); // 0x80: a zero byte
    for (int g = 0; g < groups; ++g) {
        const int start = s->column[g * per] * bytes;
        // NOTE: the last groups' loads may reach past the row: they start back.
        s->starts[g] = std::min(start, src_w * bytes - 16 * loads);
        for (int j = 0; j < 16; ++j) {
            const int from = s->column[g * per + j / bytes] * bytes + j % bytes - s->starts[g];
            s->picks[(static_cast<std::size_t>(g) * loads + from / 16) * 16 + j] = static_cast<uint8_t>(from % 16);
        }
    }
    s->loads = loads;
    s->pairs = __builtin_cpu_supports("avx2");
#else
    (void)src_w;
#endif
}

} // namespace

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
    assert(p.scale == 0 || (p.scaled_w == p.src_w * p.scale && p.scaled_h == p.src_h * p.scale));
    s->scale = p.scale;
    // NOTE: x * src / scaled is the pixel whose span holds x's left edge; for
    // an integer scale N it is x / N, so every square is exactly N x N.
    s->column.resize(p.w);
    for (int x = 0; x < p.w; ++x)
        s->column[x] = static_cast<int>(static_cast<long long>(x) * p.src_w / p.scaled_w);
    s->row.resize(p.h);
    for (int y = 0; y < p.h; ++y)
        s->row[y] = static_cast<int>(static_cast<long long>(y) * p.src_h / p.scaled_h);
    if (s->scale) // a cut may end inside a square
        s->widened = p.w / s->scale, s->rest = p.w % s->scale;
    s->line.assign(s->scale > 1 ? static_cast<std::size_t>(p.w) * bytes : 0, 0);
    prepare_groups(s, p.src_w);
    return true;
}

Placement stretch_frame(int src_w, int src_h, int dst_w, int dst_h)
{
    Placement p{};
    p.w = p.scaled_w = dst_w, p.h = p.scaled_h = dst_h;
    p.src_w = src_w, p.src_h = src_h;
    const int n = src_w > 0 ? dst_w / src_w : 0;
    p.scale = n >= 1 && dst_w == n * src_w && dst_h == n * src_h ? n : 0;
    return p;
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

// A target row from source row src: each pixel N times (an integer scale).
// NOTE: N known at compile time lets the compiler widen full vectors.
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

// A target row from source row src through the column table (any size),
// from target column x on.
template <int Bytes> void pick(const uint8_t *src, const int *column, int x, int dst_w, uint8_t *dst)
{
    for (dst += x * Bytes; x < dst_w; ++x, dst += Bytes)
        put<Bytes>(dst, src + column[x] * Bytes);
}

#ifdef SCALE_SSE2
// Rows narrower target rows from as many source rows, 16 bytes a group: the
// OR of Loads lots of 16 source bytes, each shuffled by its mask. NOTE: the
// rows share the groups' starts and masks, loaded once for them all.
template <int Loads, int Rows>
__attribute__((target("ssse3"))) void shrink(const Scaler &s, const uint8_t *const (&src)[Rows],
                                            uint8_t *const (&dst)[Rows], int g)
{
    const int *start = s.starts.data();
    const __m128i *pick = reinterpret_cast<const __m128i *>(s.picks.data()) + g * Loads;
    const int groups = static_cast<int>(s.starts.size());
    for (; g < groups; ++g, pick += Loads) {
        __m128i mask[Loads];
        for (int k = 0; k < Loads; ++k)
            mask[k] = _mm_loadu_si128(pick + k);
#pragma GCC unroll 4
        for (int r = 0; r < Rows; ++r) {
            const uint8_t *from = src[r] + start[g];
            __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), mask[0]);
            for (int k = 1; k < Loads; ++k)
                v = _mm_or_si128(v, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16 * k)),
                                                     mask[k]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst[r] + 16 * g), v);
        }
    }
}

// 16 bytes from low and 16 from high, side by side.
__attribute__((target("avx2"))) inline __m256i two(const uint8_t *high, const uint8_t *low)
{
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(high), reinterpret_cast<const __m128i *>(low));
}

// The same, two groups at a time where the processor has AVX2: each half of
// a 32-byte register from its own group's source, as the shuffle keeps to
// its half. Returns the first group it leaves.
template <int Loads, int Rows>
__attribute__((target("avx2"))) int shrink_pairs(const Scaler &s, const uint8_t *const (&src)[Rows],
                                                 uint8_t *const (&dst)[Rows])
{
    const int *start = s.starts.data();
    const uint8_t *pick = s.picks.data();
    const int pairs = static_cast<int>(s.starts.size()) / 2;
    for (int p = 0; p < pairs; ++p, pick += 32 * Loads) {
        __m256i mask[Loads];
        for (int k = 0; k < Loads; ++k)
            mask[k] = two(pick + 16 * (Loads + k), pick + 16 * k);
#pragma GCC unroll 4
        for (int r = 0; r < Rows; ++r) {
            const uint8_t *low = src[r] + start[2 * p], *high = src[r] + start[2 * p + 1];
            __m256i v = _mm256_shuffle_epi8(two(high, low), mask[0]);
            for (int k = 1; k < Loads; ++k)
                v = _mm256_or_si256(v, _mm256_shuffle_epi8(two(high + 16 * k, low + 16 * k), mask[k]));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst[r] + 32 * p), v);
        }
    }
    return 2 * pairs;
}

template <int Loads, int Rows>
void shrink_all(const Scaler &s, const uint8_t *const (&src)[Rows], uint8_t *const (&dst)[Rows])
{
    shrink<Loads, Rows>(s, src, dst, s.pairs ? shrink_pairs<Loads, Rows>(s, src, dst) : 0);
}
#endif

// Rows narrower target rows from as many source rows: by the groups, then
// the columns they leave.
template <int Bytes, int Rows>
void narrow(const Scaler &s, const uint8_t *const (&src)[Rows], uint8_t *const (&dst)[Rows])
{
    int x = 0;
#ifdef SCALE_SSE2
    switch (s.loads) {
    case 1: shrink_all<1, Rows>(s, src, dst); break;
    case 2: shrink_all<2, Rows>(s, src, dst); break;
    case 3: shrink_all<3, Rows>(s, src, dst); break;
    case 4: shrink_all<4, Rows>(s, src, dst); break;
    default: break;
    }
    x = static_cast<int>(s.starts.size()) * 16 / Bytes;
#endif
    for (int r = 0; r < Rows; ++r)
        pick<Bytes>(src[r], s.column.data(), x, s.dst_w, dst[r]);
}

// A row made in s.line, n bytes, to dst: with stores that go past the
// caches where the processor has SSE2 (aligned ones, so the ends go apart).
inline void put_row(uint8_t *dst, const uint8_t *src, std::size_t n)
{
#ifdef SCALE_SSE2
    const std::size_t head = std::min(n, (16 - reinterpret_cast<std::uintptr_t>(dst) % 16) % 16);
    std::memcpy(dst, src, head);
    dst += head, src += head, n -= head;
    for (; n >= 64; n -= 64, dst += 64, src += 64)
        for (int k = 0; k < 64; k += 16)
            _mm_stream_si128(reinterpret_cast<__m128i *>(dst + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k)));
    for (; n >= 16; n -= 16, dst += 16, src += 16)
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i *>(src)));
#endif
    std::memcpy(dst, src, n);
}

template <int Bytes> void scale_rows(const Scaler &s, const uint8_t *src, int src_pitch, uint8_t *dst, int dst_pitch)
{
    const std::size_t row_bytes = static_cast<std::size_t>(s.dst_w) * Bytes;
    const uint8_t *made = nullptr; // the last target row made, and the source row it came from
    int made_from = -1;
    const auto line = [&](int y) { return src + static_cast<std::ptrdiff_t>(s.row[y]) * src_pitch; };
    for (int y = 0; y < s.dst_h; ++y, dst += dst_pitch) {
        const int from = s.row[y];
        if (from == made_from) { // the rows of one square: copies of its first
            if (s.scale > 1)
                put_row(dst, made, row_bytes);
            else
                std::memcpy(dst, made, row_bytes);
            continue;
        }
        if (s.scale == 1) {
            std::memcpy(dst, line(y), row_bytes);
        } else if (s.scale > 1) {
            uint8_t *wide = s.line.data();
            widen<Bytes>(line(y), s.widened, s.scale, wide);
            uint8_t *to = wide + static_cast<std::ptrdiff_t>(s.widened) * s.scale * Bytes;
            for (int k = 0; k < s.rest; ++k, to += Bytes)
                put<Bytes>(to, line(y) + s.widened * Bytes);
            put_row(dst, wide, row_bytes);
            made = wide, made_from = from;
            continue;
        } else if (s.loads && y + 3 < s.dst_h && s.row[y + 1] != from && s.row[y + 2] != s.row[y + 1] &&
                   s.row[y + 3] != s.row[y + 2]) { // four new rows at once
            narrow<Bytes, 4>(s, {line(y), line(y + 1), line(y + 2), line(y + 3)},
                             {dst, dst + dst_pitch, dst + 2 * dst_pitch, dst + 3 * dst_pitch});
            y += 3, dst += 3 * dst_pitch;
        } else {
            narrow<Bytes, 1>(s, {line(y)}, {dst});
        }
        made = dst, made_from = s.row[y];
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
#ifdef SCALE_SSE2
    _mm_sfence(); // the streamed rows in memory before the display reads them
#endif
}
