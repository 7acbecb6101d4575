// The real zelk-node-setup as a child process on an X server of its own (Xvfb): Esc leaves
// it running; Ctrl+Q and the close box, while its first discovery pass still waits for late
// replies, end the process at once with exit code 0, without waiting for the worker. And
// --help and --version, answered without a display and without a socket.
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

// Forks and executes args[0], which must be a full path since execv searches no PATH. The parent
// gets the child's pid, or -1 when the fork failed. The variables in env are added to the
// inherited environment. Without a keepFd the child's standard output is discarded; standard error
// stays the test's own.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int keepFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // putenv keeps the pointer instead of copying the text. That holds here because the child's
    // copy of env lives until execv replaces the process.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (keepFd < 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers copied
    // from the test process, which would otherwise run or be written twice.
    _exit(127);
}

// The exit status as waitpid gives it, or none when the child is still running.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    // Polls every 20 ms and looks at least once, even with a zero timeout. A returned status means
    // the child has been reaped, so its pid must not be waited for or signalled again. A waitpid
    // error counts as still running until the time is up.
    const auto end = Clock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < end);
    return std::nullopt;
}

// Owns one Xvfb process from construction to destruction. An empty display() is the sign that it
// did not start.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Xvfb picks a free display itself and writes its number to this descriptor once it is
        // ready, so parallel runs do not collide and no start-up delay has to be guessed.
        const std::string fd = std::to_string(fds[1]);
        m_pid = spawn(
            {"/usr/bin/Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
            {}, fds[1]);
        // The parent's write end must be closed before the read: otherwise an Xvfb that dies early
        // would leave the read waiting for ever instead of giving it end of file.
        close(fds[1]);
        char number[16] = {};
        const ssize_t got = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        // The number comes with a newline, which is cut off: "99\n" becomes ":99".
        if (got > 0) m_display = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    ~XServer() {
        // Without this check a failed start would pass -1 to kill, which signals every process the
        // user may signal.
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
    // The 0 asks the server to create the atom if it does not exist yet. A failed request gives
    // XCB_ATOM_NONE.
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

std::string windowName(xcb_connection_t* c, xcb_window_t w) {
    // The length 256 counts 32-bit units, so up to 1024 bytes are read. The value has no
    // terminating zero, hence the explicit length below. A window without the property gives an
    // empty name.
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
    // Only direct children of the root are looked at, which is enough because no window manager
    // puts the window inside a frame.
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        // The reply is null if the window was destroyed after the tree was read; such a window is
        // skipped.
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (mapped && windowName(c, children[i]) == title) found = children[i];
    }
    std::free(tree);
    return found;
}

// Finds the key whose unshifted symbol is keysym. The map is a flat table with keysyms_per_keycode
// entries for each key, so entry k * keysyms_per_keycode is the first symbol of key first + k.
// With 7 per key and first 8, index 14 belongs to keycode 10. The last match wins, and 9 is
// returned when nothing matches.
xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first, static_cast<std::uint8_t>(count)), nullptr);
    xcb_keycode_t code = 9;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count; ++k)
            if (syms[k * map->keysyms_per_keycode] == keysym)
                code = static_cast<xcb_keycode_t>(first + k);
        std::free(map);
    }
    return code;
}

constexpr xcb_keysym_t kEscape = 0xff1b;  // XK_Escape
constexpr xcb_keysym_t kLetterQ = 0x71;   // XK_q

void sendKey(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, xcb_keysym_t keysym,
             std::uint16_t modifiers) {
    // Press and release share one layout in xcb, so the same structure serves both.
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t key{};
        key.response_type = type;
        key.detail = keycodeOf(c, keysym);
        key.state = modifiers;
        key.root = root;
        key.event = w;
        key.same_screen = 1;
        key.time = XCB_CURRENT_TIME;
        xcb_send_event(c, 1, w, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&key));
    }
    // xcb only queues requests; without the flush the events could stay in this process while the
    // test waits for their effect.
    xcb_flush(c);
}

// Sends what a window manager sends for a click on the close box: a WM_PROTOCOLS message whose
// first word is WM_DELETE_WINDOW and whose second is the time.
void sendCloseBox(xcb_connection_t* c, xcb_window_t w) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// The parameter chooses the way of closing: true for the close box, false for Ctrl+Q.
class ProgramExit : public ::testing::TestWithParam<bool> {};

