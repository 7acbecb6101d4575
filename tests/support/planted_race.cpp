// A data race planted in the program's own code, between a std::thread and a Qt timer
// callback: the thread sanitizer must report it with tests/tsan-qt.supp in force, or the
// suppressions hide more than Qt's own races. Run by the test "tsan_suppressions_keep_our_races".
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <thread>

namespace {

int g_counter = 0;  // deliberately unguarded

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::thread writer([] {
        for (int i = 0; i < 1000; ++i) {
            ++g_counter;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    int seen = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        seen += g_counter;
        if (seen > 0) app.quit();
    });
    timer.start(1);
    QTimer::singleShot(5000, &app, &QCoreApplication::quit);
    app.exec();
    writer.join();
    return 0;
}
