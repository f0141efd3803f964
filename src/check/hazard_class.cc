/*
 * Holds the wording of the hazard report in one constant table and hands it out three ways: whole,
 * by Hazard value, or by name. The lookup by value uses the value as an index, while the lookup by
 * name walks the rows. Callers get views, references and pointers into the table, not copies;
 * these stay valid until the program ends. Nothing here changes at run time, so the functions may
 * be called in any order.
 */
#include "check/hazard_class.h"

#include <iterator>

namespace tab2fixed {
namespace {

// Fields are filled by position, and adjacent string literals join into one, so a comma left out
// between two fields would merge them. A hex escape takes in every hex digit after it; in the
// byte-order mark example the TAB sign ends the last one. A near miss may keep the suspect
// character in a harmless place: the second TAB of the FORMAT line stands outside any constant.
constexpr HazardClass CLASSES[] = {
    {Hazard::past_line_length, "past-line-length",
     "the conversion moves statement text across the line length, where fixed-form compilers stop "
     "reading: expanded TABs push it past, on a line the conversion cannot fit (text after a '!' "
     "inside a constant, which the conversion takes for a comment, or a line that tab form already "
     "runs past the line length), or a dropped blank after a continuation mark pulls text that tab "
     "form put past the line length within it",
     "continue the statement on another line before converting, or build, convert and check at a "
     "longer line length (gfortran -ffixed-line-length-132, --line-length=132)",
     "⇥CALL·SHOW('!',⇥⇥⇥⇥⇥⇥LENGTH,·WIDTH,·HEIGHT,·DEPTH)\n",
     "⇥CALL·SHOW(CHAR(33),⇥⇥⇥⇥⇥⇥LENGTH,·WIDTH,·HEIGHT,·DEPTH)\n"},
    {Hazard::padded_constant, "padded-constant",
     "a line ends inside a character constant continued on the next line, and the conversion moves "
     "that end, so the blanks a fixed-form reader pads it with change",
     "close the constant on this line and join the parts with //, or write the blanks meant into it",
     "⇥⇥PRINT·*,·'Z(I)=\n⇥1·X'\n", "⇥PRINT·*,·'Z(I)='\n⇥1·//·'X'\n"},
    {Hazard::tab_in_text, "tab-in-text",
     "a TAB inside a character or Hollerith constant is expanded or dropped, so the text changes",
     "write the TAB as CHAR(9), joined with //, before converting, or accept the SPACEs",
     "⇥S·=·'A⇥B'\n", "10⇥FORMAT·(I5,⇥F10.3)\n"},
    {Hazard::blank_dropped_in_text, "blank-dropped-in-text",
     "the SPACE or TAB after a continuation mark is dropped from a character constant open from the "
     "line before",
     "move the blank to the end of the line before, or write a second blank after the mark",
     "⇥S·=·'AB\n⇥1·CD'\n", "⇥S·=·'AB'·//\n⇥1·'CD'\n"},
    {Hazard::bang_blank_in_text, "bang-blank-in-text",
     "a blank right before '!' inside a character constant is changed by the rules that line up "
     "comments",
     "write the '!' as CHAR(33), joined with //, or put no blank right before it",
     "⇥S·=·'X·!Y'\n", "⇥X·=·1·!·note\n"},
    {Hazard::letter_mark, "letter-mark",
     "a character other than a digit or blank after the label's TAB, followed by a TAB, becomes a "
     "continuation mark, where tab-form compilers read a new statement",
     "put a SPACE between the label's TAB and the statement's first word, or join the two lines if "
     "a continuation was meant",
     "⇥X·=·1\n⇥A⇥B·=·1\n", "⇥A·B·=·1\n"},
    {Hazard::zero_mark, "zero-mark",
     "a 0 right after the label's TAB lands in column 6, which makes an initial line; tab-form "
     "compilers reject it",
     "remove the 0, or write a 1 to 9 if a continuation was meant", "⇥0·W·=·1\n", "⇥W·=·0\n"},
    {Hazard::not_tab_form, "not-tab-form",
     "the file holds NUL bytes or starts with a byte-order mark: it is no tab-form text, and is not "
     "checked further",
     "convert UTF-16 or UTF-8 with a byte-order mark to plain 8-bit text first, or leave binary "
     "files out of the check",
     "\xEF\xBB\xBF⇥X·=·1\n", "⇥X·=·'\xC3\xA9'\n"},
};

// hazard_class() finds a record by its Hazard value, so the table holds
// one row for each, in the order of the enumeration.
constexpr bool in_enumeration_order() {
  for (std::size_t i = 0; i < std::size(CLASSES); ++i) {
    // Swapping the first two rows would put value 1 at index 0, and the result would be false.
    if (static_cast<std::size_t>(CLASSES[i].hazard) != i) return false;
  }
  return true;
}
static_assert(std::size(CLASSES) == HAZARD_COUNT && in_enumeration_order(), "one row for every Hazard, in order");

}  // namespace

std::span<const HazardClass, HAZARD_COUNT> hazard_classes() { return std::span<const HazardClass, HAZARD_COUNT>(CLASSES); }

// The value is the index, with no search or range test, so a row's position matters: zero_mark is
// 6 and reads the seventh row.
const HazardClass& hazard_class(Hazard hazard) { return CLASSES[static_cast<std::size_t>(hazard)]; }

// The whole name must match, case included: "TAB-IN-TEXT" or an empty name gives nullptr, which
// the caller has to test for.
const HazardClass* find_hazard_class(std::string_view name) {
  // Iterating by reference matters, because the address returned must be that of the table's row
  // and not of a loop copy.
  for (const HazardClass& record : CLASSES) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

}  // namespace tab2fixed
