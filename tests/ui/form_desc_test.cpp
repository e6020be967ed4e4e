/*
 * Checks the parser of form descriptions through ParseDescription alone: text goes in, and either
 * a tree of DescNode comes out or a DescSyntaxError is thrown. The tests on valid text walk the
 * tree through Find, ValueOf, properties and children, and compare types, values and line numbers.
 * The tests on malformed text check the reported line and message, or just that the error is
 * thrown. Each test builds its own input, so their order does not matter. Lines count from 1.
 */
#include "ui/form_desc.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using ui::DescNode;
using ui::DescProperty;
using ui::DescSyntaxError;
using ui::DescValue;
using ui::ParseDescription;

// Throws on a missing property, so the test fails with a message instead of reading through null.
// The result is a reference, so the tests keep the parsed root in a local while they use it.
const DescValue& ValueOf(const DescNode& node, const wchar_t* name) {
  const DescProperty* property = node.Find(name);
  if (property == nullptr) throw std::runtime_error("no such property");
  return property->value;
}

TEST(FormDesc, ParsesEveryValueKindAndNesting) {
  // The literals join into one text, and each ends in a line break, so the numbers on the right
  // are the lines the parser counts. Adding or removing a line here shifts the line expectations
  // below.
  const DescNode root = ParseDescription(
      "# the main window\n"                                    // 1
      "TForm1 Form1 {\n"                                       // 2
      "  Caption = \"Tavik \\\"1\\\"\\n\\tend\\\\\"\n"         // 3
      "  Font.Height = -10\n"                                  // 4
      "  ClientWidth = 617  # trailing comment\n"              // 5
      "  BorderIcons = [biSystemMenu, biMinimize]\n"           // 6
      "  TPanel Panel3 {\n"                                    // 7
      "    Align = alTop\n"                                    // 8
      "    TComboBox Scale {\n"                                // 9
      "      Items = (\"1:1\", \"1:2\",\n"                     // 10
      "               \"1:4\")\n"                              // 11
      "    }\n"                                                // 12
      "    TLabel Label1 { }\n"                                // 13
      "  }\n"                                                  // 14
      "  OnCreate = FormCreate\n"                              // 15
      "  Empty = []\n"                                         // 16
      "  Mixed = (1, Ident, [a], (), (\"x\", -2))\n"           // 17
      "  TPrintDialog PrintDialog1 {}\n"                       // 18
      "}\n");

  EXPECT_EQ(root.className, L"TForm1");
  EXPECT_EQ(root.name, L"Form1");
  EXPECT_EQ(root.line, 2);
  // The seven are Caption, Font.Height, ClientWidth, BorderIcons, OnCreate, Empty and Mixed; Align
  // and Items belong to inner nodes. The counts are asserted, not just expected, because the
  // children are indexed further down.
  ASSERT_EQ(root.properties.size(), 7u);
  ASSERT_EQ(root.children.size(), 2u);

  const DescValue& caption = ValueOf(root, L"Caption");
  EXPECT_EQ(caption.type, DescValue::Type::String);
  // The input is escaped twice. C++ turns \\\" into \", which the parser then reads as a plain
  // quote; in the same way \\n and \\t reach it as two characters each and become a line break and
  // a tab, and the last four backslashes end up as one.
  EXPECT_EQ(caption.text, L"Tavik \"1\"\n\tend\\");
  EXPECT_EQ(root.Find(L"Caption")->line, 3);

  const DescValue& height = ValueOf(root, L"Font.Height");
  EXPECT_EQ(height.type, DescValue::Type::Int);
  EXPECT_EQ(height.intValue, -10);
  EXPECT_EQ(ValueOf(root, L"ClientWidth").intValue, 617);
  EXPECT_EQ(root.Find(L"ClientWidth")->line, 5);

  const DescValue& icons = ValueOf(root, L"BorderIcons");
  EXPECT_EQ(icons.type, DescValue::Type::Set);
  EXPECT_EQ(icons.set, (std::vector<std::wstring>{L"biSystemMenu", L"biMinimize"}));
  // Empty brackets still make a Set, as empty parentheses in Mixed still make a List: the kind
  // comes from the bracket, not from the contents.
  const DescValue& empty = ValueOf(root, L"Empty");
  EXPECT_EQ(empty.type, DescValue::Type::Set);
  EXPECT_TRUE(empty.set.empty());

  const DescValue& onCreate = ValueOf(root, L"OnCreate");
  EXPECT_EQ(onCreate.type, DescValue::Type::Ident);
  EXPECT_EQ(onCreate.text, L"FormCreate");

  const DescValue& mixed = ValueOf(root, L"Mixed");
  ASSERT_EQ(mixed.type, DescValue::Type::List);
  // Items of one list may differ in kind: here a number, an identifier, a set, an empty list and a
  // list of two.
  ASSERT_EQ(mixed.list.size(), 5u);
  EXPECT_EQ(mixed.list[0].intValue, 1);
  EXPECT_EQ(mixed.list[1].type, DescValue::Type::Ident);
  EXPECT_EQ(mixed.list[1].text, L"Ident");
  EXPECT_EQ(mixed.list[2].set, std::vector<std::wstring>{L"a"});
  EXPECT_EQ(mixed.list[3].type, DescValue::Type::List);
  EXPECT_TRUE(mixed.list[3].list.empty());
  ASSERT_EQ(mixed.list[4].list.size(), 2u);
  EXPECT_EQ(mixed.list[4].list[0].text, L"x");
  EXPECT_EQ(mixed.list[4].list[1].intValue, -2);

  // Properties written after a child still belong to the outer node, and
  // children keep the order of the text.
  const DescNode& panel = root.children[0];
  EXPECT_EQ(panel.className, L"TPanel");
  EXPECT_EQ(panel.name, L"Panel3");
  EXPECT_EQ(panel.line, 7);
  EXPECT_EQ(ValueOf(panel, L"Align").text, L"alTop");
  ASSERT_EQ(panel.children.size(), 2u);
  EXPECT_EQ(panel.children[0].name, L"Scale");
  EXPECT_EQ(panel.children[1].name, L"Label1");
  EXPECT_TRUE(panel.children[1].properties.empty());
  EXPECT_TRUE(panel.children[1].children.empty());

  const DescValue& items = ValueOf(panel.children[0], L"Items");
  ASSERT_EQ(items.list.size(), 3u);
  EXPECT_EQ(items.list[0].type, DescValue::Type::String);
  EXPECT_EQ(items.list[2].text, L"1:4");
  EXPECT_EQ(panel.children[0].Find(L"Items")->line, 10);

  EXPECT_EQ(root.children[1].className, L"TPrintDialog");
  EXPECT_EQ(root.children[1].line, 18);
}

