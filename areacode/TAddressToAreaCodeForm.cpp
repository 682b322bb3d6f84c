#include "areacode/TAddressToAreaCodeForm.h"

#include "areacode/Automation.h"
#include "areacode/AutomationObjects.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/FormView.h"
#include "areacode/PageReport.h"
#include "areacode/TTimeOut.h"
#include "areacode/TWebBrowser.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

namespace {
QPointer<TAddressToAreaCodeForm> g_current;

// The external object of the page: the application, and the current dialog's caption, whose
// writes are the page's reports.
const TWrapperClass PageBridgeApplicationWrapper{
    QStringLiteral("TApplicationWrapper"),
    &Wrappers::TObjectWrapper,
    {[] {
         TAutoMember m;
         m.Name = QStringLiteral("Application");
         m.Call = [](TObjectWrapper&, const QVariantList&) {
             return ObjectValue(QCoreApplication::instance());
         };
         return m;
     }(),
     [] {
         TAutoMember m;
         m.Name = QStringLiteral("Caption");
         m.Call = [](TObjectWrapper&, const QVariantList&) -> QVariant {
             return g_current ? g_current->windowTitle() : QString();
         };
         m.Write = [](TObjectWrapper&, const QVariant& v) {
             const QString text = ConvertArgument(v, TAutoType::Text).toString();
             if (g_current)
                 g_current->CaptionChanged(text);
         };
         return m;
     }()},
    {}};

// A labelled edit box: the label stands at its left.
QLineEdit* LabeledEdit(QWidget* parent, const char* name, const QString& caption, int x, int y,
                       int w, int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, h);
    auto* label = new QLabel(caption, parent);
    label->adjustSize();
    label->move(x - 3 - label->width(), y + (h - label->height()) / 2);
    label->setBuddy(edit);
    return edit;
}
} // namespace

TAddressToAreaCodeForm* TAddressToAreaCodeForm::Current() {
    return g_current;
}

void TAddressToAreaCodeForm::SetCurrent(TAddressToAreaCodeForm* form) {
    g_current = form;
}

