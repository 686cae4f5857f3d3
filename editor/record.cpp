// The player record's layout table and its byte-level accessors (little-endian on any host).
#include "editor/record.h"

#include <cstring>

namespace editor {
namespace {

constexpr FieldInfo kLayout[kFieldCount] = {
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

static_assert(kLayout[kFieldCount - 1].offset + kLayout[kFieldCount - 1].width == RecordSize,
              "the fields fill the record");

}  // namespace

const FieldInfo& Info(Field field) {
  return kLayout[static_cast<int>(field)];
}

bool FieldForKey(char key, Field& field) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  for (const FieldInfo& f : kLayout) {
    if (f.key == key) {
      field = f.field;
      return true;
    }
  }
  return false;
}

int32_t PlayerRecord::Number(Field field) const {
  const FieldInfo& f = Info(field);
  const uint8_t* p = bytes.data() + f.offset;
  switch (f.kind) {
    case FieldKind::U8:
    case FieldKind::Flag:
      return p[0];
    case FieldKind::S8:
      return static_cast<int8_t>(p[0]);
    case FieldKind::S16:
      return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    case FieldKind::S32:
      return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                  (static_cast<uint32_t>(p[2]) << 16) |
                                  (static_cast<uint32_t>(p[3]) << 24));
    case FieldKind::Text:
      return 0;
  }
  return 0;
}

void PlayerRecord::SetNumber(Field field, int32_t value) {
  const FieldInfo& f = Info(field);
  if (f.kind == FieldKind::Text) return;
  uint32_t v = static_cast<uint32_t>(value);
  for (uint8_t i = 0; i < f.width; ++i) bytes[f.offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t PlayerRecord::StoredLength(Field field) const {
  return bytes[Info(field).offset];
}

ShortString PlayerRecord::Text(Field field) const {
  const FieldInfo& f = Info(field);
  if (f.kind != FieldKind::Text) return ShortString();
  uint8_t capacity = static_cast<uint8_t>(f.width - 1);
  uint8_t len = bytes[f.offset];
  // A damaged length byte must not reach into the next field.
  if (len > capacity) len = capacity;
  return ShortString(
      std::string_view(reinterpret_cast<const char*>(bytes.data()) + f.offset + 1, len));
}

void PlayerRecord::SetText(Field field, const ShortString& text) {
  const FieldInfo& f = Info(field);
  if (f.kind != FieldKind::Text) return;
  size_t len = text.size() < static_cast<size_t>(f.width - 1) ? text.size() : f.width - 1u;
  bytes[f.offset] = static_cast<uint8_t>(len);
  if (len) std::memcpy(bytes.data() + f.offset + 1, text.data(), len);
}

}  // namespace editor
