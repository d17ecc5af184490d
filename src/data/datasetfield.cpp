/*
 * Gives one column of a DataSetTable its typed reads and its writes. Every read goes through
 * heldValue, which takes the edit buffer while the table is in Edit or Insert state and the
 * current record otherwise, so a change not yet posted is what is read. setValue hands the value
 * back to the table.
 */
#include "data/datasetfield.h"

#include "data/dataset.h"

using namespace Qt::StringLiterals;

QVariant DataSetField::heldValue() const
{
    if (m_table->m_state == DataSetTable::State::Edit || m_table->m_state == DataSetTable::State::Insert)
        return m_table->m_buffer.value(m_index);
    // Only a read of the current record needs an active table; the edit buffer is read by column
    // index alone.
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
    // A Boolean reads as "True" or "False", never as 1 or 0.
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
