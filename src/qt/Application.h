// The application object, its standard report of errors nobody handled, and
// what the program does before the window: its two options and a display that
// cannot start.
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

// What the command line asks for: the window, or a text printed instead.
enum class StartRequest { Window, Help, Version };

// The first --help or --version among the arguments before a "--". The window
// reads no other argument, so every other word is left alone.
StartRequest RequestOf(int argc, char** argv);

// Prints the help or the version. Returns the exit status: 0, or 1 with a
// message when the text could not be written (`outputClosed`: standard output
// was closed at the start, so nothing written to it is read).
int Answer(StartRequest request, bool outputClosed);

// While it lives, a display platform that cannot start (no display, or one
// that cannot be reached) ends the program with a message and status 1,
// instead of the toolkit's abort. It is to live while the application object
// is made, and no longer: later fatal errors keep their abort.
class DisplayFailureEnds {
public:
    DisplayFailureEnds();
    ~DisplayFailureEnds();
    DisplayFailureEnds(const DisplayFailureEnds&) = delete;
    DisplayFailureEnds& operator=(const DisplayFailureEnds&) = delete;
};
