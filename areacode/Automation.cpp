/*
 * Finds wrapper classes for role classes, makes wrappers over objects and converts script values
 * to parameter types. The class map turns a role class into the wrapper class of its nearest
 * registered ancestor; that class's Connect makes the wrapper, and FindMember climbs the same
 * parent chain to resolve names. The map stores bare pointers to both kinds of class, so these
 * must outlive it. ConvertArgument stands apart from the map and refuses a misfit rather than
 * rounding or guessing. Refusals here are raised as EVarnelo.
 */
#include "areacode/Automation.h"

#include "core/Convert.h"

#include <cmath>

// ---- script values ----

namespace {
const char* const kScriptOwned = "varneloScriptOwned";
}

// Call this once per object, on one made with new and without a Qt parent: each call starts a
// separate ownership count, so a second call, or a parent that deletes the object, would free it
// twice.
QVariant ScriptOwned(QObject* object) {
    object->setProperty(kScriptOwned, true);
    TAutoObject o;
    o.Object = object;
    o.Owned = std::shared_ptr<QObject>(object);
    return QVariant::fromValue(o);
}

// Owned stays empty, so the result does not prolong the object's life; its QPointer turns null
// once the object is deleted.
QVariant ObjectValue(QObject* object) {
    TAutoObject o;
    o.Object = object;
    return QVariant::fromValue(o);
}

// ---- wrappers ----

TObjectWrapper::TObjectWrapper(const TWrapperClass& cls, QObject* object,
                               std::shared_ptr<QObject> owned)
    : m_class(cls), m_object(object), m_hadObject(object != nullptr), m_owned(std::move(owned)) {}

// The QPointer is null both for a wrapper made over null and for one whose object has died.
// m_hadObject tells them apart: the first returns null, so callers must expect it, and only the
// second raises.
QObject* TObjectWrapper::FObject() const {
    if (m_hadObject && !m_object)
        throw EVarnelo(QStringLiteral("The wrapped object has been freed"));
    return m_object;
}

std::unique_ptr<TObjectWrapper> TWrapperClass::Connect(QObject* object) const {
    // The nearest class with a ConnectFn supplies the constructor, but it is handed *this, not the
    // ancestor c, so a wrapper made by an inherited constructor can still carry the class that was
    // asked for.
    for (const TWrapperClass* c = this; c; c = c->Parent)
        if (c->ConnectFn)
            return c->ConnectFn(*this, object);
    return std::make_unique<TObjectWrapper>(*this, object);
}

// A class's own members are searched before its parent's, so a redefinition hides the inherited
// member. Kind is part of the match: a method never hides a property of the same name. The result
// points into Members, so that vector must not change while the pointer is kept.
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

// Keeps derived classes ahead of their ancestors, whatever the order of registration. The new
// record goes before the first one whose class it derives from, or at the end: with only TObject
// listed, a class deriving from it takes index 0 and TObject moves to 1. The same order makes the
// duplicate test sound, since an equal class is met before any of its ancestors can stop the loop.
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
    // Runs from the end so that an erase shifts only records already visited. Class and wrapper
    // must both match; otherwise the map stays as it is.
    for (size_t i = m_records.size(); i-- > 0;)
        if (m_records[i]->Equal(aClass) && m_records[i]->FObjWrapper == wrapper)
            m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
}

// The first match is the nearest ancestor only because AddClass keeps derived classes in front. A
// null class matches no record and gives null.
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
    // The table's order does not matter, as AddClass finds each place. Filling the same map twice
    // raises on the first entry.
    for (const auto& [cls, wrapper] : table)
        map.AddClass(cls, wrapper);
}

TClassMap& ClassMap() {
    // The map is held by pointer so that no destructor runs at exit, and code that runs late in
    // shutdown can still use it.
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

// Boolean is left out on purpose of the numeric types: True is refused as an Integer and becomes
// the text "True", not a number.
bool IsNumber(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
           t == QMetaType::ULongLong || t == QMetaType::Double;
}
} // namespace

void CannotConvert(const QVariant& v, const QString& to) {
    throw EVarnelo(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                       .arg(VariantTypeName(v), to));
}

// Null passes only as Variant; the other types raise on it. CannotConvert does not return, so no
// case runs on into the next.
QVariant ConvertArgument(const QVariant& value, TAutoType type) {
    const bool null = !value.isValid() || value.isNull();
    switch (type) {
    case TAutoType::Variant:
        return value;
    case TAutoType::Int: {
        if (!null && IsNumber(value)) {
            // Whole values pass and fractions raise: 3.0 gives 3, 3.5 is refused. The negated
            // range test also catches NaN, for which both comparisons are false.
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
        // Only the two words count, in any ASCII case; the text "1" raises although the number 1
        // gives true.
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
        // The position in this list is the result, so the order must stay: "cbGrayed" gives 2.
        // Text that matches no name, digits included, ends in the error below.
        static const QStringList names{"cbUnchecked", "cbChecked", "cbGrayed"};
        if (!null && value.typeId() == QMetaType::QString)
            for (int i = 0; i < names.size(); ++i)
                if (SameTextAscii(value.toString(), names[i]))
                    return i;
        // The range is tested before toInt, and the comparison with the integer then refuses
        // fractions: 1.5 lies within 0 to 2 but equals no integer.
        if (!null && IsNumber(value) && value.toDouble() >= 0 && value.toDouble() <= 2 &&
            value.toDouble() == static_cast<double>(value.toInt()))
            return value.toInt();
        CannotConvert(value, QStringLiteral("TCheckBoxState"));
    }
    }
    return value;
}
