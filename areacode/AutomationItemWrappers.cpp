// The name tables of the wrappers of collections, tabs, trees, lists, grids, menus, string
// lists and pictures: every member passes straight through to the member of the same meaning
// of the wrapped Qt object or of its adapter.

#include "areacode/AutomationMembers.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

using namespace AutoMembers;

namespace {
// Tree nodes and list items both reach their Qt item through TTreeItemRef, so this and the shared
// members below serve both wrappers.
QTreeWidgetItem* NodeItem(W& w) {
    return Need<TTreeItemRef>(w)->Item();
}

// Each action is followed at once by the contents of its submenu, before its next sibling. File
// with Open and Exit, then Edit, gives File, Open, Exit, Edit. FindItem and Command both number
// items by this order, so a change here shifts both.
QList<QAction*> AllActions(const QList<QAction*>& top) {
    QList<QAction*> out;
    for (QAction* a : top) {
        out << a;
        if (a->menu())
            out << AllActions(a->menu()->actions());
    }
    return out;
}

QList<QAction*> MenuActions(QObject* menu) {
    // A menu object that is no widget has no actions, and FindItem then finds nothing.
    if (auto* w = qobject_cast<QWidget*>(menu))
        return w->actions();
    return {};
}

// The menu that holds an action: its top-level menu bar or pop-up menu.
QWidget* RootMenu(QAction* a) {
    QWidget* root = nullptr;
    // An action may also sit in a tool bar or on a button, so only menus and menu bars count as
    // holders.
    for (QObject* o : a->associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o))
            root = qobject_cast<QWidget*>(o);
    // Each pop-up has a menuAction, which is itself held by the menu above, and the loop follows
    // these upward. It ends at a menu bar, as that cast fails, or at a pop-up that no other menu
    // holds.
    while (auto* m = qobject_cast<QMenu*>(root)) {
        QWidget* up = nullptr;
        for (QObject* o : m->menuAction()->associatedObjects())
            if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o))
                up = qobject_cast<QWidget*>(o);
        if (!up)
            break;
        root = up;
    }
    return root;
}

int Command(QAction* a) {
    QWidget* root = RootMenu(a);
    // Numbers start at 1, and 0 means that the action is in no menu. In the example of AllActions,
    // Exit is at position 2 and gets 3; FindItem(3) on the top-level menu subtracts the 1 again
    // and returns Exit.
    return root ? static_cast<int>(AllActions(root->actions()).indexOf(a)) + 1 : 0;
}

// A header section's or status panel's position, or its identifier.
int CollectionItemIndex(W& w, bool id) {
    // Index is the place on screen, ID the logical number that stays with the column. After column
    // 0 is dragged to the third place its Index is 2 and its ID still 0. A section whose header is
    // gone has Index -1.
    if (auto* s = w.As<::THeaderSection>())
        return id ? s->Index() : (s->Header() ? s->Header()->visualIndex(s->Index()) : -1);
    // Status panels have a single number, which serves as both.
    if (auto* p = w.As<::TStatusPanel>())
        return p->Index();
    return -1;
}

// Members that tree nodes and list items share.
TAutoMember ItemSelected() {
    return Prop(
        "Selected", [](W& w) { return NodeItem(w)->isSelected(); },
        [](W& w, const QVariant& v) {
            // Run hands property values over unconverted, so every writer in these tables calls
            // ConvertArgument first.
            NodeItem(w)->setSelected(ConvertArgument(v, T::Bool).toBool());
        });
}
TAutoMember ItemFocused() {
    return Prop(
        "Focused", [](W& w) { return Need<TTreeItemRef>(w)->Tree()->currentItem() == NodeItem(w); },
        [](W& w, const QVariant& v) {
            // Only true has an effect, by making this the current item; writing false leaves the
            // focus where it is.
            if (ConvertArgument(v, T::Bool).toBool())
                Need<TTreeItemRef>(w)->Tree()->setCurrentItem(NodeItem(w));
        });
}
// The same text in column 0 is "Text" on a tree node and "Caption" on a list item, hence the name
// as a parameter.
TAutoMember ItemText(const char* name) {
    return Prop(
        name, [](W& w) { return NodeItem(w)->text(0); },
        [](W& w, const QVariant& v) {
            NodeItem(w)->setText(0, ConvertArgument(v, T::Text).toString());
        });
}
} // namespace

