#include "data/dataset.h"

#include "data/databaseerror.h"
#include "data/filterexpression.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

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

// Walks and views read rows in order: this many in one go.
constexpr int kBatch = 64;
constexpr qsizetype kCacheLimit = 4096;

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << u"?"_s;
    return marks.join(u", "_s);
}

// A memo's value as text: the table keeps a memo read from the file as its
// UTF-8 bytes until it is asked for as text.
QVariant textOfMemo(const QVariant& held)
{
    return held.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(held.toByteArray())) : held;
}

// Whether a field's new value is the one it held: a memo may be held as text
// on one side and as its UTF-8 bytes on the other.
bool sameValue(const QVariant& held, const QVariant& now)
{
    if (held.typeId() == QMetaType::QByteArray && now.typeId() == QMetaType::QString)
        return held.toByteArray() == now.toString().toUtf8();
    if (held.typeId() == QMetaType::QString && now.typeId() == QMetaType::QByteArray)
        return held.toString().toUtf8() == now.toByteArray();
    return held == now;
}

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

DataSetError engineError(sqlite3* handle, int result, const QString& what)
{
    return databaseError(what, QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                                         QSqlError::StatementError, QString::number(result)));
}

// A statement run on the connection's SQLite handle itself, its texts bound
// and read as UTF-8, the form the file keeps them in. QSqlQuery binds and
// reads a text as UTF-16, which SQLite converts character by character: for
// a report text with photos (tens of megabytes) that took most of the time
// of writing or reading it.
class Utf8Statement
{
public:
    Utf8Statement(QSqlDatabase& db, const QString& sql, const QString& what)
        : m_handle(sqliteHandle(db)), m_statement(nullptr, &sqlite3_finalize), m_what(what)
    {
        if (!m_handle)
            throw DataSetError(u"%1: keine SQLite-Datenbank"_s.arg(what));
        sqlite3_stmt* prepared = nullptr;
        const QByteArray text = sql.toUtf8();
        const int result = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &prepared, nullptr);
        m_statement.reset(prepared);
        check(result);
    }

    void bind(const QVariantList& values)
    {
        m_bound.reserve(std::size_t(values.size()));
        sqlite3_stmt* statement = m_statement.get();
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& value = values.at(i);
            if (!value.isValid() || value.isNull()) {
                check(sqlite3_bind_null(statement, i + 1));
                continue;
            }
            if (isIntegral(value)) {
                check(sqlite3_bind_int64(statement, i + 1, value.toLongLong()));
            } else if (value.typeId() == QMetaType::Double) {
                check(sqlite3_bind_double(statement, i + 1, value.toDouble()));
            } else {
                // Bytes are a text in UTF-8 already (no field holds anything else);
                // the bound bytes stay until the statement has run.
                m_bound.push_back(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                          : value.toString().toUtf8());
                check(sqlite3_bind_text64(statement, i + 1, m_bound.back().constData(),
                                          sqlite3_uint64(m_bound.back().size()), SQLITE_STATIC, SQLITE_UTF8));
            }
        }
    }

    // True while there is a row to read.
    bool step()
    {
        const int result = sqlite3_step(m_statement.get());
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            check(result);
        return false;
    }

    // The column of the current row: a text as its UTF-8 bytes.
    QVariant value(int column) const
    {
        sqlite3_stmt* statement = m_statement.get();
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        case SQLITE_TEXT:
            return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              sqlite3_column_bytes(statement, column));
        default:
            return {};
        }
    }

private:
    void check(int result) const
    {
        if (result != SQLITE_OK)
            throw engineError(m_handle, result, m_what);
    }

    sqlite3* m_handle;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> m_statement;
    std::vector<QByteArray> m_bound;
    QString m_what;
};

