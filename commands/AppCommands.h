#pragma once

#include "commands/CommandContext.h"

namespace commands {

// File, About: the About box.
void showAbout(Context& context);

// File, Change Directory: changes the process's current directory.
void changeDirectory(Context& context);

// F3: shows the file that a command wrote last in the viewer (a message when
// none has been written yet, or when it cannot be read).
void viewLastResult(Context& context);

// File, View a File: the Open dialog, then the chosen file in the viewer.
void viewAFile(Context& context);

} // namespace commands
