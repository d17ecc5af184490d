#include "data/dataset.h"

#include "data/databaseerror.h"
#include "data/filterexpression.h"

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Cuts a text to a number of characters without splitting a surrogate pair.
QString cutToWidth(const QString& text, int width)
{
    // A width of zero or less means no limit, and a text that already fits is returned as it is.
    if (width <= 0 || text.size() <= width)
        return text;
    qsizetype cut = width;
    // If the last kept unit is a high surrogate, its low half would be cut off, so one unit less
    // is kept: "a😀" (three UTF-16 units) cut to 2 keeps only "a".
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

} // namespace

DataSetTable::DataSetTable(DataSetDatabase* database, const QString& tableName, QObject* parent)
    : QObject(parent), m_database(database), m_tableName(tableName)
{
    // Closing the database closes the table first, so the table's prepared statements are dropped
    // before the connection closes.
    connect(m_database, &DataSetDatabase::aboutToClose, this, &DataSetTable::close);
}

DataSetTable::~DataSetTable() = default;

DataSetField* DataSetTable::addField(const FieldDef& def)
{
    // Fields are fixed once the table is open, because open() builds the statements and caches
    // from them.
    if (active())
        throw DataSetError(u"Felder können einer geöffneten Tabelle nicht hinzugefügt werden."_s);
    // Once any field is declared, open() only checks the file against the declared list and no
    // longer adopts the file's columns.
    m_declaredFields = true;
    m_fields.push_back(std::make_unique<DataSetField>(this, int(m_fields.size()), def));
    // The AutoInc field becomes the key; if several are declared, the last one wins.
    if (def.type == FieldType::AutoInc)
        m_keyIndex = int(m_fields.size()) - 1;
    nameFields();
    return m_fields.back().get();
}

void DataSetTable::nameFields()
{
    m_fieldsByName.clear();
    for (const auto& f : m_fields) {
        const QString key = f->fieldName().toCaseFolded();
        // Of names that differ only in case, the first field keeps the name.
        if (!m_fieldsByName.contains(key))
            m_fieldsByName.insert(key, f.get());
    }
}

DataSetField* DataSetTable::findField(const QString& name) const
{
    // Lookup ignores case, since "Name" and "NAME" fold to the same key; an unknown name gives
    // null.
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
    // m_keyIndex stays -1 when no AutoInc field exists, and open() refuses such a table as well.
    if (m_keyIndex < 0)
        throw DataSetError(u"%1: Tabelle ohne Schlüsselfeld"_s.arg(m_tableName));
    return *m_fields[std::size_t(m_keyIndex)];
}

void DataSetTable::requireActive() const
{
    if (!active())
        throw DataSetError(u"%1: Tabelle ist nicht geöffnet"_s.arg(m_tableName));
}

bool DataSetTable::readFileSchema()
{
    QSqlQuery info(m_database->sql());
    // Columns come in declaration order (cid); pk > 0 marks a key column, and the fourth column
    // tells whether the column has a default.
    prepareOrThrow(info, u"SELECT name, type, pk, dflt_value IS NOT NULL FROM pragma_table_info(?) ORDER BY cid"_s,
                   u"%1: Tabellenstruktur nicht lesbar"_s.arg(m_tableName));
    info.addBindValue(m_tableName);
    execOrThrow(info, u"%1: Tabellenstruktur nicht lesbar"_s.arg(m_tableName));

    std::vector<FieldDef> fileFields;
    bool columnDefaults = false;
    while (info.next()) {
        // One column with a default is enough to report defaults for the whole table.
        columnDefaults = columnDefaults || info.value(3).toBool();
        FieldDef def;
        def.name = info.value(0).toString();
        // A column type that fieldTypeFromSql cannot map stops the open with an error naming the
        // column.
        if (!fieldTypeFromSql(info.value(1).toString(), info.value(2).toInt() > 0, def))
            throw DataSetError(u"%1: unbekannter Feldtyp von %2"_s.arg(m_tableName, def.name));
        fileFields.push_back(def);
    }
    if (fileFields.empty())
        throw DataSetError(u"Tabelle %1 nicht gefunden"_s.arg(m_tableName));

    // Without declared fields, the file's columns become the fields in file order, and the key is
    // chosen the same way addField chooses it.
    if (!m_declaredFields) {
        m_fields.clear();
        m_keyIndex = -1;
        for (const FieldDef& def : fileFields) {
            m_fields.push_back(std::make_unique<DataSetField>(this, int(m_fields.size()), def));
            if (def.type == FieldType::AutoInc)
                m_keyIndex = int(m_fields.size()) - 1;
        }
        nameFields();
        return columnDefaults;
    }
    // Each declared field must exist in the file (names compared without case) and have a type
    // that storedFieldFits accepts; extra file columns are allowed.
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
    return columnDefaults;
}