// The text or bytes in a column of the row with this row number, as the file
// holds them (texts in UTF-8), read in one piece into a buffer of their size.
QByteArray readWholeText(QSqlDatabase& db, const QString& table, const QString& column, qint64 row, const QString& what)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        throw DataSetError(u"%1: keine SQLite-Datenbank"_s.arg(what));
    sqlite3_blob* opened = nullptr;
    int result =
        sqlite3_blob_open(handle, "main", table.toUtf8().constData(), column.toUtf8().constData(), row, 0, &opened);
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(opened, &sqlite3_blob_close);
    if (result != SQLITE_OK)
        throw engineError(handle, result, what);
    QByteArray bytes(sqlite3_blob_bytes(opened), Qt::Uninitialized);
    result = sqlite3_blob_read(opened, bytes.data(), int(bytes.size()), 0);
    if (result != SQLITE_OK)
        throw engineError(handle, result, what);
    return bytes;
}

} // namespace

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
        throw databaseError(u"Die Datenbank konnte nicht geöffnet werden"_s, m_db.lastError());
    QSqlQuery pragma(m_db);
    pragma.exec(u"PRAGMA foreign_keys = OFF"_s);
    // Room for the pages of two apprentices' lists with their long rows.
    pragma.exec(u"PRAGMA cache_size = -16384"_s);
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
        throw databaseError(u"Transaktion konnte nicht begonnen werden"_s, m_db.lastError());
    m_inTransaction = true;
}

void DataSetDatabase::commit()
{
    if (!m_db.commit())
        throw databaseError(u"Transaktion konnte nicht abgeschlossen werden"_s, m_db.lastError());
    m_inTransaction = false;
}

void DataSetDatabase::rollback()
{
    m_db.rollback();
    m_inTransaction = false;
}

FileConnection::FileConnection(const QString& file, const QString& connectOptions)
    : m_name(u"orvik-file-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(connectOptions);
}

FileConnection::~FileConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

ReadOnlyConnection::ReadOnlyConnection(const QString& file) : FileConnection(file, u"QSQLITE_OPEN_READONLY"_s) {}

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

QVariant DataSetField::heldValue() const
{
    if (m_table->m_state == DataSetTable::State::Edit || m_table->m_state == DataSetTable::State::Insert)
        return m_table->m_buffer.value(m_index);
    m_table->requireActive();
    return m_table->currentValue(m_index);
}

QVariant DataSetField::value() const
{
    return textOfMemo(heldValue());
}

bool DataSetField::isNull() const
{
    const QVariant v = heldValue();
    return !v.isValid() || v.isNull();
}

QByteArray DataSetField::asUtf8() const
{
    const QVariant v = heldValue();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return asString().toUtf8();
}

QString DataSetField::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (m_def.type == FieldType::Date)
        return v.toDate().toString(QLatin1String(kDateTextFormat));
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
    // Views look fields up by name for every painted cell.
    if (m_namedFields != m_fields.size()) {
        m_fieldsByName.clear();
        for (const auto& f : m_fields) {
            const QString key = f->fieldName().toCaseFolded();
            if (!m_fieldsByName.contains(key))
                m_fieldsByName.insert(key, f.get());
        }
        m_namedFields = m_fields.size();
    }
    return m_fieldsByName.value(name.toCaseFolded());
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
    prepareOrThrow(info, u"SELECT name, type, pk, dflt_value IS NOT NULL FROM pragma_table_info(?) ORDER BY cid"_s,
                   u"%1: Tabellenstruktur nicht lesbar"_s.arg(m_tableName));
    info.addBindValue(m_tableName);
    execOrThrow(info, u"%1: Tabellenstruktur nicht lesbar"_s.arg(m_tableName));

    std::vector<FieldDef> fileFields;
    m_columnDefaults = false;
    while (info.next()) {
        m_columnDefaults = m_columnDefaults || info.value(3).toBool();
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
        m_namedFields = 0;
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
        if (!storedFieldFits(*it, f->def()))
            throw DataSetError(
                u"%1: Feld %2 hat in der Datenbank einen anderen Typ"_s.arg(m_tableName, f->fieldName()));
    }
}

