// The live view's marks over searches that ran by themselves, where they add up: a device
// greyed stays greyed with the time it was last seen until it answers again, and the marks
// of new, changed and greyed devices are what each search changed since the marks began.
#include "ui/live_view_marks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace zelk::test {
namespace {

DeviceSnapshot searchOf(std::vector<DeviceRecord> devices) {
    return std::make_shared<const std::vector<DeviceRecord>>(std::move(devices));
}

QDateTime at(int second) {
    return QDateTime(QDate(2026, 12, 25), QTime(10, 0, second));
}

std::string seenOf(const LiveViewMarks& marks, const DeviceRecord& device) {
    return marks.seen(device).toStdString();
}

std::vector<std::string> rowMacs(const LiveViewMarks& marks) {
    std::vector<std::string> macs;
    char text[kMacTextSize];
    const LiveViewMarks::Rows rows = marks.rows(false);
    for (const DeviceRecord& row : *rows) macs.push_back(formatMac(row.mac, text));
    return macs;
}

TEST(LiveViewMarks, AGreyedDeviceKeepsItsLastSeenTimeUntilItAnswersAgain) {
    const DeviceRecord a = testDevice(1, "127.1.0.1", "Hall");
    const DeviceRecord b = testDevice(2, "127.1.0.2", "Yard");
    const DeviceRecord c = testDevice(3, "127.1.0.3", "Gate");
    DeviceRecord cMoved = c;
    cMoved.ip = testDevice(3, "127.1.0.30", "Gate").ip;
    LiveViewMarks marks;
    marks.takeSearch(searchOf({a, b, c}), at(1), SearchStart::ByUser);
    marks.takeSearch(searchOf({a}), at(2), SearchStart::ByItself);
    EXPECT_EQ(seenOf(marks, b), "not seen since 10:00:01");
    EXPECT_EQ(rowMacs(marks), (std::vector<std::string>{macText(1), macText(2), macText(3)}));
    // Still gone in the next two: the time stays the one it last answered.
    marks.takeSearch(searchOf({a}), at(3), SearchStart::ByItself);
    marks.takeSearch(searchOf({a, b}), at(4), SearchStart::ByItself);
    EXPECT_EQ(seenOf(marks, c), "not seen since 10:00:01");
    EXPECT_EQ(seenOf(marks, b), "");
    EXPECT_TRUE(marks.answering(b.mac));
    EXPECT_FALSE(marks.answering(c.mac));
    EXPECT_EQ(marks.notAnsweringCount(), 1);
    // Back on another address: answering, and changed against what it was before it went.
    marks.takeSearch(searchOf({a, b, cMoved}), at(5), SearchStart::ByItself);
    EXPECT_EQ(seenOf(marks, cMoved), "Changed");
    EXPECT_TRUE(marks.answering(c.mac));
    EXPECT_EQ(marks.notAnsweringCount(), 0);
    EXPECT_EQ(rowMacs(marks).size(), 3u);
    // Gone again, it is greyed from the end of the search it last answered.
    marks.takeSearch(searchOf({a, b}), at(6), SearchStart::ByItself);
    EXPECT_EQ(seenOf(marks, c), "not seen since 10:00:05");
}

TEST(LiveViewMarks, MarksAddUpByThemselvesAndAUsersRefreshBeginsAfresh) {
    const DeviceRecord a = testDevice(1, "127.1.0.1", "Hall");
    const DeviceRecord b = testDevice(2, "127.1.0.2", "Yard");
    DeviceRecord renamed = a;
    renamed.name[0] = 'W';
    LiveViewMarks marks;
    marks.takeSearch(searchOf({a}), at(1), SearchStart::ByUser);
    EXPECT_FALSE(marks.marked(a));
    marks.takeSearch(searchOf({a, b}), at(2), SearchStart::ByItself);
    marks.takeSearch(searchOf({renamed, b}), at(3), SearchStart::ByItself);
    EXPECT_EQ(seenOf(marks, b), "New");
    EXPECT_EQ(seenOf(marks, renamed), "Changed");
    EXPECT_EQ(marks.newCount(), 1);
    // Renamed back: the change is undone, so nothing is marked.
    marks.takeSearch(searchOf({a, b}), at(4), SearchStart::ByItself);
    EXPECT_EQ(seenOf(marks, a), "");
    EXPECT_FALSE(marks.marked(a));
    EXPECT_EQ(seenOf(marks, b), "New");
    // The user's Refresh marks only what changed in its own search; the greyed go.
    marks.takeSearch(searchOf({a}), at(5), SearchStart::ByItself);
    marks.takeSearch(searchOf({a}), at(6), SearchStart::ByUser);
    EXPECT_EQ(marks.newCount(), 0);
    EXPECT_EQ(marks.notAnsweringCount(), 0);
    EXPECT_EQ(rowMacs(marks), std::vector<std::string>{macText(1)});
}

}  // namespace
}  // namespace zelk::test
