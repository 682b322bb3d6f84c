#include "areacode/Automation.h"

#include "areacode/AutomationObjects.h"
#include "core/Convert.h"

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
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <cmath>

// ---- the class tree ----

bool TAutoClass::DerivesFrom(const TAutoClass* other) const {
    for (const TAutoClass* c = this; c; c = c->Parent)
        if (c == other)
            return true;
    return false;
}

namespace AutoClasses {
#define VARNELO_ROLE(name, parent) const TAutoClass name{QStringLiteral(#name), parent};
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
    if (!meta)
        return &AutoClasses::TObject;
    if (const TAutoClass* role = RoleTable().value(meta))
        return role;
    static QHash<const QMetaObject*, std::shared_ptr<TAutoClass>> made;
    if (auto it = made.find(meta); it != made.end())
        return it->get();
    auto node = std::make_shared<TAutoClass>();
    node->Name = QString::fromLatin1(meta->className());
    node->Parent = ClassOfMeta(meta->superClass());
    made.insert(meta, node);
    return node.get();
}
} // namespace

const TAutoClass* AutoClassOf(const QObject* object) {
    return object ? ClassOfMeta(object->metaObject()) : nullptr;
}

bool SameTextAscii(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// ---- script values ----

namespace {
const char* const kScriptOwned = "varneloScriptOwned";
}

QVariant ScriptOwned(QObject* object) {
    object->setProperty(kScriptOwned, true);
    TAutoObject o;
    o.Object = object;
    o.Owned = std::shared_ptr<QObject>(object);
    return QVariant::fromValue(o);
}

QVariant ObjectValue(QObject* object) {
    TAutoObject o;
    o.Object = object;
    return QVariant::fromValue(o);
}

// ---- wrappers ----

TObjectWrapper::TObjectWrapper(const TWrapperClass& cls, QObject* object,
                               std::shared_ptr<QObject> owned)
    : m_class(cls), m_object(object), m_hadObject(object != nullptr), m_owned(std::move(owned)) {}

QObject* TObjectWrapper::FObject() const {
    if (m_hadObject && !m_object)
        throw EVarnelo(QStringLiteral("The wrapped object has been freed"));
    return m_object;
}

std::unique_ptr<TObjectWrapper> TWrapperClass::Connect(QObject* object) const {
    for (const TWrapperClass* c = this; c; c = c->Parent)
        if (c->ConnectFn)
            return c->ConnectFn(*this, object);
    return std::make_unique<TObjectWrapper>(*this, object);
}

const TAutoMember* TWrapperClass::FindMember(const QString& name, TAutoMember::TKind kind) const {
    for (const TWrapperClass* c = this; c; c = c->Parent)
        for (const TAutoMember& m : c->Members)
            if (m.Kind == kind && SameTextAscii(m.Name, name))
                return &m;
    return nullptr;
}

// ---- the class map ----

const TWrapperClass* TAutoRecord::GetWrapper(const TAutoClass* aClass) const {
    return aClass && aClass->DerivesFrom(FClass) ? FObjWrapper : nullptr;
}

void TClassMap::AddClass(const TAutoClass* aClass, const TWrapperClass* wrapper) {
    size_t i = 0;
    for (; i < m_records.size(); ++i) {
        const TAutoRecord& r = *m_records[i];
        if (aClass->DerivesFrom(r.FClass)) {
            if (r.FClass == aClass)
                throw EVarnelo(
                    QStringLiteral("Class '%1', already in class map").arg(aClass->Name));
            break;
        }
    }
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(i),
                     std::make_unique<TAutoRecord>(aClass, wrapper));
}

void TClassMap::RemoveClass(const TAutoClass* aClass, const TWrapperClass* wrapper) {
    for (size_t i = m_records.size(); i-- > 0;)
        if (m_records[i]->Equal(aClass) && m_records[i]->FObjWrapper == wrapper)
            m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
}

const TWrapperClass* TClassMap::FindObjectWrapper(const TAutoClass* aClass) const {
    for (const auto& r : m_records)
        if (const TWrapperClass* w = r->GetWrapper(aClass))
            return w;
    return nullptr;
}

