#pragma once

#include "core/AreaCode.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// The area-code run's dialog where there is no browser for the page: what the batch is doing
// (the station, the wait for the geocoder's answer, the pause before the next lookup), the
// result of every lookup, and "中止".
class TAreaCodeProgressForm : public QDialog {
    Q_OBJECT
public:
    // `askYesNo` asks whether to stop when the operator closes the dialog (empty: No).
    TAreaCodeProgressForm(QWidget* owner, const QString& geocoder,
                          std::function<bool(const QString&)> askYesNo);

    // The station being looked up, `n` of `count`.
    void ShowStation(int n, int count, const QString& name, const QString& pref);
    // The seconds left of the wait for an answer; 0 when it is over.
    void ShowWaiting(int seconds);
    // The seconds left of a pause between lookups; 0 when none.
    void ShowPause(int seconds);
    // The lookup of `lon` `lat` ended so: its row, and the last result above the list.
    void ShowResult(const QString& lon, const QString& lat, int32_t areaCode, int32_t prefCode,
                    const QString& address, const TLookupOutcome& outcome);
    // The run is stopping.
    void ShowStopping();
    // Called when the operator asks the dialog to stop the run; empty when no run is going.
    std::function<void()> StopRequested;

    QLabel* GeocoderLabel;
    QLabel* StationLabel;
    QProgressBar* Progress;
    QLabel* CountdownLabel;
    QLabel* ResultLabel;
    QTreeWidget* ListView1;
    QPushButton* StopButton;

    // During a run, closing the dialog or Escape asks whether to stop the run.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool AskToStop();

    std::function<bool(const QString&)> m_askYesNo;
    QString m_station;
    bool m_stopping = false;
};
