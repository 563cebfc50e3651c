#include "Application.h"

#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "ProcessStart.h"
#include "WindowRules.h"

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
