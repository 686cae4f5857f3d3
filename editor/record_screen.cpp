// The record screen, drawn from the field table: value texts, the full draw and the repaint.
#include "editor/record_screen.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "editor/database.h"
#include "editor/kitlink.h"
#include "editor/state.h"
#include "platform/console.h"
#include "textlib/colorcode.h"
#include "textlib/helpers.h"

namespace editor {
namespace {

// One labelled item of the screen: a field of the table, or one of the three items that have
// no storage (their label is drawn in light magenta, like their brackets).
struct Item {
  uint8_t row;
  uint8_t col;
  char key;
  const char* label;
  uint8_t label_width;
  bool stored;
};

constexpr Item kUnstored[] = {
    {16, 38, 'O', "Had Breakfast?", 14, false},
    {17, 3, 'P', "Kids Stolen", 15, false},
    {17, 38, 'R', "Game Level #", 14, false},
};

// The labelled items in screen order (row by row, left to right).
std::vector<Item> ScreenItems() {
  std::vector<Item> items;
  for (const FieldInfo& f : Fields())
    items.push_back({f.row, f.col, f.key, f.label, f.label_width, true});
  items.insert(items.end(), std::begin(kUnstored), std::end(kUnstored));
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  return items;
}

// "(K) " and the label padded to its width, then ": ", in their colours.
ShortString LabelText(const Item& item) {
  ShortString text = "`#(`%";
  text.push_back(item.key);
  text.append("`#) ");
  text.append(item.stored ? "`!" : "`#");
  text.append(item.label);
  for (size_t n = std::string_view(item.label).size(); n < item.label_width; ++n)
    text.push_back(' ');
  text.append("`%: ");
  return text;
}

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

ShortString Value(char key) {
  const PlayerRecord& r = state.CurrentRecord;
  if (key == 'O' || key == 'P' || key == 'R') return "`$N/A yet";
  Field field;
  if (!FieldForKey(key, field)) return ShortString();
  const FieldInfo& info = Info(field);
  int32_t v = r.Number(field);
  switch (info.style) {
    case ValueStyle::kMainName:
      return ShortString("`!") + r.Text(field).view();
    case ValueStyle::kName:
      return ShortString("`$") + r.Text(field).view();
    case ValueStyle::kYesNo:
      return v != 0 ? "`@Yes! " : "`0Nope!";
    case ValueStyle::kNumber:
      return ShortString("`@") + textlib::IntToStr(v).view();
    case ValueStyle::kPlain:
    case ValueStyle::kGrouped:
      break;
  }
  if (v == 0) return "`#None";
  bool grouped = info.style == ValueStyle::kGrouped;
  return ShortString("`$") + (grouped ? textlib::FormatThousands(v) : textlib::IntToStr(v)).view();
}

}  // namespace

ShortString FormatFieldValue(char key) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  ShortString text = Value(key);
  HideCursor();
  return text;
}

ShortString RecordLine() {
  return RecordLine(CountRecords());
}

ShortString RecordLine(uint16_t count) {
  ShortString line = "`$";
  line.append(textlib::IntToStr(state.RecordIndex + 1).view());
  line.append(" `%of `@");
  line.append(textlib::IntToStr(count).view());
  return line;
}

void DrawRecordScreen() {
  DrawRecordScreen(CountRecords());
}

void DrawRecordScreen(uint16_t count) {
  console::ClrScr();
  textlib::WriteCentered(ShortString("`%** `$Hollowmere's `0Player Database Editor `!") +
                         VersionText + " `%**");
  textlib::WriteCentered(ShortString("`@HALVORNE.DAT `%Record Number: ") +
                         RecordLine(count).view());
  textlib::WriteLine(" ");
  static const std::vector<Item> items = ScreenItems();
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    textlib::MoveTo(item.col, item.row);
    ShortString text = LabelText(item) + FormatFieldValue(item.key).view();
    // The last item of a row ends its line; the others leave the row going on.
    if (i + 1 == items.size() || items[i + 1].row != item.row)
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
  Field field;
  if (!FieldForKey(key, field)) return;
  const FieldInfo& info = Info(field);
  textlib::WriteAt(ValueColumn(info), info.row, textlib::RepeatChar(info.value_width, ' '));
  textlib::WriteAt(ValueColumn(info), info.row, FormatFieldValue(key));
}

}  // namespace editor
