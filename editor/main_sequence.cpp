// The editor's main sequence.
#include "editor/main_sequence.h"

#include <string>

#include "editor/command_loop.h"
#include "editor/database.h"
#include "editor/kitlink.h"
#include "editor/state.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/host.h"
#include "textlib/colorcode.h"
#include "textlib/helpers.h"

namespace editor {
namespace {

void CheckConfig(int16_t code, const char* what) {
  if (code != dosfile::kOk) host::RuntimeError(code, std::string(what) + " " + ConfigFileName);
}

}  // namespace

void ReadConfiguration() {
  if (!textlib::FileExists(ConfigFileName)) InstallConfiguration();
  dosfile::TextFile f;
  CheckConfig(dosfile::OpenTextRead(f, ConfigFileName), "opening");
  std::string line;
  CheckConfig(dosfile::ReadLine(f, line), "reading");
  CheckConfig(dosfile::CloseText(f), "closing");
  state.DataPath = textlib::UpperCase(ShortString(line));  // no trimming, no separator added
}

void WriteMissingDatabaseReport() {
  textlib::WriteLine(" ");
  textlib::WriteLine("  `@ERROR:  `0TOLVANIK `!could not locate the `@Hollowmere's ");
  textlib::WriteLine("  `#HALVORNE.DAT `!file, which is `%REQUIRED `!for you to edit ");
  textlib::WriteLine("  `!the IGM's database records.");
  textlib::WriteLine(" ");
  textlib::WriteLine("  `0TOLVANIK `!looked for this file, which was not found: ");
  textlib::WriteLine(ShortString("    `$") + state.DatabasePath.view());
  textlib::WriteLine(" ");
  textlib::WriteLine("  `#Problem Solving Note: `%Make sure the `!TOLVANIK.CFG `%file contains ");
  textlib::WriteLine("  `%the correct path to where the IGM's data files are located.");
  textlib::WriteLine(" ");
  textlib::WriteLine("  `!Terminating `0TOLVANIK `!after 3 seconds delay.  ");
}

int Main() {
  Start();
  StartKit();
  textlib::Start();
  console::ClrScr();
  HideCursor();
  textlib::state.TranslateBackticks = true;
  state.DebugMode = textlib::UpperCase(ShortString(host::ParamStr(1))).view() == "/DEBUG";
  SetPromptHelpNone();
  SetNoCloseBox();
  state.RecordIndex = 0;
  if (textlib::FileExists(SideFileName)) textlib::DeleteFile(SideFileName);  // outcome unused
  ReadConfiguration();
  BuildDatabasePath();
  if (textlib::FileExists(state.DatabasePath)) {
    LoadCurrentRecord();
    RunCommandLoop();
    ShowCredits();
    ShutdownScreen();
    return 0;
  }
  WriteMissingDatabaseReport();
  host::KeepScreenOnExit(true);  // the report stays readable after the program ends
  host::Delay(3000);
  return 0;
}

}  // namespace editor