TAddressToAreaCodeForm::TAddressToAreaCodeForm(QWidget* owner, const QString& appDir,
                                               IFormView* view, const QUrlQuery& pageQuery)
    : QDialog(owner), m_view(view), m_appDir(appDir), m_pageQuery(pageQuery) {
    setObjectName(QStringLiteral("AddressToAreaCodeForm"));
    setWindowTitle(QStringLiteral("AddressToAreaCode"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(705, 455);
    setModal(false);

    Base = new QFrame(this);
    Base->setObjectName(QStringLiteral("Base"));
    Base->setFrameShape(QFrame::Box);
    Base->setGeometry(0, 8, 358, 442);
    WebBrowser1 = new TWebBrowser(Base);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(1, 1, 356, 440);

    BtnSNGetDetails = new QPushButton(QStringLiteral("詳細取得"), this);
    BtnSNGetDetails->setObjectName(QStringLiteral("BtnSNGetDetails"));
    BtnSNGetDetails->setGeometry(370, 8, 75, 25);
    connect(BtnSNGetDetails, &QPushButton::clicked, this, [this] { BtnSNGetDetailsClick(); });

    GroupBox4 = new QGroupBox(QStringLiteral("基礎データ"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setGeometry(370, 39, 324, 130);
    LongitudeBox = LabeledEdit(GroupBox4, "LongitudeBox", QStringLiteral("経度:"), 48, 22, 118, 21);
    LatitudeBox = LabeledEdit(GroupBox4, "LatitudeBox", QStringLiteral("緯度:"), 200, 22, 113, 21);
    AddressBox = LabeledEdit(GroupBox4, "AddressBox", QStringLiteral("住所:"), 48, 57, 265, 21);
    AreaCodeBox =
        LabeledEdit(GroupBox4, "AreaCodeBox", QStringLiteral("エリアコード:"), 94, 92, 59, 21);
    PrefCodeBox =
        LabeledEdit(GroupBox4, "PrefCodeBox", QStringLiteral("都道府県コード:"), 254, 92, 58, 21);
    connect(AddressBox, &QLineEdit::textChanged, this, [this] { AddressBoxChange(); });

    Label1 = new QLabel(QStringLiteral("検索結果"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(370, 184);
    ListView1 = new TListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(370, 200, 324, 247);
    ListView1->setHeaderLabels({QStringLiteral("経度・緯度"), QStringLiteral("AC"),
                                QStringLiteral("PC"), QStringLiteral("住所")});
    const int widths[] = {110, 40, 36, 112};
    for (int i = 0; i < 4; ++i)
        ListView1->setColumnWidth(i, widths[i]);

    // FormCreate
    TheFirst = true;
    AreaCode =
        std::make_unique<TAreaCode>(m_appDir + QStringLiteral("/AddressToAreaCode.txt"), m_view);

    WebBrowser1->SetExternal(PageUrl(), [] {
        return std::make_shared<TAutoObjectDispatch>(
            PageBridgeApplicationWrapper.Connect(QCoreApplication::instance()));
    });
    if (owner) {
        const QRect r = owner->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

TAddressToAreaCodeForm::~TAddressToAreaCodeForm() {
    if (g_current == this)
        g_current = nullptr;
}

QUrl TAddressToAreaCodeForm::PageUrl() const {
    QUrl url = QUrl::fromLocalFile(m_appDir + QStringLiteral("/PosToAddress.html"));
    url.setQuery(m_pageQuery);
    return url;
}

void TAddressToAreaCodeForm::ShowError(const QString& prefix, const std::exception& e) {
    if (m_view)
        m_view->ShowError(prefix + ErrorText(e));
}

void TAddressToAreaCodeForm::ShowLookup() {
    show();
}

void TAddressToAreaCodeForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TAddressToAreaCodeForm::FormShow() {
    if (!TheFirst)
        return;
    TheFirst = false;
    WebBrowser1->Navigate(PageUrl());
    setWindowTitle(QStringLiteral("AreaCode の取得"));
}

void TAddressToAreaCodeForm::GotoHere(const QString& lon, const QString& lat) {
    if (lon.isEmpty() || lat.isEmpty())
        return;
    // The texts go into page script: only plain numbers may.
    for (const QString& t : {lat, lon})
        if (!IsPlainDecimal(t))
            throw EVarnelo(QStringLiteral("'%1' is not a plain decimal number; the position was "
                                          "not sent to the page")
                               .arg(t));
    WebBrowser1->ExecJScript(QStringLiteral("gotoHere(") + lat + u',' + lon + u')');
}

void TAddressToAreaCodeForm::BtnSNGetDetailsClick() {
    try {
        AddressBox->clear();
        AreaCodeBox->clear();
        PrefCodeBox->clear();
        if (!LongitudeBox->text().isEmpty() && !LatitudeBox->text().isEmpty()) {
            GotoHere(LongitudeBox->text(), LatitudeBox->text());
            WebBrowser1->ExecJScript(QStringLiteral("codeLatLng()"));
        }
        TTimeOut timeOut(this);
        if (AddressBox->text().isEmpty()) {
            timeOut.Start(LookupSeconds);
            while (AddressBox->text().isEmpty() && !timeOut.IsTimeOut()) {
                QThread::msleep(10);
                QCoreApplication::processEvents();
            }
        }
        timeOut.Stop();
        // No address: no code, rather than the codes of the lookup before.
        if (TrimBlanks(AddressBox->text()).isEmpty()) {
            AreaCodeBox->setText(QStringLiteral("0"));
            PrefCodeBox->setText(QStringLiteral("0"));
            return;
        }
        AreaCode->setAddress(AddressBox->text());
        AreaCodeBox->setText(IntToStr(AreaCode->AreaCode()));
        PrefCodeBox->setText(IntToStr(AreaCode->PrefCode()));
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TAddressToAreaCodeForm.BtnSNGetDetailsClick: "), e);
    }
}

bool TAddressToAreaCodeForm::DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
                                   int32_t& prefCode) {
    try {
        LongitudeBox->setText(lon);
        LatitudeBox->setText(lat);
        BtnSNGetDetailsClick();
        areaCode = StrToInt(AreaCodeBox->text());
        prefCode = StrToInt(PrefCodeBox->text());
        auto* row = new QTreeWidgetItem(ListView1, {lon + u' ' + lat, AreaCodeBox->text(),
                                                    PrefCodeBox->text(), AddressBox->text()});
        ListView1->scrollToItem(row);
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TAddressToAreaCodeForm.DoNow: "), e);
        return false;
    }
}

void TAddressToAreaCodeForm::CaptionChanged(const QString& s) {
    try {
        const TPageReport r = ParsePageReport(s);
        if (r.Kind == TPageReport::prPosition) {
            LongitudeBox->setText(r.Lon);
            LatitudeBox->setText(r.Lat);
            AddressBox->clear();
        } else if (r.Kind == TPageReport::prAddress) {
            AddressBox->setText(r.Address);
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TAddressToAreaCodeForm.CaptionChanged: "), e);
    }
}

void TAddressToAreaCodeForm::AddressBoxChange() {
    const QString text = AddressBox->text();
    const QString normal =
        ReplaceAll(TrimBlanks(text), QStringLiteral("\u2212"), QStringLiteral("\uFF0D"));
    if (normal != text)
        AddressBox->setText(normal);
}
