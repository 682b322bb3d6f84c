#pragma once

#include "core/AreaCode.h"
#include "model/IAreaCodeLookup.h"
#include "monitor/HttpClient.h"

#include <QString>

#include <functional>
#include <memory>

class IFormView;
class TVarneloModel;

// The batch's lookup without a browser: asks the reverse geocoder itself, as PosToAddress.html
// does, reads the answer as the page does and codes the address with the address table as
// the dialog does, so that both give the same codes and outcomes for the same answers. While
// it waits for an answer it handles events, so a stop ends the lookup at once.
class TDirectAreaCodeLookup : public IAreaCodeLookup {
public:
    // `geocoder` is asked; `showError` shows a message and `processEvents` handles the
    // window's events during a wait (either may be empty).
    TDirectAreaCodeLookup(const QString& appDir, QString geocoder,
                          std::function<void(const QString&)> showError,
                          std::function<void()> processEvents);
    ~TDirectAreaCodeLookup() override;

    // Nothing to load: ready at once.
    void ShowLookup() override {}
    bool Ready() const override { return true; }
    bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
               int32_t& prefCode) override;
    TLookupOutcome LastOutcome() const override { return m_outcome; }
    QString GeocoderAddress() const override { return m_geocoder; }
    void Stop() override { m_stopping = true; }

    // The address of the last lookup as the dialog's address box shows it (empty when the
    // geocoder gave none), and the codes its boxes show (0 and 0 without a code).
    const QString& LastAddress() const { return m_address; }
    int32_t LastAreaCode() const { return m_areaCode; }
    int32_t LastPrefCode() const { return m_prefCode; }

    // The page gives up on an answer after this many seconds.
    int AnswerSeconds = 15;
    // Told the seconds left while a lookup waits for its answer, and 0 when the wait is over.
    std::function<void(int)> Waiting;

private:
    TLookupOutcome Ask(const QString& lon, const QString& lat);
    void ShowError(const QString& text) const;

    QString m_geocoder;
    std::function<void(const QString&)> m_showError;
    std::function<void()> m_processEvents;
    std::unique_ptr<TAreaCode> m_matcher;
    THttpClient m_http;
    TLookupOutcome m_outcome;
    QString m_address;
    int32_t m_areaCode = 0;
    int32_t m_prefCode = 0;
    bool m_stopping = false;
};

// The geocoder of Kyoshin.ini at `iniPath` ([AreaCode] Geocoder=), the page's default when
// the key or the file is absent. Raises EVarnelo as ReadGeocoderSettings does.
QString GeocoderOf(const QString& iniPath);

// Makes the model's batch ask the geocoder directly, its messages and events through `view`,
// which must outlive the model's runs.
void UseDirectAreaCodeLookup(TVarneloModel& model, IFormView& view);
