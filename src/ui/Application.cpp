#include "Application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <exception>

QString ApplicationTitle(const QString& programPath) {
    const QString name = QFileInfo(programPath).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString ReportText(const QString& text) {
    if (text.isEmpty() || text.back() <= u'.') return text;
    return text + u'.';
}

void ReportUnhandledError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), ReportText(text), QMessageBox::Ok);
    box.exec();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ApplicationTitle(applicationFilePath()));
    setDesktopFileName(QStringLiteral("animidx"));  // ties the window to its menu entry and icon
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportUnhandledError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportUnhandledError(QString());
    }
    return false;
}
