#include "Application.h"
#include "ProcessStart.h"
#include "uMain.h"

int main(int argc, char** argv) {
    animidx::PrepareProcess();
    Application application(argc, argv);
    TfrmMain window;
    window.show();
    return application.exec();
}
