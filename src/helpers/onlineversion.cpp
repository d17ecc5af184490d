/*
 * Fetches the version file from the download host, takes the version text from its XML, and parses
 * and compares versions. VersionFileFetch sends one GET and collects the body up to kMaxBytes. It
 * emits finished at most once: with the version it found, or with kNoVersion on a timeout, an
 * oversized body, a network or HTTP error, or unusable XML. After finish or abort it does nothing
 * more. versionFromXml takes only a Version child of an Orvik root, parseVersion splits the dotted
 * parts, and isNewerVersion compares them one by one.
 */
#include "helpers/onlineversion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace orvikweb {

namespace {

// A function-local static, so the test override is empty until it is set and exists before its
// first use.
QUrl& versionFileUrlOverride()
{
    static QUrl url;
    return url;
}

QUrl httpsUrl(const char* host, const QString& path)
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(QString::fromLatin1(host));
    url.setPath(path);
    return url;
}

} // namespace

QUrl versionFileUrl()
{
    // An empty URL means no override was set.
    if (!versionFileUrlOverride().isEmpty())
        return versionFileUrlOverride();
    return httpsUrl(kDownloadHost, u"/orvik/download/versionorvik.xml"_s);
}

QUrl setupDownloadUrl()
{
    return httpsUrl(kDownloadHost, u"/orvik/download/Orvik2Setup.exe"_s);
}

QUrl webSiteUrl()
{
    return httpsUrl(kWebSiteHost, u"/"_s);
}

QString webSiteHost()
{
    return QString::fromLatin1(kWebSiteHost);
}

void setVersionFileUrlForTesting(const QUrl& url)
{
    versionFileUrlOverride() = url;
}

} // namespace orvikweb

QString versionFromXml(QByteArrayView content)
{
    const QString none = QString::fromLatin1(kNoVersion);
    // The reader reads the bytes where they lie. Every token passes through this
    // loop, the version's own too: a declaration or an entity anywhere is seen.
    QXmlStreamReader xml(QByteArray::fromRawData(content.data(), content.size()));
    QString version;
    bool found = false;
    bool inVersion = false;
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return none;
        case QXmlStreamReader::StartElement:
            // Only an Orvik root is accepted. Version counts only as the root's direct child: in
            // "<Orvik><Info><Version>" it sits at depth 3 and is not taken.
            if (depth == 0 && xml.name() != u"Orvik"_s)
                return none;
            ++depth;
            // Only the first Version child is taken; any later one is ignored.
            if (depth == 2 && !found && xml.name() == u"Version"_s)
                found = inVersion = true;
            break;
        case QXmlStreamReader::EndElement:
            // The end of the element at depth 2 closes the version; elements nested inside it sit
            // at depth 3, so their text is still collected.
            if (depth == 2)
                inVersion = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // The text of the element and of any element within it.
            if (inVersion)
                version += xml.text();
            break;
        default:
            break;
        }
    }
    // The whole document must be well-formed, also after the version.
    if (xml.hasError() || !found)
        return none;
    return version.trimmed();
}

namespace {

// A whole decimal integer with an optional sign that fits 32 bits, as the
// window library's conversion reads it; nothing else.
std::optional<qint64> readInteger(QStringView text)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    if (at == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Reading stops once the value passes 2^31, so a long digit string can't overflow.
        // 2147483648 itself is let through so that "-2147483648" can still be read.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

} // namespace

TDateiVersionInfo parseVersion(const QString& text)
{
    TDateiVersionInfo version;
    std::uint16_t* parts[] = {&version.Major, &version.Minor, &version.Release};
    QStringView rest(text);
    for (std::uint16_t* part : parts) {
        const qsizetype dot = rest.indexOf(u'.');
        // A part without a following "." reads as the empty part.
        const std::optional<qint64> value = readInteger(dot < 0 ? QStringView() : rest.first(dot));
        // A part that fails stops the parse; parts read so far are kept and the rest keep their
        // initial values. Example: for "1.2", Major becomes 1, but Minor reads "" (no dot follows
        // "2") and fails.
        if (!value)
            return version;
        *part = std::uint16_t(quint64(*value) & 0xFFFFu);
        rest = rest.sliced(dot + 1);
    }
    if (const std::optional<qint64> build = readInteger(rest))
        version.Build = std::uint16_t(quint64(*build) & 0xFFFFu);
    return version;
}

// Parts are compared in order from Major down; equal versions give false.
bool isNewerVersion(const TDateiVersionInfo& online, const TDateiVersionInfo& installed)
{
    if (online.Major != installed.Major)
        return online.Major > installed.Major;
    if (online.Minor != installed.Minor)
        return online.Minor > installed.Minor;
    if (online.Release != installed.Release)
        return online.Release > installed.Release;
    return online.Build > installed.Build;
}

namespace {

int& timeoutOverride()
{
    static int ms = 0;
    return ms;
}

} // namespace

void VersionFileFetch::setTimeoutForTesting(int ms)
{
    timeoutOverride() = ms;
}

VersionFileFetch::VersionFileFetch(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_timeout.setSingleShot(true);
    // When time runs out the fetch ends with kNoVersion.
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(QString::fromLatin1(kNoVersion)); });
}

VersionFileFetch::~VersionFileFetch()
{
    dropReply();
}

void VersionFileFetch::start()
{
    // Only one fetch per object: calls made during a fetch, or after it has finished or been
    // aborted, do nothing.
    if (m_reply || m_done)
        return;
    QNetworkRequest request(orvikweb::versionFileUrl());
    // Never from HTTPS down to HTTP, and not round in circles.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    // The cache is bypassed so that a stored copy of the version file is never reported.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &VersionFileFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &VersionFileFetch::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::finished, this, &VersionFileFetch::onReplyFinished);
    // One timer covers the whole fetch, redirects and body included.
    m_timeout.start(timeoutOverride() > 0 ? timeoutOverride() : kTimeoutMs);
}

void VersionFileFetch::abort()
{
    // m_done is set first, so finish, and with it finished, never runs after an abort.
    m_done = true;
    m_timeout.stop();
    dropReply();
}

void VersionFileFetch::onMetaDataChanged()
{
    if (!m_reply)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // A length announced in the headers that exceeds the limit ends the fetch before any body is
    // read; without that header, onReadyRead enforces the limit.
    if (length.isValid() && length.toLongLong() > kMaxBytes)
        finish(QString::fromLatin1(kNoVersion));
}

void VersionFileFetch::onReadyRead()
{
    if (!m_reply)
        return;
    // At most one byte past the limit is read, which is enough to see that the body is too long
    // without buffering more.
    m_body += m_reply->read(kMaxBytes + 1 - m_body.size());
    if (m_body.size() > kMaxBytes)
        finish(QString::fromLatin1(kNoVersion));
}

void VersionFileFetch::onReplyFinished()
{
    if (!m_reply)
        return;
    // Collects any data still unread; if it exceeded the limit, finish has already run and m_done
    // is set.
    onReadyRead();
    if (m_done)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status reads as 0 and so counts as a failure, as does any status
    // outside 200 to 299.
    if (m_reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        finish(QString::fromLatin1(kNoVersion));
        return;
    }
    finish(versionFromXml(m_body));
}

void VersionFileFetch::finish(const QString& version)
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    // The reply is dropped and the body cleared before the signal, so a slot receiving it finds no
    // fetch still running.
    dropReply();
    m_body.clear();
    emit finished(version);
}

void VersionFileFetch::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // Disconnecting first keeps the finished signal raised by abort from reaching onReplyFinished.
    // deleteLater is used because this may run inside one of the reply's own signals.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
