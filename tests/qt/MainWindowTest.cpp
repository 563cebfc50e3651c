/*
 * Drives a real TfrmMain with clicks and keys and compares its widgets, log, message boxes and the
 * index file on disk with what is expected. main gives the run empty user folders, then Qt Test
 * calls the slots of MainWindowTest, with a new window for each test or data row. A click that
 * opens a modal window returns only when that window closes, so a BoxCloser or DialogScript must
 * be alive before the click to record and answer it. With ANIMIDX_SHOW_WINDOW set, the program
 * instead shows one window and prints two lines, which toolkitOptionsAreIgnored reads from a child
 * process.
 */
#include <QtTest>

#include <sys/resource.h>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "Application.h"
#include "IndexFile.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "WindowTexts.h"
#include "uMain.h"

using namespace animidx::testing;

namespace {

// Hands every modal window that opens while it lives to `handle`, which must
// close it.
class ModalHandler {
public:
    // The test itself is blocked inside the click while a modal window runs its event loop, but
    // timers still fire in that loop. So a tick every 5 ms finds the window and hands it over.
    // `handle` is called again on later ticks for as long as the window stays visible.
    explicit ModalHandler(std::function<void(QWidget*)> handle) {
        QObject::connect(&timer_, &QTimer::timeout, [this, handle] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) handle(modal);
        });
        timer_.start(5);
    }

private:
    // Owned here, so the polling and its connection end with the handler.
    QTimer timer_;
};

// Values copied out of a box while it is up, so that a test can check them after the box has
// closed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality;
    bool hasParent;
    bool centredOnScreen;
};

// Records every message box shown while it lives and answers it with OK.
class BoxCloser {
public:
    BoxCloser()
        : handler_([this](QWidget* modal) {
              auto* box = qobject_cast<QMessageBox*>(modal);
              // A modal window of another kind is neither recorded nor closed, and the click that
              // opened it goes on waiting.
              if (!box) return;
              const QPoint screenCentre = box->screen()->geometry().center();
              // The two centres may differ by 2 pixels in all, since halving an odd size rounds:
              // an offset of (1, 1) adds up to 2 and passes, (2, 1) adds up to 3 and does not. All
              // of this is read before the click below closes the box.
              seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                              box->windowModality(), box->parentWidget() != nullptr,
                              (box->geometry().center() - screenCentre).manhattanLength() <= 2});
              box->button(QMessageBox::Ok)->click();
          }) {}

    // Declared before handler_, whose callback appends to it, so it is built first and destroyed
    // last.
    std::vector<SeenBox> seen;

private:
    ModalHandler handler_;
};

// The text a control shows, by its type. An unlisted type gives "?", so that it can't match the
// empty caption expected of an empty edit.
QString Caption(QWidget* widget) {
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
    return QStringLiteral("?");
}

// Empty lines are dropped, the one after a final line break included: "a\n\nb\n" gives a and b.
// The comparisons therefore say nothing about blank lines in the log.
QStringList LogLines(const TfrmMain& window) { return window.Output->toPlainText().split(u'\n', Qt::SkipEmptyParts); }

// The shared expected log in the form LogLines returns, so that the two compare directly.
const QStringList kCopiedC8ToC9 = [] {
    QStringList lines;
    for (const std::string& line : kC8ToC9Lines) lines << QString::fromStdString(line);
    return lines;
}();

// The standard index file in a folder of its own.
struct IndexFixture {
    // The order of the members matters, as each is initialised from those above it: the folder,
    // the file in it, its path as Qt text, and a reference to the bytes held by `index`.
    TempDir dir;
    StandardIndex index{dir / "anim.idx"};
    QString path = QString::fromStdString(index.path);
    const Bytes& before = index.before;
};

// What a file dialog showed when it opened.
struct Opening {
    QString name;
    QString folder;
    QStringList selected;
    // Lets a test compare the whole sequence of openings in one go.
    bool operator==(const Opening&) const = default;
};

