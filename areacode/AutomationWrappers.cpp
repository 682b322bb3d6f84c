// The name tables of the wrappers: every member passes straight through to the member of the
// same meaning of the wrapped Qt object.

#include "areacode/Automation.h"
#include "areacode/AutomationObjects.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

namespace {
using W = TObjectWrapper;
using Args = QVariantList;
using T = TAutoType;

TAutoMember Prop(const char* name, std::function<QVariant(W&)> get,
                 std::function<void(W&, const QVariant&)> set = {}) {
    TAutoMember m;
    m.Name = QString::fromLatin1(name);
    m.Kind = TAutoMember::Property;
    m.Call = [get = std::move(get)](W& w, const Args&) { return get(w); };
    m.Write = std::move(set);
    return m;
}

TAutoMember Meth(const char* name, QList<TAutoParam> params,
                 std::function<QVariant(W&, const Args&)> call) {
    TAutoMember m;
    m.Name = QString::fromLatin1(name);
    m.Kind = TAutoMember::Method;
    m.Params = std::move(params);
    m.Call = std::move(call);
    return m;
}

template <class C> C* Need(W& w) {
    C* c = w.As<C>();
    if (!c)
        throw EVarnelo(QStringLiteral("The wrapped object is not a %1")
                           .arg(QString::fromLatin1(C::staticMetaObject.className())));
    return c;
}

[[noreturn]] void OutOfBounds(int index) {
    throw EVarnelo(QStringLiteral("List index out of bounds (%1)").arg(index));
}
template <class L> auto At(const L& list, int index) {
    if (index < 0 || index >= list.size())
        OutOfBounds(index);
    return list[index];
}

QWidget* Widget(W& w) {
    return Need<QWidget>(w);
}

// A control that has no window of its own in the role tree.
bool IsPlainControl(const QObject* o) {
    const TAutoClass* c = AutoClassOf(o);
    return c->DerivesFrom(&AutoClasses::TControl) && !c->DerivesFrom(&AutoClasses::TWinControl);
}

QList<QWidget*> ChildControls(QWidget* w) {
    QList<QWidget*> out;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow())
            out << c;
    return out;
}

QString ControlText(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
        return w->windowTitle();
    for (const char* p : {"text", "plainText", "title"})
        if (const QVariant v = o->property(p); v.isValid())
            return v.toString();
    return {};
}

void SetControlText(QObject* o, const QString& text) {
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) {
        w->setWindowTitle(text);
        return;
    }
    for (const char* p : {"text", "plainText", "title"})
        if (o->property(p).isValid()) {
            o->setProperty(p, text);
            return;
        }
}

QVariant Strings(TStrings::TOps ops) {
    return ScriptOwned(new TStrings(std::move(ops)));
}

QTreeWidgetItem* NodeItem(W& w) {
    return Need<TTreeItemRef>(w)->Item();
}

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
    if (auto* w = qobject_cast<QWidget*>(menu))
        return w->actions();
    return {};
}

// The menu that holds an action: its top-level menu bar or pop-up menu.
QWidget* RootMenu(QAction* a) {
    QWidget* root = nullptr;
    for (QObject* o : a->associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o))
            root = qobject_cast<QWidget*>(o);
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
    return root ? static_cast<int>(AllActions(root->actions()).indexOf(a)) + 1 : 0;
}

// A header section's or status panel's position, or its identifier.
int CollectionItemIndex(W& w, bool id) {
    if (auto* s = w.As<::THeaderSection>())
        return id ? s->Index() : (s->Header() ? s->Header()->visualIndex(s->Index()) : -1);
    if (auto* p = w.As<::TStatusPanel>())
        return p->Index();
    return -1;
}

