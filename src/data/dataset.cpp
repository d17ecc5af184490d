#include "data/dataset.h"

#include "data/databaseerror.h"
#include "data/filterexpression.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

[[noreturn]] void throwSqlError(const QString& what, const QSqlError& error)
{
    throw databaseError(what, error);
}

void execOrThrow(QSqlQuery& query, const QString& what)
{
    if (!query.exec())
        throwSqlError(what, query.lastError());
}

// A failed preparation must be raised at once: executing afterwards would
// replace the engine's error (a damaged file, say) with a parameter mismatch.
void prepareOrThrow(QSqlQuery& query, const QString& text, const QString& what)
{
    if (!query.prepare(text))
        throwSqlError(what, query.lastError());
}

// Cuts a text to a number of characters without splitting a surrogate pair.
QString cutToWidth(const QString& text, int width)
{
    if (width <= 0 || text.size() <= width)
        return text;
    qsizetype cut = width;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

const QString kDateFormat = u"yyyy-MM-dd"_s;

} // namespace

QString sqlTypeFor(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::AutoInc:
        return u"INTEGER PRIMARY KEY AUTOINCREMENT"_s;
    case FieldType::Integer:
        return u"INTEGER"_s;
    case FieldType::Smallint:
        return u"SMALLINT"_s;
    case FieldType::Float:
        return u"FLOAT"_s;
    case FieldType::String:
        return u"VARCHAR(%1)"_s.arg(field.width);
    case FieldType::Memo:
        return u"TEXT"_s;
    case FieldType::Boolean:
        return u"BOOLEAN"_s;
    case FieldType::Date:
        return u"DATE"_s;
    }
    return {};
}

bool fieldTypeFromSql(const QString& declared, bool primaryKey, FieldDef& out)
{
    const QString type = declared.trimmed().toUpper();
    out.width = 0;
    static const QRegularExpression varchar(u"^VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)$"_s);
    if (type == u"INTEGER"_s)
        out.type = primaryKey ? FieldType::AutoInc : FieldType::Integer;
    else if (type == u"SMALLINT"_s)
        out.type = FieldType::Smallint;
    else if (type == u"FLOAT"_s)
        out.type = FieldType::Float;
    else if (type == u"TEXT"_s)
        out.type = FieldType::Memo;
    else if (type == u"BOOLEAN"_s)
        out.type = FieldType::Boolean;
    else if (type == u"DATE"_s)
        out.type = FieldType::Date;
    else if (const auto m = varchar.match(type); m.hasMatch()) {
        out.type = FieldType::String;
        out.width = m.captured(1).toInt();
    } else {
        return false;
    }
    return true;
}

QString sqliteIndexName(const QString& table, const QString& index)
{
    return table + u'_' + index;
}

// ---------------------------------------------------------------------------

