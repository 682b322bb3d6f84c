#pragma once

#include "areacode/Automation.h"

#include <QHash>
#include <QString>

#include <functional>

// The page's side of the external object speaks JSON: each read, write or call is one request
// that is answered at once. Objects reach the page as handles into this table; handle 0 is the
// external object itself, made anew for each document.
//   request  {"t": token, "op": "get"|"put"|"call"|"release", "h": handle, "n": name,
//             "a": [arguments], "v": value}
//   answer   {"k": "m"} a method, {"k": "v", "v": value} a value, {"k": "u"} an unknown name,
//            {"e": {"s": source, "d": description}} an error
//   values   JSON scalars, or {"$h": handle} for an object
class TExternalBridge {
public:
    // Makes the external object of a new document.
    std::function<PAutoDispatch()> MakeExternal;
    // Requests must carry this token; empty accepts any.
    QString Token;

    // A new document: every handle of the old one is released.
    void Reset();
    // Never raises: failures become error answers.
    QString Handle(const QString& request);
    int HandleCount() const { return static_cast<int>(m_handles.size()); }

private:
    PAutoDispatch Dispatch(qint64 handle);
    QVariant FromJson(const QJsonValue& v);
    QJsonValue ToJson(const QVariant& v);

    QHash<qint64, PAutoDispatch> m_handles;
    qint64 m_next = 1;
};
