#include "ui/status_line.h"

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <algorithm>

#include "protocol/packet_format.h"
#include "ui/adapter_names.h"

namespace zelk {
namespace {

QLabel* plainLabel(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent),
      m_summary(plainLabel(QStringLiteral("statusSummary"), this)),
      m_adapter(plainLabel(QStringLiteral("statusAdapter"), this)),
      m_change(new QPushButton(tr("Change &Adapter..."), this)),
      m_diagnosis(new QPushButton(tr("&Why is a device missing?"), this)),
      m_hint(plainLabel(QStringLiteral("statusHint"), this)) {
    m_adapter->setWordWrap(false);  // one line beside its button; the summary wraps instead
    // Each label's name is its text; the line as a whole is named and described by all of it
    // (announced when it changes, announceChange()).
    setAccessibleName(tr("Discovery status"));
    m_change->setObjectName(QStringLiteral("changeAdapterButton"));
    m_change->setAutoDefault(true);  // Enter presses it when it has the focus
    m_change->setToolTip(tr("Choose the adapter the next search goes out through"));
    connect(m_change, &QPushButton::clicked, this, &StatusLine::changeAdapterRequested);
    m_diagnosis->setObjectName(QStringLiteral("diagnosisButton"));
    m_diagnosis->setAutoDefault(true);
    m_diagnosis->setToolTip(
        tr("A report on every adapter, the route and the firewall: what "
           "may stop the devices' replies"));
    connect(m_diagnosis, &QPushButton::clicked, this, &StatusLine::diagnosisRequested);

    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setColumnStretch(0, 1);
    m_hint->hide();
    placeAdapter(Place::BesideSummary);
    showStatus({});
}

void StatusLine::placeAdapter(Place place) {
    m_place = place;
    for (QWidget* widget : {static_cast<QWidget*>(m_summary), static_cast<QWidget*>(m_adapter),
                            static_cast<QWidget*>(m_change), static_cast<QWidget*>(m_diagnosis),
                            static_cast<QWidget*>(m_hint)})
        m_layout->removeWidget(widget);
    if (place == Place::BesideSummary) {
        m_layout->addWidget(m_summary, 0, 0);
        m_layout->addWidget(m_adapter, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
        m_layout->addWidget(m_change, 0, 2);
        // Under Change Adapter..., beside the hint that points to it: the summary keeps its
        // width.
        m_layout->addWidget(m_hint, 1, 0, 1, 2);
        m_layout->addWidget(m_diagnosis, 1, 2, Qt::AlignTop);
        return;
    }
    m_layout->addWidget(m_summary, 0, 0, 1, 4);
    m_layout->addWidget(m_adapter, 1, 1, Qt::AlignRight | Qt::AlignVCenter);
    m_layout->addWidget(m_change, 1, 2);
    m_layout->addWidget(m_diagnosis, 1, 3);
    m_layout->addWidget(m_hint, 2, 0, 1, 4);
}

// The adapter and Change Adapter... stay beside the summary while it fits there on one
// line; otherwise they take a line of their own under it, with Why is a device missing?,
// so that the summary wraps only when even the whole width is not enough for it.
void StatusLine::arrange() {
    const int spacing = std::max(0, m_layout->horizontalSpacing());
    const int beside = m_summary->fontMetrics().horizontalAdvance(m_summary->text()) +
                       m_adapter->sizeHint().width() + m_change->sizeHint().width() + 2 * spacing;
    const Place wanted = beside <= width() ? Place::BesideSummary : Place::UnderSummary;
    if (wanted != m_place) placeAdapter(wanted);
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Counts as "label: number", so that no text needs plural forms.
QString StatusLine::summaryText(const DiscoveryStatus& status) {
    const QLocale locale;
    QStringList parts;
    parts << (status.filtering
                  ? tr("Devices listed: %1, shown: %2")
                        .arg(locale.toString(status.listed), locale.toString(status.shown))
                  : tr("Devices listed: %1").arg(locale.toString(status.listed)));
    if (status.compared)
        parts << tr("%1 new, %2 not answering")
                     .arg(locale.toString(status.newDevices), locale.toString(status.notAnswering));
    if (status.searching) parts << tr("searching...");
    if (status.lastSearchEnded.isValid())
        parts << tr("last search ended: %1")
                     .arg(status.lastSearchEnded.time().toString(QStringLiteral("HH:mm:ss")));
    if (status.ignoredBeyondCap)
        parts << tr("devices ignored beyond the list's limit: %1")
                     .arg(locale.toString(static_cast<qulonglong>(status.ignoredBeyondCap)));
    if (status.malformed)
        parts << tr("malformed replies: %1")
                     .arg(locale.toString(static_cast<qulonglong>(status.malformed)));
    // Only the adapters that listed devices: an adapter without any (lo, a second network
    // with nothing on it) would lengthen the line with nothing to tell. The tooltip has all.
    const QString counts = perAdapterText(status, WithoutDevices::LeftOut);
    if (!counts.isEmpty()) parts << tr("per adapter: %1").arg(counts);
    return parts.join(QStringLiteral("; "));
}

QString StatusLine::perAdapterText(const DiscoveryStatus& status, WithoutDevices without) {
    if (status.perAdapter.size() < 2) return {};
    const QLocale locale;
    QStringList counts;
    for (const auto& [name, stored] : status.perAdapter)
        if (stored || without == WithoutDevices::Counted)
            counts << tr("%1: %2").arg(name, locale.toString(static_cast<qulonglong>(stored)));
    return counts.join(QStringLiteral(", "));
}

QString StatusLine::hintText(const DiscoveryStatus& status) {
    QStringList lines;
    if (status.stoppedAtBoundSeconds)
        lines << tr("The search stopped after %1 s while devices were still answering; press "
                    "Refresh to search again.")
                     .arg(status.stoppedAtBoundSeconds);
    if (status.replyPortNotBound)
        lines << tr("The reply port %1 could not be bound (another program may hold it); the "
                    "search listens on any port.")
                     .arg(status.replyPortNotBound);
    lines << status.lostAdapters;
    if (status.nothingFound && status.lostAdapters.isEmpty()) {
        const QString nobody =
            status.adapter == adapterInUseText(std::nullopt)
                ? tr("No device answered through the adapter chosen by the system.")
                : tr("No device answered through the adapter %1.").arg(status.adapter);
        lines << nobody + u' ' +
                     tr("A firewall on this computer must let in UDP from port %1; \"Why is a "
                        "device missing?\" says what stops the replies, and the section "
                        "\"Running it on a real network\" of the README (%2) gives the rules.")
                         .arg(kDiscoveryPort)
                         .arg(QString::fromUtf8(ZELK_README_PATH));
    }
    return lines.join(QLatin1Char('\n'));
}

void StatusLine::showStatus(const DiscoveryStatus& status) {
    m_summary->setText(summaryText(status));
    const QString counts = perAdapterText(status, WithoutDevices::Counted);
    m_summary->setToolTip(counts.isEmpty() ? QString() : tr("Devices per adapter: %1").arg(counts));
    m_adapter->setText(tr("Adapter: %1").arg(status.adapter));
    const QString hint = hintText(status);
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    setAccessibleDescription(text());
    arrange();
}

void StatusLine::announceChange() {
    // Qt 6.4 has no announcement event: a change of the description is what an assistive
    // tool hears of the new text.
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
    QAccessibleEvent name(m_summary, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
}

QString StatusLine::text() const {
    QStringList lines = {m_summary->text(), m_adapter->text()};
    if (!m_hint->isHidden()) lines << m_hint->text();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace zelk
