/*
 * Lets a caller use a wrapped object by member name with loosely typed values, in two steps: a
 * name is resolved to a number, then the number is invoked. GetIDsOfNames records what it finds in
 * m_entries, and the position there gives the number, so it has to run before Invoke and its
 * numbers belong to that one dispatch object. Invoke puts named arguments in their places, Run
 * converts values and reaches the member, and Result wraps returned objects in dispatches of their
 * own, so calls can be chained.
 */
#include "areacode/Automation.h"

#include <QMetaMethod>
#include <QMetaProperty>

// ---- the late-bound call interface ----

const QString TAutoObjectDispatch::ClassName = QStringLiteral("TAutoObjectDispatch");

// The dispatch becomes the sole owner of the wrapper. The lookups dereference m_instance without a
// test, so it must not be null.
TAutoObjectDispatch::TAutoObjectDispatch(std::unique_ptr<TObjectWrapper> instance)
    : m_instance(std::move(instance)) {}

PAutoDispatch TAutoObjectDispatch::WrapObject(const QVariant& value) {
    TAutoObject o;
    // TAutoObject is tried first because it can carry ownership beside the pointer; a plain
    // QObject pointer is wrapped without any. A value of neither kind leaves o empty and gives
    // null.
    if (value.userType() == qMetaTypeId<TAutoObject>())
        o = value.value<TAutoObject>();
    else if (value.canConvert<QObject*>())
        o.Object = value.value<QObject*>();
    if (!o.Object)
        return nullptr;
    // The wrapper is chosen by the object's place in the class tree. If no wrapper is found the
    // result is null, which Result turns into an empty value.
    const TWrapperClass* cls = ClassMap().FindObjectWrapper(AutoClassOf(o.Object));
    if (!cls)
        return nullptr;
    std::unique_ptr<TObjectWrapper> w = cls->Connect(o.Object);
    // Ownership moves into the wrapper, so that it does not end with the local o but lasts with
    // the dispatch.
    if (o.Owned)
        w->Own(std::move(o.Owned));
    return std::make_shared<TAutoObjectDispatch>(std::move(w));
}

bool TAutoObjectDispatch::LookupMethod(const QString& name, TEntry& e) const {
    // The wrapper's own table goes first, so its entry hides an invokable method of the same name
    // on the object.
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
        // Only public invokable methods are reachable; signals and slots have other method types
        // and are passed over. The first match ends the search, so of several overloads the one
        // with the lowest index is used.
        if (mm.methodType() == QMetaMethod::Method && mm.access() == QMetaMethod::Public &&
            SameTextAscii(QString::fromLatin1(mm.name()), name)) {
            e = {TSlot::ObjectMethod, nullptr, i};
            return true;
        }
    }
    return false;
}

// Three sources are tried in turn: the wrapper's table, the object's Qt properties, and its direct
// children by object name. An earlier source hides a later one.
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
    // Unnamed children are skipped, so an empty name cannot pick one.
    for (int i = 0; i < kids.size(); ++i)
        if (!kids[i]->objectName().isEmpty() && SameTextAscii(kids[i]->objectName(), name)) {
            e = {TSlot::Component, nullptr, i};
            return true;
        }
    return false;
}

// Properties and components have no parameters here and give an empty list, so Invoke refuses
// named arguments for them.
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

