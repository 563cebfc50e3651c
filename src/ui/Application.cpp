/*
 * Adapts the window rules, which work on UTF-8 std::string, to QString, and puts a last catch
 * around Qt's event delivery, so that an exception from a handler ends in a modal box and the
 * event loop goes on.
 */
#include "Application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <exception>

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
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), ReportText(text), QMessageBox::Ok);
    box.exec();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The QApplication base is already built here, which applicationFilePath() needs; the boxes
    // read the name set here as their caption.
    setApplicationName(ApplicationTitle(applicationFilePath()));
    setDesktopFileName(QStringLiteral("animidx"));  // ties the window to its menu entry and icon
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportUnhandledError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // What is no std::exception brings no text, and ReportText leaves an empty text empty.
        ReportUnhandledError(QString());
    }
    return false;
}
