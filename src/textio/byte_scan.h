// Finding the first of a few chosen bytes in a span: sixteen bytes at a
// time where the processor has SSE2 (every x86-64 does), one at a time
// elsewhere. Both paths give the same answer; the scalar twin is always
// compiled so that tests can hold the two side by side.
#pragma once

#include <concepts>

#if defined(__SSE2__) && !defined(TAB2FIXED_SCALAR)
#include <emmintrin.h>
#define TAB2FIXED_SSE2 1
#endif

namespace tab2fixed {

namespace scalar {

// Returns the first position in [p, end) that holds one of `bytes`, or end.
template <std::same_as<char8_t>... Bytes>
const char8_t* find_first_of(const char8_t* p, const char8_t* end, Bytes... bytes) {
  while (p < end && ((*p != bytes) && ...)) ++p;
  return p;
}

}  // namespace scalar

#if TAB2FIXED_SSE2

// Returns the first position in [p, end) that holds one of `bytes`, or end:
// each chunk of sixteen is compared with every byte at once, and the lowest
// set bit of the combined mask is the offset.
template <std::same_as<char8_t>... Bytes>
const char8_t* find_first_of(const char8_t* p, const char8_t* end, Bytes... bytes) {
  const __m128i sought[] = {_mm_set1_epi8(static_cast<char>(bytes))...};
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i matches = _mm_setzero_si128();
    for (const __m128i& byte : sought) matches = _mm_or_si128(matches, _mm_cmpeq_epi8(chunk, byte));
    if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(matches))) return p + __builtin_ctz(mask);
  }
  return scalar::find_first_of(p, end, bytes...);
}

#else

using scalar::find_first_of;

#endif

}  // namespace tab2fixed