// Answers every file dialog that opens while it lives with the next step:
// a name to confirm, or nothing to type `typed` in it, browse elsewhere and cancel.
class DialogScript {
public:
    // Each dialog takes the step at its own place in the order of opening: the third is recorded
    // first, which makes seen.size() 3, and so gets steps.at(2). A dialog beyond the last step
    // makes at() throw, so the script needs one step for every opening.
    DialogScript(std::vector<std::optional<QString>> steps, QString typed, QString elsewhere)
        : handler_([this, steps, typed, elsewhere](QWidget* modal) {
              auto* dialog = qobject_cast<QFileDialog*>(modal);
              if (!dialog) return;
              // This is the name field inside Qt's own file dialog, which is why main turns native
              // dialogs off.
              auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
              seen.push_back({name->text(), dialog->directory().absolutePath(), dialog->selectedFiles()});
              const std::optional<QString> step = steps.at(seen.size() - 1);
              if (!step) {
                  // The folder and the name are both changed before the cancel, so that the next
                  // opening shows whether either of them was wrongly remembered.
                  dialog->setDirectory(elsewhere);
                  name->setText(typed);
                  return dialog->reject();
              }
              name->setText(*step);
              // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
              // so QFileDialog's version still runs, with its handling of the name just set.
              static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
          }) {}

    std::vector<Opening> seen;

private:
    ModalHandler handler_;
};