DataSetDatabase::DataSetDatabase(QObject* parent)
    : QObject(parent), m_connectionName(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

DataSetDatabase::~DataSetDatabase()
{
    disconnect();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void DataSetDatabase::setFileName(const QString& fileName)
{
    if (connected())
        throw DataSetError(u"Der Dateiname einer geöffneten Datenbank kann nicht geändert werden."_s);
    m_fileName = fileName;
}

void DataSetDatabase::connect()
{
    if (connected())
        return;
    // QSQLITE would create a missing file; an absent database must stay absent.
    if (!QFileInfo(m_fileName).isFile())
        throw DataSetError(u"Die Datenbankdatei „%1“ wurde nicht gefunden."_s.arg(m_fileName));
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    m_db.setDatabaseName(m_fileName);
    if (!m_db.open())
        throwSqlError(u"Die Datenbank konnte nicht geöffnet werden"_s, m_db.lastError());
    QSqlQuery pragma(m_db);
    pragma.exec(u"PRAGMA foreign_keys = OFF"_s);
}

void DataSetDatabase::disconnect()
{
    if (!connected())
        return;
    emit aboutToDisconnect();
    if (m_inTransaction)
        rollback();
    m_db.close();
}

bool DataSetDatabase::connected() const
{
    return m_db.isValid() && m_db.isOpen();
}

void DataSetDatabase::beginTransaction()
{
    if (!m_db.transaction())
        throwSqlError(u"Transaktion konnte nicht begonnen werden"_s, m_db.lastError());
    m_inTransaction = true;
}

void DataSetDatabase::commit()
{
    if (!m_db.commit())
        throwSqlError(u"Transaktion konnte nicht abgeschlossen werden"_s, m_db.lastError());
    m_inTransaction = false;
}

void DataSetDatabase::rollback()
{
    m_db.rollback();
    m_inTransaction = false;
}

DataSetTransaction::DataSetTransaction(DataSetDatabase& db) : m_db(db)
{
    m_db.beginTransaction();
}

DataSetTransaction::~DataSetTransaction()
{
    if (!m_done && m_db.inTransaction())
        m_db.rollback();
}

void DataSetTransaction::commit()
{
    m_db.commit();
    m_done = true;
}

// ---------------------------------------------------------------------------

QVariant DataSetField::value() const
{
    if (m_table->m_state == DataSetTable::State::Edit || m_table->m_state == DataSetTable::State::Insert)
        return m_table->m_buffer.value(m_index);
    m_table->requireActive();
    if (m_table->isEmpty())
        return {};
    return m_table->currentValues().value(m_index);
}

bool DataSetField::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString DataSetField::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (m_def.type == FieldType::Date)
        return v.toDate().toString(u"dd.MM.yyyy"_s);
    if (m_def.type == FieldType::Boolean)
        return v.toBool() ? u"True"_s : u"False"_s;
    return v.toString();
}

int DataSetField::asInteger() const
{
    return value().toInt();
}

double DataSetField::asFloat() const
{
    return value().toDouble();
}

bool DataSetField::asBoolean() const
{
    return value().toBool();
}

QDate DataSetField::asDate() const
{
    return value().toDate();
}

void DataSetField::setValue(const QVariant& value)
{
    m_table->setFieldValue(m_index, value);
}

// ---------------------------------------------------------------------------

DataSetTable::DataSetTable(DataSetDatabase* database, const QString& tableName, QObject* parent)
    : QObject(parent), m_database(database), m_tableName(tableName)
{
    connect(m_database, &DataSetDatabase::aboutToDisconnect, this, &DataSetTable::close);
}

DataSetTable::~DataSetTable() = default;

DataSetField* DataSetTable::addField(const FieldDef& def)
{
    if (active())
        throw DataSetError(u"Felder können einer geöffneten Tabelle nicht hinzugefügt werden."_s);
    m_declaredFields = true;
    m_fields.push_back(std::make_unique<DataSetField>(this, int(m_fields.size()), def));
    if (def.type == FieldType::AutoInc)
        m_keyIndex = int(m_fields.size()) - 1;
    return m_fields.back().get();
}

DataSetField* DataSetTable::findField(const QString& name) const
{
    for (const auto& f : m_fields) {
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

DataSetField& DataSetTable::fieldByName(const QString& name) const
{
    DataSetField* f = findField(name);
    if (!f)
        throw DataSetError(u"%1: Feld '%2' nicht gefunden"_s.arg(m_tableName, name));
    return *f;
}

const DataSetField& DataSetTable::keyField() const
{
    if (m_keyIndex < 0)
        throw DataSetError(u"%1: Tabelle ohne Schlüsselfeld"_s.arg(m_tableName));
    return *m_fields[std::size_t(m_keyIndex)];
}

void DataSetTable::requireActive() const
{
    if (!active())
        throw DataSetError(u"%1: Tabelle ist nicht geöffnet"_s.arg(m_tableName));
}

void DataSetTable::readFileSchema()
{
    QSqlQuery info(m_database->sql());
    prepareOrThrow(info, u"SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"_s,
                   u"%1: Tabellenstruktur nicht lesbar"_s.arg(m_tableName));
    info.addBindValue(m_tableName);
    execOrThrow(info, u"%1: Tabellenstruktur nicht lesbar"_s.arg(m_tableName));

    std::vector<FieldDef> fileFields;
    while (info.next()) {
        FieldDef def;
        def.name = info.value(0).toString();
        if (!fieldTypeFromSql(info.value(1).toString(), info.value(2).toInt() > 0, def))
            throw DataSetError(u"%1: unbekannter Feldtyp von %2"_s.arg(m_tableName, def.name));
        fileFields.push_back(def);
    }
    if (fileFields.empty())
        throw DataSetError(u"Tabelle %1 nicht gefunden"_s.arg(m_tableName));

    if (!m_declaredFields) {
        m_fields.clear();
        m_keyIndex = -1;
        for (const FieldDef& def : fileFields) {
            m_fields.push_back(std::make_unique<DataSetField>(this, int(m_fields.size()), def));
            if (def.type == FieldType::AutoInc)
                m_keyIndex = int(m_fields.size()) - 1;
        }
        return;
    }
    for (const auto& f : m_fields) {
        const auto it = std::find_if(fileFields.begin(), fileFields.end(), [&](const FieldDef& d) {
            return d.name.compare(f->fieldName(), Qt::CaseInsensitive) == 0;
        });
        if (it == fileFields.end())
            throw DataSetError(u"%1: Feld %2 fehlt in der Datenbank"_s.arg(m_tableName, f->fieldName()));
        const bool numeric =
            it->type == FieldType::AutoInc || it->type == FieldType::Integer || it->type == FieldType::Smallint;
        const bool wantNumeric =
            f->type() == FieldType::AutoInc || f->type() == FieldType::Integer || f->type() == FieldType::Smallint;
        if ((numeric != wantNumeric) || (!numeric && it->type != f->type()) ||
            ((f->type() == FieldType::AutoInc) != (it->type == FieldType::AutoInc)))
            throw DataSetError(
                u"%1: Feld %2 hat in der Datenbank einen anderen Typ"_s.arg(m_tableName, f->fieldName()));
    }
}

void DataSetTable::prepareStatements()
{
    const QString table = quoteIdentifier(m_tableName);
    const QString key = quoteIdentifier(keyField().fieldName());
    QStringList columns;
    QStringList placeholders;
    QStringList assignments;
    QStringList all;
    for (const auto& f : m_fields) {
        all << quoteIdentifier(f->fieldName());
        if (f->index() == m_keyIndex)
            continue;
        columns << quoteIdentifier(f->fieldName());
        placeholders << u"?"_s;
        assignments << quoteIdentifier(f->fieldName()) + u" = ?"_s;
    }
    auto prepare = [this](const QString& text) {
        auto q = std::make_unique<QSqlQuery>(m_database->sql());
        if (!q->prepare(text))
            throwSqlError(u"%1: Anweisung nicht vorbereitet"_s.arg(m_tableName), q->lastError());
        return q;
    };
    m_selectPrefix = u"SELECT %1 FROM %2 WHERE %3 "_s.arg(all.join(u", "_s), table, key);
    m_selectByKey = prepare(m_selectPrefix + u"= ?"_s);
    m_insert =
        prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), placeholders.join(u", "_s)));
    m_update = prepare(u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(table, assignments.join(u", "_s), key));
    m_delete = prepare(u"DELETE FROM %1 WHERE %2 = ?"_s.arg(table, key));
}

