/*
 * Builds the application object before the window, then runs its event loop.
 */
#include "Application.h"
#include "uMain.h"

int main(int argc, char** argv) {
    Application application(argc, argv);
    TfrmMain window;
    frmMain = &window;
    window.show();
    return application.exec();
}
