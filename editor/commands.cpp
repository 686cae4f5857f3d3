// The commands that the command loop hands on: field edits, search, stats reset and deletion.
#include "editor/commands.h"

#include "editor/database.h"
#include "editor/record.h"
#include "editor/record_screen.h"
#include "editor/state.h"
#include "kit/prompt/prompt.h"
#include "kit/windows/msgbox.h"
#include "platform/host.h"
#include "textlib/colorcode.h"
#include "textlib/helpers.h"

namespace editor {
namespace {

// True when the non-empty needle occurs in the text.
bool Contains(const ShortString& text, const ShortString& needle) {
  return !needle.empty() && text.find(needle.view()) != ShortString::npos;
}

bool CandidateMatches(const PlayerRecord& r, const ShortString& needle) {
  // Codes stay in the LORD name: a code inside the typed letters prevents a match there.
  if (Contains(textlib::UpperCase(r.LordName()), needle)) return true;
  return Contains(textlib::StripCodes(textlib::UpperCase(r.RealName())), needle);
}

// The text of "<LordName><middle><RealName without codes>?" after the lead-in.
ShortString AboutPlayer(const char* lead, const PlayerRecord& r, const char* middle) {
  ShortString text = lead;
  text.append(r.LordName().view());
  text.append(middle);
  text.append(textlib::StripCodes(r.RealName()).view());
  text.append("?");
  return text;
}

// Sets the field to 0 when the condition holds and reports it in an advisory box.
void ResetIf(bool condition, Field field, const char* message) {
  if (!condition) return;
  state.CurrentRecord.SetNumber(field, 0);
  msgbox::MessageBox("Advisory:", message);
}

}  // namespace

void EditField(char key) {
  Field field;
  if (!FieldForKey(key, field)) return;
  const FieldInfo& info = Info(field);
  PlayerRecord& r = state.CurrentRecord;
  if (info.kind == FieldKind::Flag) return;
  if (info.kind == FieldKind::Text) {
    // The name is offered as the bytes it holds (codes and all) and stored as typed. An answer
    // equal to the offered text (a cancel, or nothing changed) leaves the field's bytes as they
    // stand, so a damaged length byte is not rewritten unless the operator edits the name.
    ShortString offered = r.Text(field);
    uint8_t capacity = static_cast<uint8_t>(info.width - 1);
    ShortString answer =
        prompt::PromptString(0, 0, capacity, info.prompt, info.title, offered, false);
    if (!(answer == offered)) r.SetText(field, answer);  // cut to the capacity
  } else {
    ShortString text = ShortString(info.prompt) + info.range_text + "?";
    int32_t answer = prompt::PromptNumber(0, 0, text, info.title, r.Number(field), info.minimum,
                                          info.maximum, true);
    r.SetNumber(field, answer);  // the low bits that the field's own width holds
  }
  SaveFieldEdit(key);
}

void SaveFieldEdit(char key) {
  PlayerRecord edited = state.CurrentRecord;
  SaveOutcome outcome = SaveCurrentRecord(SaveMode::kFields);
  if (outcome == SaveOutcome::kRefused) {
    ShowChangedElsewhere();
  } else if (!(state.CurrentRecord == edited)) {
    DrawRecordScreen();  // fields that another program changed meanwhile are shown too
  } else {
    RepaintFieldValue(key);
  }
}

bool SaveWholeRecord() {
  if (SaveCurrentRecord(SaveMode::kWhole) != SaveOutcome::kRefused) return true;
  ShowChangedElsewhere();
  return false;
}

void ShowChangedElsewhere() {
  msgbox::MessageBox(" Record Changed ",
                     "Another program changed this record meanwhile, so nothing was saved.|"
                     "The record has been read again; run the command again if needed.");
  DrawRecordScreen();
}

void SearchPlayer() {
  BuildDatabasePath();
  if (!textlib::FileExists(state.DatabasePath)) return;
  ShortString typed =
      prompt::PromptString(0, 0, 50, " Enter full or partial name: ", " Player Search ", "", false);
  ShortString needle = textlib::UpperCase(typed);
  // RecordIndex is 8 bits wide, so records 0 to 255 are all the editor can address. The
  // counter is wider than that: with 256 records or more an 8-bit one would never reach the
  // count, and the walk would go round for ever when nothing is confirmed. So the walk visits
  // each addressable record once and ends at the count or after record 255, whichever is first.
  uint16_t i = 0;
  for (;;) {
    // The count comes with the candidate's read, and is asked afresh after a question, which
    // leaves another program the operator's time to change the file.
    uint16_t count = LoadSearchRecord(i);
    if (CandidateMatches(state.SearchRecord, needle)) {
      ShortString question = AboutPlayer("Are you looking for:|", state.SearchRecord, " known as ");
      if (msgbox::AskYesNo("", question) == 1) {
        state.RecordIndex = static_cast<uint8_t>(i);
        DrawRecordScreen(LoadCurrentRecord());
        return;
      }
      count = CountRecords();
    }
    ++i;
    // Reached or passed: a file that another program shrank meanwhile ends the walk rather
    // than a read past its end.
    if (i >= count || i > 255) break;
  }
  ShortString text = "No match found for ";
  text.append(typed.view());
  text.append("!");
  msgbox::MessageBox(" Search Error! ", text);
}

void ResetPlayerStats() {
  textlib::MoveTo(5, 24);
  textlib::WriteLine("  `0Running `!\"Reset Player's Stats\" `0process. 3-second delay.");
  host::Delay(3000);

  PlayerRecord& r = state.CurrentRecord;
  if (r.LordPlayerNumber() > 160) {
    r.SetNumber(Field::LordPlayerNumber, 160);
    msgbox::MessageBox("Advisory:", " Resetting LORD Player # field to 160.");
  }
  ResetIf(r.VisitsToday() != 0, Field::VisitsToday, " Resetting the Visits Today field to Zero.");

  // Pairs of rules: at most one of them fires, since the first leaves 0.
  struct Pair {
    Field field;
    const char* negative;
    const char* positive;
  };
  static constexpr Pair kPairs[] = {
      {Field::MaxHitPoints, " Reset negative Max HitPoints field to Zero.",
       " Resetting the Max HitPoints field to Zero."},
      {Field::StrengthPoints, " Reset negative Strength Points field to Zero.",
       " Resetting the Strength Points field to Zero."},
      {Field::DefensePoints, " Reset negative Defense Points field to Zero.",
       " Resetting the Defense Points field to Zero."},
      {Field::CharmPoints, " Reset negative Charm Points field to Zero.",
       " Resetting the Charm Points field to Zero."},
      {Field::ForestFights, " Reset negative Forest Fights field to Zero.",
       " Resetting the Forest Fights field to Zero."},
      {Field::Gems, " Reset negative Gems field to Zero.", " Resetting the Gems field to Zero."},
      {Field::GoldCoins, " Reset negative Gold Coins field to Zero.",
       " Resetting the Gold Coins field to Zero."},
      {Field::WisdomPoints, " Reset negative Wisdom Points field to Zero.",
       " Resetting the Wisdom Points field to Zero."},
      {Field::KidsAdopted, " Reset negative Adoptions field to Zero.",
       " Resetting the Adoptions field to Zero."},
  };
  for (const Pair& p : kPairs) {
    ResetIf(r.Number(p.field) < 0, p.field, p.negative);  // signed 16 and 32 bits
    ResetIf(r.Number(p.field) > 0, p.field, p.positive);
  }
  ResetIf(r.SkillPoints() != 0, Field::SkillPoints, " Resetting the Skill Points field to Zero.");
  ResetIf(r.DrunkMeter() > 0, Field::DrunkMeter, " Resetting the Drunk Meter field to Zero.");

  for (Field f : {Field::HadCocktail, Field::HadDance, Field::DrunkPunch, Field::HadFairyFood,
                  Field::SwitchedMusic, Field::UsedKitchen})
    r.SetNumber(f, 0);

  // Under Attack is tested while In the Dungeon still holds its old value.
  ResetIf(r.Flag(Field::UnderAttack) != 0 && r.Flag(Field::InDungeon) != 0, Field::UnderAttack,
          " Reset invalid value of Under Attack variable.");
  ResetIf(r.Flag(Field::AsleepInIgm) != 0 && r.Flag(Field::InDungeon) != 0, Field::InDungeon,
          " Reset invalid value of In the Dungeon variable.");
}

void DeletePlayer() {
  PlayerRecord& r = state.CurrentRecord;
  ShortString question =
      AboutPlayer("Are you sure you want to delete the player :|", r, " known as ");
  if (msgbox::AskYesNo(" Warning Will Robinson! Player Deletion! ", question) != 1) return;

  // The IGM removes a record so marked at its next daily maintenance; Forest Fights stays.
  r.SetText(Field::RealName, "X");
  r.SetText(Field::LordName, "* DELETED *");
  r.SetNumber(Field::LordPlayerNumber, 160);
  for (Field f :
       {Field::VisitsToday,  Field::KidsAdopted,    Field::SkillPoints,   Field::DrunkMeter,
        Field::MaxHitPoints, Field::StrengthPoints, Field::DefensePoints, Field::CharmPoints,
        Field::Gems,         Field::GoldCoins,      Field::WisdomPoints,  Field::InDungeon,
        Field::HadDance,     Field::DrunkPunch,     Field::AsleepInIgm,   Field::SwitchedMusic,
        Field::UnderAttack,  Field::UsedKitchen,    Field::HadFairyFood,  Field::HadCocktail})
    r.SetNumber(f, 0);
  if (!SaveWholeRecord()) return;
  msgbox::MessageBox(" Record Deletion: ",
                     "Actual record deletion will be handled by the IGM the |next day, when it "
                     "runs the New Day maintenance process. ");
  DrawRecordScreen();
}

}  // namespace editor