void DataSetTable::open()
{
    // Opening an open table does nothing.
    if (active())
        return;
    if (!m_database->isOpen())
        throw DataSetError(u"%1: Datenbank ist nicht verbunden"_s.arg(m_tableName));
    // The schema is read first because it may replace the fields, and it decides the key index the
    // statements are built on.
    const bool columnDefaults = readFileSchema();
    if (m_keyIndex < 0)
        throw DataSetError(u"%1: Tabelle ohne Schlüsselfeld"_s.arg(m_tableName));
    std::vector<FieldDef> defs;
    for (const auto& f : m_fields)
        defs.push_back(f->def());
    m_statements =
        std::make_unique<TableStatements>(*m_database, m_tableName, std::move(defs), m_keyIndex, columnDefaults);
    // The read-ahead cache is told which fields a whole-record read carries.
    m_readAhead.setFields(m_statements->recordFields());
    m_rows.release();
    // An index name set while the table was closed is only a name; its field list is loaded now
    // that the connection is open.
    if (!m_index.name.isEmpty())
        loadIndexDef(m_index.name);
    // The state must be Browse before bindFilterText runs, because that method returns early while
    // the table is inactive.
    m_state = State::Browse;
    bindFilterText(m_filterText);
    // Keys are marked stale and the position is set to 0 without reading any keys, since
    // setPosition defers position 0.
    invalidateKeys();
    setPosition(0);
    emit stateChanged();
    emit recordsChanged();
}

void DataSetTable::close()
{
    if (!active())
        return;
    // The statements go first. The key, row and current-record state then returns to what a new
    // table holds (m_pos 0, keys stale), so reopening starts on the first record.
    m_statements.reset();
    m_state = State::Inactive;
    m_keys.clear();
    m_keyPos.clear();
    m_keysStale = true;
    m_rows.release();
    m_readAhead.release();
    m_currentLoadedKey = -1;
    m_currentKey = -1;
    m_pos = 0;
    emit stateChanged();
    emit recordsChanged();
}

void DataSetTable::loadIndexDef(const QString& name)
{
    QSqlQuery q(m_database->sql());
    // Index definitions are rows keyed by table and index name, and Fields holds the field names
    // separated by semicolons.
    prepareOrThrow(q, u"SELECT Fields FROM %1 WHERE TableName = ? AND IndexName = ?"_s.arg(QLatin1String(kIndexTable)),
                   u"%1: Index %2 nicht lesbar"_s.arg(m_tableName, name));
    q.addBindValue(m_tableName);
    q.addBindValue(name);
    execOrThrow(q, u"%1: Index %2 nicht lesbar"_s.arg(m_tableName, name));
    if (!q.next())
        throw DataSetError(u"%1: Index %2 nicht gefunden"_s.arg(m_tableName, name));
    IndexDef def;
    def.name = name;
    // Empty parts are skipped, so "Name;;Ort;" gives two fields.
    def.fields = q.value(0).toString().split(u';', Qt::SkipEmptyParts);
    // Every named field must belong to this table, so that orderByClause and findKey can resolve
    // the names.
    for (const QString& f : def.fields) {
        if (!findField(f))
            throw DataSetError(u"%1: Index %2 nennt unbekanntes Feld %3"_s.arg(m_tableName, name, f));
    }
    // m_index changes only after all checks pass, so a failed load keeps the old index.
    m_index = def;
}

void DataSetTable::setIndexName(const QString& name)
{
    // While the table is closed, only the name is kept and open() loads its fields.
    if (!active()) {
        m_index = IndexDef{name, {}};
        return;
    }
    // An empty name leaves the key as the only sort order.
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
    // The filter's field names are resolved against this table's fields; the result is a WHERE
    // fragment and its bind values, which ensureKeys and findKey reuse.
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
    // The text is bound before it is stored, so if binding throws, m_filterText keeps the old
    // text.
    bindFilterText(text);
    m_filterText = text;
    // A new filter on an unfiltered table is only stored until filtering is switched on.
    if (active() && m_filtered)
        applyFilter();
}