void RegisterAutomationClasses(TClassMap& map) {
    const std::pair<const TAutoClass*, const TWrapperClass*> table[] = {
        {&AutoClasses::TObject, &Wrappers::TObjectWrapper},
        {&AutoClasses::TApplication, &Wrappers::TApplicationWrapper},
        {&AutoClasses::TComponent, &Wrappers::TComponentWrapper},
        {&AutoClasses::TControl, &Wrappers::TControlWrapper},
        {&AutoClasses::TWinControl, &Wrappers::TWinControlWrapper},
        {&AutoClasses::TRectClass, &Wrappers::TRectPointWrapper},
        {&AutoClasses::TPointClass, &Wrappers::TRectPointWrapper},
        {&AutoClasses::TScreen, &Wrappers::TScreenWrapper},
        {&AutoClasses::TCollectionItem, &Wrappers::TCollectionItemWrapper},
        {&AutoClasses::TCollection, &Wrappers::TCollectionWrapper},
        {&AutoClasses::TTabSheet, &Wrappers::TTabSheetWrapper},
        {&AutoClasses::TCustomTabControl, &Wrappers::TCustomTabControlWrapper},
        {&AutoClasses::TCustomGrid, &Wrappers::TCustomGridWrapper},
        {&AutoClasses::TStringGrid, &Wrappers::TStringGridWrapper},
        {&AutoClasses::TStrings, &Wrappers::TStringsWrapper},
        {&AutoClasses::TCustomTreeView, &Wrappers::TCustomTreeViewWrapper},
        {&AutoClasses::TTreeNodes, &Wrappers::TTreeNodesWrapper},
        {&AutoClasses::TTreeNode, &Wrappers::TTreeNodeWrapper},
        {&AutoClasses::TCustomListView, &Wrappers::TCustomListViewWrapper},
        {&AutoClasses::TListItems, &Wrappers::TListItemsWrapper},
        {&AutoClasses::TListItem, &Wrappers::TListItemWrapper},
        {&AutoClasses::THeaderSection, &Wrappers::THeaderSectionWrapper},
        {&AutoClasses::TStatusPanel, &Wrappers::TStatusPanelWrapper},
        {&AutoClasses::TMenu, &Wrappers::TMenuWrapper},
        {&AutoClasses::TMenuItem, &Wrappers::TMenuItemWrapper},
        {&AutoClasses::TCustomListBox, &Wrappers::TCustomListboxWrapper},
        {&AutoClasses::TCheckListBox, &Wrappers::TCheckListBoxWrapper},
        {&AutoClasses::TTabSet, &Wrappers::TTabSetWrapper},
        {&AutoClasses::TPicture, &Wrappers::TPictureWrapper},
        {&AutoClasses::TGraphic, &Wrappers::TGraphicWrapper},
        {&AutoClasses::TBitmap, &Wrappers::TBitmapWrapper},
        {&AutoClasses::TCustomMemo, &Wrappers::TMemoWrapper},
    };
    for (const auto& [cls, wrapper] : table)
        map.AddClass(cls, wrapper);
}

TClassMap& ClassMap() {
    static TClassMap* map = [] {
        auto* m = new TClassMap; // kept until the process ends
        RegisterAutomationClasses(*m);
        return m;
    }();
    return *map;
}

// ---- argument conversion ----

namespace {
QString VariantTypeName(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QStringLiteral("Integer");
    case QMetaType::Double:
        return QStringLiteral("Double");
    case QMetaType::QString:
        return QStringLiteral("UnicodeString");
    default:
        return v.userType() == qMetaTypeId<PAutoDispatch>() ? QStringLiteral("Dispatch")
                                                            : QString::fromLatin1(v.typeName());
    }
}

[[noreturn]] void CannotConvert(const QVariant& v, const QString& to) {
    throw EVarnelo(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                       .arg(VariantTypeName(v), to));
}

bool IsNumber(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
           t == QMetaType::ULongLong || t == QMetaType::Double;
}
} // namespace