namespace Wrappers {
using AutoClasses::TObject;

const TWrapperClass TCollectionItemWrapper{
    QStringLiteral("TCollectionItemWrapper"),
    &TObjectWrapper,
    {Prop("Index", [](W& w) { return CollectionItemIndex(w, false); }),
     Prop("ID", [](W& w) { return CollectionItemIndex(w, true); })},
    {}};

const TWrapperClass THeaderSectionWrapper{
    QStringLiteral("THeaderSectionWrapper"),
    &TCollectionItemWrapper,
    {Prop("Left",
          [](W& w) {
              auto* s = Need<::THeaderSection>(w);
              // The position takes the logical index, not the visual one, and is measured in the
              // header's viewport, so it changes as the header scrolls.
              return s->Header()->sectionViewportPosition(s->Index());
          }),
     Prop("Right",
          [](W& w) {
              auto* s = Need<::THeaderSection>(w);
              // Left plus width: a section at 40 that is 100 wide has Right 140, the first pixel
              // past it.
              return s->Header()->sectionViewportPosition(s->Index()) +
                     s->Header()->sectionSize(s->Index());
          })},
    {}};

const TWrapperClass TStatusPanelWrapper{
    QStringLiteral("TStatusPanelWrapper"), &TCollectionItemWrapper, {}, {}};

const TWrapperClass TCollectionWrapper{
    QStringLiteral("TCollectionWrapper"),
    &TObjectWrapper,
    {Prop("Count", [](W& w) { return Need<THeaderSections>(w)->Header()->count(); }),
     Meth("GetItems", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              QHeaderView* h = Need<THeaderSections>(w)->Header();
              const int i = a[0].toInt();
              // The range is tested before logicalIndex(), so a bad index ends in an error and not
              // in a section numbered -1.
              if (i < 0 || i >= h->count())
                  OutOfBounds(i);
              // The script counts sections as they appear on screen, and logicalIndex() translates
              // that, so the Index of the section returned equals the index asked for, even after
              // columns were moved.
              return ScriptOwned(new ::THeaderSection(h, h->logicalIndex(i)));
          })},
    {}};

const TWrapperClass TTabSheetWrapper{QStringLiteral("TTabSheetWrapper"),
                                     &TWinControlWrapper,
                                     {Prop("TabIndex",
                                           [](W& w) {
                                               QWidget* page = Widget(w);
                                               // QTabWidget keeps its pages in an inner stacked
                                               // widget, so the tab widget is not the direct parent
                                               // and has to be searched for upward. The nearest one
                                               // wins, which is right for nested tabs; a page
                                               // outside any tab widget gives -1.
                                               for (QWidget* p = page->parentWidget(); p;
                                                    p = p->parentWidget())
                                                   if (auto* tabs = qobject_cast<QTabWidget*>(p))
                                                       return tabs->indexOf(page);
                                               return -1;
                                           })},
                                     {}};

const TWrapperClass TCustomTabControlWrapper{
    QStringLiteral("TCustomTabControlWrapper"),
    &TWinControlWrapper,
    {Prop("Tabs",
          [](W& w) {
              // The string list may outlive the widget. The QPointer turns null when the widget is
              // destroyed, and the loop then ends at once with an empty list. The second function
              // is left empty, so no way to write the tab titles is supplied.
              QPointer<QTabWidget> t = Need<QTabWidget>(w);
              return Strings({[t] {
                                  QStringList l;
                                  for (int i = 0; t && i < t->count(); ++i)
                                      l << t->tabText(i);
                                  return l;
                              },
                              {}});
          }),
     Meth("GetTabRect", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              // tabRect() gives a null rectangle for an index out of range, so there is no bounds
              // error here. The coordinates are those of the tab bar, not of the whole control.
              return ScriptOwned(
                  new ::TRectClass(Need<QTabWidget>(w)->tabBar()->tabRect(a[0].toInt())));
          })},
    {}};

