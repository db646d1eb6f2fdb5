// Sixteen bytes at a time: the converter passes over plain text in blocks of
// 16 bytes, and looks at single bytes only where a block holds one that
// matters. SSE2 gathers the bytes a comparison found; elsewhere, or with
// FOLIO_PORTABLE_BLOCKS defined, a portable form of the same does.
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/byte_classes.h"
#include "convert/layout_limits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && !defined(FOLIO_PORTABLE_BLOCKS)
/// The build scans its blocks with SSE2.
#define FOLIO_SSE2_BLOCKS 1
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(FOLIO_PORTABLE_BLOCKS) && \
    !defined(FOLIO_NO_AVX2)
#include <immintrin.h>
/// Processors that have AVX2 classify 32 bytes at a time, chosen when a run
/// starts; the build runs on every processor with SSE2.
#define FOLIO_AVX2 1
#endif

namespace folio {

typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef signed char SignedBytes16 __attribute__((vector_size(16)));

inline Bytes16 load16(const unsigned char* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store16(unsigned char* p, Bytes16 v) { std::memcpy(p, &v, sizeof v); }

/// The top bit of each of the 16 bytes, the first byte in the lowest bit. A
/// comparison gives 0xFF or 0 a byte, so this is the set of bytes for which it
/// held. The portable form is built everywhere, so that tests hold it to the
/// same table as the form the build uses.
inline unsigned mask16_portable(Bytes16 v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    const auto gather = [](uint64_t x) {
        return static_cast<unsigned>((((x & 0x8080808080808080ULL) >> 7) * 0x0102040810204080ULL) >>
                                     56);
    };
    return gather(halves[0]) | gather(halves[1]) << 8;
}

inline unsigned mask16(Bytes16 v) {
#if defined(FOLIO_SSE2_BLOCKS)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v)));
#else
    return mask16_portable(v);
#endif
}

/// The bytes of the 16 at p that a plain line cannot hold, as the table of
/// byte classes says: those outside the range of plain bytes and the holes in
/// it. Moved by the range's shift, the plain range is exactly the signed bytes
/// up to its moved end, so one comparison finds all but the holes.
inline unsigned special_bytes_portable(const unsigned char* p) {
    const Bytes16 b = load16(p);
    const SignedBytes16 moved =
        reinterpret_cast<SignedBytes16>(b + kPlainRange.shift());  // wraps, unsigned
    Bytes16 special = reinterpret_cast<Bytes16>(moved > kPlainRange.moved_high());
    for (int k = 0; k < kPlainRange.holeCount; ++k) {
        special |= reinterpret_cast<Bytes16>(b == kPlainRange.holes[k]);
    }
    return mask16_portable(special);
}

#if defined(__SSE2__)
/// The same with SSE2.
inline unsigned special_bytes_sse2(const unsigned char* p) {
    // Written out, and the limit hidden from the optimiser, which would
    // otherwise turn the one comparison into a comparison and a negation.
    __m128i limit = _mm_set1_epi8(kPlainRange.moved_high());
#if defined(__GNUC__)
    __asm__("" : "+x"(limit));
#endif
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i moved = _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(kPlainRange.shift())));
    __m128i special = _mm_cmpgt_epi8(moved, limit);
    for (int k = 0; k < kPlainRange.holeCount; ++k) {
        const __m128i hole = _mm_set1_epi8(static_cast<char>(kPlainRange.holes[k]));
        special = _mm_or_si128(special, _mm_cmpeq_epi8(b, hole));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}
#endif

/// The form of special_bytes that the build uses.
inline unsigned special_bytes(const unsigned char* p) {
#if defined(FOLIO_SSE2_BLOCKS)
    return special_bytes_sse2(p);
#else
    return special_bytes_portable(p);
#endif
}

/// The same for the 64 bytes at p, the first byte in the lowest bit.
inline uint64_t special_bytes64(const unsigned char* p) {
    return uint64_t{special_bytes(p)} | uint64_t{special_bytes(p + 16)} << 16 |
           uint64_t{special_bytes(p + 32)} << 32 | uint64_t{special_bytes(p + 48)} << 48;
}

#if defined(FOLIO_AVX2)
/// The bytes of 32 that a plain line cannot hold, with AVX2.
__attribute__((target("avx2"))) inline __m256i special_bytes32_avx2(__m256i b, __m256i limit) {
    const __m256i shift = _mm256_set1_epi8(static_cast<char>(kPlainRange.shift()));
    __m256i special = _mm256_cmpgt_epi8(_mm256_add_epi8(b, shift), limit);
    for (int k = 0; k < kPlainRange.holeCount; ++k) {
        const __m256i hole = _mm256_set1_epi8(static_cast<char>(kPlainRange.holes[k]));
        special = _mm256_or_si256(special, _mm256_cmpeq_epi8(b, hole));
    }
    return special;
}

/// special_bytes64 with AVX2, for a function built for it.
__attribute__((target("avx2"))) inline uint64_t special_bytes64_avx2(const unsigned char* p) {
    __m256i limit = _mm256_set1_epi8(kPlainRange.moved_high());
    __asm__("" : "+x"(limit));  // see special_bytes_sse2
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(special_bytes32_avx2(low, limit)))} |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(special_bytes32_avx2(high, limit)))}
               << 32;
}
#endif

/// The set of the first `n` bytes (n at most 16).
inline unsigned first_bytes(int n) { return (1u << n) - 1; }

/// A table of what `rule` says of each byte value, made at compile time.
template <typename T, T (*rule)(unsigned)>
struct ByteTable {
    T of[256];
    constexpr ByteTable() : of() {
        for (unsigned c = 0; c < 256; ++c) of[c] = rule(c);
    }
};

}  // namespace folio