QVariant ConvertArgument(const QVariant& value, TAutoType type) {
    const bool null = !value.isValid() || value.isNull();
    switch (type) {
    case TAutoType::Variant:
        return value;
    case TAutoType::Int: {
        if (!null && IsNumber(value)) {
            const double d = value.toDouble();
            // Range first: casting a double outside int32's range is undefined.
            if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::trunc(d))
                CannotConvert(value, QStringLiteral("Integer"));
            return static_cast<int32_t>(d);
        }
        if (!null && value.typeId() == QMetaType::QString)
            return StrToInt(value.toString());
        CannotConvert(value, QStringLiteral("Integer"));
    }
    case TAutoType::Bool:
        if (!null && value.typeId() == QMetaType::Bool)
            return value.toBool();
        if (!null && IsNumber(value))
            return value.toDouble() != 0;
        if (!null && value.typeId() == QMetaType::QString) {
            if (SameTextAscii(value.toString(), QStringLiteral("true")))
                return true;
            if (SameTextAscii(value.toString(), QStringLiteral("false")))
                return false;
        }
        CannotConvert(value, QStringLiteral("Boolean"));
    case TAutoType::Text:
        if (!null && value.typeId() == QMetaType::QString)
            return value.toString();
        if (!null && value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (!null && IsNumber(value))
            return value.toString();
        CannotConvert(value, QStringLiteral("UnicodeString"));
    case TAutoType::CheckState: {
        static const QStringList names{"cbUnchecked", "cbChecked", "cbGrayed"};
        if (!null && value.typeId() == QMetaType::QString)
            for (int i = 0; i < names.size(); ++i)
                if (SameTextAscii(value.toString(), names[i]))
                    return i;
        if (!null && IsNumber(value) && value.toDouble() >= 0 && value.toDouble() <= 2 &&
            value.toDouble() == static_cast<double>(value.toInt()))
            return value.toInt();
        CannotConvert(value, QStringLiteral("TCheckBoxState"));
    }
    }
    return value;
}

// ---- the late-bound call interface ----

const QString TAutoObjectDispatch::ClassName = QStringLiteral("TAutoObjectDispatch");

TAutoObjectDispatch::TAutoObjectDispatch(TObjectWrapper* instance, bool owned)
    : m_instance(instance), m_owned(owned) {}

TAutoObjectDispatch::TAutoObjectDispatch(std::unique_ptr<TObjectWrapper> instance)
    : TAutoObjectDispatch(instance.release(), true) {}

TAutoObjectDispatch::~TAutoObjectDispatch() {
    if (m_owned)
        delete m_instance;
}

PAutoDispatch TAutoObjectDispatch::WrapObject(const QVariant& value) {
    TAutoObject o;
    if (value.userType() == qMetaTypeId<TAutoObject>())
        o = value.value<TAutoObject>();
    else if (value.canConvert<QObject*>())
        o.Object = value.value<QObject*>();
    if (!o.Object)
        return nullptr;
    const TWrapperClass* cls = ClassMap().FindObjectWrapper(AutoClassOf(o.Object));
    if (!cls)
        return nullptr;
    std::unique_ptr<TObjectWrapper> w = cls->Connect(o.Object);
    if (o.Owned)
        w->Own(std::move(o.Owned));
    return std::make_shared<TAutoObjectDispatch>(std::move(w));
}

bool TAutoObjectDispatch::LookupMethod(const QString& name, TEntry& e) const {
    if (const TAutoMember* m = m_instance->WrapperClass().FindMember(name, TAutoMember::Method)) {
        e = {TSlot::WrapperMethod, m, -1};
        return true;
    }
    const QObject* o = m_instance->FObject();
    if (!o)
        return false;
    const QMetaObject* meta = o->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod mm = meta->method(i);
        if (mm.methodType() == QMetaMethod::Method && mm.access() == QMetaMethod::Public &&
            SameTextAscii(QString::fromLatin1(mm.name()), name)) {
            e = {TSlot::ObjectMethod, nullptr, i};
            return true;
        }
    }
    return false;
}

bool TAutoObjectDispatch::LookupProperty(const QString& name, TEntry& e) const {
    if (const TAutoMember* m = m_instance->WrapperClass().FindMember(name, TAutoMember::Property)) {
        e = {TSlot::WrapperProperty, m, -1};
        return true;
    }
    const QObject* o = m_instance->FObject();
    if (!o)
        return false;
    const QMetaObject* meta = o->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (SameTextAscii(QString::fromLatin1(meta->property(i).name()), name)) {
            e = {TSlot::ObjectProperty, nullptr, i};
            return true;
        }
    const QObjectList& kids = o->children();
    for (int i = 0; i < kids.size(); ++i)
        if (!kids[i]->objectName().isEmpty() && SameTextAscii(kids[i]->objectName(), name)) {
            e = {TSlot::Component, nullptr, i};
            return true;
        }
    return false;
}

