/*
 * Turns the UTF-8 text of a window description into a tree of DescNode by recursive descent. The
 * text is decoded to code points first, then the lexer cuts one token at a time as the parser asks
 * for it, and the parser decides what to build from a single token of lookahead. Malformed input
 * at any stage throws DescSyntaxError with a line number, so a caller gets a complete tree or
 * none. Each call works on its own parser, and nothing is kept between calls.
 */
#include "ui/form_desc.h"

#include <limits>

namespace ui {

namespace {

// Deep enough for any window, shallow enough that a runaway text cannot
// exhaust the stack of the recursive descent.
constexpr int kMaxDepth = 64;

std::string LineMessage(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// Being noreturn, it lets functions such as Next and ParseValue end in a failure without a dummy
// return value.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw DescSyntaxError(line, what);
}

// The whole text is decoded up front, so that every later step works on
// code points and a bad byte is reported however far it hides in a comment.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      // Lines are counted here for decoding errors only; the lexer counts them again for its own
      // tokens.
      if (lead == '\n') ++line;
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes. Bytes C3 A9 give 3 from the lead, then
    // (3 << 6) | 0x29 = 0xE9, which is above 0x80 and so accepted.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
      minimum = 0x10000;
    } else {
      Fail(line, "invalid UTF-8: unexpected byte");
    }
    // The bytes left include the lead itself, so a three-byte sequence (extra = 2) with two bytes
    // left fails here. This check keeps text[i + k] below within range.
    if (text.size() - i <= extra) {
      Fail(line, "invalid UTF-8: truncated sequence");
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        Fail(line, "invalid UTF-8: truncated sequence");
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    // C0 80 would decode to 0, a second spelling of a one-byte character; each code point has just
    // one accepted form.
    if (cp < minimum) Fail(line, "invalid UTF-8: overlong sequence");
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      Fail(line, "invalid UTF-8: encoded surrogate");
    }
    if (cp > 0x10FFFF) Fail(line, "invalid UTF-8: code point beyond U+10FFFF");
    out.push_back(cp);
    i += extra + 1;
  }
  // A byte-order mark is what some editors put first; it carries nothing.
  if (!out.empty() && out.front() == 0xFEFF) out.erase(0, 1);
  return out;
}

// Where wchar_t has 16 bits, a code point from 0x10000 up becomes a surrogate pair: U+1F600 leaves
// 0xF600, whose top bits give D83D and low ten bits DE00. Elsewhere one unit is enough.
void AppendWide(std::wstring& out, char32_t cp) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<wchar_t>(cp));
}

// Only ever called on names, which the lexer keeps to ASCII.
std::string Narrow(const std::wstring& ascii) {
  return std::string(ascii.begin(), ascii.end());
}

// A default token is End, which is what the lexer hands back untouched once the text runs out. The
// line is the one where the token starts.
struct Token {
  enum class Kind { End, Name, Int, String, Punct };
  Kind kind = Kind::End;
  std::wstring text;  // Name, String
  long long intValue = 0;
  char32_t punct = 0;
  int line = 1;
};

