// The line syntax of the husky configuration (fidoconfig), as pure functions
// over text: comments, continuation lines, words, [VAR] expansion and the
// conditions of "if" lines (the patterns are in fidoconfig_pattern.h).
//
// Comments: a line whose first non-blank character is the comment character
// is a comment; elsewhere the comment character starts a comment only with a
// blank or tab before it and a blank, tab or the line end after it ("a # b").
// The comment character is '#' until a "CommentChar" line changes it to one
// of ! # $ % ;.
#ifndef SKEINDO_CONFIG_FIDOCONFIG_TEXT_H_
#define SKEINDO_CONFIG_FIDOCONFIG_TEXT_H_

#include <string>
#include <utility>
#include <vector>

namespace skeindo {

constexpr char kDefaultCommentChar = '#';
// The characters "CommentChar" accepts.
constexpr char kCommentChars[] = "!#$%;";

// A physical line that ends in a blank and a backslash continues on the next
// one: removes the backslash (the blank stays) and returns true.
bool JoinsNextLine(std::string* line);

// Removes blanks and tabs at the start, the comment, and blanks, tabs and
// other white space at the end.
void StripComment(std::string* line, char comment_char);

// The blank- or tab-separated words of a line.
std::vector<std::string> SplitWords(const std::string& line);

// The text without white space at either end.
std::string Trimmed(const std::string& text);

// The text after the line's first word, without surrounding white space.
std::string RestOfLine(const std::string& line);

// A value with one pair of surrounding double quotes removed, if it has them.
std::string Unquoted(const std::string& value);

// The variables of one reading: those set by "set" lines and the predefined
// ones, names compared without regard to ASCII case; then the environment.
class FidoVariables {
 public:
  // The predefined variables: OS (HuskyOsName()), module ("hpt", the
  // tosser's name, so "if [module]==hpt" parts are read), and the escapes
  // [[] [`] ["] ['] and [#] (the comment character) for those characters.
  FidoVariables();

  // Sets a variable; an empty value removes it.
  void Set(const std::string& name, const std::string& value);
  // Looks a name up among the variables, then in the environment. False when
  // it is neither (a set variable is never empty).
  bool Get(const std::string& name, std::string* value) const;
  // A "CommentChar" line: the old character's escape goes, the new one's
  // comes.
  void ChangeCommentChar(char old_char, char new_char);

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

// Replaces each [NAME] by the variable's value, or by nothing when it is not
// defined. A '[' with no ']' after it stays as it is. Backquoted commands are
// never run: their text stays as written.
std::string ExpandVariables(const std::string& line,
                            const FidoVariables& variables);

// The condition of an "if" or "elseif" line, after expansion: an optional
// "not", then two operands around "==" (equal), "!=" (not equal), "=~" or
// "!~". "==" and "!=" compare without regard to ASCII case; "=~" and "!~"
// match the left operand against the pattern on the right (MatchWildcard).
// "=~" is true when the left operand does NOT match the pattern and "!~"
// when it does: the reverse of what the operators suggest, but what the
// tosser's configuration library has done for many years, and the tosser is
// what fills the bases. Blanks around the operands do not count; an operator
// inside double quotes is no operator. A condition without an operator is true
// (false after "not").
bool EvaluateCondition(const std::string& condition);

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_FIDOCONFIG_TEXT_H_