// Members that tree nodes and list items share.
TAutoMember ItemSelected() {
    return Prop(
        "Selected", [](W& w) { return NodeItem(w)->isSelected(); },
        [](W& w, const QVariant& v) {
            NodeItem(w)->setSelected(ConvertArgument(v, T::Bool).toBool());
        });
}
TAutoMember ItemFocused() {
    return Prop(
        "Focused", [](W& w) { return Need<TTreeItemRef>(w)->Tree()->currentItem() == NodeItem(w); },
        [](W& w, const QVariant& v) {
            if (ConvertArgument(v, T::Bool).toBool())
                Need<TTreeItemRef>(w)->Tree()->setCurrentItem(NodeItem(w));
        });
}
TAutoMember ItemText(const char* name) {
    return Prop(
        name, [](W& w) { return NodeItem(w)->text(0); },
        [](W& w, const QVariant& v) {
            NodeItem(w)->setText(0, ConvertArgument(v, T::Text).toString());
        });
}

QPointer<QWidget> g_mainForm;
} // namespace

void SetAutomationMainForm(QWidget* form) {
    g_mainForm = form;
}

QWidget* AutomationMainForm() {
    if (g_mainForm)
        return g_mainForm;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

namespace Wrappers {
using AutoClasses::TObject;

const TWrapperClass TObjectWrapper{
    QStringLiteral("TObjectWrapper"),
    nullptr,
    {Prop("ClassName", [](W& w) { return AutoClassOf(w.FObject())->Name; }),
     Prop("ParentClass",
          [](W& w) {
              const TAutoClass* p = AutoClassOf(w.FObject())->Parent;
              return p ? p->Name : QString();
          }),
     Meth("InheritsFrom", {{"ClassName", T::Text}},
          [](W& w, const Args& a) {
              for (const TAutoClass* c = AutoClassOf(w.FObject()); c; c = c->Parent)
                  if (SameTextAscii(c->Name, a[0].toString()))
                      return true;
              return false;
          })},
    {}};

const TWrapperClass TComponentWrapper{
    QStringLiteral("TComponentWrapper"),
    &TObjectWrapper,
    {Prop("ComponentCount", [](W& w) { return static_cast<int>(w.FObject()->children().size()); }),
     Prop("ComponentIndex",
          [](W& w) {
              QObject* o = w.FObject();
              return o->parent() ? static_cast<int>(o->parent()->children().indexOf(o)) : -1;
          }),
     Prop("DesignInfo", [](W&) { return 0; }),
     Prop("Owner", [](W& w) { return ObjectValue(w.FObject()->parent()); }),
     Meth("GetComponent", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              return ObjectValue(At(w.FObject()->children(), a[0].toInt()));
          }),
     Meth("FindComponent", {{"AName", T::Text}},
          [](W& w, const Args& a) {
              for (QObject* c : w.FObject()->children())
                  if (!c->objectName().isEmpty() && SameTextAscii(c->objectName(), a[0].toString()))
                      return ObjectValue(c);
              return ObjectValue(nullptr);
          })},
    {}};

const TWrapperClass TControlWrapper{
    QStringLiteral("TControlWrapper"),
    &TComponentWrapper,
    {Prop(
         "Enabled", [](W& w) { return Widget(w)->isEnabled(); },
         [](W& w, const QVariant& v) {
             Widget(w)->setEnabled(ConvertArgument(v, T::Bool).toBool());
         }),
     Prop("Parent", [](W& w) { return ObjectValue(Widget(w)->parentWidget()); }),
     Prop(
         "Text", [](W& w) { return ControlText(w.FObject()); },
         [](W& w, const QVariant& v) {
             SetControlText(w.FObject(), ConvertArgument(v, T::Text).toString());
         }),
     Prop(
         "Visible", [](W& w) { return Widget(w)->isVisible(); },
         [](W& w, const QVariant& v) {
             Widget(w)->setVisible(ConvertArgument(v, T::Bool).toBool());
         })},
    {}};

const TWrapperClass TWinControlWrapper{
    QStringLiteral("TWinControlWrapper"),
    &TControlWrapper,
    {Prop("Handle", [](W& w) { return static_cast<qulonglong>(Widget(w)->winId()); }),
     Prop("ControlCount", [](W& w) { return static_cast<int>(ChildControls(Widget(w)).size()); }),
     Meth("ControlAtPos", {{"X", T::Int}, {"Y", T::Int}},
          [](W& w, const Args& a) {
              const QPoint p(a[0].toInt(), a[1].toInt());
              const QList<QWidget*> kids = ChildControls(Widget(w));
              for (qsizetype i = kids.size(); i-- > 0;)
                  if (IsPlainControl(kids[i]) && !kids[i]->isHidden() &&
                      kids[i]->geometry().contains(p))
                      return ObjectValue(kids[i]);
              return ObjectValue(nullptr);
          }),
     Meth("GetControls", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              return ObjectValue(At(ChildControls(Widget(w)), a[0].toInt()));
          }),
     Meth("HandleAllocated", {},
          [](W& w, const Args&) { return Widget(w)->internalWinId() != 0; })},
    {}};

