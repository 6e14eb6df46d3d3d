#include <cstring>

#include "platform/core/console.h"
#include "platform/core/error.h"
#include "tests/entry/fixture.h"

namespace vx {
namespace {

using Entry = EntryFixture;

// One text field at (1,1) without label, edited with keys.
std::string EditText(ScriptedBackend& be, std::string var, int width, const char* picture,
                     const char* keys, FieldKind kind = FieldKind::Text) {
  SayGet(1, 1, "", var, kind, width);
  if (picture) PICTURE(picture);
  be.type(keys);
  ReadGets();
  EXPECT_EQ(be.keysLeft(), 0u) << keys;
  return var;
}

TEST_F(Entry, PicturesDecideWhatTypedKeysStore) {
  struct Case {
    const char* picture;
    int width;
    const char* initial;
    const char* keys;
    const char* stored;
    size_t beeps;
  };
  const Case cases[] = {
      // phone: digits only, literals kept
      {"(999) 999-9999", 14, "", "303abc555-0123", "(303) 555-0123", 4},
      {"(999) 999-9999", 14, "(303) 555-0123", "<Right><Right><Right>9<Enter>", "(303) 955-0123", 0},
      {"@!", 20, "", "smith & co\x84<Enter>", "SMITH & CO\x8E         ", 0},
      {nullptr, 10, "", "Weekly<Enter>", "Weekly    ", 0},  // FREQ keeps case
      {"@A", 8, "", "ab1c d<Enter>", "abcd    ", 2},
      {"999", 3, "   ", "5x12", "512", 1},
      {"@#", 9, "", "12a.5-<Enter>", "12.5-    ", 1},
      {"@! XXX9", 4, "", "ab1c2", "AB12", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.picture ? c.picture : "none") << " " << c.keys);
    be->clearBeeps();
    EXPECT_EQ(EditText(*be, c.initial, c.width, c.picture, c.keys), c.stored);
    EXPECT_EQ(be->beeps().size(), c.beeps);
  }
}

TEST_F(Entry, EditingKeysWorkAsInDbase) {
  struct Case {
    const char* keys;
    const char* stored;
  };
  const Case cases[] = {
      {"x<Enter>", "xBCD  "},               // typing overwrites
      {"<Ins>x<Enter>", "xABCD "},          // Ins inserts
      {"<Right><Del><Enter>", "ACD   "},
      {"<Right><Right><Backspace><Enter>", "ACD   "},
      {"<Backspace><Enter>", "ABCD  "},     // nothing left of the first position
      {"<End>EF", "ABCDEF"},                 // End goes after the text; the last key moves on
      {"<End><Left><Left>z<Enter>", "ABzD  "},
      {"<Right><Home>q<Enter>", "qBCD  "},
      {"<Ctrl-Y>Q<Enter>", "Q     "},
      {"<Ctrl-D><Ctrl-D><Ctrl-S>w<Ctrl-G><Enter>", "AwD   "},
  };
  for (const Case& c : cases) EXPECT_EQ(EditText(*be, "ABCD  ", 6, nullptr, c.keys), c.stored) << c.keys;
}

TEST_F(Entry, AnUntouchedFieldKeepsItsBytes) {
  // Not upper-cased, not padded, not cut: nothing was typed.
  EXPECT_EQ(EditText(*be, "abc", 6, "@!", "<Right><Left><Enter>"), "abc");
  EXPECT_EQ(EditText(*be, std::string(10, ' '), 8, nullptr, "<Enter>", FieldKind::Time), std::string(10, ' '));
  // Typing the same text again, or clearing a blank field, writes nothing either.
  EXPECT_EQ(EditText(*be, "abc", 6, nullptr, "abc<Enter>"), "abc");
  EXPECT_EQ(EditText(*be, std::string(10, ' '), 8, nullptr, "<Ctrl-Y><Enter>", FieldKind::Time),
            std::string(10, ' '));
  double price = 0.1 + 0.2;  // shown as 0.30, stored exactly as it was
  SayGet(1, 1, "", price, FieldKind::Float, 9, 2);
  be->type("<Enter>");
  ReadGets();
  EXPECT_EQ(price, 0.1 + 0.2);
}

TEST_F(Entry, AnEditedTextReplacesTheFieldWidthOfTheVariable) {
  // A 25-character search variable entered 20 wide keeps its last 5 bytes.
  EXPECT_EQ(EditText(*be, std::string(25, '.'), 20, "@!", "smi<Enter>"),
            "SMI" + std::string(17, '.') + ".....");
  // A shorter variable is padded to the field width.
  EXPECT_EQ(EditText(*be, "AB", 4, nullptr, "<End>C<Enter>"), "ABC ");
  // The time field writes 8 of NEXTCONTTI's 10 characters.
  EXPECT_EQ(EditText(*be, std::string(10, ' '), 8, "99:99:99", "093000", FieldKind::Time), "09:30:00  ");
}

TEST_F(Entry, ImpossibleDatesAndTimesAreRefusedAndTheCursorStays) {
  std::string first = "  /  /  ", second = "  /  /  ";
  SayGet(1, 1, "", first, FieldKind::Date, 8);
  SayGet(1, 2, "", second, FieldKind::Date, 8);
  // 02/30/91 is refused: the keys after it still edit the first field.
  be->type("023091<Ctrl-Y>022891122591");
  ReadGets();
  EXPECT_EQ(first, "02/28/91");
  EXPECT_EQ(second, "12/25/91");
  EXPECT_EQ(be->beeps().size(), 1u);

  // A half-typed date is refused; a blanked one is taken.
  std::string d = "12/25/91";
  EXPECT_EQ(EditText(*be, d, 8, nullptr, "<Right><Right><Del><Del><Enter><Ctrl-Y><Enter>", FieldKind::Date),
            "  /  /  ");

  be->clearBeeps();
  EXPECT_EQ(EditText(*be, std::string(10, ' '), 8, "99:99:99", "250000<Ctrl-Y>0930<Enter>235959",
                     FieldKind::Time),
            "23:59:59  ");
  EXPECT_EQ(be->beeps().size(), 2u);  // 25 hours, then the missing seconds
}

// Dates are compared as texts, so a date typed with a blank in a part is
// written with the format's own digits, and a year of two digits typed
// where four are shown is read into the window.
TEST_F(Entry, EditedDatesAreWrittenInTheFormatsOwnDigits) {
  EXPECT_EQ(EditText(*be, "  /  /  ", 8, nullptr, "12<Right>591", FieldKind::Date), "12/05/91");
  SetCentury(true);
  EXPECT_EQ(EditText(*be, "  /  /    ", 10, nullptr, "122591<Enter>", FieldKind::Date), "12/25/1991");
  be->clearBeeps();
  EXPECT_EQ(EditText(*be, "  /  /    ", 10, nullptr, "1225991<Enter><Ctrl-Y><Enter>", FieldKind::Date),
            "  /  /    ");
  EXPECT_EQ(be->beeps().size(), 1u) << "a three-digit year is refused";
}

TEST_F(Entry, DateFieldsTakeTheNationalWidthAndPicture) {
  SetCountry(49);
  SetCentury(true);
  std::string d = BlankDate();
  SayGet(3, 4, "DATE: ", d, FieldKind::Date, 8);
  EXPECT_EQ(TheConsole().text(3, 4, 16), "DATE:   .  .    ");
  be->type("25021999");
  ReadGets();
  EXPECT_EQ(d, "25.02.1999");
}

TEST_F(Entry, NumbersAreReadFromTheEditedText) {
  double amount = 12.5;
  int32_t quantity = 3;
  SayGet(5, 16, "PRICE EACH: ", amount, FieldKind::Float, 9, 2);
  PICTURE("@#");
  SayGet(5, 17, "QUANTITY  : ", quantity, FieldKind::Integer, 3);
  Console& con = TheConsole();
  EXPECT_EQ(con.text(17, 16, 9), "    12.50");
  EXPECT_EQ(con.text(17, 17, 3), "  3");
  // The first key replaces the number; a malformed one is refused.
  be->type("1.2.3<Enter><Ctrl-Y>11<Enter>-5x<Enter>");
  ReadGets();
  EXPECT_EQ(amount, 11.0);
  EXPECT_EQ(quantity, -5);
  EXPECT_EQ(con.text(17, 16, 9), "    11.00");
  EXPECT_EQ(con.text(17, 17, 3), " -5");
  EXPECT_EQ(be->beeps().size(), 2u);  // "1.2.3" and the x
}

// The table stores a number too wide for its field as asterisks, so the
// field refuses it rather than lose it.
TEST_F(Entry, AFloatTooWideForTheFieldIsRefused) {
  double amount = 1;
  SayGet(1, 1, "", amount, FieldKind::Float, 9, 2);
  be->type("123456789<Ctrl-Y>-12345.6<Enter>");
  ReadGets();
  EXPECT_EQ(amount, -12345.6);
  EXPECT_EQ(be->beeps().size(), 1u);
  EXPECT_EQ(TheConsole().text(1, 1, 9), "-12345.60");
}

TEST_F(Entry, NumberFormatting) {
  EXPECT_EQ(FormatNumber(37.5, 9, 2), "    37.50");
  EXPECT_EQ(FormatNumber(-0.001, 9, 2), "     0.00");
  EXPECT_EQ(FormatNumber(1234567.0, 7, 2), "*******");
  EXPECT_EQ(FormatNumber(6.25, 7, 4), " 6.2500");
  EXPECT_EQ(FormatInteger(1000, 3), "***");
  EXPECT_EQ(FormatInteger(-12, 4), " -12");
  int32_t big = 0;
  SayGet(1, 1, "", big, FieldKind::Integer, 11);
  be->type("99999999999<Ctrl-Y>7<Enter>");
  ReadGets();
  EXPECT_EQ(big, 7);
}

// Three fields A, B, C of width 3, each starting as "...".
struct ThreeFields {
  std::string a = "...", b = "...", c = "...";
  ThreeFields() {
    SayGet(1, 1, "A ", a, FieldKind::Text, 3);
    SayGet(1, 2, "B ", b, FieldKind::Text, 3);
    SayGet(1, 3, "C ", c, FieldKind::Text, 3);
  }
};

TEST_F(Entry, EntryOutcomeTellsHowTheFieldsWereLeft) {
  struct Case {
    const char* keys;
    int16_t outcome;
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"x<Ctrl-End>", Outcome::Accepted, "x..", "..."},
      {"x<Ctrl-W>", Outcome::Accepted, "x..", "..."},
      {"x<Enter>y<Enter><Enter>", Outcome::Accepted, "x..", "y.."},
      {"<Down><Tab><Down>", Outcome::Accepted, "...", "..."},
      {"<Enter><Enter>zzz", Outcome::Accepted, "...", "..."},  // typed off the last field
      {"<Enter>y<Up><Up>", Outcome::UpOffFirst, "...", "y.."},  // back to A, then off it
      {"<Enter>y<Up>x<Shift-Tab>", Outcome::UpOffFirst, "x..", "y.."},
      {"x<PgUp>", Outcome::PageUp, "x..", "..."},
      {"x<PgDn>", Outcome::PageDown, "x..", "..."},
      {"x<Enter>y<Ctrl-Q>", Outcome::CtrlQ, "x..", "y.."},  // Ctrl-Q keeps the edit
      {"x<Enter>y<Esc>", Outcome::Escape, "x..", "..."},    // Esc drops only B's edit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ThreeFields f;
    be->type(c.keys);
    EXPECT_EQ(ReadGets(), c.outcome);
    EXPECT_EQ(EntryOutcome(), c.outcome);
    EXPECT_EQ(EntryAccepted(), c.outcome <= 0);
    EXPECT_EQ(f.a, c.a);
    EXPECT_EQ(f.b, c.b);
    EXPECT_EQ(be->keysLeft(), 0u);
    EXPECT_EQ(PendingGets(), 0);
  }
}

