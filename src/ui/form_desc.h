// Window descriptions: the small text format each form is built from.
//
//   # a comment line
//   TForm1 Form1 {
//     Caption = "Tavik"
//     Font.Height = -10
//     Anchors = [akLeft, akTop]
//     Items = ("1:1", "1:2")
//     OnCreate = FormCreate
//     TPanel Panel3 {
//       Align = alTop
//     }
//   }
//
// A node is "Kind Name { property* node* }". A value is a signed integer,
// a string in double quotes (UTF-8 in the file; \" \\ \n \t escapes), an
// identifier (True, clBtnFace, FormCreate...), a set of identifiers in
// square brackets, or a list of values in parentheses. Properties and child
// nodes may be mixed; child order is creation order.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

struct DescValue {
  enum class Type { Int, String, Ident, Set, List };
  Type type = Type::Int;
  long long intValue = 0;
  std::wstring text;             // String and Ident
  std::vector<std::wstring> set; // Set
  std::vector<DescValue> list;   // List
};

struct DescProperty {
  std::wstring name;  // may be dotted: Font.Height
  DescValue value;
  int line = 0;
};

struct DescNode {
  std::wstring className;  // TPanel
  std::wstring name;  // Panel3
  std::vector<DescProperty> properties;
  std::vector<DescNode> children;
  int line = 0;

  const DescProperty* Find(std::wstring_view propertyName) const;
};

// Thrown for malformed text; the message names the line.
class DescSyntaxError : public std::runtime_error {
 public:
  DescSyntaxError(int line, const std::string& what);
  int Line() const { return line_; }

 private:
  int line_;
};

// Parses one description holding exactly one root node.
DescNode ParseDescription(std::string_view utf8Text);

}  // namespace ui
