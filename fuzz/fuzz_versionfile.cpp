// Any answer of the version server: the version file reader gives the version
// text only for a well-formed document without a document type declaration,
// and "0.0.0.0" for every other shape; the version text reader takes whatever
// comes back, or any bytes at all.

#include "helpers/onlineversion.h"

#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

bool wellFormedWithoutDtd(QByteArrayView bytes)
{
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), bytes.size()));
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return false;
    }
    return !xml.hasError();
}

void checkOrder(const TDateiVersionInfo& a, const TDateiVersionInfo& b)
{
    if (isNewerVersion(a, b) && isNewerVersion(b, a))
        std::abort();
    if (a == b && isNewerVersion(a, b))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString version = versionFromXml(bytes);
    if (version != QString::fromLatin1(kNoVersion)) {
        if (!wellFormedWithoutDtd(bytes))
            std::abort();
        if (!bytes.contains("Orvik") || !bytes.contains("Version"))
            std::abort();
    }
    const TDateiVersionInfo fromFile = parseVersion(version);
    const TDateiVersionInfo fromBytes = parseVersion(QString::fromUtf8(bytes));
    if (parseVersion(version) != fromFile)
        std::abort();
    checkOrder(fromFile, fromBytes);
    checkOrder(fromBytes, TDateiVersionInfo{2, 0, 0, 10});
    return 0;
}
