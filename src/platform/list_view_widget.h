// The report list view behind CListCtrl: a QTreeView over a flat model of our own rows.
// The rows (texts, image, item data, state) are the truth; the view's selection follows
// them and the user's selection changes feed back into them, raising LVN_ITEMCHANGED.
#pragma once

#include <QAbstractTableModel>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "platform/controls.h"
#include "platform/win_types.h"

namespace zelk {

class ListViewModel : public QAbstractTableModel {
  public:
    struct Row {
        std::vector<QString> texts;
        int image = -1;
        LPARAM data = 0;
        UINT state = 0;
    };
    struct Column {
        QString heading;
        int format = LVCFMT_LEFT;
    };

    ~ListViewModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The framework's side: the model is changed only through ListViewWidget.
    std::vector<Row*> rows;  // owned
    std::vector<Column> columns;
    std::shared_ptr<CImageList::Data> images;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;
};

class ListViewWidget : public QTreeView {
  public:
    ListViewWidget(int id, std::uint32_t style, QWidget* parent);

    // Where notifications go (the dialog); set by the dialog that made the list.
    void setNotify(std::function<void(NMHDR&)> notify) { m_notify = std::move(notify); }

    int insertColumn(int column, const QString& heading, int format, int width);
    int insertItem(int index, const QString& text, int image);
    bool setItemText(int index, int subItem, const QString& text);
    QString itemText(int index, int subItem) const;
    bool setItemData(int index, LPARAM data);
    LPARAM itemData(int index) const;
    bool setItemState(int index, UINT state, UINT mask);
    UINT itemState(int index, UINT mask) const;
    int nextItem(int start, int flags) const;
    int selectedCount() const { return m_selectedCount; }
    int itemCount() const { return static_cast<int>(m_model.rows.size()); }
    bool deleteItem(int index);
    void deleteAllItems();
    void sortItems(PFNLVCOMPARE compare, LPARAM sortData);
    void setImages(std::shared_ptr<CImageList::Data> images);
    void setRedraw(bool redraw);
    bool ensureVisible(int index);
    ListViewModel& listModel() { return m_model; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool valid(int index) const { return index >= 0 && index < itemCount(); }
    // Changes one row's state and reports it; returns whether it changed.
    bool applyState(int index, UINT newState);
    void itemChanged(int index, UINT changed, UINT oldState, UINT newState);
    void raise(NMHDR& header);
    void pushSelectionToView();
    void onViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous);

    ListViewModel m_model;
    int m_id;
    std::uint32_t m_style;
    std::function<void(NMHDR&)> m_notify;
    int m_selectedCount = 0;
    bool m_batching = false;
    bool m_syncing = false;
};

}  // namespace zelk