QStringList TAutoObjectDispatch::ParamNames(const TEntry& e) const {
    QStringList names;
    if (e.Slot == TSlot::WrapperMethod)
        for (const TAutoParam& p : e.Member->Params)
            names << p.Name;
    else if (e.Slot == TSlot::ObjectMethod)
        for (const QByteArray& n :
             m_instance->FObject()->metaObject()->method(e.Index).parameterNames())
            names << QString::fromLatin1(n);
    return names;
}

bool TAutoObjectDispatch::GetIDsOfNames(const QStringList& names, QList<int>& ids) {
    ids.clear();
    if (names.isEmpty())
        return false;
    TEntry e;
    bool ok = false;
    try {
        ok = LookupMethod(names[0], e) || LookupProperty(names[0], e);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        for (qsizetype i = 0; i < names.size(); ++i)
            ids << -1;
        return false;
    }
    auto it = std::find(m_entries.begin(), m_entries.end(), e);
    if (it == m_entries.end())
        it = m_entries.insert(m_entries.end(), e);
    ids << 100 + static_cast<int>(it - m_entries.begin());
    const QStringList params = ParamNames(e);
    bool all = true;
    for (qsizetype i = 1; i < names.size(); ++i) {
        int found = -1;
        for (int p = 0; p < params.size(); ++p)
            if (SameTextAscii(params[p], names[i]))
                found = p;
        ids << found;
        all = all && found >= 0;
    }
    return all;
}

bool TAutoObjectDispatch::IsMethod(int dispId) const {
    const int i = dispId - 100;
    if (i < 0 || i >= static_cast<int>(m_entries.size()))
        return false;
    const TSlot s = m_entries[static_cast<size_t>(i)].Slot;
    return s == TSlot::WrapperMethod || s == TSlot::ObjectMethod;
}

QVariant TAutoObjectDispatch::Result(const QVariant& v) const {
    if (v.userType() == qMetaTypeId<TAutoObject>() || v.userType() == QMetaType::QObjectStar) {
        PAutoDispatch d = WrapObject(v);
        return d ? QVariant::fromValue(d) : QVariant();
    }
    if (v.userType() == qMetaTypeId<QVariant>())
        return Result(v.value<QVariant>());
    return v;
}

QVariant TAutoObjectDispatch::Invoke(int dispId, TInvokeKind kind, const QVariantList& args,
                                     const QList<QPair<int, QVariant>>& named) {
    try {
        const int index = dispId - 100;
        if (index < 0 || index >= static_cast<int>(m_entries.size()))
            throw EVarnelo(QStringLiteral("Unknown member identifier %1").arg(dispId));
        const TEntry e = m_entries[static_cast<size_t>(index)];
        QVariantList all = args;
        if (!named.isEmpty()) {
            const qsizetype count = ParamNames(e).size();
            QList<bool> given(count, false);
            while (all.size() < count)
                all << QVariant();
            for (qsizetype i = 0; i < args.size() && i < count; ++i)
                given[i] = true;
            for (const auto& [param, value] : named) {
                if (param < 0 || param >= count || given[param])
                    throw EVarnelo(QStringLiteral("Invalid parameter name or position"));
                all[param] = value;
                given[param] = true;
            }
            if (given.contains(false))
                throw EVarnelo(QStringLiteral("Invalid number of parameters"));
        }
        return Run(e, kind, all);
    } catch (const EDispatch&) {
        throw;
    } catch (const std::exception& ex) {
        throw EDispatch(ClassName, ErrorText(ex));
    }
}

