#pragma once

#include "core/KData.h"
#include "core/ReviewMarksFile.h"
#include "core/SpotFiles.h"
#include "core/SpotTable.h"
#include "core/TableUpdate.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The files of a table in the program folder: Kansokuten.dat and Kansokuten.tmp, the review
// marks beside each, and the update's report. Each step gives back what went wrong, in the words
// of ErrorText, or nothing; the model says it under the prefix of the step that asked.
class TTableFiles {
public:
    explicit TTableFiles(QString appDir) : m_appDir(std::move(appDir)) {}

    QString Path(const QString& name) const { return m_appDir + QLatin1Char('/') + name; }
    // Nothing at all stands at the path, not even a dangling link.
    static bool NothingAt(const QString& path);
    // The bytes of a table, work or marks file: a regular file of at most MaxSpotFileBytes.
    static QByteArray ReadBytes(const QString& path);

    // A table file read: its bytes and rows (none when its reader gave up on it), or the error.
    struct TRead {
        QByteArray Bytes;
        std::optional<TSpotRows> Rows;
        std::optional<QString> Error;
    };
    // Reads `fileName`, Kansokuten.dat when `header`, Kansokuten.tmp otherwise; a bad file is
    // named in the error.
    TRead Read(const QString& fileName, bool header) const;

    // The review marks beside a table file just read as `tableBytes` into `rows` (or `list`):
    // nullopt when they do not match those bytes or cannot be read; `absent` tells that nothing
    // stands at their name.
    std::optional<std::vector<TReviewState>> ReadMarks(const QString& fileName,
                                                       const QByteArray& tableBytes,
                                                       const TSpotRows& rows, bool& absent) const;
    std::optional<std::vector<TReviewState>> ReadMarks(const QString& fileName,
                                                       const QByteArray& tableBytes,
                                                       const TKDataList& list, bool& absent) const;
    // Puts the marks beside a table file just read into `table`, and keeps what came of it for
    // the status line (ReviewMarksNote), which a table that finds none shows nothing of.
    // `dataNote` is told when the marks do not match.
    void RestoreMarks(const QString& fileName, const QByteArray& tableBytes, TSpotTable& table,
                      const std::function<void(const QString&)>& dataNote);
    const QString& ReviewMarksNote() const { return m_reviewMarksNote; }
    void ForgetReviewMarksNote() { m_reviewMarksNote.clear(); }

    // Writes a table file and the review marks beside it; after the first failure nothing more
    // is written. The error, if any.
    std::optional<QString> Save(const QString& fileName, const QByteArray& bytes,
                                const TSpotTable& table) const;

    // Writes the update's report beside the table; the error, if any.
    std::optional<QString> WriteUpdateReport(const TTableUpdate& update) const;
    // Removes the report of an earlier update (a link, not the file it names); the error, if
    // any (none when there is no report).
    std::optional<QString> RemoveUpdateReport() const;

private:
    // The lines of the marks beside `fileName`, nullopt when they cannot be read; `absent`
    // when nothing stands there.
    std::optional<QStringList> MarksLines(const QString& fileName, bool& absent) const;

    QString m_appDir;
    // What the last table load made of the review marks beside it.
    QString m_reviewMarksNote;
};
