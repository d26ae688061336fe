// The patterns of the husky configuration (fidoconfig): the area tags of an
// "AreaGroup" line and the right side of "=~" and "!~" in "if" lines. They
// are matched as the tosser's configuration library matches them, since the
// tosser decides by them where it puts the mail:
//
//   *       any run of characters, none included
//   ?       any one character
//   #       one digit
//   [set]   one character of the set: characters and ranges ("[a-z0-9_]");
//   [!set]  one character not in it ('^' is no negation, just a member).
//           A ']' right after "[" or "[!" is a member, and so is a '-' that
//           comes first or last; a range whose ends are the wrong way round
//           ("[z-a]") holds nothing. Inside the set a backslash takes the
//           next character as it is ("[\]]", "[a\-z]"). A '[' with no ']'
//           after it is a plain character.
//   \c      the character c itself, whatever it is ("ru\.*", "\*", "\[")
//   other   the character itself
//
// Plain characters compare without regard to ASCII case ("ru.*" matches
// "RU.FIDO"); set members, ranges and escaped characters compare exactly,
// byte for byte ("[a-z]*" and "\r*" do not match "RU.FIDO"). Ranges order
// bytes as signed chars, as the tosser's library does on PCs and Windows:
// 0x80 to 0xFF first, then 0x00 to 0x7F. Every element but '*' stands for
// exactly one character: a set, an escape, '?' or '#' never matches the end
// of the text, and a backslash that ends the pattern matches nothing.
//
// A configuration line is variable-expanded before its patterns are seen,
// and "[NAME]" is a variable there: a set is written with the escape "[[]"
// for its '[' ("[[]a-z]*" is the pattern "[a-z]*").
#ifndef SKEINDO_CONFIG_FIDOCONFIG_PATTERN_H_
#define SKEINDO_CONFIG_FIDOCONFIG_PATTERN_H_

namespace skeindo {

// Whether the whole of text matches pattern (both NUL-terminated).
bool MatchWildcard(const char* pattern, const char* text);

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_FIDOCONFIG_PATTERN_H_
