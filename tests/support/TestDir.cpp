/*
 * Gives a test its files in a temporary directory that goes with the object. A step that cannot be
 * done is reported through FailFixture at the caller's source position; Read alone reports nothing
 * and gives empty bytes for a file it cannot open.
 */
#include "TestDir.h"

#include "core/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

bool FailFixture(const QString& why, TSourceLocation at) {
    // Records the failure without leaving the test function, which runs on unless it checks the
    // false.
    QTest::qFail(qPrintable(why), at.file_name(), int(at.line()));
    return false;
}

TTestDir::TTestDir(TSourceLocation at) {
    if (!m_dir.isValid())
        FailFixture(
            QStringLiteral("cannot create a temporary directory: %1").arg(m_dir.errorString()), at);
}

bool TTestDir::Write(const QString& name, const QByteArray& bytes, TSourceLocation at) const {
    QFile f(File(name));
    // Without flush() an error in writing the buffered bytes would show only after this check.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush())
        return FailFixture(
            QStringLiteral("cannot write the test file %1: %2").arg(f.fileName(), f.errorString()),
            at);
    return true;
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

bool TTestDir::CopyIn(const QString& source, const QString& name, TSourceLocation at) const {
    const QString src =
        QFileInfo(source).isAbsolute() ? source : QStringLiteral(VARNELO_TEST_DATA "/") + source;
    const QString target = File(name.isEmpty() ? QFileInfo(src).fileName() : name);
    // QFile::copy() does not overwrite, so an earlier copy goes first.
    QFile::remove(target);
    QFile from(src);
    if (!from.copy(target))
        return FailFixture(QStringLiteral("cannot copy the test file %1 to %2: %3")
                               .arg(src, target, from.errorString()),
                           at);
    // The copy takes the source's permissions, which may be read-only.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QByteArray Sjis(const QString& text) {
    return EncodeCp932(text);
}
