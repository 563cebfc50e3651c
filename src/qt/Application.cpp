#include "Application.h"

#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ProcessStart.h"
#include "VersionNotice.h"
#include "WindowRules.h"

namespace {

constexpr std::string_view kHelp = "Usage: animidx [--help | --version]\n" ANIMIDX_DESCRIPTION R"(.

Opens the window: name the file, type the old and the new animation ID in
hexadecimal and press Process (Alt+P). The window reads no other argument,
not even the toolkit's own options; the environment, such as
QT_QPA_PLATFORM, still applies. animidx-cli makes the same copy without a
display.

      --help     show this help and exit
      --version  show the version and exit

Exit status: 0 when the window is closed, or after --help or --version;
1 when there is no display to open the window on, or the text could not
be written.
)";

constexpr std::string_view kVersion = "animidx " ANIMIDX_VERSION "\n" ANIMIDX_VERSION_NOTICE;

QtMessageHandler toolkitHandler = nullptr;

bool NoDisplaySet() { return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

// The toolkit reports a display platform that cannot start as a fatal message,
// after warnings of its own that name the display. Its handler must not
// return, or the toolkit aborts.
void EndOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) return toolkitHandler(type, context, message);
    std::fputs("animidx: cannot open the window: the display platform could not start", stderr);
    std::fputs(NoDisplaySet() ? " (neither DISPLAY nor WAYLAND_DISPLAY is set)\n" : "\n", stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

StartRequest RequestOf(int argc, char** argv) {
    for (int at = 1; at < argc; ++at) {
        const std::string_view word = argv[at];
        if (word == "--") break;
        if (word == "--help") return StartRequest::Help;
        if (word == "--version") return StartRequest::Version;
    }
    return StartRequest::Window;
}

int Answer(StartRequest request, bool outputClosed) {
    const std::string_view text = request == StartRequest::Help ? kHelp : kVersion;
    errno = 0;
    if (!outputClosed && std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
        return EXIT_SUCCESS;
    }
    const int cause = outputClosed ? EBADF : errno != 0 ? errno : EIO;
    std::fprintf(stderr, "animidx: could not write the %s: %s\n", request == StartRequest::Help ? "help" : "version",
                 std::strerror(cause));
    return EXIT_FAILURE;
}

DisplayFailureEnds::DisplayFailureEnds() { toolkitHandler = qInstallMessageHandler(EndOnFatal); }

DisplayFailureEnds::~DisplayFailureEnds() { qInstallMessageHandler(toolkitHandler); }

QString ApplicationTitle(const QString& programPath) {
    const auto lower = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
    };
    return QString::fromStdString(animidx::window::ApplicationTitle(programPath.toStdString(), lower));
}

QString ReportText(const QString& text) {
    return QString::fromStdString(animidx::window::ReportText(text.toStdString()));
}

void ReportUnhandledError(const QString& text) {
    ScreenCentredBox box(QMessageBox::Critical, QCoreApplication::applicationName(), ReportText(text), QMessageBox::Ok);
    box.exec();
}

void ScreenCentredBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);  // which gives the box its final size
    const QRect area = screen()->geometry();
    const QSize size = frameGeometry().size();
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

// argv[argc] is null, so a program started without even its name passes none.
Application::Application(int argc, char** argv)
    : ToolkitArguments{std::min(argc, 1), {argv[0], nullptr}}, QApplication(count, values) {
    // The file dialog restores and saves its state through QSettings in the
    // user's and the system's folders. Under the null device no settings file
    // can be read or made, so it does neither.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QString::fromUtf8(animidx::kNullDevice));
    }
    setApplicationName(ApplicationTitle(applicationFilePath()));
    setDesktopFileName(QStringLiteral("animidx"));  // ties the window to its menu entry and icon
}