void DataSetTable::setFiltered(bool on)
{
    m_filtered = on;
    // Switching filtering on or off reapplies it even if nothing changed, which returns the table
    // to its first record.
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
    // The cached rows and the loaded record go along with the keys, because row numbers change;
    // m_currentKey is kept so that ensureKeys can find the current record again.
    m_keysStale = true;
    m_rows.clear();
    m_readAhead.clear();
    m_currentLoadedKey = -1;
    m_lastLoadedPos = -1;
}

void DataSetTable::ensureKeys()
{
    // Keys are read at most once per invalidation, and never while the table is closed.
    if (!m_keysStale || !active())
        return;
    // Only the key column is read, in index order, with the WHERE clause added only when filtering
    // is on and the filter has a clause.
    QString text = u"SELECT %1 FROM %2"_s.arg(quoteIdentifier(keyField().fieldName()), quoteIdentifier(m_tableName));
    const bool useFilter = filterActive();
    if (useFilter)
        text += u" WHERE "_s + m_whereClause;
    text += u" ORDER BY "_s + orderByClause();
    QSqlQuery q(m_database->sql());
    // Forward-only lets the driver avoid keeping rows for scrolling backwards.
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
        // m_keyPos maps each key to its row, for bookmarks, findKey and finding the current record
        // again.
        m_keyPos.insert(q.value(0).toLongLong(), int(m_keys.size()));
        m_keys.push_back(q.value(0).toLongLong());
    }
    m_keysStale = false;
    // The current record may have left or moved: find it again.
    if (m_currentKey >= 0 && m_keyPos.contains(m_currentKey))
        m_pos = m_keyPos.value(m_currentKey);
    else {
        // Otherwise m_pos is clamped into the new list: with 10 keys a stale m_pos of 12 becomes
        // 9, and with no keys m_pos becomes -1.
        m_pos = m_keys.empty() ? -1 : std::clamp(m_pos, 0, int(m_keys.size()) - 1);
        m_currentKey = m_pos >= 0 ? m_keys[std::size_t(m_pos)] : -1;
    }
}

void DataSetTable::setPosition(int pos)
{
    if (m_keysStale && pos == 0) {
        // The first record is found when someone looks at it.
        m_pos = 0;
        // A current key of -1 tells ensureKeys to take the record at m_pos once the keys are read.
        m_currentKey = -1;
        emit currentChanged();
        return;
    }
    ensureKeys();
    // An empty table has position -1 and no current key; any other position is clamped, so
    // setPosition(-1) lands on the first record.
    if (m_keys.empty()) {
        m_pos = -1;
        m_currentKey = -1;
    } else {
        m_pos = std::clamp(pos, 0, int(m_keys.size()) - 1);
        m_currentKey = m_keys[std::size_t(m_pos)];
    }
    emit currentChanged();
}

bool DataSetTable::resolveCurrent()
{
    // A record just posted to an unfiltered table is current wherever the index
    // puts it: reading its fields needs no keys.
    const bool known = m_currentKey >= 0 && m_currentLoadedKey == m_currentKey && !filterActive();
    // With a filter on, the keys are read, so a record the filter no longer admits stops being
    // current.
    if (!known)
        ensureKeys();
    if (m_currentKey < 0)
        return false;
    // The record is read again only when the current key differs from the key last loaded.
    if (m_currentLoadedKey != m_currentKey)
        loadCurrent();
    return true;
}

QVariant DataSetTable::currentValue(int field)
{
    if (!resolveCurrent())
        return {};
    // Asking for one memo fills in every memo field of the record at once.
    if (isMemo(field) && !m_currentMemosLoaded)
        loadCurrentMemos();
    return m_current.value(field);
}

const DataSetTable::Record& DataSetTable::currentValues()
{
    // Without a current record, the caller gets a record of empty values, one per field.
    if (!resolveCurrent())
        m_current = Record(qsizetype(m_fields.size()));
    else if (!m_currentMemosLoaded)
        loadCurrentMemos();
    return m_current;
}

void DataSetTable::loadCurrent()
{
    const Record* cached = m_readAhead.find(m_currentKey);
    // Only a walk (the record after the one read last) reads ahead; a single
    // record (the current one of a list) is read alone.
    if (!cached && !m_keysStale && m_lastLoadedPos >= 0 && m_pos == m_lastLoadedPos + 1) {
        m_readAhead.row(m_keys, m_pos);
        cached = m_readAhead.find(m_currentKey);
    }
    // A record missing from the read-ahead cache is read by its key alone.
    m_current = cached ? *cached : m_statements->readRecord(m_currentKey);
    m_currentLoadedKey = m_currentKey;
    // A table without memo fields never needs loadCurrentMemos.
    m_currentMemosLoaded = !m_statements->hasMemos();
    // With stale keys the position means nothing, so the next load will not read ahead.
    m_lastLoadedPos = m_keysStale ? -1 : m_pos;
}

