/*
 * Pins the exact wording of four kinds of text: error-box messages, system error reports, shortcut
 * names and filled-in format strings. Most cases compare a ui function's result with a literal;
 * the system error text is compared with what Windows returns at run time. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "ui/error_text.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/shortcut.h"

namespace {

struct FullStopCase {
  const wchar_t* message;
  const wchar_t* shown;
};

// The last character's code decides: "/" (0x2F) is above the dot (0x2E) and gets one, "-" (0x2D)
// is below and does not. An empty message has no last character and stays empty.
TEST(ErrorBoxText, AddsFullStopOnlyAboveTheDot) {
  const FullStopCase cases[] = {
      {L"Stream read error", L"Stream read error."},          // Latin letter
      {L"Ошибка чтения", L"Ошибка чтения."},                  // Cyrillic letter
      {L"I/O error 21", L"I/O error 21."},                    // digit
      {L"Really?", L"Really?."},                              // "?" lies above "."
      {L"Path:", L"Path:."},                                  // ":" too
      {L"C:\\pics/", L"C:\\pics/."},                          // and "/"
      {L"Done.", L"Done."},
      {L"Code (5)", L"Code (5)"},
      {L"Stop!", L"Stop!"},
      {L"a, b,", L"a, b,"},
      {L"minus -", L"minus -"},
      {L"trailing ", L"trailing "},
      {L"two lines\r\n", L"two lines\r\n"},
      {L"tab\t", L"tab\t"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::ErrorBoxText(c.message), c.shown) << "message: " << c.message;
}

// Turns the raised error into its text. If nothing is raised, the marker returned matches no
// expected text, so the comparison fails.
std::wstring OSErrorText(unsigned long code) {
  try {
    ui::RaiseOSError(code);
  } catch (const ui::EOSError& e) {
    return e.Message();
  }
  return L"<nothing raised>";
}

TEST(OSErrorText, TheCodeAndTheSystemsTextOrTheFailureWithoutACode) {
  EXPECT_EQ(OSErrorText(5), L"System Error.  Code: 5.\r\n" + ui::SysErrorMessage(5));
  // Without this, an empty system text on both sides would let the comparison above pass.
  EXPECT_FALSE(ui::SysErrorMessage(5).empty());
  // Code 0 would be the system's text for success.
  EXPECT_EQ(OSErrorText(0), L"A call to an OS function failed");
}

TEST(ShortCutText, ModifiersInOrderThenKeyName) {
  const struct {
    // The low byte is the virtual key; 0x2000 is Shift, 0x4000 Ctrl and 0x8000 Alt. So 32856 is
    // 0x8058, Alt with 0x58, "X".
    ui::TShortCut code;
    const wchar_t* text;
  } cases[] = {
      {114, L"F3"},
      {32856, L"Alt+X"},
      {0x70, L"F1"},
      {0x87, L"F24"},
      {0x2000 | 'A', L"Shift+A"},
      {0x4000 | '5', L"Ctrl+5"},
      {0x6000 | 0x71, L"Shift+Ctrl+F2"},
      {0xE000 | 'Z', L"Shift+Ctrl+Alt+Z"},
      {0xC000 | 0x72, L"Ctrl+Alt+F3"},
      // Keys without a letter on them: the same names on every system.
      {0x4000 | VK_SPACE, L"Ctrl+Space"},
      {0xC000 | VK_NEXT, L"Ctrl+Alt+PgDn"},
      {0xC000 | VK_PRIOR, L"Ctrl+Alt+PgUp"},
      {VK_DELETE, L"Del"},
      {0x2000 | VK_DELETE, L"Shift+Del"},
      {0x4000 | VK_HOME, L"Ctrl+Home"},
      {VK_INSERT, L"Ins"},
      {VK_RETURN, L"Enter"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::ShortCutToText(c.code), c.text) << "code: " << c.code;
}

TEST(ShortCutText, KeyPressMakesTheStoredCode) {
  EXPECT_EQ(ui::ShortCutFromKey(0x72, false, false, false), 114);
  EXPECT_EQ(ui::ShortCutFromKey('X', false, false, true), 32856);
  EXPECT_EQ(ui::ShortCutFromKey('X', true, true, true), 0xE058);
}

TEST(Format, FillsConversionsInOrder) {
  EXPECT_EQ(ui::Format(L"Cannot open file \"%s\". %s", {L"C:\\a.bmp", L"Not found"}),
            L"Cannot open file \"C:\\a.bmp\". Not found");
  EXPECT_EQ(ui::Format(L"JPEG error #%d", {42}), L"JPEG error #42");
  EXPECT_EQ(ui::Format(L"System Error.  Code: %d.\r\n%s", {5, L"Access is denied"}),
            L"System Error.  Code: 5.\r\nAccess is denied");
  // "%%" takes no argument, so -7 goes to "%d".
  EXPECT_EQ(ui::Format(L"100%% of %d", {-7}), L"100% of -7");
  // A conversion without an argument stays as written rather than reading garbage.
  EXPECT_EQ(ui::Format(L"(.%s) %d", {L""}), L"(.) %d");
  // A pointer is padded to 16 upper-case hex digits.
  EXPECT_EQ(ui::Format(L"at %p", {reinterpret_cast<const void*>(0x1234ABCD)}), L"at 000000001234ABCD");
}

}  // namespace
