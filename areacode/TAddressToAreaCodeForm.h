#pragma once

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
    bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
               int32_t& prefCode) override;
    void BtnSNGetDetailsClick();
    void CaptionChanged(const QString& s);
    void GotoHere(const QString& lon, const QString& lat);
    QUrl PageUrl() const;

    // The dialog that the page's external object reports to; at most one at a time.
    static TAddressToAreaCodeForm* Current();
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

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void AddressBoxChange();
    void ShowError(const QString& prefix, const std::exception& e);

    bool TheFirst = true;
    std::unique_ptr<TAreaCode> AreaCode;
    IFormView* m_view;
    QString m_appDir;
    QUrlQuery m_pageQuery;
};