TEST(FormDesc, FindTakesWholeNamesOnly) {
  // Font.Name stands before Font on purpose: a search by prefix would stop at it and give a string
  // where 1 is expected. The one-line text also shows that properties need no line break between
  // them.
  const DescNode root = ParseDescription("T N { Font.Name = \"Verdana\" Font = 1 }");
  EXPECT_EQ(root.Find(L"Font")->value.intValue, 1);
  EXPECT_EQ(root.Find(L"Font.Name")->value.text, L"Verdana");
  // Neither the part after the dot nor another letter case finds the property.
  EXPECT_EQ(root.Find(L"Name"), nullptr);
  EXPECT_EQ(root.Find(L"font.name"), nullptr);
}

// The lowest value is the delicate one: its digits, 9223372036854775808, are one above the highest
// long long, so they cannot be read as a positive long long and negated afterwards. The limits
// come from numeric_limits because C++ has no plain literal for the lowest.
TEST(FormDesc, IntegersCoverTheirWholeRange) {
  const struct {
    const char* text;
    long long value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"-10", -10},
      {"32856", 32856},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<long long>::max()},
      {"-9223372036854775808", std::numeric_limits<long long>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DescNode root = ParseDescription(std::string("T N { V = ") + c.text + " }");
    const DescValue& value = ValueOf(root, L"V");
    EXPECT_EQ(value.type, DescValue::Type::Int);
    EXPECT_EQ(value.intValue, c.value);
  }
}