const TWrapperClass TCustomTreeViewWrapper{
    QStringLiteral("TCustomTreeViewWrapper"),
    &TWinControlWrapper,
    {Prop("Selected",
          [](W& w) {
              auto* t = Need<QTreeWidget>(w);
              // With several items selected only the first of Qt's list is reported; with none the
              // result is a null object.
              const QList<QTreeWidgetItem*> sel = t->selectedItems();
              return sel.isEmpty() ? ObjectValue(nullptr) : ScriptOwned(new ::TTreeNode(t, sel[0]));
          })},
    {}};

const TWrapperClass TTreeNodesWrapper{
    QStringLiteral("TTreeNodesWrapper"),
    &TObjectWrapper,
    {Prop("Count", [](W& w) { return static_cast<int>(Need<::TTreeNodes>(w)->All().size()); }),
     Meth("GetItem", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              auto* n = Need<::TTreeNodes>(w);
              // The index runs over the whole list from All(), the same list that Count measures,
              // while GetItem of a single node counts only its direct children.
              return ScriptOwned(new ::TTreeNode(n->Tree(), At(n->All(), a[0].toInt())));
          })},
    {}};

const TWrapperClass TTreeNodeWrapper{
    QStringLiteral("TTreeNodeWrapper"),
    &TObjectWrapper,
    {Prop("Count", [](W& w) { return NodeItem(w)->childCount(); }), ItemText("Text"),
     // Tree items carry no image index of their own.
     Prop("SelectedIndex", [](W& w) { return (void)NodeItem(w), -1; }), ItemSelected(),
     Prop(
         "Expanded", [](W& w) { return NodeItem(w)->isExpanded(); },
         [](W& w, const QVariant& v) {
             NodeItem(w)->setExpanded(ConvertArgument(v, T::Bool).toBool());
         }),
     Prop("HasChildren", [](W& w) { return NodeItem(w)->childCount() > 0; }),
     Prop("IsVisible",
          [](W& w) {
              QTreeWidgetItem* i = NodeItem(w);
              // Visible means that neither the node nor an ancestor is hidden and that every
              // ancestor is expanded. Whether the node is scrolled into view plays no part.
              if (i->isHidden())
                  return false;
              for (QTreeWidgetItem* p = i->parent(); p; p = p->parent())
                  if (!p->isExpanded() || p->isHidden())
                      return false;
              return true;
          }),
     Prop("Index",
          [](W& w) {
              QTreeWidgetItem* i = NodeItem(w);
              // A top-level item has no parent item, so its position comes from the tree; other
              // items count among their siblings.
              return i->parent() ? i->parent()->indexOfChild(i)
                                 : i->treeWidget()->indexOfTopLevelItem(i);
          }),
     ItemFocused(),
     Prop("Level",
          [](W& w) {
              // Counts the ancestors: a top-level node has level 0, its child 1, its grandchild 2.
              int level = 0;
              for (QTreeWidgetItem* p = NodeItem(w)->parent(); p; p = p->parent())
                  ++level;
              return level;
          }),
     Meth("GetItem", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              QTreeWidgetItem* i = NodeItem(w);
              const int n = a[0].toInt();
              // Only direct children can be reached, so the valid range is 0 to childCount() - 1.
              if (n < 0 || n >= i->childCount())
                  OutOfBounds(n);
              return ScriptOwned(new ::TTreeNode(Need<TTreeItemRef>(w)->Tree(), i->child(n)));
          }),
     Meth("Expand", {{"Recurse", T::Bool}},
          [](W& w, const Args& a) {
              // A std::function, because the lambda has to call itself by name. It captures by
              // reference, which is sound as it is used only during this call.
              std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* i) {
                  i->setExpanded(true);
                  // Without Recurse only this node opens; with it each child does the same for its
                  // own children.
                  if (a[0].toBool())
                      for (int c = 0; c < i->childCount(); ++c)
                          expand(i->child(c));
              };
              expand(NodeItem(w));
              return QVariant();
          })},
    {}};

