// The class tree of the automation bridge: its role classes, and where each Qt class stands in
// it.

#include "areacode/Automation.h"
#include "areacode/AutomationObjects.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

// ---- the class tree ----

bool TAutoClass::DerivesFrom(const TAutoClass* other) const {
    // The walk starts at this class itself, so a class counts as derived from itself. Classes are
    // compared by address, not by name. TEdit asked about TWinControl passes TEdit and
    // TCustomEdit, then matches; asked about TButton it runs up to the root and gives false. A
    // null `other` gives false too, as the loop ends before a null c is compared.
    for (const TAutoClass* c = this; c; c = c->Parent)
        if (c == other)
            return true;
    return false;
}

namespace AutoClasses {
// The macro turns the identifier into the Name text, so the two cannot differ. A parent has to be
// declared before its children, since its address is taken here.
#define VARNELO_ROLE(name, parent) const TAutoClass name{QStringLiteral(#name), parent};
// The root has no parent, and that null is what ends the loop in DerivesFrom.
VARNELO_ROLE(TObject, nullptr)
VARNELO_ROLE(TPersistent, &TObject)
VARNELO_ROLE(TComponent, &TPersistent)
VARNELO_ROLE(TControl, &TComponent)
VARNELO_ROLE(TGraphicControl, &TControl)
VARNELO_ROLE(TCustomLabel, &TGraphicControl)
VARNELO_ROLE(TLabel, &TCustomLabel)
VARNELO_ROLE(TWinControl, &TControl)
VARNELO_ROLE(TCustomForm, &TWinControl)
VARNELO_ROLE(TForm, &TCustomForm)
VARNELO_ROLE(TButtonControl, &TWinControl)
VARNELO_ROLE(TButton, &TButtonControl)
VARNELO_ROLE(TCustomCheckBox, &TButtonControl)
VARNELO_ROLE(TCheckBox, &TCustomCheckBox)
VARNELO_ROLE(TRadioButton, &TButtonControl)
VARNELO_ROLE(TCustomEdit, &TWinControl)
VARNELO_ROLE(TEdit, &TCustomEdit)
VARNELO_ROLE(TCustomMemo, &TCustomEdit)
VARNELO_ROLE(TMemo, &TCustomMemo)
VARNELO_ROLE(TCustomListBox, &TWinControl)
VARNELO_ROLE(TListBox, &TCustomListBox)
VARNELO_ROLE(TCheckListBox, &TCustomListBox)
VARNELO_ROLE(TCustomGrid, &TWinControl)
VARNELO_ROLE(TDrawGrid, &TCustomGrid)
VARNELO_ROLE(TStringGrid, &TDrawGrid)
VARNELO_ROLE(TCustomTreeView, &TWinControl)
VARNELO_ROLE(TTreeView, &TCustomTreeView)
VARNELO_ROLE(TCustomListView, &TWinControl)
VARNELO_ROLE(TListView, &TCustomListView)
VARNELO_ROLE(TCustomTabControl, &TWinControl)
VARNELO_ROLE(TPageControl, &TCustomTabControl)
VARNELO_ROLE(TTabSheet, &TWinControl)
VARNELO_ROLE(TTabSet, &TWinControl)
VARNELO_ROLE(TApplication, &TComponent)
VARNELO_ROLE(TScreen, &TComponent)
VARNELO_ROLE(TMenu, &TComponent)
VARNELO_ROLE(TPopupMenu, &TMenu)
VARNELO_ROLE(TMenuItem, &TComponent)
VARNELO_ROLE(TStrings, &TPersistent)
VARNELO_ROLE(TCollection, &TPersistent)
VARNELO_ROLE(TCollectionItem, &TPersistent)
VARNELO_ROLE(THeaderSection, &TCollectionItem)
VARNELO_ROLE(TStatusPanel, &TCollectionItem)
VARNELO_ROLE(TTreeNodes, &TPersistent)
VARNELO_ROLE(TTreeNode, &TPersistent)
VARNELO_ROLE(TListItems, &TPersistent)
VARNELO_ROLE(TListItem, &TPersistent)
VARNELO_ROLE(TGraphic, &TPersistent)
VARNELO_ROLE(TBitmap, &TGraphic)
VARNELO_ROLE(TPicture, &TPersistent)
VARNELO_ROLE(TRectClass, &TObject)
VARNELO_ROLE(TPointClass, &TObject)
#undef VARNELO_ROLE
} // namespace AutoClasses

