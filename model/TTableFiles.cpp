/*
 * Reads and writes the files that stand beside a table and turns most failures into returned texts
 * or empty results, so a caller need not catch them; ReadBytes is the plain step that throws. The
 * raw bytes tie the files together: those that Read returns go on to ReadMarks or RestoreMarks,
 * which take the marks only if they belong to exactly these bytes. Save keeps the same bond by
 * making the marks from the bytes it has just written.
 */
#include "model/TTableFiles.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"

#include <QFile>
#include <QFileInfo>

bool TTableFiles::NothingAt(const QString& path) {
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone, so the link itself has to be
    // asked about as well.
    return !info.exists() && !info.isSymLink();
}

QByteArray TTableFiles::ReadBytes(const QString& path) {
    return ReadRegularFile(path, MaxSpotFileBytes);
}

TTableFiles::TRead TTableFiles::Read(const QString& fileName, bool header) const {
    const QString path = Path(fileName);
    TRead read;
    try {
        read.Bytes = ReadBytes(path);
        // Only an error of the row readers gets the path added here; one from ReadBytes goes to
        // the outer catch as it was thrown.
        try {
            read.Rows = header ? ReadDataFile(read.Bytes) : ReadTempFile(read.Bytes);
        } catch (const std::exception& e) {
            throw ErrorInFile(path, e);
        }
    } catch (const std::exception& e) {
        // Bytes keeps what was read when only the parsing failed.
        read.Rows.reset();
        read.Error = ErrorText(e);
    }
    return read;
}

std::optional<QStringList> TTableFiles::MarksLines(const QString& fileName, bool& absent) const {
    const QString path = Path(ReviewMarksFileName(fileName));
    // Set before anything can fail, so nullopt has two meanings for the caller: with `absent` true
    // there are no marks, with `absent` false they could not be read.
    absent = NothingAt(path);
    if (absent)
        return std::nullopt;
    try {
        return SplitLines(DecodeText(ReadBytes(path)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<TReviewState>> TTableFiles::ReadMarks(const QString& fileName,
                                                                const QByteArray& tableBytes,
                                                                const TSpotRows& rows,
                                                                bool& absent) const {
    const std::optional<QStringList> lines = MarksLines(fileName, absent);
    // MarksLines has already set `absent`; marks that make the reader throw count like marks that
    // do not match.
    try {
        return lines ? ReadReviewMarks(*lines, tableBytes, rows) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<TReviewState>> TTableFiles::ReadMarks(const QString& fileName,
                                                                const QByteArray& tableBytes,
                                                                const TKDataList& list,
                                                                bool& absent) const {
    const std::optional<QStringList> lines = MarksLines(fileName, absent);
    try {
        return lines ? ReadReviewMarks(*lines, tableBytes, list) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TTableFiles::RestoreMarks(const QString& fileName, const QByteArray& tableBytes,
                               TSpotTable& table,
                               const std::function<void(const QString&)>& dataNote) {
    // Cleared before the early return, or a table without marks would show the note of the table
    // loaded before it.
    m_reviewMarksNote.clear();
    const QString name = ReviewMarksFileName(fileName);
    bool absent = true;
    // The whole table was read, so the load must not fail for the marks.
    const auto marks = ReadMarks(fileName, tableBytes, table.Spots(), absent);
    if (absent)
        return;
    if (!marks) {
        m_reviewMarksNote = QStringLiteral("%1 は表と合わないため読みませんでした").arg(name);
        dataNote(m_reviewMarksNote);
        return;
    }
    int accepted = 0;
    // Row i takes state i, so this relies on one state for each spot, in the table's order.
    for (int i = 0; i < table.Count(); ++i) {
        TKDataRec& rec = *table.Records()[i];
        const TReviewState& m = (*marks)[size_t(i)];
        rec.PixelSource = m.PixelSource;
        rec.FitDoubt = m.FitDoubt;
        rec.FitSure = m.FitSure;
        rec.FitRisk = m.FitRisk;
        rec.ReviewMarks = m.ReviewMarks;
        rec.Code = m.Code;
        // Acceptance goes through the table, which Save asks again with IsReviewed; the other
        // marks are plain fields of the record.
        if (m.Reviewed) {
            table.SetReviewed(rec, true);
            ++accepted;
        }
    }
    m_reviewMarksNote =
        QStringLiteral("確認済み %1 点を %2 から復元").arg(GroupedDigits(accepted), name);
}

std::optional<QString> TTableFiles::Save(const QString& fileName, const QByteArray& bytes,
                                         const TSpotTable& table) const {
    try {
        // What is written must load again.
        if (bytes.size() > MaxSpotFileBytes)
            throw EVarnelo(QStringLiteral("%1 は %2 バイトになり、読み込める %3 バイトを超えます")
                               .arg(Path(fileName))
                               .arg(bytes.size())
                               .arg(MaxSpotFileBytes));
        // If this throws, the marks file is not touched. If the marks fail afterwards, the new
        // table already stands on disk and the error is still returned.
        WriteFileAtomic(Path(fileName), bytes);
        // Only beside a table that was written: its marks name these very bytes.
        WriteTextFile(Path(ReviewMarksFileName(fileName)),
                      MakeReviewMarksLines(bytes, table.Spots(), [&table](const TKDataRec& rec) {
                          return table.IsReviewed(rec);
                      }));
        return std::nullopt;
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
}

std::optional<QString> TTableFiles::WriteUpdateReport(const TTableUpdate& update) const {
    try {
        WriteFileAtomic(Path(UpdateReportFileName), MakeUpdateReport(update));
        return std::nullopt;
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
}

std::optional<QString> TTableFiles::RemoveUpdateReport() const {
    const QString path = Path(UpdateReportFileName);
    if (NothingAt(path))
        return std::nullopt;
    // A link goes, not the file it names: that one may be another table's report.
    if (!QFileInfo(path).isSymLink() && !IsFile(path))
        return std::nullopt;
    // Reached only for a regular file or a link; anything else under that name, such as a folder,
    // is left in place and counts as no report.
    QFile report(path);
    if (report.remove())
        return std::nullopt;
    return ErrorText(EVarnelo(QStringLiteral("%1 はこの表のではなく以前の更新の報告ですが、"
                                             "削除できません: %2")
                                  .arg(path, report.errorString())));
}
