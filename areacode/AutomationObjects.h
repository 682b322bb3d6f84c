#pragma once

// Small classes that play a role for which Qt has no class of its own (a check list box, a
// report list view, a tab sheet, the screen), and adapters that give script an object where Qt
// has none (string lists, tree nodes, list items, header sections, pictures). Adapters refer to
// their items through persistent model indexes, so a freed item is an error, not a crash.

#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

// A list box whose items carry check boxes.
class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
};

// A report-style list view: rows with columns.
class TListView : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant Items READ Items)
public:
    explicit TListView(QWidget* parent = nullptr);
    // Its rows, for script.
    QVariant Items();
};

// A page of a tab widget.
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The process's screen: its forms.
class TScreen : public QObject {
    Q_OBJECT
public:
    static TScreen* Instance();
    QList<QWidget*> Forms() const;
};

// A list of texts.
class TStrings : public QObject {
    Q_OBJECT
public:
    struct TOps {
        std::function<QStringList()> Get;
        std::function<void(const QStringList&)> Set; // empty for a read-only list
    };
    explicit TStrings(TOps ops) : m_ops(std::move(ops)) {}
    QStringList Items() const { return m_ops.Get(); }
    void SetItems(const QStringList& items);

private:
    TOps m_ops;
};

// All nodes of a tree, in display order.
class TTreeNodes : public QObject {
    Q_OBJECT
public:
    explicit TTreeNodes(QTreeWidget* tree) : m_tree(tree) {}
    QList<QTreeWidgetItem*> All() const;
    QTreeWidget* Tree() const;

private:
    QPointer<QTreeWidget> m_tree;
};

// One item of a tree widget: a tree node, or a row of a report list view.
class TTreeItemRef : public QObject {
    Q_OBJECT
public:
    TTreeItemRef(QTreeWidget* tree, QTreeWidgetItem* item);
    QTreeWidgetItem* Item() const;
    QTreeWidget* Tree() const;

private:
    QPointer<QTreeWidget> m_tree;
    QPersistentModelIndex m_index;
};
class TTreeNode : public TTreeItemRef {
    Q_OBJECT
public:
    using TTreeItemRef::TTreeItemRef;
};
class TListItem : public TTreeItemRef {
    Q_OBJECT
public:
    using TTreeItemRef::TTreeItemRef;
};
// The rows of a report list view.
class TListItems : public QObject {
    Q_OBJECT
public:
    explicit TListItems(QTreeWidget* view) : m_view(view) {}
    QTreeWidget* View() const;

private:
    QPointer<QTreeWidget> m_view;
};

// The sections of a header, and one of them.
class THeaderSections : public QObject {
    Q_OBJECT
public:
    explicit THeaderSections(QHeaderView* header) : m_header(header) {}
    QHeaderView* Header() const;

private:
    QPointer<QHeaderView> m_header;
};
class THeaderSection : public QObject {
    Q_OBJECT
public:
    THeaderSection(QHeaderView* header, int index) : m_header(header), m_index(index) {}
    QHeaderView* Header() const;
    int Index() const { return m_index; }

private:
    QPointer<QHeaderView> m_header;
    int m_index;
};
// A panel of a status bar: a widget that it shows.
class TStatusPanel : public QObject {
    Q_OBJECT
public:
    TStatusPanel(QWidget* widget, int index) : m_widget(widget), m_index(index) {}
    int Index() const { return m_index; }

private:
    QPointer<QWidget> m_widget;
    int m_index;
};

// An image, and a picture that holds one.
class TBitmap : public QObject {
    Q_OBJECT
public:
    explicit TBitmap(QImage image) : m_image(std::move(image)) {}
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};
class TPicture : public QObject {
    Q_OBJECT
public:
    explicit TPicture(QImage image) : m_image(std::move(image)) {}
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};