namespace {
QVariant InvokeMetaMethod(QObject* o, const QMetaMethod& mm, const QVariantList& args) {
    if (args.size() != mm.parameterCount() || args.size() > 10)
        throw EVarnelo(QStringLiteral("Invalid number of parameters"));
    QVariantList converted;
    for (int i = 0; i < args.size(); ++i) {
        QVariant v = args[i];
        if (mm.parameterType(i) != QMetaType::QVariant && !v.convert(mm.parameterMetaType(i)))
            CannotConvert(args[i], QString::fromLatin1(mm.parameterTypeName(i)));
        converted << v;
    }
    // The arguments keep pointers to the type names: the names must outlive the call.
    QByteArray typeNames[10];
    QGenericArgument a[10];
    for (int i = 0; i < converted.size(); ++i) {
        typeNames[i] = mm.parameterTypeName(i);
        a[i] = mm.parameterType(i) == QMetaType::QVariant
                   ? QGenericArgument("QVariant", &converted[i])
                   : QGenericArgument(typeNames[i].constData(), converted[i].constData());
    }
    QVariant ret;
    if (mm.returnType() != QMetaType::Void)
        ret = QVariant(mm.returnMetaType());
    QGenericReturnArgument r;
    if (mm.returnType() == QMetaType::QVariant)
        r = QGenericReturnArgument("QVariant", &ret);
    else if (mm.returnType() != QMetaType::Void)
        r = QGenericReturnArgument(mm.typeName(), ret.data());
    if (!mm.invoke(o, Qt::DirectConnection, r, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                   a[9]))
        throw EVarnelo(
            QStringLiteral("Method '%1' could not be called").arg(QString::fromLatin1(mm.name())));
    return ret;
}
} // namespace

QVariant TAutoObjectDispatch::Run(const TEntry& e, TInvokeKind kind, const QVariantList& args) {
    QObject* o = m_instance->FObject();
    switch (e.Slot) {
    case TSlot::WrapperMethod: {
        if (kind == TInvokeKind::PropertyPut)
            throw EVarnelo(QStringLiteral("'%1' is a method").arg(e.Member->Name));
        if (args.size() != e.Member->Params.size())
            throw EVarnelo(QStringLiteral("Invalid number of parameters"));
        QVariantList converted;
        for (qsizetype i = 0; i < args.size(); ++i)
            converted << ConvertArgument(args[i], e.Member->Params[i].Type);
        return Result(e.Member->Call(*m_instance, converted));
    }
    case TSlot::ObjectMethod:
        if (kind == TInvokeKind::PropertyPut)
            throw EVarnelo(QStringLiteral("'%1' is a method")
                               .arg(QString::fromLatin1(o->metaObject()->method(e.Index).name())));
        return Result(InvokeMetaMethod(o, o->metaObject()->method(e.Index), args));
    case TSlot::WrapperProperty:
        if (kind == TInvokeKind::PropertyPut) {
            if (args.size() != 1)
                throw EVarnelo(QStringLiteral("Invalid number of parameters"));
            if (!e.Member->Write)
                throw EVarnelo(QStringLiteral("Property '%1' is read-only").arg(e.Member->Name));
            e.Member->Write(*m_instance, args[0]);
            return {};
        }
        if (!args.isEmpty())
            throw EVarnelo(QStringLiteral("Invalid number of parameters"));
        return Result(e.Member->Call(*m_instance, {}));
    case TSlot::ObjectProperty: {
        const QMetaProperty p = o->metaObject()->property(e.Index);
        if (kind == TInvokeKind::PropertyPut) {
            if (args.size() != 1)
                throw EVarnelo(QStringLiteral("Invalid number of parameters"));
            if (!p.isWritable())
                throw EVarnelo(QStringLiteral("Property '%1' is read-only")
                                   .arg(QString::fromLatin1(p.name())));
            QVariant v = args[0];
            if (p.metaType().id() != QMetaType::QVariant && !v.convert(p.metaType()))
                CannotConvert(args[0], QString::fromLatin1(p.typeName()));
            if (!p.write(o, v))
                throw EVarnelo(QStringLiteral("Property '%1' could not be set")
                                   .arg(QString::fromLatin1(p.name())));
            return {};
        }
        if (!args.isEmpty())
            throw EVarnelo(QStringLiteral("Invalid number of parameters"));
        return Result(p.read(o));
    }
    case TSlot::Component: {
        if (kind == TInvokeKind::PropertyPut || !args.isEmpty())
            throw EVarnelo(QStringLiteral("A component cannot be assigned or called"));
        const QObjectList& kids = o->children();
        if (e.Index >= kids.size())
            throw EVarnelo(QStringLiteral("The component has been freed"));
        return Result(ObjectValue(kids[e.Index]));
    }
    }
    return {};
}
