// The application object and its standard report of errors nobody handled.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>

// The title the program goes by: its file's name cut before the first full
// stop, with every character after the first in lower case.
QString ApplicationTitle(const QString& programPath);

// The report's text: a full stop is added unless the text is empty or already
// ends in punctuation or a blank (any character up to '.').
QString ReportText(const QString& text);

// A box captioned with the application's title that shows the error's text,
// in the middle of the screen.
void ReportUnhandledError(const QString& text);

// A box without a parent that shows itself in the middle of its screen. Qt
// would place it by a guess at the size of a window frame, some 40 pixels
// above the middle.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override;
};

// What the toolkit is given of the command line. It must outlive the
// application object, so it is a base constructed before it.
struct ToolkitArguments {
    int count;
    char* values[2];
};

// Gives the toolkit only the program's name, so that no argument changes the
// window, and keeps the toolkit from reading or writing any settings.
class Application : private ToolkitArguments, public QApplication {
public:
    Application(int argc, char** argv);
};