const TWrapperClass TCustomListViewWrapper{
    QStringLiteral("TCustomListViewWrapper"), &TWinControlWrapper, {}, {}};

const TWrapperClass TListItemsWrapper{
    QStringLiteral("TListItemsWrapper"),
    &TObjectWrapper,
    {Prop("Count", [](W& w) { return Need<::TListItems>(w)->View()->topLevelItemCount(); }),
     Meth("GetItem", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              // A list item is a top-level item of a tree widget, and its sub-items are further
              // columns, not child items.
              QTreeWidget* v = Need<::TListItems>(w)->View();
              const int i = a[0].toInt();
              if (i < 0 || i >= v->topLevelItemCount())
                  OutOfBounds(i);
              return ScriptOwned(new ::TListItem(v, v->topLevelItem(i)));
          })},
    {}};

const TWrapperClass TListItemWrapper{
    QStringLiteral("TListItemWrapper"),
    &TObjectWrapper,
    {Prop("SubItems",
          [](W& w) {
              // The list of sub-items may outlive the list item object, so both functions check
              // the reference and then the item before each use.
              QPointer<TTreeItemRef> ref = Need<TTreeItemRef>(w);
              return Strings({[ref] {
                                  QStringList l;
                                  QTreeWidgetItem* i = ref ? ref->Item() : nullptr;
                                  // Column 0 is the Caption, so the sub-items start at column 1: a
                                  // row a, b, c has the Caption a and the SubItems b and c.
                                  for (int c = 1; i && c < i->columnCount(); ++c)
                                      l << i->text(c);
                                  return l;
                              },
                              [ref](const QStringList& l) {
                                  QTreeWidgetItem* i = ref ? ref->Item() : nullptr;
                                  for (int c = 0; i && c < l.size(); ++c)
                                      i->setText(c + 1, l[c]);
                              }});
          }),
     ItemText("Caption"), ItemFocused(),
     Prop(
         "Indent", [](W& w) { return NodeItem(w)->data(0, Qt::UserRole + 1).toInt(); },
         [](W& w, const QVariant& v) {
             // The indent is kept as plain data on column 0. An item that was never given one has
             // no value there, which the reader turns into 0.
             NodeItem(w)->setData(0, Qt::UserRole + 1, ConvertArgument(v, T::Int));
         }),
     Prop("Index",
          [](W& w) { return Need<TTreeItemRef>(w)->Tree()->indexOfTopLevelItem(NodeItem(w)); }),
     ItemSelected(),
     Prop("Left",
          [](W& w) { return Need<TTreeItemRef>(w)->Tree()->visualItemRect(NodeItem(w)).left(); }),
     Prop("Top",
          [](W& w) { return Need<TTreeItemRef>(w)->Tree()->visualItemRect(NodeItem(w)).top(); })},
    {}};

const TWrapperClass TCustomGridWrapper{
    QStringLiteral("TCustomGridWrapper"),
    &TWinControlWrapper,
    {Meth("GetCellRect", {{"ACol", T::Int}, {"ARow", T::Int}},
          [](W& w, const Args& a) {
              auto* g = Need<QTableView>(w);
              // The script gives column first, Qt wants row first, so the arguments are swapped:
              // GetCellRect(2, 5) asks for index(5, 2). A cell outside the grid has an invalid
              // index and yields an empty rectangle instead of an error.
              const QModelIndex i = g->model()->index(a[1].toInt(), a[0].toInt());
              return ScriptOwned(new ::TRectClass(i.isValid() ? g->visualRect(i) : QRect()));
          })},
    {}};

