#pragma once

#include "testsupport.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>

#include <sqlite3.h>

// Records the SQL of every statement that SQLite runs, so that a test sees what
// was read: on one open connection, or on every connection opened while it lives.
// One trace at a time.
class SqlTrace
{
public:
    // Every connection opened from now on.
    SqlTrace()
    {
        s_current = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&SqlTrace::onOpen));
    }
    // A connection that is open already.
    explicit SqlTrace(QSqlDatabase& db) : m_handle(handleOf(db))
    {
        s_current = this;
        if (m_handle)
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &SqlTrace::onStatement, nullptr);
    }
    ~SqlTrace()
    {
        if (m_handle)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
        else
            sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&SqlTrace::onOpen));
        s_current = nullptr;
    }
    SqlTrace(const SqlTrace&) = delete;
    SqlTrace& operator=(const SqlTrace&) = delete;

    QStringList statements() const
    {
        QMutexLocker lock(&m_mutex);
        return m_statements;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_statements.clear();
    }

    // The column expressions of the SELECT statements that read the table.
    QList<QStringList> selectsFrom(const QString& table) const
    {
        static const QRegularExpression select(u"^\\s*SELECT\\s+(.*?)\\s+FROM\\s+\"?(\\w+)\"?"_s,
                                               QRegularExpression::DotMatchesEverythingOption);
        QList<QStringList> result;
        for (const QString& statement : statements()) {
            const auto m = select.match(statement);
            if (m.hasMatch() && m.captured(2) == table)
                result << m.captured(1).split(u", "_s);
        }
        return result;
    }

private:
    static sqlite3* handleOf(QSqlDatabase& db)
    {
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return nullptr;
        return *static_cast<sqlite3* const*>(handle.data());
    }
    static int onOpen(sqlite3* db, const char**, const void*)
    {
        if (s_current) {
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &SqlTrace::onStatement, nullptr);
        }
        return SQLITE_OK;
    }
    static int onStatement(unsigned, void*, void* statement, void*)
    {
        if (s_current) {
            QMutexLocker lock(&s_current->m_mutex);
            s_current->m_statements << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        }
        return 0;
    }

    static inline SqlTrace* s_current = nullptr;
    sqlite3* m_handle = nullptr;
    mutable QMutex m_mutex;
    QStringList m_statements;
};