// The first name is the member, the others are its parameters, and ids gets one number for each
// name in the same order. The result is true only if every name was found.
bool TAutoObjectDispatch::GetIDsOfNames(const QStringList& names, QList<int>& ids) {
    ids.clear();
    if (names.isEmpty())
        return false;
    TEntry e;
    bool ok = false;
    // An exception during lookup counts as "not found", so the caller gets the usual row of -1.
    try {
        ok = LookupMethod(names[0], e) || LookupProperty(names[0], e);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        // Without the member the parameter names mean nothing, so they are all marked unknown as
        // well.
        for (qsizetype i = 0; i < names.size(); ++i)
            ids << -1;
        return false;
    }
    // A member already recorded is reused, so "caption" and "Caption" share a number. New entries
    // go to the end, which leaves the numbers given out before valid.
    auto it = std::find(m_entries.begin(), m_entries.end(), e);
    if (it == m_entries.end())
        it = m_entries.insert(m_entries.end(), e);
    // Numbers start at 100: the first entry is 100, the third 102. IsMethod and Invoke subtract
    // the same 100.
    ids << 100 + static_cast<int>(it - m_entries.begin());
    const QStringList params = ParamNames(e);
    bool all = true;
    // A parameter's number is its position. As a first request, {"GetCells", "ARow", "Foo"} on a
    // string grid gives 100, 1 and -1, and the result is false.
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
    // An object goes out as a dispatch and a null object as an empty value.
    if (v.userType() == qMetaTypeId<TAutoObject>() || v.userType() == QMetaType::QObjectStar) {
        PAutoDispatch d = WrapObject(v);
        return d ? QVariant::fromValue(d) : QVariant();
    }
    // A variant inside a variant is unpacked first, since it may hold an object that needs
    // wrapping.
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
        // The entry is copied, because the call may lead back into GetIDsOfNames, which can grow
        // m_entries and move its elements.
        const TEntry e = m_entries[static_cast<size_t>(index)];
        QVariantList all = args;
        if (!named.isEmpty()) {
            // Positional arguments fill the parameters from the left and named ones the rest.
            // GetCells with 3 and ARow = 5 starts as [3, empty], and the pair (1, 5) makes it [3,
            // 5].
            const qsizetype count = ParamNames(e).size();
            QList<bool> given(count, false);
            while (all.size() < count)
                all << QVariant();
            for (qsizetype i = 0; i < args.size() && i < count; ++i)
                given[i] = true;
            for (const auto& [param, value] : named) {
                // A parameter may be given only once, either by position or by name.
                if (param < 0 || param >= count || given[param])
                    throw EVarnelo(QStringLiteral("Invalid parameter name or position"));
                all[param] = value;
                given[param] = true;
            }
            // There are no default values, so a gap is an error.
            if (given.contains(false))
                throw EVarnelo(QStringLiteral("Invalid number of parameters"));
        }
        return Run(e, kind, all);
    } catch (const EDispatch&) {
        // An EDispatch from a nested call passes unchanged; other standard exceptions become one,
        // with this class as their source.
        throw;
    } catch (const std::exception& ex) {
        throw EDispatch(ClassName, ErrorText(ex));
    }
}

namespace {
QVariant InvokeMetaMethod(QObject* o, const QMetaMethod& mm, const QVariantList& args) {
    // Ten is the number of argument slots handed to invoke below, and the size of both arrays.
    if (args.size() != mm.parameterCount() || args.size() > 10)
        throw EVarnelo(QStringLiteral("Invalid number of parameters"));
    QVariantList converted;
    for (int i = 0; i < args.size(); ++i) {
        // The conversion works on a copy, so the error message can still show the value as it was
        // passed.
        QVariant v = args[i];
        if (mm.parameterType(i) != QMetaType::QVariant && !v.convert(mm.parameterMetaType(i)))
            CannotConvert(args[i], QString::fromLatin1(mm.parameterTypeName(i)));
        converted << v;
    }
    // The arguments keep pointers to the type names: the names must outlive the call.
    QByteArray typeNames[10];
    QGenericArgument a[10];
    // A separate loop, because the arguments point into `converted`, which must not grow any more.
    // A QVariant parameter needs the address of the variant itself, the others the address of the
    // value inside.
    for (int i = 0; i < converted.size(); ++i) {
        typeNames[i] = mm.parameterTypeName(i);
        a[i] = mm.parameterType(i) == QMetaType::QVariant
                   ? QGenericArgument("QVariant", &converted[i])
                   : QGenericArgument(typeNames[i].constData(), converted[i].constData());
    }
    QVariant ret;
    // invoke writes straight into the return storage, so ret must already hold a value of the
    // right type.
    if (mm.returnType() != QMetaType::Void)
        ret = QVariant(mm.returnMetaType());
    QGenericReturnArgument r;
    if (mm.returnType() == QMetaType::QVariant)
        r = QGenericReturnArgument("QVariant", &ret);
    else if (mm.returnType() != QMetaType::Void)
        r = QGenericReturnArgument(mm.typeName(), ret.data());
    // A direct call has finished when invoke returns, so the local names, values and ret outlive
    // it. Unused slots stay empty.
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
        // Wrapper methods get arguments already converted to their declared types, so the members
        // can read them with toInt() and the like.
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
            // Unlike method arguments, the new value is passed on as it came; the write functions
            // convert it themselves.
            e.Member->Write(*m_instance, args[0]);
            return {};
        }
        if (!args.isEmpty())
            throw EVarnelo(QStringLiteral("Invalid number of parameters"));
        // A property is read through the same Call as a method, with no arguments; an index on a
        // property is refused above.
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
