// What the real program does before its window: its two options, and a
// display that cannot start. Each case runs it as a child process.
#include <QtTest>

#include <unistd.h>
#include <QProcess>

#include <iterator>

#include "Application.h"
#include "VersionNotice.h"

namespace {

// Where the child is to show its window.
enum class Display {
    None,         // the X11 platform with neither DISPLAY nor WAYLAND_DISPLAY set
    Unreachable,  // the X11 platform with a DISPLAY that no server answers
};

// Where the child's standard output goes.
enum class Output { Read, Full, Closed };

struct StartCase {
    const char* name;
    QStringList args;
    Display display;
    Output output;
    int status;
    QString out;  // what it begins with, or empty for nothing at all
    QString err;  // what it ends with, or empty for nothing at all
};

const QString kUsage = QStringLiteral("Usage: animidx [--help | --version]\n");
const QString kVersion = QStringLiteral("animidx " ANIMIDX_VERSION "\n" ANIMIDX_VERSION_NOTICE);
const QString kCannotStart = QStringLiteral("animidx: cannot open the window: the display platform could not start");
const QString kNoDisplay = kCannotStart + QStringLiteral(" (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");

// No case opens a display: a program that tried to, for --help or --version,
// would end with status 1 instead.
const StartCase kCases[] = {
    // clang-format off
    {"help", {"--help"}, Display::None, Output::Read, 0, kUsage, ""},
    {"version", {"--version"}, Display::None, Output::Read, 0, kVersion, ""},
    {"help after other words", {"-platform", "offscreen", "anim.idx", "--help"}, Display::None, Output::Read, 0, kUsage, ""},
    {"the first of the two decides", {"--version", "--help"}, Display::None, Output::Read, 0, kVersion, ""},
    {"no option after --", {"--", "--help"}, Display::None, Output::Read, 1, "", kNoDisplay},
    {"no abbreviation", {"--vers"}, Display::None, Output::Read, 1, "", kNoDisplay},
    {"no display", {}, Display::None, Output::Read, 1, "", kNoDisplay},
    {"no display, whatever the toolkit's options say", {"-platform", "offscreen"}, Display::None, Output::Read, 1, "",
     kNoDisplay},
    {"a display nobody answers", {}, Display::Unreachable, Output::Read, 1, "", kCannotStart + "\n"},
    {"help on a full disk", {"--help"}, Display::None, Output::Full, 1, "",
     "animidx: could not write the help: No space left on device\n"},
    {"version to a closed output", {"--version"}, Display::None, Output::Closed, 1, "",
     "animidx: could not write the version: Bad file descriptor\n"},
    // clang-format on
};

class StartTest : public QObject {
    Q_OBJECT

private slots:
    void start_data() {
        QTest::addColumn<int>("row");
        for (int row = 0; row < static_cast<int>(std::size(kCases)); ++row) QTest::newRow(kCases[row].name) << row;
    }

    void start() {
        QFETCH(int, row);
        const StartCase& c = kCases[row];
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (c.display == Display::Unreachable) environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":31999"));
        child.setProcessEnvironment(environment);
        if (c.output == Output::Full) child.setStandardOutputFile(QStringLiteral("/dev/full"));
        if (c.output == Output::Closed) child.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        child.start(QStringLiteral(ANIMIDX_WINDOW), c.args);
        QVERIFY(child.waitForFinished());
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), c.status);
        QVERIFY2(c.out.isEmpty() ? out.isEmpty() : out.startsWith(c.out) && out.endsWith('\n'), qPrintable(out));
        QVERIFY2(c.err.isEmpty() ? err.isEmpty() : err.endsWith(c.err), qPrintable(err));
    }

    // While the application object is made, the toolkit's warnings still
    // reach the handler that was there before; afterwards it is back.
    void warningsPassWhileStarting() {
        static QStringList seen;
        const QtMessageHandler recorder = [](QtMsgType, const QMessageLogContext&, const QString& message) {
            seen << message;
        };
        const QtMessageHandler before = qInstallMessageHandler(recorder);
        {
            const DisplayFailureEnds noAbort;
            qWarning("while starting");
        }
        const QtMessageHandler after = qInstallMessageHandler(before);
        QCOMPARE(seen, QStringList{QStringLiteral("while starting")});
        QVERIFY(after == recorder);
    }
};

}  // namespace

QTEST_GUILESS_MAIN(StartTest)

#include "StartTest.moc"
