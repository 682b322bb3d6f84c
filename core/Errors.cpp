/*
 * Turns exceptions into message text, and wraps one in a new EVarnelo that puts its row number or
 * file path in front.
 */
#include "core/Errors.h"

QString ErrorText(const std::exception& e) {
    if (auto v = dynamic_cast<const EVarnelo*>(&e))
        return v->Message();
    return QString::fromUtf8(e.what());
}

EVarnelo ErrorAtLine(qsizetype index, const std::exception& e) {
    return EVarnelo(QStringLiteral("%1 行目: %2").arg(index + 1).arg(ErrorText(e)));
}

EVarnelo ErrorInFile(const QString& path, const std::exception& e) {
    return EVarnelo(path + QStringLiteral(", ") + ErrorText(e));
}