TEST_F(Entry, EscIsIgnoredUnlessItEndsEntryFields) {
  Settings().escEndsEntry = false;
  ThreeFields f;
  be->type("x<Esc>y<Ctrl-End>");
  EXPECT_EQ(ReadGets(), Outcome::Accepted);
  EXPECT_EQ(f.a, "xy.");
}

TEST_F(Entry, WithoutAutoSkipTheLastPositionKeepsTheCursor) {
  SetAutoSkip(false);
  ThreeFields f;
  be->type("abcd<Ctrl-End>");
  ReadGets();
  EXPECT_EQ(f.a, "abd");
  EXPECT_EQ(be->keysLeft(), 0u);
  EXPECT_EQ(f.b, "...");
}

TEST_F(Entry, FieldsShowInTheSayGetAndEditColours) {
  std::string name = "SMITH";
  SayGet(7, 5, "CUSTOMER : ", name, FieldKind::Text, 8);
  Console& con = TheConsole();
  EXPECT_EQ(con.text(7, 5, 19), "CUSTOMER : SMITH   ");
  EXPECT_EQ(con.cell(7, 5).attr, Colors().say);
  EXPECT_EQ(con.cell(18, 5).attr, Colors().get);
  EXPECT_EQ(con.cell(25, 5).attr, Colors().get);
  bool looked = false;
  be->onIdle = [&] {
    if (looked) return;
    looked = true;
    EXPECT_EQ(con.cell(18, 5).attr, Colors().edit);
    EXPECT_EQ(con.cell(25, 5).attr, Colors().edit);
    EXPECT_EQ(con.cursorCol(), 19);  // after the Right
    EXPECT_EQ(con.cursorRow(), 5);
    EXPECT_EQ(con.cursorShape(), CursorShape::Line);
    be->type("<Enter>");
  };
  con.setCursorShape(CursorShape::Hidden);
  be->type("<Right>");
  ReadGets();
  EXPECT_TRUE(looked);
  EXPECT_EQ(con.cell(18, 5).attr, Colors().get);
  EXPECT_EQ(con.cursorShape(), CursorShape::Hidden);
  be->onIdle = nullptr;
}

