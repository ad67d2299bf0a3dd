#include "dialogs/SharedDialogs.h"

namespace dialogs {

bool chooseGeneKind(std::string_view, std::string_view) { return false; }
bool promptText(std::string_view, std::string_view, workspace::PromptText&) { return false; }
void promptOpenFile() {}
void promptSaveFile() {}
bool fileExists(std::string_view) { return false; }
bool chooseResultFile(FileUse) { return false; }
void showError(std::string_view) {}

} // namespace dialogs
