// Text helpers used all over the program: field extraction, padding,
// replacement and number parsing.
//
// Texts are UTF-8. Positions are 1-based and, like lengths, count characters
// (a well-formed UTF-8 sequence is one character, a stray byte too), so no
// routine ever cuts a character in two; for ASCII text a character is a byte.
// Nothing here truncates a text to a fixed size, and nothing throws on bad
// positions or lengths: they are clamped, or give an empty text, as each
// routine says.
//
// Numbers are read without the locale ("." is the decimal separator whatever
// the user's language): see platform/numbers.h for the exact forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// Position of the first occurrence of `search` in `text`; 0 when it is absent
// or `search` is empty.
int At(std::string_view text, std::string_view search);

// The text preceded (PadL) or followed (PadR) by as many `ch` as needed to
// reach `len` characters; a text of `len` characters or more is cut to its
// first `len` characters. `len` <= 0 gives an empty text. A `ch` that is no
// Unicode character is written as U+FFFD.
std::string PadL(std::string_view text, int len, char32_t ch);
std::string PadR(std::string_view text, int len, char32_t ch);

// The text repeated n times; n <= 0 gives an empty text.
std::string Replicate(std::string_view text, int n);

// The text with `len` characters from `pos` removed and `insert` placed at
// `pos`. A `pos` below 1 is taken as 1, one past the end appends; a `len`
// beyond the end removes up to the end, a negative one removes nothing.
std::string Stuff(std::string_view text, int pos, int len, std::string_view insert);

// Up to `len` characters from `pos`. A `pos` below 1 is taken as 1; a `pos`
// past the end or a `len` <= 0 gives an empty text; fewer characters come
// back when the text ends first.
std::string Copy(std::string_view text, int pos, int len);

// Replaces occurrences of `search` by `replace`: the first `start` - 1
// occurrences are skipped, the next `count` are replaced. Not case-sensitive
// means ASCII letters are compared without case and the replacement is put in
// upper case (what the program has always done). Occurrences are found left
// to right in a copy where every skipped or replaced stretch is blanked out
// with "_", so a replacement that contains the search text is never searched
// again; a search text containing "_" could match such a blanked stretch.
// An empty search leaves the text as it is.
std::string StrTran(std::string_view text, std::string_view search, std::string_view replace,
                    bool caseSensitive, int start, int count);

// The text without leading and trailing blanks and control characters
// (ASCII 0..32 and 127).
std::string TRIMALL(std::string_view text);

// Upper-case copy. Only the ASCII letters a..z change: accented and other
// non-ASCII letters are left as they are, so the text keeps its length in
// bytes and positions found in the copy hold in the original.
std::string Upper(std::string_view text);

// The n-th field (1-based) of `text` split at the one-character separator
// `sep` (its first character; "," when `sep` is empty). Empty when n < 1 or
// the text has fewer fields. A whole line that needs all its fields is better
// split once with SplitFields than read field by field with Token.
std::string Token(std::string_view text, int n, std::string_view sep = ",");

// All the fields of `text`, split as Token splits: field i (0-based) of the
// result is Token(text, i + 1, sep). An empty text is one empty field. The
// views point into `text`, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view text, std::string_view sep = ",");

// Number of occurrences of the one-character separator (the number of
// fields is this + 1). `sep` is taken as Token takes it.
int NumToken(std::string_view text, std::string_view sep = ",");

// The trimmed folder path with a folder separator at its end. The separator
// added is the one the path already uses: "/" for a path that holds "/" and
// no "\", "\" otherwise (so "C:\Data" gives "C:\Data\" and "/opt/vk" gives
// "/opt/vk/"). A path already ending with "\" or "/" comes back trimmed and
// otherwise unchanged; an empty path gives "\".
std::string DirSlash(std::string_view folder);

// The first character is a digit 0..9 (false for an empty text).
bool IsDigit(std::string_view text);

// The trimmed text is a 64-bit integer (decimal, or "0x" hex).
bool Isinteger(std::string_view text);

// The trimmed text is a real number with "." as decimal separator (also an
// integer or a number with an exponent; never "inf" or "nan").
bool IsFloat(std::string_view text);

// The trimmed text as a 32-bit integer; 0 when it is empty, not an integer
// or out of the 32-bit range.
std::int32_t LVal(std::string_view text);

// The trimmed text as a 64-bit integer; 0 when it is not one.
std::int64_t lval64(std::string_view text);

// The trimmed text as a double with "." as decimal separator; 0 when it is
// not a number or too large for a double.
double FVal(std::string_view text);

} // namespace velkor