const TWrapperClass TStringGridWrapper{
    QStringLiteral("TStringGridWrapper"),
    &TCustomGridWrapper,
    {Meth("GetCells", {{"ACol", T::Int}, {"ARow", T::Int}},
          [](W& w, const Args& a) {
              // Swapped here too. item() is null both for a cell that was never filled and for one
              // outside the table, and either reads as empty text.
              const QTableWidgetItem* i = Need<QTableWidget>(w)->item(a[1].toInt(), a[0].toInt());
              return i ? i->text() : QString();
          })},
    {}};

const TWrapperClass TMenuWrapper{
    QStringLiteral("TMenuWrapper"),
    &TComponentWrapper,
    {Meth("FindItem", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              const QList<QAction*> all = AllActions(MenuActions(w.FObject()));
              // The counterpart of Command: 1 is the first action of the flattened menu. 0 becomes
              // -1 and, like a number past the end, gives a null object rather than an error.
              const int i = a[0].toInt() - 1;
              return ObjectValue(i >= 0 && i < all.size() ? all[i] : nullptr);
          })},
    {}};

const TWrapperClass TMenuItemWrapper{
    QStringLiteral("TMenuItemWrapper"),
    &TComponentWrapper,
    {Prop("Handle",
          [](W& w) {
              QMenu* m = Need<QAction>(w)->menu();
              // Only an item with a submenu has a handle; the others give 0. Asking for winId()
              // makes Qt create a native window if the menu has none yet.
              return static_cast<qulonglong>(m ? m->winId() : 0);
          }),
     Prop("MenuItemIndex",
          [](W& w) {
              QAction* a = Need<QAction>(w);
              // The position in the first widget that holds the action, counted from 0 with
              // separators included; -1 if no widget holds it. This is the place within one menu,
              // whereas Command counts through the whole tree.
              for (QObject* o : a->associatedObjects())
                  if (auto* m = qobject_cast<QWidget*>(o))
                      return static_cast<int>(m->actions().indexOf(a));
              return -1;
          }),
     Prop("Count",
          [](W& w) {
              QMenu* m = Need<QAction>(w)->menu();
              // Counts direct entries only, separators included, and not those of deeper submenus.
              return m ? static_cast<int>(m->actions().size()) : 0;
          }),
     Prop("Command", [](W& w) { return Command(Need<QAction>(w)); }),
     Prop("Parent",
          [](W& w) {
              // The parent is the item that opens the pop-up holding this one. An entry directly
              // on a menu bar has none, because a QMenuBar is not a QMenu.
              for (QObject* o : Need<QAction>(w)->associatedObjects())
                  if (auto* m = qobject_cast<QMenu*>(o))
                      return ObjectValue(m->menuAction());
              return ObjectValue(nullptr);
          }),
     Meth("GetItems", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              QMenu* m = Need<QAction>(w)->menu();
              // An item without a submenu is treated as having an empty list, so m is not
              // dereferenced when null.
              return ObjectValue(At(m ? m->actions() : QList<QAction*>(), a[0].toInt()));
          }),
     Meth("Click", {},
          [](W& w, const Args&) {
              // Goes through Qt's normal activation, so a disabled action does nothing.
              Need<QAction>(w)->trigger();
              return QVariant();
          })},
    {}};

const TWrapperClass TCustomListboxWrapper{
    QStringLiteral("TCustomListboxWrapper"), &TWinControlWrapper, {}, {}};

