// Finding the first of a range of bytes and a few more in a span of a
// stream buffer: thirty-two bytes at a time where the processor has SSE2
// (every x86-64 does), one at a time elsewhere. Both paths give the same
// answer; the scalar twin is always compiled so that tests can hold the
// two side by side.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(TAB2FIXED_SCALAR)
#include <emmintrin.h>
#define TAB2FIXED_SSE2 1
#endif

namespace tab2fixed {

// The bytes past the end of its span that find_first_in() may read; its
// Safety list below says which and why.
inline constexpr std::size_t SCAN_READS_PAST_END = 32;

namespace scalar {

// Returns the first position in [p, end) that holds a byte from `low` to
// `high` or one of `bytes`, or end; reads nothing outside [p, end).
template <std::same_as<char8_t>... Bytes>
const char8_t* find_first_in(const char8_t* p, const char8_t* end, char8_t low, char8_t high, Bytes... bytes) {
  while (p < end && (*p < low || *p > high) && ((*p != bytes) && ...)) ++p;
  return p;
}

}  // namespace scalar

#if TAB2FIXED_SSE2

// Returns the first position in [p, end) that holds a byte from `low` to
// `high` (high - low < 127) or one of `bytes`, or end.
//
// # Safety
// - It reads [p, end + SCAN_READS_PAST_END) at most, and nothing before p.
//   Each step loads the thirty-two bytes from p, and a step starts at an
//   address no later than end: at end itself only when the span is empty,
//   whose step then reads all thirty-two bytes past it. Testing for the
//   empty span first would spare that one byte at the cost of a compare on
//   every scan (one percent more instructions per input byte).
// - The caller guarantees p <= end and that those bytes can be read: a
//   TextInput's spans have its buffer's slack after them (BUFFER_SLACK,
//   the one statement of what the buffers hold past their end).
// - What lies past end may hold anything: its bits are cleared before any
//   is looked at, so it is read but never found.
//
// The idea: each step takes the thirty-two bytes from p as two chunks of
// sixteen and packs the matches into one bit per byte. The range takes two
// operations whatever its width: adding 0x80 - low moves it to the bottom
// of the signed bytes, where one signed compare finds it. The span between
// two stops is almost always shorter than one step, so the scan is one
// step with no tail: its branch goes the same way nearly every time.
//   loop:
//     mask = matches in p[0..32), bit i for p[i]
//     if end - p < 32: clear the bits from end - p up
//     if mask: return p + lowest set bit
//     if end - p <= 32: return end
//     p += 32
template <std::same_as<char8_t>... Bytes>
[[gnu::always_inline]] inline const char8_t* find_first_in(const char8_t* p, const char8_t* end, char8_t low,
                                                           char8_t high, Bytes... bytes) {
  static_assert(SCAN_READS_PAST_END == 32, "a step taken at end reads thirty-two bytes past it");
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - low));
  const __m128i above = _mm_set1_epi8(static_cast<char>(0x80 + (high - low) + 1));
  const __m128i sought[] = {_mm_set1_epi8(static_cast<char>(bytes))...};
  const auto matches = [&](const char8_t* at) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i found = _mm_cmplt_epi8(_mm_add_epi8(chunk, shift), above);
    for (const __m128i& byte : sought) found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, byte));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
  };
  for (;;) {
    std::uint32_t mask = matches(p) | matches(p + 16) << 16;
    const std::ptrdiff_t left = end - p;
    if (left < 32) mask &= (std::uint32_t{1} << left) - 1;
    if (mask != 0) return p + __builtin_ctz(mask);
    if (left <= 32) return end;
    p += 32;
  }
}

#else

using scalar::find_first_in;

#endif

}  // namespace tab2fixed
