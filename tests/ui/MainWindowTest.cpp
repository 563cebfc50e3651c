/*
 * Drives a live TfrmMain with simulated keys and clicks and checks its layout, its log, the boxes
 * it shows and the bytes it leaves in the index file. A modal window blocks the click that opens
 * it, so a test first sets up a BoxCloser or ModalHandler, whose timer answers the window from
 * inside that window's own event loop. Tests that process a file take their data from
 * IndexFixture, put it into the window with Fill(), click, and then compare the log and the file
 * with the expected state. The last slots check ApplicationTitle() and ReportText() as plain
 * functions.
 */
#include <QtTest>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <functional>
#include <stdexcept>

#include "Application.h"
#include "IndexFile.h"
#include "TempIndex.h"
#include "uMain.h"

using namespace animidx::testing;

namespace {

// Hands every modal window that opens while it lives to `handle`, which must
// close it.
class ModalHandler {
public:
    // Polls instead of waiting for a signal: the timer keeps firing inside the nested event loop
    // of a modal window, while the code that opened it is still blocked. A window that stays open
    // is handed over again on a later tick, so `handle` has to close it the first time. The
    // isVisible() test skips a window that is already closed but still counted as active.
    explicit ModalHandler(std::function<void(QWidget*)> handle) {
        QObject::connect(&timer_, &QTimer::timeout, [this, handle] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) handle(modal);
        });
        timer_.start(5);
    }

private:
    // Destroying the timer ends the polling, so the handler works exactly as long as its scope.
    QTimer timer_;
};

// Holds copies of what the box showed, because the box may be gone by the time a test looks at it.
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
              // Other modal windows are left open and unrecorded; a file dialog needs a
              // ModalHandler of its own.
              auto* box = qobject_cast<QMessageBox*>(modal);
              if (!box) return;
              // The distance is the sum of the horizontal and vertical offsets, so one pixel of
              // rounding in both directions gives 2 and still counts as centred.
              const QPoint screenCentre = box->screen()->geometry().center();
              seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                              box->windowModality(), box->parentWidget() != nullptr,
                              (box->geometry().center() - screenCentre).manhattanLength() <= 2});
              // The click comes last because it closes the box, whose properties must be read
              // before that. The box needs an OK button, as button() returns null for one it
              // lacks.
              box->button(QMessageBox::Ok)->click();
          }) {}

    // Declared before handler_, so it is destroyed after it and the timer can't add to a vector
    // that is gone.
    std::vector<SeenBox> seen;

private:
    ModalHandler handler_;
};

// The "?" for other widget types matches no caption in the layout table, so a control of an
// unexpected type fails the comparison.
QString Caption(QWidget* widget) {
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
    return QStringLiteral("?");
}

// Empty parts are dropped, so a final line break or a blank line in the log makes no difference to
// the comparisons.
QStringList LogLines(const TfrmMain& window) { return window.Output->toPlainText().split(u'\n', Qt::SkipEmptyParts); }

// IDs are entered in hexadecimal and logged in decimal: C8 is 200 and C9 is 201. The write
// position 264780 is the source position 264000 plus one block of 780 bytes.
const QStringList kCopiedC8ToC9 = {"Checking if new Animation ID is in use", "Creature is a Low Detail Critter",
                                   "Read 780 bytes of index-data for cID 200", "Seeking to 264780 for writing",
                                   "Wrote 780 bytes of index-data to cID 201"};

// An index file in which ID 201 (C9) is free.
struct IndexFixture {
    // The members are already initialised when this body runs, so `before` has its full size when
    // ID 201 is marked, and the file receives the marked bytes.
    IndexFixture() {
        MarkEmpty(before, 201);
        WriteFile(path.toStdString(), before);
    }
    // Must stay ahead of `path`, whose initialiser uses it; members are initialised in the order
    // they are declared.
    TempDir dir;
    QString path = QString::fromStdString((dir / "anim.idx").string());
    Bytes before = Pattern(EndOf(201));
};