TEST(FormDesc, CyrillicAndOtherTextRoundTrips) {
  const DescNode root = ParseDescription(
      "TForm2 Form2 {\n"
      "  Caption = \"В программе можно делать следущие веСЧи:\"\n"
      "  Hint = \"Ёё №1 — «ок»\"\n"
      "  Wide = \"a\U0001F5BCb\"\n"
      "}\n");
  EXPECT_EQ(ValueOf(root, L"Caption").text, L"В программе можно делать следущие веСЧи:");
  EXPECT_EQ(ValueOf(root, L"Hint").text, L"Ёё №1 — «ок»");

  // Beyond the 16-bit range the text takes a surrogate pair where wchar_t
  // is 16 bits wide, and one unit where it is 32.
  const std::wstring& wide = ValueOf(root, L"Wide").text;
  EXPECT_EQ(wide, L"a\U0001F5BCb");
  if (sizeof(wchar_t) == 2) {
    ASSERT_EQ(wide.size(), 4u);
    // Worked out for U+1F5BC: less 0x10000 it is 0xF5BC; the upper ten bits, 0x3D, added to 0xD800
    // give 0xD83D, and the lower ten, 0x1BC, added to 0xDC00 give 0xDDBC. With a and b around them
    // that makes four units.
    EXPECT_EQ(static_cast<unsigned>(wide[1]), 0xD83Du);
    EXPECT_EQ(static_cast<unsigned>(wide[2]), 0xDDBCu);
  } else {
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(static_cast<unsigned long>(wide[1]), 0x1F5BCul);
  }
}

TEST(FormDesc, CommentsAndBlanksCarryNothing) {
  const DescNode root = ParseDescription(
      "\xEF\xBB\xBF# a byte-order mark, then a comment: здесь # ничего\r\n"  // 1
      "\r\n"                                                                  // 2
      "T N {\t# after the brace\r\n"                                          // 3
      "  A = \"# not a comment\" # but this is\r\n"                           // 4
      "  # B = 1\r\n"                                                         // 5
      "}\r\n"                                                                 // 6
      "# after the root, with no line break at the end");
  EXPECT_EQ(root.line, 3);
  ASSERT_EQ(root.properties.size(), 1u);
  // Inside quotes # is ordinary text; the one after the closing quote starts a comment.
  EXPECT_EQ(root.properties[0].value.text, L"# not a comment");
  EXPECT_EQ(root.properties[0].line, 4);
  EXPECT_EQ(root.Find(L"B"), nullptr);
}