bool IsNameStart(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool IsNamePart(char32_t c) { return IsNameStart(c) || IsDigit(c); }

bool IsPunct(char32_t c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == '(' ||
         c == ')' || c == '=' || c == ',';
}

// Visible ASCII is quoted, everything else becomes a code point padded to four digits: 0xE9 gives
// U+00E9 and a space U+0020. Error messages thus stay ASCII whatever the text holds.
std::string Describe(char32_t c) {
  if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (char32_t v = c; v != 0 || hex.empty(); v >>= 4) {
    hex.insert(hex.begin(), kHex[v & 0xF]);
  }
  while (hex.size() < 4) hex.insert(hex.begin(), '0');
  return "U+" + hex;
}

class Lexer {
 public:
  explicit Lexer(std::u32string text) : text_(std::move(text)) {}

  // The first character alone picks the reader, and a minus sign counts as the start of a number.
  // After the end of the text, each further call returns End again.
  Token Next() {
    SkipBlanks();
    Token token;
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    const char32_t c = text_[pos_];
    if (IsNameStart(c)) return ReadName(token);
    if (IsDigit(c) || c == '-') return ReadInt(token);
    if (c == '"') return ReadString(token);
    if (IsPunct(c)) {
      ++pos_;
      token.kind = Token::Kind::Punct;
      token.punct = c;
      return token;
    }
    Fail(line_, "unexpected character " + Describe(c));
  }

 private:
  // Gives 0 past the end, which is neither a digit nor a name character, so the reading loops stop
  // there without a bounds check of their own.
  char32_t Peek() const { return pos_ < text_.size() ? text_[pos_] : 0; }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char32_t c = text_[pos_];
      // Stops before the newline, leaving it to the next round, which counts the line.
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // A dotted name (Font.Height) is one token; the parser decides where dots
  // are allowed.
  Token ReadName(Token token) {
    token.kind = Token::Kind::Name;
    for (;;) {
      while (IsNamePart(Peek())) token.text.push_back(static_cast<wchar_t>(text_[pos_++]));
      if (Peek() != '.') break;
      token.text.push_back(L'.');
      ++pos_;
      // A dot must be followed by the start of another part, so "Font." and "Font.9" are both
      // refused.
      if (!IsNameStart(Peek())) Fail(line_, "bad name '" + Narrow(token.text) + "'");
    }
    return token;
  }

  Token ReadInt(Token token) {
    token.kind = Token::Kind::Int;
    const bool negative = Peek() == '-';
    if (negative) ++pos_;
    if (!IsDigit(Peek())) Fail(line_, "bad number: no digits");
    // Accumulated as a negative value, whose range holds the minimum too.
    const long long lowest = std::numeric_limits<long long>::min();
    long long value = 0;
    bool overflow = false;
    while (IsDigit(Peek())) {
      const int digit = static_cast<int>(text_[pos_++] - '0');
      // Division truncates towards zero, so this is the exact limit. With value at
      // -922337203685477580, digit 8 passes and reaches the minimum, while digit 9 moves the limit
      // to -922337203685477579 and overflows. Digits are still consumed after that, so the check
      // of what follows them comes first.
      if (value < (lowest + digit) / 10) overflow = true;
      if (!overflow) value = value * 10 - digit;
    }
    // Without this, "12ab" would split into a number and a name, and the error would surface later
    // and less clearly.
    if (IsNamePart(Peek()) || Peek() == '.') {
      Fail(line_, "bad number: " + Describe(Peek()) + " after digits");
    }
    // The minimum has no positive counterpart, so 9223372036854775808 is accepted only with a
    // minus sign; this must be settled before the negation below.
    if (!negative && value == lowest) overflow = true;
    if (overflow) Fail(line_, "bad number: out of range");
    token.intValue = negative ? value : -value;
    return token;
  }

  // The token's text has its quotes removed and its escapes resolved. A string must close on the
  // line it opens on, so a forgotten quote is reported there instead of swallowing the following
  // lines.
  Token ReadString(Token token) {
    token.kind = Token::Kind::String;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
        Fail(token.line, "unterminated string");
      }
      const char32_t c = text_[pos_++];
      if (c == '"') return token;
      if (c != '\\') {
        AppendWide(token.text, c);
        continue;
      }
      // Only looked at here; the step after the switch consumes it once it proves to be a known
      // escape.
      const char32_t escaped = Peek();
      switch (escaped) {
        case '"': token.text.push_back(L'"'); break;
        case '\\': token.text.push_back(L'\\'); break;
        case 'n': token.text.push_back(L'\n'); break;
        case 't': token.text.push_back(L'\t'); break;
        default:
          if (escaped == 0 || escaped == '\n') Fail(token.line, "unterminated string");
          Fail(line_, "unknown escape \\" + Describe(escaped));
      }
      ++pos_;
    }
  }

  std::u32string text_;
  size_t pos_ = 0;
  int line_ = 1;
};

class Parser {
 public:
  // Reads the first token at once, so decoding and lexing errors can already be thrown during
  // construction. From then on current_ is always the next token not yet consumed.
  explicit Parser(std::string_view utf8Text) : lexer_(DecodeUtf8(utf8Text)) {
    Advance();
  }

  DescNode ParseRoot() {
    if (current_.kind == Token::Kind::End) {
      Fail(current_.line, "empty description: no root node");
    }
    DescNode root = ParseNode(TakePlainName("a kind name"), 0);
    if (current_.kind != Token::Kind::End) {
      Fail(current_.line, "unexpected " + Spell(current_) + " after the root node");
    }
    return root;
  }

 private:
  void Advance() { current_ = lexer_.Next(); }

  bool AtPunct(char32_t c) const {
    return current_.kind == Token::Kind::Punct && current_.punct == c;
  }

  // Words a token for the "found ..." part of a message. A string's contents are left out, as they
  // may be long or not ASCII.
  static std::string Spell(const Token& token) {
    switch (token.kind) {
      case Token::Kind::End: return "end of text";
      case Token::Kind::Name: return "'" + Narrow(token.text) + "'";
      case Token::Kind::Int: return "number " + std::to_string(token.intValue);
      case Token::Kind::String: return "string";
      case Token::Kind::Punct: return Describe(token.punct);
    }
    return {};
  }

  void Expect(char32_t c, const std::string& purpose) {
    if (!AtPunct(c)) {
      Fail(current_.line, "expected " + Describe(c) + " " + purpose + ", found " + Spell(current_));
    }
    Advance();
  }

  Token TakeName(const std::string& what) {
    if (current_.kind != Token::Kind::Name) {
      Fail(current_.line, "expected " + what + ", found " + Spell(current_));
    }
    // Copied before Advance, which overwrites current_.
    Token name = current_;
    Advance();
    return name;
  }

