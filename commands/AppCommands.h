#pragma once

namespace app {

// File, About: the About box.
void showAbout();

// File, Change Directory: changes the process's current directory.
void changeDirectory();

} // namespace app
