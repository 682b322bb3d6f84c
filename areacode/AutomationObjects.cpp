/*
 * Implements the adapters that script holds in place of Qt items. They keep guarded pointers or
 * persistent indexes, and the accessors defined here check them at each use, so an adapter that
 * outlives its widget or row raises EVarnelo through Freed.
 */
#include "areacode/AutomationObjects.h"

#include "areacode/Automation.h"
#include "core/Errors.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>

namespace {
[[noreturn]] void Freed() {
    throw EVarnelo(QStringLiteral("The wrapped object has been freed"));
}
} // namespace

TListView::TListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
}

QVariant TListView::Items() {
    return ScriptOwned(new TListItems(this));
}

TScreen* TScreen::Instance() {
    // The guarded pointer turns null when the application deletes its child, so a later call makes
    // a new screen.
    static QPointer<TScreen> screen;
    if (!screen) {
        screen = new TScreen;
        screen->setObjectName(QStringLiteral("Screen"));
        screen->setParent(QCoreApplication::instance());
    }
    return screen;
}

// Hidden forms count too. Popups and tool tips are left out by their window type, and without a
// QApplication the list is empty.
QList<QWidget*> TScreen::Forms() const {
    QList<QWidget*> forms;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) || qobject_cast<QMainWindow*>(w) ||
                w->windowType() == Qt::Window)
                forms << w;
    return forms;
}

void TStrings::SetItems(const QStringList& items) {
    if (!m_ops.Set)
        throw EVarnelo(QStringLiteral("The list cannot be changed"));
    m_ops.Set(items);
}

QTreeWidget* TTreeNodes::Tree() const {
    if (!m_tree)
        Freed();
    return m_tree;
}

// Each parent comes before its children: A with child B, followed by C, gives A, B, C. Collapsed
// nodes are included.
QList<QTreeWidgetItem*> TTreeNodes::All() const {
    QList<QTreeWidgetItem*> out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
        out << i;
        for (int c = 0; c < i->childCount(); ++c)
            walk(i->child(c));
    };
    QTreeWidget* t = Tree();
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        walk(t->topLevelItem(i));
    return out;
}

TTreeItemRef::TTreeItemRef(QTreeWidget* tree, QTreeWidgetItem* item)
    : m_tree(tree), m_index(tree->indexFromItem(item)) {}

QTreeWidget* TTreeItemRef::Tree() const {
    if (!m_tree)
        Freed();
    return m_tree;
}

QTreeWidgetItem* TTreeItemRef::Item() const {
    // Removing the row makes the persistent index invalid, while moves of the row are followed.
    QTreeWidgetItem* i = m_index.isValid() ? Tree()->itemFromIndex(m_index) : nullptr;
    if (!i)
        Freed();
    return i;
}

QTreeWidget* TListItems::View() const {
    if (!m_view)
        Freed();
    return m_view;
}

QHeaderView* THeaderSections::Header() const {
    if (!m_header)
        Freed();
    return m_header;
}

QHeaderView* THeaderSection::Header() const {
    if (!m_header)
        Freed();
    return m_header;
}
