// What the Options menu hands to the telephone and letters subsystems:
// the phone the user picks, stripped to its ten digits, and the eight
// texts of a letter's address heading.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vx::customer {

// The Select Phone list, in the order of the phone fields.
inline constexpr std::array<const char*, 4> PhoneChoices{{
    "The Main Phone ",
    "The Second Ph. ",
    "1st Contact Ph.",
    "2nd Contact Ph.",
}};
inline constexpr std::array<const char*, 4> PhoneFields{{"MAINPHONE", "SECPHONE", "CONT1PHONE", "CONT2PHONE"}};

inline constexpr std::string_view NoDialNumber = "0000000000";

// The area code, exchange and line number of a phone held as
// "(999) 999-9999", without the punctuation. Whatever stands in those
// positions is taken as it is (a blank phone gives blanks); a text shorter
// than the picture counts as blank where it ends.
std::string DialNumberFrom(std::string_view phone);

struct HeadingSource {
  std::string_view customer, street, city, state, zip, contact1;
};

inline constexpr std::string_view Salutation = "Dear Mr(s)  ";

// The address heading in the order the letters menu takes it: name,
// street, an empty second street line, city, state, zip, salutation,
// first contact.
std::array<std::string, 8> LetterHeadingTexts(const HeadingSource& c);

}  // namespace vx::customer