// An object whose event handler fails, as a buggy handler would.
class Faulty : public QObject {
protected:
    // Throws for whatever event it receives, so sending it one event is enough to let an exception
    // out of a handler.
    bool event(QEvent*) override { throw std::runtime_error("Handler failed"); }
};

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each run, and
// once per row where a slot has a matching _data slot. Thus the layout rows and the tests share no
// window state.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Waits for activation because the keyboard tests send their keys to
    // QApplication::focusWidget(), which is null while no window of the program is active.
    void init() {
        window = new TfrmMain;
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    // Also runs after a failed test, since a failing QVERIFY or QCOMPARE only returns from the
    // test function.
    void cleanup() { delete window; }

    // The row name doubles as the control's object name, which layout() looks up. Rectangles are
    // x, y, width and height relative to the parent: Output starts at 168 and is 113 high, so it
    // ends at 281 in a window 290 high.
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
        auto* control = window->findChild<QWidget*>(QTest::currentDataTag());
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(Caption(control), caption);
        QVERIFY(control->isVisible());
    }

    // The slot can't be called `window`, because the class has a field of that name.
    void window_() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Anim.IDX Information..."));
        QCOMPARE(window->size(), QSize(254, 290));
        // Equal minimum and maximum sizes mean the user can't resize the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->pos(), QPoint(378, 177));
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::Tool));  // a tool window may get no taskbar entry
        QCOMPARE(window->Output->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window->Output->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window->Output->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(!window->Output->isReadOnly());
        QVERIFY(!window->btnProcess->isDefault() && !window->btnProcess->autoDefault());
        QVERIFY(!window->btnBrowse->isDefault() && !window->btnBrowse->autoDefault());
        for (QLineEdit* edit : {window->Filename, window->eCreatureID1, window->eCreatureID2}) {
            // Compared with a fresh QLineEdit, so the check is that no limit was set, whatever
            // Qt's default is.
            QCOMPARE(edit->maxLength(), QLineEdit().maxLength());
            QVERIFY(!edit->validator());
            QVERIFY(edit->inputMask().isEmpty());
        }
    }

    // The fallback fonts must not cut a caption off.
    void captionsFit() {
        for (QLabel* label : {window->lbl1, window->lbl2}) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
        }
        const int margin = window->style()->pixelMetric(QStyle::PM_ButtonMargin);
        for (QPushButton* button : {window->btnBrowse, window->btnProcess}) {
            // The ampersand only marks the shortcut letter and isn't drawn, so "&Process" is
            // measured as "Process". text() returns a copy, which leaves the button's own caption
            // alone.
            const int textWidth = button->fontMetrics().horizontalAdvance(button->text().remove(u'&'));
            QVERIFY2(textWidth + margin <= button->width(), qPrintable(button->text()));
        }
    }

    void startsEmptyWithFocusOnTheLog() {
        QVERIFY(window->Filename->text().isEmpty());
        QVERIFY(window->eCreatureID1->text().isEmpty());
        QVERIFY(window->eCreatureID2->text().isEmpty());
        QVERIFY(window->Output->toPlainText().isEmpty());
        QCOMPARE(QApplication::focusWidget(), window->Output);
    }

    void tabOrderCycles() {
        // The list begins with the control after the log and ends with the log, where the focus
        // starts, so one pass makes a full circle.
        const QList<QWidget*> forward = {window->Filename,     window->btnBrowse,    window->btnProcess,
                                         window->eCreatureID1, window->eCreatureID2, window->Output};
        for (QWidget* expected : forward) {
            // The first Tab is pressed in the log itself, so a log that took it as a typed
            // character would fail here.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        // The focus is on the log, the last entry, so the way back starts one entry before it, at
        // eCreatureID2, and ends at Filename.
        for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), *it);
        }
    }

    void altPProcessesAndLogs() {
        IndexFixture file;
        // The exact comparison of the log below fails if this text is still there: a run that
        // starts replaces the log.
        window->Output->setPlainText(QStringLiteral("typed by the user"));
        Fill(file.path, "c8", "C9");
        // No box is expected, but an unexpected one would otherwise wait for an answer and hold up
        // the test.
        BoxCloser boxes;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);

        QTRY_COMPARE(LogLines(*window), kCopiedC8ToC9);  // a mnemonic clicks after a short delay
        QVERIFY(boxes.seen.empty());
        // The whole file is compared, so a changed byte outside the 780 at 264780 fails as well.
        QCOMPARE(ReadFile(file.path.toStdString()), Copied(file.before, 264000, 264780, 780));
        QCOMPARE(window->eCreatureID1->text(), QStringLiteral("c8"));  // kept for the next run
    }

    void errorBoxWhenTheNewIdIsInUse() {
        IndexFixture file;
        // The fixture frees only ID 201, so with the two IDs swapped the target, 200, is in use.
        Fill(file.path, "C9", "C8");
        BoxCloser boxes;
        QTest::mouseClick(window->btnProcess, Qt::LeftButton);

        QCOMPARE(boxes.seen.size(), 1u);
        const SeenBox& box = boxes.seen.front();
        QCOMPARE(box.title, QStringLiteral("New Animation ID is in use!"));
        QCOMPARE(box.text, QStringLiteral("The new Animation ID is already in use!"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.modality, Qt::ApplicationModal);
        QCOMPARE(LogLines(*window), QStringList{"Checking if new Animation ID is in use"});
        QCOMPARE(ReadFile(file.path.toStdString()), file.before);
    }

    void noticeBoxForARefusedId() {
        IndexFixture file;
        window->Output->setPlainText(QStringLiteral("earlier"));
        // C8 alone is accepted elsewhere; here the "0x" prefix makes it invalid.
        Fill(file.path, "0xC8", "C9");
        BoxCloser boxes;
        QTest::mouseClick(window->btnProcess, Qt::LeftButton);

        QCOMPARE(boxes.seen.size(), 1u);
        const SeenBox& box = boxes.seen.front();
        QCOMPARE(box.title, QStringLiteral("ui_tests"));
        QCOMPARE(box.text, QStringLiteral("Enter a valid Animation ID"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!box.hasParent);
        QVERIFY(box.centredOnScreen);
        // A refused ID leaves the old log standing, unlike a run that gets as far as the in-use
        // check.
        QCOMPARE(LogLines(*window), QStringList{"earlier"});
    }

    void heldFileGoesToTheReportAndTheWindowGoesOn() {
        IndexFixture file;
        Fill(file.path, "C8", "C9");
        BoxCloser boxes;
        {
            // Keeps the index file open during the click so that the window can't open it. The
            // inner scope releases it before the file is read back and the second click has to
            // succeed.
            animidx::IndexFile holder(file.path.toStdString());
            QTest::mouseClick(window->btnProcess, Qt::LeftButton);
        }
        QCOMPARE(boxes.seen.size(), 1u);
        QCOMPARE(boxes.seen.front().title, QStringLiteral("ui_tests"));
        QCOMPARE(boxes.seen.front().text, "Cannot open file " + file.path + ".");
        QCOMPARE(boxes.seen.front().icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen.front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(LogLines(*window), QStringList{"Checking if new Animation ID is in use"});
        QCOMPARE(ReadFile(file.path.toStdString()), file.before);

        QVERIFY(window->isVisible());
        QTest::mouseClick(window->btnProcess, Qt::LeftButton);
        QCOMPARE(LogLines(*window), kCopiedC8ToC9);
    }

    void escapedExceptionGoesToTheReport() {
        BoxCloser boxes;
        Faulty faulty;
        QEvent event(QEvent::User);
        // sendEvent() delivers through the application object's notify() and returns only after
        // delivery, so the box has already been recorded on the next line.
        QCoreApplication::sendEvent(&faulty, &event);
        QCOMPARE(boxes.seen.size(), 1u);
        QCOMPARE(boxes.seen.front().title, QStringLiteral("ui_tests"));
        QCOMPARE(boxes.seen.front().text, QStringLiteral("Handler failed."));
    }

    void browseSetsThePathOrLeavesIt() {
        TempDir dir;
        const QString chosen = QString::fromStdString((dir / "new name.idx").string());
        QStringList shownNames;
        bool confirm = true;
        // Captures the locals above by reference, so they have to be declared before it and
        // outlive its timer.
        ModalHandler answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            // "fileNameEdit" is the name field inside Qt's own file dialog; a native dialog has no
            // such child, which is why main() turns native dialogs off.
            shownNames << dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            if (!confirm) return dialog->reject();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
        });

        window->Filename->setText(QStringLiteral("typed by hand"));
        QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
        QCOMPARE(window->Filename->text(), chosen);  // a name that does not exist is taken

        window->Filename->setText(QStringLiteral("typed by hand"));
        confirm = false;
        QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
        QCOMPARE(window->Filename->text(), QStringLiteral("typed by hand"));

        // Two entries also show that each dialog was handled once. The first is empty although the
        // window's field held text, so that text isn't passed to the dialog.
        QCOMPARE(shownNames, (QStringList{"", "new name.idx"}));  // reopened with the last choice
        QCOMPARE(window->OpenDialog->directory().absolutePath(), QString::fromStdString(dir.path().string()));
    }

    // The rows fix the rule: take the file name up to its first dot, keep the first letter as it
    // is and lower the rest. "IdxTool.Main.exe" is cut to "IdxTool" and becomes "Idxtool", while
    // "animidx" stays unchanged.
    void applicationTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("installed") << "/usr/bin/animidx" << "animidx";
        QTest::newRow("dots and capitals") << "/opt/tools/IdxTool.Main.exe" << "Idxtool";
        QTest::newRow("bare name") << "ANIM" << "Anim";
        QTest::newRow("dot first") << "/x/.hidden" << "";
        // clang-format on
    }
    void applicationTitle() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }

    // A full stop is added after a letter, a digit or a slash, but not to empty text or after the
    // other endings listed here.
    void reportText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("path") << "Cannot open file /data/anim.idx" << "Cannot open file /data/anim.idx.";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("blank") << "Done " << "Done ";
        QTest::newRow("parenthesis") << "(x)" << "(x)";
        QTest::newRow("hyphen") << "x-" << "x-";
        QTest::newRow("comma") << "x," << "x,";
        QTest::newRow("slash") << "/data/" << "/data/.";
        QTest::newRow("digit") << "file 2" << "file 2.";
        // clang-format on
    }
    void reportText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ReportText(text), shown);
    }

private:
    // Only fills in the fields; the test starts the run itself. `oldId` is the ID copied from and
    // `newId` the one written to.
    void Fill(const QString& path, const char* oldId, const char* newId) {
        window->Filename->setText(path);
        window->eCreatureID1->setText(QString::fromLatin1(oldId));
        window->eCreatureID2->setText(QString::fromLatin1(newId));
    }

    // Created by init() and deleted by cleanup(), so it is valid only while a test runs.
    TfrmMain* window = nullptr;
};

// Uses the program's own Application class, since the tests of reported errors depend on how it
// handles exceptions. The exit status is the number of failed tests, 0 when they pass.
int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    Application application(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
