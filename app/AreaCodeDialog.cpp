/*
 * Connects the model's batch to the reverse-geocoding dialog. Setup only stores a maker in the
 * model; when the maker is called, it reads the page's settings, builds the form and gives it to
 * an adapter that owns it. From then on the adapter passes the batch's calls to the form and
 * carries the form's stop request back to the batch.
 */
#include "app/AreaCodeDialog.h"

#include "areacode/Automation.h"
#include "areacode/PageSettings.h"
#include "areacode/TAddressToAreaCodeForm.h"
#include "core/Errors.h"
#include "core/Geocoder.h"
#include "model/TVarneloModel.h"

#include <QApplication>
#include <QUrlQuery>

void UseAreaCodeDialog(TVarneloModel& model, IFormView& view) {
    // A window that shows the model is what page script sees as Application.MainForm.
    if (auto* window = dynamic_cast<QWidget*>(&view))
        SetAutomationMainForm(window);
    // Runs later, when the model asks for a lookup, so `view` must still exist then: it is held by
    // reference.
    model.SetAreaCodeLookupMaker([&model, &view]() -> std::unique_ptr<IAreaCodeLookup> {
        // The cast also gives null for a plain QCoreApplication, under which Qt aborts the program
        // as soon as a widget is created.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EVarnelo(QStringLiteral("住所検索のダイアログにはウィンドウシステムが必要です"));
        const QUrlQuery query = AreaCodePageQuery(model.AppFile(QStringLiteral("Kyoshin.ini")));
        // Owned by the main window, and placed beside it.
        auto form = std::make_unique<TAddressToAreaCodeForm>(AutomationMainForm(), model.AppDir(),
                                                             PromptsOf(view), query);
        // Moving the unique_ptr below hands over ownership but leaves the form at the same
        // address, so this pointer stays good.
        TAddressToAreaCodeForm::SetCurrent(form.get());
        return std::make_unique<TAreaCodeDialogLookup>(std::move(form));
    });
}

TOperatorPrompts PromptsOf(IFormView& view) {
    return {[&view](const QString& text) { view.ShowError(text); },
            [&view](const QString& text) { return view.AskYesNo(text); }};
}

TAreaCodeDialogLookup::TAreaCodeDialogLookup(std::unique_ptr<TAddressToAreaCodeForm> form)
    : m_form(std::move(form)) {}

// Defined here, where the form's type is complete: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
TAreaCodeDialogLookup::~TAreaCodeDialogLookup() = default;

// The handler goes through `this`, so it calls whatever StopRequested holds when it fires. The
// else branch clears a handler left by an earlier showing.
void TAreaCodeDialogLookup::ShowLookup() {
    // The batch sets its stop before it shows the dialog; the dialog asks only during a run.
    if (StopRequested)
        m_form->StopRequested = [this] { StopRequested(); };
    else
        m_form->StopRequested = {};
    m_form->ShowLookup();
}

bool TAreaCodeDialogLookup::Ready() const {
    return m_form->Ready();
}

bool TAreaCodeDialogLookup::DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
                                  int32_t& prefCode) {
    return m_form->DoNow(lon, lat, areaCode, prefCode);
}

TLookupOutcome TAreaCodeDialogLookup::LastOutcome() const {
    return m_form->LastOutcome();
}

QString TAreaCodeDialogLookup::GeocoderAddress() const {
    return m_form->GeocoderAddress();
}

void TAreaCodeDialogLookup::ShowStation(int n, int count, const QString& name,
                                        const QString& pref) {
    m_form->ShowStation(n, count, name, pref);
}

void TAreaCodeDialogLookup::ShowPause(int seconds) {
    m_form->ShowPause(seconds);
}

void TAreaCodeDialogLookup::Stop() {
    m_form->Stop();
}

QUrlQuery AreaCodePageQuery(const QString& iniPath) {
    const TGeocoderSettings settings = ReadGeocoderSettings(iniPath);
    QList<QPair<QString, QString>> items;
    if (settings.Geocoder)
        items.append({QStringLiteral("geocoder"), *settings.Geocoder});
    if (settings.Tiles)
        items.append({QStringLiteral("tiles"), *settings.Tiles});
    return PageQuery(items);
}