// The folders a fresh user has: HOME and the XDG folders, each empty.
const char* const kUserFolders[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of that name, which then runs once per row, with init and cleanup around each.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Waits until the window is active, not merely shown, because several tests send keys to
    // QApplication::focusWidget(), which needs an active window.
    void init() {
        window = new TfrmMain;
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    // A test that has deleted the window itself must leave the pointer null, which makes this
    // delete do nothing.
    void cleanup() { delete window; }

    // The row's name is the object name of the control, and the geometry is relative to the
    // parent. Filename at (7, 18) in grpFile at (8, 8), for example, lies at (15, 26) in the
    // window.
    void layout_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Output") << "frmMain" << QRect(8, 168, 239, 113) << "";
        QTest::newRow("grpFile") << "frmMain" << QRect(8, 8, 241, 49) << "File";
        QTest::newRow("Filename") << "grpFile" << QRect(7, 18, 182, 21) << "";
        QTest::newRow("btnBrowse") << "grpFile" << QRect(202, 17, 26, 22) << "...";
        QTest::newRow("grpPatch") << "frmMain" << QRect(8, 64, 241, 97) << "Animation";
        QTest::newRow("lbl1") << "grpPatch" << QRect(8, 19, 32, 13) << "O. CID";
        QTest::newRow("lbl2") << "grpPatch" << QRect(9, 67, 32, 13) << "N. CID";
        QTest::newRow("btnProcess") << "grpPatch" << QRect(176, 40, 56, 22) << "&Process";
        QTest::newRow("eCreatureID1") << "grpPatch" << QRect(72, 16, 89, 21) << "";
        QTest::newRow("eCreatureID2") << "grpPatch" << QRect(72, 64, 89, 21) << "";
    }
    void layout() {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        // findChild searches nested children too, so controls inside the group boxes are found
        // from the window. The parent is checked separately below.
        auto* control = window->findChild<QWidget*>(QTest::currentDataTag());
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(Caption(control), caption);
        QVERIFY(control->isVisible());
    }

    // The underscore keeps the name apart from the member `window`.
    void window_() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Anim.IDX Information..."));
        QCOMPARE(window->size(), QSize(254, 290));
        // Equal limits leave the user no way to resize the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->pos(), QPoint(378, 177));
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::Tool));  // a tool window may get no taskbar entry
        QCOMPARE(window->font().families().value(0), QStringLiteral("MS Sans Serif"));
        QCOMPARE(window->font().pixelSize(), 11);
        QCOMPARE(window->windowIconText(), QStringLiteral("qt_tests"));
        QCOMPARE(window->Output->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window->Output->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window->Output->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(!window->Output->isReadOnly());
        // A default or auto-default button could be pressed by Enter from another control.
        QVERIFY(!window->btnProcess->isDefault() && !window->btnProcess->autoDefault());
        QVERIFY(!window->btnBrowse->isDefault() && !window->btnBrowse->autoDefault());
        for (QLineEdit* edit : {window->Filename, window->eCreatureID1, window->eCreatureID2}) {
            // QLineEdit's own default limit is 32767 characters, which would cut a longer paste
            // without a word; longIdReachesTheRuleWhole depends on this.
            QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());
            QVERIFY(!edit->validator());
            QVERIFY(edit->inputMask().isEmpty());
        }
    }

    // Each field is named by its label, the path's by its group box; the log
    // by a name of its own.
    void accessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Filename") << "File";
        QTest::newRow("eCreatureID1") << "O. CID";
        QTest::newRow("eCreatureID2") << "N. CID";
        QTest::newRow("Output") << "Log";
    }
    void accessibleNames() {
        QFETCH(QString, name);
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(window->findChild<QWidget*>(QTest::currentDataTag()));
        QVERIFY(control);
        QCOMPARE(control->text(QAccessible::Name), name);
    }

    // The fallback fonts must not cut a caption off.
    void captionsFit() {
        for (QLabel* label : {window->lbl1, window->lbl2}) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
        }
        const int margin = window->style()->pixelMetric(QStyle::PM_ButtonMargin);
        for (QPushButton* button : {window->btnBrowse, window->btnProcess}) {
            // The ampersand only marks the mnemonic and takes no width of its own, so "&Process"
            // is measured as "Process".
            const int textWidth = button->fontMetrics().horizontalAdvance(button->text().remove(u'&'));
            QVERIFY2(textWidth + margin <= button->width(), qPrintable(button->text()));
        }
    }

    void startsEmptyWithFocusOnTheLog() {
        QVERIFY(window->Filename->text().isEmpty());
        QVERIFY(window->eCreatureID1->text().isEmpty());
        QVERIFY(window->eCreatureID2->text().isEmpty());
        QVERIFY(window->Output->toPlainText().isEmpty());
        // tabOrderCycles starts from this focus: its first Tab leaves the log and must reach
        // Filename.
        QCOMPARE(QApplication::focusWidget(), window->Output);
    }

    void tabOrderCycles() {
        const QList<QWidget*> forward = {window->Filename,     window->btnBrowse,    window->btnProcess,
                                         window->eCreatureID1, window->eCreatureID2, window->Output};
        // Each key goes to whichever control has the focus by then. The last step also brings the
        // focus back to Output, and since the first Tab left Output, the log must pass Tab on and
        // not take it as text.
        for (QWidget* expected : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        // The forward pass ended on Output, the last entry, so the way back starts one before it,
        // at eCreatureID2, and ends at Filename.
        for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), *it);
        }
    }

    void altPProcessesAndLogs() {
        IndexFixture file;
        // This text is absent from the expected log, so the comparison below also proves that a
        // run clears what was there. The lower-case c8 shows that the case of an ID does not
        // matter.
        window->Output->setPlainText(QStringLiteral("typed by the user"));
        Fill(file.path, "c8", "C9");
        BoxCloser boxes;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);

        QTRY_COMPARE(LogLines(*window), kCopiedC8ToC9);  // a mnemonic clicks after a short delay
        QVERIFY(boxes.seen.empty());
        QCOMPARE(ReadFile(file.path.toStdString()), file.index.CopiedC8ToC9());
        QCOMPARE(window->eCreatureID1->text(), QStringLiteral("c8"));  // kept for the next run
    }

    // A refusal or an error shows one box, leaves the file as it was, and the
    // window goes on to the next copy.
    void boxes_data() {
        QTest::addColumn<QString>("oldId");
        QTest::addColumn<QString>("newId");
        QTest::addColumn<QString>("pathTail");  // typed after the file's path
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");  // %1: the file's path
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<bool>("hasParent");
        // A run refused before the log is cleared leaves "earlier", the text set by the test, in
        // place. One that gets as far as the check of the new ID shows only the checking line.
        QTest::addColumn<QStringList>("log");
        const QStringList checking{"Checking if new Animation ID is in use"};
        // clang-format off
        const QString afterNul = QChar(0) + QStringLiteral(" (not this one)/other.idx");
        QTest::newRow("new ID in use") << "C9" << "C8" << "" << false << "New Animation ID is in use!" << "The new Animation ID is already in use!" << QMessageBox::Critical << true << checking;
        QTest::newRow("refused ID") << "0xC8" << "C9" << "" << false << "qt_tests" << "Enter a valid Animation ID" << QMessageBox::NoIcon << false << QStringList{"earlier"};
        QTest::newRow("path cut by a NUL") << "C8" << "C9" << afterNul << false << "Error" << "Could not open anim.idx!" << QMessageBox::Critical << true << QStringList{"earlier"};
        QTest::newRow("held file") << "C8" << "C9" << "" << true << "qt_tests" << "Cannot open file %1." << QMessageBox::Critical << false << checking;
        // clang-format on
    }
    void boxes() {
        QFETCH(QString, oldId);
        QFETCH(QString, newId);
        QFETCH(QString, pathTail);
        QFETCH(bool, held);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(bool, hasParent);
        QFETCH(QStringList, log);
        IndexFixture file;
        window->Output->setPlainText(QStringLiteral("earlier"));
        // The tail is joined on as a QString, which can carry the NUL in the middle of the path; a
        // C string would end there.
        Fill(file.path + pathTail, qPrintable(oldId), qPrintable(newId));
        BoxCloser boxes;
        {
            // Keeps the file open during the click, in the held row only. The scope closes it
            // again before the file is read and the second copy needs it.
            std::optional<animidx::IndexFile> holder;
            if (held) holder.emplace(file.path.toStdString());
            QTest::mouseClick(window->btnProcess, Qt::LeftButton);
        }
        QCOMPARE(boxes.seen.size(), 1u);
        const SeenBox& box = boxes.seen.front();
        QCOMPARE(box.title, title);
        // arg() is called only where there is a marker to replace, as Qt warns about a text
        // without one.
        QCOMPARE(box.text, text.contains(u"%1") ? text.arg(file.path) : text);
        QCOMPARE(box.icon, icon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.modality, Qt::ApplicationModal);
        QCOMPARE(box.hasParent, hasParent);
        QVERIFY(box.centredOnScreen);  // every box, as on Windows
        QCOMPARE(LogLines(*window), log);
        // The file must be unchanged here also for the second copy below, which expects the log of
        // a first copy from C8 to C9.
        QCOMPARE(ReadFile(file.path.toStdString()), file.before);

        QVERIFY(window->isVisible());
        Fill(file.path, "C8", "C9");
        QTest::mouseClick(window->btnProcess, Qt::LeftButton);
        QCOMPARE(LogLines(*window), kCopiedC8ToC9);
    }

    // A write that fails is undone; the box gives the system's cause and the
    // log says what became of the new ID. The failure is a file-size limit
    // inside C9's block.
    void aFailedWriteSaysWhyAndWhatBecameOfTheNewId() {
        IndexFixture file;
        Fill(file.path, "C8", "C9");
        BoxCloser boxes;
        {
            // Crossing the size limit raises SIGXFSZ, which by default ends the process. With the
            // signal ignored, the write fails with EFBIG instead, and the program can report it.
            const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            // Only the soft limit is lowered. The hard one stays as it was, so that the process
            // may raise the soft limit again afterwards.
            rlimit limit = saved;
            // No file can grow past byte 264880 through a write: one that starts at 264780 has
            // room for 100 bytes, and the next fails.
            limit.rlim_cur = 264780 + 100;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QTest::mouseClick(window->btnProcess, Qt::LeftButton);
            ::setrlimit(RLIMIT_FSIZE, &saved);
            // The limit and the signal's handling hold for the whole process, so both are put back
            // before later tests write their files.
            std::signal(SIGXFSZ, ignored);
        }
        QCOMPARE(boxes.seen.size(), 1u);
        QCOMPARE(boxes.seen.front().title, QStringLiteral("Error"));
        QCOMPARE(boxes.seen.front().text,
                 QStringLiteral("Could not write to anim.idx! (") + QString::fromStdString(std::strerror(EFBIG)) + ")");
        QStringList log = kCopiedC8ToC9;
        // The log is that of a full copy except for its last line, which gives the bytes written
        // before the failure, and the line on the undo after it. The cID is in decimal: C9 is 12 *
        // 16 + 9 = 201.
        log.last() = QStringLiteral("Wrote 96 bytes of index-data to cID 201");
        log << QStringLiteral("Undid the write to cID 201");
        QCOMPARE(LogLines(*window), log);
        QCOMPARE(ReadFile(file.path.toStdString()), file.before);
    }

    // No length limit cuts an ID short: any number of leading zeros is taken.
    void longIdReachesTheRuleWhole() {
        IndexFixture file;
        Fill(file.path, "C8", "");
        // 40002 characters, well over the 32767 that a QLineEdit takes by default. They are
        // pasted, as a user would enter them, and compared whole before the copy.
        const QString longId = QString(40000, u'0') + QStringLiteral("C9");
        QApplication::clipboard()->setText(longId);
        window->eCreatureID2->setFocus();
        QTest::keySequence(window->eCreatureID2, QKeySequence::Paste);
        QCOMPARE(window->eCreatureID2->text(), longId);
        BoxCloser boxes;
        QTest::mouseClick(window->btnProcess, Qt::LeftButton);

        QVERIFY(boxes.seen.empty());
        QCOMPARE(LogLines(*window), kCopiedC8ToC9);
        QCOMPARE(ReadFile(file.path.toStdString()), file.index.CopiedC8ToC9());
    }

    void browseSetsThePathOrLeavesIt() {
        TempDir dir, elsewhere;
        const QString chosen = QString::fromStdString((dir / "new name.idx").string());
        const QString folder = QString::fromStdString(dir.path().string());
        // Four openings: cancel, confirm `chosen`, cancel, cancel. The two cancels at the end show
        // that the first of them did not disturb the remembered file.
        DialogScript dialogs({std::nullopt, chosen, std::nullopt, std::nullopt}, QStringLiteral("typed and cancelled"),
                             QString::fromStdString(elsewhere.path().string()));

        window->Filename->setText(QStringLiteral("typed by hand"));
        QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
        QCOMPARE(window->Filename->text(), QStringLiteral("typed by hand"));
        QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
        QCOMPARE(window->Filename->text(), chosen);  // a name that does not exist is taken

        // Changes the field after the confirmed choice, so that the next opening shows that the
        // dialog starts from the last confirmed file and not from the field's text.
        window->Filename->setText(QStringLiteral("typed by hand"));
        QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
        QCOMPARE(window->Filename->text(), QStringLiteral("typed by hand"));
        QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
        QVERIFY(!window->OpenDialog);  // only while it is open

        // Empty until a file is confirmed, then with that file, whatever was
        // typed or browsed to and cancelled in between.
        const Opening empty{"", QDir::currentPath(), {QDir::currentPath()}};
        const Opening lastChoice{"new name.idx", folder, {chosen}};
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(dialogs.seen, (std::vector<Opening>{empty, empty, lastChoice, lastChoice}));
    }

    // Starting, browsing and closing read and write no settings.
    void noFileInTheUsersFolders() {
        TempDir dir;
        // One dialog is confirmed and one cancelled, so that both ways out of it are covered.
        DialogScript dialogs({QString::fromStdString((dir / "anim.idx").string()), std::nullopt},
                             QStringLiteral("typed"), QString::fromStdString(dir.path().string()));
        QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
        QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
        QCOMPARE(dialogs.seen.size(), 2u);
        // The window is closed and destroyed before the folders are searched, as settings could be
        // written at either point.
        window->close();
        delete window;
        // Keeps cleanup from deleting the window a second time.
        window = nullptr;

        // main created these folders empty for the whole run, so a file left by an earlier test
        // fails this one too. Hidden entries and subfolders count as well.
        for (const char* variable : kUserFolders) {
            QDirIterator entries(qEnvironmentVariable(variable),
                                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
            QVERIFY2(!entries.hasNext(), qPrintable(entries.next()));
        }
    }

    // The toolkit's own options reach neither the caption nor the layout.
    void toolkitOptionsAreIgnored() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends the child into ShowWindow; without it the child would run the whole test suite,
        // this test included.
        environment.insert(QStringLiteral("ANIMIDX_SHOW_WINDOW"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-qwindowtitle"), QStringLiteral("X"), QStringLiteral("-reverse")});
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
                 QStringLiteral("Anim.IDX Information...\nleft to right\n"));
    }

    // The shared rules with Qt's case map, which knows every letter.
    void applicationTitle() {
        for (const TitleCase& c : kTitleCases) {
            QCOMPARE(ApplicationTitle(QString::fromStdString(c.path)), QString::fromStdString(c.title));
        }
    }

    void reportText() {
        for (const ReportCase& c : kReportCases) {
            QCOMPARE(ReportText(QString::fromStdString(c.text)), QString::fromStdString(c.shown));
        }
    }

private:
    // Sets the three fields as if typed and leaves the log alone, so a text put there before stays
    // until the run.
    void Fill(const QString& path, const char* oldId, const char* newId) {
        window->Filename->setText(path);
        window->eCreatureID1->setText(QString::fromLatin1(oldId));
        window->eCreatureID2->setText(QString::fromLatin1(newId));
    }

    // Owned by the test object: made in init, deleted in cleanup.
    TfrmMain* window = nullptr;
};

