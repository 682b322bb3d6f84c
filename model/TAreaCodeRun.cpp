/*
 * Tallies the outcomes of successive lookups, decides when a streak of failures ends the run, and
 * words the result for the operator. Count feeds the counters, the name lists and the learnt
 * codes; the texts are built from them on demand and change nothing.
 */
#include "model/TAreaCodeRun.h"

namespace {
// An empty list adds no line at all. With 12 names and NamesShown = 10, the line gives the count
// 12, the first ten names and a tail for the other 2.
QString Names(const QString& caption, const QStringList& names) {
    if (names.isEmpty())
        return QString();
    QString text = QStringLiteral("\n%1 (%2): ").arg(caption).arg(names.size()) +
                   names.mid(0, TAreaCodeRun::NamesShown).join(QStringLiteral("、"));
    if (names.size() > TAreaCodeRun::NamesShown)
        text += QStringLiteral(" ほか %1 点").arg(names.size() - TAreaCodeRun::NamesShown);
    return text;
}
} // namespace

bool TAreaCodeRun::Count(const TLookupOutcome& outcome, const TKDataRec& rec, const QString& name) {
    switch (outcome.Kind) {
    case TLookupOutcome::loFound:
        ++m_found;
        m_failedInARow = 0;
        m_learnt.push_back({rec.SKeido, rec.SIdo, rec.AreaCode, rec.PrefCode});
        break;
    case TLookupOutcome::loNotFound:
        ++m_notFound;
        // An answer without a code still shows that the geocoder responds, so it ends the streak
        // just as a find does.
        m_failedInARow = 0;
        m_notFoundNames << name;
        break;
    case TLookupOutcome::loFailed:
    case TLookupOutcome::loTimedOut:
        ++m_failed;
        ++m_failedInARow;
        m_lastFailure = outcome;
        m_failedNames << name;
        break;
    }
    // The streak decides, not the total: failed, failed, found, failed leaves it at 1 and the run
    // goes on.
    if (m_failedInARow >= FailuresInARow)
        m_stoppedByFailures = true;
    return m_stoppedByFailures;
}

QString TAreaCodeRun::FailureText() const {
    const QString where = Geocoder.isEmpty() ? QStringLiteral("ジオコーダー")
                                             : QStringLiteral("ジオコーダー ") + Geocoder;
    return where + QStringLiteral(": ") + m_lastFailure.Text;
}

QString TAreaCodeRun::StatusLine(bool stopped) const {
    QString text = QStringLiteral("地域コード: 見つかった %1、見つからない %2、失敗 %3")
                       .arg(m_found)
                       .arg(m_notFound)
                       .arg(m_failed);
    // One reason is told, the streak first. A stopped run that had a failure names the last
    // failure; the plain stop text appears only when nothing failed.
    if (m_stoppedByFailures)
        text += QStringLiteral("。%1 回続けて失敗したので中止しました (%2)")
                    .arg(FailuresInARow)
                    .arg(FailureText());
    else if (m_failed > 0)
        text += QStringLiteral("。最後の失敗: ") + FailureText();
    else if (stopped)
        text += QStringLiteral("。中止しました");
    return text;
}

QString TAreaCodeRun::Message(bool stopped) const {
    return StatusLine(stopped) + Names(QStringLiteral("見つからない観測点"), m_notFoundNames) +
           Names(QStringLiteral("失敗した観測点"), m_failedNames);
}