TEST_F(Entry, ClearGetsShowsWithoutEditing) {
  std::string phone = "(303) 555-0123", blank(14, ' ');
  SayGet(40, 5, "MAIN: ", phone, FieldKind::Text, 14);
  PICTURE("(999) 999-9999");
  SayGet(40, 6, "SEC : ", blank, FieldKind::Text, 14);
  PICTURE("(999) 999-9999");
  EXPECT_EQ(PendingGets(), 2);
  ClearGets();
  EXPECT_EQ(PendingGets(), 0);
  EXPECT_EQ(TheConsole().text(40, 5, 20), "MAIN: (303) 555-0123");
  EXPECT_EQ(TheConsole().text(40, 6, 20), "SEC : (   )    -    ");
  EXPECT_EQ(ReadGets(), Outcome::Accepted);  // nothing pending: no key is read
  EXPECT_EQ(blank, std::string(14, ' '));
}

// A field wider than its scroll window shows only the window, scrolled
// so the cursor stays in it; the whole width is edited and stored, and
// nothing is written past the window's right edge.
TEST_F(Entry, ScrollWindowShowsPartOfAWideFieldAndFollowsTheCursor) {
  std::string var = std::string(100, 'a');
  TheConsole().write(11, 3, "|", 7);
  SayGet(1, 3, "", var, FieldKind::Text, 100);
  PICTURE("@S10");
  EXPECT_EQ(TheConsole().text(1, 3, 11), "aaaaaaaaaa|") << "shown before editing";
  be->onIdle = [&] {
    if (TheConsole().cursorCol() == 10 && TheConsole().text(1, 3, 1) == "a") {
      EXPECT_EQ(TheConsole().text(11, 3, 1), "|");
      be->onIdle = nullptr;
      be->type("Z");  // typing into the last position leaves the field
    }
  };
  be->type("<End>");
  ReadGets();
  EXPECT_EQ(var, std::string(99, 'a') + "Z") << "the last of 100 positions was typed over";
  EXPECT_EQ(TheConsole().text(1, 3, 11), "aaaaaaaaaa|") << "shown from its start again afterwards";
}

TEST_F(Entry, MisusedFieldsAreReportedNotBound) {
  QuietErrors quiet;
  std::string text = "x";
  double real = 0;
  PICTURE("@!");
  EXPECT_EQ(ErrorCode(), Err::InvalidParameter);
  ClearError();
  SayGet(1, 1, "", text, FieldKind::Float, 5, 2);
  EXPECT_EQ(ErrorCode(), Err::InvalidParameter);
  ClearError();
  SayGet(1, 1, "", real, FieldKind::Float, 0, 0);
  EXPECT_EQ(ErrorCode(), Err::InvalidParameter);
  EXPECT_EQ(PendingGets(), 0);
}

}  // namespace
}  // namespace vx