// Shows the window and prints its caption and the layout's direction.
int ShowWindow(int argc, char** argv) {
    // Gets the command line with the toolkit's options still in it, since the parent test checks
    // that they have no effect.
    Application application(argc, argv);
    TfrmMain window;
    window.show();
    // The exit code 1 fails the parent's check before it compares any output.
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    const bool leftToRight = QGuiApplication::layoutDirection() == Qt::LeftToRight;
    // The caption comes from the QWindow behind the widget, which exists once the window has been
    // shown, and not from the widget's own windowTitle.
    std::printf("%s\n%s\n", qPrintable(window.windowHandle()->title()),
                leftToRight ? "left to right" : "right to left");
    return 0;
}

int main(int argc, char** argv) {
    // Comes first, so that the child makes no user folders of its own and keeps those inherited
    // from its parent.
    if (qEnvironmentVariableIsSet("ANIMIDX_SHOW_WINDOW")) return ShowWindow(argc, argv);
    // Set before the application object is made, and needed by DialogScript, which looks for a
    // widget of Qt's own dialog.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // A fresh user, so that any file the window reads or writes there shows.
    TempDir user;
    // The variables must be in place before the application starts, as Qt may look up these
    // folders from then on. `user` is declared before the application, so its folders outlive it.
    for (const char* variable : kUserFolders) {
        const std::filesystem::path folder = user / variable;
        std::filesystem::create_directory(folder);
        qputenv(variable, QFile::encodeName(QString::fromStdString(folder.string())));
    }
    Application application(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
