/*
 * Builds the application before the form, which its hidden window owns and which is destroyed
 * first.
 */
#include <windows.h>

#include "Application.h"
#include "ProcessStart.h"
#include "uMain.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    animidx::PrepareProcess();
    Application app(instance);
    TfrmMain window(instance, app.Handle());
    window.Show();
    return app.Run(window.Handle());
}
