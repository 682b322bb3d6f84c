#pragma once

#include "core/AreaCode.h"
#include "core/CodeList.h"
#include "core/KData.h"

#include <QString>
#include <QStringList>

#include <vector>

// The tally of one batch run of the area-code lookup: what each lookup gave, the codes it
// learnt, when failures end the run, and how its end is told. The model drives the lookups
// and the dialog; this keeps what they did.
class TAreaCodeRun {
public:
    // A run stops after this many failed lookups in a row: the geocoder is down or refuses us.
    static constexpr int FailuresInARow = 3;
    // The end message names at most this many stations of each kind.
    static constexpr int NamesShown = 10;

    // Counts the lookup of `rec` (named `name` in messages) that ended with `outcome`; `rec`
    // has the codes it found. True when the run must stop: too many failures in a row.
    bool Count(const TLookupOutcome& outcome, const TKDataRec& rec, const QString& name);

    int Found() const { return m_found; }
    int NotFound() const { return m_notFound; }
    int Failed() const { return m_failed; }
    int Lookups() const { return m_found + m_notFound + m_failed; }
    bool StoppedByFailures() const { return m_stoppedByFailures; }
    // The codes found, in the order of the lookups, for the learnt list.
    const std::vector<TCodeRec>& Learnt() const { return m_learnt; }

    // The address of the geocoder asked, for messages.
    QString Geocoder;

    // The end of a run that looked something up or was stopped (`stopped`): the status line,
    // and the message, which names the stations without a code.
    QString StatusLine(bool stopped) const;
    QString Message(bool stopped) const;

private:
    QString FailureText() const;

    int m_found = 0;
    int m_notFound = 0;
    int m_failed = 0;
    int m_failedInARow = 0;
    bool m_stoppedByFailures = false;
    TLookupOutcome m_lastFailure;
    QStringList m_notFoundNames;
    QStringList m_failedNames;
    std::vector<TCodeRec> m_learnt;
};