TEST(FormDesc, MalformedTextNamesTheLine) {
  const struct {
    const char* what;
    // The invalid UTF-8 samples fail for different reasons: C0 AF spells the slash 2F in two
    // bytes, ED A0 80 would be the surrogate U+D800, F4 90 80 80 would be U+110000, and D0 lacks
    // its second byte. The FF sample sits in a comment, so bytes are checked even where the text
    // carries nothing.
    std::string text;
    int line;
    const char* fragment;
  } cases[] = {
      {"empty text", "", 1, "empty description"},
      {"only blanks and comments", "\n  # nothing\n\n", 4, "empty description"},
      {"string ends at the end", "T N {\n  A = \"abc", 2, "unterminated string"},
      {"string ends at the line", "T N {\n  A = \"abc\n  B = 1\n}", 2, "unterminated string"},
      {"escape at the end", "T N {\n  A = \"abc\\", 2, "unterminated string"},
      {"unknown escape", "T N {\n  A = \"a\\qb\"\n}", 2, "unknown escape \\'q'"},
      {"no opening brace", "T N\n  A = 1\n}", 2, "expected '{' to open N"},
      {"no closing brace", "T N {\n  C M {\n  }\n", 4, "missing '}' to close N opened on line 1"},
      {"set not closed", "T N {\n  A = [x, y\n  B = 1\n}", 3, "missing ']'"},
      {"list not closed", "T N {\n  A = (1, 2\n}", 3, "missing ')'"},
      {"junk after the root", "T N {\n}\n\nT M { }", 4, "after the root node"},
      {"stray brace after the root", "T N { }\n}", 2, "after the root node"},
      {"letters after digits", "T N {\n  A = 12ab\n}", 2, "bad number"},
      {"fraction", "T N {\n  A = 1.5\n}", 2, "bad number"},
      {"sign alone", "T N {\n  A = -\n}", 2, "bad number"},
      {"above the range", "T N {\n  A = 9223372036854775808\n}", 2, "bad number"},
      {"below the range", "T N {\n  A = -9223372036854775809\n}", 2, "bad number"},
      {"lone continuation byte", "T N {\n  A = \"\x80\"\n}", 2, "invalid UTF-8"},
      {"truncated at the end", "T N {\n  A = \"\xD0", 2, "invalid UTF-8"},
      {"truncated before ASCII", "T N {\n  A = \"\xD0\"\n}", 2, "invalid UTF-8"},
      {"overlong slash", "T N {\n  A = \"\xC0\xAF\"\n}", 2, "invalid UTF-8"},
      {"encoded surrogate", "T N {\n  A = \"\xED\xA0\x80\"\n}", 2, "invalid UTF-8"},
      {"beyond U+10FFFF", "T N {\n  A = \"\xF4\x90\x80\x80\"\n}", 2, "invalid UTF-8"},
      {"byte never in UTF-8", "T N {\n}\n# \xFF in a comment", 3, "invalid UTF-8"},
      {"stray character", "T N {\n  A = @\n}", 2, "unexpected character '@'"},
      {"non-ASCII name", "T N {\n  Имя = 1\n}", 2, "unexpected character U+0418"},
      {"dotted component name", "T N.M {\n}", 1, "dotted 'N.M'"},
      {"dotted name without a value", "T N {\n  Font.Name\n  \"x\"\n}", 3, "expected '='"},
      {"dot without a name", "T N {\n  Font. = 1\n}", 2, "bad name 'Font.'"},
      {"no value", "T N {\n  A =\n}", 3, "expected a value"},
      {"dotted identifier value", "T N {\n  A = a.b\n}", 2, "dotted 'a.b'"},
      {"string in a set", "T N {\n  A = [\"x\"]\n}", 2, "an identifier in the set"},
      {"trailing comma", "T N {\n  A = (1,)\n}", 2, "expected a value"},
      {"kind without a name", "T {\n}", 1, "a component name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseDescription(c.text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "parsed without an error";
    } catch (const DescSyntaxError& e) {
      const std::string message = e.what();
      EXPECT_EQ(e.Line(), c.line) << message;
      EXPECT_EQ(message.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    }
  }
}

TEST(FormDesc, NestingHasALimit) {
  std::string deep = "T N {";
  // A hundred nodes inside the root, so 101 braces close them. The brackets balance here and in
  // the list text, which leaves the depth as the only thing to reject.
  for (int i = 0; i < 100; ++i) deep += " T N" + std::to_string(i) + " {";
  deep += std::string(101, '}');
  EXPECT_THROW(ParseDescription(deep), DescSyntaxError);

  std::string lists = "T N { A = " + std::string(100, '(') + std::string(100, ')') + " }";
  EXPECT_THROW(ParseDescription(lists), DescSyntaxError);

  // Thirty nodes inside the root must still parse. Together with the hundred above this places the
  // limit between the two without fixing its exact value.
  std::string fits = "T N {";
  for (int i = 0; i < 30; ++i) fits += " T N" + std::to_string(i) + " {";
  fits += std::string(31, '}');
  const DescNode root = ParseDescription(fits);
  const DescNode* node = &root;
  int depth = 0;
  // Follows the first child down, one step for each level; numbering began at N0, so the thirtieth
  // step ends at N29.
  while (!node->children.empty()) {
    node = &node->children[0];
    ++depth;
  }
  EXPECT_EQ(depth, 30);
  EXPECT_EQ(node->name, L"N29");
}

}  // namespace
