/*
 * Turns signals into state that a command can poll, and puts the earlier signal actions back when
 * a guard ends. The handler receives no object, so it reaches the living guard's flag through a
 * global atomic pointer.
 */
#include "cli/interruption.h"

#include <atomic>
#include <csignal>

namespace zelk::cli {
namespace {

std::atomic<CancelFlag*> g_active{nullptr};
std::atomic<int> g_signal{0};
static_assert(std::atomic<CancelFlag*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction g_savedInt, g_savedTerm;

extern "C" void raiseFlag(int signal) {
    // The number is stored before the flag is raised, so whoever sees the flag also finds the
    // signal.
    g_signal.store(signal);
    if (CancelFlag* flag = g_active.load()) flag->cancel();
}

}  // namespace

InterruptGuard::InterruptGuard() {
    g_signal.store(0);
    g_active.store(&m_flag);
    struct sigaction action {};
    action.sa_handler = raiseFlag;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_savedInt);
    sigaction(SIGTERM, &action, &g_savedTerm);
}

InterruptGuard::~InterruptGuard() {
    // The handlers go first and the pointer after them, both before m_flag is destroyed.
    sigaction(SIGINT, &g_savedInt, nullptr);
    sigaction(SIGTERM, &g_savedTerm, nullptr);
    g_active.store(nullptr);
}

int InterruptGuard::signal() const {
    return interrupted() ? g_signal.load() : 0;
}

BrokenPipeGuard::BrokenPipeGuard() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &m_saved);
}

BrokenPipeGuard::~BrokenPipeGuard() {
    sigaction(SIGPIPE, &m_saved, nullptr);
}

}  // namespace zelk::cli
