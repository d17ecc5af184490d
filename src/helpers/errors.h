#pragma once

#include <QString>

#include <stdexcept>

// The error a command raises for the user to see. Every layer's own error
// derives from it, so the command boundary catches one type and shows its
// German message.
class OrvikError : public std::runtime_error
{
public:
    explicit OrvikError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
