// A Qt generic plugin that reports when a program has painted its window for
// the first time, so the start-up benchmark can time a program it does not
// change. Loaded only where QT_QPA_GENERIC_PLUGINS names it; it writes the
// time (CLOCK_MONOTONIC, nanoseconds) to the descriptor named by
// ANIMIDX_FIRST_PAINT_FD and ends the program at once.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Widgets paint the window, children included, and flush it in one pass after
// the first paint event; a zero timer set then fires when that pass is done.
class FirstPaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, &FirstPaintWatch::Report);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void Report() {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const char* fd = std::getenv("ANIMIDX_FIRST_PAINT_FD");
        if (fd) ::dprintf(std::atoi(fd), "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        ::_exit(0);
    }

    bool seen_ = false;
};

}  // namespace

class FirstPaintPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "FirstPaint.json")

public:
    QObject* create(const QString&, const QString&) override {
        auto* watch = new FirstPaintWatch;
        QCoreApplication::instance()->installEventFilter(watch);
        return watch;
    }
};

#include "FirstPaint.moc"
