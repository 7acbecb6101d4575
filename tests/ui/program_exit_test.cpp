// The real zelk-node-setup as a child process on an X server of its own (Xvfb), closed by
// Esc and by the close box while its first discovery pass still waits for late replies:
// the process ends at once with exit code 0, without waiting for the worker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/netns_guard.h"
#include "support/simulator_process.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int keepFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (keepFd < 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The exit status as waitpid gives it, or none when the child is still running.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < end);
    return std::nullopt;
}

class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        m_pid = spawn(
            {"/usr/bin/Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
            {}, fds[1]);
        close(fds[1]);
        char number[16] = {};
        const ssize_t got = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        if (got > 0) m_display = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    ~XServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitForExit(m_pid, 5s);
        }
    }
    const std::string& display() const { return m_display; }

  private:
    pid_t m_pid = -1;
    std::string m_display;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

std::string windowName(xcb_connection_t* c, xcb_window_t w) {
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string name;
    if (reply)
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

// The program's main window among the top-level windows, once it is mapped.
std::optional<xcb_window_t> findWindow(xcb_connection_t* c, xcb_window_t root,
                                       const std::string& title) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return std::nullopt;
    std::optional<xcb_window_t> found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (mapped && windowName(c, children[i]) == title) found = children[i];
    }
    std::free(tree);
    return found;
}

xcb_keycode_t escapeKeycode(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first, static_cast<std::uint8_t>(count)), nullptr);
    xcb_keycode_t code = 9;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count; ++k)
            if (syms[k * map->keysyms_per_keycode] == 0xff1b)  // XK_Escape
                code = static_cast<xcb_keycode_t>(first + k);
        std::free(map);
    }
    return code;
}

void sendEscape(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t key{};
        key.response_type = type;
        key.detail = escapeKeycode(c);
        key.root = root;
        key.event = w;
        key.same_screen = 1;
        key.time = XCB_CURRENT_TIME;
        xcb_send_event(c, 1, w, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&key));
    }
    xcb_flush(c);
}

void sendCloseBox(xcb_connection_t* c, xcb_window_t w) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

class ProgramExit : public ::testing::TestWithParam<bool> {};

TEST_P(ProgramExit, EndsWithZeroAtOnceWhileThePassWaits) {
    requireNetworkNamespace();
    const bool closeBox = GetParam();
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";

    SimulatorProcess sim;
    // Replies 1.5 s late, so the pass is waiting for them when the window is closed.
    ASSERT_TRUE(sim.start({"--devices", "3", "--reply-delay-ms", "1500"}));

    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("zelk-exit-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    const pid_t program = spawn(
        {ZELK_PROGRAM_PATH},
        {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + config.string()});
    ASSERT_GT(program, 0);

    ASSERT_TRUE(sim.waitForLine("DiscoveryRequest", 20s).has_value())
        << "the program's first pass did not start";
    xcb_connection_t* c = xcb_connect(x.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::optional<xcb_window_t> window;
    const auto searchEnd = Clock::now() + 10s;
    while (!(window = findWindow(c, root, "Zelk Node Setup")) && Clock::now() < searchEnd)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(window.has_value()) << "no main window";

    const auto closedAt = Clock::now();
    if (closeBox)
        sendCloseBox(c, *window);
    else
        sendEscape(c, root, *window);
    const std::optional<int> status = waitForExit(program, 10s);
    const auto took = Clock::now() - closedAt;
    xcb_disconnect(c);
    if (!status) kill(program, SIGKILL);
    std::filesystem::remove_all(config);

    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // Long before the late replies and the quiet second after them would end the pass.
    EXPECT_LT(took, 1500ms);
    EXPECT_EQ(sim.linesContaining("DiscoveryRequest").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EscAndCloseBox, ProgramExit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CloseBox" : "Escape"; });

}  // namespace
}  // namespace zelk::test
