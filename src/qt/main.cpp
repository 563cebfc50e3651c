/*
 * Answers --help and --version before any application object exists, and otherwise runs the
 * window's event loop.
 */
#include <optional>

#include "Application.h"
#include "ProcessStart.h"
#include "uMain.h"

int main(int argc, char** argv) {
    const animidx::ClosedStreams closed = animidx::PrepareProcess();
    if (const StartRequest request = RequestOf(argc, argv); request != StartRequest::Window) {
        return Answer(request, closed.output);
    }
    // Declared outside the block, so that the application outlives the guard made in it.
    std::optional<Application> application;
    {
        const DisplayFailureEnds noAbort;
        application.emplace(argc, argv);
    }
    TfrmMain window;
    window.show();
    return application->exec();
}
