#include "uMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <cstdlib>
#include <exception>
#include <limits>
#include <tuple>

#include "Application.h"
#include "CopyAnimationBlock.h"
#include "FormLayout.h"
#include "WindowRules.h"

namespace {

class WindowMessageSink : public animidx::window::MessageSink {
public:
    WindowMessageSink(QWidget& window, QPlainTextEdit& memo) : window_(window), memo_(memo) {}

    // The lines of the memo are the operation's log.
    void ShowLog(const std::vector<std::string>& lines) override {
        memo_.clear();
        for (const std::string& line : lines) memo_.appendPlainText(QString::fromStdString(line));
    }

    // Owned by the window, so it stays above it, and in the middle of the
    // screen, as the system's message boxes are on Windows.
    void ErrorBox(const std::string& text, const std::string& caption) override {
        ScreenCentredBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                             QMessageBox::Ok, &window_);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    void NoticeBox(const std::string& text) override {
        ScreenCentredBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString::fromStdString(text),
                             QMessageBox::Ok);
        box.exec();
    }

private:
    QWidget& window_;
    QPlainTextEdit& memo_;
};

using animidx::window::Binding;
using animidx::window::ControlId;
using animidx::window::kMainForm;

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr auto kBindings = animidx::window::MainBindings<TfrmMain>();

void SetCaption(QGroupBox* box, const QString& caption) { box->setTitle(caption); }
void SetCaption(QAbstractButton* button, const QString& caption) { button->setText(caption); }
void SetCaption(QLabel* label, const QString& caption) { label->setText(caption); }
void SetCaption(QWidget*, const QString&) {}  // the edits start empty

// Makes the control of the binding's row in its parent, named, placed,
// captioned and named for screen readers as the row says. The parent is
// made first, as it comes first in the table.
template <typename Widget>
void Make(TfrmMain& form, const Binding<Widget * TfrmMain::*>& binding) {
    const animidx::window::ControlRow& row = animidx::window::Control(binding.id);
    QWidget* parent = row.parent == kMainForm.name ? &form : form.findChild<QWidget*>(Text(row.parent));
    auto* widget = new Widget(parent);
    widget->setObjectName(Text(row.name));
    widget->setGeometry(row.bounds.left, row.bounds.top, row.bounds.width, row.bounds.height);
    SetCaption(widget, Text(row.caption));
    if (!row.accessibleName.empty()) widget->setAccessibleName(Text(row.accessibleName));
    form.*binding.member = widget;
}

// The table's font where the system has it; otherwise a face narrow enough
// that every caption fits the fixed layout.
QFont WindowFont() {
    QFont font;
    font.setFamilies({Text(kMainForm.fontName), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(std::abs(kMainForm.fontHeight));  // the character height, as Windows takes a negative one
    return font;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    std::apply([this](const auto&... binding) { (Make(*this, binding), ...); }, kBindings);
    // Each ID field is named by its label, not by the group box around it.
    for (const animidx::window::ControlRow& row : animidx::window::kMainControls) {
        if (!row.names.empty()) findChild<QLabel*>(Text(row.name))->setBuddy(findChild<QWidget*>(Text(row.names)));
    }
    for (QPushButton* button : {btnBrowse, btnProcess}) button->setAutoDefault(false);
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
    for (const animidx::window::ControlRow* control : animidx::window::TabSequence()) {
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
    WindowMessageSink sink(*this, *Output);
    try {
        const animidx::Outcome outcome =
            animidx::CopyAnimationBlock(QFile::encodeName(Filename->text()).toStdString(),
                                        eCreatureID1->text().toStdString(), eCreatureID2->text().toStdString());
        animidx::window::ShowOutcome(
            outcome, sink, [](const std::string& text) { ReportUnhandledError(QString::fromLocal8Bit(text.c_str())); });
    } catch (const std::exception& e) {
        // Caught here, before it reaches Qt's frames, which are not made to
        // be unwound through.
        ReportUnhandledError(QString::fromLocal8Bit(e.what()));
    }
}
