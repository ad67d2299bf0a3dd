// Must compile: the core libraries see one another's headers.
#include "analysis/FlatFileSearch.h"
#include "genefiles/GeneFileFormat.h"
#include "io/AtomicFile.h"
#include "workspace/GeneWorkspace.h"