void DataSetTable::open()
{
    if (active())
        return;
    if (!m_database->connected())
        throw DataSetError(u"%1: Datenbank ist nicht verbunden"_s.arg(m_tableName));
    readFileSchema();
    if (m_keyIndex < 0)
        throw DataSetError(u"%1: Tabelle ohne Schlüsselfeld"_s.arg(m_tableName));
    prepareStatements();
    if (!m_index.name.isEmpty())
        loadIndexDef(m_index.name);
    m_state = State::Browse;
    bindFilterText(m_filterText);
    invalidateKeys();
    setPosition(0);
    emit stateChanged();
    emit recordsChanged();
}

void DataSetTable::close()
{
    if (!active())
        return;
    m_selectByKey.reset();
    m_insert.reset();
    m_update.reset();
    m_delete.reset();
    m_state = State::Inactive;
    m_keys.clear();
    m_keyPos.clear();
    m_keysStale = true;
    m_rowCache.clear();
    m_currentLoadedKey = -1;
    m_currentKey = -1;
    m_pos = -1;
    emit stateChanged();
    emit recordsChanged();
}

void DataSetTable::loadIndexDef(const QString& name)
{
    QSqlQuery q(m_database->sql());
    prepareOrThrow(q, u"SELECT Fields FROM %1 WHERE TableName = ? AND IndexName = ?"_s.arg(QLatin1String(kIndexTable)),
                   u"%1: Index %2 nicht lesbar"_s.arg(m_tableName, name));
    q.addBindValue(m_tableName);
    q.addBindValue(name);
    execOrThrow(q, u"%1: Index %2 nicht lesbar"_s.arg(m_tableName, name));
    if (!q.next())
        throw DataSetError(u"%1: Index %2 nicht gefunden"_s.arg(m_tableName, name));
    IndexDef def;
    def.name = name;
    def.fields = q.value(0).toString().split(u';', Qt::SkipEmptyParts);
    for (const QString& f : def.fields) {
        if (!findField(f))
            throw DataSetError(u"%1: Index %2 nennt unbekanntes Feld %3"_s.arg(m_tableName, name, f));
    }
    m_index = def;
}

