#include "workspace/WorkspaceCommands.h"

namespace workspace {

void deleteGene() {}

} // namespace workspace
