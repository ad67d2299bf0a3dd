#include <memory>

#include "app/GeneApplication.h"
#include "tui/NcursesBackend.h"

int main()
{
    {
        app::GeneApplication application(std::make_unique<tui::NcursesBackend>());
        application.run();
    }
    return 0;
}
