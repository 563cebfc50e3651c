#include <windows.h>

#include "Application.h"
#include "uMain.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    Application app(instance);
    TfrmMain window(instance, app.Handle());
    window.Show();
    return app.Run(window.Handle());
}