namespace {
// All members of the check list box fetch their item here, so an index out of range ends in the
// same error for each and a null item is not reached.
QListWidgetItem* CheckItem(W& w, const QVariant& index) {
    auto* l = Need<::TCheckListBox>(w);
    const int i = index.toInt();
    if (i < 0 || i >= l->count())
        OutOfBounds(i);
    return l->item(i);
}
// Check states by their ordinal: unchecked, checked, grayed.
int StateOrdinal(Qt::CheckState s) {
    return s == Qt::Checked ? 1 : (s == Qt::PartiallyChecked ? 2 : 0);
}
Qt::CheckState OrdinalState(int i) {
    // The inverse of StateOrdinal: 1 is checked and 2 grayed, while 0 and every other number count
    // as unchecked.
    return i == 1 ? Qt::Checked : (i == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}
// Marks an item as a header. It is a role of its own, apart from the one that holds the Indent of
// list items.
const int kHeaderRole = Qt::UserRole + 2;
// The empty result of methods that return nothing.
QVariant Done() {
    return {};
}
} // namespace

const TWrapperClass TCheckListBoxWrapper{
    QStringLiteral("TCheckListBoxWrapper"),
    &TCustomListboxWrapper,
    {Meth("GetChecked", {{"Index", T::Int}},
          [](W& w, const Args& a) { return CheckItem(w, a[0])->checkState() == Qt::Checked; }),
     Meth("GetHeader", {{"Index", T::Int}},
          [](W& w, const Args& a) { return CheckItem(w, a[0])->data(kHeaderRole).toBool(); }),
     Meth("GetItemEnabled", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              return (CheckItem(w, a[0])->flags() & Qt::ItemIsEnabled) != 0;
          }),
     Meth("GetState", {{"Index", T::Int}},
          [](W& w, const Args& a) { return StateOrdinal(CheckItem(w, a[0])->checkState()); }),
     Meth("SetChecked", {{"Index", T::Int}, {"Value", T::Bool}},
          [](W& w, const Args& a) {
              // Sets one of the two plain states, so a grayed item loses its gray either way.
              // GetChecked is true only for fully checked items; GetState tells gray from
              // unchecked.
              CheckItem(w, a[0])->setCheckState(a[1].toBool() ? Qt::Checked : Qt::Unchecked);
              return Done();
          }),
     Meth("SetHeader", {{"Index", T::Int}, {"Value", T::Bool}},
          [](W& w, const Args& a) {
              QListWidgetItem* i = CheckItem(w, a[0]);
              // The mark itself is what GetHeader reads back. The flags follow it, so that the
              // user cannot tick a header, and removing the mark makes the item checkable again.
              i->setData(kHeaderRole, a[1].toBool());
              i->setFlags(a[1].toBool() ? i->flags() & ~Qt::ItemIsUserCheckable
                                        : i->flags() | Qt::ItemIsUserCheckable);
              return Done();
          }),
     Meth("SetItemEnabled", {{"Index", T::Int}, {"Value", T::Bool}},
          [](W& w, const Args& a) {
              QListWidgetItem* i = CheckItem(w, a[0]);
              // Only the one bit is changed, so the checkable flag set by SetHeader survives.
              i->setFlags(a[1].toBool() ? i->flags() | Qt::ItemIsEnabled
                                        : i->flags() & ~Qt::ItemIsEnabled);
              return Done();
          }),
     Meth("SetState", {{"Index", T::Int}, {"Value", T::CheckState}},
          [](W& w, const Args& a) {
              CheckItem(w, a[0])->setCheckState(OrdinalState(a[1].toInt()));
              return Done();
          })},
    {}};

const TWrapperClass TTabSetWrapper{
    QStringLiteral("TTabSetWrapper"),
    &TWinControlWrapper,
    {Meth("GetItemRect", {{"Item", T::Int}},
          [](W& w, const Args& a) {
              // Like GetTabRect, but for a bare tab bar: an index out of range gives a null
              // rectangle.
              return ScriptOwned(new ::TRectClass(Need<QTabBar>(w)->tabRect(a[0].toInt())));
          })},
    {}};

namespace {
::TStrings* List(W& w) {
    return Need<::TStrings>(w);
}
} // namespace