void DataSetTable::setIndexName(const QString& name)
{
    if (!active()) {
        m_index = IndexDef{name, {}};
        return;
    }
    if (name.isEmpty())
        m_index = IndexDef{};
    else
        loadIndexDef(name);
    const qint64 keep = m_currentKey;
    invalidateKeys();
    ensureKeys();
    setPosition(m_keyPos.value(keep, 0));
    emit recordsChanged();
}

QString DataSetTable::orderByClause() const
{
    QStringList order;
    for (const QString& f : m_index.fields)
        order << quoteIdentifier(fieldByName(f).fieldName());
    order << quoteIdentifier(keyField().fieldName());
    return order.join(u", "_s);
}

void DataSetTable::bindFilterText(const QString& text)
{
    const FilterExpression expression = FilterExpression::parse(text);
    if (!active())
        return; // bound when the table opens and knows its fields
    const BoundFilter bound = bindFilter(
        expression,
        [this](const QString& name) -> std::optional<FilterFieldKind> {
            const DataSetField* f = findField(name);
            if (!f)
                return std::nullopt;
            switch (f->type()) {
            case FieldType::String:
            case FieldType::Memo:
                return FilterFieldKind::Text;
            case FieldType::Boolean:
                return FilterFieldKind::Boolean;
            case FieldType::Date:
                return FilterFieldKind::Date;
            default:
                return FilterFieldKind::Number;
            }
        },
        [this](const QString& name) { return quoteIdentifier(fieldByName(name).fieldName()); });
    m_whereClause = bound.where;
    m_whereValues = bound.values;
}

void DataSetTable::setFilter(const QString& text)
{
    bindFilterText(text);
    m_filterText = text;
    if (active() && m_filtered)
        applyFilter();
}

void DataSetTable::setFiltered(bool on)
{
    m_filtered = on;
    if (active())
        applyFilter();
}

void DataSetTable::applyFilter()
{
    invalidateKeys();
    setPosition(0);
    m_bof = true;
    m_eof = isEmpty();
    emit recordsChanged();
}

void DataSetTable::invalidateKeys()
{
    m_keysStale = true;
    m_rowCache.clear();
    m_currentLoadedKey = -1;
}

void DataSetTable::ensureKeys() const
{
    if (!m_keysStale || !active())
        return;
    QString text = u"SELECT %1 FROM %2"_s.arg(quoteIdentifier(keyField().fieldName()), quoteIdentifier(m_tableName));
    const bool useFilter = m_filtered && !m_whereClause.isEmpty();
    if (useFilter)
        text += u" WHERE "_s + m_whereClause;
    text += u" ORDER BY "_s + orderByClause();
    QSqlQuery q(m_database->sql());
    q.setForwardOnly(true);
    if (!q.prepare(text))
        throwSqlError(u"%1: Datensätze nicht lesbar"_s.arg(m_tableName), q.lastError());
    if (useFilter) {
        for (const QVariant& v : m_whereValues)
            q.addBindValue(v);
    }
    execOrThrow(q, u"%1: Datensätze nicht lesbar"_s.arg(m_tableName));
    m_keys.clear();
    m_keyPos.clear();
    while (q.next()) {
        m_keyPos.insert(q.value(0).toLongLong(), int(m_keys.size()));
        m_keys.push_back(q.value(0).toLongLong());
    }
    m_keysStale = false;
    // The current record may have left or moved: find it again.
    if (m_currentKey >= 0 && m_keyPos.contains(m_currentKey))
        m_pos = m_keyPos.value(m_currentKey);
    else {
        m_pos = m_keys.empty() ? -1 : std::clamp(m_pos, 0, int(m_keys.size()) - 1);
        m_currentKey = m_pos >= 0 ? m_keys[std::size_t(m_pos)] : -1;
    }
}

