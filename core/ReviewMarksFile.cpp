#include "core/ReviewMarksFile.h"

#include "core/Convert.h"
#include "core/TextFile.h"

#include <QCryptographicHash>
#include <QStringBuilder>

namespace {
// The second form adds the fit's sureness and risk before the code, the third a last line with
// the digest of the lines before it, so that a changed byte is told; the first two still load.
const QString kHeader = QStringLiteral("Varnelo review marks 3");
const QString kSecondHeader = QStringLiteral("Varnelo review marks 2");
const QString kFirstHeader = QStringLiteral("Varnelo review marks 1");
const QString kCheckName = QStringLiteral("check,sha256,");
const QString kDigestName = QStringLiteral("sha256");

QString Digest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The digest of the first `count` lines as UTF-8, LF after each.
QString LinesDigest(const QStringList& lines, qsizetype count) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qsizetype i = 0; i < count; ++i) {
        hash.addData(lines[i].toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A whole number from `low` to `high`, written plainly (no sign, blank or leading zero);
// nothing else. Read without a copy of the text: a load reads seven of them a spot.
std::optional<int32_t> Number(QStringView text, int32_t low, int32_t high) {
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text[0] == u'0'))
        return std::nullopt;
    int32_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}
// A station code that the file can hold again: no control character, and Shift_JIS for the rest.
bool Storable(QStringView code) {
    bool plain = true;
    for (const QChar c : code) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
        plain = plain && c.unicode() < 0x80;
    }
    if (plain)
        return true;
    try {
        (void)EncodeCp932(code.toString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

QString ReviewMarksFileName(const QString& tableFileName) {
    return tableFileName + QStringLiteral(".review");
}

QStringList MakeReviewMarksLines(const QByteArray& tableBytes, const TKDataList& list,
                                 const std::function<bool(const TKDataRec&)>& reviewed) {
    QStringList lines;
    lines.reserve(list.Count() + 2);
    lines << kHeader << kDigestName + u',' + Digest(tableBytes) + u',' + IntToStr(list.Count());
    // One allocation a line: the builder sizes the whole line first.
    for (const TKDataRec* s : list)
        lines << (IntToStr(s->KMType) % u',' % s->SKeido % u',' % s->SIdo % u',' %
                  IntToStr(s->PixelSource) % u',' % Flag(s->FitDoubt) % u',' %
                  IntToStr(s->ReviewMarks) % u',' % Flag(reviewed && reviewed(*s)) % u',' %
                  Flag(s->FitSure) % u',' % IntToStr(s->FitRisk) % u',' % s->Code);
    lines << kCheckName + LinesDigest(lines, lines.size());
    return lines;
}

namespace {
// The spots of the table in list order, however they are held.
using TSpotAt = std::function<const TKDataRec&(int)>;

std::optional<std::vector<TReviewState>>
ReadMarks(const QStringList& lines, const QByteArray& tableBytes, int count, const TSpotAt& spotAt);
} // namespace

std::optional<std::vector<TReviewState>>
ReadReviewMarks(const QStringList& lines, const QByteArray& tableBytes, const TKDataList& list) {
    return ReadMarks(lines, tableBytes, list.Count(),
                     [&](int i) -> const TKDataRec& { return *list[i]; });
}

std::optional<std::vector<TReviewState>>
ReadReviewMarks(const QStringList& lines, const QByteArray& tableBytes,
                const std::vector<std::unique_ptr<TKDataRec>>& rows) {
    return ReadMarks(lines, tableBytes, int(rows.size()),
                     [&](int i) -> const TKDataRec& { return *rows[size_t(i)]; });
}

namespace {
std::optional<std::vector<TReviewState>> ReadMarks(const QStringList& lines,
                                                   const QByteArray& tableBytes, int count,
                                                   const TSpotAt& spotAt) {
    const bool checked = !lines.isEmpty() && lines[0] == kHeader;
    const bool withFit = checked || (!lines.isEmpty() && lines[0] == kSecondHeader);
    if (lines.size() != count + (checked ? 3 : 2) || (!withFit && lines[0] != kFirstHeader) ||
        lines[1] != kDigestName + u',' + Digest(tableBytes) + u',' + IntToStr(count) ||
        (checked && lines.last() != kCheckName + LinesDigest(lines, lines.size() - 1)))
        return std::nullopt;
    std::vector<TReviewState> marks;
    marks.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const TKDataRec& s = spotAt(i);
        QStringView line(lines[i + 2]);
        // The spot's own key first: the table file read must still be the one written.
        if (Number(NextField(line), 0, 255) != int32_t(s.KMType) || NextField(line) != s.SKeido ||
            NextField(line) != s.SIdo)
            return std::nullopt;
        const auto source = Number(NextField(line), psComputed, psCarried);
        const auto doubt = Number(NextField(line), 0, 1);
        const auto bits = Number(NextField(line), 0, rmCentred | rmNewStation | rmResurveyed);
        const auto accepted = Number(NextField(line), 0, 1);
        if (!source || !doubt || !bits || !accepted)
            return std::nullopt;
        std::optional<int32_t> sure = 0, risk = 0;
        if (withFit) {
            sure = Number(NextField(line), 0, 1);
            risk = Number(NextField(line), 0, 255);
            if (!sure || !risk)
                return std::nullopt;
        }
        // The code goes into every later marks file: one that Shift_JIS lacks would make each
        // save fail, and the same marks would load again.
        if (!Storable(line))
            return std::nullopt;
        marks.push_back({TPixelSource(*source), *doubt != 0, uint8_t(*bits), *accepted != 0,
                         line.toString(), *sure != 0, uint8_t(*risk)});
    }
    return marks;
}
} // namespace
