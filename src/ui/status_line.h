// The line under the device list: how many devices are listed (and shown, when the filter
// hides some), the adapter discovery goes out through with a button to change it, when the
// last search ended, what the engine had to leave out, and, when nothing answered, what to
// check.
//
// Threads: UI thread only.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;

namespace zelk {

struct DiscoveryStatus {
    int listed = 0;
    int shown = 0;
    bool filtering = false;
    bool nothingFound = false;  // the last pass ended with an empty list
    bool searching = false;     // a search runs while the rows of the last one stay
    bool compared = false;      // a search was compared with the one before it
    int newDevices = 0;
    int notAnswering = 0;
    QString adapter;            // adapterInUseText()
    QDateTime lastSearchEnded;  // invalid before the first pass has ended
    std::size_t ignoredBeyondCap = 0;
    std::size_t malformed = 0;
    // With several adapters in use: each one's name and the devices stored through it.
    std::vector<std::pair<QString, std::size_t>> perAdapter;
    int stoppedAtBoundSeconds = 0;  // the last pass ended at its bound of this many seconds
    int replyPortNotBound = 0;      // the reply port that could not be bound, or 0
    // A sentence for each adapter that went during the last pass; they stand in for the
    // firewall hint, since nothing answering is then no firewall's doing.
    QStringList lostAdapters;
};

class StatusLine : public QWidget {
    Q_OBJECT

  public:
    explicit StatusLine(QWidget* parent = nullptr);

    void showStatus(const DiscoveryStatus& status);
    // Tells assistive tools that the line says something new (at the end of a search).
    void announceChange();
    // What the line says, as one text (its labels joined by line feeds, hidden ones left out).
    QString text() const;
    QPushButton* changeAdapterButton() const { return m_change; }
    QPushButton* diagnosisButton() const { return m_diagnosis; }

    static QString summaryText(const DiscoveryStatus& status);
    static QString hintText(const DiscoveryStatus& status);
    // With several adapters: "zelkadapter0: 4, zelkadapter1: 2", the adapters that listed
    // no device left out or counted too.
    enum class WithoutDevices { LeftOut, Counted };
    static QString perAdapterText(const DiscoveryStatus& status, WithoutDevices without);
    // Where the adapter and the buttons are: beside the summary or on a line under it.
    enum class Place { BesideSummary, UnderSummary };
    Place adapterPlace() const { return m_place; }

  signals:
    void changeAdapterRequested();
    void diagnosisRequested();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeAdapter(Place place);
    void arrange();

    QGridLayout* m_layout;
    Place m_place = Place::BesideSummary;
    QLabel* m_summary;
    QLabel* m_adapter;
    QPushButton* m_change;
    QPushButton* m_diagnosis;
    QLabel* m_hint;
};

}  // namespace zelk
