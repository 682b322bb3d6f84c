#include "model/ProgramDir.h"

#include "core/Errors.h"
#include "core/OwnFiles.h"
#include "core/ReviewMarksFile.h"
#include "core/TableUpdate.h"
#include "core/TextFile.h"
#include "monitor/KyoshinSites.h"
#include "monitor/Registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef VARNELO_SHARE_FROM_BIN
#define VARNELO_SHARE_FROM_BIN "../share/varnelo"
#endif

namespace {
#ifdef _WIN32
// The Windows program keeps its files in its own folder, also where Kyoshin.ini is missing:
// a data folder elsewhere would hide the tables that the operator keeps beside the executable.
constexpr bool kFilesBesideTheExecutable = true;
#else
constexpr bool kFilesBesideTheExecutable = false;
#endif

QString Clean(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

// True when anything at all stands at the path, a dangling link included.
bool Occupied(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// The file that a write to `path` would reach: links followed, also to a file not there yet.
QString Reached(const QString& path) {
    try {
        return QDir::cleanPath(WriteTarget(path));
    } catch (const std::exception&) {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
}

// One file under both names: the same place, or (for files that are there) the same file by
// another name or link.
bool SameFile(const QString& a, const QString& b) {
    if (Reached(a) == Reached(b))
        return true;
    std::error_code error;
    return std::filesystem::equivalent(QFileInfo(a).filesystemAbsoluteFilePath(),
                                       QFileInfo(b).filesystemAbsoluteFilePath(), error) &&
           !error;
}
} // namespace

QString DefaultDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/varnelo");
}

QString ShareDirFor(const QString& exeDir) {
    return Clean(QDir(exeDir).filePath(QStringLiteral(VARNELO_SHARE_FROM_BIN)));
}

TProgramDir ChooseProgramDir(const QString& exeDir, const QString& dirArg, const QString& dataDir) {
    TProgramDir dir;
    if (!dirArg.isEmpty()) {
        dir.Path = Clean(dirArg);
        dir.Kind = TProgramDirKind::pdArgument;
    } else if (kFilesBesideTheExecutable ||
               QFileInfo(QDir(exeDir).filePath(QStringLiteral("Kyoshin.ini"))).isFile()) {
        dir.Path = Clean(exeDir);
        dir.Kind = TProgramDirKind::pdExecutable;
    } else {
        dir.Path = Clean(dataDir);
        dir.Kind = TProgramDirKind::pdDataFolder;
        dir.ShareDir = ShareDirFor(exeDir);
    }
    return dir;
}

void FillProgramDir(TProgramDir& dir) {
    if (!QDir().mkpath(dir.Path))
        throw EVarnelo(QStringLiteral("プログラムフォルダ '%1' を作れません").arg(dir.Path));
    if (dir.ShareDir.isEmpty() || !QFileInfo(dir.ShareDir).isDir())
        return;
    const QDir share(dir.ShareDir);
    const QDir target(dir.Path);
    QStringList entries;
    QDirIterator it(dir.ShareDir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        entries << share.relativeFilePath(it.next());
    // Sorted, a folder comes before its contents, so a folder that the user replaced by a file
    // or a link shields everything below it.
    entries.sort();
    QStringList shielded;
    for (const QString& rel : entries) {
        if (std::any_of(shielded.cbegin(), shielded.cend(),
                        [&rel](const QString& d) { return rel.startsWith(d + '/'); }))
            continue;
        const QString from = share.filePath(rel);
        const QString to = target.filePath(rel);
        const QFileInfo there(to);
        if (QFileInfo(from).isDir()) {
            if (there.isSymLink() || (Occupied(to) && !there.isDir()))
                shielded << rel;
            else if (!there.isDir() && !target.mkpath(rel))
                throw EVarnelo(QStringLiteral("フォルダ '%1' を作れません").arg(to));
            continue;
        }
        if (Occupied(to))
            continue;
        // By the program's own reader and writer, which keep the system's reason of a failure
        // (QFile::copy says only "Failure to write block").
        try {
            WriteFileAtomic(to, ReadFileBytes(from));
        } catch (const std::exception& e) {
            throw EVarnelo(
                QStringLiteral("'%1' を '%2' にコピーできません: %3").arg(from, to, ErrorText(e)));
        }
        // Shipped files may be read-only; the copies are the user's own.
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ReadOwner |
                                      QFileDevice::WriteOwner);
        dir.Copied << rel;
    }
}

TProgramDir ResolveProgramDir(const QString& exeDir, const QString& dirArg,
                              const QString& dataDir) {
    TProgramDir dir = ChooseProgramDir(exeDir, dirArg, dataDir);
    if (dir.Kind == TProgramDirKind::pdDataFolder)
        FillProgramDir(dir);
    return dir;
}

QString ProgramDirLine(const TProgramDir& dir) {
    return QStringLiteral("program folder: ") + QDir::toNativeSeparators(dir.Path);
}

QString ProgramDirNote(const TProgramDir& dir) {
    // A folder of the operator's own may do without Kyoshin.ini, as the program always could;
    // an installed program without its shipped files would fall back in silence.
    if (dir.Kind != TProgramDirKind::pdDataFolder || QFileInfo(dir.ShareDir).isDir() ||
        QFileInfo(QDir(dir.Path).filePath(QStringLiteral("Kyoshin.ini"))).isFile())
        return {};
    return QStringLiteral("プログラムフォルダ %1 に Kyoshin.ini がなく、付属のファイルもありません "
                          "(フォルダ %2 がありません)。監視サイトはなく、観測点リストは %3 から"
                          "取得します。")
        .arg(QDir::toNativeSeparators(dir.Path), QDir::toNativeSeparators(dir.ShareDir),
             DefaultStationListBaseURL);
}

QStringList ProgramFileNames() {
    QStringList names;
    for (const QString& table :
         {QStringLiteral("Kansokuten.dat"), QStringLiteral("Kansokuten.tmp")})
        names << table << ReviewMarksFileName(table);
    names << UpdateReportFileName << KnetRegistry.FileName << KikRegistry.FileName
          << QStringLiteral("Kyoshin.ini") << QStringLiteral("Calibration.ini")
          << QStringLiteral("NewCodeList.dat") << QStringLiteral("Trace100.dat")
          << QStringLiteral("AddressToAreaCode.txt") << QStringLiteral("PosToAddress.html")
          << QStringLiteral("muni.tsv");
    return names;
}

QString RefusedOutput(const QString& dir, const QString& output,
                      const QList<QPair<QString, QString>>& others) {
    for (const QString& name : ProgramFileNames()) {
        const QString own = QDir(dir).filePath(name);
        if (SameFile(output, own))
            return QStringLiteral("'%1' はプログラムフォルダ %3 の %2 で、この実行で"
                                  "壊れてしまいます")
                .arg(output, name, QDir::toNativeSeparators(dir));
    }
    for (const auto& [what, file] : others)
        if (!file.isEmpty() && SameFile(output, file))
            return QStringLiteral("'%1' は %2 '%3' のファイルでもあります").arg(output, what, file);
    return {};
}

QStringList CleanProgramDir(const QString& dir) {
    // The table may be a link to a file elsewhere, written in place there.
    QStringList folders{QDir::cleanPath(dir)};
    for (const QString& name : ProgramFileNames()) {
        try {
            const QString folder = QFileInfo(WriteTarget(QDir(dir).filePath(name))).absolutePath();
            if (!folders.contains(folder))
                folders << folder;
        } catch (const std::exception&) {
            // Nothing that a write would reach.
        }
    }
    QStringList notes;
    for (const QString& folder : folders)
        for (const QString& file : PutBackOldBytes(folder))
            notes << QStringLiteral("%1 は保存中に終わった実行が書きかけのまま残していた"
                                    "ので、元の内容に戻しました。")
                         .arg(QDir::toNativeSeparators(file));
    RemoveLeftOwnFiles(dir);
    return notes;
}
