// Character values shared by the text streams and the converter.
#pragma once

namespace tab2fixed {

// The value get() returns once the text has ended; never a byte value (0-255).
inline constexpr int END_OF_INPUT = -1;

inline constexpr int TAB = 0x09;
inline constexpr int LF = 0x0A;
inline constexpr int FF = 0x0C;
inline constexpr int CR = 0x0D;
inline constexpr int SUB = 0x1A;  // Ctrl-Z: the end of a DOS text
inline constexpr int SPACE = 0x20;

// True for the characters "0" to "9" only: no byte from 0x80 up, and not
// END_OF_INPUT.
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// True for SPACE and TAB.
constexpr bool is_blank(int c) { return c == SPACE || c == TAB; }

}  // namespace tab2fixed
