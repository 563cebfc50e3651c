// The window's start-up, against a minimal Qt 6 program with the same controls,
// geometry and font (MinimalWindow.cpp), in alternating rounds (see Rounds.h):
// - exec to the window mapped on an X server: an Xvfb of its own, watched
//   from here for the window's MapNotify; the programs run unchanged;
// - exec to the first paint done on the offscreen platform: the programs,
//   unchanged, load the plugin of FirstPaint.cpp, which reports the moment.
// Usage: startup_bench [PROGRAM [PEER]] (default: the ones built with it).
// ANIMIDX_BENCH_ROUNDS sets the number of rounds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Rounds.h"
#include "Spawn.h"

namespace {

using namespace animidx::bench;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

// This process's environment with `extra` entries (NAME=VALUE) in front.
class Environment {
public:
    explicit Environment(std::vector<std::string> extra) : entries_(std::move(extra)) {
        for (char** e = environ; *e; ++e) entries_.emplace_back(*e);
        for (std::string& e : entries_) pointers_.push_back(e.data());
        pointers_.push_back(nullptr);
    }
    char** get() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// Waits up to `seconds` for `fd` to be readable.
bool Readable(int fd, int seconds) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, seconds * 1000) == 1;
}

// An Xvfb of its own and a connection to it that sees every window its
// clients map or destroy at the top level.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
        const int shown = ::dup(fds[1]);  // the one the server inherits
        pid_ = Start({"Xvfb", "-displayfd", std::to_string(shown), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        ::close(shown);
        ::close(fds[1]);
        char number[16] = {};
        if (!Readable(fds[0], 20) || ::read(fds[0], number, sizeof number - 1) <= 0) Fail("Xvfb did not start");
        ::close(fds[0]);
        display_.assign(1, ':').append(number, std::strcspn(number, "\n"));
        connection_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) Fail("cannot connect to Xvfb");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~XServer() {
        xcb_disconnect(connection_);
        ::kill(pid_, SIGTERM);
        int status;
        ::waitpid(pid_, &status, 0);
    }
    const std::string& Display() const { return display_; }

    // Waits for the next event of `type` (MapNotify of a managed window, or
    // DestroyNotify) and returns its window.
    xcb_window_t Await(uint8_t type) {
        for (;;) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(connection_),
                                                                             &std::free);
            if (!event) {
                if (xcb_connection_has_error(connection_)) Fail("lost Xvfb");
                if (!Readable(xcb_get_file_descriptor(connection_), 20)) Fail("no window appeared in 20 s");
                continue;
            }
            const uint8_t got = event->response_type & 0x7f;
            if (got != type) continue;
            if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
                if (!map->override_redirect) return map->window;
            } else if (type == XCB_DESTROY_NOTIFY) {
                return reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window;
            }
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
};

// Exec to the window mapped, then the program is killed and its window
// seen gone, so the next run starts from the same state.
Work Mapped(XServer& server, const std::string& program) {
    return [&server, program](int iterations) {
        Environment env({"DISPLAY=" + server.Display()});
        double total = 0;
        for (int i = 0; i < iterations; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = Start({program}, env.get());
            const xcb_window_t window = server.Await(XCB_MAP_NOTIFY);
            total += Seconds(start);
            ::kill(pid, SIGKILL);
            int status;
            ::waitpid(pid, &status, 0);
            while (server.Await(XCB_DESTROY_NOTIFY) != window) {
            }
        }
        return total;
    };
}

long long NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Exec to the first paint done, offscreen, as the plugin reports it.
Work FirstPaint(const std::string& program, const std::string& pluginDir) {
    return [=](int iterations) {
        double total = 0;
        for (int i = 0; i < iterations; ++i) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
            const int reported = ::dup(fds[1]);  // inherited by the program
            ::close(fds[1]);
            Environment env({"QT_QPA_PLATFORM=offscreen", "QT_QPA_GENERIC_PLUGINS=animidxfirstpaint",
                             "QT_PLUGIN_PATH=" + pluginDir, "ANIMIDX_FIRST_PAINT_FD=" + std::to_string(reported)});
            const long long start = NowNs();
            const pid_t pid = Start({program}, env.get());
            ::close(reported);
            char text[32] = {};
            if (!Readable(fds[0], 20) || ::read(fds[0], text, sizeof text - 1) <= 0)
                Fail(program + " reported no paint");
            ::close(fds[0]);
            Await(pid, program);
            total += static_cast<double>(std::atoll(text) - start) / 1e9;
        }
        return total;
    };
}

int RoundsFromEnvironment(int fallback) {
    const char* given = std::getenv("ANIMIDX_BENCH_ROUNDS");
    return given ? std::max(1, std::atoi(given)) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : ANIMIDX_PROGRAM;
    const std::string peer = argc > 2 ? argv[2] : ANIMIDX_PEER;
    const int rounds = RoundsFromEnvironment(15);
    std::printf("program %s\npeer    %s\n", program.c_str(), peer.c_str());
    Header("the window's start-up, against a minimal Qt 6 program with the same window", rounds);
    {
        XServer server;
        Report("exec to window mapped, Xvfb", Compare(Mapped(server, program), Mapped(server, peer), rounds, 2), 1.1);
    }
    Report("exec to first paint, offscreen",
           Compare(FirstPaint(program, ANIMIDX_PLUGIN_DIR), FirstPaint(peer, ANIMIDX_PLUGIN_DIR), rounds, 2), 1.1);
    return 0;
}