void DataSetTable::loadCurrentMemos()
{
    // Only the memo slots are overwritten; the other fields keep the values already loaded.
    const Record memos = m_statements->readMemos(m_currentKey);
    for (int field = 0; field < int(m_fields.size()); ++field) {
        if (isMemo(field))
            m_current[field] = memos.value(field);
    }
    m_currentMemosLoaded = true;
}

void DataSetTable::addRowFields(const QStringList& names)
{
    for (const QString& name : names) {
        // Unknown names are skipped. Memo fields are added with the memo flag, so views get only
        // whether they hold text.
        if (const DataSetField* f = findField(name))
            m_rows.addField(f->index(), f->type() == FieldType::Memo);
    }
}

QVariant DataSetTable::storedForm(int field, const QVariant& value) const
{
    const DataSetField& f = *m_fields[std::size_t(field)];
    // Only non-null texts are cut, and they are cut before conversion: a width of 5 turns
    // "Müllerstraße" into "Mülle".
    if (f.type() == FieldType::String && value.isValid() && !value.isNull())
        return toSql(f.type(), cutToWidth(value.toString(), f.width()));
    return toSql(f.type(), value);
}

void DataSetTable::setFieldValue(int field, const QVariant& value)
{
    // Only a record being edited or inserted takes values. Because the stored form is converted
    // back, a 50-character text in a 30-wide field reads back as its first 30 characters before
    // posting.
    if (m_state != State::Edit && m_state != State::Insert)
        throw DataSetError(u"%1: Datensatz ist nicht im Bearbeitungsmodus"_s.arg(m_tableName));
    // The field reads at once what posting will store.
    m_buffer[field] = fromSql(m_fields[std::size_t(field)]->type(), storedForm(field, value));
}

void DataSetTable::first()
{
    requireActive();
    // Position 0 is set without reading any keys.
    setPosition(0);
    m_bof = true;
    m_eof = false; // eof() also answers true for an empty table
}

void DataSetTable::last()
{
    requireActive();
    ensureKeys();
    // On an empty table this is setPosition(-1), which finds no keys and leaves m_pos at -1, while
    // bof also becomes true.
    setPosition(int(m_keys.size()) - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void DataSetTable::next()
{
    requireActive();
    ensureKeys();
    // Past the last record only eof is set, and the position stays where it was.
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
    // An m_pos of -1 on an empty table also counts as being before the first record.
    if (m_pos <= 0) {
        m_bof = true;
        return;
    }
    setPosition(m_pos - 1);
    m_bof = false;
    m_eof = false;
}

bool DataSetTable::eof()
{
    ensureKeys();
    // Keys are read so that an empty table answers true even before any move.
    return m_eof || m_keys.empty();
}

int DataSetTable::recordCount()
{
    if (!active())
        return 0;
    ensureKeys();
    return int(m_keys.size());
}

int DataSetTable::recNo()
{
    if (!active())
        return 0;
    ensureKeys();
    // On an empty table m_pos is -1, which gives 0.
    return m_pos + 1;
}

void DataSetTable::setRecNo(int recNo)
{
    requireActive();
    // recNo is 1-based and clamped: 0 or less goes to the first record, and a number beyond the
    // count goes to the last.
    setPosition(recNo - 1);
    m_bof = m_eof = false;
}

bool DataSetTable::findKey(const QVariantList& values)
{
    requireActive();
    // There must be at least one value and no more values than the index has fields, so a table
    // without an index always fails here.
    if (values.isEmpty() || values.size() > m_index.fields.size())
        throw DataSetError(u"%1: Schlüsselsuche ohne passenden Index"_s.arg(m_tableName));
    QStringList terms;
    QVariantList binds;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const DataSetField& f = fieldByName(m_index.fields.at(i));
        terms << quoteIdentifier(f.fieldName()) + u" = ?"_s;
        // Values are put in their stored form, so a search text longer than the field is cut the
        // same way the stored value was.
        binds << storedForm(f.index(), values.at(i));
    }
    // The filter is added so that a record the table does not admit is never found.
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
    // A found key that is missing from the current key list gives false.
    ensureKeys();
    const qint64 key = q.value(0).toLongLong();
    const auto it = m_keyPos.constFind(key);
    if (it == m_keyPos.constEnd())
        return false;
    setPosition(*it);
    m_bof = m_eof = false;
    return true;
}

DataSetTable::Bookmark DataSetTable::bookmark()
{
    // The bookmark is the current record's key, or -1 when there is none; keys are read first so
    // that a stale table resolves its current record.
    ensureKeys();
    return m_currentKey;
}

bool DataSetTable::bookmarkValid(Bookmark bookmark)
{
    ensureKeys();
    // A bookmark stays valid as long as its key is among those the current filter admits.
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
    // An open edit or insert is posted first, so appending twice keeps the first new record.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The buffer starts with one null value per field; insert() supplies the key.
    m_buffer = QVector<QVariant>(qsizetype(m_fields.size()));
    m_state = State::Insert;
    emit stateChanged();
}

void DataSetTable::edit()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // resolveCurrent may read the keys and the record, and without a current record editing fails.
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
    // For an insert the buffer's key is null and turns into 0 here, until insert() returns the
    // real key.
    qint64 key = m_buffer.value(m_keyIndex).toLongLong();
    bool written = true;
    if (m_state == State::Edit) {
        // Only the fields that changed since the edit began are written: a
        // record that stays as it was is not written at all, and a ticked box
        // does not write the report's long text again.
        written = m_statements->update(key, m_current, m_buffer);
    } else {
        key = m_statements->insert(m_buffer);
    }

    m_state = State::Browse;
    // The posted record stays current where the filter admits it; keys are
    // re-read when someone next moves, so long runs of appends stay cheap. Its
    // values are those just stored.
    if (written)
        invalidateKeys();
    // The key is put into the buffer in the key field's type before the buffer becomes the current
    // record, so reading the record needs no query.
    m_buffer[m_keyIndex] = fromSql(keyField().type(), key);
    m_current = std::move(m_buffer);
    m_buffer.clear();
    m_currentKey = key;
    m_currentLoadedKey = key;
    // The buffer holds every field, including memos (edit copied them in through currentValues),
    // so no memo read is needed.
    m_currentMemosLoaded = true;
    emit stateChanged();
    // An edit that changed nothing keeps the keys and rows and does not announce changed records.
    if (written)
        emit recordsChanged();
    emit currentChanged();
}

