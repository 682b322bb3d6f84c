#pragma once

// Script access to application objects by name. Qt has run-time type information only for
// QObject classes, and its class tree does not say which role a class plays (a label is a
// plain control, an edit box a windowed one), so the bridge keeps a class tree of its own
// (TAutoClass) with every Qt class placed under its role, wrappers with hand-made name tables
// (TWrapperClass), a class map from role to wrapper, and a late-bound call interface
// (TAutoObjectDispatch): names to identifiers, then invoke by identifier.

#include "core/Errors.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariant>

class QWidget;

#include <functional>
#include <memory>
#include <vector>

// ---- the class tree ----

// A class of the automation class tree.
struct TAutoClass {
    QString Name;
    const TAutoClass* Parent = nullptr;
    // True when this class is `other` or derives from it.
    bool DerivesFrom(const TAutoClass* other) const;
};

// The role classes.
namespace AutoClasses {
extern const TAutoClass TObject, TPersistent, TComponent, TControl, TGraphicControl, TCustomLabel,
    TLabel, TWinControl, TCustomForm, TForm, TButtonControl, TButton, TCustomCheckBox, TCheckBox,
    TRadioButton, TCustomEdit, TEdit, TCustomMemo, TMemo, TCustomListBox, TListBox, TCheckListBox,
    TCustomGrid, TDrawGrid, TStringGrid, TCustomTreeView, TTreeView, TCustomListView, TListView,
    TCustomTabControl, TPageControl, TTabSheet, TTabSet, TApplication, TScreen, TMenu, TPopupMenu,
    TMenuItem, TStrings, TCollection, TCollectionItem, THeaderSection, TStatusPanel, TTreeNodes,
    TTreeNode, TListItems, TListItem, TGraphic, TBitmap, TPicture, TRectClass, TPointClass;
} // namespace AutoClasses

// The class of an object: its own meta-object classes down to the first one that has a role,
// then that role's ancestors. Null for null.
const TAutoClass* AutoClassOf(const QObject* object);
// ASCII letters compared without regard to case, everything else exactly.
bool SameTextAscii(const QString& a, const QString& b);

// ---- script values ----

class TAutoObjectDispatch;
using PAutoDispatch = std::shared_ptr<TAutoObjectDispatch>;

// An object result of a member before it is wrapped. `Owned` is set for an object that was
// made for script alone; the wrapper then keeps it alive and frees it with itself.
struct TAutoObject {
    QPointer<QObject> Object;
    std::shared_ptr<QObject> Owned;
};
Q_DECLARE_METATYPE(TAutoObject)
Q_DECLARE_METATYPE(PAutoDispatch)

// Marks an object made for script alone (adapters, rectangles, points): whoever wraps it owns it.
QVariant ScriptOwned(QObject* object);
// A plain, not owned object result.
QVariant ObjectValue(QObject* object);

// ---- wrappers ----

class TObjectWrapper;
enum class TAutoType { Int, Bool, Text, CheckState, Variant };

struct TAutoParam {
    QString Name;
    TAutoType Type = TAutoType::Int;
};

// One published member of a wrapper class.
struct TAutoMember {
    enum TKind { Method, Property };
    QString Name;
    TKind Kind = Property;
    QList<TAutoParam> Params;
    // A method's call, or a property's read (no arguments).
    std::function<QVariant(TObjectWrapper&, const QVariantList&)> Call;
    // A property's write; empty for a read-only property.
    std::function<void(TObjectWrapper&, const QVariant&)> Write;
};

// A wrapper class: its name, its parent wrapper class, its own members and its constructor.
struct TWrapperClass {
    QString Name;
    const TWrapperClass* Parent = nullptr;
    std::vector<TAutoMember> Members;
    // The virtual constructor Connect; null means the parent's.
    std::function<std::unique_ptr<TObjectWrapper>(const TWrapperClass&, QObject*)> ConnectFn;

    // Makes a wrapper of this class over `object`; raises EVarnelo when the class refuses it.
    std::unique_ptr<TObjectWrapper> Connect(QObject* object) const;
    // The member of this class or its ancestors with that name (ASCII case ignored).
    const TAutoMember* FindMember(const QString& name, TAutoMember::TKind kind) const;
};

// The wrappers of the bridge.
namespace Wrappers {
extern const TWrapperClass TObjectWrapper, TComponentWrapper, TControlWrapper, TWinControlWrapper,
    TMemoWrapper, TScreenWrapper, TApplicationWrapper, TCollectionItemWrapper,
    THeaderSectionWrapper, TStatusPanelWrapper, TCollectionWrapper, TTabSheetWrapper,
    TCustomTabControlWrapper, TCustomTreeViewWrapper, TTreeNodesWrapper, TTreeNodeWrapper,
    TCustomListViewWrapper, TListItemsWrapper, TListItemWrapper, TCustomGridWrapper,
    TStringGridWrapper, TMenuWrapper, TMenuItemWrapper, TCustomListboxWrapper, TCheckListBoxWrapper,
    TTabSetWrapper, TStringsWrapper, TPictureWrapper, TGraphicWrapper, TBitmapWrapper,
    TRectPointWrapper;
} // namespace Wrappers

