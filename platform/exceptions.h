/*
 * Declares the reader's exceptions. Exception keeps its QString message and a UTF-8 copy, so
 * what() returns a pointer that lives as long as the exception. Only EOleException adds state, an
 * error code. The macro stamps out classes that inherit their base's constructors, so callers can
 * catch a family, such as every EStreamError, through its base.
 */
#pragma once

#include <QString>
#include <cstdint>
#include <exception>

namespace platform {

// Root of the reader's exception hierarchy; every failure the reader reports carries a message.
class Exception : public std::exception {
public:
    // m_utf8 is initialised from m_message. This works only because m_message is declared first,
    // and members are built in declaration order.
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Undefined at the end, so includers never see it.
#define TOVALY_EXCEPTION(Name, Base)                                                                         \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    }

// A failed call on an embedded control; ErrorCode is the control's failure code.
class EOleError : public Exception {
public:
    using Exception::Exception;
};

class EOleException : public EOleError {
public:
    EOleException(QString message, int32_t errorCode)
        : EOleError(std::move(message)), m_errorCode(errorCode) {}
    int32_t ErrorCode() const { return m_errorCode; }

private:
    int32_t m_errorCode;
};

TOVALY_EXCEPTION(EOleSysError, EOleError);
TOVALY_EXCEPTION(EConvertError, Exception);
TOVALY_EXCEPTION(EInvalidOperation, Exception);
TOVALY_EXCEPTION(EResNotFound, Exception);
TOVALY_EXCEPTION(EStreamError, Exception);
TOVALY_EXCEPTION(EFCreateError, EStreamError);
TOVALY_EXCEPTION(EFOpenError, EStreamError);
TOVALY_EXCEPTION(EWriteError, EStreamError);
TOVALY_EXCEPTION(EReadError, EStreamError);
TOVALY_EXCEPTION(EOutOfMemory, Exception);

#undef TOVALY_EXCEPTION

} // namespace platform