void DataSetTable::cancel()
{
    // Outside editing, cancel does nothing; the current record was never touched by the buffer.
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
    // Deleting a record that is still being inserted only discards it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    ensureKeys();
    if (m_keys.empty())
        throw DataSetError(u"%1: kein Datensatz zum Löschen"_s.arg(m_tableName));
    m_statements->remove(m_currentKey);

    // The key list is patched instead of re-read. The key is removed, the rows are renumbered, and
    // the same position now holds the next record, or the new last one when the last was deleted.
    const int pos = m_pos;
    m_rows.remove(m_currentKey);
    m_readAhead.remove(m_currentKey);
    m_lastLoadedPos = -1;
    m_keys.erase(m_keys.begin() + pos);
    m_keyPos.clear();
    for (int i = 0; i < int(m_keys.size()); ++i)
        m_keyPos.insert(m_keys[std::size_t(i)], i);
    m_currentLoadedKey = -1;
    setPosition(pos);
    // eof is set only when no record is left.
    m_eof = m_keys.empty();
    emit recordsChanged();
}

QVariant DataSetTable::valueAt(int row, int field)
{
    const qint64 key = keyAt(row);
    // Rows outside the key list and field numbers out of range give an invalid value.
    if (key < 0 || field < 0 || field >= int(m_fields.size()))
        return {};
    if (isMemo(field))
        return textOfMemo(key == m_currentKey ? currentValue(field) : m_statements->readMemos(key).value(field));
    // Asking for a field adds it to the fields read for view rows before the row is fetched.
    m_rows.addField(field, false);
    return m_rows.row(m_keys, row).value(field);
}

bool DataSetTable::isBlankAt(int row, int field)
{
    if (keyAt(row) < 0 || field < 0 || field >= int(m_fields.size()))
        return true;
    if (isMemo(field)) {
        // For a memo, the view cache holds whether the field has text, not the text itself.
        m_rows.addField(field, true);
        return !m_rows.row(m_keys, row).value(field).toBool();
    }
    const QVariant value = valueAt(row, field);
    // Blank means null or an empty string; a number 0 is not blank.
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

qint64 DataSetTable::keyAt(int row)
{
    // A closed table, or a row out of range, gives -1.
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
    // Keys are read at once rather than deferred, so the current record is found again or clamped
    // before views repaint.
    invalidateKeys();
    ensureKeys();
    emit recordsChanged();
    emit currentChanged();
}
