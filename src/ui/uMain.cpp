#include "uMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <exception>
#include <limits>

#include "Application.h"
#include "CopyAnimationBlock.h"
#include "FormLayout.h"

TfrmMain* frmMain = nullptr;

namespace {

// The lines of the memo are the operation's log.
class MemoLog : public animidx::Log {
public:
    explicit MemoLog(QPlainTextEdit& memo) : memo_(memo) {}
    void Clear() override { memo_.clear(); }
    void Append(const std::string& line) override { memo_.appendPlainText(QString::fromStdString(line)); }

private:
    QPlainTextEdit& memo_;
};

class WindowMessageSink : public animidx::MessageSink {
public:
    explicit WindowMessageSink(QWidget& window) : window_(window) {}

    void ErrorBox(const std::string& text, const std::string& caption) override {
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, &window_);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    // No parent, so it opens centred on the screen.
    void NoticeBox(const std::string& text) override {
        QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString::fromStdString(text),
                        QMessageBox::Ok);
        box.exec();
    }

private:
    QWidget& window_;
};

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The control's caption as the form's table gives it.
QString Caption(std::string_view name) { return Text(animidx::window::Control(name).caption); }

// Names the control and puts it where the form's table says.
template <typename Widget>
Widget* Placed(Widget* widget, std::string_view name) {
    const animidx::window::Bounds at = animidx::window::Control(name).bounds;
    widget->setObjectName(Text(name));
    widget->setGeometry(at.left, at.top, at.width, at.height);
    return widget;
}

QPushButton* Button(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    return button;
}

// The classic 8-point dialog font where the system has it; otherwise a face
// narrow enough that every caption fits the fixed layout.
QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(11);
    return font;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Output(Placed(new QPlainTextEdit(this), "Output")),
      grpFile(Placed(new QGroupBox(Caption("grpFile"), this), "grpFile")),
      Filename(Placed(new QLineEdit(grpFile), "Filename")),
      btnBrowse(Placed(Button(Caption("btnBrowse"), grpFile), "btnBrowse")),
      grpPatch(Placed(new QGroupBox(Caption("grpPatch"), this), "grpPatch")),
      btnProcess(Placed(Button(Caption("btnProcess"), grpPatch), "btnProcess")),
      eCreatureID1(Placed(new QLineEdit(grpPatch), "eCreatureID1")),
      eCreatureID2(Placed(new QLineEdit(grpPatch), "eCreatureID2")),
      lbl1(Placed(new QLabel(Caption("lbl1"), grpPatch), "lbl1")),
      lbl2(Placed(new QLabel(Caption("lbl2"), grpPatch), "lbl2")) {
    using animidx::window::kMainForm;
    setObjectName(Text(kMainForm.name));
    setWindowTitle(Text(kMainForm.caption));
    setWindowIconText(QCoreApplication::applicationName());  // the taskbar entry's text
    setFont(WindowFont());
    setFixedSize(kMainForm.clientWidth, kMainForm.clientHeight);
    // The caption on the frame's top line, so that every control sits inside
    // its frame.
    const QString frame = QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 2px; }");
    grpFile->setStyleSheet(frame);
    grpPatch->setStyleSheet(frame);
    move(kMainForm.left, kMainForm.top);

    // No limit, so that any text reaches the ID rule whole.
    for (QLineEdit* edit : {Filename, eCreatureID1, eCreatureID2}) edit->setMaxLength(std::numeric_limits<int>::max());

    Output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Output->setTabChangesFocus(true);

    // The table's tab sequence, closed into a ring.
    QList<QWidget*> ring;
    for (const animidx::window::ControlSpec* control : animidx::window::TabSequence()) {
        if (animidx::window::TakesFocus(*control)) ring << findChild<QWidget*>(Text(control->name));
    }
    for (qsizetype i = 0; i < ring.size(); ++i) setTabOrder(ring[i], ring[(i + 1) % ring.size()]);
    ring.front()->setFocus();

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmMain::btnBrowseClick);
    connect(btnProcess, &QPushButton::clicked, this, &TfrmMain::btnProcessClick);
}

// A new dialog on each click opens with the file last confirmed, whatever was
// typed or browsed to and cancelled since; Qt's own dialog, since a native one
// keeps a history of its own in the user's folders.
void TfrmMain::btnBrowseClick() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    // Not Qt's last visited folder, which a cancelled browse also moves.
    dialog.setDirectory(lastChosen.isEmpty() ? QDir::currentPath() : QFileInfo(lastChosen).path());
    if (!lastChosen.isEmpty()) dialog.selectFile(lastChosen);

    const QScopedValueRollback open(OpenDialog, &dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return;
    lastChosen = chosen.first();
    Filename->setText(lastChosen);
}

void TfrmMain::btnProcessClick() {
    MemoLog log(*Output);
    WindowMessageSink sink(*this);
    try {
        animidx::CopyAnimationBlock(QFile::encodeName(Filename->text()).toStdString(),
                                    eCreatureID1->text().toStdString(), eCreatureID2->text().toStdString(), log, sink);
    } catch (const std::exception& e) {
        // Caught here, before it reaches Qt's frames, which are not made to
        // be unwound through.
        ReportUnhandledError(QString::fromLocal8Bit(e.what()));
    }
}