const TWrapperClass TMemoWrapper{
    QStringLiteral("TMemoWrapper"),
    &TWinControlWrapper,
    {Prop("Lines",
          [](W& w) {
              QPointer<QObject> o = w.FObject();
              auto text = [o]() -> QString {
                  if (auto* p = qobject_cast<QPlainTextEdit*>(o))
                      return p->toPlainText();
                  if (auto* t = qobject_cast<QTextEdit*>(o))
                      return t->toPlainText();
                  throw EVarnelo(QStringLiteral("The wrapped object has been freed"));
              };
              return Strings({[text] {
                                  const QString s = text();
                                  return s.isEmpty() ? QStringList() : s.split(u'\n');
                              },
                              [o](const QStringList& l) {
                                  if (auto* p = qobject_cast<QPlainTextEdit*>(o))
                                      p->setPlainText(l.join(u'\n'));
                                  else if (auto* t = qobject_cast<QTextEdit*>(o))
                                      t->setPlainText(l.join(u'\n'));
                              }});
          })},
    {}};

const TWrapperClass TScreenWrapper{
    QStringLiteral("TScreenWrapper"),
    &TComponentWrapper,
    {Prop("FormCount", [](W& w) { return static_cast<int>(Need<::TScreen>(w)->Forms().size()); }),
     Meth("GetForm", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              return ObjectValue(At(Need<::TScreen>(w)->Forms(), a[0].toInt()));
          })},
    {}};

const TWrapperClass TApplicationWrapper{
    QStringLiteral("TApplicationWrapper"),
    &TComponentWrapper,
    // Qt keeps no window of the application itself.
    {Prop("Handle", [](W&) { return 0; }),
     Prop("MainForm", [](W&) { return ObjectValue(AutomationMainForm()); }),
     Prop("ExeName", [](W&) { return QCoreApplication::applicationFilePath(); }),
     Prop("Screen", [](W&) { return ObjectValue(::TScreen::Instance()); }),
     Meth("GetObjFromHandle", {{"Handle", T::Int}},
          [](W&, const Args& a) {
              const qlonglong h = a[0].toLongLong();
              return ObjectValue(h ? QWidget::find(static_cast<WId>(h)) : nullptr);
          })},
    [](const TWrapperClass& cls, QObject* o) -> std::unique_ptr<::TObjectWrapper> {
        if (!o || o != QCoreApplication::instance())
            throw EVarnelo(QStringLiteral("Automation wrapper for the Application can only be "
                                          "created with a TApplication"));
        return std::make_unique<::TObjectWrapper>(cls, o);
    }};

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
              return s->Header()->sectionViewportPosition(s->Index());
          }),
     Prop("Right",
          [](W& w) {
              auto* s = Need<::THeaderSection>(w);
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
              if (i < 0 || i >= h->count())
                  OutOfBounds(i);
              return ScriptOwned(new ::THeaderSection(h, h->logicalIndex(i)));
          })},
    {}};

