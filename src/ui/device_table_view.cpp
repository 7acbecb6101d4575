/*
 * Replaces the accessibility interface Qt makes for a DeviceTableView, so that cells the model
 * does not call selectable are not announced as selectable. The first view built installs a
 * factory; when asked for such a view, it has Qt make its usual interface and puts a
 * TableAccessible around it. That forwards calls to Qt's interface and wraps the cells it returns
 * in CellAccessible objects, which look up their Qt cell by id at each use. m_wrappers keeps one
 * wrapper for each Qt cell, and modelChange removes those whose cell is gone.
 */
#include "ui/device_table_view.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QHash>
#include <mutex>

namespace zelk {
namespace {

class TableAccessible;

// One of Qt's cells (or headings), known by its id: Qt deletes and remakes its cells when
// the model changes, and a wrapper that outlives its cell is then only invalid.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    CellAccessible(QAccessibleInterface* table, QAccessible::Id inner)
        : m_table(table), m_inner(inner) {}

    // Null once Qt has deleted the cell, because its id is then no longer registered. The result
    // is looked up afresh each time and should not be stored.
    QAccessibleInterface* inner() const { return QAccessible::accessibleInterface(m_inner); }

    bool isValid() const override {
        QAccessibleInterface* cell = inner();
        return cell && cell->isValid();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return inner() ? inner()->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_table; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return isValid() ? inner()->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (isValid()) inner()->setText(t, text);
    }
    QRect rect() const override { return isValid() ? inner()->rect() : QRect(); }
    QAccessible::Role role() const override {
        return isValid() ? inner()->role() : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State state = isValid() ? inner()->state() : QAccessible::State();
        // Starts from Qt's state and only takes flags away. A stale cell has no table cell
        // interface, so selectable() is true for it and its empty state passes unchanged.
        if (!selectable()) {
            state.selectable = state.multiSelectable = state.extSelectable = false;
            state.focusable = false;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        QAccessibleInterface* cell = isValid() ? inner() : nullptr;
        if (!cell) return nullptr;
        // Must return this object and not Qt's cell, or a client would reach unwrapped headings
        // and Qt's own table through it. The cast comes before the conversion to void*, since the
        // two base classes lie at different addresses. Headings, which have no such interface in
        // Qt, give null here too.
        if (type == QAccessible::TableCellInterface)
            return cell->tableCellInterface() ? static_cast<QAccessibleTableCellInterface*>(this)
                                              : nullptr;
        // Qt's only action on a cell selects it.
        if (type == QAccessible::ActionInterface && !selectable()) return nullptr;
        return cell->interface_cast(type);
    }

    bool isSelected() const override { return cellOf() && cellOf()->isSelected(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return cellOf() ? cellOf()->columnIndex() : -1; }
    int rowIndex() const override { return cellOf() ? cellOf()->rowIndex() : -1; }
    int columnExtent() const override { return cellOf() ? cellOf()->columnExtent() : 0; }
    int rowExtent() const override { return cellOf() ? cellOf()->rowExtent() : 0; }
    QAccessibleInterface* table() const override { return m_table; }

  private:
    // Null for a stale cell as well as for a heading; the methods above turn that into false, -1,
    // 0 or an empty list.
    QAccessibleTableCellInterface* cellOf() const {
        return isValid() ? inner()->tableCellInterface() : nullptr;
    }
    // Headings and cells of a view without a model keep what Qt gives them.
    bool selectable() const;

    // Not owned: it is the TableAccessible that made this wrapper and deletes it.
    QAccessibleInterface* m_table;
    QAccessible::Id m_inner;
};

// Qt's own interface of the view, with every cell it hands out wrapped.
class TableAccessible : public QAccessibleInterface, public QAccessibleTableInterface {
  public:
    // inner must have a table interface, which deviceTableAccessible checks first. uniqueId also
    // registers inner with Qt if it was not registered yet, so it can be deleted by id later.
    explicit TableAccessible(QAccessibleInterface* inner)
        : m_inner(inner),
          m_innerId(QAccessible::uniqueId(inner)),
          m_table(inner->tableInterface()) {}
    ~TableAccessible() override {
        // The wrappers and Qt's interface belong to this object but are registered in Qt's cache,
        // so they are deleted by id; a plain delete would leave the cache pointing at freed
        // objects.
        for (const QAccessible::Id id : std::as_const(m_wrappers))
            QAccessible::deleteAccessibleInterface(id);
        QAccessible::deleteAccessibleInterface(m_innerId);
    }

    // Returns the same wrapper for the same cell, so a client that asks twice sees one object with
    // one id. It is const because the const interface methods call it, which is why m_wrappers is
    // mutable.
    QAccessibleInterface* wrap(QAccessibleInterface* cell) const {
        if (!cell) return nullptr;
        const QAccessible::Id inner = QAccessible::uniqueId(cell);
        // value() gives 0 for a cell not seen before, and no interface is registered under 0, so
        // the lookup yields null and a new wrapper is made.
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(m_wrappers.value(inner)))
            return known;
        auto* wrapper = new CellAccessible(const_cast<TableAccessible*>(this), inner);
        // Registering hands the wrapper to Qt's cache; from here on it is removed through its id.
        m_wrappers.insert(inner, QAccessible::registerAccessibleInterface(wrapper));
        return wrapper;
    }
    QList<QAccessibleInterface*> wrapAll(const QList<QAccessibleInterface*>& cells) const {
        QList<QAccessibleInterface*> wrapped;
        for (QAccessibleInterface* cell : cells) wrapped << wrap(cell);
        return wrapped;
    }

    bool isValid() const override { return m_inner->isValid(); }
    QObject* object() const override { return m_inner->object(); }
    QWindow* window() const override { return m_inner->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        return m_inner->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return wrap(m_inner->focusChild()); }
    QAccessibleInterface* childAt(int x, int y) const override {
        return wrap(m_inner->childAt(x, y));
    }
    QAccessibleInterface* parent() const override { return m_inner->parent(); }
    QAccessibleInterface* child(int index) const override { return wrap(m_inner->child(index)); }
    int childCount() const override { return m_inner->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Clients pass back the wrappers they were given, but Qt's interface knows only its own
        // cells, so a wrapper is exchanged for its cell first.
        const auto* cell = dynamic_cast<const CellAccessible*>(child);
        return m_inner->indexOfChild(cell ? cell->inner() : child);
    }
    QString text(QAccessible::Text t) const override { return m_inner->text(t); }
    void setText(QAccessible::Text t, const QString& text) override { m_inner->setText(t, text); }
    QRect rect() const override { return m_inner->rect(); }
    QAccessible::Role role() const override { return m_inner->role(); }
    QAccessible::State state() const override { return m_inner->state(); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Handing out Qt's table interface here would let clients fetch cells that bypass the
        // wrapping.
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return m_inner->interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return m_table->caption(); }
    QAccessibleInterface* summary() const override { return m_table->summary(); }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return wrap(m_table->cellAt(row, column));
    }
    int selectedCellCount() const override { return m_table->selectedCellCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        return wrapAll(m_table->selectedCells());
    }
    QString columnDescription(int column) const override {
        return m_table->columnDescription(column);
    }
    QString rowDescription(int row) const override { return m_table->rowDescription(row); }
    int selectedColumnCount() const override { return m_table->selectedColumnCount(); }
    int selectedRowCount() const override { return m_table->selectedRowCount(); }
    int columnCount() const override { return m_table->columnCount(); }
    int rowCount() const override { return m_table->rowCount(); }
    QList<int> selectedColumns() const override { return m_table->selectedColumns(); }
    QList<int> selectedRows() const override { return m_table->selectedRows(); }
    bool isColumnSelected(int column) const override { return m_table->isColumnSelected(column); }
    bool isRowSelected(int row) const override { return m_table->isRowSelected(row); }
    bool selectRow(int row) override { return m_table->selectRow(row); }
    bool selectColumn(int column) override { return m_table->selectColumn(column); }
    bool unselectRow(int row) override { return m_table->unselectRow(row); }
    bool unselectColumn(int column) override { return m_table->unselectColumn(column); }
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        // Qt's interface has to handle the change first: the loop below recognises stale wrappers
        // by cells that are no longer registered.
        m_table->modelChange(event);
        // Qt has deleted the cells the change made stale; their wrappers go with them.
        for (auto it = m_wrappers.begin(); it != m_wrappers.end();) {
            if (QAccessible::accessibleInterface(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            // erase returns the next entry, so the iterator is advanced by hand only where an
            // entry is kept.
            it = m_wrappers.erase(it);
        }
    }

  private:
    QAccessibleInterface* m_inner;
    QAccessible::Id m_innerId;
    QAccessibleTableInterface* m_table;
    mutable QHash<QAccessible::Id, QAccessible::Id> m_wrappers;  // Qt's cell -> its wrapper
};

// Defined after TableAccessible because wrapAll needs the complete class. The static_cast holds
// since wrap() is the one place that creates a CellAccessible, and it passes its own object as the
// table.
QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    return cellOf() ? static_cast<TableAccessible*>(m_table)->wrapAll(cellOf()->columnHeaderCells())
                    : QList<QAccessibleInterface*>();
}

QList<QAccessibleInterface*> CellAccessible::rowHeaderCells() const {
    return cellOf() ? static_cast<TableAccessible*>(m_table)->wrapAll(cellOf()->rowHeaderCells())
                    : QList<QAccessibleInterface*>();
}

bool CellAccessible::selectable() const {
    QAccessibleTableCellInterface* cell = cellOf();
    const auto* view = qobject_cast<const QAbstractItemView*>(m_table->object());
    // True leaves Qt's answers as they are, for headings, stale cells and views without a model.
    if (!cell || !view || !view->model()) return true;
    // A row whose flags are just Qt::ItemIsEnabled, as DeviceTableModel gives its placeholder,
    // yields false here.
    return view->model()->index(cell->rowIndex(), cell->columnIndex()).flags() &
           Qt::ItemIsSelectable;
}

// queryAccessibleInterface runs the installed factories again, this one included; without the flag
// the call below would recurse without end.
bool g_makingQtsOwn = false;  // UI thread only

QAccessibleInterface* deviceTableAccessible(const QString& className, QObject* object) {
    // Returning null lets Qt go on to its other factories and to the base class's name, which is
    // how the nested call arrives at the ordinary table interface.
    if (g_makingQtsOwn || className != QLatin1String(DeviceTableView::staticMetaObject.className()))
        return nullptr;
    // Qt's own interface, made as for any table view (and kept in Qt's cache beside ours,
    // which takes the view's place there as soon as this returns).
    g_makingQtsOwn = true;
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(object);
    g_makingQtsOwn = false;
    if (!own || !own->tableInterface()) return nullptr;
    // Qt's cache takes the new object, which in turn deletes own in its destructor.
    return new TableAccessible(own);
}

}  // namespace

DeviceTableView::DeviceTableView(QWidget* parent) : QTableView(parent) {
    static std::once_flag installed;
    // The factory list belongs to the whole process, so a second view must not add the same
    // factory again.
    std::call_once(installed, [] { QAccessible::installFactory(&deviceTableAccessible); });
}

}  // namespace zelk