void DataSetTable::buildStatements()
{
    const QString table = quoteIdentifier(m_tableName);
    const QString key = quoteIdentifier(keyField().fieldName());
    QStringList columns;
    QStringList marks;
    QStringList recordColumns;
    QStringList memoColumns;
    m_recordFields.clear();
    m_memoFields.clear();
    for (const auto& f : m_fields) {
        const QString name = quoteIdentifier(f->fieldName());
        if (f->type() == FieldType::Memo) {
            m_memoFields << f->index();
            memoColumns << name;
        } else {
            m_recordFields << f->index();
            recordColumns << name;
        }
        if (f->index() == m_keyIndex)
            continue;
        columns << name;
        marks << u"?"_s;
    }
    const QString selectRecords = u"SELECT %1 FROM %2 WHERE %3 "_s.arg(recordColumns.join(u", "_s), table, key);
    m_selectByKey = {selectRecords + u"= ?"_s, {}};
    m_selectBatch = {selectRecords + u"IN (%1)"_s.arg(placeholders(kBatch)), {}};
    QStringList memoKinds;
    for (const QString& column : std::as_const(memoColumns))
        memoKinds << u"typeof(%1)"_s.arg(column);
    m_selectMemos = memoColumns.isEmpty()
                        ? QString()
                        : u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(memoColumns.join(u", "_s), table, key);
    m_memoKinds = memoColumns.isEmpty() ? QString()
                                        : u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(memoKinds.join(u", "_s), table, key);
    m_selectRows = {};
    m_insert = {u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks.join(u", "_s)), {}};
    m_delete = {u"DELETE FROM %1 WHERE %2 = ?"_s.arg(table, key), {}};
    m_inserts.clear();
}

QSqlQuery& DataSetTable::insertStatement(const QList<int>& fields) const
{
    QString id;
    for (int field : fields)
        id += QString::number(field) + u',';
    LazyStatement& s = m_inserts[id];
    if (s.text.isEmpty()) {
        QStringList columns;
        QStringList marks;
        for (int field : fields) {
            columns << quoteIdentifier(m_fields[std::size_t(field)]->fieldName());
            marks << u"?"_s;
        }
        s.text = fields.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(quoteIdentifier(m_tableName))
                                  : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                        quoteIdentifier(m_tableName), columns.join(u", "_s), marks.join(u", "_s));
    }
    return statement(s);
}

// Statements are prepared when first run: opening the eight tables at the
// start prepares none.
QSqlQuery& DataSetTable::statement(LazyStatement& s) const
{
    if (!s.query) {
        auto q = std::make_unique<QSqlQuery>(m_database->sql());
        q->setForwardOnly(true);
        prepareOrThrow(*q, s.text, u"%1: Anweisung nicht vorbereitet"_s.arg(m_tableName));
        s.query = std::move(q);
    }
    return *s.query;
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
    buildStatements();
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
    for (LazyStatement* s : {&m_selectByKey, &m_selectBatch, &m_selectRows, &m_insert, &m_delete})
        s->query.reset();
    m_state = State::Inactive;
    m_keys.clear();
    m_keyPos.clear();
    m_keysStale = true;
    m_rowCache.clear();
    m_recordCache.clear();
    m_currentLoadedKey = -1;
    m_currentKey = -1;
    m_pos = 0;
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
    // The current record stays current in the new order; a table that has not
    // been looked at since it was opened stays on its first record.
    if (m_currentKey < 0)
        m_pos = 0;
    invalidateKeys();
    emit currentChanged();
    emit recordsChanged();
}

QString DataSetTable::orderByClause() const
{
    QStringList order;
    for (const QString& f : m_index.fields)
        order << quoteIdentifier(fieldByName(f).fieldName());
    const QString key = quoteIdentifier(keyField().fieldName());
    if (!order.contains(key))
        order << key;
    return order.join(u", "_s);
}