void DataSetTable::setPosition(int pos)
{
    ensureKeys();
    if (m_keys.empty()) {
        m_pos = -1;
        m_currentKey = -1;
    } else {
        m_pos = std::clamp(pos, 0, int(m_keys.size()) - 1);
        m_currentKey = m_keys[std::size_t(m_pos)];
    }
    emit currentChanged();
}

QVector<QVariant> DataSetTable::readRecord(qint64 key) const
{
    m_selectByKey->bindValue(0, key);
    execOrThrow(*m_selectByKey, u"%1: Datensatz nicht lesbar"_s.arg(m_tableName));
    QVector<QVariant> values =
        m_selectByKey->next() ? readRow(*m_selectByKey) : QVector<QVariant>(qsizetype(m_fields.size()));
    m_selectByKey->finish();
    return values;
}

QVector<QVariant> DataSetTable::readRow(const QSqlQuery& query) const
{
    QVector<QVariant> values(qsizetype(m_fields.size()));
    for (int i = 0; i < int(m_fields.size()); ++i)
        values[i] = readValue(i, query.value(i));
    return values;
}

const QVector<QVariant>& DataSetTable::currentValues() const
{
    ensureKeys();
    if (m_currentLoadedKey != m_currentKey) {
        if (m_currentKey < 0)
            m_current = QVector<QVariant>(qsizetype(m_fields.size()));
        else if (m_keyPos.contains(m_currentKey))
            m_current = rowValues(m_keyPos.value(m_currentKey));
        else
            m_current = readRecord(m_currentKey);
        m_currentLoadedKey = m_currentKey;
    }
    return m_current;
}

const QVector<QVariant>& DataSetTable::rowValues(int row) const
{
    const qint64 key = m_keys[std::size_t(row)];
    auto it = m_rowCache.constFind(key);
    if (it != m_rowCache.constEnd())
        return *it;

    // Walks and views read rows in order: fetch the rows that follow in one go.
    constexpr int kBatch = 64;
    constexpr qsizetype kCacheLimit = 4096;
    if (m_rowCache.size() > kCacheLimit)
        m_rowCache.clear();
    const int last = std::min(int(m_keys.size()), row + kBatch);
    QStringList marks;
    for (int r = row; r < last; ++r)
        marks << u"?"_s;
    QSqlQuery q(m_database->sql());
    q.setForwardOnly(true);
    prepareOrThrow(q, m_selectPrefix + u"IN (%1)"_s.arg(marks.join(u", "_s)),
                   u"%1: Datensätze nicht lesbar"_s.arg(m_tableName));
    for (int r = row; r < last; ++r)
        q.addBindValue(m_keys[std::size_t(r)]);
    execOrThrow(q, u"%1: Datensätze nicht lesbar"_s.arg(m_tableName));
    while (q.next()) {
        const QVector<QVariant> values = readRow(q);
        m_rowCache.insert(values.at(m_keyIndex).toLongLong(), values);
    }
    it = m_rowCache.constFind(key);
    if (it == m_rowCache.constEnd())
        it = m_rowCache.insert(key, QVector<QVariant>(qsizetype(m_fields.size())));
    return *it;
}

QVariant DataSetTable::readValue(int field, const QVariant& stored) const
{
    if (stored.isNull())
        return {};
    switch (m_fields[std::size_t(field)]->type()) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Smallint:
        return stored.toInt();
    case FieldType::Float:
        return stored.toDouble();
    case FieldType::Boolean:
        return stored.toInt() != 0;
    case FieldType::Date:
        return QDate::fromString(stored.toString(), kDateFormat);
    case FieldType::String:
    case FieldType::Memo:
        return stored.toString();
    }
    return stored;
}

QVariant DataSetTable::storageValue(int field, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const DataSetField& f = *m_fields[std::size_t(field)];
    switch (f.type()) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Smallint:
        return value.toInt();
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Date: {
        // A date-time keeps only its date.
        const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::String:
        return cutToWidth(value.toString(), f.width());
    case FieldType::Memo:
        return value.toString();
    }
    return value;
}

void DataSetTable::setFieldValue(int field, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DataSetError(u"%1: Datensatz ist nicht im Bearbeitungsmodus"_s.arg(m_tableName));
    m_buffer[field] = storageValue(field, value);
}