namespace {

// The role of each Qt class (and of our small classes) that plays one.
const QHash<const QMetaObject*, const TAutoClass*>& RoleTable() {
    // The keys are addresses of static meta-objects, so a lookup is exact and knows nothing of
    // inheritance; ClassOfMeta does the climbing. The tree need not follow Qt's: a QLabel is a
    // QWidget, yet its role TLabel descends from TGraphicControl, so it does not derive from
    // TWinControl. A class with an entry of its own, such as QTableWidget, gets that one and not
    // the entry of its base QTableView.
    static const QHash<const QMetaObject*, const TAutoClass*> table{
        {&QObject::staticMetaObject, &AutoClasses::TComponent},
        {&QWidget::staticMetaObject, &AutoClasses::TWinControl},
        {&QLabel::staticMetaObject, &AutoClasses::TLabel},
        {&QDialog::staticMetaObject, &AutoClasses::TForm},
        {&QMainWindow::staticMetaObject, &AutoClasses::TForm},
        {&QAbstractButton::staticMetaObject, &AutoClasses::TButtonControl},
        {&QPushButton::staticMetaObject, &AutoClasses::TButton},
        {&QCheckBox::staticMetaObject, &AutoClasses::TCheckBox},
        {&QRadioButton::staticMetaObject, &AutoClasses::TRadioButton},
        {&QLineEdit::staticMetaObject, &AutoClasses::TEdit},
        {&QPlainTextEdit::staticMetaObject, &AutoClasses::TMemo},
        {&QTextEdit::staticMetaObject, &AutoClasses::TMemo},
        {&QListWidget::staticMetaObject, &AutoClasses::TListBox},
        {&::TCheckListBox::staticMetaObject, &AutoClasses::TCheckListBox},
        {&QTableView::staticMetaObject, &AutoClasses::TDrawGrid},
        {&QTableWidget::staticMetaObject, &AutoClasses::TStringGrid},
        {&QTreeWidget::staticMetaObject, &AutoClasses::TTreeView},
        {&::TListView::staticMetaObject, &AutoClasses::TListView},
        {&QTabWidget::staticMetaObject, &AutoClasses::TPageControl},
        {&::TTabSheet::staticMetaObject, &AutoClasses::TTabSheet},
        {&QTabBar::staticMetaObject, &AutoClasses::TTabSet},
        {&QCoreApplication::staticMetaObject, &AutoClasses::TApplication},
        {&::TScreen::staticMetaObject, &AutoClasses::TScreen},
        {&QMenuBar::staticMetaObject, &AutoClasses::TMenu},
        {&QMenu::staticMetaObject, &AutoClasses::TPopupMenu},
        {&QAction::staticMetaObject, &AutoClasses::TMenuItem},
        {&::TStrings::staticMetaObject, &AutoClasses::TStrings},
        {&THeaderSections::staticMetaObject, &AutoClasses::TCollection},
        {&::THeaderSection::staticMetaObject, &AutoClasses::THeaderSection},
        {&::TStatusPanel::staticMetaObject, &AutoClasses::TStatusPanel},
        {&::TTreeNodes::staticMetaObject, &AutoClasses::TTreeNodes},
        {&::TTreeNode::staticMetaObject, &AutoClasses::TTreeNode},
        {&::TListItems::staticMetaObject, &AutoClasses::TListItems},
        {&::TListItem::staticMetaObject, &AutoClasses::TListItem},
        {&::TBitmap::staticMetaObject, &AutoClasses::TBitmap},
        {&::TPicture::staticMetaObject, &AutoClasses::TPicture},
        {&::TRectClass::staticMetaObject, &AutoClasses::TRectClass},
        {&::TPointClass::staticMetaObject, &AutoClasses::TPointClass},
    };
    return table;
}

// A class without a role of its own stands under the class of its nearest ancestor that has
// one, under its own name.
const TAutoClass* ClassOfMeta(const QMetaObject* meta) {
    // The end of the recursion, when superClass() has nothing more to give. Classes derived from
    // QObject stop earlier, at the QObject entry of the table.
    if (!meta)
        return &AutoClasses::TObject;
    // For a missing key value() gives a null pointer, so one lookup both tests and fetches.
    if (const TAutoClass* role = RoleTable().value(meta))
        return role;
    // Nodes made here stay for the life of the program, because callers keep and compare plain
    // pointers to them. The shared_ptr keeps a node's address fixed while the hash grows, and
    // finding it again gives one node per class.
    static QHash<const QMetaObject*, std::shared_ptr<TAutoClass>> made;
    if (auto it = made.find(meta); it != made.end())
        return it->get();
    auto node = std::make_shared<TAutoClass>();
    // A QSpinBox has no entry: its node is named "QSpinBox" and its parent becomes a node
    // "QAbstractSpinBox", whose parent is the QWidget entry, TWinControl. DerivesFrom therefore
    // works for such classes as for those in the table.
    node->Name = QString::fromLatin1(meta->className());
    node->Parent = ClassOfMeta(meta->superClass());
    // The recursive call above may itself have added nodes, so the insertion looks up its place
    // afresh and does not reuse the iterator found earlier.
    made.insert(meta, node);
    return node.get();
}
} // namespace

// metaObject() is virtual, so the class found is that of the actual object, whatever the static
// type of the pointer. A null object has no class and gives null, unlike a null meta-object above.
const TAutoClass* AutoClassOf(const QObject* object) {
    return object ? ClassOfMeta(object->metaObject()) : nullptr;
}

// Ignores case for the letters a to z only, without regard to locale: "Caption" equals "CAPTION",
// but "ä" and "Ä" differ.
bool SameTextAscii(const QString& a, const QString& b) {
    // Equal lengths make b[i] valid in the loop and keep "Item" from matching "Items".
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Lower case is folded to upper: 'a' is 97 and becomes 65, 'A'. The range test leaves
        // other characters alone, so '{' (123) is not taken for '[' (91).
        if (x >= 'a' && x <= 'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}
