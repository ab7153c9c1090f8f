/*
 * Drives on-screen text fields the way a player does and checks what they store, show and report.
 * A tap gives a field the focus, typed text and keystrokes then go through the UI dispatchers to
 * whichever field holds it, and ending the edit calls the probe with the final text. Results are
 * read from three places: the field's own text, the Text child that displays it, and the probe's
 * list of calls. The HUD has to be loaded before any lookup, and a field tapped before anything is
 * typed.
 */
#include "platform/ui/ui_test_support.h"

using namespace engine;

// The accessors look their objects up again on every call and dereference the result at once, so
// they are usable only after LoadHud.
class Fields : public ui_test::UiFixture {
protected:
    InputField& Name() { return *Find("/Canvas/Name")->GetComponent<InputField>(); }
    InputField& Password() { return *Find("/Canvas/Password")->GetComponent<InputField>(); }
    // Reads the displayed string, which can differ from the stored one, as it does for passwords.
    Text& Shown(const std::string& field) { return *Find("/Canvas/" + field + "/Text")->GetComponent<Text>(); }
    // The result tells whether the UI took the text; without a focused field it is false.
    bool Type(std::string_view s) { return DispatchUiText(*world, s); }
};

TEST_F(Fields, PressingFocusesTypingAppendsBackspaceDeletesEnterEnds) {
    LoadHud();
    auto* placeholder = Find("/Canvas/Name/Placeholder")->GetComponent<Text>();
    EXPECT_TRUE(placeholder->enabled());
    EXPECT_FALSE(Type("x")) << "nothing has the focus yet";
    Tap("/Canvas/Name");
    ASSERT_TRUE(Name().isFocused());
    EXPECT_TRUE(Type("Ann"));
    EXPECT_EQ(Name().text, "Ann");
    EXPECT_EQ(Shown("Name").text, "Ann");
    EXPECT_FALSE(placeholder->enabled()) << "the placeholder hides once there is text";
    EXPECT_TRUE(Stroke("Backspace"));
    EXPECT_EQ(Name().text, "An");
    EXPECT_TRUE(Stroke("Return"));
    EXPECT_FALSE(Name().isFocused());
    // Comparing the whole list also proves that Return reported the edit exactly once.
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:\"An\""})) << "onEndEdit receives the text";
    EXPECT_FALSE(Type("z"));
    EXPECT_EQ(Name().text, "An");
}

TEST_F(Fields, TheCharacterLimitCountsCharactersNotBytes) {
    LoadHud();
    Tap("/Canvas/Name");  // limit 8
    Type("héllo");
    // The first word uses 5 of the 8 characters (6 bytes), so three of the four euro signs still
    // fit. The result is 8 characters but 15 bytes, which a byte limit would have cut much
    // earlier.
    Type("€€€€");
    EXPECT_EQ(Name().text, "héllo€€€");
    EXPECT_EQ(Utf8Length(Name().text), 8u);
    Stroke("Backspace");
    EXPECT_EQ(Name().text, "héllo€€") << "backspace removes a whole character";
    Name().SetText("abcdefghijkl");
    EXPECT_EQ(Name().text, "abcdefgh") << "text set from code is cut to the limit too";
}

TEST_F(Fields, PasswordFieldsShowStars) {
    LoadHud();
    Tap("/Canvas/Password");
    Type("s3cr€t");
    EXPECT_EQ(Password().text, "s3cr€t");
    // One star stands for one character: the text has 6 characters in 8 bytes, as the euro sign
    // takes three.
    EXPECT_EQ(Shown("Password").text, "******");
    // Clearing from code (a wrong password empties the field) shows nothing.
    Password().text.clear();
    // The text member was changed directly, not through SetText, so a layout pass is run before
    // the displayed string is read.
    LayoutUi(*world);
    EXPECT_EQ(Shown("Password").text, "");
}

// The name becomes the test's suffix, so it must be unique in the table and hold only letters,
// digits and underscores.
struct TypedCase {
    const char* name;
    std::string typed;
    std::string expect;
};

class FieldFiltering : public Fields, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(FieldFiltering, OnlyWellFormedPrintableTextGetsIn) {
    LoadHud();
    Tap("/Canvas/Name");
    // Zero lifts the limit: "Hello world" has 11 characters and must arrive whole, though the
    // layout allows 8.
    Name().characterLimit = 0;
    Type(GetParam().typed);
    EXPECT_EQ(Name().text, GetParam().expect);
}

