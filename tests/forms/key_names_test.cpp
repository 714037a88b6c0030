// Keys as velmora office click --keys names them, and the words it refuses.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/forms/key_names.h"

namespace {

using forms::NamedKey;
using forms::ParseKeys;
namespace key = forms::key;

TEST(KeyNames, ModifiersKeysAndWhatTheyType) {
  const struct {
    const char* words;
    int code, modifiers;
    char16_t character;
  } cases[] = {
      {"ctrl+z", key::kA + 25, key::kCtrl, 0},      {"Ctrl+Shift+Z", key::kA + 25, key::kCtrl | key::kShift, 0},
      {"alt+o", key::kA + 14, key::kAlt, 0},        {"shift+tab", key::kTab, key::kShift, u'\t'},
      {"a", key::kA, 0, u'a'},                      {"shift+a", key::kA, key::kShift, u'A'},
      {"7", key::kNum0 + 7, 0, u'7'},               {"enter", key::kReturn, 0, u'\r'},
      {"escape", key::kEscape, 0, 0},               {"down", key::kDown, 0, 0},
      {"f12", key::kF1 + 11, 0, 0},                 {"space", key::kSpace, 0, u' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    const std::vector<NamedKey> keys = ParseKeys(c.words);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].code, c.code);
    EXPECT_EQ(keys[0].modifiers, c.modifiers);
    EXPECT_EQ(keys[0].character, c.character);
    EXPECT_EQ(keys[0].name, c.words);
  }
  EXPECT_EQ(ParseKeys("  ctrl+z   ctrl+z ").size(), 2u);
  EXPECT_TRUE(ParseKeys("").empty());
}

TEST(KeyNames, AWordThatIsNoKeyIsNamed) {
  for (const char* words : {"hyper+z", "f13", "f0", "ctrl+", "ctrl+zz", "enter ctrl+q+", "é"}) {
    SCOPED_TRACE(words);
    try {
      ParseKeys(words);
      ADD_FAILURE() << "taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find("is no key"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
