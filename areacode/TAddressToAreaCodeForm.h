#pragma once

#include "areacode/PageReport.h"
#include "core/AreaCode.h"
#include "core/IAreaCodeLookup.h"

#include <QDialog>
#include <QUrlQuery>

#include <memory>

class IFormView;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QFrame;
class QLabel;
class TListView;
class TWebBrowser;

// The reverse-geocoding dialog: shows PosToAddress.html of the program directory, sends it a
// position, takes its report back through the external object and codes the address.
class TAddressToAreaCodeForm : public QDialog, public IAreaCodeLookup {
    Q_OBJECT
public:
    // `view` shows the messages; `pageQuery` goes to the page (its geocoder and tile addresses).
    TAddressToAreaCodeForm(QWidget* owner, const QString& appDir, IFormView* view,
                           const QUrlQuery& pageQuery = {});
    ~TAddressToAreaCodeForm() override;

    void ShowLookup() override;
    bool Ready() const override { return m_ready; }
    bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
               int32_t& prefCode) override;
    TLookupOutcome LastOutcome() const override { return m_outcome; }
    QString GeocoderAddress() const override;
    void ShowStation(int n, int count, const QString& name, const QString& pref) override;
    void ShowPause(int seconds) override;
    void Stop() override;
    void BtnSNGetDetailsClick();
    void CaptionChanged(const QString& s);
    void GotoHere(const QString& lon, const QString& lat);
    QUrl PageUrl() const;

    // The dialog that the page's external object reports to; at most one at a time.
    static void SetCurrent(TAddressToAreaCodeForm* form);

    // The longest wait for the page's report, in seconds.
    int LookupSeconds = 20;

    QFrame* Base;
    TWebBrowser* WebBrowser1;
    QPushButton* BtnSNGetDetails;
    QGroupBox* GroupBox4;
    QLineEdit* LongitudeBox;
    QLineEdit* LatitudeBox;
    QLineEdit* AddressBox;
    QLineEdit* AreaCodeBox;
    QLineEdit* PrefCodeBox;
    QLabel* Label1;
    TListView* ListView1;
    // What the batch is doing: the station, the seconds left, the last result.
    QLabel* StationLabel;
    QLabel* CountdownLabel;
    QLabel* ResultLabel;

    // During a run, closing the dialog or Escape asks whether to stop the run.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormShow();
    void AddressBoxChange();
    void ShowError(const QString& prefix, const std::exception& e);
    // The outcome of the lookup that has just ended, from its report and the matcher.
    TLookupOutcome EndLookup();
    void ShowOutcome(const TLookupOutcome& outcome);
    // True when the operator wants the dialog to close.
    bool AskToStop();

    bool TheFirst = true;
    std::unique_ptr<TAreaCode> AreaCode;
    IFormView* m_view;
    QString m_appDir;
    QUrlQuery m_pageQuery;
    bool m_ready = false;
    QString m_pageGeocoder;
    // The page's "n:" or "e:" report that ended the running lookup.
    TPageReport::TKind m_ended = TPageReport::prNone;
    QString m_endedText;
    TLookupOutcome m_outcome;
    // The station of the lookup under way, as the batch names it.
    QString m_station;
    // The run is stopping: no lookup waits any longer.
    bool m_stopping = false;
};
