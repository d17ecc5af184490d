#pragma once

#include <QString>

#include <stdexcept>

// The error a command raises for the user to see. Every layer's own error
// derives from it, so the command boundary catches one type and shows its
// German message; what a library or the system said in its own words goes into
// the detail, which the error box keeps behind its details button.
class OrvikError : public std::runtime_error
{
public:
    explicit OrvikError(const QString& message, const QString& detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail)
    {
    }
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};