// A wrapper over one object. It does not own the object unless it was made for script alone
// (TAutoObject::Owned), as the rectangles and points of TRectPointWrapper are.
class TObjectWrapper {
public:
    TObjectWrapper(const TWrapperClass& cls, QObject* object, std::shared_ptr<QObject> owned = {});
    virtual ~TObjectWrapper() = default;
    const TWrapperClass& WrapperClass() const { return m_class; }
    // The wrapped object; raises EVarnelo when it has been freed meanwhile.
    QObject* FObject() const;
    template <class T> T* As() const { return qobject_cast<T*>(FObject()); }
    void Own(std::shared_ptr<QObject> owned) { m_owned = std::move(owned); }

private:
    const TWrapperClass& m_class;
    QPointer<QObject> m_object;
    bool m_hadObject;
    std::shared_ptr<QObject> m_owned;
};

// ---- the class map ----

class TAutoRecord {
public:
    TAutoRecord(const TAutoClass* aClass, const TWrapperClass* wrapper)
        : FClass(aClass), FObjWrapper(wrapper) {}
    bool Equal(const TAutoClass* aClass) const { return FClass == aClass; }
    const TWrapperClass* GetWrapper(const TAutoClass* aClass) const;
    const TAutoClass* FClass;
    const TWrapperClass* FObjWrapper;
};

class TClassMap {
public:
    // Raises EVarnelo "Class '%s', already in class map" for a class registered before.
    void AddClass(const TAutoClass* aClass, const TWrapperClass* wrapper);
    void RemoveClass(const TAutoClass* aClass, const TWrapperClass* wrapper);
    // The wrapper of the nearest registered ancestor, or null.
    const TWrapperClass* FindObjectWrapper(const TAutoClass* aClass) const;
    int Count() const { return static_cast<int>(m_records.size()); }
    const TAutoRecord& Record(int i) const { return *m_records.at(static_cast<size_t>(i)); }

private:
    std::vector<std::unique_ptr<TAutoRecord>> m_records;
};

// The form that script sees as the application's main form; without one, the first main window.
void SetAutomationMainForm(QWidget* form);
QWidget* AutomationMainForm();

// The process's class map, made and filled with the 32 registrations on first use.
TClassMap& ClassMap();
void RegisterAutomationClasses(TClassMap& map);

// ---- rectangles and points handed to script ----

class TPointClass : public QObject {
    Q_OBJECT
    Q_PROPERTY(int X MEMBER m_x)
    Q_PROPERTY(int Y MEMBER m_y)
public:
    explicit TPointClass(QPoint p) : m_x(p.x()), m_y(p.y()) {}
    int X() const { return m_x; }
    int Y() const { return m_y; }

private:
    int m_x, m_y;
};

class TRectClass : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Left MEMBER m_left)
    Q_PROPERTY(int Top MEMBER m_top)
    Q_PROPERTY(int Right MEMBER m_right)
    Q_PROPERTY(int Bottom MEMBER m_bottom)
    Q_PROPERTY(QVariant TopLeft READ TopLeft)
    Q_PROPERTY(QVariant BottomRight READ BottomRight)
public:
    // Edges as the platform's rectangles give them: Right and Bottom lie just outside.
    TRectClass(int left, int top, int right, int bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}
    explicit TRectClass(const QRect& r)
        : TRectClass(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()) {}
    // Each read makes a new point for script.
    QVariant TopLeft() const { return ScriptOwned(new TPointClass({m_left, m_top})); }
    QVariant BottomRight() const { return ScriptOwned(new TPointClass({m_right, m_bottom})); }

private:
    int m_left, m_top, m_right, m_bottom;
};

// ---- the late-bound call interface ----

enum class TInvokeKind { Method, PropertyGet, PropertyPut };

// An error that reaches script: source and description.
class EDispatch : public EVarnelo {
public:
    EDispatch(QString source, QString description)
        : EVarnelo(std::move(description)), Source(std::move(source)) {}
    QString Source;
};

class TAutoObjectDispatch {
public:
    explicit TAutoObjectDispatch(std::unique_ptr<TObjectWrapper> instance);
    TAutoObjectDispatch(const TAutoObjectDispatch&) = delete;
    TAutoObjectDispatch& operator=(const TAutoObjectDispatch&) = delete;

    // names[0] is a member, the further names its parameters. Unknown names get -1 and make
    // the result false.
    bool GetIDsOfNames(const QStringList& names, QList<int>& ids);
    // Arguments by position, then by parameter identifier. Object results are dispatch
    // objects (PAutoDispatch). Errors raise EDispatch.
    QVariant Invoke(int dispId, TInvokeKind kind, const QVariantList& args,
                    const QList<QPair<int, QVariant>>& named = {});
    // The kind of a resolved member: true for a method.
    bool IsMethod(int dispId) const;

    static PAutoDispatch WrapObject(const QVariant& object);
    TObjectWrapper& Instance() const { return *m_instance; }
    static const QString ClassName;

private:
    enum class TSlot { WrapperMethod, ObjectMethod, WrapperProperty, ObjectProperty, Component };
    struct TEntry {
        TSlot Slot;
        const TAutoMember* Member = nullptr;
        int Index = -1; // meta-method, meta-property or component position
        bool operator==(const TEntry&) const = default;
    };
    bool LookupMethod(const QString& name, TEntry& e) const;
    bool LookupProperty(const QString& name, TEntry& e) const;
    QStringList ParamNames(const TEntry& e) const;
    QVariant Run(const TEntry& e, TInvokeKind kind, const QVariantList& args);
    QVariant Result(const QVariant& v) const;

    std::unique_ptr<TObjectWrapper> m_instance;
    std::vector<TEntry> m_entries;
};

// Converts a script value to a parameter type; raises EVarnelo when it does not fit.
QVariant ConvertArgument(const QVariant& value, TAutoType type);
// Raises the error of a value that does not convert to the type named `to`.
[[noreturn]] void CannotConvert(const QVariant& value, const QString& to);
