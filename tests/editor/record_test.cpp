// The 107-byte player record: layout, little-endian fields, names and damaged length bytes.
#include "editor/record.h"

#include <gtest/gtest.h>

#include "tests/editor/support.h"

namespace {

using editor::Field;
using editor::FieldKind;
using editor::PlayerRecord;

TEST(PlayerRecordLayout, OffsetsWidthsKindsAndKeys) {
  struct Row {
    Field field;
    uint8_t offset, width;
    FieldKind kind;
    char key;
  } const rows[] = {
      {Field::RealName, 0, 51, FieldKind::Text, '1'},
      {Field::LordName, 51, 21, FieldKind::Text, '2'},
      {Field::LordPlayerNumber, 72, 1, FieldKind::U8, '3'},
      {Field::VisitsToday, 73, 1, FieldKind::U8, '4'},
      {Field::MaxHitPoints, 74, 2, FieldKind::S16, '5'},
      {Field::StrengthPoints, 76, 2, FieldKind::S16, '6'},
      {Field::DefensePoints, 78, 2, FieldKind::S16, '7'},
      {Field::CharmPoints, 80, 2, FieldKind::S16, '8'},
      {Field::Gems, 82, 2, FieldKind::S16, '0'},
      {Field::ForestFights, 84, 2, FieldKind::S16, '9'},
      {Field::KidsAdopted, 86, 2, FieldKind::S16, 'C'},
      {Field::DrunkMeter, 88, 1, FieldKind::S8, 'E'},
      {Field::SkillPoints, 89, 1, FieldKind::U8, 'D'},
      {Field::WisdomPoints, 90, 4, FieldKind::S32, 'B'},
      {Field::GoldCoins, 94, 4, FieldKind::S32, 'A'},
      {Field::InDungeon, 98, 1, FieldKind::Flag, 'F'},
      {Field::HadDance, 99, 1, FieldKind::Flag, 'H'},
      {Field::DrunkPunch, 100, 1, FieldKind::Flag, 'I'},
      {Field::AsleepInIgm, 101, 1, FieldKind::Flag, 'K'},
      {Field::SwitchedMusic, 102, 1, FieldKind::Flag, 'L'},
      {Field::UnderAttack, 103, 1, FieldKind::Flag, 'M'},
      {Field::UsedKitchen, 104, 1, FieldKind::Flag, 'N'},
      {Field::HadFairyFood, 105, 1, FieldKind::Flag, 'J'},
      {Field::HadCocktail, 106, 1, FieldKind::Flag, 'G'},
  };
  static_assert(sizeof(PlayerRecord) == editor::RecordSize);
  for (const Row& r : rows) {
    const editor::FieldInfo& f = editor::Info(r.field);
    SCOPED_TRACE(r.key);
    EXPECT_EQ(f.offset, r.offset);
    EXPECT_EQ(f.width, r.width);
    EXPECT_EQ(f.kind, r.kind);
    EXPECT_EQ(f.key, r.key);
    Field by_key;
    ASSERT_TRUE(editor::FieldForKey(static_cast<char>(std::tolower(r.key)), by_key));
    EXPECT_EQ(by_key, r.field);
  }
  Field none;
  for (char k : {'O', 'P', 'R', 'Q', 'S', '*'}) EXPECT_FALSE(editor::FieldForKey(k, none)) << k;
}

TEST(PlayerRecordLayout, NumbersAreLittleEndianAndTouchOnlyTheirBytes) {
  struct Case {
    Field field;
    int32_t value;
    std::vector<uint8_t> stored;
    int32_t reads_back;
  } const cases[] = {
      {Field::MaxHitPoints, -5, {0xFB, 0xFF}, -5},
      {Field::KidsAdopted, 1200, {0xB0, 0x04}, 1200},
      {Field::GoldCoins, 2000000000, {0x00, 0x94, 0x35, 0x77}, 2000000000},
      {Field::WisdomPoints, -2, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
      {Field::DrunkMeter, -110, {146}, -110},
      {Field::SkillPoints, 200, {200}, 200},
      {Field::LordPlayerNumber, 300, {44}, 44},  // the low 8 bits
      {Field::Gems, 70000, {0x70, 0x11}, 4464},  // the low 16 bits
      {Field::HadDance, 2, {2}, 2},
  };
  for (const Case& c : cases) {
    PlayerRecord r;
    r.bytes.fill(0xAA);
    r.SetNumber(c.field, c.value);
    const editor::FieldInfo& f = editor::Info(c.field);
    for (size_t i = 0; i < editor::RecordSize; ++i) {
      uint8_t want = i >= f.offset && i < f.offset + f.width ? c.stored[i - f.offset] : 0xAA;
      EXPECT_EQ(r.bytes[i], want) << "byte " << i;
    }
    EXPECT_EQ(r.Number(c.field), c.reads_back);
  }
  PlayerRecord r;
  r.SetNumber(Field::GoldCoins, 1000000000);
  r.SetNumber(Field::DrunkMeter, -20);
  EXPECT_EQ(r.GoldCoins(), 1000000000);
  EXPECT_EQ(r.DrunkMeter(), -20);
  EXPECT_EQ(r.Number(Field::RealName), 0);
}

TEST(PlayerRecordNames, ShorterNameLeavesTheOldCharactersBehind) {
  PlayerRecord r = testing_support::MakeRecord("Jordan Pike", "Longbow");
  r.SetText(Field::RealName, "X");
  EXPECT_EQ(r.RealName().str(), "X");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.bytes[0]), 12), "\x01Xordan Pike");
  r.SetText(Field::LordName, std::string(30, 'L'));  // cut at the capacity
  EXPECT_EQ(r.LordName().str(), std::string(20, 'L'));
  EXPECT_EQ(r.bytes[51], 20);
  EXPECT_EQ(r.bytes[72], 0);  // the player number after it is untouched
}

TEST(PlayerRecordNames, DamagedLengthBytesStayInsideTheField) {
  PlayerRecord r;
  for (size_t i = 0; i < editor::RecordSize; ++i) r.bytes[i] = static_cast<uint8_t>('a' + i % 26);
  r.bytes[0] = 200;
  r.bytes[51] = 255;
  EXPECT_EQ(r.RealName().str(), std::string(reinterpret_cast<const char*>(&r.bytes[1]), 50));
  EXPECT_EQ(r.LordName().str(), std::string(reinterpret_cast<const char*>(&r.bytes[52]), 20));
  EXPECT_EQ(r.StoredLength(Field::RealName), 200);
  // An edit stores a proper length; the neighbouring bytes stay.
  PlayerRecord before = r;
  r.SetText(Field::LordName, "Fixed");
  EXPECT_EQ(r.bytes[51], 5);
  for (size_t i = 0; i < editor::RecordSize; ++i) {
    if (i < 51 || i > 56) {
      EXPECT_EQ(r.bytes[i], before.bytes[i]) << i;
    }
  }
}

}  // namespace