void DataSetTable::first()
{
    requireActive();
    setPosition(0);
    m_bof = true;
    m_eof = isEmpty();
}

void DataSetTable::last()
{
    requireActive();
    ensureKeys();
    setPosition(int(m_keys.size()) - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void DataSetTable::next()
{
    requireActive();
    ensureKeys();
    if (m_pos + 1 >= int(m_keys.size())) {
        m_eof = true;
        return;
    }
    setPosition(m_pos + 1);
    m_bof = false;
    m_eof = false;
}

void DataSetTable::prior()
{
    requireActive();
    ensureKeys();
    if (m_pos <= 0) {
        m_bof = true;
        return;
    }
    setPosition(m_pos - 1);
    m_bof = false;
    m_eof = false;
}

bool DataSetTable::eof() const
{
    ensureKeys();
    return m_eof || m_keys.empty();
}

int DataSetTable::recordCount() const
{
    if (!active())
        return 0;
    ensureKeys();
    return int(m_keys.size());
}

int DataSetTable::recNo() const
{
    if (!active())
        return 0;
    ensureKeys();
    return m_pos + 1;
}

void DataSetTable::setRecNo(int recNo)
{
    requireActive();
    setPosition(recNo - 1);
    m_bof = m_eof = false;
}

bool DataSetTable::findKey(const QVariantList& values)
{
    requireActive();
    if (values.isEmpty() || values.size() > m_index.fields.size())
        throw DataSetError(u"%1: Schlüsselsuche ohne passenden Index"_s.arg(m_tableName));
    QStringList terms;
    QVariantList binds;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const DataSetField& f = fieldByName(m_index.fields.at(i));
        terms << quoteIdentifier(f.fieldName()) + u" = ?"_s;
        binds << storageValue(f.index(), values.at(i));
    }
    if (m_filtered && !m_whereClause.isEmpty()) {
        terms << u'(' + m_whereClause + u')';
        binds << m_whereValues;
    }
    QSqlQuery q(m_database->sql());
    prepareOrThrow(q,
                   u"SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1"_s.arg(quoteIdentifier(keyField().fieldName()),
                                                                           quoteIdentifier(m_tableName),
                                                                           terms.join(u" AND "_s), orderByClause()),
                   u"%1: Schlüsselsuche fehlgeschlagen"_s.arg(m_tableName));
    for (const QVariant& v : binds)
        q.addBindValue(v.typeId() == QMetaType::QDate ? QVariant(v.toDate().toString(kDateFormat)) : v);
    execOrThrow(q, u"%1: Schlüsselsuche fehlgeschlagen"_s.arg(m_tableName));
    if (!q.next())
        return false;
    ensureKeys();
    const qint64 key = q.value(0).toLongLong();
    const auto it = m_keyPos.constFind(key);
    if (it == m_keyPos.constEnd())
        return false;
    setPosition(*it);
    m_bof = m_eof = false;
    return true;
}

DataSetTable::Bookmark DataSetTable::bookmark() const
{
    ensureKeys();
    return m_currentKey;
}

bool DataSetTable::bookmarkValid(Bookmark bookmark) const
{
    ensureKeys();
    return m_keyPos.contains(bookmark);
}

bool DataSetTable::gotoBookmark(Bookmark bookmark)
{
    requireActive();
    ensureKeys();
    const auto it = m_keyPos.constFind(bookmark);
    if (it == m_keyPos.constEnd())
        return false;
    setPosition(*it);
    m_bof = m_eof = false;
    return true;
}

void DataSetTable::append()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_buffer = QVector<QVariant>(qsizetype(m_fields.size()));
    m_state = State::Insert;
    emit stateChanged();
}

void DataSetTable::edit()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (isEmpty())
        throw DataSetError(u"%1: kein Datensatz zum Bearbeiten"_s.arg(m_tableName));
    m_buffer = currentValues();
    m_state = State::Edit;
    emit stateChanged();
}

