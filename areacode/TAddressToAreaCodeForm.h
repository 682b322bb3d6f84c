#pragma once

#include "areacode/PageReport.h"
#include "core/AreaCode.h"

#include <QDialog>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QFrame;
class QLabel;
class TListView;
class TWebBrowser;

// How the dialog speaks to the operator: its errors, and its one question (Yes is true).
// Either may be left empty: errors then go unseen and the question reads No.
struct TOperatorPrompts {
    std::function<void(const QString&)> ShowError;
    std::function<bool(const QString&)> AskYesNo;
};

// The reverse-geocoding dialog: shows PosToAddress.html of the program directory, sends it a
// position, takes its report back through the external object and codes the address. It is
// the batch's lookup through an adapter in app/, which alone joins it to the model.
class TAddressToAreaCodeForm : public QDialog {
    Q_OBJECT
public:
    // `prompts` show the messages; `pageQuery` goes to the page (its geocoder and tile addresses).
    TAddressToAreaCodeForm(QWidget* owner, const QString& appDir, TOperatorPrompts prompts,
                           const QUrlQuery& pageQuery = {});
    ~TAddressToAreaCodeForm() override;

    // Shows the dialog without making it modal; its first showing starts loading the page.
    void ShowLookup();
    // The page has reported that it is ready for lookups.
    bool Ready() const { return m_ready; }
    // Looks a position up. Sets both codes only when it found a code (TLookupOutcome::loFound)
    // and returns true; returns false after showing why when the lookup could not be run.
    bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode, int32_t& prefCode);
    // How the last DoNow that returned true ended.
    TLookupOutcome LastOutcome() const { return m_outcome; }
    // The address of the geocoder that the page asks, for messages.
    QString GeocoderAddress() const;
    // What the batch is doing: the station being looked up (`n` of `count`), then the seconds
    // left of a pause between lookups (0 when none).
    void ShowStation(int n, int count, const QString& name, const QString& pref);
    void ShowPause(int seconds);
    // The run is stopping: the lookup under way ends at once, and the dialog says so.
    void Stop();
    // Called when the operator asks the dialog to stop the run; empty when no run is going.
    std::function<void()> StopRequested;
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
    TOperatorPrompts m_prompts;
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
