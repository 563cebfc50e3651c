// The application object and its standard report of errors nobody handled.
#pragma once

#include <QApplication>
#include <QString>

// The title the program goes by: its file's name cut before the first full
// stop, with every character after the first in lower case.
QString ApplicationTitle(const QString& programPath);

// The report's text: a full stop is added unless the text is empty or already
// ends in punctuation or a blank (any character up to '.').
QString ReportText(const QString& text);

// A box captioned with the application's title that shows the error's text.
void ReportUnhandledError(const QString& text);

// Reports what an event handler let escape instead of unwinding through Qt.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
