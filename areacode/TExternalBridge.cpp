#include "areacode/TExternalBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString Answer(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
QString ErrorAnswer(const QString& source, const QString& description) {
    return Answer({{"e", QJsonObject{{"s", source}, {"d", description}}}});
}
} // namespace

void TExternalBridge::Reset() {
    m_handles.clear();
}

PAutoDispatch TExternalBridge::Dispatch(qint64 handle) {
    if (auto it = m_handles.find(handle); it != m_handles.end())
        return *it;
    if (handle == 0 && MakeExternal) {
        PAutoDispatch d = MakeExternal();
        if (d)
            m_handles.insert(0, d);
        return d;
    }
    throw EVarnelo(QStringLiteral("Unknown object handle %1").arg(handle));
}

QVariant TExternalBridge::FromJson(const QJsonValue& v) {
    if (v.isObject() && v.toObject().contains("$h"))
        return QVariant::fromValue(Dispatch(v.toObject().value("$h").toInteger(-1)));
    if (v.isObject() || v.isArray())
        throw EVarnelo(QStringLiteral("Only plain values and application objects can be passed"));
    return v.toVariant();
}

QJsonValue TExternalBridge::ToJson(const QVariant& v) {
    if (v.userType() == qMetaTypeId<PAutoDispatch>()) {
        PAutoDispatch d = v.value<PAutoDispatch>();
        if (!d)
            return QJsonValue::Null;
        const qint64 h = m_next++;
        m_handles.insert(h, d);
        return QJsonObject{{"$h", h}};
    }
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return v.toString();
    }
}

QString TExternalBridge::Handle(const QString& request) {
    try {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(request.toUtf8(), &err);
        if (!doc.isObject())
            throw EVarnelo(QStringLiteral("Bad request: %1").arg(err.errorString()));
        const QJsonObject r = doc.object();
        if (!Token.isEmpty() && r.value("t").toString() != Token)
            throw EVarnelo(QStringLiteral("The request does not come from the page"));
        const QString op = r.value("op").toString();
        const qint64 h = r.value("h").toInteger(-1);
        if (op == QLatin1String("release")) {
            if (h != 0)
                m_handles.remove(h);
            return Answer({{"k", "v"}, {"v", QJsonValue::Null}});
        }
        PAutoDispatch d = Dispatch(h);
        if (!d)
            throw EVarnelo(QStringLiteral("The application object is not available"));
        const QString name = r.value("n").toString();
        QList<int> ids;
        if (!d->GetIDsOfNames({name}, ids)) {
            if (op == QLatin1String("get"))
                return Answer({{"k", "u"}});
            return ErrorAnswer(TAutoObjectDispatch::ClassName,
                               QStringLiteral("Unknown name '%1'").arg(name));
        }
        if (op == QLatin1String("get")) {
            if (d->IsMethod(ids[0]))
                return Answer({{"k", "m"}});
            return Answer(
                {{"k", "v"}, {"v", ToJson(d->Invoke(ids[0], TInvokeKind::PropertyGet, {}))}});
        }
        if (op == QLatin1String("put")) {
            d->Invoke(ids[0], TInvokeKind::PropertyPut, {FromJson(r.value("v"))});
            return Answer({{"k", "v"}, {"v", QJsonValue::Null}});
        }
        if (op == QLatin1String("call")) {
            QVariantList args;
            const QJsonArray given = r.value("a").toArray();
            for (qsizetype i = 0; i < given.size(); ++i)
                args << FromJson(given.at(i));
            return Answer(
                {{"k", "v"}, {"v", ToJson(d->Invoke(ids[0], TInvokeKind::Method, args))}});
        }
        throw EVarnelo(QStringLiteral("Unknown operation '%1'").arg(op));
    } catch (const EDispatch& e) {
        return ErrorAnswer(e.Source, e.Message());
    } catch (const std::exception& e) {
        return ErrorAnswer(TAutoObjectDispatch::ClassName, ErrorText(e));
    }
}