void DataSetTable::post()
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    auto toSql = [](const QVariant& v) {
        if (!v.isValid() || v.isNull())
            return QVariant(QMetaType(QMetaType::Int));
        if (v.typeId() == QMetaType::QDate)
            return QVariant(v.toDate().toString(kDateFormat));
        if (v.typeId() == QMetaType::Bool)
            return QVariant(v.toBool() ? 1 : 0);
        return v;
    };
    QSqlQuery& q = m_state == State::Insert ? *m_insert : *m_update;
    int bind = 0;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (i == m_keyIndex)
            continue;
        q.bindValue(bind++, toSql(m_buffer[i]));
    }
    qint64 key = m_buffer.value(m_keyIndex).toLongLong();
    if (m_state == State::Edit)
        q.bindValue(bind, key);
    execOrThrow(q, u"%1: Datensatz konnte nicht gespeichert werden"_s.arg(m_tableName));
    if (m_state == State::Insert)
        key = q.lastInsertId().toLongLong();
    q.finish();

    m_state = State::Browse;
    m_buffer.clear();
    // The posted record stays current where the filter admits it; keys are
    // re-read when someone next moves, so long runs of appends stay cheap.
    m_currentKey = key;
    invalidateKeys();
    emit stateChanged();
    emit recordsChanged();
    emit currentChanged();
}

void DataSetTable::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_state = State::Browse;
    m_buffer.clear();
    emit stateChanged();
    emit currentChanged();
}

void DataSetTable::deleteRecord()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    ensureKeys();
    if (m_keys.empty())
        throw DataSetError(u"%1: kein Datensatz zum Löschen"_s.arg(m_tableName));
    m_delete->bindValue(0, m_currentKey);
    execOrThrow(*m_delete, u"%1: Datensatz konnte nicht gelöscht werden"_s.arg(m_tableName));
    m_delete->finish();

    const int pos = m_pos;
    m_rowCache.remove(m_currentKey);
    m_keys.erase(m_keys.begin() + pos);
    m_keyPos.clear();
    for (int i = 0; i < int(m_keys.size()); ++i)
        m_keyPos.insert(m_keys[std::size_t(i)], i);
    m_currentLoadedKey = -1;
    setPosition(pos);
    m_eof = m_keys.empty();
    emit recordsChanged();
}

QVariant DataSetTable::valueAt(int row, int field) const
{
    if (keyAt(row) < 0)
        return {};
    return rowValues(row).value(field);
}

qint64 DataSetTable::keyAt(int row) const
{
    if (!active())
        return -1;
    ensureKeys();
    if (row < 0 || row >= int(m_keys.size()))
        return -1;
    return m_keys[std::size_t(row)];
}

void DataSetTable::refresh()
{
    requireActive();
    invalidateKeys();
    ensureKeys();
    emit recordsChanged();
    emit currentChanged();
}

// ---------------------------------------------------------------------------

DataSetQuery::DataSetQuery(DataSetDatabase* database, QObject* parent) : QObject(parent), m_database(database) {}

void DataSetQuery::bindValue(const QString& placeholder, const QVariant& value)
{
    m_bindings.insert(placeholder, value);
}

void DataSetQuery::open()
{
    close();
    QSqlQuery q(m_database->sql());
    q.setForwardOnly(true);
    if (!q.prepare(m_sql.join(u'\n')))
        throwSqlError(u"Abfrage ungültig"_s, q.lastError());
    // Bindings stay set across statements; bind only what this one names.
    const QString text = m_sql.join(u'\n');
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        if (text.contains(it.key()))
            q.bindValue(it.key(), it.value());
    }
    execOrThrow(q, u"Abfrage fehlgeschlagen"_s);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_columns << rec.fieldName(i);
    while (q.next()) {
        QVector<QVariant> row(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row[i] = q.value(i);
        m_rows.push_back(std::move(row));
    }
    m_pos = 0;
    m_active = true;
}

void DataSetQuery::close()
{
    m_columns.clear();
    m_rows.clear();
    m_pos = 0;
    m_active = false;
}

void DataSetQuery::first()
{
    m_pos = 0;
}

void DataSetQuery::next()
{
    if (m_pos < int(m_rows.size()))
        ++m_pos;
}

bool DataSetQuery::eof() const
{
    return m_pos >= int(m_rows.size());
}

QVariant DataSetQuery::value(const QString& column) const
{
    const qsizetype col = m_columns.indexOf(column);
    if (col < 0)
        throw DataSetError(u"Abfrage: Feld '%1' nicht gefunden"_s.arg(column));
    if (eof())
        return {};
    return m_rows[std::size_t(m_pos)].value(col);
}
