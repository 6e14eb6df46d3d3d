// Fuzzes the editor's help reader: the input is a help file, scanned for
// its topics, each topic read back and the menu and windows laid out for
// the screen sizes the program supports.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/help_file.h"
#include "fuzz/common.h"
#include "platform/core/console.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/scripted.h"

namespace {

// The editor's own help file and a small one with every kind of line.
void makeSeeds(const char* dir) {
  vxfuzz::WriteSeed(dir, "editor", vxfuzz::ReadFile(VX_SOURCE_DIR "/editor/EDITOR.HLP"));
  vxfuzz::WriteSeed(dir, "small",
                    "outside\r\n*First topic   \r\n\tone\ttab\r\n#\n*Second\rline\r\n*Third\n" +
                        std::string(100, 'w') + "\n\x1a*after end\n");
}

void runHelp(const uint8_t* data, size_t size) {
  vx::ScriptedBackend* keys = &vxfuzz::Keys();
  vxfuzz::WriteFile("EDITOR.HLP", std::string_view(reinterpret_cast<const char*>(data), size));
  vx::FileReader file;
  if (file.open("EDITOR.HLP") != 0) std::abort();
  for (int rows : {25, 50}) {
    int error = 0;
    vx::editor::HelpIndex index = vx::editor::ScanHelp(file, vx::editor::HelpMaxTopics(rows), error);
    vx::editor::HelpLayout layout = vx::editor::LayoutHelp(index, rows);
    for (const auto& topic : index.topics) {
      (void)vx::editor::HelpMenuEntry(topic, layout.menuWidth);
      (void)vx::editor::ReadHelpTopic(file, topic, layout.textHeight - 1);
    }
  }

  // The whole help as the editor runs it: each topic's window drawn from
  // what the file says, then Esc.
  keys->type("<Enter><Space><Down><Enter><Space><End><Enter><Space><Esc>");
  vx::editor::HelpLook look;
  look.message = [](std::string_view, std::string_view) { return ' '; };
  std::string name = "EDITOR.HLP";
  try {
    vx::editor::ShowHelp(name, look);
  } catch (const vx::ScriptExhausted&) {
  }
  while (keys->keysLeft() > 0) vx::TheConsole().readKey();
}

const vxfuzz::Target HelpTarget{nullptr, makeSeeds};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(HelpTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxfuzz::RunInput(HelpTarget, [&] { runHelp(data, size); });
  return 0;
}