void DataSetTable::bindFilterText(const QString& text)
{
    const FilterExpression expression = FilterExpression::parse(text);
    if (!active())
        return; // bound when the table opens and knows its fields
    const BoundFilter bound = bindFilter(
        expression,
        [this](const QString& name) -> std::optional<FieldType> {
            const DataSetField* f = findField(name);
            return f ? std::optional<FieldType>(f->type()) : std::nullopt;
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
    m_eof = false;
    emit recordsChanged();
}

void DataSetTable::invalidateKeys()
{
    m_keysStale = true;
    m_rowCache.clear();
    m_recordCache.clear();
    m_currentLoadedKey = -1;
    m_lastLoadedPos = -1;
}

void DataSetTable::ensureKeys() const
{
    if (!m_keysStale || !active())
        return;
    QString text = u"SELECT %1 FROM %2"_s.arg(quoteIdentifier(keyField().fieldName()), quoteIdentifier(m_tableName));
    const bool useFilter = filterActive();
    if (useFilter)
        text += u" WHERE "_s + m_whereClause;
    text += u" ORDER BY "_s + orderByClause();
    QSqlQuery q(m_database->sql());
    q.setForwardOnly(true);
    prepareOrThrow(q, text, u"%1: Datensätze nicht lesbar"_s.arg(m_tableName));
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
    if (m_keysStale && pos == 0) {
        // The first record is found when someone looks at it.
        m_pos = 0;
        m_currentKey = -1;
        emit currentChanged();
        return;
    }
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

bool DataSetTable::resolveCurrent() const
{
    // A record just posted to an unfiltered table is current wherever the index
    // puts it: reading its fields needs no keys.
    const bool known = m_currentKey >= 0 && m_currentLoadedKey == m_currentKey && !filterActive();
    if (!known)
        ensureKeys();
    if (m_currentKey < 0)
        return false;
    if (m_currentLoadedKey != m_currentKey)
        loadCurrent();
    return true;
}

QVariant DataSetTable::currentValue(int field) const
{
    if (!resolveCurrent())
        return {};
    if (isMemo(field) && !m_currentMemosLoaded)
        loadCurrentMemos();
    return m_current.value(field);
}

const DataSetTable::Record& DataSetTable::currentValues() const
{
    if (!resolveCurrent())
        m_current = Record(qsizetype(m_fields.size()));
    else if (!m_currentMemosLoaded)
        loadCurrentMemos();
    return m_current;
}

void DataSetTable::loadCurrent() const
{
    auto cached = m_recordCache.constFind(m_currentKey);
    // Only a walk (the record after the one read last) reads ahead; a single
    // record (the current one of a list) is read alone.
    if (cached == m_recordCache.constEnd() && !m_keysStale && m_lastLoadedPos >= 0 && m_pos == m_lastLoadedPos + 1) {
        readRecordBatch(m_pos);
        cached = m_recordCache.constFind(m_currentKey);
    }
    m_current = cached != m_recordCache.constEnd() ? *cached : readRecordByKey(m_currentKey);
    m_currentLoadedKey = m_currentKey;
    m_currentMemosLoaded = m_memoFields.isEmpty();
    m_lastLoadedPos = m_keysStale ? -1 : m_pos;
}

void DataSetTable::loadCurrentMemos() const
{
    const Record memos = memosOf(m_currentKey);
    for (int field : m_memoFields)
        m_current[field] = memos.value(field);
    m_currentMemosLoaded = true;
}

DataSetTable::Record DataSetTable::readRecordByKey(qint64 key) const
{
    QSqlQuery& q = statement(m_selectByKey);
    q.bindValue(0, key);
    execOrThrow(q, u"%1: Datensatz nicht lesbar"_s.arg(m_tableName));
    Record values = q.next() ? recordOf(q) : Record(qsizetype(m_fields.size()));
    q.finish();
    return values;
}

DataSetTable::Record DataSetTable::recordOf(const QSqlQuery& query) const
{
    Record values(qsizetype(m_fields.size()));
    for (int i = 0; i < m_recordFields.size(); ++i)
        values[m_recordFields[i]] = fromSql(m_fields[std::size_t(m_recordFields[i])]->type(), query.value(i));
    return values;
}

void DataSetTable::bindBatchKeys(QSqlQuery& query, int from) const
{
    // The last key fills the places of a short batch.
    const int last = std::min(int(m_keys.size()), from + kBatch);
    for (int i = 0; i < kBatch; ++i)
        query.bindValue(i, m_keys[std::size_t(std::min(from + i, last - 1))]);
}

void DataSetTable::readRecordBatch(int from) const
{
    if (m_recordCache.size() > kCacheLimit)
        m_recordCache.clear();
    QSqlQuery& batch = statement(m_selectBatch);
    bindBatchKeys(batch, from);
    execOrThrow(batch, u"%1: Datensätze nicht lesbar"_s.arg(m_tableName));
    const int keyColumn = int(m_recordFields.indexOf(m_keyIndex));
    while (batch.next())
        m_recordCache.insert(batch.value(keyColumn).toLongLong(), recordOf(batch));
    batch.finish();
}

DataSetTable::Record DataSetTable::memosOf(qint64 key) const
{
    Record values(qsizetype(m_fields.size()));
    if (m_selectMemos.isEmpty())
        return values;
    const QString what = u"%1: Datensatz nicht lesbar"_s.arg(m_tableName);
    QSqlDatabase& db = m_database->sql();
    // A text with photos is tens of megabytes: where the key is the row's own
    // number, each text is read straight into its buffer rather than through
    // a copy that SQLite makes of it first.
    if (keyField().type() == FieldType::AutoInc) {
        Utf8Statement kinds(db, m_memoKinds, what);
        kinds.bind({key});
        if (!kinds.step())
            return values;
        bool others = false;
        for (int i = 0; i < m_memoFields.size(); ++i) {
            const QByteArray kind = kinds.value(i).toByteArray();
            if (kind == "text" || kind == "blob")
                values[m_memoFields[i]] = fromSql(
                    FieldType::Memo,
                    readWholeText(db, m_tableName, m_fields[std::size_t(m_memoFields[i])]->fieldName(), key, what));
            else
                others = others || kind != "null";
        }
        if (!others)
            return values;
    }
    Utf8Statement select(db, m_selectMemos, what);
    select.bind({key});
    if (select.step()) {
        for (int i = 0; i < m_memoFields.size(); ++i)
            values[m_memoFields[i]] = fromSql(FieldType::Memo, select.value(i));
    }
    return values;
}

void DataSetTable::addRowFields(const QStringList& names)
{
    for (const QString& name : names) {
        if (const DataSetField* f = findField(name))
            extendRowFields(f->index(), f->type() == FieldType::Memo);
    }
}

void DataSetTable::extendRowFields(int field, bool presence) const
{
    QList<int>& fields = presence ? m_presenceFields : m_rowFields;
    if (fields.contains(field))
        return;
    fields << field;
    std::sort(fields.begin(), fields.end());
    m_rowCache.clear();
    m_selectRows = {};
}

const DataSetTable::Record& DataSetTable::rowValues(int row) const
{
    const qint64 key = m_keys[std::size_t(row)];
    auto it = m_rowCache.constFind(key);
    if (it != m_rowCache.constEnd())
        return *it;

    if (m_selectRows.text.isEmpty()) {
        QStringList columns{quoteIdentifier(keyField().fieldName())};
        for (int field : std::as_const(m_rowFields))
            columns << quoteIdentifier(m_fields[std::size_t(field)]->fieldName());
        // typeof() learns whether a memo holds text without reading the text.
        for (int field : std::as_const(m_presenceFields))
            columns << u"typeof(%1) <> 'null'"_s.arg(quoteIdentifier(m_fields[std::size_t(field)]->fieldName()));
        m_selectRows.text =
            u"SELECT %1 FROM %2 WHERE %3 IN (%4)"_s.arg(columns.join(u", "_s), quoteIdentifier(m_tableName),
                                                        quoteIdentifier(keyField().fieldName()), placeholders(kBatch));
    }
    QSqlQuery& rows = statement(m_selectRows);
    if (m_rowCache.size() > kCacheLimit)
        m_rowCache.clear();
    bindBatchKeys(rows, row);
    execOrThrow(rows, u"%1: Datensätze nicht lesbar"_s.arg(m_tableName));
    while (rows.next()) {
        Record values(qsizetype(m_fields.size()));
        int column = 1;
        for (int field : std::as_const(m_rowFields))
            values[field] = fromSql(m_fields[std::size_t(field)]->type(), rows.value(column++));
        for (int field : std::as_const(m_presenceFields))
            values[field] = rows.value(column++).toInt() != 0;
        m_rowCache.insert(rows.value(0).toLongLong(), values);
    }
    rows.finish();
    it = m_rowCache.constFind(key);
    if (it == m_rowCache.constEnd())
        it = m_rowCache.insert(key, Record(qsizetype(m_fields.size())));
    return *it;
}

QVariant DataSetTable::storedForm(int field, const QVariant& value) const
{
    const DataSetField& f = *m_fields[std::size_t(field)];
    if (f.type() == FieldType::String && value.isValid() && !value.isNull())
        return toSql(f.type(), cutToWidth(value.toString(), f.width()));
    return toSql(f.type(), value);
}

void DataSetTable::setFieldValue(int field, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DataSetError(u"%1: Datensatz ist nicht im Bearbeitungsmodus"_s.arg(m_tableName));
    // The field reads at once what posting will store.
    m_buffer[field] = fromSql(m_fields[std::size_t(field)]->type(), storedForm(field, value));
}

void DataSetTable::first()
{
    requireActive();
    setPosition(0);
    m_bof = true;
    m_eof = false; // eof() also answers true for an empty table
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
        binds << storedForm(f.index(), values.at(i));
    }
    if (filterActive()) {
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
        q.addBindValue(v);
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
    if (!resolveCurrent())
        throw DataSetError(u"%1: kein Datensatz zum Bearbeiten"_s.arg(m_tableName));
    // Posting writes every field back: the memos come along.
    m_buffer = currentValues();
    m_state = State::Edit;
    emit stateChanged();
}

void DataSetTable::post()
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const QString failed = u"%1: Datensatz konnte nicht gespeichert werden"_s.arg(m_tableName);
    qint64 key = m_buffer.value(m_keyIndex).toLongLong();
    bool written = true;
    if (m_state == State::Edit) {
        // Only the fields that changed since the edit began are written: a
        // record that stays as it was is not written at all, and a ticked box
        // does not write the report's long text again.
        QStringList assignments;
        QVariantList values;
        for (int i = 0; i < int(m_fields.size()); ++i) {
            if (i == m_keyIndex || sameValue(m_current.value(i), m_buffer[i]))
                continue;
            assignments << quoteIdentifier(m_fields[std::size_t(i)]->fieldName()) + u" = ?"_s;
            values << toSql(m_fields[std::size_t(i)]->type(), m_buffer[i]);
        }
        written = !assignments.isEmpty();
        if (written) {
            values << key;
            Utf8Statement update(m_database->sql(),
                                 u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(quoteIdentifier(m_tableName),
                                                                        assignments.join(u", "_s),
                                                                        quoteIdentifier(keyField().fieldName())),
                                 failed);
            update.bind(values);
            update.step();
        }
    } else {
        QSqlQuery* statementToRun = nullptr;
        if (!m_columnDefaults) {
            // A new record names only the fields that hold a value: the others
            // are null all the same, and every bound value costs (most of a
            // new report is empty).
            QList<int> given;
            QVariantList values;
            for (int i = 0; i < int(m_fields.size()); ++i) {
                if (i == m_keyIndex)
                    continue;
                QVariant value = textOfMemo(toSql(m_fields[std::size_t(i)]->type(), m_buffer[i]));
                if (value.isNull())
                    continue;
                given << i;
                values << std::move(value);
            }
            statementToRun = &insertStatement(given);
            for (int n = 0; n < values.size(); ++n)
                statementToRun->bindValue(n, values[n]);
        } else {
            statementToRun = &statement(m_insert);
            int bind = 0;
            for (int i = 0; i < int(m_fields.size()); ++i) {
                if (i == m_keyIndex)
                    continue;
                statementToRun->bindValue(bind++, textOfMemo(toSql(m_fields[std::size_t(i)]->type(), m_buffer[i])));
            }
        }
        QSqlQuery& q = *statementToRun;
        execOrThrow(q, failed);
        key = q.lastInsertId().toLongLong();
        q.finish();
    }

    m_state = State::Browse;
    // The posted record stays current where the filter admits it; keys are
    // re-read when someone next moves, so long runs of appends stay cheap. Its
    // values are those just stored.
    if (written)
        invalidateKeys();
    m_buffer[m_keyIndex] = fromSql(keyField().type(), key);
    m_current = std::move(m_buffer);
    m_buffer.clear();
    m_currentKey = key;
    m_currentLoadedKey = key;
    m_currentMemosLoaded = true;
    emit stateChanged();
    if (written)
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
    QSqlQuery& remove = statement(m_delete);
    remove.bindValue(0, m_currentKey);
    execOrThrow(remove, u"%1: Datensatz konnte nicht gelöscht werden"_s.arg(m_tableName));
    remove.finish();

    const int pos = m_pos;
    m_rowCache.remove(m_currentKey);
    m_recordCache.remove(m_currentKey);
    m_lastLoadedPos = -1;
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
    const qint64 key = keyAt(row);
    if (key < 0 || field < 0 || field >= int(m_fields.size()))
        return {};
    if (isMemo(field))
        return textOfMemo(key == m_currentKey ? currentValue(field) : memosOf(key).value(field));
    extendRowFields(field, false);
    return rowValues(row).value(field);
}

bool DataSetTable::isBlankAt(int row, int field) const
{
    if (keyAt(row) < 0 || field < 0 || field >= int(m_fields.size()))
        return true;
    if (isMemo(field)) {
        extendRowFields(field, true);
        return !rowValues(row).value(field).toBool();
    }
    const QVariant value = valueAt(row, field);
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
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