  // The lexer accepts dots in any name; this refuses them wherever a kind, a component name or a
  // value is expected. Only a property name may carry them.
  Token TakePlainName(const std::string& what) {
    Token name = TakeName(what);
    if (name.text.find(L'.') != std::wstring::npos) {
      Fail(name.line, "expected " + what + ", found dotted '" + Narrow(name.text) + "'");
    }
    return name;
  }

  // The caller has already consumed the kind name, and the closing brace is consumed here. Inside
  // the braces the token after a name decides: "Align =" starts a property, "TPanel Panel3" a
  // child node.
  DescNode ParseNode(Token kind, int depth) {
    // The root is at depth 0, so 64 nested levels pass and the next one fails. Lists count from
    // the depth of their node, so both share one limit.
    if (depth >= kMaxDepth) Fail(kind.line, "nesting too deep");
    DescNode node;
    node.className = std::move(kind.text);
    node.line = kind.line;
    node.name = TakePlainName("a component name after '" + Narrow(node.className) + "'").text;
    Expect('{', "to open " + Narrow(node.name));
    while (!AtPunct('}')) {
      if (current_.kind == Token::Kind::End) {
        Fail(current_.line, "missing '}' to close " + Narrow(node.name) +
                                " opened on line " + std::to_string(node.line));
      }
      Token head = TakeName("a property or a component");
      if (AtPunct('=')) {
        Advance();
        node.properties.push_back(ParseProperty(std::move(head), depth));
      } else {
        // The name was taken with dots allowed, since it could have been a property; as a kind it
        // must be plain.
        if (head.text.find(L'.') != std::wstring::npos) {
          Fail(current_.line,
               "expected '=' after '" + Narrow(head.text) + "', found " + Spell(current_));
        }
        node.children.push_back(ParseNode(std::move(head), depth + 1));
      }
    }
    Advance();
    return node;
  }

  DescProperty ParseProperty(Token name, int depth) {
    DescProperty property;
    property.name = std::move(name.text);
    property.line = name.line;
    property.value = ParseValue(depth);
    return property;
  }

  DescValue ParseValue(int depth) {
    if (depth >= kMaxDepth) Fail(current_.line, "nesting too deep");
    DescValue value;
    switch (current_.kind) {
      case Token::Kind::Int:
        value.type = DescValue::Type::Int;
        value.intValue = current_.intValue;
        Advance();
        return value;
      case Token::Kind::String:
        value.type = DescValue::Type::String;
        // Moving the text out is fine because Advance replaces the token right after.
        value.text = std::move(current_.text);
        Advance();
        return value;
      case Token::Kind::Name:
        value.type = DescValue::Type::Ident;
        // Kept as a bare name; whether it is a constant, a flag or a handler is not decided by the
        // parser.
        value.text = TakePlainName("a value").text;
        return value;
      default:
        break;
    }
    if (AtPunct('[')) return ParseSet();
    if (AtPunct('(')) return ParseList(depth);
    Fail(current_.line, "expected a value, found " + Spell(current_));
  }

  // Entered at the opening bracket. [] is an empty set, but a comma must be followed by another
  // identifier, so [akLeft,] fails. Order and duplicates are kept as written.
  DescValue ParseSet() {
    const int open = current_.line;
    Advance();
    DescValue value;
    value.type = DescValue::Type::Set;
    if (AtPunct(']')) {
      Advance();
      return value;
    }
    for (;;) {
      value.set.push_back(TakePlainName("an identifier in the set").text);
      if (AtPunct(']')) break;
      if (!AtPunct(',')) {
        Fail(current_.line, "missing ']' to close the set opened on line " + std::to_string(open) +
                                ", found " + Spell(current_));
      }
      Advance();
    }
    Advance();
    return value;
  }

  // Follows the pattern of ParseSet, but elements may be any value, lists included, so (1, "a",
  // (2)) is valid. Each inner list goes one level deeper towards the nesting limit.
  DescValue ParseList(int depth) {
    const int open = current_.line;
    Advance();
    DescValue value;
    value.type = DescValue::Type::List;
    if (AtPunct(')')) {
      Advance();
      return value;
    }
    for (;;) {
      value.list.push_back(ParseValue(depth + 1));
      if (AtPunct(')')) break;
      if (!AtPunct(',')) {
        Fail(current_.line, "missing ')' to close the list opened on line " + std::to_string(open) +
                                ", found " + Spell(current_));
      }
      Advance();
    }
    Advance();
    return value;
  }

  Lexer lexer_;
  Token current_;
};

}  // namespace

DescSyntaxError::DescSyntaxError(int line, const std::string& what)
    : std::runtime_error(LineMessage(line, what)), line_(line) {}

// The match is exact, including case and dots. Repeated properties are not rejected by the parser,
// and the first one wins here. The pointer refers into properties and holds only while that vector
// is unchanged; null means no such property.
const DescProperty* DescNode::Find(std::wstring_view propertyName) const {
  for (const DescProperty& property : properties) {
    if (property.name == propertyName) return &property;
  }
  return nullptr;
}

DescNode ParseDescription(std::string_view utf8Text) {
  return Parser(utf8Text).ParseRoot();
}

}  // namespace ui