const TWrapperClass TStringsWrapper{
    QStringLiteral("TStringsWrapper"),
    &TObjectWrapper,
    {Prop("Count", [](W& w) { return static_cast<int>(List(w)->Items().size()); }),
     Meth("GetStrings", {{"Index", T::Int}},
          [](W& w, const Args& a) { return At(List(w)->Items(), a[0].toInt()); }),
     // Qt's lists hold no objects beside their texts.
     Meth("GetObjects", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              (void)At(List(w)->Items(), a[0].toInt());
              // The index is still checked first, so a wrong one is treated as in GetStrings; a
              // right one gives a null object.
              return ObjectValue(nullptr);
          }),
     Meth("Add", {{"Item", T::Text}},
          [](W& w, const Args& a) {
              // Changes work on a copy of the list that is then handed back whole through
              // SetItems. Without that last step the wrapped list would stay as it was.
              QStringList l = List(w)->Items();
              l << a[0].toString();
              List(w)->SetItems(l);
              // The position of the new line: added to a list of three, it is 3.
              return static_cast<int>(l.size() - 1);
          }),
     Meth("Clear", {},
          [](W& w, const Args&) {
              List(w)->SetItems({});
              return QVariant();
          }),
     Meth("Delete", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              QStringList l = List(w)->Items();
              (void)At(l, a[0].toInt());
              // removeAt() needs a valid index, which is why At is called just before with its
              // result thrown away.
              l.removeAt(a[0].toInt());
              List(w)->SetItems(l);
              return QVariant();
          }),
     Meth("IndexOf", {{"Item", T::Text}},
          [](W& w, const Args& a) {
              const QStringList l = List(w)->Items();
              for (int i = 0; i < l.size(); ++i)
                  if (SameTextAscii(l[i], a[0].toString()))
                      return i;
              return -1;
          })},
    {}};

namespace {
const QImage& PictureImage(W& w) {
    // Pictures and bitmaps both hold a QImage, and this gives the picture, graphic and bitmap
    // wrappers one way to it. The reference points into the wrapped object, so it must not be kept
    // beyond the call.
    if (auto* p = w.As<::TPicture>())
        return p->Image();
    return Need<::TBitmap>(w)->Image();
}
} // namespace

const TWrapperClass TPictureWrapper{
    QStringLiteral("TPictureWrapper"),
    &TObjectWrapper,
    {Prop("Bitmap", [](W& w) { return ScriptOwned(new ::TBitmap(PictureImage(w))); }),
     Prop("Graphic", [](W& w) { return ScriptOwned(new ::TBitmap(PictureImage(w))); }),
     Prop("Height", [](W& w) { return PictureImage(w).height(); }),
     Prop("Icon", [](W&) { return ObjectValue(nullptr); }),
     Prop("Width", [](W& w) { return PictureImage(w).width(); })},
    {}};

const TWrapperClass TGraphicWrapper{
    QStringLiteral("TGraphicWrapper"),
    &TObjectWrapper,
    {Prop("Height", [](W& w) { return PictureImage(w).height(); }),
     Prop("Modified", [](W&) { return false; }),
     Prop("Transparent", [](W& w) { return PictureImage(w).hasAlphaChannel(); }),
     Prop("Width", [](W& w) { return PictureImage(w).width(); })},
    {}};

const TWrapperClass TBitmapWrapper{
    QStringLiteral("TBitmapWrapper"),
    &TGraphicWrapper,
    // Images are device-independent; the transparent colour is the bottom left pixel.
    {Prop("HandleType", [](W&) { return 0; }),
     Prop("Height", [](W& w) { return PictureImage(w).height(); }),
     Prop("Monochrome", [](W& w) { return PictureImage(w).depth() == 1; }),
     Prop("TransparentColor",
          [](W& w) {
              const QImage& i = PictureImage(w);
              // An image without pixels has no bottom row to read, so it reports 0.
              if (i.isNull())
                  return 0;
              const QRgb c = i.pixel(0, i.height() - 1);
              // Red goes in the lowest byte, then green, then blue, and alpha is dropped. Red 255,
              // green 128, blue 0 gives 255 + 128 * 256 = 33023.
              return static_cast<int>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
          }),
     Prop("Width", [](W& w) { return PictureImage(w).width(); })},
    {}};

const TWrapperClass TRectPointWrapper{QStringLiteral("TRectPointWrapper"), &TObjectWrapper, {}, {}};
} // namespace Wrappers
