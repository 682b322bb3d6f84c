/*
 * Finds area codes by asking a reverse geocoder over HTTP and matching the address it returns
 * against a local table. DoNow checks the coordinates, Ask sends the request, waits and reads the
 * answer, and the address, codes and outcome stay in members for the caller to read afterwards.
 * Events are handled during the wait, so Stop can arrive in the middle of DoNow. Its flag is not
 * cleared again, so a stopped object does no further lookups.
 */
#include "model/TDirectAreaCodeLookup.h"

#include "core/Errors.h"
#include "core/Geocoder.h"
#include "model/TVarneloModel.h"

#include <QDeadlineTimer>
#include <QUrl>

TDirectAreaCodeLookup::TDirectAreaCodeLookup(const QString& appDir, QString geocoder,
                                             std::function<void(const QString&)> showError,
                                             std::function<void()> processEvents)
    : m_geocoder(std::move(geocoder)), m_showError(std::move(showError)),
      m_processEvents(std::move(processEvents)) {
    // A load error is shown and not thrown, so construction goes on with the matcher as it is.
    m_matcher = std::make_unique<TAreaCode>(appDir + QStringLiteral("/AddressToAreaCode.txt"));
    if (!m_matcher->LoadError().isEmpty())
        ShowError(m_matcher->LoadError());
    // The wait below ends a lookup at its own time; these only back it up.
    m_http.Settings().ConnectTimeoutMs = 1000L * AnswerSeconds;
    // With the default of 15 seconds this is 20000 ms, five seconds beyond the deadline in Ask.
    // Both limits are taken at construction; changing AnswerSeconds later moves only the deadline.
    m_http.Settings().TotalTimeoutMs = 1000L * AnswerSeconds + 5000;
    // An answer of the geocoder is a few hundred bytes.
    m_http.Settings().MaxBodyBytes = 1 << 20;
}

TDirectAreaCodeLookup::~TDirectAreaCodeLookup() = default;

void TDirectAreaCodeLookup::ShowError(const QString& text) const {
    if (m_showError)
        m_showError(text);
}

// True means that the lookup reached an outcome, even a failed one, which LastOutcome then tells.
// False means that it was stopped or that an exception was shown.
bool TDirectAreaCodeLookup::DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
                                  int32_t& prefCode) {
    if (m_stopping)
        return false;
    try {
        // Cleared first, so that a lookup that ends early does not leave the address and codes of
        // the one before on show.
        m_address.clear();
        m_areaCode = m_prefCode = 0;
        if (lon.isEmpty() || lat.isEmpty()) {
            m_outcome = {TLookupOutcome::loFailed, QStringLiteral("経度か緯度がありません")};
        } else {
            // The texts go into the request: only plain numbers may.
            for (const QString& t : {lat, lon})
                if (!IsPlainDecimal(t))
                    throw EVarnelo(QStringLiteral("'%1' は10進の数値ではないため、位置を"
                                                  "ジオコーダに送りませんでした")
                                       .arg(t));
            m_outcome = Ask(lon, lat);
        }
        // Stop may have come during the wait in Ask. The outcome of a broken-off request must not
        // reach the caller's codes.
        if (m_stopping)
            return false;
        // A lookup that found no code leaves the caller's codes as they were.
        if (m_outcome.Kind == TLookupOutcome::loFound) {
            areaCode = m_areaCode;
            prefCode = m_prefCode;
        }
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("地域コードの検索: ") + ErrorText(e));
        return false;
    }
}

TLookupOutcome TDirectAreaCodeLookup::Ask(const QString& lon, const QString& lat) {
    // A browser encodes what an address may not hold as it stands, and drops its fragment.
    const QUrl url(GeocoderRequestUrl(m_geocoder, lon, lat));
    const QString scheme = url.scheme().toLower();
    // Any other scheme becomes a failed outcome with a clear text before a request is made.
    if (m_geocoder.isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {TLookupOutcome::loFailed,
                QStringLiteral("ジオコーダーの住所は http:// か https:// で始まります")};
    const QDeadlineTimer deadline(1000LL * AnswerSeconds);
    bool timedOut = false;
    int shown = -1;
    // Tells the client whether to go on waiting. Events are handled first because they are what
    // can set m_stopping, which is then seen in the same call.
    auto keepWaiting = [&] {
        if (m_processEvents)
            m_processEvents();
        if (m_stopping)
            return false;
        if (deadline.hasExpired()) {
            timedOut = true;
            return false;
        }
        // Rounded up, so that 14200 ms left gives (14200 + 999) / 1000 = 15 and the last second
        // still shows 1. Comparing with shown reports each second once, however often this is
        // called.
        const int left = static_cast<int>((deadline.remainingTime() + 999) / 1000);
        if (left != shown && Waiting)
            Waiting(shown = left);
        return true;
    };
    QByteArray body;
    try {
        body = m_http.Get(QString::fromLatin1(url.toEncoded(QUrl::RemoveFragment)), keepWaiting);
    } catch (const EHttpStatus& e) {
        return {TLookupOutcome::loFailed, QStringLiteral("HTTP %1").arg(e.Status())};
    } catch (const EVarnelo& e) {
        // A wait ended by the deadline arrives here as an exception too; timedOut tells it from a
        // network error and picks the no-answer text.
        if (timedOut)
            return {TLookupOutcome::loFailed, NoAnswerText(AnswerSeconds)};
        return {TLookupOutcome::loFailed, e.Message()};
    }
    if (Waiting && shown >= 0)
        Waiting(0);
    const TGeocoderReading reading = ReadGeocoderAnswer(body);
    if (reading.Kind == TGeocoderReading::grNoAddress)
        return {TLookupOutcome::loNotFound, reading.Text};
    if (reading.Kind == TGeocoderReading::grFailed)
        return {TLookupOutcome::loFailed, reading.Text};
    m_address = NormalAddress(reading.Text);
    QString matchError;
    TLookupOutcome outcome = CodeAddress(*m_matcher, m_address, &matchError);
    if (!matchError.isEmpty())
        ShowError(matchError);
    // Copied whatever the outcome, for the accessors; DoNow hands them to its caller only for
    // loFound.
    m_areaCode = m_matcher->AreaCode();
    m_prefCode = m_matcher->PrefCode();
    return outcome;
}

QString GeocoderOf(const QString& iniPath) {
    return ReadGeocoderSettings(iniPath).Geocoder.value_or(DefaultGeocoder());
}

void UseDirectAreaCodeLookup(TVarneloModel& model, IFormView& view) {
    // Kyoshin.ini is read when the maker runs, not when it is installed, so a changed geocoder
    // counts from the next lookup object on.
    model.SetAreaCodeLookupMaker([&model, &view]() -> std::unique_ptr<IAreaCodeLookup> {
        return std::make_unique<TDirectAreaCodeLookup>(
            model.AppDir(), GeocoderOf(model.AppFile(QStringLiteral("Kyoshin.ini"))),
            [&view](const QString& text) { view.ShowError(text); },
            [&view] { view.ProcessEvents(); });
    });
}
