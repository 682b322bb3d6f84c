/*
 * Builds the entries of the wrappers' name tables and holds the checks that the lambdas in them
 * call. Prop and Meth give a property's reader and a method the same Call shape, so both run
 * through one kind of function. Need, Widget and At turn a wrong object type or a bad index into
 * EVarnelo before the value is used.
 */
#pragma once

// How the wrappers' name tables are written: members made from lambdas, and the checks that a
// member makes of its object and its index arguments.

#include "areacode/Automation.h"
#include "areacode/AutomationObjects.h"

#include <QWidget>

namespace AutoMembers {
using W = TObjectWrapper;
using Args = QVariantList;
using T = TAutoType;

inline TAutoMember Prop(const char* name, std::function<QVariant(W&)> get,
                        std::function<void(W&, const QVariant&)> set = {}) {
    TAutoMember m;
    m.Name = QString::fromLatin1(name);
    m.Kind = TAutoMember::Property;
    m.Call = [get = std::move(get)](W& w, const Args&) { return get(w); };
    // Without a setter this stays an empty function, so a read-only property has no Write to call.
    m.Write = std::move(set);
    return m;
}

inline TAutoMember Meth(const char* name, QList<TAutoParam> params,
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

[[noreturn]] inline void OutOfBounds(int index) {
    throw EVarnelo(QStringLiteral("List index out of bounds (%1)").arg(index));
}
// Returns a copy of the element, so the list may be a temporary. For a list of 3, indexes 0 to 2
// pass, while -1 and 3 throw.
template <class L> auto At(const L& list, int index) {
    if (index < 0 || index >= list.size())
        OutOfBounds(index);
    return list[index];
}

inline QWidget* Widget(W& w) {
    return Need<QWidget>(w);
}

inline QVariant Strings(TStrings::TOps ops) {
    return ScriptOwned(new TStrings(std::move(ops)));
}
} // namespace AutoMembers