TEST_P(ProgramExit, EscapeLeavesItRunningThenItEndsWithZeroAtOnceWhileThePassWaits) {
    requireNetworkNamespace();
    const bool closeBox = GetParam();
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";

    SimulatorProcess sim;
    // Replies 1.5 s late, so the pass is waiting for them when the window is closed.
    ASSERT_TRUE(sim.start({"--devices", "3", "--reply-delay-ms", "1500"}));

    // A settings directory named after the test's pid keeps the user's own settings out of the run
    // and separates parallel runs.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("zelk-exit-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    const pid_t program =
        spawn({ZELK_PROGRAM_PATH},
              {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb",
               "XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + config.string()});
    ASSERT_GT(program, 0);

    // Once the simulator has logged the request, the pass is under way and the 1.5 s delay of its
    // replies is running.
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

    // No window manager runs here: the window is given the keyboard focus as one would.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, *window, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::this_thread::sleep_for(300ms);
    sendKey(c, root, *window, kEscape, 0);
    // Uses the full 500 ms when the program stays up, which is the expected result.
    EXPECT_FALSE(waitForExit(program, 500ms).has_value()) << "Esc ended the program";

    // At least 800 ms of the pass are gone here, 300 for the focus and 500 for Esc. Its replies
    // come at 1500 ms and the quiet second ends near 2500, so if little else was lost, waiting for
    // the worker would take about 1700 ms, over the limit below.
    const auto closedAt = Clock::now();
    if (closeBox)
        sendCloseBox(c, *window);
    else
        sendKey(c, root, *window, kLetterQ, XCB_MOD_MASK_CONTROL);
    const std::optional<int> status = waitForExit(program, 10s);
    const auto took = Clock::now() - closedAt;
    xcb_disconnect(c);
    // Killing and removing come before the assertions, since a failed ASSERT returns at once and
    // would leave the program and its directory behind.
    if (!status) kill(program, SIGKILL);
    std::filesystem::remove_all(config);

    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // Long before the late replies and the quiet second after them would end the pass.
    EXPECT_LT(took, 1000ms);
    // A second request would mean that Esc or the closing had started another search.
    EXPECT_EQ(sim.linesContaining("DiscoveryRequest").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CtrlQAndCloseBox, ProgramExit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CloseBox" : "CtrlQ"; });

// The program's standard output and exit status for these arguments, run without a display.
std::pair<std::string, int> runWithoutDisplay(const std::string& arguments,
                                              const std::string& environment = "") {
    // The shell that popen starts parses this line, so the arguments may hold several words or a
    // redirection. Only standard output is captured unless they add 2>&1. The fixed locale keeps
    // the texts comparable.
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=C.UTF-8 LC_ALL=C.UTF-8 "
        "LANGUAGE= " +
        environment + " " ZELK_PROGRAM_PATH " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"", -1};
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    // A program ended by a signal gives -1, as a failed popen does, so neither can pass for a real
    // exit status.
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithZeroWithoutAWindowOrASocket) {
    requireNetworkNamespace();
    // The simulator is here only as a witness: a discovery request from any of the runs below
    // would show in its log.
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--devices", "1"}));

    const auto [help, helpStatus] = runWithoutDisplay("--help");
    EXPECT_EQ(helpStatus, 0);
    EXPECT_NE(help.find("Usage:"), std::string::npos) << help;
    EXPECT_NE(help.find("--version"), std::string::npos) << help;
    EXPECT_NE(help.find("Finds Zelk devices"), std::string::npos) << help;
    EXPECT_NE(help.find("--dark"), std::string::npos) << help;

    const auto [version, versionStatus] = runWithoutDisplay("--version");
    EXPECT_EQ(versionStatus, 0);
    EXPECT_EQ(version, "zelk-node-setup 1.0.2.0\n");

    // Nothing else is taken, and saying so needs no display either.
    const std::pair<const char*, const char*> errors[] = {
        {"--frobnicate", "Unknown option 'frobnicate'."},
        {"-bogus", "Unknown option 'bogus'."},
        {"extra", "Unexpected argument: extra"},
        {"-platform offscreen --frobnicate", "Unknown option 'frobnicate'."},
    };
    for (const auto& [arguments, message] : errors) {
        // Standard error is joined in, so the message is found on whichever stream it is written
        // to.
        const auto [output, status] = runWithoutDisplay(std::string(arguments) + " 2>&1");
        EXPECT_EQ(status, 1) << arguments << ": " << output;
        EXPECT_NE(output.find(message), std::string::npos) << arguments << ": " << output;
    }
    // Qt's own options are let through to the window's application object.
    EXPECT_EQ(runWithoutDisplay("-platform offscreen -style=fusion -reverse --version").first,
              "zelk-node-setup 1.0.2.0\n");

    sim.deviceStates();  // a barrier: everything sent to it so far is in its log
    EXPECT_TRUE(sim.linesContaining("DiscoveryRequest").empty());
}

}  // namespace
}  // namespace zelk::test
