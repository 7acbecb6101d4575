// The one rule for texts that come from outside (device names and messages, labels) on
// their way out of the program: to the window, a terminal, a CSV or JSON file, a message.
//
// No character that acts instead of showing leaves raw: the C0 and C1 controls and DEL
// (terminal escapes, backspace), the bidirectional controls (a name that reads
// "Good exe.jpg1" but is "Good \u202E1gpj.exe"), the zero-width characters, and the line and
// paragraph separators. The visible form (visibleText) writes them as \xXX below U+0080
// and \uXXXX above, the backslash as \\, and LF, CR and tab as \n, \r and \t; JSON writes
// them as \uXXXX escapes, which a reader turns back into the character itself.
//
// CSV cells are always in the visible form. A cell whose text starts with =, +, -, @, tab
// or CR gets a leading ' as well (OWASP's rule against formula injection), so that a
// spreadsheet shows it as text; CsvCells::Raw leaves that prefix out for scripts that want
// the text as it came (still without raw controls).
#pragma once

#include <string_view>

namespace zelk {

// True for a code point that must not leave the program raw (above).
bool mustEscape(char32_t point);

enum class CsvCells { FormulaGuarded, Raw };
// True when a spreadsheet could take the text for a formula: it starts with one of
// = + - @ tab CR.
bool startsLikeFormula(std::string_view text);

}  // namespace zelk
