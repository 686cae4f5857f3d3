// The standard edit field: pictures, the cursor and editing table, drawing, load, store,
// validation.
#include <cmath>

#include "tests/kit_forms/fixture.h"

namespace formtest {
namespace {

using forms::Field;

// Screen positions are one-based. The tables store cursor columns as offsets from kCol, so an
// expected offset of 2 means screen column 12.
constexpr uint8_t kCol = 10;
constexpr uint8_t kRow = 5;

// '_' in an expected display stands for the fill character.
std::string Shown(std::string s) {
  // Because each underscore is swapped for the fill byte, a table row cannot expect a real
  // underscore on the screen. "12_" becomes '1', '2' and one fill character.
  for (char& c : s)
    if (c == '_') c = kFillChar;
  return s;
}

// Drives a single field directly, without the form's input loop. MakeField builds the field, Press
// hands one key to its handler, and the tests then inspect the Field record, the screen cells and
// the recorded tones.
class EditTest : public FormsTest {
 protected:
  // One string field at (10, 5) bound to var, not entered (not fresh).
  Field& MakeField(ShortString& var, const char* picture, uint16_t options,
                   std::string_view allowed = {}, std::string_view forbidden = {}) {
    // The order matters: AddField creates the field, and form 1 if there is none yet, StringField
    // then needs that number to exist, and ActiveForm() has a form to return from here on.
    forms::AddField(1, kCol, kRow);
    forms::StringField(1, var, picture);
    // This replaces the default options of 9 that AddField gives. It comes after the kind is bound
    // because the kind can change which flags are kept, as the fixed-decimal test further down
    // shows.
    forms::SetFieldOptions(1, options, forms::CharsOf(allowed), forms::CharsOf(forbidden));
    forms::ActiveForm()->FieldFullMessage = false;  // the tables look at the beep only
    return *forms::FindField(1);
  }
  // The key goes straight to the handler stored in the field, past the input queue and its hook. A
  // test that uses Press therefore needs no scripted keys.
  static void Press(Field& f, KeyCode k) { f.KeyProcedure(f, k, 0, 0); }
};

// One row of the editing table: a starting field, the keys pressed in it, and the state expected
// after the last key. The index counts characters of the text, while the column counts picture
// places including literals. "5551" in "(###) ###-####" therefore ends at index 5 but offset 7,
// behind the bracket pair and the blank.
struct EditCase {
  const char* name;
  const char* picture;
  // Flag 4 makes the field right-to-left: the text is drawn against the right edge and the fill
  // characters stand on its left.
  uint16_t options;
  const char* text;
  std::vector<KeyCode> keys;
  bool overtype;
  // An empty allowed set places no restriction. A non-empty one is also applied to editing keys,
  // so Backspace is refused with a beep and Left is ignored without one.
  const char* allowed;
  const char* forbidden;
  const char* expectText;
  // Left to right, the index runs from 1 to one past the text, but no further than the last place,
  // so a full "###" stays at 3. Right to left, it is the character under the cursor, and 0 means
  // the fill place just left of the text.
  uint8_t expectIndex;
  uint8_t expectColumn;  // offset from the field's column
  const char* expectDisplay;
  // Both counts are totals over the whole key list. The error beep belongs to a refused key, the
  // alert beep to a character typed into a full field.
  int errorBeeps;
  int alertBeeps;
};

constexpr KeyCode L = input::kLeft, R = input::kRight, H = input::kHome, E = input::kEnd;
constexpr KeyCode BS = input::kBackspace, DEL = input::kDel;

// The right-to-left rows are the least obvious. Typing there works on the place after the cursor:
// "12" with Left twice stands at index 0, and '9' gives "912" with the cursor on the 9. In
// overtype, Left once stands on the 1, and '9' replaces the 2, giving "92". Delete removes the
// character under the cursor and Backspace the one before it, so both turn "123" into "13", Delete
// after one Left and Backspace from the end. A full field has no fill place, so Left stops at
// index 1.
const EditCase kEditCases[] = {
    // name, picture, options, text, keys, overtype, allowed, forbidden,
    //   text, index, column, display, error beeps, alert beeps
    {"PartialTextEndsOnNextPlace", "###", 0, "12", {}, false, "", "", "12", 3, 2, "12_", 0, 0},
    {"TypingFillsTheField", "###", 0, "12", {'3'}, false, "", "", "123", 3, 2, "123", 0, 0},
    {"FullFieldGivesFieldFull",
     "###",
     0,
     "12",
     {'3', '4'},
     false,
     "",
     "",
     "123",
     3,
     2,
     "123",
     0,
     1},
    {"RightToLeftShowsFromTheRight", "###", 4, "12", {}, false, "", "", "12", 2, 2, "_12", 0, 0},
    {"RightToLeftTypesAtTheRight", "###", 4, "12", {'3'}, false, "", "", "123", 3, 2, "123", 0, 0},
    {"LiteralsAreSkipped",
     "(###) ###-####",
     0,
     "",
     {'5', '5', '5', '1'},
     false,
     "",
     "",
     "5551",
     5,
     7,
     "(555) 1__-____",
     0,
     0},
    {"LiteralsTakeNoInput",
     "(###) ###-####",
     0,
     "",
     {'5', '5', '5', '1', '2', '3', '4', '5', '6', '7'},
     false,
     "",
     "",
     "5551234567",
     10,
     13,
     "(555) 123-4567",
     0,
     0},
    {"HashRefusesALetter", "###", 0, "", {'a'}, false, "", "", "", 1, 0, "___", 1, 0},
    {"HashTakesPointSignAndE",
     "####",
     0,
     "",
     {'.', 'E', 'e', '-'},
     false,
     "",
     "",
     ".Ee-",
     4,
     3,
     ".Ee-",
     0,
     0},
    {"BangCapitalisesOnlyAtoZ",
     "!!!",
     0,
     "",
     {'a', 132},
     false,
     "",
     "",
     "A\x84",
     3,
     2,
     "A\x84_",
     0,
     0},
    {"AtTakesLettersNotDigits",
     "@@@@",
     0,
     "",
     {'x', '1', ' ', 142},
     false,
     "",
     "",
     "x \x8E",
     4,
     3,
     "x \x8E_",
     1,
     0},
    {"BackspaceAtOneDoesNothing",
     "#####",
     0,
     "12",
     {H, BS},
     false,
     "",
     "",
     "12",
     1,
     0,
     "12___",
     0,
     0},
    {"DelOnAppendDoesNothing", "#####", 0, "12", {DEL}, false, "", "", "12", 3, 2, "12___", 0, 0},
    {"DelUnderTheCursor", "#####", 0, "12", {H, DEL}, false, "", "", "2", 1, 0, "2____", 0, 0},
    {"BackspaceDeletesLeft", "#####", 0, "12", {BS}, false, "", "", "1", 2, 1, "1____", 0, 0},
    {"LeftStopsAtTheStart", "#####", 0, "12", {L, L, L}, false, "", "", "12", 1, 0, "12___", 0, 0},
    {"RightStopsAtAppend",
     "#####",
     0,
     "12",
     {H, R, R, R},
     false,
     "",
     "",
     "12",
     3,
     2,
     "12___",
     0,
     0},
    {"HomeThenEnd", "#####", 0, "12", {H, E}, false, "", "", "12", 3, 2, "12___", 0, 0},
    {"InsertInTheMiddle", "#####", 0, "12", {H, '9'}, false, "", "", "912", 2, 1, "912__", 0, 0},
    {"OvertypeInTheMiddle", "#####", 0, "12", {H, '9'}, true, "", "", "92", 2, 1, "92___", 0, 0},
    {"OvertypeAtAppendAppends", "#####", 0, "12", {'9'}, true, "", "", "129", 4, 3, "129__", 0, 0},
    {"OneCharFieldIsReplaced", "#", 0, "5", {'7'}, false, "", "", "7", 1, 0, "7", 0, 0},
    {"RightToLeftLeftReachesFill",
     "#####",
     4,
     "12",
     {L, L},
     false,
     "",
     "",
     "12",
     0,
     2,
     "___12",
     0,
     0},
    {"RightToLeftFullStopsAtOne",
     "###",
     4,
     "123",
     {L, L, L},
     false,
     "",
     "",
     "123",
     1,
     0,
     "123",
     0,
     0},
    {"RightToLeftOvertypeAtZero",
     "#####",
     4,
     "12",
     {L, L, '9'},
     true,
     "",
     "",
     "912",
     1,
     2,
     "__912",
     0,
     0},
    {"RightToLeftOvertypeReplaces",
     "#####",
     4,
     "12",
     {L, '9'},
     true,
     "",
     "",
     "92",
     2,
     4,
     "___92",
     0,
     0},
    {"RightToLeftDelete", "#####", 4, "123", {L, DEL}, false, "", "", "13", 1, 3, "___13", 0, 0},
    {"RightToLeftBackspace", "#####", 4, "123", {BS}, false, "", "", "13", 2, 4, "___13", 0, 0},
    {"RightToLeftInsertAtZero",
     "#####",
     4,
     "12",
     {L, L, '9'},
     false,
     "",
     "",
     "912",
     1,
     2,
     "__912",
     0,
     0},
    {"AllowedSetIgnoresLeftSilently",
     "*****",
     0,
     "12",
     {L},
     false,
     "0123456789",
     "",
     "12",
     3,
     2,
     "12___",
     0,
     0},
    {"AllowedSetBeepsAtBackspaceAndLetter",
     "*****",
     0,
     "12",
     {BS, 'a', '3'},
     false,
     "0123456789",
     "",
     "123",
     4,
     3,
     "123__",
     2,
     0},
    {"ForbiddenIsIgnoredSilently",
     "*****",
     0,
     "12",
     {'x', 'y'},
     false,
     "",
     "x",
     "12y",
     4,
     3,
     "12y__",
     0,
     0},
    {"UnhandledKeyBeeps",
     "#####",
     0,
     "12",
     {input::kPgUp, input::kF2},
     false,
     "",
     "",
     "12",
     3,
     2,
     "12___",
     2,
     0},
    {"WindowEventsAreIgnored",
     "#####",
     0,
     "12",
     {601, 602, 1000},
     false,
     "",
     "",
     "12",
     3,
     2,
     "12___",
     0,
     0},
};

// Each row runs as a separate test on a new fixture object, so a failing row does not stop the
// others.
class EditTable : public EditTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTable, KeysEditTextCursorAndDisplay) {
  const EditCase& c = GetParam();
  // The keys change f.Text and not this variable. The text would reach it through StoreField,
  // which this test does not call.
  ShortString var = c.text;
  Field& f = MakeField(var, c.picture, c.options, c.allowed, c.forbidden);
  // Insert mode belongs to the form, not to the field, and the form exists only after MakeField
  // has added the field.
  forms::ActiveForm()->InsertMode = !c.overtype;
  for (KeyCode k : c.keys) Press(f, k);
  // Rows with an empty key list have no other request to draw, so without this call their display
  // and hardware cursor could not be compared.
  forms::DrawField(f, forms::kDrawActive);
  EXPECT_EQ(f.Text.str(), c.expectText);
  EXPECT_EQ(f.CursorIndex, c.expectIndex);
  EXPECT_EQ(f.CursorColumn, kCol + c.expectColumn);
  // The width is the picture's length, so literals and unfilled places are compared as well:
  // "(###) ###-####" reads 14 cells.
  EXPECT_EQ(Screen(kCol, kRow, static_cast<uint8_t>(strlen(c.picture))), Shown(c.expectDisplay));
  EXPECT_EQ(screen::FastWhereX(), kCol + c.expectColumn) << "the hardware cursor";
  EXPECT_EQ(ErrorBeeps(), c.errorBeeps);
  EXPECT_EQ(AlertBeeps(), c.alertBeeps);
}

// The row's name becomes part of the test name. It must be unique within the table and hold only
// characters that GoogleTest accepts there, which is why the names have no blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, EditTable, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A form starts in insert mode, so the first Ins switches it off and the second switches it on
// again. The hook receives the new mode, giving false and then true.
TEST_F(EditTest, InsKeyTogglesTheModeAndTellsTheHook) {
  ShortString var = "12";
  Field& f = MakeField(var, "#####", 0);
  std::vector<bool> told;
  // Assigning here replaces the form's standard hook, so these key presses reach the recorder
  // instead of the code that shapes the cursor.
  forms::ActiveForm()->InsertModeHook = [&](bool insert) { told.push_back(insert); };
  Press(f, input::kIns);
  EXPECT_FALSE(forms::ActiveForm()->InsertMode);
  Press(f, input::kIns);
  EXPECT_TRUE(forms::ActiveForm()->InsertMode);
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST_F(EditTest, TheStandardInsertHookShapesTheCursor) {
  ShortString var;
  MakeField(var, "###", 0);
  forms::ActiveForm()->InsertModeHook(false);
  EXPECT_EQ(host::CursorStart(), 0);  // block
  forms::ActiveForm()->InsertModeHook(true);
  EXPECT_EQ(host::CursorStart(), screen::CursorHeight() - 3);  // underline
}

// ---------------------------------------------------------------------------------------------
// Drawing: the colour slots of the modes.

struct DrawCase {
  // One row of the drawing table. State and mode are separate inputs: the state is stored in the
  // field, while the mode is what the caller passes to DrawField.
  const char* name;
  uint16_t options;
  const char* text;
  bool fresh;
  uint8_t state;
  uint8_t mode;
  const char* slots;  // one digit per column: the colour slot it is drawn in
};

// Flag 8 highlights a fresh field, but just the characters that hold text: "42" in five places
// gives "00222". Options 12 add flag 4, so the text and its highlight move to the right end,
// "22200". An empty fresh field has nothing to highlight, and in mode 2 freshness makes no
// difference.
const DrawCase kDrawCases[] = {
    {"ActiveIsSlot2", 0, "42", false, forms::kEditable, 1, "22222"},
    {"FreshWithFlag8HighlightsTypedPart", 8, "42", true, forms::kEditable, 1, "00222"},
    {"FreshWithoutFlag8IsPlain", 0, "42", true, forms::kEditable, 1, "22222"},
    {"FreshEmptyIsPlain", 8, "", true, forms::kEditable, 1, "22222"},
    {"FreshFullIsAllSlot0", 8, "12345", true, forms::kEditable, 1, "00000"},
    {"RightToLeftFreshHighlightsRight", 12, "42", true, forms::kEditable, 1, "22200"},
    {"InactiveEditableIsSlot1", 8, "42", true, forms::kEditable, 2, "11111"},
    {"ProtectedIsSlot3", 0, "42", false, forms::kProtected, 3, "33333"},
};

class DrawTable : public EditTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTable, ModesUseTheirSlots) {
  const DrawCase& c = GetParam();
  ShortString var = c.text;
  Field& f = MakeField(var, "#####", c.options);
  // Index 49 is colour slot 0. The first four slots get the attributes 0x10 to 0x13, so
  // subtracting 0x10 from a screen attribute gives the slot back.
  for (uint8_t k = 0; k <= 3; ++k) forms::SetFormColour(49 + k, static_cast<uint8_t>(0x10 + k));
  // No form loop runs here, so the fresh mark and the state that entering a field would involve
  // are set by hand before drawing.
  f.Fresh = c.fresh;
  f.State = c.state;
  forms::DrawField(f, c.mode);
  std::string got;
  // Reads the five places of the picture one by one and turns each attribute into a digit: 0x12
  // becomes '2'.
  for (uint8_t i = 0; i < 5; ++i)
    got += static_cast<char>('0' + (headless::Attr(kCol + i, kRow) - 0x10));
  EXPECT_EQ(got, c.slots);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawTable, ::testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTest, EnteringWithFlag8PutsTheCursorHomeOrAtTheEnd) {
  ShortString a = "42";
  // The loaded text "42" would leave the cursor on the append place, index 3. Drawing the field as
  // entered with flag 8 moves it home to 1.
  Field& f = MakeField(a, "#####", 8);
  forms::DrawField(f, forms::kDrawEntered);
  EXPECT_EQ(f.CursorIndex, 1);
  EXPECT_EQ(screen::FastWhereX(), kCol);
  forms::SetFieldOptions(1, 12, {}, {});
  // Clearing the index first shows that the second draw sets it. With options 12 the cursor goes
  // to the last character, index 2, which stands in the fifth place, offset 4.
  f.CursorIndex = 0;
  forms::DrawField(f, forms::kDrawEntered);
  EXPECT_EQ(f.CursorIndex, 2);
  EXPECT_EQ(screen::FastWhereX(), kCol + 4);
}

// ---------------------------------------------------------------------------------------------
// Load and store by kind.

TEST_F(EditTest, EveryKindFormatsAndParsesItsVariable) {
  // The values sit at or near the ends of their types where that matters, so formatting has to
  // cope with the widest unsigned word and with a negative number.
  uint8_t b = 200;
  uint16_t w = 65535;
  int16_t i = -5;
  int32_t l = 0;
  conv::Real r = 12.5, free = 3.25;
  int32_t d = forms::DayNumber(1999, 12, 31);
  ShortString s = "abc";
  forms::AddField(1, 1, 1);
  forms::ByteField(1, b, "###", 0, 0);
  forms::AddField(2, 1, 2);
  forms::WordField(2, w, "#####", 0, 0);
  forms::AddField(3, 1, 3);
  forms::IntegerField(3, i, "######", 0, 0);
  forms::AddField(4, 1, 4);
  // An empty picture asks the field for its default. For a long integer that is eleven places,
  // just enough for "-2147483647".
  forms::LongIntField(4, l, "", 0, 0);
  forms::SetFieldOptions(4, 2, {}, {});
  forms::AddField(5, 1, 5);
  // With two fixed decimals the text holds digits alone and the picture supplies the point: 12.5
  // is loaded as "1250". The last field argument but two, 255 in field 6, means free decimals,
  // where the text carries its own point, as in "3.25".
  forms::RealField(5, r, "####.##", 2, 0, 0);
  forms::AddField(6, 1, 6);
  forms::RealField(6, free, "########", 255, 0, 0);
  forms::AddField(7, 1, 7);
  forms::DateField(7, d, "", 0, 0, 0);
  forms::AddField(8, 1, 8);
  forms::StringField(8, s, "*****");

  // The entries follow the field numbers 1 to 8. The date text has no slashes, because they are
  // literals of the picture.
  const char* shown[] = {"200", "65535", "-5", "", "1250", "3.25", "123199", "abc"};
  for (uint8_t k = 1; k <= 8; ++k) EXPECT_EQ(forms::FindField(k)->Text.str(), shown[k - 1]) << k;
  EXPECT_EQ(forms::FindField(4)->Picture.str(), "###########");
  EXPECT_EQ(forms::FindField(7)->Picture.str(), "##/##/##");
  // The default options of 9 do not include flag 4, so it was the fixed-decimal binding that
  // turned right-to-left on.
  EXPECT_TRUE(forms::HasOptions(*forms::FindField(5), forms::kRightToLeft));

  struct Store {
    uint8_t id;
    const char* text;
  } stores[] = {{1, "300"}, {2, "65535"}, {3, "-32768"}, {4, "abc"},
                {5, "5"},   {6, "-2.5"},  {7, "010200"}, {8, "xyz"}};
  // The text is assigned and stored without validation, which is how "300" can reach the byte
  // variable at all.
  for (const Store& st : stores) {
    Field& f = *forms::FindField(st.id);
    f.Text = st.text;
    forms::StoreField(f);
  }
  EXPECT_EQ(b, 44);  // the low 8 bits of 300
  EXPECT_EQ(w, 65535);
  EXPECT_EQ(i, -32768);
  EXPECT_EQ(l, 0);  // not a number: 0, and the conversion records its error
  // Fields 5 to 8 are stored after field 4, so this also shows that their conversions leave the
  // recorded error standing.
  EXPECT_EQ(conv::GetLastError(), conv::kStrToLongError);
  EXPECT_DOUBLE_EQ(r, 0.05);  // a calculator entry: 5 in the last place
  EXPECT_DOUBLE_EQ(free, -2.5);
  // The two-digit year 00 is read as 2000, while 99 was the text shown for 1999.
  EXPECT_EQ(d, forms::DayNumber(2000, 1, 2));
  EXPECT_EQ(s.str(), "xyz");
}

TEST_F(EditTest, DatesFollowTheirFormat) {
  int32_t d = forms::DayNumber(2024, 3, 5);
  // The position in this list is the format number, so it needs one entry for each of the
  // kDateFormats formats. The day and month differ, which tells the month-first formats from the
  // day-first ones.
  const char* expect[] = {"030524", "03052024", "0324",   "032024",
                          "050324", "05032024", "240305", "20240305"};
  for (uint8_t fmt = 0; fmt < forms::kDateFormats; ++fmt) {
    // Starting the module afresh drops the previous field, so number 1 can be used again for every
    // format.
    forms::Start();
    forms::AddField(1, 1, 1);
    forms::DateField(1, d, "", fmt, 0, 0);
    EXPECT_EQ(forms::FindField(1)->Text.str(), expect[fmt]) << int(fmt);
  }
  // DateToText writes the separators itself, whereas a field of the same format holds "05032024".
  EXPECT_EQ(forms::DateToText(d, 5).str(), "05/03/2024");
  EXPECT_EQ(forms::DayNumber(1900, 1, 1), 1);
  // A date that does not exist gives 0. That cannot be confused with the first day of 1900, which
  // is 1.
  EXPECT_EQ(forms::DayNumber(2023, 2, 29), 0);
  EXPECT_EQ(forms::DayNumber(2024, 2, 29), forms::DayNumber(2024, 3, 1) - 1);
}

// ---------------------------------------------------------------------------------------------
// Validation: the verdict, the message in the " Validation Error " box and the beep.

struct ValidateCase {
  // One row of the validation table. The kind decides which variable and binding function are
  // used, and an empty message stands for a valid entry.
  const char* name;
  uint8_t kind;
  // Two zero limits mean the full range of the kind, not a range that holds just 0. For a date, mx
  // is used as the format number and no range is set.
  int32_t mn, mx;
  uint16_t options;
  const char* text;
  const char* message;  // empty: valid
  bool beep;
};

// For an empty number, flag 1 accepts it even though 0 lies outside 5 to 10, flag 2 reads it as 0
// and so fails the range, and with neither it is an invalid number. The full signed ranges are
// symmetrical, so -2147483648 converts but is out of range, while 99999999999 cannot be converted
// and gets the other message. Options 9 are flags 8 and 1 together, so the empty string passes
// with 9 and fails with 8.
const ValidateCase kValidateCases[] = {
    {"LongAboveMaximum", forms::kLongKind, 0, 16000, 9, "16001",
     "Error value must be in the range 0 to 16000", true},
    {"LongAtMaximum", forms::kLongKind, 0, 16000, 9, "16000", "", false},
    {"LongSignAlone", forms::kLongKind, 0, 16000, 9, "-", "Invalid number - make correction!",
     true},
    {"LongFullRangeLow", forms::kLongKind, 0, 0, 9, "-2147483647", "", false},
    {"LongFullRangeHigh", forms::kLongKind, 0, 0, 9, "2147483647", "", false},
    {"LongFullRangeBelow", forms::kLongKind, 0, 0, 9, "-2147483648",
     "Error value must be in the range -2147483647 to 2147483647", true},
    {"LongElevenDigits", forms::kLongKind, 0, 0, 9, "99999999999",
     "Invalid number - make correction!", true},
    {"LongEmptyWithFlag1", forms::kLongKind, 5, 10, 1, "", "", false},
    {"LongEmptyWithFlag2ReadsZero", forms::kLongKind, 5, 10, 2, "",
     "Error value must be in the range 5 to 10", true},
    {"LongEmptyWithoutFlags", forms::kLongKind, 5, 10, 0, "", "Invalid number - make correction!",
     true},
    {"ByteRange", forms::kByteKind, 0, 160, 9, "200", "Error value must be in the range 0 to 160",
     true},
    {"ByteFullRange", forms::kByteKind, 0, 0, 9, "300", "Error value must be in the range 0 to 255",
     true},
    {"WordFullRange", forms::kWordKind, 0, 0, 9, "70000",
     "Error value must be in the range 0 to 65535", true},
    {"IntegerFullRange", forms::kIntegerKind, 0, 0, 9, "-40000",
     "Error value must be in the range -32767 to 32767", true},
    {"IntegerInRange", forms::kIntegerKind, -10, 10, 9, "-10", "", false},
    {"StringEmptyWithOptions9", forms::kStringKind, 0, 0, 9, "", "", false},
    {"StringEmptyWithOptions8", forms::kStringKind, 0, 0, 8, "", "This field cannot be empty!",
     false},
    {"DateInvalid", forms::kDateKind, 0, 2, 8, "1399", "Date Error: format is MM/YY", true},
    {"DateValid", forms::kDateKind, 0, 2, 8, "1299", "", false},
    {"DateInvalidFormat", forms::kDateKind, 0, 9, 8, "1299", "Date Error: format is ", true},
};

class ValidateTable : public EditTest, public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(ValidateTable, VerdictMessageAndBeep) {
  const ValidateCase& c = GetParam();
  // There is one variable for each kind, declared outside the switch because the field keeps
  // referring to it until validation is over.
  ShortString s;
  uint8_t b = 0;
  uint16_t w = 0;
  int16_t i = 0;
  int32_t l = 0, d = 0;
  forms::AddField(1, 1, 1);
  switch (c.kind) {
    case forms::kStringKind:
      forms::StringField(1, s, "*****");
      break;
    case forms::kByteKind:
      forms::ByteField(1, b, "###", static_cast<uint8_t>(c.mn), static_cast<uint8_t>(c.mx));
      break;
    case forms::kWordKind:
      forms::WordField(1, w, "#####", static_cast<uint16_t>(c.mn), static_cast<uint16_t>(c.mx));
      break;
    case forms::kIntegerKind:
      forms::IntegerField(1, i, "######", static_cast<int16_t>(c.mn), static_cast<int16_t>(c.mx));
      break;
    case forms::kLongKind:
      forms::LongIntField(1, l, "", c.mn, c.mx);
      break;
    case forms::kDateKind:  // mx carries the format here
      forms::DateField(1, d, "##/##", static_cast<uint8_t>(c.mx), 0, 0);
      break;
  }
  // The options come after the binding, so they replace the defaults on a field whose kind is
  // already known.
  forms::SetFieldOptions(1, c.options, {}, {});
  Field& f = *forms::FindField(1);
  // Setting the text directly bypasses the key checks, so the validator meets entries such as "-"
  // or month 13 exactly as the table gives them.
  f.Text = c.text;
  bool invalid = *c.message != 0;
  // The box waits for a key inside ValidateField, so the script must be queued beforehand. The
  // first key takes the snapshot while the box is open, and Enter then closes it.
  if (invalid) Keys({kSnapKey, input::kEnter});
  EXPECT_EQ(forms::ValidateField(f), !invalid);
  EXPECT_EQ(headless::PendingSteps(), 0u) << "the message box was closed by the script";
  if (invalid) {
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(snaps[0].Shows(" Validation Error ")) << headless::Dump();
    EXPECT_TRUE(snaps[0].Shows(c.message)) << c.message;
  }
  // A message does not imply a beep: the empty string field reports its error silently.
  EXPECT_EQ(ErrorBeeps(), c.beep ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidateTable, ::testing::ValuesIn(kValidateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTest, RealAndDateRangesNameTheirLimits) {
  conv::Real r = 0;
  int32_t d = 0;
  forms::AddField(1, 1, 1);
  // The limits are real values, 0 and 100, while the text below is entered as digits with the last
  // two behind the point.
  forms::RealField(1, r, "#####.##", 2, 0, 100);
  forms::AddField(2, 1, 2);
  forms::DateField(2, d, "", 1, forms::DayNumber(2000, 1, 1), forms::DayNumber(2000, 12, 31));
  Field& rf = *forms::FindField(1);
  Field& df = *forms::FindField(2);

  rf.Text = "1234";  // 12.34
  EXPECT_TRUE(forms::ValidateField(rf));
  rf.Text = "50000";  // 500.00
  Keys({kSnapKey, input::kEnter});
  EXPECT_FALSE(forms::ValidateField(rf));
  ASSERT_EQ(snaps.size(), 1u);
  // The limits are printed with the field's own number of decimals, so 100 appears as 100.00.
  EXPECT_TRUE(snaps.back().Shows("Error value must be in the range 0.00 to 100.00"));

  // Format 1 puts the month first and has a four-digit year, so this is one year before the lower
  // limit. The message prints the limits in the same format, with slashes.
  df.Text = "01011999";
  Keys({kSnapKey, input::kEnter});
  EXPECT_FALSE(forms::ValidateField(df));
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_TRUE(snaps.back().Shows("Error value must be in the range 01/01/2000 to 12/31/2000"));
  df.Text = "07042000";
  EXPECT_TRUE(forms::ValidateField(df));
}

TEST_F(EditTest, RealFieldReadsTheDisplayAndRefusesNonsense) {
  conv::Real r = 0;
  forms::AddField(1, 1, 1);
  forms::RealField(1, r, "###########", 255, 0, 0);
  Field& f = *forms::FindField(1);
  // A '#' place accepts digits and a sign in any position, so this text could be typed. Rejecting
  // it is left to validation.
  f.Text = "1-2";
  Keys({kSnapKey, input::kEnter});
  EXPECT_FALSE(forms::ValidateField(f));
  EXPECT_TRUE(snaps.at(0).Shows("Invalid number - make correction!"));
  EXPECT_EQ(ErrorBeeps(), 1);
  f.Text = ".5";
  EXPECT_TRUE(forms::ValidateField(f));
  forms::StoreField(f);
  EXPECT_DOUBLE_EQ(r, 0.5);
  // A fixed-decimal field takes no point of its own: the picture has it.
  forms::SetFieldOptions(1, 4, {}, {});
  EXPECT_TRUE(f.Forbidden.none()) << "free decimals forbid nothing";
  // Binds the same field again, now with two fixed decimals, so the next call to SetFieldOptions
  // follows the other rule.
  forms::RealField(1, r, "####.##", 2, 0, 0);
  forms::SetFieldOptions(1, 9, {}, {});
  EXPECT_TRUE(f.Forbidden['.']);
  // The requested 9 does not contain flag 4, so nothing of it remains.
  EXPECT_EQ(f.Options, 0) << "fixed decimals keep only flag 4";
}

TEST_F(EditTest, TextLengthsAreCutToTheirCapacities) {
  ShortString var(std::string(255, 'x'));
  forms::AddField(1, 1, 1);
  // A hundred places are requested but 80 are kept. The input length follows the shortened
  // picture, and the label is cut to the same 80.
  forms::StringField(1, var, std::string(100, '*'));
  forms::SetFieldLabel(1, 1, 1, std::string(100, 'L'));
  Field& f = *forms::FindField(1);
  EXPECT_EQ(f.Picture.length(), 80);
  EXPECT_EQ(f.Label.length(), 80);
  EXPECT_EQ(f.InputLength, 80);
  EXPECT_EQ(f.Text.length(), 255);  // a text longer than the field is kept, not typed into
  forms::ActiveForm()->FieldFullMessage = false;
  // The text already exceeds the 80 input places, so the key is treated as typing into a full
  // field: one alert beep and no change.
  f.KeyProcedure(f, 'y', 0, 0);
  EXPECT_EQ(f.Text.length(), 255);
  EXPECT_EQ(AlertBeeps(), 1);
}

}  // namespace
}  // namespace formtest
