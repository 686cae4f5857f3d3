// The record screen: layout tables, value formatting, full draw and one-value repaint.
#include "editor/record_screen.h"

#include "editor/database.h"
#include "editor/kitlink.h"
#include "editor/state.h"
#include "platform/console.h"
#include "textlib/colorcode.h"
#include "textlib/helpers.h"

namespace editor {
namespace {

struct Item {
  uint8_t row;
  uint8_t col;
  const char* label;
  char key;
  bool ends_line;  // written with WriteLine; otherwise WriteText and the row goes on
};

constexpr Item kItems[] = {
    {4, 3, "`#(`%1`#) `!Real Name    `%: ", '1', true},
    {5, 3, "`#(`%2`#) `!LORD Name    `%: ", '2', false},
    {5, 45, "`#(`%3`#) `!Player #`%: ", '3', true},
    {6, 3, "`#(`%4`#) `!Visits Today `%: ", '4', false},
    {6, 38, "`#(`%5`#) `!Max HitPoints `%: ", '5', true},
    {7, 3, "`#(`%6`#) `!Strength Pts `%: ", '6', false},
    {7, 38, "`#(`%7`#) `!Defense Points`%: ", '7', true},
    {8, 3, "`#(`%8`#) `!Charm Points `%: ", '8', false},
    {8, 38, "`#(`%9`#) `!Forest Fights `%: ", '9', true},
    {9, 3, "`#(`%0`#) `!Gems Found   `%: ", '0', false},
    {9, 34, "`#(`%A`#) `!Gold Coins `%: ", 'A', true},
    {10, 3, "`#(`%B`#) `!Wisdom Points`%: ", 'B', false},
    {10, 38, "`#(`%C`#) `!Kids Adopted  `%: ", 'C', true},
    {11, 3, "`#(`%D`#) `!Skill Points `%: ", 'D', false},
    {11, 38, "`#(`%E`#) `!Drunk Meter # `%: ", 'E', true},
    {12, 3, "`#(`%F`#) `!In the Dungeon?`%: ", 'F', false},
    {12, 38, "`#(`%G`#) `!Had Cocktail? `%: ", 'G', true},
    {13, 3, "`#(`%H`#) `!Had Dance yet? `%: ", 'H', false},
    {13, 38, "`#(`%I`#) `!Drunk Punch?  `%: ", 'I', true},
    {14, 3, "`#(`%J`#) `!Had Fairy Food?`%: ", 'J', false},
    {14, 38, "`#(`%K`#) `!Asleep in IGM?`%: ", 'K', true},
    {15, 3, "`#(`%L`#) `!Switched Music?`%: ", 'L', false},
    {15, 38, "`#(`%M`#) `!Under Attack? `%: ", 'M', true},
    {16, 3, "`#(`%N`#) `!Used Kitchen?  `%: ", 'N', false},
    {16, 38, "`#(`%O`#) `#Had Breakfast?`%: ", 'O', true},
    {17, 3, "`#(`%P`#) `#Kids Stolen    `%: ", 'P', false},
    {17, 38, "`#(`%R`#) `#Game Level #  `%: ", 'R', true},
};

struct MenuItem {
  uint8_t row;
  uint8_t col;
  const char* text;
  bool ends_line;
};

constexpr MenuItem kMenu[] = {
    {19, 3, "`2(`0S`2) `%Search by Name", false},
    {19, 40, "`2(`0X`2) `%Delete Player Record", true},
    {20, 3, "`2(`0]`2) `%Advance One Record", false},
    {20, 40, "`2(`0[`2) `%Back Up One Record", true},
    {21, 3, "`2(`0*`2) `%Reset Player Stats", true},
};

constexpr const char* kInputLine = "`$    Input key to change, or `%Q `$to Quit and Save.";

struct RepaintPlace {
  char key;
  uint8_t col;
  uint8_t row;
  uint8_t spaces;
};

constexpr RepaintPlace kRepaint[] = {
    {'1', 22, 4, 50}, {'2', 22, 5, 20},  {'3', 59, 5, 5},  {'4', 22, 6, 5},  {'5', 58, 6, 6},
    {'6', 22, 7, 6},  {'7', 58, 7, 6},   {'8', 22, 8, 6},  {'9', 58, 8, 6},  {'0', 22, 9, 6},
    {'A', 51, 9, 12}, {'B', 22, 10, 12}, {'C', 58, 10, 6}, {'D', 22, 11, 6}, {'E', 58, 11, 6},
    {'F', 24, 12, 6}, {'G', 58, 12, 6},  {'H', 24, 13, 6}, {'I', 58, 13, 6}, {'J', 24, 14, 6},
    {'K', 58, 14, 6}, {'L', 24, 15, 6},  {'M', 58, 15, 6}, {'N', 24, 16, 6},
};

ShortString Value(char key) {
  const PlayerRecord& r = state.CurrentRecord;
  if (key == 'O' || key == 'P' || key == 'R') return "`$N/A yet";
  Field field;
  if (!FieldForKey(key, field)) return ShortString();
  const FieldInfo& info = Info(field);
  switch (info.kind) {
    case FieldKind::Text:
      return ShortString(key == '1' ? "`!" : "`$") + r.Text(field).view();
    case FieldKind::Flag:
      return r.Number(field) != 0 ? "`@Yes! " : "`0Nope!";
    default:
      break;
  }
  int32_t v = r.Number(field);
  if (key == '3') return ShortString("`@") + textlib::IntToStr(v).view();
  if (v == 0) return "`#None";
  // Counts of visits, kids, skill points and the drunk meter are shown without separators.
  bool plain = key == '4' || key == 'C' || key == 'D' || key == 'E';
  return ShortString("`$") + (plain ? textlib::IntToStr(v) : textlib::FormatThousands(v)).view();
}

}  // namespace

ShortString FormatFieldValue(char key) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  ShortString text = Value(key);
  HideCursor();
  return text;
}

ShortString RecordLine() {
  ShortString line = "`$";
  line.append(textlib::IntToStr(state.RecordIndex + 1).view());
  line.append(" `%of `@");
  line.append(textlib::IntToStr(CountRecords()).view());
  return line;
}

void DrawRecordScreen() {
  console::ClrScr();
  textlib::WriteCentered(ShortString("`%** `$Hollowmere's `0Player Database Editor `!") +
                         VersionText + " `%**");
  textlib::WriteCentered(ShortString("`@HALVORNE.DAT `%Record Number: ") + RecordLine().view());
  textlib::WriteLine(" ");
  for (const Item& item : kItems) {
    textlib::MoveTo(item.col, item.row);
    ShortString text = ShortString(item.label) + FormatFieldValue(item.key).view();
    if (item.ends_line)
      textlib::WriteLine(text);
    else
      textlib::WriteText(text);
  }
  textlib::WriteLine(" ");
  for (const MenuItem& item : kMenu) {
    textlib::MoveTo(item.col, item.row);
    if (item.ends_line)
      textlib::WriteLine(item.text);
    else
      textlib::WriteText(item.text);
  }
  textlib::BlankLines(1);
  textlib::MoveTo(3, 23);
  textlib::WriteText(kInputLine);
  if (state.DebugMode) textlib::WriteText("  `@[Debug Mode] ");
}

void RepaintFieldValue(char key) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  for (const RepaintPlace& p : kRepaint) {
    if (p.key != key) continue;
    textlib::WriteAt(p.col, p.row, textlib::RepeatChar(p.spaces, ' '));
    textlib::WriteAt(p.col, p.row, FormatFieldValue(key));
    return;
  }
}

}  // namespace editor
