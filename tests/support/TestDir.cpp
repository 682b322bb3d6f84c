#include "TestDir.h"

#include "core/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

TTestDir::TTestDir() {
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary directory");
}

void TTestDir::Write(const QString& name, const QByteArray& bytes) const {
    QFile f(File(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TTestDir::Read(const QString& name) const {
    QFile f(File(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TTestDir::Exists(const QString& name) const {
    return QFileInfo::exists(File(name));
}

void TTestDir::CopyIn(const QString& source, const QString& name) const {
    const QString src =
        QFileInfo(source).isAbsolute() ? source : QStringLiteral(VARNELO_TEST_DATA "/") + source;
    const QString target = File(name.isEmpty() ? QFileInfo(src).fileName() : name);
    QFile::remove(target);
    if (!QFile::copy(src, target))
        throw std::runtime_error("cannot copy test file");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QByteArray Sjis(const QString& text) {
    return EncodeCp932(text);
}