const TWrapperClass TTabSheetWrapper{QStringLiteral("TTabSheetWrapper"),
                                     &TWinControlWrapper,
                                     {Prop("TabIndex",
                                           [](W& w) {
                                               QWidget* page = Widget(w);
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
              return i->parent() ? i->parent()->indexOfChild(i)
                                 : i->treeWidget()->indexOfTopLevelItem(i);
          }),
     ItemFocused(),
     Prop("Level",
          [](W& w) {
              int level = 0;
              for (QTreeWidgetItem* p = NodeItem(w)->parent(); p; p = p->parent())
                  ++level;
              return level;
          }),
     Meth("GetItem", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              QTreeWidgetItem* i = NodeItem(w);
              const int n = a[0].toInt();
              if (n < 0 || n >= i->childCount())
                  OutOfBounds(n);
              return ScriptOwned(new ::TTreeNode(Need<TTreeItemRef>(w)->Tree(), i->child(n)));
          }),
     Meth("Expand", {{"Recurse", T::Bool}},
          [](W& w, const Args& a) {
              std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* i) {
                  i->setExpanded(true);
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
              QPointer<TTreeItemRef> ref = Need<TTreeItemRef>(w);
              return Strings({[ref] {
                                  QStringList l;
                                  QTreeWidgetItem* i = ref ? ref->Item() : nullptr;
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
              const QModelIndex i = g->model()->index(a[1].toInt(), a[0].toInt());
              return ScriptOwned(new ::TRectClass(i.isValid() ? g->visualRect(i) : QRect()));
          })},
    {}};

const TWrapperClass TStringGridWrapper{
    QStringLiteral("TStringGridWrapper"),
    &TCustomGridWrapper,
    {Meth("GetCells", {{"ACol", T::Int}, {"ARow", T::Int}},
          [](W& w, const Args& a) {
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
              return static_cast<qulonglong>(m ? m->winId() : 0);
          }),
     Prop("MenuItemIndex",
          [](W& w) {
              QAction* a = Need<QAction>(w);
              for (QObject* o : a->associatedObjects())
                  if (auto* m = qobject_cast<QWidget*>(o))
                      return static_cast<int>(m->actions().indexOf(a));
              return -1;
          }),
     Prop("Count",
          [](W& w) {
              QMenu* m = Need<QAction>(w)->menu();
              return m ? static_cast<int>(m->actions().size()) : 0;
          }),
     Prop("Command", [](W& w) { return Command(Need<QAction>(w)); }),
     Prop("Parent",
          [](W& w) {
              for (QObject* o : Need<QAction>(w)->associatedObjects())
                  if (auto* m = qobject_cast<QMenu*>(o))
                      return ObjectValue(m->menuAction());
              return ObjectValue(nullptr);
          }),
     Meth("GetItems", {{"Index", T::Int}},
          [](W& w, const Args& a) {
              QMenu* m = Need<QAction>(w)->menu();
              return ObjectValue(At(m ? m->actions() : QList<QAction*>(), a[0].toInt()));
          }),
     Meth("Click", {},
          [](W& w, const Args&) {
              Need<QAction>(w)->trigger();
              return QVariant();
          })},
    {}};

const TWrapperClass TCustomListboxWrapper{
    QStringLiteral("TCustomListboxWrapper"), &TWinControlWrapper, {}, {}};

namespace {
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
    return i == 1 ? Qt::Checked : (i == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}
const int kHeaderRole = Qt::UserRole + 2;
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
              CheckItem(w, a[0])->setCheckState(a[1].toBool() ? Qt::Checked : Qt::Unchecked);
              return Done();
          }),
     Meth("SetHeader", {{"Index", T::Int}, {"Value", T::Bool}},
          [](W& w, const Args& a) {
              QListWidgetItem* i = CheckItem(w, a[0]);
              i->setData(kHeaderRole, a[1].toBool());
              i->setFlags(a[1].toBool() ? i->flags() & ~Qt::ItemIsUserCheckable
                                        : i->flags() | Qt::ItemIsUserCheckable);
              return Done();
          }),
     Meth("SetItemEnabled", {{"Index", T::Int}, {"Value", T::Bool}},
          [](W& w, const Args& a) {
              QListWidgetItem* i = CheckItem(w, a[0]);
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
              return ObjectValue(nullptr);
          }),
     Meth("Add", {{"Item", T::Text}},
          [](W& w, const Args& a) {
              QStringList l = List(w)->Items();
              l << a[0].toString();
              List(w)->SetItems(l);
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
              if (i.isNull())
                  return 0;
              const QRgb c = i.pixel(0, i.height() - 1);
              return static_cast<int>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
          }),
     Prop("Width", [](W& w) { return PictureImage(w).width(); })},
    {}};

const TWrapperClass TRectPointWrapper{QStringLiteral("TRectPointWrapper"), &TObjectWrapper, {}, {}};
} // namespace Wrappers