// Some literals are split in two because a hex escape takes in every hex digit that follows:
// "\x7fe" would be read as one escape, not as a control character and an "e". Bad bytes are
// dropped singly or as a sequence while the valid text around them is kept.
INSTANTIATE_TEST_SUITE_P(Input, FieldFiltering,
                         ::testing::Values(TypedCase{"plain", "Hello world", "Hello world"},
                                           TypedCase{"control_characters",
                                                     "a\nb\tc\rd\x7f"
                                                     "e",
                                                     "abcde"},
                                           TypedCase{"invalid_bytes",
                                                     "\xff\xfe"
                                                     "A\xc3"
                                                     "B",
                                                     "AB"},
                                           TypedCase{"overlong_and_surrogate",
                                                     "\xc0\xaf"
                                                     "x\xed\xa0\x80"
                                                     "y",
                                                     "xy"},
                                           TypedCase{"truncated_sequence", "ok\xe2\x82", "ok"},
                                           TypedCase{"emoji", "hi \xf0\x9f\x98\x80", "hi \xf0\x9f\x98\x80"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fields, EscapeRestoresTheTextFromBeforeTheEdit) {
    LoadHud();
    // Set before the tap, so "Bo" is the text the edit starts from and the one Escape must bring
    // back from "Bobby".
    Name().SetText("Bo");
    Tap("/Canvas/Name");
    Type("bby");
    EXPECT_TRUE(Stroke("Escape"));
    EXPECT_EQ(Name().text, "Bo");
    EXPECT_FALSE(Name().isFocused());
}

TEST_F(Fields, EveryKeyBelongsToTheFieldWhileTyping) {
    LoadHud();
    Tap("/Canvas/Name");
    EXPECT_TRUE(Key("W"));
    EXPECT_TRUE(Key("W", false));
    // The field claims key presses and releases alike, even for letters, whose text arrives
    // separately through Type.
    EXPECT_TRUE(Key("Left"));
    Stroke("Return");
    EXPECT_FALSE(Key("W")) << "after the edit, movement keys go to the game again";
}

TEST_F(Fields, PressingElsewhereOrTabEndsTheEdit) {
    LoadHud();
    Tap("/Canvas/Name");
    Type("Al");
    Down({540, 1000});
    Up({540, 1000});
    EXPECT_FALSE(Name().isFocused());
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:\"Al\""}));

    Tap("/Canvas/Name");
    EXPECT_TRUE(Stroke("Tab"));
    EXPECT_FALSE(Name().isFocused());
    EXPECT_TRUE(Password().isFocused()) << "Tab moves on to the next field";
    // The probe keeps its calls across edits, so the Tab adds a second entry to the one from the
    // press elsewhere.
    EXPECT_EQ(Probe().calls.size(), 2u);
}

TEST_F(Fields, IntegerFieldsTakeDigitsAndALeadingMinus) {
    LoadHud();
    Name().contentType = ContentType::IntegerNumber;
    Tap("/Canvas/Name");
    // Characters are filtered one by one instead of the whole string being refused: the "a" and
    // the second minus drop out, the rest stays in order.
    Type("-12a3-4");
    EXPECT_EQ(Name().text, "-1234");
}

TEST_F(Fields, ANonInteractableFieldTakesNoFocus) {
    LoadHud();
    Name().interactable = false;
    Tap("/Canvas/Name");
    EXPECT_FALSE(Name().isFocused());
    EXPECT_FALSE(Type("x"));
}

TEST_F(Fields, HidingAFieldWhileTypingEndsTheEdit) {
    LoadHud();
    // The reference is taken while the field is active, so the later checks need no lookup of a
    // hidden object.
    InputField& field = Name();
    Tap("/Canvas/Name");
    Type("Jo");
    field.gameObject().SetActive(false);
    // No frame or layout runs in between: deactivating the object must end the edit and report its
    // text straight away.
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:\"Jo\""}));
    EXPECT_FALSE(Type("x"));
}

TEST(Utf8, PrefixAndLength) {
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("a€b"), 3u);
    // The count is in characters, so a prefix of 2 is four bytes long here and never splits the
    // euro sign. A count beyond the end returns the whole string.
    EXPECT_EQ(Utf8Prefix("a€b", 2), "a€");
    EXPECT_EQ(Utf8Prefix("a€b", 0), "");
    EXPECT_EQ(Utf8Prefix("ab", 9), "ab");
}
