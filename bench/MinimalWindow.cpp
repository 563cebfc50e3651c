// The start-up benchmark's peer: the tool's window as plain Qt 6 Widgets, with
// the same controls, geometry, flags, title and font, and nothing else.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace {

// Returns the pointer with its own type, so a call can create, place and configure a widget in one
// expression. Coordinates are relative to the parent.
template <typename Widget>
Widget* Placed(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Declared after the application, so it is destroyed first, taking its child widgets with it.
    // CustomizeWindowHint drops the default decorations, leaving those listed.
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("Anim.IDX Information..."));
    QFont font;
    // The second family is used where the first isn't installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(11);
    window.setFont(font);
    window.setFixedSize(254, 290);
    window.move(378, 177);

    // Tab order follows creation order, so moving these lines changes it.
    auto* log = Placed(new QPlainTextEdit(&window), 8, 168, 239, 113);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* file = Placed(new QGroupBox(QStringLiteral("File"), &window), 8, 8, 241, 49);
    Placed(new QLineEdit(file), 7, 18, 182, 21);
    // Inside the group box at 8, 8, so it lands at 210, 25 in the window.
    Placed(new QPushButton(QStringLiteral("..."), file), 202, 17, 26, 22)->setAutoDefault(false);
    auto* ids = Placed(new QGroupBox(QStringLiteral("Animation"), &window), 8, 64, 241, 97);
    Placed(new QPushButton(QStringLiteral("&Process"), ids), 176, 40, 56, 22)->setAutoDefault(false);
    Placed(new QLineEdit(ids), 72, 16, 89, 21);
    Placed(new QLineEdit(ids), 72, 64, 89, 21);
    Placed(new QLabel(QStringLiteral("O. CID"), ids), 8, 19, 32, 13);
    Placed(new QLabel(QStringLiteral("N. CID"), ids), 9, 67, 32, 13);

    // Takes effect once the window is shown and becomes active.
    log->setFocus();
    window.show();
    return application.exec();
}
