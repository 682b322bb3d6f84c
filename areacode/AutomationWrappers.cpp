// The name tables of the wrappers of objects, components, controls and the application: every
// member passes straight through to the member of the same meaning of the wrapped Qt object.

#include "areacode/AutomationMembers.h"

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace AutoMembers;

namespace {
// A control that has no window of its own in the role tree.
bool IsPlainControl(const QObject* o) {
    // Classes below TWinControl also derive from TControl, so both tests are needed to single out
    // the plain ones.
    const TAutoClass* c = AutoClassOf(o);
    return c->DerivesFrom(&AutoClasses::TControl) && !c->DerivesFrom(&AutoClasses::TWinControl);
}

// Direct child widgets in the order of children(), hidden ones included. Layouts and other objects
// that are not widgets are skipped, and so are dialogs that merely have w as parent. ControlCount
// and GetControls both use this list, so their indexes agree.
QList<QWidget*> ChildControls(QWidget* w) {
    QList<QWidget*> out;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow())
            out << c;
    return out;
}

// A window gives its title; any other object gives the first of the three properties that it has.
// A line edit answers to "text", a plain text edit to "plainText" and a group box to "title". An
// object with none of them gives an empty text.
QString ControlText(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
        return w->windowTitle();
    for (const char* p : {"text", "plainText", "title"})
        if (const QVariant v = o->property(p); v.isValid())
            return v.toString();
    return {};
}

// Tries the properties in the same order as ControlText, so a written text is read back from the
// same place. An object with none of them is left unchanged.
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

// Guarded, so that a deleted main form reads as null and AutomationMainForm falls back to its
// search.
QPointer<QWidget> g_mainForm;
} // namespace

void SetAutomationMainForm(QWidget* form) {
    g_mainForm = form;
}

// The form that was set wins. Otherwise the first QMainWindow among the top-level widgets is
// taken, or null if there is none.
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

// Inside this namespace the name TObjectWrapper means this table, so the class of the same name
// has to be written ::TObjectWrapper below. The other tables name their parent table by address.
const TWrapperClass TObjectWrapper{
    QStringLiteral("TObjectWrapper"),
    nullptr,
    {Prop("ClassName", [](W& w) { return AutoClassOf(w.FObject())->Name; }),
     Prop("ParentClass",
          [](W& w) {
              // The root class has no parent and gives an empty name.
              const TAutoClass* p = AutoClassOf(w.FObject())->Parent;
              return p ? p->Name : QString();
          }),
     Meth("InheritsFrom", {{"ClassName", T::Text}},
          [](W& w, const Args& a) {
              // The walk starts at the object's own class, so a class counts as inheriting from
              // itself.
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
              // The position among the parent's children, the same numbering that the parent's
              // GetComponent takes; -1 for an object without a parent.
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
              // Looks at direct children only. Unnamed children are passed over, so an empty AName
              // finds nothing instead of the first unnamed object.
              for (QObject* c : w.FObject()->children())
                  if (!c->objectName().isEmpty() && SameTextAscii(c->objectName(), a[0].toString()))
                      return ObjectValue(c);
              return ObjectValue(nullptr);
          })},
    {}};

// Reading Enabled or Visible gives the effective state, which also depends on the parents, while
// writing sets the widget's own flag. Visible can therefore still read false after true was
// written, as long as a parent is hidden.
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

// Reading Handle calls winId, which makes Qt create a native window if the widget has none yet.
// HandleAllocated uses internalWinId, which only looks, so asking it does not change its own
// answer.
const TWrapperClass TWinControlWrapper{
    QStringLiteral("TWinControlWrapper"),
    &TControlWrapper,
    {Prop("Handle", [](W& w) { return static_cast<qulonglong>(Widget(w)->winId()); }),
     Prop("ControlCount", [](W& w) { return static_cast<int>(ChildControls(Widget(w)).size()); }),
     Meth("ControlAtPos", {{"X", T::Int}, {"Y", T::Int}},
          [](W& w, const Args& a) {
              // Child geometry is relative to the parent, so X and Y are in the coordinates of the
              // wrapped widget.
              const QPoint p(a[0].toInt(), a[1].toInt());
              const QList<QWidget*> kids = ChildControls(Widget(w));
              // Qt paints later children over earlier ones, so the search runs from the end and
              // meets the topmost control first. isHidden tests the child's own state, so a child
              // can be found even while its parent is not shown.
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
              // The list that script receives can outlive the memo, so its functions hold a
              // guarded pointer rather than a plain one. The text is fetched at each read, not
              // when Lines is called, so the list follows later edits.
              QPointer<QObject> o = w.FObject();
              auto text = [o]() -> QString {
                  if (auto* p = qobject_cast<QPlainTextEdit*>(o))
                      return p->toPlainText();
                  if (auto* t = qobject_cast<QTextEdit*>(o))
                      return t->toPlainText();
                  throw EVarnelo(QStringLiteral("The wrapped object has been freed"));
              };
              return Strings({[text] {
                                  // Splitting an empty text would give one empty line, but an
                                  // empty memo must have none. "a\nb" gives two lines.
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
              // Forms() is built anew at each call, so an index is good only while no form is
              // opened or closed.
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
              // Handle 0 stands for no window and gives null without a search. QWidget::find knows
              // only the widgets of this process.
              const qlonglong h = a[0].toLongLong();
              return ObjectValue(h ? QWidget::find(static_cast<WId>(h)) : nullptr);
          })},
    [](const TWrapperClass& cls, QObject* o) -> std::unique_ptr<::TObjectWrapper> {
        // Wraps the running application object alone. Null is tested separately, because before an
        // application exists instance() is null too and the comparison would let it pass.
        if (!o || o != QCoreApplication::instance())
            throw EVarnelo(QStringLiteral("Automation wrapper for the Application can only be "
                                          "created with a TApplication"));
        return std::make_unique<::TObjectWrapper>(cls, o);
    }};
} // namespace Wrappers
